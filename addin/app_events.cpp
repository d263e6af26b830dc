// The spreadsheet's application events as the add-in follows them: data entry sheets switched on
// and off, the report add-in's menu shown for its workbooks, report workbooks handed the
// application store, and the template markers turned into the wizards they stand for.

#include "addin/data_entry.h"
#include "addin/data_entry_private.h"
#include "addin/menus.h"
#include "addin/registry_keys.h"
#include "addin/shell_context.h"
#include "addin/shell_hooks.h"
#include "common/registry.h"
#include "common/wait_cursor.h"
#include "runtime/trap.h"
#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "ui/form.h"
#include "ui/msgbox.h"

namespace vt::vtmain {

namespace {

constexpr const char* kModule = "Menus.cls";
const QString kDataEntry = QStringLiteral("Data Entry");
// A worksheet of this name marks a report workbook; both activate handlers look for it to decide
// whether the report menu is shown.
const QString kReportMarker = QStringLiteral("VtQuillfoldHidden");

// The sheet of that name in a workbook's worksheets, or nothing.
sheet::SheetRef worksheetNamed(const sheet::WorkbookRef& wb, const QString& name) {
    sheet::SheetRef found;
    // A failing lookup is swallowed and leaves the reference empty, so callers have to test the
    // result before using it.
    ignoreErrors([&] { found = wb->Worksheets()->Item(name); });
    return found;
}

// What a template marker starts: the host form, and the wizard's name for the message shown when
// it is not available.
struct MarkerAction {
    const char* key;
    const char* form;
    const char* wizard;
};
// The keys are compared with the workbook's name in upper case and without its last four
// characters, so they have to be written that way. "5.FORMATTED REPORT" has no entry because
// xlEvents_WorkbookOpen handles it in a branch of its own.
const MarkerAction kMarkerActions[] = {
    {"1.CUBE", "frmVelmoraModel", "cube wizard"},
    {"2.DATA ENTRY WORKSHEET", "frmDataEntrySheet", "data entry wizard"},
    {"3.DATA LOADING PROFILE", "frmDataLoadingProfile", "data load wizard"},
    {"4.PIVOT TABLE", "frmPivotReport", "pivot table wizard"},
    {"6.BRIEFING BOOK", "frmBriefingBook", "briefing book wizard"},
};

// Gives the normal pointer back on every way out of the workbook-open handler once it showed the
// hourglass, error path included.
struct HourglassGuard {
    bool shown = false;
    void wait() {
        shown = true;
        common::mouseWait(deliverable());
    }
    void normal() {
        shown = false;
        common::mouseNormal(deliverable());
    }
    ~HourglassGuard() {
        // After normal() this does nothing. It acts when the handler leaves between wait() and
        // normal(), for instance when the recovery ends the handler.
        if (shown) common::mouseNormal(deliverable());
    }
};

bool reportOnDemand() {
    Variant v;
    common::fReadValue(QStringLiteral("HKCU"), kPreferencesKey, QStringLiteral("ReportOnDemand"), QStringLiteral("D"),
                       false, v);
    bool on = false;
    // A value that cannot be turned into a yes or no leaves the setting off instead of raising an
    // error.
    ignoreErrors([&] { on = v.toBool(); });
    return on;
}

}  // namespace

// Decides whether the data entry menu belongs to the sheet just activated and fills the shared
// data entry state for it. The helper sheets are looked up in the active workbook, not in the
// sheet's parent, so the event handlers first check that their sheet or workbook is the active
// one.
void Menus::dataEntryDecision(const sheet::SheetRef& sheet) {
    DataEntryState& de = dataEntry();
    if (sheet->Name() != kDataEntry) {
        removeDataEntryMenu();
        return;
    }
    const sheet::WorkbookRef book = xlApp->ActiveWorkbook();
    de.detailSheet = detail::asWorksheet(worksheetNamed(book, QStringLiteral("Data Entry Details")));
    de.hiddenSheet = detail::asWorksheet(worksheetNamed(book, QStringLiteral("Data Entry Hidden")));
    de.coordSheet = detail::asWorksheet(worksheetNamed(book, QStringLiteral("Data Entry Coordinates")));
    de.ifSheet = detail::asWorksheet(worksheetNamed(book, QStringLiteral("Data Entry If")));
    de.copySheet = detail::asWorksheet(worksheetNamed(book, QStringLiteral("Data Entry Copy")));
    de.deSheet = detail::asWorksheet(sheet);
    // While this flag is set, xlEvents_SheetChange ignores changes, so it is cleared for the newly
    // activated sheet.
    de.sheetUpdating = false;
    // All five helper sheets are needed. With one missing, a sheet named "Data Entry" is treated
    // like any other sheet and the menu is removed.
    if (!de.detailSheet || !de.hiddenSheet || !de.coordSheet || !de.ifSheet || !de.copySheet) {
        removeDataEntryMenu();
        return;
    }
    // The first cell of the details sheet has to hold something before the menu is created.
    // refuseUnconnectedEdit is guarded by the same cell in xlEvents_SheetChange.
    if (!de.detailSheet->Cells(1, 1)->Value().toString().isEmpty()) createDataEntryMenu();
}

void Menus::xlEvents_SheetActivate(const sheet::SheetRef& Sh) {
    trap({deliverable(), kModule}, "Private Sub xlEvents_SheetActivate(ByVal Sh As Object)", [&] {
        if (shell().ignoreEvents) return;
        const sheet::SheetRef active = xlApp->ActiveSheet();
        // Acts only when the event's sheet bears the name of the sheet now active, because
        // dataEntryDecision works on the active workbook.
        if (!active || active->Name() != Sh->Name()) return;
        // While a data entry sheet is being created its helper sheets may not all be there yet, so
        // the decision is left out; the report menu is still brought up to date.
        if (!dataEntry().creatingSheet) dataEntryDecision(Sh);

        bool reportBook = false;
        const bool scanned = silentTrap([&] {
            auto sheets = Sh->Parent()->Worksheets();
            const int count = sheets->Count();
            for (int i = 1; i <= count; ++i)
                if (sheets->Item(i)->Name() == kReportMarker) reportBook = true;
        });
        // When the sheets could not be scanned the report menu stays as it was, rather than being
        // hidden on an incomplete answer.
        if (!scanned) return;
        changeQuerymenu(reportBook);
    });
}

void Menus::xlEvents_WorkbookActivate(const sheet::WorkbookRef& Wb) {
    trap({deliverable(), kModule}, "Private Sub xlEvents_WorkbookActivate(ByVal Wb As Excel.Workbook)", [&] {
        if (shell().ignoreEvents) return;
        const sheet::WorkbookRef active = xlApp->ActiveWorkbook();
        if (!active || active->Name() != Wb->Name()) return;
        // Stays empty while a data entry sheet is being created or when the workbook has no active
        // sheet. The marker is then not searched for and the report menu is hidden.
        sheet::SheetRef taken;
        if (!dataEntry().creatingSheet && Wb->ActiveSheet()) {
            taken = Wb->ActiveSheet();
            dataEntryDecision(taken);
        }
        bool found = false;
        if (taken) {
            // Unlike in xlEvents_SheetActivate, the outcome of the trap is not looked at: a scan
            // that fails before reaching the marker leaves found false, and the menu is hidden.
            silentTrap([&] {
                auto sheets = taken->Parent()->Worksheets();
                const int count = sheets->Count();
                for (int i = 1; i <= count; ++i) {
                    if (sheets->Item(i)->Name() == kReportMarker) {
                        found = true;
                        break;
                    }
                }
            });
        }
        changeQuerymenu(found);
    });
}

void Menus::xlEvents_SheetDeactivate(const sheet::SheetRef& Sh) {
    trap({deliverable(), kModule}, "Private Sub xlEvents_SheetDeactivate(ByVal Sh As Object)", [&] {
        if (shell().ignoreEvents) return;
        if (Sh->Name() == kDataEntry) removeDataEntryMenu();
    });
}

// Sorts a change into one of two paths: an active, connected data entry sheet passes it on to
// dataValueChanged, and an unconnected one has a person's edit refused. Changes on other sheets
// fall through both.
void Menus::xlEvents_SheetChange(const sheet::SheetRef& Sh, const sheet::RangeRef& Target) {
    trap({deliverable(), kModule}, "Private Sub xlEvents_SheetChange(ByVal Sh As Object, ByVal Target As Excel.Range)", [&] {
        const DataEntryState& de = dataEntry();
        if (shell().ignoreEvents || de.sheetUpdating || de.creatingSheet) return;
        // Being active is not enough: either a command or a non-empty awayText has to be there as
        // well. Without both, the change goes on to the test for an unconnected sheet.
        if (de.dataEntryActive && (de.theCommand || !de.awayText.isEmpty())) {
            dataValueChanged(Target);
            return;
        }
        // A data entry sheet that is not connected to its cube takes no figures a person types:
        // they would be lost without a word at its next drawing.
        if (Sh->Name() != kDataEntry || !xlApp->personActing()) return;
        // The cast gives nothing when the sheet is not a worksheet; book is then empty too and the
        // handler ends.
        const auto grid = std::dynamic_pointer_cast<sheet::Worksheet>(Sh);
        const sheet::WorkbookRef book = grid ? grid->Parent() : nullptr;
        if (!book) return;
        const auto ifSheet = detail::asWorksheet(worksheetNamed(book, QStringLiteral("Data Entry If")));
        const auto copySheet = detail::asWorksheet(worksheetNamed(book, QStringLiteral("Data Entry Copy")));
        // The sheets are fetched from the changed sheet's own workbook instead of the shared
        // state, which dataEntryDecision fills from whichever workbook was active at the time.
        const auto details = detail::asWorksheet(worksheetNamed(book, QStringLiteral("Data Entry Details")));
        if (ifSheet && copySheet && details && !details->Cells(1, 1)->Value().toString().isEmpty())
            refuseUnconnectedEdit(grid, ifSheet, copySheet, Target);
    });
}

void Menus::xlEvents_SheetBeforeDoubleClick(const sheet::SheetRef& Sh, const sheet::RangeRef& Target, bool& Cancel) {
    trap({deliverable(), kModule},
         "Private Sub xlEvents_SheetBeforeDoubleClick(ByVal Sh As Object, ByVal Target As Excel.Range, Cancel As Boolean)",
         [&] {
             if (dataEntry().dataEntryActive) sheetDoubleClicked(Target);
         });
}

void Menus::xlEvents_WorkbookDeactivate(const sheet::WorkbookRef& Wb) {
    trap({deliverable(), kModule}, "Private Sub xlEvents_WorkbookDeactivate(ByVal Wb As Excel.Workbook)", [&] {
        // Looks for a data entry sheet anywhere in the workbook, not just at its active sheet.
        if (dataEntrySheetInThisBook(Wb)) removeDataEntryMenu();
    });
}

// removeDataEntryMenu is asked only when the workbook holds a data entry sheet, so closing other
// workbooks neither touches the menu nor can be cancelled here.
void Menus::xlEvents_WorkbookBeforeClose(const sheet::WorkbookRef& Wb, bool& Cancel) {
    trap({deliverable(), kModule}, "Private Sub xlEvents_WorkbookBeforeClose(ByVal Wb As Excel.Workbook, Cancel As Boolean)",
         [&] {
             // The user's answer to uncommitted changes: going back to the sheet keeps the workbook open.
             if (dataEntrySheetInThisBook(Wb) && !removeDataEntryMenu()) Cancel = true;
         });
}

void Menus::xlEvents_WorkbookBeforeSave(const sheet::WorkbookRef& Wb, bool SaveAsUI, bool& Cancel) {}

// The comparison is exact, case included: a sheet named "data entry" does not count.
bool Menus::dataEntrySheetInThisBook(const sheet::WorkbookRef& aBook) {
    return trapResult<bool>({deliverable(), kModule}, "Private Function dataEntrySheetInThisBook(aBook As Excel.Workbook) As Boolean",
                            [&](bool& result) {
                                auto sheets = aBook->Sheets();
                                const int count = sheets->Count();
                                for (int i = 1; i <= count; ++i)
                                    if (sheets->Item(i)->Name() == kDataEntry) result = true;
                            });
}

bool Menus::IsOurTemplate(const QString& aName) {
    bool ours = false;
    silentTrap([&] {
        // The size test keeps the subtraction below from going negative.
        if (aName.size() < 4 || templateNames.isEmpty()) return;
        // Takes off four characters, a dot and a three-letter extension: "1.Cube.xlt" becomes
        // "1.CUBE". Both sides are put in upper case, so the case of the file name does not
        // matter.
        const QString key = aName.left(aName.size() - 4).toUpper();
        for (const QString& name : templateNames) {
            if (key == name.toUpper()) {
                ours = true;
                return;
            }
        }
    });
    return ours;
}

// Second attempt after setSelectedApp failed in the open handler. With ReportOnDemand off it
// returns with endHandler unchanged and the handler carries on; when the report add-in does not
// load, endHandler tells the handler to stop.
void Menus::workbookOpenRecovery(bool& endHandler) {
    if (!reportOnDemand()) return;
    if (!loadReportAddIn(*this)) {
        endHandler = true;
        return;
    }
    xlApp->setStatusBar(QString());
    common::mouseNormal(deliverable());
    if (ui::Form* wait = ui::forms(deliverable()).byName(QStringLiteral("frmLoadAddin"))) wait->unload();
    // Repeats the call that failed before the add-in was loaded. This time errors are not
    // swallowed but reach the trap of the open handler.
    xlApp->Run(QStringLiteral("setSelectedApp"), {shell().storeFile});
}

// Works in two stages: first the application store is handed over for a workbook with a connection
// sheet, then a template marker is replaced by its wizard. The first stage can end the handler,
// and the second is then not reached.
void Menus::xlEvents_WorkbookOpen(const sheet::WorkbookRef& Wb) {
    trap({deliverable(), kModule}, "Private Sub xlEvents_WorkbookOpen(ByVal Wb As Excel.Workbook)", [&] {
        int count = 0;
        if (!silentTrap([&] { count = Wb->Worksheets()->Count(); })) return;

        HourglassGuard hourglass;
        for (int i = 1; i <= count; ++i) {
            const QString name = Wb->Worksheets()->Item(i)->Name();
            // "Connection" has ten characters, so this accepts any sheet name that ends in it;
            // shorter names come back whole and do not match.
            if (name.right(10) != QLatin1String("Connection")) continue;
            hourglass.wait();
            // ignoreErrors reports whether an error occurred, hence the negation. One successful
            // call is enough for the workbook, so the loop then ends.
            const bool ran = !ignoreErrors([&] { xlApp->Run(QStringLiteral("setSelectedApp"), {shell().storeFile}); });
            if (ran) {
                hourglass.normal();
                break;
            }
            bool endHandler = false;
            workbookOpenRecovery(endHandler);
            // Returning here leaves the pointer to the guard's destructor. When the recovery does
            // not end the handler, the loop goes on with the next sheet.
            if (endHandler) return;
        }
        // The normal pointer has to be back before a wizard or a message box opens below.
        hourglass.normal();

        if (!IsOurTemplate(Wb->Name())) return;
        // IsOurTemplate has accepted the name, so it has at least four characters and the key
        // equals one of the template names in upper case.
        const QString key = Wb->Name().left(Wb->Name().size() - 4).toUpper();
        if (key == QLatin1String("5.FORMATTED REPORT")) {
            // The click handler is called directly, without a button; the flag is there only
            // because its signature asks for one, and its value is not used.
            bool cancelDefault = false;
            mnuNewReport_Click(nullptr, cancelDefault);
            return;
        }
        for (const MarkerAction& action : kMarkerActions) {
            if (key != QLatin1String(action.key)) continue;
            const QString formName = QString::fromLatin1(action.form);
            ui::Form* form = hostFormWithTheDLL(formName, *this);
            // The marker workbook only names the wizard, so it is closed before the form or the
            // message appears. Key and form name were taken earlier, and Wb is not used after
            // this.
            Wb->Close();
            if (form) {
                if (formName == QLatin1String("frmVelmoraModel")) hostFormWithTheDLL(formName, *this);
                form->show();
            } else {
                ui::MsgBox(QStringLiteral("The %1 is not available.").arg(QString::fromLatin1(action.wizard)),
                           ui::vbOKOnly + ui::vbExclamation + ui::vbSystemModal + ui::vbMsgBoxSetForeground,
                           QStringLiteral("Error"));
            }
            // Reached whether the form was shown or reported as unavailable; the formatted report
            // branch returns before it.
            changesMade = true;
            return;
        }
    });
}

}  // namespace vt::vtmain
