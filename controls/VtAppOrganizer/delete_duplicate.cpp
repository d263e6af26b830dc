// Deleting the checked items (a cube with its cube file and fact database) and duplicating them
// under new names (a cube with its own fact database and a newly built cube file, a pointer item
// with a copy of the file it names), and the rule a new name must pass.

#include "controls/VtAppOrganizer/organizer_private.h"
#include "controls/VtAppOrganizer/vm_app_organizer_ctrl.h"

#include "common/global.h"
#include "common/wait_cursor.h"
#include "cubebuild/cub_file.h"
#include "model/cube.h"

#include "dao/database_file.h"
#include "runtime/files.h"
#include "runtime/heldfiles.h"
#include "runtime/paths.h"

#include <QFile>
#include <QFileInfo>

namespace vt::organizer {

using namespace vt::ui;

namespace {

// Counted in QString characters: a name of 24 passes, one of 25 is refused.
constexpr int kMaxNewName = 24;
constexpr int32_t kRebuildCube = 60;  // MAKE_CUB with CREATE_DATA_ENTRY_TABLE, RETAIN_DATA, UPDATE_CUBE

}  // namespace

// Sets ok only after every test has passed. An empty name is refused without a message, which
// duplicateSelected relies on to reach its first prompt quietly; the other refusals tell the user
// why.
bool VmAppOrganizerCtrl::fileOK(const QString& aName, const QStringList& targets) {
    return trapResult<bool>(site(this), "Private Function fileOK(ByVal aName As String) As Boolean", [&](bool& ok) {
        if (aName.isEmpty()) return;
        if (aName.size() > kMaxNewName) {
            MsgBox(QStringLiteral("The length of the name must not exceeed 24 characters"), kExclaim, QStringLiteral("Error"));
            return;
        }
        if (!isPlainFileName(aName)) {
            MsgBox(QStringLiteral("The name ") + aName +
                       QStringLiteral(" cannot be used: a name must not hold \\, /, :, control characters or be .."),
                   kExclaim, QStringLiteral("Error"));
            return;
        }
        applicationStore store;
        // The name is looked up under every item type, not just the type being duplicated, so a
        // new cube cannot take the name of, say, an existing pointer item.
        for (int t = 0; t < kTypeCount; ++t) {
            if (!store.findItem(storePath_, aName, t).isEmpty()) {
                MsgBox(QStringLiteral("An item called ") + aName + QStringLiteral(" already exists"), kExclaim, QStringLiteral("Error"));
                return;
            }
        }
        // A file the duplicate would be written to is never replaced.
        for (const QString& target : targets) {
            if (fileExists(target)) {
                MsgBox(QStringLiteral("An item called ") + aName + QStringLiteral(" already exists"), kExclaim, QStringLiteral("Error"));
                return;
            }
        }
        ok = true;
    });
}

// Returns the checked cubes the user chose to keep after being told which open workbooks use them.
// Cubes without such workbooks are not asked about, and any answer but Yes keeps the cube.
QStringList VmAppOrganizerCtrl::cubesKeptForOpenWorkbooks(const QString& appDir) {
    // Asked for every checked cube before anything is removed.
    QStringList kept;
    for (const auto& [t, n] : checkedNames()) {
        if (t != kCubes) continue;
        const QStringList users = openWorkbooksUsingCube(storePath_, n, appDir + n + QStringLiteral(".CUB"));
        if (users.isEmpty()) continue;
        QString named = users.last();
        // Builds a readable list: A, B and C become "A, B and C", while a single name stays as it
        // is.
        if (users.size() > 1) named = QStringList(users.mid(0, users.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ") + named;
        // The normal pointer is shown while the question waits for an answer; the wait cursor
        // comes back afterwards because deleteSelected is still at work.
        common::mouseNormal(deliverable());
        const int answer = MsgBox(QStringLiteral("The cube ") + n + QStringLiteral(" is used by the open ") +
                                      (users.size() == 1 ? QStringLiteral("workbook ") : QStringLiteral("workbooks ")) + named +
                                      QStringLiteral(", which will no longer find it.  Delete ") + n + QStringLiteral(" all the same?"),
                                  kConfirm, QStringLiteral("Warning"));
        common::mouseWait(deliverable());
        if (answer != vbYes) kept << n;
    }
    return kept;
}

// Asks all its questions first, then goes through the items one by one. A cube loses its files
// before its store item, so a cube whose files are held also stays in the store.
void VmAppOrganizerCtrl::deleteSelected() {
    trap(site(this), "Public Sub deleteSelected()", [&] {
        if (MsgBox(QStringLiteral("Really delete the selected items?"), kConfirm, QStringLiteral("Warning")) != vbYes) return;
        if (!appStore_) raiseError(err::ObjectNotSet);
        common::mouseWait(deliverable());
        const QString appDir = applicationDirectory();
        const QString caption = selectedCaption();
        const QStringList kept = cubesKeptForOpenWorkbooks(appDir);
        for (const auto& [t, n] : checkedNames()) {
            if (t == kCubes && kept.contains(n)) continue;
            if (t == kCubes) {
                // Both files go, or neither: a file this program or another process holds (a
                // database another process has locked or open) keeps the cube whole.
                QStringList files;
                // Only files that exist are collected. A cube with neither file gives an empty
                // list, passes the checks below and just loses its store item.
                for (const char* ending : {".CUB", ".VTF"}) {
                    const QString file = appDir + n + QString::fromLatin1(ending);
                    if (fileExists(file)) files << resolvePath(file);
                }
                FileUse use;
                for (const QString& f : files) {
                    // The first holder found is kept for the message; once there is one, the
                    // remaining files and companions are not asked about.
                    if (use.by == FileUse::By::Nobody) use = fileUse(f);
                    for (const QString& companion : dao::databaseCompanions(f))
                        if (use.by == FileUse::By::Nobody && QFileInfo::exists(companion)) use = fileUse(companion);
                }
                bool held = use.by != FileUse::By::Nobody;
                for (const QString& f : files) {
                    // When the check above found a holder, held is already true and the || skips
                    // deleteFile for both files. A deletion that fails sets held too, which stops
                    // later deletions and keeps the store item.
                    if (held || ignoreErrors([&] { deleteFile(f); })) {
                        held = true;
                        continue;
                    }
                    // What a killed writer left beside it would spoil a database made later under the name.
                    for (const QString& companion : dao::databaseCompanions(f)) QFile::remove(companion);
                }
                if (held) {
                    common::mouseNormal(deliverable());
                    // The program's own workbook is named, so that the person knows what to close.
                    MsgBox(heldByNamedOwner(use)
                               ? n + QStringLiteral(" cannot be deleted because ") + holderName(use) +
                                     QStringLiteral(" holds it open.  Closing ") +
                                     (use.owners.size() == 1 ? QStringLiteral("that workbook") : QStringLiteral("those workbooks")) +
                                     QStringLiteral(" frees it.")
                               : n + QStringLiteral(" cannot be deleted because it is open by ") + holderName(use),
                           kExclaim, QStringLiteral("Error"));
                    // Skips deleteItem below, so the cube remains listed in the store; the other
                    // checked items are still handled.
                    continue;
                }
            }
            // Reached directly by items that are not cubes. For a pointer item only the store item
            // goes; the file it names is left alone.
            appStore_->deleteItem(storePath_, n, t);
        }
        // The caption was read before anything was deleted and is handed back once all store
        // changes are done.
        setApp(storePath_, caption);
        common::mouseNormal(deliverable());
    });
}

// Each item is extracted to a temporary file, given a new name by the user, adapted to that name
// where its type needs it, and added to the store again. The original item and its files are only
// read.
void VmAppOrganizerCtrl::duplicateSelected() {
    trap(site(this), "Public Sub duplicateSelected()", [&] {
        const QString folder = folderOf(storePath_);
        if (MsgBox(QStringLiteral("Really duplicate the selected items?"), kConfirm, QStringLiteral("Warning")) != vbYes) return;
        if (!appStore_) raiseError(err::ObjectNotSet);
        common::mouseWait(deliverable());
        const QString caption = selectedCaption();
        for (const auto& [t, oldName] : checkedNames()) {
            // Declared inside the loop so that it covers one item and ends with it, also when the
            // item is skipped by continue.
            TemporaryFiles temporary;
            QString current = common::getATempFileName(deliverable());
            temporary << current;
            // Must come before the name is asked for: the pointer's target, and with it the files
            // a new name could collide with, is read from this extracted file.
            appStore_->extractItem(storePath_, oldName, current, t);

            // What a duplicate of this item writes besides the store: the files the name must not
            // meet.
            QString pointed, pointedFolder, pointedExtension;
            if (t >= 3 && t <= 6) {
                pointed = firstLine(current);
                pointedFolder = folderOf(pointed);
                const QString file = lastComponent(pointed);
                const int dot = static_cast<int>(file.lastIndexOf(u'.'));
                // Only the part after the last dot counts: for "a.b.xls" dot is 3 and mid(4) gives
                // "xls".
                pointedExtension = dot < 0 ? file : file.mid(dot + 1);
            }
            // Worked out anew for each name the user tries. A cube writes two files beside the
            // store, a pointer item one file beside the file it names, and everything else,
            // including a pointer whose file is missing, writes none.
            auto targetsFor = [&, t = t](const QString& name) {  // a copy: clang 14 captures no structured binding
                if (t == kCubes) return QStringList({folder + name + QStringLiteral(".vtf"), folder + name + QStringLiteral(".cub")});
                if (t >= 3 && t <= 6 && fileExists(pointed)) return QStringList({pointedFolder + name + u'.' + pointedExtension});
                return QStringList();
            };
            QString newName;
            // The first pass has an empty newName, so fileOK refuses it silently and the prompt
            // appears. A refused name gets its message from fileOK and is asked for again;
            // cancelling or entering nothing leaves the loop with an empty name.
            for (;;) {
                if (fileOK(newName, targetsFor(newName))) break;
                newName = InputBox(QStringLiteral("Please enter a new name"), QStringLiteral("Duplicate "), oldName);
                if (newName.isEmpty()) break;
            }
            // Giving no name skips this item only; the remaining checked items still get their
            // turn.
            if (newName.isEmpty()) continue;

            if (t == kCubes) {
                auto cube = std::make_shared<Cube>();
                // The cube is loaded from the temporary file, renamed and saved back to it, so
                // that the content added to the store carries the new name and not the old one.
                cube->load(current, false);
                cube->setName(newName);
                cube->Save(current, false);
                appStore_->addItem(storePath_, newName, current, kCubes);
                const QString oldFacts = folder + oldName + QStringLiteral(".vtf");
                // The facts are copied before the build because the builder is pointed at the new
                // .vtf, not at the original's database.
                if (fileExists(oldFacts)) copyFile(resolvePath(oldFacts), folder + newName + QStringLiteral(".vtf"));
                cubFile builder;
                builder.setTheCub(folder + newName + QStringLiteral(".cub"));
                builder.setTheCube(cube);
                builder.setTheMDB(folder + newName + QStringLiteral(".vtf"));
                builder.setTheProvider(QStringLiteral("MSOLAP.2"));
                // A failed build is reported, and the loop then carries on with the other items.
                if (builder.execute(kRebuildCube) != cuberrorsuccess) {
                    common::mouseNormal(deliverable());
                    MsgBox(QStringLiteral("Unable to duplicate ") + oldName + QStringLiteral("."), kExclaim, QStringLiteral("Error"));
                    common::mouseWait(deliverable());
                }
            } else if (t >= 3 && t <= 6 && fileExists(pointed)) {
                // The copy goes into the folder of the original file, which need not be the
                // store's folder: "/w/Plan.xls" duplicated as "Plan2" becomes "/w/Plan2.xls".
                const QString copy = pointedFolder + newName + u'.' + pointedExtension;
                copyFile(resolvePath(pointed), copy);
                // A second temporary file holds the new pointer line. Since current now names it,
                // the addItem below stores the path of the copy; without the switch the duplicate
                // would still point at the original file.
                current = common::getATempFileName(deliverable());
                temporary << current;
                writeOneLine(current, copy);
            }
            // Items that are neither cubes nor pointers to an existing file arrive here with their
            // extracted content unchanged, so they differ from the original in name only.
            appStore_->addItem(storePath_, newName, current, t);
        }
        setApp(storePath_, caption);
        common::mouseNormal(deliverable());
    });
}

}  // namespace vt::organizer
