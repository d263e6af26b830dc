/*
 * Runs the data entry wizard inside a fixed dialog and carries its outcome into the add-in's
 * shared state. Activation supplies the wizard's inputs and starts it; after that the wizard
 * drives the form through the three events connected in build. Two flags, creatingSheet and
 * ignoreEvents, go up when the wizard reports that it has started and come down on a true result
 * or at unload, whichever is first.
 */
#include "addin/frm_data_entry_sheet.h"

#include "addin/data_entry.h"
#include "addin/data_entry_private.h"
#include "addin/shell_context.h"
#include "runtime/trap.h"
#include "sheet/application.h"
#include "sheet/workbook.h"
#include "addin/menus.h"

namespace vt::vtmain {

void frmDataEntrySheet::build() {
    setCaption(QStringLiteral("Data Entry Wizard"));
    setBorderStyle(ui::vbFixedDialog);
    setMinButton(false);
    setMaxButton(false);
    resizeClient(8415, 6495);
    createHostedControl({0, 0, 8415, 6495});
    // value(0) gives a default Variant when an event arrives without arguments, so these lambdas
    // need no size check of their own.
    onToolEvent("startDataEntry", [this](QList<Variant>&) { VmDataEntryCtrl1_startDataEntry(); });
    onToolEvent("stepDescription", [this](QList<Variant>& a) { VmDataEntryCtrl1_stepDescription(a.value(0).toString()); });
    onToolEvent("wizardResult", [this](QList<Variant>& a) { VmDataEntryCtrl1_wizardResult(a.value(0).toBool()); });
}

void frmDataEntrySheet::Form_Load() {
    trap({deliverable(), moduleName(), this}, "Private Sub Form_Load()", [&] { centreOnScreen(); });
}

void frmDataEntrySheet::Form_Activate() {
    trap({deliverable(), moduleName(), this}, "Private Sub Form_Activate()", [&] {
        if (deliverable().skipActivation()) return;
        if (dropWhenToolMissing()) return;
        // Checked before any property is set, because theXLApp is read through theDLL just below.
        if (!theDLL) raiseError(err::ObjectNotSet);
        letTool("selectedApp", shell().storeFile);
        letTool("theXLApp", Variant(theDLL->xlApp));
        callTool("begin");
        closingWindowCall();
    });
}

void frmDataEntrySheet::Form_Unload(int16_t& Cancel) {
    // A build that failed after it began must not leave the add-in ignoring the spreadsheet.
    shell().ignoreEvents = false;
    dataEntry().creatingSheet = false;
}

void frmDataEntrySheet::VmDataEntryCtrl1_startDataEntry() {
    trap({deliverable(), moduleName(), this}, "Private Sub VmDataEntryCtrl1_startDataEntry()",
         [&] {
             dataEntry().creatingSheet = true;
             shell().ignoreEvents = true;
         });
}

void frmDataEntrySheet::VmDataEntryCtrl1_stepDescription(const QString& description) {
    trap({deliverable(), moduleName(), this},
         "Private Sub VmDataEntryCtrl1_stepDescription(ByVal description As String, ByVal stepNumber As Integer)",
         [&] { setCaption(description); });
}

void frmDataEntrySheet::VmDataEntryCtrl1_wizardResult(bool result) {
    trap({deliverable(), moduleName(), this}, "Private Sub VmDataEntryCtrl1_wizardResult(ByVal result As Boolean)", [&] {
        if (result) {
            if (!theDLL) raiseError(err::ObjectNotSet);
            theDLL->changesMade = true;
            // The flags drop before the workbook is looked up, so an error raised further on does
            // not leave spreadsheet events ignored.
            dataEntry().creatingSheet = false;
            shell().ignoreEvents = false;
            sheet::WorkbookRef book = theDLL->xlApp->ActiveWorkbook();
            if (!book) raiseError(err::ObjectNotSet);
            auto sheets = book->Sheets();
            // A reference to the shared state, not a copy. The six sheets stored through it, each
            // found by its fixed tab name, are set before createDataEntryMenu runs.
            DataEntryState& de = dataEntry();
            de.detailSheet = detail::asWorksheet(sheets->Item(QStringLiteral("Data Entry Details")));
            de.hiddenSheet = detail::asWorksheet(sheets->Item(QStringLiteral("Data Entry Hidden")));
            de.coordSheet = detail::asWorksheet(sheets->Item(QStringLiteral("Data Entry Coordinates")));
            de.ifSheet = detail::asWorksheet(sheets->Item(QStringLiteral("Data Entry If")));
            de.copySheet = detail::asWorksheet(sheets->Item(QStringLiteral("Data Entry Copy")));
            de.deSheet = detail::asWorksheet(sheets->Item(QStringLiteral("Data Entry")));
            theDLL->createDataEntryMenu();
        }
        // Reached for either result. After false nothing above has lowered the flags, so
        // Form_Unload does it.
        unload();
    });
}

}  // namespace vt::vtmain
