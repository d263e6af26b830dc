// The report route's steps 3 to 5 and the guards of the chosen report range: storing the range,
// checking ranges and sheets, showing one sheet, removing working sheets, and the spreadsheet's
// events that reach the wizard (a change of the user's report sheet, the closing of the report
// workbook, a double click on "Report Data").

#include "vm_data_import_ctrl.h"

#include "frm_data_range.h"
#include "frm_progress.h"
#include "import_private.h"

#include "runtime/clock.h"
#include "sheet/application.h"
#include "sheet/events.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "ui/controls/basic.h"
#include "ui/controls/listview.h"
#include "ui/controls/ranges.h"
#include "ui/msgbox.h"

namespace vt::dataimport {

using namespace vt::ui;
using namespace report;

// Receives the spreadsheet's events and hands those of the watched sheets and workbook on.
class ReportEventSink : public sheet::ApplicationEvents {
public:
    explicit ReportEventSink(VmDataImportCtrl* owner) : owner_(owner) {}
    sheet::WithEvents<sheet::Application> app{this};

    // The application reports changes of all its sheets, so each handler compares the sender with
    // the watched object and drops the rest. The watched pointers may be null, before step 3 is
    // accepted for instance.
    void SheetChange(const sheet::SheetRef& Sh, const sheet::RangeRef& Target) override {
        if (owner_->TheOriginalSheet && Sh == owner_->TheOriginalSheet) owner_->TheOriginalSheet_Change(Target);
    }
    void SheetBeforeDoubleClick(const sheet::SheetRef& Sh, const sheet::RangeRef& Target, bool& Cancel) override {
        if (owner_->TheReportSheet && Sh == owner_->TheReportSheet) owner_->TheReportSheet_BeforeDoubleClick(Target, Cancel);
    }
    void WorkbookBeforeClose(const sheet::WorkbookRef& Wb, bool& Cancel) override {
        if (owner_->TheReportWorkbook && Wb == owner_->TheReportWorkbook) owner_->TheReportWorkbook_BeforeClose(Cancel);
    }

private:
    // Not owning: the control holds this sink through reportEvents_, so a shared pointer back
    // would keep both alive forever.
    VmDataImportCtrl* owner_;
};

namespace {

// Ends the wait pointer and the freeze on every way out of a step.
struct StepEnd {
    std::function<void()> f;
    ~StepEnd() { f(); }
};

}  // namespace

// The sink is made once and kept; it is attached again when the application object has changed.
// Step 3 can therefore call this on every visit without attaching a second sink.
void VmDataImportCtrl::watchReportEvents() {
    if (!reportEvents_) reportEvents_ = std::make_shared<ReportEventSink>(this);
    if (reportEvents_->app.get() != excelApp()) reportEvents_->app = excelApp();
}

void VmDataImportCtrl::setupStep3Report() {
    trap(site(this), "Private Sub setupStep3()", [&] {
        ShowHourglass();
        FreezeExcel();
        // Declared after the freeze and the wait pointer are set, so its destructor undoes both on
        // a normal end as well as when something below throws.
        StepEnd end{[this] {
                        UnFreezeExcel();
                        UnShowHourglass();
                    }};
        watchReportEvents();
        prgBarScanReportRange->setValue(0);
        const sheet::SheetRef active = excelApp() ? excelApp()->ActiveSheet() : nullptr;
        const auto activeSheet = std::dynamic_pointer_cast<sheet::Worksheet>(active);
        if (activeSheet) {
            // A range chosen earlier wins over the active sheet, so coming back to this step keeps
            // the user's choice. Without a usable one, the used range of the active sheet is
            // proposed.
            const sheet::RangeRef before = repDetails_ ? repDetails_->ReportRangeOriginal : nullptr;
            SetRange(IsGoodRange(before) ? Variant(before) : Variant(activeSheet->UsedRange()));
            // On a return from a later step the blank sheet takes the place of the analysis
            // sheets. That activates the report workbook's sheet, which is why the user's own
            // sheet is activated afterwards and not before.
            if (repDetails_ && IsGoodSheet(repDetails_->InitialSheet) && IsGoodSheet(reportBlankSheet))
                MakeOnlySheetVisible(reportBlankSheet);
            if (repDetails_ && repDetails_->ReportRangeOriginal)
                ignoreErrors([&] { repDetails_->ReportRangeOriginal->Worksheet()->Activate(); });
        } else {
            // With no application or with an active sheet that is not a worksheet, such as a
            // chart, the range is emptied. The text box then is empty too, and
            // postProcessStep3Report refuses to go on.
            SetRange(Variant::nothing());
        }
    });
}

void VmDataImportCtrl::postProcessStep3Report() {
    trap(site(this), "Private Sub postProcessStep3()", [&] {
        // Next with the range picker still up closes it as its Cancel does.
        if (ui::forms(deliverable()).has<frmDataRange>()) {
            frmDataRange& picker = ui::forms(deliverable()).get<frmDataRange>();
            if (picker.isLoaded() && picker.visible()) picker.CloseDown();
        }
        if (txtReportRange->text().isEmpty()) {
            refuse(QStringLiteral("No report range has been selected."));
            stepAccepted = false;
            return;
        }
        FreezeExcel();
        ShowHourglass();
        // Protects the report workbook again on every way out below, because the copying further
        // down lifts its protection. The alive() test matters since the user can close that
        // workbook at any time.
        StepEnd end{[this] {
                        if (repDetails_ && repDetails_->ReportWorkbook && repDetails_->ReportWorkbook->alive())
                            ProtectWorkBook(repDetails_->ReportWorkbook);
                        UnShowHourglass();
                        UnFreezeExcel();
                    }};
        // The text box may still show an address whose sheet or workbook has been closed or
        // deleted meanwhile, so the range itself is tested as well.
        if (!repDetails_ || !IsGoodRange(repDetails_->ReportRangeOriginal)) {
            refuse(QStringLiteral("Can no longer find the report range you originally selected.\r\rPlease select a valid range."));
            return;
        }
        // An unchanged range normally needs no new scan, but the scan's result lives on the
        // "Initial Analysis" sheet. If that sheet is gone, the scan has to be repeated to produce
        // it.
        if (!rescanNeeded && !IsGoodSheet(repDetails_->InitialSheet)) rescanNeeded = reanalysisNeeded = true;
        CheckReportDetails();
        bool scanned = false;
        if (rescanNeeded) {
            lstDefaultMembers->listItems().clear();
            const bool found = ScanReportRange();
            // Raised before the result is looked at: a new scan outdates the analysis and the
            // report sheet of step 4 even if it finds nothing.
            reanalysisNeeded = reportSheetNeeded = true;
            if (!found) {
                prgBarScanReportRange->setValue(0);
                return;
            }
            scanned = true;
        }
        const sheet::WorksheetRef userSheet = repDetails_->ReportRangeOriginal->Worksheet();
        if (scanned) {
            // The report workbook is made on the first scan, or again after the user closed it. It
            // is cut down to one sheet, which stays as the blank sheet that copies are placed
            // after. Alerts are off meanwhile because deleting a sheet would ask for confirmation.
            if (!repDetails_->ReportWorkbook || !repDetails_->ReportWorkbook->alive()) {
                const sheet::WorkbookRef made = excelApp()->Workbooks()->Add();
                excelApp()->setDisplayAlerts(false);
                while (made->sheetList().size() > 1) made->sheetList().last()->Delete();
                excelApp()->setDisplayAlerts(true);
                repDetails_->ReportWorkbook = made;
                reportBlankSheet = std::dynamic_pointer_cast<sheet::Worksheet>(made->sheetList().first());
            }
            UnProtectWorkBook(repDetails_->ReportWorkbook);
            userSheet->Copy(nullptr, reportBlankSheet);
            // The copy is picked up as the active sheet, so nothing may activate another sheet
            // between the copying and this line.
            const auto initial = std::dynamic_pointer_cast<sheet::Worksheet>(excelApp()->ActiveSheet());
            initial->setName(QStringLiteral("Initial Analysis"));
            repDetails_->InitialSheet = initial;
            // The analysis is coloured on the copy at the same addresses, which leaves the user's
            // sheet untouched. The old formatting of the picked range is cleared first; done
            // afterwards, it would wipe the two colours that tell member cells from data cells.
            const sheet::RangeRef picked = RangeOnWorksheet(initial, repDetails_->ReportRangeOriginal);
            picked->Interior()->setColorIndex(0);
            picked->Font()->setColorIndex(0);
            picked->Font()->setBold(false);
            picked->Font()->setItalic(false);
            RangeOnWorksheet(initial, repDetails_->ReportMemberCells)->Interior()->setColorIndex(36);
            RangeOnWorksheet(initial, repDetails_->ReportDataCells)->Interior()->setColorIndex(37);
            prgBarScanReportRange->setValue(prgBarScanReportRange->max());
        }
        MakeOnlySheetVisible(repDetails_->InitialSheet);
        stepAccepted = true;
        ProtectSheet(Variant(repDetails_->InitialSheet));
        // From here on the event sink watches the user's sheet and the report workbook. This comes
        // after the copy exists, since TheOriginalSheet_Change compares edits with it.
        TheOriginalSheet.reset();
        TheOriginalSheet = userSheet;
        TheReportWorkbook = repDetails_->ReportWorkbook;
    });
}

void VmDataImportCtrl::setupStep4Report() {
    trap(site(this), "Private Sub setupStep4()", [&] {
        ShowHourglass();
        FreezeExcel();
        // The list of default members is built when coming from step 3. Going back from step 5
        // keeps the defaults already chosen.
        if (movingForward) SetUpDefaultDimensionList();
        if (repDetails_) MakeOnlySheetVisible(repDetails_->InitialSheet);
        UnFreezeExcel();
        UnShowHourglass();
    });
}

// Accepts the defaults and brings the report sheet up to date with the least work: a full analysis
// if reanalysisNeeded is set, a rebuilt sheet if reportSheetNeeded alone is set, nothing if
// neither is.
void VmDataImportCtrl::postProcessStep4Report() {
    trap(site(this), "Private Sub postProcessStep4()", [&] {
        // List items count from 1. Each row is a dimension, and its sub-item 1 holds the chosen
        // member; the first row without one stops the step.
        for (int i = 1; i <= lstDefaultMembers->listItems().count(); ++i) {
            if (lstDefaultMembers->listItems().item(i)->subItem(1).isEmpty()) {
                refuse(QStringLiteral("You must select a default member for the dimensions which were not found in your report."));
                return;
            }
        }
        if (!repDetails_ || !IsGoodRange(repDetails_->ReportRangeOriginal)) {
            refuse(QStringLiteral("Can no longer find the report range you originally selected.\r\rThe wizard will now close."));
            butCancel_Click();
            return;
        }
        FreezeExcel();
        ShowHourglass();
        StepEnd end{[this] {
                        UnShowHourglass();
                        UnFreezeExcel();
                    }};
        CheckReportDetails();
        if (reanalysisNeeded) {
            if (!ExamineReport()) {
                // A failed analysis leaves the flag up, so the next attempt analyses again instead
                // of taking the shorter branch below.
                reanalysisNeeded = true;
                CheckReportDetails();
                return;
            }
        } else if (reportSheetNeeded) {
            frmProgress& progress = ui::forms(deliverable()).get<frmProgress>();
            progress.setCaption(QStringLiteral("Creating Report Sheet..."));
            progress.NumberOfBars = 1;
            progress.ProgBar1Caption = QStringLiteral("Creating Data Loading Report Sheet");
            progress.TheControl = this;
            progress.ShowForm();
            // Protection would block the writing, so it is lifted for SetUpReportSheet and put
            // back if it was on before.
            const bool wasProtected = repDetails_->DataSheet && repDetails_->DataSheet->ProtectContents();
            if (wasProtected) UnProtectSheet(Variant(repDetails_->DataSheet));
            SetUpReportSheet();
            progress.HideForm();
            if (wasProtected) ProtectSheet(Variant(repDetails_->DataSheet));
            reportSheetNeeded = false;
        }
        stepAccepted = true;
    });
}

void VmDataImportCtrl::setupStep5Report() {
    trap(site(this), "Private Sub setupStep5()", [&] {
        ShowHourglass();
        FreezeExcel();
        if (repDetails_) MakeOnlySheetVisible(repDetails_->DataSheet);
        UnFreezeExcel();
        cmdEditNewMembers->setEnabled(AnyNewMembers());
        showCalculatedCellsNote();
        UnShowHourglass();
    });
}

void VmDataImportCtrl::butGetRange_Click() {
    trap(site(this), "Private Sub butGetRange_Click()", [&] {
        protectionSuspended = true;
        // Clears protectionSuspended when the handler ends, also if the picker's setup throws.
        struct Resume {
            bool& flag;
            ~Resume() { flag = false; }
        } resume{protectionSuspended};
        frmDataRange& picker = ui::forms(deliverable()).get<frmDataRange>();
        picker.setXL(excelApp());
        picker.TheControl = this;
        picker.What = 0;
        const sheet::RangeRef stored = repDetails_ ? repDetails_->ReportRangeOriginal : nullptr;
        // A range that no longer exists, or whose sheet is gone, is not passed on; the picker then
        // starts without one.
        picker.TheRange = IsGoodRange(stored) && IsGoodSheet(stored->Worksheet()) ? stored : nullptr;
        picker.takePlaceOf(parentForm());
        emit FormMinimize();
        picker.show();
    });
}

// Stores the range and decides whether earlier results still hold. Both the picker's choice and
// step 3's proposal can come through here, so choosing the same range twice must not force a new
// scan.
void VmDataImportCtrl::SetRange(const Variant& aRange) {
    trap(site(this), "Public Sub SetRange(aRange As Excel.Range)", [&] {
        const sheet::RangeRef range = aRange.isObject() ? aRange.objectAs<sheet::Range>() : nullptr;
        if (!repDetails_) repDetails_ = std::make_shared<clsReportDetails>();
        const sheet::RangeRef stored = repDetails_->ReportRangeOriginal;
        if (!range) {
            rescanNeeded = reanalysisNeeded = true;
        } else if (IsGoodRange(stored)) {
            const sheet::WorksheetRef storedSheet = stored->Worksheet();
            if (IsGoodSheet(storedSheet)) {
                // The same range means the same address, sheet name and workbook name. With
                // Sheet1!$A$1:$D$9 stored, picking it again leaves the flags alone; $A$1:$D$10, or
                // the same address on Sheet2, raises both.
                const bool same = range->Address() == stored->Address() && range->Worksheet()->Name() == storedSheet->Name() &&
                                  range->Worksheet()->Parent()->Name() == storedSheet->Parent()->Name();
                if (!same) rescanNeeded = reanalysisNeeded = true;
            } else {
                rescanNeeded = reanalysisNeeded = true;
            }
        }
        repDetails_->ReportRangeOriginal = range;
        // Shown as sheet name and address, for example Sales!$B$2:$F$20. An empty text is what
        // postProcessStep3Report takes for no selection.
        txtReportRange->setText(range ? range->Worksheet()->Name() + QLatin1Char('!') + range->Address() : QString());
    });
}

void VmDataImportCtrl::doRestore() {
    trap(site(this), "Public Sub doRestore()", [&] { emit RestoreForm(); });
}

// A non-null reference can outlive the cells it stands for. Asking for the sheet's name and
// checking the range raises an error in that case, and ignoreErrors reports it.
bool VmDataImportCtrl::IsGoodRange(const sheet::RangeRef& aRange) {
    if (!aRange) return false;
    return !ignoreErrors([&] { (void)aRange->Worksheet()->Name(); aRange->check(); });
}

bool VmDataImportCtrl::IsGoodSheet(const sheet::WorksheetRef& aSheet) {
    // A sheet is good while it exists. Its protection is left alone: the user's own password
    // may guard it.
    if (!aSheet) return false;
    return !ignoreErrors([&] { aSheet->check(); });
}

void VmDataImportCtrl::RemoveSheet(const sheet::WorksheetRef& aSheet) {
    FreezeExcel();
    if (IsGoodSheet(aSheet)) {
        UnProtectSheet(Variant(aSheet));
        // The deletion may fail, so alerts are switched back on outside this block and return
        // either way.
        ignoreErrors([&] {
            if (excelApp()) excelApp()->setDisplayAlerts(false);
            aSheet->setVisible(Variant(-1));
            aSheet->Delete();
        });
        if (excelApp()) excelApp()->setDisplayAlerts(true);
    }
    UnFreezeExcel();
}

// Used by the steps to show one working sheet at a time. A sheet that no longer exists is skipped
// without a message, leaving the workbook as it is.
void VmDataImportCtrl::MakeOnlySheetVisible(const sheet::WorksheetRef& aSheet) {
    if (!IsGoodSheet(aSheet)) return;
    const sheet::WorkbookRef wb = aSheet->workbookRef();
    if (!wb) return;
    FreezeExcel();
    // Workbook protection blocks showing and hiding sheets. Its state is remembered before it is
    // lifted so that it can be restored at the end.
    const bool wasProtected = reportWorkbookProtected;
    if (wasProtected) UnProtectWorkBook(wb);
    // The wanted sheet is shown before the others are hidden, because a workbook must keep at
    // least one visible sheet. Each hiding has its own ignoreErrors, so one sheet that refuses
    // does not stop the rest.
    ignoreErrors([&] {
        aSheet->setVisible(Variant(-1));
        for (const sheet::SheetRef& s : wb->sheetList())
            if (s != aSheet) ignoreErrors([&] { s->setVisible(Variant(2)); });
    });
    ignoreErrors([&] { aSheet->Activate(); });
    if (wasProtected) ProtectWorkBook(repDetails_ && repDetails_->ReportWorkbook ? repDetails_->ReportWorkbook : wb);
    UnFreezeExcel();
}

// Decides whether an edit of the user's sheet outdates the scan. An edit that touches no member
// cell is ignored; otherwise the edited cells are compared with the "Initial Analysis" copy.
// Typing "North" over "North" changes nothing, while "South" raises all three flags, and the first
// difference is enough.
void VmDataImportCtrl::TheOriginalSheet_Change(const sheet::RangeRef& Target) {
    ignoreErrors([&] {
        if (!repDetails_ || !repDetails_->InitialSheet) return;
        const sheet::RangeRef members = isect(Target, RangeOnWorksheet(TheOriginalSheet, repDetails_->ReportMemberCells));
        if (!members) return;
        for (const sheet::RangeRef& cell : cellsOf(Target)) {
            const sheet::RangeRef before = RangeOnWorksheet(repDetails_->InitialSheet, cell);
            if (textOf(cell) != textOf(before)) {
                rescanNeeded = reanalysisNeeded = reportSheetNeeded = true;
                return;
            }
        }
    });
}

void VmDataImportCtrl::TheReportWorkbook_BeforeClose(bool& Cancel) {
    trap(site(this), "Private Sub TheReportWorkbook_BeforeClose(Cancel As Boolean)", [&] {
        // The wizard's own closing must not ask the question below, and neither must a close while
        // another import source is chosen.
        if (closingDown || terminating_ || importSource != 1) return;
        // Before step 4 the loss can be repaired: the flags make postProcessStep3Report scan again
        // and create a new workbook, so the close goes through without a question.
        if (currentStep < 4) {
            rescanNeeded = reanalysisNeeded = reportSheetNeeded = true;
            return;
        }
        if (MsgBox(QStringLiteral("Closing this workbook will close down the wizard. Continue?"), kQuestionStyle,
                   QStringLiteral("Warning")) == vbNo) {
            Cancel = true;
            return;
        }
        // The workbook closes by the user's own close, without asking to keep the wizard's
        // working sheets; the wizard lets go of it first.
        TheReportWorkbook->setSaved(true);
        TheReportWorkbook.reset();
        if (repDetails_) repDetails_->ReportWorkbook.reset();
        butCancel_Click();
    });
}

void VmDataImportCtrl::chkLoadParents_Click() {
    trap(site(this), "Private Sub chkLoadParents_Click()", [&] {
        loadParents = chkLoadParents->value() != 0;
        // The choice affects what the report sheet shows, not the analysis, so
        // postProcessStep4Report can take its shorter branch and just rebuild the sheet.
        reportSheetNeeded = true;
    });
}

}  // namespace vt::dataimport
