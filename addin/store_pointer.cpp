/*
 * Files a workbook in the application's store as a pointer, a text item whose first line is the
 * workbook's full path, and reads such pointers back. Filing takes the item type from the sheet
 * names and the item name from the file name, writes the path to a temporary file, removes items
 * of other kinds that name the same path, and only then adds the new item. Reading consumes its
 * file, so callers hand over an extracted copy, never the store itself. The other functions test a
 * cube's name and local file or ask about a missing file, and talk to the user through message
 * boxes.
 */
#include "addin/store_pointer.h"

#include "addin/shell_context.h"
#include "appstore/application_store.h"
#include "common/global.h"
#include "runtime/files.h"
#include "runtime/heldfiles.h"
#include "runtime/paths.h"
#include "runtime/textfile.h"
#include "runtime/trap.h"
#include "sheet/application.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "addin/frm_open.h"
#include "addin/menus.h"
#include "ui/msgbox.h"

#include <QFileInfo>

namespace vt::vtmain {

QString readStorePointer(const QString& pointerFile) {
    // The copy goes whatever its content.
    struct Remove {
        // Declared before the reader and therefore destroyed after it, so the delete also follows
        // when readLine raises. Errors of the delete are swallowed because an exception leaving a
        // destructor during unwinding would end the program.
        const QString& path;
        ~Remove() { ignoreErrors([&] { deleteFile(path); }); }
    } remove{pointerFile};
    TextReader in(pointerFile);
    const QString path = in.readLine();
    in.close();
    return path;
}

int32_t pointerTypeOfWorkbook(const sheet::WorkbookRef& workbook) {
    // Sheets are numbered from 1 and the first match decides: with "Sales Connection" ahead of
    // "Data Entry Details" the result is 4, not 3. The comparisons are case-sensitive.
    auto sheets = workbook->Worksheets();
    const int count = sheets->Count();
    for (int i = 1; i <= count; ++i) {
        const QString name = sheets->Item(i)->Name();
        if (name == QStringLiteral("Data Entry Details")) return 3;
        if (name.endsWith(QStringLiteral("Connection"))) return 4;
        if (name == QStringLiteral("Vantrel Pivot")) return 5;
    }
    return 0;
}

QString pointerItemName(const QString& workbookName) {
    // Only the last extension goes: "Sales.v2.xls" gives "Sales.v2", and "Book1", which has no
    // dot, comes back whole.
    const qsizetype dot = workbookName.lastIndexOf(u'.');
    return dot < 0 ? workbookName : workbookName.left(dot);
}

bool cubeNameUsable(const QString& cubeName) {
    // The name is tested with ".cub" attached because that is the form in which checkIfCubeIsOpen
    // puts it into a path.
    if (isPlainFileName(cubeName + QStringLiteral(".cub"))) return true;
    ui::MsgBox(QStringLiteral("The cube name '%1' cannot be used as a file name.  The cube can't be opened.").arg(cubeName),
               ui::vbExclamation + ui::vbSystemModal + ui::vbMsgBoxSetForeground, QStringLiteral("Error"));
    return false;
}

bool checkIfCubeIsOpen(const QString& app, const QString& cubeName) {
    return trapResult<bool>({deliverable(), "Menus.cls"},
                            "Private Function checkIfCubeIsOpen(app As String, cubeName As String) As Boolean", [&](bool& held) {
                                // The store file's folder holds the cube's local cube file.
                                const QString cubPath = joinPath(parentFolder(app), cubeName + QStringLiteral(".cub"));
                                // Without a local cube file there is nothing to hold open, so the
                                // file layer is not asked and no message appears.
                                if (!common::fileExists(cubPath)) return;
                                // Asking the file layer whether another user has the file open;
                                // the file itself is not touched.
                                if (!isHeld(cubPath)) return;
                                // A workbook of this program is named, so that the person knows what to close.
                                const FileUse use = fileUse(cubPath);
                                // The wording follows the number of owners: one ends in "that
                                // workbook", while Plan.xls and Budget.xls are joined as "Plan.xls
                                // and Budget.xls" and end in "those workbooks". If no owner is
                                // known, the general text is used.
                                const QString text =
                                    use.by == FileUse::By::ThisProgram && !use.owners.isEmpty()
                                        ? QStringLiteral("This cube is being held open by ") +
                                              use.owners.join(QStringLiteral(" and ")) +
                                              QStringLiteral(" of this program.  You will not be able to modify this cube "
                                                             "until you close ") +
                                              (use.owners.size() == 1 ? QStringLiteral("that workbook") : QStringLiteral("those workbooks"))
                                        : QStringLiteral("This cube is being held open by another process.  You will not be "
                                                         "able to modify this cube until you close the other process");
                                ui::MsgBox(text, ui::vbExclamation + ui::vbSystemModal + ui::vbMsgBoxSetForeground,
                                           QStringLiteral("Warning"));
                                // The only assignment to the result, reached once the user has
                                // seen the warning; both early returns skip it.
                                held = true;
                            });
}

bool askDeleteMissingItem(const QString& path) {
    // This only asks. Deleting the item after a True is left to the caller, and every answer other
    // than Yes counts as a refusal.
    return ui::MsgBox(QStringLiteral("The file '") + path + QStringLiteral("' no longer exists.") + QStringLiteral("\r\r") +
                          QStringLiteral("Do you want to delete the profile?"),
                      ui::vbYesNo + ui::vbExclamation + ui::vbSystemModal + ui::vbMsgBoxSetForeground,
                      QStringLiteral("Error")) == ui::vbYes;
}

namespace {

// A workbook saved over the file of another kind of workbook of the application (a data entry
// worksheet saved under a pivot table's name) is that file now: the other kinds' items that point
// to it go, so the application lists the file once, as what it is.
void forgetOtherPointers(applicationStore& store, const QString& fullName, int32_t type) {
    // Both sides of the later comparison go through absoluteFilePath, so a relative path and its
    // absolute form count as the same file. Links are not resolved.
    const QString target = QFileInfo(fullName).absoluteFilePath();
    for (const int32_t other : {FTYPE_DATA_ENTRY, FTYPE_REPORTS, FTYPE_PIVOT_TABLES}) {
        if (other == type) continue;
        // Names are gathered first and deleted after the loop, because a deletion inside it would
        // change the numbering that the index and the count taken beforehand rely on.
        QStringList stale;
        const int32_t count = store.itemCount(shell().storeFile, other);
        for (int32_t i = 1; i <= count; ++i) {
            const QString name = store.itemName(shell().storeFile, i, other);
            const QString copy = common::getATempFileName(deliverable());
            // An item that cannot be extracted is passed over and stays in the store, since its
            // target is unknown.
            if (copy.isEmpty() || !store.extractItem(shell().storeFile, name, copy, other)) continue;
            const QString path = readStorePointer(copy);
            // The copy is already deleted here, as readStorePointer removes what it reads. A blank
            // first line names no file, so such an item is kept.
            if (!path.isEmpty() && QFileInfo(path).absoluteFilePath() == target) stale << name;
        }
        for (const QString& name : stale) store.deleteItem(shell().storeFile, name, other);
    }
}

}  // namespace

void Menus::writeToStore(const sheet::WorkbookRef& aWorkbook) {
    trap({deliverable(), "Menus.cls"}, "Private Sub writeToStore(aWorkbook As Excel.Workbook)", [&] {
        IgnoreEvents guard;
        const int32_t type = pointerTypeOfWorkbook(aWorkbook);
        // A workbook without one of the marker sheets is not filed; leaving here means that
        // neither a temporary file nor a store change has been made.
        if (type == 0) return;
        const QString temp = common::getATempFileName(deliverable());
        if (temp.isEmpty()) return;
        {
            // The file has to be written out and closed before addItem takes it as the source of
            // the item.
            TextWriter out(temp);
            out.writeLine(aWorkbook->FullName());
            out.close();
        }
        applicationStore store;
        // Items of the workbook's own type are left alone here; only the other kinds are searched
        // for the same path.
        forgetOtherPointers(store, aWorkbook->FullName(), type);
        // A failed add must not leave the temporary file behind. The handler deletes it, ignoring
        // errors so that a failing delete cannot replace the original error, and then throws that
        // error on to the surrounding trap.
        onError([&] { store.addItem(shell().storeFile, pointerItemName(aWorkbook->Name()), temp, type); },
                [&](const VtError& e) {
                    ignoreErrors([&] { deleteFile(temp); });
                    throw e;
                });
        deleteFile(temp);
    });
}

}  // namespace vt::vtmain
