// Backup of the checked items into one zip archive with its manifest "backupset.bus", restore of
// such an archive into the application, and the organizer's file copy.
//
// Manifest: a pair of lines per item, types ascending and within a type in checking order: the
// type with a blank on each side (" 1 "), then the two-digit type prefix and the item name
// ("01Sales"), the item's member name in the archive. A cube travels with its ".CUB" and ".VTF";
// a pointer item (types 3 to 6) with the file its first line names.

#include "controls/VtAppOrganizer/frm_overwrite.h"
#include "controls/VtAppOrganizer/organizer_private.h"
#include "controls/VtAppOrganizer/vm_app_organizer_ctrl.h"

#include "common/global.h"
#include "common/wait_cursor.h"
#include "runtime/files.h"
#include "dao/database_file.h"
#include "runtime/paths.h"
#include "runtime/replacing_file.h"
#include "runtime/textfile.h"
#include "tools/VtCompress/zip_reader.h"
#include "tools/VtCompress/zk_unzip_files.h"
#include "tools/VtCompress/zk_zip_files.h"
#include "ui/controls/commondialog.h"
#include "ui/form.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <memory>
#include <optional>
#include <vector>

namespace vt::organizer {

using namespace vt::ui;

namespace {

const QString kManifest = QStringLiteral("backupset.bus");

QString typePrefix(int type) { return QStringLiteral("%1").arg(type, 2, 10, QLatin1Char('0')); }

bool isPointerType(int type) { return type >= 3 && type <= 6; }

// Deletes the files that exist; errors are passed over.
void deleteFiles(const QStringList& files) {
    for (const QString& f : files)
        if (fileExists(f)) ignoreErrors([&] { deleteFile(f); });
}

// Empties the organizer's temporary folder: every file, link and folder in it (a link is removed,
// never followed). What cannot be removed stays.
void emptyFolder(QString folder) {
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    const QDir dir(folder);
    if (QFileInfo(folder).isSymLink() || !dir.exists()) return;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

// The organizer's temporary folder made ready: made when it is missing. The reason it cannot be
// used (a file stands in its place, or it cannot be made), or nothing; `made` tells whether this
// call made it, so that the command removes it again when it ends.
std::optional<QString> prepareFolder(const QString& tempDir, bool& made) {
    const QString folder = tempDir.chopped(1);
    made = false;
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) return QStringLiteral("file");
    if (folderExists(tempDir)) return std::nullopt;
    if (const std::optional<VtError> failure = ignoreErrors([&] { makeFolder(tempDir); }); failure || !folderExists(tempDir))
        return failure ? failure->description() : QStringLiteral("it is not there afterwards");
    made = true;
    return std::nullopt;
}

// The temporary folder made ready for a command (`purpose`: what the folder is for), or the
// reason it cannot be used shown, with `ending` (that the command did nothing); whether it can be
// used. `made` tells whether the command made it.
bool folderReady(const QString& tempDir, const QString& purpose, const QString& ending, const QString& title, bool& made) {
    const std::optional<QString> why = prepareFolder(tempDir, made);
    if (!why) return true;
    const QString folder = tempDir.chopped(1);
    MsgBox(*why == QLatin1String("file")
               ? folder + QStringLiteral(" is a file, not the folder ") + purpose +
                     QStringLiteral(".  Move or rename that file and try again.  ") + ending
               : QStringLiteral("The folder ") + folder + QStringLiteral(" cannot be made (") + *why + QStringLiteral(").  ") + ending,
           kExclaim, title);
    return false;
}

// Empties the temporary folder and removes it when the command made it.
struct TempFolderEnd {
    QString folder;
    bool made = false;
    ~TempFolderEnd() {
        emptyFolder(folder);
        if (made) QDir().rmdir(folder);
    }
};

struct ManifestEntry {
    int type = 0;
    QString fileName;  // the item's member name: prefix and item name
    QString itemName;
};

// The manifest's pairs; nothing when a type line is not a number of 0 to 10 or a pair is cut short.
std::optional<std::vector<ManifestEntry>> readManifest(const QString& path) {
    std::vector<ManifestEntry> entries;
    TextReader in(path);
    while (!in.atEnd()) {
        bool ok = false;
        const int type = in.readLine().trimmed().toInt(&ok);
        if (!ok || type < 0 || type > 10 || in.atEnd()) return std::nullopt;
        ManifestEntry e;
        e.type = type;
        e.fileName = in.readLine();
        e.itemName = e.fileName.mid(2);
        entries.push_back(e);
    }
    return entries;
}

}  // namespace

void VmAppOrganizerCtrl::copyFile(const QString& source, const QString& target) {
    trap(site(this), "Private Sub copyFile(ByVal source As String, ByVal target As String)", [&] {
        if (ignoreErrors([&] { vt::copyFile(source, target); })) {
            MsgBox(target + QStringLiteral(" cannot be opened for writing.  Another process has this file open\r\n") +
                       QStringLiteral("Please close the other process and try again"),
                   kExclaim, QStringLiteral("Warning"));
        }
    });
}

void VmAppOrganizerCtrl::backup() {
    trap(site(this), "Public Sub backup()", [&] {
        if (!appStore_) raiseError(err::ObjectNotSet);
        const QString appDir = applicationDirectory();
        QString archive;
        const bool chosen = !ignoreErrors([&] {
            dlgBackupSelected->setCancelError(true);
            dlgBackupSelected->setInitDir(appDir);
            dlgBackupSelected->showSave();
            archive = dlgBackupSelected->fileName();
        });
        if (!chosen) {
            common::mouseNormal(deliverable());
            return;
        }
        if (fileExists(archive) &&
            MsgBox(archive + QStringLiteral(" exists, do you want to overwrite it?"), vbYesNo + vbQuestion + kFront,
                   QStringLiteral("Overwrite")) != vbYes)
            return;
        const QString tempDir = appDir + QStringLiteral("Temp/");
        // The items are extracted into the temporary folder: never through a link to another one.
        if (isLink(tempDir)) {
            MsgBox(tempDir.chopped(1) + QStringLiteral(" is a link to another folder, and nothing is written through it.  ") +
                       QStringLiteral("Nothing has been backed up."),
                   kExclaim, QStringLiteral("Backup"));
            return;
        }
        if (archive.isEmpty()) return;
        bool madeFolder = false;
        if (!folderReady(tempDir, QStringLiteral("the backup is put together in"), QStringLiteral("Nothing has been backed up."),
                         QStringLiteral("Backup"), madeFolder))
            return;
        // Only what this backup put into the folder goes again (the whole folder when it made it).
        struct FolderEnd {
            QString folder;
            bool made;
            ~FolderEnd() {
                if (made) QDir(folder).removeRecursively();
            }
        } folderEnd{tempDir, madeFolder};
        common::mouseWait(deliverable());
        struct Pointer {
            ~Pointer() { common::mouseNormal(deliverable()); }
        } pointer;

        // The zip wrapper builds the archive beside its target and replaces an existing one only
        // once it is complete, so a backup that fails leaves yesterday's archive whole.
        ZkZipFiles zip;
        zip.setZipFileName(archive);
        QStringList temporary;
        bool complete = true;
        const QString manifestPath = tempDir + kManifest;
        {
            TextWriter manifest(manifestPath);
            for (const auto& [t, n] : checkedNames()) {
                const QString p = typePrefix(t);
                const QString extracted = tempDir + p + n;
                if (!appStore_->extractItem(storePath_, n, extracted, t)) complete = false;
                zip.AddFile(extracted);
                temporary << extracted;
                manifest.writeLine(QStringLiteral(" %1 ").arg(t));
                manifest.writeLine(p + n);
                if (t == kCubes) {
                    for (const char* ending : {".CUB", ".VTF"}) {
                        const QString file = appDir + n + QString::fromLatin1(ending);
                        if (fileExists(file)) zip.AddFile(resolvePath(file));
                    }
                } else if (isPointerType(t) && fileExists(extracted)) {
                    const QString target = firstLine(extracted);
                    if (!target.isEmpty() && fileExists(target)) ignoreErrors([&] { zip.AddFile(resolvePath(target)); });
                }
            }
            manifest.close();
        }
        temporary << manifestPath;
        zip.AddFile(manifestPath);

        int32_t status = -1;
        if (complete) ignoreErrors([&] { status = zip.MakeZipFile(); });
        deleteFiles(temporary);
        if (status != 0) {
            common::mouseNormal(deliverable());
            MsgBox(QStringLiteral("The backup failed.  Try selecting fewer items."), vbOKOnly + vbCritical + kFront,
                   QStringLiteral("Backup"));
            return;
        }
        MsgBox(QStringLiteral("The selected items have been backed up to ") + archive, kInform, QStringLiteral("Backup"));
    });
}

void VmAppOrganizerCtrl::restore() {
    trap(site(this), "Public Sub restore()", [&] {
        if (!appStore_) raiseError(err::ObjectNotSet);
        const QString caption = selectedCaption();
        const QString appDir = applicationDirectory();
        QString archive;
        const bool chosen = !ignoreErrors([&] {
            dlgRestore->setCancelError(true);
            dlgRestore->setInitDir(appDir);
            dlgRestore->showOpen();
            archive = dlgRestore->fileName();
        });
        if (!chosen) {
            common::mouseNormal(deliverable());
            return;
        }
        const QString tempDir = appDir + QStringLiteral("Temp/");
        bool ask = true;
        if (archive.isEmpty()) return;
        struct Refresh {
            VmAppOrganizerCtrl* self;
            QString caption;
            ~Refresh() {
                for (QStringList& keys : self->checkedItems_) keys.clear();
                self->setApp(self->storePath_, caption);
                common::mouseNormal(deliverable());
            }
        } refresh{this, caption};
        if (MsgBox(QStringLiteral("Really restore the items in ") + archive + QStringLiteral("?"), kConfirm,
                   QStringLiteral("Warning")) != vbYes)
            return;
        // The archive is unpacked into the temporary folder: never through a link to another one.
        if (isLink(tempDir)) {
            MsgBox(tempDir.chopped(1) + QStringLiteral(" is a link to another folder, and nothing is written through it.  ") +
                       QStringLiteral("Nothing has been restored."),
                   kExclaim, QStringLiteral("Restore"));
            return;
        }
        // One manifest tells which items the archive holds; of two, one would be lost unpacked.
        if (const std::optional<QStringList> names = zip::entryNames(archive)) {
            int manifests = 0;
            for (const QString& name : *names)
                if (lastComponent(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))).compare(kManifest, Qt::CaseInsensitive) == 0)
                    ++manifests;
            if (manifests > 1) {
                MsgBox(archive + QStringLiteral(" holds %1 manifests (").arg(manifests) + kManifest +
                           QStringLiteral("), so which items it holds cannot be told.  Nothing has been restored."),
                       kExclaim, QStringLiteral("Restore"));
                return;
            }
        }
        bool madeFolder = false;
        if (!folderReady(tempDir, QStringLiteral("the backup is unpacked into"), QStringLiteral("Nothing has been restored."),
                         QStringLiteral("Restore"), madeFolder))
            return;
        common::mouseWait(deliverable());

        // The temporary folder holds this archive's files only: whatever an earlier run left there
        // (a refused archive, skipped items) goes before, and this run's files go after, with the
        // folder itself when this run made it. The whole archive is unpacked and its manifest read
        // before any item is replaced.
        const QString manifestPath = tempDir + kManifest;
        emptyFolder(tempDir);
        TempFolderEnd emptyAfter{tempDir, madeFolder};
        ZkUnzipFiles unzip;
        unzip.setZipFileName(archive);
        unzip.setExtractDir(tempDir);
        unzip.setHonorDirectories(false);
        const int32_t status = unzip.Unzip(QString(), QString());
        if (status == zip::PkDisk) {
            common::mouseNormal(deliverable());
            MsgBox(QStringLiteral("The disk is full: ") + archive + QStringLiteral(" cannot be unpacked into ") + tempDir.chopped(1) +
                       QStringLiteral(".  Nothing has been restored."),
                   kExclaim, QStringLiteral("Restore"));
            return;
        }
        std::optional<std::vector<ManifestEntry>> entries;
        if (status == 0 && fileExists(manifestPath)) entries = readManifest(manifestPath);
        if (!entries) {
            common::mouseNormal(deliverable());
            MsgBox(archive + QStringLiteral(" is not a backup that can be restored.  Nothing has been restored."), kExclaim,
                   QStringLiteral("Restore"));
            return;
        }
        // An item named twice is restored (or asked for) once.
        QStringList refused, missing, failed;
        QSet<QString> seen;
        for (const ManifestEntry& e : *entries) {
            if (!isPlainFileName(e.itemName) || e.fileName != typePrefix(e.type) + e.itemName) {
                refused << e.fileName;
                continue;
            }
            const QString key = typePrefix(e.type) + e.itemName.toCaseFolded();
            if (seen.contains(key)) continue;
            seen.insert(key);
            // An entry without its file changes nothing, not even the files beside the item.
            if (!fileExists(tempDir + e.fileName)) {
                missing << e.fileName;
                continue;
            }
            const QString why = restoreItem(e.type, e.fileName, appDir, tempDir, ask);
            if (!why.isEmpty()) failed << why;
        }
        QStringList notRestored;
        if (!refused.isEmpty())
            notRestored << QStringLiteral("These entries of the backup do not name an item and were not restored: ") +
                               refused.join(QStringLiteral(", "));
        if (!missing.isEmpty())
            notRestored << QStringLiteral("These entries of the backup have no file in it and were not restored: ") +
                               missing.join(QStringLiteral(", "));
        notRestored << failed;
        if (!notRestored.isEmpty()) {
            common::mouseNormal(deliverable());
            MsgBox(notRestored.join(QStringLiteral("\r\n")), kExclaim, QStringLiteral("Restore"));
        }
    });
}

