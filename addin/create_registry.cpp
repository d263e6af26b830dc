// The first-run setup of a user's settings.

#include "addin/create_registry.h"

#include "addin/frm_get_app_dir.h"
#include "addin/registry_keys.h"
#include "addin/shell_context.h"
#include "common/registry.h"
#include "registry/registry.h"
#include "runtime/files.h"
#include "runtime/paths.h"
#include "runtime/trap.h"
#include "ui/form.h"
#include "ui/windows.h"

#include <QStandardPaths>
#include <optional>

namespace vt::vtmain {

namespace {

constexpr const char* kModule = "createRegistry.bas";
constexpr int kNameRoom = 1024;   // characters of a value name
constexpr int kValueRoom = 1024;  // bytes of a text value

// One run of the setup.
struct SetupRun {
    // First the directory proposed by GetMyDocumentsDir, and after askForDirectory the user's
    // answer. The run is passed by reference through the recursive copying, so every key sees the
    // same answer.
    QString chosenAppDir;
    bool appDirAsked = false;
    QString userName;
};

QString removeChar(const QString& aString, QChar aChar) {
    QString out;
    out.reserve(aString.size());
    // Used to take NUL characters out of registry names and texts, which may carry them as
    // terminators.
    for (QChar c : aString)
        if (c != aChar) out += c;
    return out;
}

QString GetUserName() {
    return trapResult<QString>({deliverable(), kModule}, "Private Function GetUserName() As String",
                               [&](QString& result) { result = ui::GetUserNameA(); });
}

// Whether the value named after the user exists in the "Created" key of a root.
bool markedIn(reg::Root root, const QString& userName) {
    reg::Key key;
    if (reg::openKey(root, kCreatedKey, reg::QueryValue, key) != reg::Success) return false;
    uint32_t type = 0, size = kValueRoom;
    QByteArray data;
    // Only the presence of the value counts. CreateReg writes it with an empty text, so its
    // content says nothing.
    return reg::queryValue(key, userName, &type, &data, &size) == reg::Success;
}

bool userSettingsExist(const QString& userName) {
    return trapResult<bool>({deliverable(), kModule}, "Private Function userSettingsExist() As Boolean",
                            [&](bool& result) {
                                // Either root is enough, matching CreateReg, which writes the mark
                                // to the user's root when the machine's cannot be written.
                                result = markedIn(reg::Root::LocalMachine, userName) ||
                                         markedIn(reg::Root::CurrentUser, userName);
                            });
}

// The user's own value of that name when it is a text, else nothing.
std::optional<QString> userText(const reg::Key& userKey, const QString& name) {
    uint32_t type = 0, size = kValueRoom;
    QByteArray data;
    if (reg::queryValue(userKey, name, &type, &data, &size) != reg::Success || type != reg::Sz) return std::nullopt;
    return reg::textOf(data);
}

// Asks for the application directory once per run (frmGetAppDir), proposing chosenAppDir.
void askForDirectory(SetupRun& run) {
    // A second directory value in the same run returns here and uses the answer already given.
    if (run.appDirAsked) return;
    auto& dialog = ui::forms(deliverable()).get<frmGetAppDir>();
    dialog.CurrentDirectory = run.chosenAppDir;
    dialog.ShowForm();
    run.chosenAppDir = dialog.CurrentDirectory;
    run.appDirAsked = true;
}

// The directory values: kept when the user's names an existing folder, else the machine's when it
// does, else the directory the user chooses.
void copyDirectoryValue(SetupRun& run, const reg::Key& userKey, const QString& name, const QString& machineValue) {
    // Returning without writing is what protects the user's own setting; a path to a folder that
    // no longer exists is replaced.
    if (auto mine = userText(userKey, name); mine && DirExists(*mine)) return;
    QString value;
    if (DirExists(machineValue)) {
        value = machineValue;
    } else {
        askForDirectory(run);
        if (name == QLatin1String("ApplicationDir")) {
            value = run.chosenAppDir;
        } else {
            // Any name other than ApplicationDir gets the "Reports" folder inside the chosen
            // directory. If the folder cannot be made, the error is swallowed and the path is
            // stored all the same.
            value = joinPath(run.chosenAppDir, QStringLiteral("Reports"));
            if (!DirExists(value)) ignoreErrors([&] { makeFolder(value); });
        }
    }
    reg::setValue(userKey, name, reg::Sz, reg::textData(value));
}

// Copies one key of the machine's defaults into the same key of the user, first its values, then
// its subkeys by calling itself. Values of the same name are overwritten, except the two directory
// values, which go through copyDirectoryValue.
void CopySubRegistry(SetupRun& run, const QString& sKey) {
    trap({deliverable(), kModule}, "Private Sub CopySubRegistry(sKey As String)", [&] {
        reg::Key userKey;
        const uint32_t access = reg::QueryValue | reg::SetValue | reg::CreateSubKey;
        // Tries to open the user's key and creates it only when that fails. If neither works, the
        // values are left out but the subkeys are still visited.
        const bool userOpen = reg::openKey(reg::Root::CurrentUser, sKey, access, userKey) == reg::Success ||
                              reg::createKey(reg::Root::CurrentUser, sKey, access, userKey) == reg::Success;
        if (userOpen) {
            reg::Key machineKey;
            if (reg::openKey(reg::Root::LocalMachine, sKey, reg::QueryValue, machineKey) == reg::Success) {
                QString rawName;
                uint32_t type = 0;
                QByteArray data;
                // The index runs until the first result other than success, which is also how the
                // end of the values shows itself. Writing goes to the user's root, so the machine
                // key being enumerated does not change meanwhile.
                for (uint32_t index = 0; reg::enumValue(machineKey, index, rawName, &type, &data) == reg::Success; ++index) {
                    if (rawName.size() > kNameRoom) continue;
                    const QString name = removeChar(rawName.trimmed(), QChar(0));
                    switch (type) {
                    case reg::Sz: {
                        if (data.size() > kValueRoom) break;  // longer than the buffer: skipped
                        const QString value = removeChar(reg::textOf(data).trimmed(), QChar(0));
                        if (name == QLatin1String("ApplicationDir") || name == QLatin1String("OutputDir"))
                            copyDirectoryValue(run, userKey, name, value);
                        else
                            reg::setValue(userKey, name, reg::Sz, reg::textData(value));
                        break;
                    }
                    case reg::Binary:
                        // Binary values of up to two bytes are copied; longer ones are left out.
                        if (data.size() <= 2) reg::setValue(userKey, name, reg::Binary, data);
                        break;
                    // A DWORD is four bytes, so anything beyond them is cut off.
                    case reg::Dword: reg::setValue(userKey, name, reg::Dword, data.left(4)); break;
                    default: break;  // other types are not copied
                    }
                }
            }
        }
        reg::Key machineKey;
        // The key is opened again because the first handle was asked only for the right to query
        // values, not to list subkeys.
        if (reg::openKey(reg::Root::LocalMachine, sKey, reg::EnumerateSubKeys, machineKey) != reg::Success) return;
        // All names are collected and the key closed before the recursion, so this handle does not
        // stay open while deeper levels are worked through.
        QStringList subKeys;
        QString name;
        for (uint32_t index = 0; reg::enumKey(machineKey, index, name) == reg::Success; ++index) subKeys << name;
        machineKey.close();
        for (const QString& sub : subKeys)
            if (!sub.trimmed().isEmpty()) CopySubRegistry(run, sKey + QLatin1Char('\\') + sub);
    });
}

// The user's application directory when it names an existing folder.
bool userHasApplicationDir() {
    Variant dir;
    common::fReadValue(QStringLiteral("HKCU"), kDefaultsKey, QStringLiteral("ApplicationDir"), QStringLiteral("S"),
                       QString(), dir);
    // A stored path counts only while its folder exists, so a leftover path to a deleted folder
    // has the user asked again.
    return DirExists(dir.toString());
}

}  // namespace

// Gives the directory proposed to a new user: "VtApplications" under the documents folder. The
// folder is not created here, and the result stays empty when no documents folder is found.
QString GetMyDocumentsDir() {
    return trapResult<QString>({deliverable(), kModule}, "Private Function GetMyDocumentsDir() As String",
                               [&](QString& result) {
                                   Variant personal;
                                   QString documents;
                                   // The shell's own registry entry comes first; Qt's standard
                                   // location is used only when that read fails.
                                   if (common::fReadValue(QStringLiteral("HKCU"),
                                                          QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"),
                                                          QStringLiteral("Personal"), QStringLiteral("S"), QString(),
                                                          personal) == 0)
                                       documents = personal.toString();
                                   else
                                       documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
                                   if (!documents.isEmpty()) result = joinPath(documents, QStringLiteral("VtApplications"));
                               });
}

// Runs once per user: copies the machine's defaults, makes sure an application directory is set,
// then marks the user as done. The proposal and the user name have to be fetched first, as the
// later steps rely on them.
void CreateReg() {
    trap({deliverable(), kModule}, "Public Sub CreateReg()", [&] {
        SetupRun run;
        run.chosenAppDir = GetMyDocumentsDir();
        run.userName = GetUserName();
        // A user already marked leaves here, before anything is written or asked.
        if (userSettingsExist(run.userName)) return;

        QString subKeys;
        if (common::fEnumKey(QStringLiteral("HKLM"), kVantrelKey, subKeys) == 0) {
            // The key names arrive in one text separated by NUL characters; empty pieces are
            // dropped.
            for (const QString& name : subKeys.split(QChar(0), Qt::SkipEmptyParts)) {
                // "Created" holds the marks of users already set up, not settings; copying it
                // would put other users' marks under this user.
                if (name.trimmed().isEmpty() || name == QLatin1String("Created") || name == kProductCaption) continue;
                CopySubRegistry(run, kVantrelKey + QLatin1Char('\\') + name);
            }
        }
        // A user who still has no usable application directory (no machine defaults, or none
        // naming a directory) is asked for one before being marked as set up.
        if (!userHasApplicationDir() && !run.appDirAsked) {
            // Reached only if copying has not already asked, so the user sees the question at most
            // once in a run.
            askForDirectory(run);
            common::fWriteValue(QStringLiteral("HKCU"), kDefaultsKey, QStringLiteral("ApplicationDir"),
                                QStringLiteral("S"), run.chosenAppDir);
        }

        // Written last, so a run that stops earlier leaves the user unmarked and the setup is
        // repeated next time. An account that may not write to the machine's root gets the mark
        // under its own.
        if (common::fWriteValue(QStringLiteral("HKLM"), kCreatedKey, run.userName, QStringLiteral("S"), QString()) != 0)
            common::fWriteValue(QStringLiteral("HKCU"), kCreatedKey, run.userName, QStringLiteral("S"), QString());
    });
}

}  // namespace vt::vtmain
