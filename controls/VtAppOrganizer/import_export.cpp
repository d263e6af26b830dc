// Import of one file into the store, its type worked out from its name (workbooks by their
// worksheets), and export of the checked items into the application's "Exported" folder.

#include "controls/VtAppOrganizer/organizer_private.h"
#include "controls/VtAppOrganizer/vm_app_organizer_ctrl.h"

#include "common/excel_app.h"
#include "common/global.h"
#include "common/wait_cursor.h"
#include "runtime/files.h"
#include "runtime/paths.h"
#include "sheet/application.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "ui/controls/commondialog.h"

namespace vt::organizer {

using namespace vt::ui;

namespace {

// These two are positions in the type tables and must move with them.
constexpr int kGeneral = 8;
constexpr int kGraphics = 9;
constexpr int kMaxNameLength = 32;

// The type of a workbook: a data entry view, a report or a pivot table, by its worksheets' names.
int workbookType(const QString& path) {
    // The cast gives null when there is no Excel object or it is of another class; both end in the
    // error below.
    auto app = std::dynamic_pointer_cast<sheet::Application>(common::excelApp(deliverable()));
    if (!app) raiseError(err::ObjectNotSet);
    app->setScreenUpdating(false);
    // Locals are destroyed in reverse order, so the workbook is closed first and screen updating
    // comes back after it, on errors too.
    struct Screen {
        std::shared_ptr<sheet::Application> app;
        ~Screen() { app->setScreenUpdating(true); }
    } screen{app};
    sheet::WorkbookRef book = app->Workbooks()->Open(path);
    struct Close {
        sheet::WorkbookRef book;
        // An error must not leave a destructor, since during unwinding it would end the program.
        ~Close() { ignoreErrors([&] { book->Close(); }); }
    } close{book};
    auto sheets = book->Worksheets();
    const int count = sheets->Count();
    // All sheets are checked for this name before any is checked for a connection, so a workbook
    // with both kinds is a data entry view whatever the sheet order. Sheets count from 1.
    for (int i = 1; i <= count; ++i)
        if (sheets->Item(i)->Name() == QStringLiteral("Data Entry Details")) return 3;
    // "Connection" has 10 letters, so a sheet named "Sales Connection" makes the workbook a
    // report.
    for (int i = 1; i <= count; ++i)
        if (sheets->Item(i)->Name().right(10) == QStringLiteral("Connection")) return 4;
    return 5;
}

}  // namespace

// Picks a file, derives its type and item name, adds it under a free name and then shows that
// type. Cancelling the file dialog leaves the store and the view as they were.
void VmAppOrganizerCtrl::import() {
    trap(site(this), "Public Sub import()", [&] {
        if (!appStore_) raiseError(err::ObjectNotSet);
        // With setCancelError the dialog raises an error on Cancel; ignoreErrors turns that into
        // true, hence the negation.
        const bool chosen = !ignoreErrors([&] {
            dlgOpen->setCancelError(true);
            dlgOpen->showOpen();
        });
        if (!chosen) {
            common::mouseNormal(deliverable());
            return;
        }
        common::mouseWait(deliverable());
        struct Pointer {
            ~Pointer() { common::mouseNormal(deliverable()); }
        } pointer;
        const QString path = dlgOpen->fileName();
        int type = 0;
        if (!path.isEmpty()) {
            const QString ending = path.right(3).toUpper();
            type = -1;
            // Workbooks are settled by their sheets, because types 3, 4 and 5 all accept XLS and
            // the search below would stop at 3.
            if (ending == QStringLiteral("XLS")) {
                type = workbookType(path);
            } else {
                // The first type whose filter contains the ending wins: "logo.jpg" gives JPG and
                // type 9, while "notes.docx" gives OCX, matches none and becomes General.
                for (int t = 0; t < kTypeCount && type < 0; ++t)
                    if (!typeImportFilters[t].isEmpty() && typeImportFilters[t].contains(ending, Qt::CaseSensitive)) type = t;
            }
            if (type < 0) type = kGeneral;
            QStringList parts;
            const int n = common::splitLine(path, QStringLiteral("/"), parts);
            // The parts are numbered from 1, so parts[n] is the last one: "/data/Sales.vtc" gives
            // "Sales.vtc".
            QString name = n > 0 ? parts[n] : QString();
            // General and Graphics items keep their ending in the name, because typeExtensions has
            // none to put back on export. For the others "Sales.vtc" becomes "Sales".
            if (type != kGeneral && type != kGraphics) {
                QStringList pieces;
                common::splitLine(name, QStringLiteral("."), pieces);
                name = pieces.value(1);
            }
            if (name.size() > kMaxNameLength) name = name.left(kMaxNameLength - 1);
            if (appStore_->findItem(storePath_, name, type).isEmpty()) {
                appStore_->addItem(storePath_, name, path, type);
            } else {
                const QString proposal = QStringLiteral("New ") + name;
                // Asks until the name is plain and free. An empty answer gives up without adding
                // the item, and the view is still refreshed below.
                for (;;) {
                    const QString answer = InputBox(QStringLiteral("This item already exists, Please enter a new name"),
                                                    QStringLiteral("Item Exists"), proposal);
                    if (answer.isEmpty()) break;
                    // Export appends the item name to a folder path, so a typed name must not be
                    // able to lead elsewhere.
                    if (!isPlainFileName(answer)) {
                        MsgBox(QStringLiteral("The name ") + answer +
                                   QStringLiteral(" cannot be used: a name must not hold \\, /, :, control characters or be .."),
                               kExclaim, QStringLiteral("Error"));
                        continue;
                    }
                    if (appStore_->findItem(storePath_, answer, type).isEmpty()) {
                        appStore_->addItem(storePath_, answer, path, type);
                        break;
                    }
                }
            }
        }
        setApp(storePath_, typeCaptions[type]);
    });
}

void VmAppOrganizerCtrl::exportSelected() {
    trap(site(this), "Public Sub exportSelected()", [&] {
        if (MsgBox(QStringLiteral("Really export the selected items?"), kConfirm, QStringLiteral("Warning")) != vbYes) return;
        if (!appStore_) raiseError(err::ObjectNotSet);
        common::mouseWait(deliverable());
        QString folder = applicationDirectory();
        if (!folder.isEmpty()) folder += QStringLiteral("Exported/");
        // A failure here does not stop the command; items that then cannot be extracted are simply
        // not counted.
        ignoreErrors([&] { makeFolder(folder); });
        int exported = 0;
        if (!folder.isEmpty()) {
            // A checked cube "Sales" has type 1 and goes to "Exported/Sales.vtc"; only successful
            // extractions count.
            for (const auto& [t, n] : checkedNames())
                if (appStore_->extractItem(storePath_, n, folder + n + typeExtensions[t], t)) ++exported;
        }
        common::mouseNormal(deliverable());
        MsgBox(QString::number(exported) + QStringLiteral(" items have been exported to ") + folder, kInform,
               QStringLiteral("Exported"));
    });
}

}  // namespace vt::organizer