namespace {

// A file the restore of one item puts in place of another: a cube's file or a workbook.
struct Replacement {
    QString source;  // the extracted file
    QString target;
    bool database = false;
};

}  // namespace

QString VmAppOrganizerCtrl::restoreItem(int t, const QString& f, const QString& appDir, const QString& tempDir, bool& ask) {
    const QString n = f.mid(2);
    const QString extracted = tempDir + f;
    // A cube's files in the application directory count as its item: they are not replaced
    // without the question either.
    const auto exists = [&] {
        if (!appStore_->findItem(storePath_, n, t).isEmpty()) return true;
        return t == kCubes &&
               (fileExists(appDir + n + QStringLiteral(".CUB")) || fileExists(appDir + n + QStringLiteral(".VTF")));
    };
    int action = 1;
    if (ask && exists()) {
        auto& dialog = forms(deliverable()).get<frmOverwrite>();
        dialog.theItemName = n;
        dialog.theAnswer = 0;  // closing the window is No
        common::mouseNormal(deliverable());
        dialog.refreshLabel();
        dialog.show(vbModal);
        common::mouseWait(deliverable());
        if (dialog.theAnswer == 2) {
            ask = false;
            action = 1;
        } else {
            action = dialog.theAnswer;
        }
    }
    if (action != 1) return QString();

    const QString notRestored = n + QStringLiteral(" was not restored: ");
    // What the item puts in place besides its store item, and the content the store gets.
    std::vector<Replacement> replacements;
    QString itemFile = extracted;
    TemporaryFiles temporary;
    if (t == kCubes) {
        for (const char* ending : {".CUB", ".VTF"}) {
            const QString file = tempDir + n + QString::fromLatin1(ending);
            if (fileExists(file)) replacements.push_back({resolvePath(file), appDir + n + QString::fromLatin1(ending), true});
        }
    } else if (t >= 3 && t <= 5) {
        // The workbook travels as <name>.XLS or under the file name its pointer names; the pointer
        // is rewritten only when the workbook is put in place.
        const QString pointedFile = lastComponent(firstLine(extracted));
        QString workbook = tempDir + n + QStringLiteral(".XLS");
        QString targetName = n + QStringLiteral(".XLS");
        if (!fileExists(workbook) && isPlainFileName(pointedFile) && fileExists(tempDir + pointedFile)) {
            workbook = tempDir + pointedFile;
            targetName = pointedFile;
        }
        if (fileExists(workbook)) {
            const QString folder = appDir + QStringLiteral("Workbooks/");
            if (isLink(folder))
                return notRestored + folder.chopped(1) + QStringLiteral(" is a link to another folder, and nothing is written through it.");
            ignoreErrors([&] { if (!folderExists(folder)) makeFolder(folder); });
            replacements.push_back({resolvePath(workbook), folder + targetName, false});
            itemFile = common::getATempFileName(deliverable());
            temporary << itemFile;
            writeOneLine(itemFile, folder + targetName);
        }
    }

    // Every file the item replaces is checked before anything changes: one that this program or
    // another process keeps open (a database another process has locked or merely open) keeps the
    // whole item as it is.
    for (const Replacement& r : replacements) {
        if (!fileExists(r.target)) continue;
        const QStringList files = r.database ? QStringList{r.target} + dao::databaseCompanions(r.target) : QStringList{r.target};
        for (const QString& file : files) {
            if (!QFileInfo::exists(file)) continue;
            const FileUse use = fileUse(file);
            if (use.by == FileUse::By::Nobody) continue;
            QString why = notRestored + holderName(use) + QStringLiteral(" has ") + resolvePath(r.target) + QStringLiteral(" open.");
            if (heldByNamedOwner(use))
                why += QStringLiteral("  Closing ") + (use.owners.size() == 1 ? QStringLiteral("that workbook") : QStringLiteral("those workbooks")) +
                       QStringLiteral(" frees it.");
            else if (use.by == FileUse::By::AnotherProcess)
                why += QStringLiteral("  Close the other process and restore again.");
            return why;
        }
    }
    // The new files are written beside their targets first: a full disk or a file that cannot be
    // written stops the item before anything of it is replaced.
    std::vector<std::unique_ptr<ReplacingFile>> staged;
    for (const Replacement& r : replacements) {
        const std::optional<VtError> failure = ignoreErrors([&] {
            auto file = std::make_unique<ReplacingFile>(r.target);
            vt::copyFile(r.source, file->tempPath());
            staged.push_back(std::move(file));
        });
        if (failure)
            return notRestored + r.target + QStringLiteral(" cannot be written (") + failure->description() + QStringLiteral(").");
    }
    // A database that a killed writer left with its journal is brought back to its last committed
    // state first, so that the journal can go with it.
    for (const Replacement& r : replacements)
        if (r.database && fileExists(r.target)) dao::settleDatabaseFile(resolvePath(r.target));
    if (const std::optional<VtError> failure = ignoreErrors([&] { appStore_->addItem(storePath_, n, itemFile, t); }))
        return notRestored + QStringLiteral("the application store cannot be written (") + failure->description() + QStringLiteral(").");
    for (std::size_t i = 0; i < staged.size(); ++i) {
        staged[i]->commit();
        // The replaced database keeps nothing of the old file beside it.
        if (replacements[i].database)
            for (const QString& companion : dao::databaseCompanions(staged[i]->target())) QFile::remove(companion);
    }
    ignoreErrors([&] { deleteFile(extracted); });
    for (const Replacement& r : replacements) ignoreErrors([&] { deleteFile(r.source); });
    return QString();
}

}  // namespace vt::organizer
