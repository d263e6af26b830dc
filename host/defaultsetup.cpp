/*
 * Prepares what a start needs on disk and in the registry. ensureDefaultSetup() first makes the
 * folders under the home folder, then writes only the machine defaults that are missing, and then
 * reads `Installed` back to learn which folder receives the content. That order matters, since the
 * value read back may be one that was there before. applicationFolderInUse() can be asked
 * afterwards and looks up the user's own setting at each call.
 */
#include "host/defaultsetup.h"

#include "registry/registry.h"
#include "registry/seed.h"
#include "sheet/hostsettings.h"

#include <QDir>

namespace vt::host {

namespace {

const QString kDefaultsKey = QStringLiteral("Software\\Vantrel\\Defaults");

// A text value of a key: the value, or "" when there is none.
QString textValue(reg::Root root, const QString& path, const QString& name) {
    // A failed open, a failed query and a value that is not text all give "", so callers cannot
    // tell them from a value that is empty.
    reg::Key key;
    if (reg::openKey(root, path, reg::KeyRead, key) != reg::Success) return {};
    uint32_t type = 0, size = 4096;
    QByteArray data;
    if (reg::queryValue(key, name, &type, &data, &size) != reg::Success || type != reg::Sz) return {};
    return reg::textOf(data);
}

// A machine default that names a folder: the value, or "" when there is none.
QString machineValue(const QString& name) { return textValue(reg::Root::LocalMachine, kDefaultsKey, name); }

// Compares the cleaned spelling only, without looking at the disk: "a/b/../c/" equals "a/c", but a
// link and its target count as different folders.
bool sameFolder(const QString& a, const QString& b) {
    return QDir::cleanPath(QDir::fromNativeSeparators(a)) == QDir::cleanPath(QDir::fromNativeSeparators(b));
}

// The installation folders: the machine default's, and the user's own when it names another.
QStringList installationFolders(const QString& machineFolder) {
    // The machine's folder comes first. The user's is added only when it differs, so the content
    // is not installed twice into one folder.
    QStringList folders{machineFolder};
    const QString user = textValue(reg::Root::CurrentUser, kDefaultsKey, QStringLiteral("Installed"));
    if (!user.isEmpty() && !sameFolder(user, machineFolder)) folders << QDir::fromNativeSeparators(user);
    return folders;
}

// The desktop's opener for PDF documents, unless one is registered.
void ensurePdfOpener() {
    reg::Key key;
    // Only the presence of the key counts; what it holds is not looked at.
    if (reg::openKey(reg::Root::ClassesRoot, QStringLiteral(".pdf"), reg::KeyRead, key) == reg::Success) return;
    reg::seedPdfOpener();
}

}  // namespace

DefaultSetup ensureDefaultSetup(const std::vector<InstallSource>& content) {
    const QString home = sheet::vantrelHome();
    DefaultSetup s;
    s.applicationDir = QDir(home).filePath(QStringLiteral("VtApplications"));
    s.installedDir = QDir(home).filePath(QStringLiteral("Installation"));
    // mkpath() also makes missing parents and succeeds when the folder exists, so this can run at
    // every start.
    QDir().mkpath(s.applicationDir);
    QDir().mkpath(QDir(s.applicationDir).filePath(QStringLiteral("Reports")));
    for (const char* sub : {"System", "Help", "Error Logs"}) QDir().mkpath(QDir(s.installedDir).filePath(QString::fromLatin1(sub)));
    QDir().mkpath(QDir(home).filePath(QStringLiteral("Templates")));

    // Each default is tested by itself, so one that has a text is kept while the others are filled
    // in. An empty value counts as missing.
    std::vector<reg::SeedValue> missing;
    if (machineValue(QStringLiteral("ApplicationDir")).isEmpty())
        missing.push_back(reg::SeedValue::text(QStringLiteral("ApplicationDir"), QDir::toNativeSeparators(s.applicationDir)));
    if (machineValue(QStringLiteral("OutputDir")).isEmpty())
        missing.push_back(reg::SeedValue::text(QStringLiteral("OutputDir"),
                                               QDir::toNativeSeparators(QDir(s.applicationDir).filePath(QStringLiteral("Reports")))));
    if (machineValue(QStringLiteral("Installed")).isEmpty())
        missing.push_back(reg::SeedValue::text(QStringLiteral("Installed"), QDir::toNativeSeparators(s.installedDir)));
    // created stays false both when nothing was missing and when the write failed.
    if (!missing.empty()) s.created = reg::seedKey(reg::Root::LocalMachine, kDefaultsKey, missing) == reg::Success;

    // Every item of the add-in menu shown and usable ("display" and "access" 0 to 12), unless the
    // machine already has a menu setting.
    reg::Key menu;
    // The test is on the key, not its values: an existing key is left as it is, even with some
    // items missing. Otherwise 13 items with two values each, 26 in all, are written.
    if (reg::openKey(reg::Root::LocalMachine, QStringLiteral("Software\\Vantrel\\Menu"), reg::KeyRead, menu) != reg::Success) {
        std::vector<reg::SeedValue> items;
        for (int i = 0; i <= 12; ++i) {
            items.push_back(reg::SeedValue::dword(QStringLiteral("display%1").arg(i), -1));
            items.push_back(reg::SeedValue::dword(QStringLiteral("access%1").arg(i), -1));
        }
        reg::seedKey(reg::Root::LocalMachine, QStringLiteral("Software\\Vantrel\\Menu"), items);
    }

    // Read after the seeding above. If there is still no value, because the write failed for
    // example, installedDir stays the folder under the home folder.
    const QString installed = machineValue(QStringLiteral("Installed"));
    if (!installed.isEmpty()) s.installedDir = QDir::fromNativeSeparators(installed);
    for (const QString& folder : installationFolders(s.installedDir)) {
        // Repeated here because the folder named by the registry may not be the one made above.
        for (const char* sub : {"System", "Help", "Error Logs"}) QDir().mkpath(QDir(folder).filePath(QString::fromLatin1(sub)));
        s.problems << installContent(folder, content);
    }
    ensurePdfOpener();
    return s;
}

QString applicationFolderInUse(const DefaultSetup& setup) {
    const QString user = textValue(reg::Root::CurrentUser, kDefaultsKey, QStringLiteral("ApplicationDir"));
    // The fallback is the folder made under the home folder, not the machine's `ApplicationDir`.
    return user.isEmpty() ? setup.applicationDir : QDir::fromNativeSeparators(user);
}

}  // namespace vt::host
