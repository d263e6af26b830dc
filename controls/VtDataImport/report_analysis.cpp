// The report route: the range of a worksheet report, its analysis into member and data cells and
// the corrections of that analysis. The analysis is not built yet; notAvailable is the one place
// that says so. The small sheet and range helpers the frame relies on work already.

#include "vm_data_import_ctrl.h"

#include "import_private.h"

#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "ui/controls/basic.h"
#include "ui/controls/ranges.h"
#include "ui/msgbox.h"

namespace vt::dataimport {

using namespace vt::ui;

namespace {

void notAvailable() {
    MsgBox(QStringLiteral("Loading data from a report is not available yet in this version of the wizard. ") +
               QStringLiteral("Please go back to the cube page and choose \"Import data from file\"."),
           kRefusalStyle + vbInformation, QStringLiteral("Data Load Wizard"));
}

}  // namespace

void VmDataImportCtrl::setupStep3Report() {
    trap(site(this), "Private Sub setupStep3()", [&] {
        ShowHourglass();
        FreezeExcel();
        prgBarScanReportRange->setValue(0);
        const sheet::SheetRef active = excelApp() ? excelApp()->ActiveSheet() : nullptr;
        const auto activeSheet = std::dynamic_pointer_cast<sheet::Worksheet>(active);
        if (activeSheet) {
            const sheet::RangeRef before = repDetails_ ? repDetails_->ReportRangeOriginal : nullptr;
            SetRange(IsGoodRange(before) ? Variant(before) : Variant(activeSheet->UsedRange()));
            if (repDetails_ && IsGoodSheet(repDetails_->InitialSheet)) MakeOnlySheetVisible(reportBlankSheet);
            if (repDetails_ && repDetails_->ReportRangeOriginal) repDetails_->ReportRangeOriginal->Worksheet()->Activate();
        } else {
            SetRange(Variant::nothing());
        }
        UnFreezeExcel();
        UnShowHourglass();
    });
}

void VmDataImportCtrl::postProcessStep3Report() {
    trap(site(this), "Private Sub postProcessStep3()", [&] {
        if (txtReportRange->text().isEmpty()) {
            refuse(QStringLiteral("No report range has been selected."));
            stepAccepted = false;
            return;
        }
        FreezeExcel();
        ShowHourglass();
        struct End {
            VmDataImportCtrl* c;
            ~End() {
                if (c->repDetails_) c->ProtectWorkBook(c->repDetails_->ReportWorkbook);
                c->UnShowHourglass();
                c->UnFreezeExcel();
            }
        } end{this};
        if (!repDetails_ || !IsGoodRange(repDetails_->ReportRangeOriginal)) {
            refuse(QStringLiteral("Can no longer find the report range you originally selected.\r\rPlease select a valid range."));
            return;
        }
        if (!rescanNeeded && !IsGoodSheet(repDetails_->InitialSheet)) rescanNeeded = reanalysisNeeded = true;
        CheckReportDetails();
        // The scan of the range and the analysis sheets it builds come with the report analysis.
        prgBarScanReportRange->setValue(0);
        notAvailable();
    });
}

void VmDataImportCtrl::setupStep4Report() {}

void VmDataImportCtrl::postProcessStep4Report() {
    trap(site(this), "Private Sub postProcessStep4()", [&] { notAvailable(); });
}

void VmDataImportCtrl::setupStep5Report() {}

void VmDataImportCtrl::butGetRange_Click() {
    trap(site(this), "Private Sub butGetRange_Click()", [&] { notAvailable(); });
}

void VmDataImportCtrl::SetRange(const Variant& aRange) {
    trap(site(this), "Public Sub SetRange(aRange As Excel.Range)", [&] {
        const sheet::RangeRef range = aRange.isObject() ? aRange.objectAs<sheet::Range>() : nullptr;
        if (!repDetails_) repDetails_ = std::make_shared<clsReportDetails>();
        if (!range || range != repDetails_->ReportRangeOriginal) rescanNeeded = reanalysisNeeded = true;
        repDetails_->ReportRangeOriginal = range;
        txtReportRange->setText(range ? range->Worksheet()->Name() + QLatin1Char('!') + range->Address() : QString());
    });
}

void VmDataImportCtrl::doRestore() {
    trap(site(this), "Public Sub doRestore()", [&] { emit RestoreForm(); });
}

Variant VmDataImportCtrl::RemoveRangeFromRange(const Variant& rangeToRemove, const Variant& targetRange) {
    notAvailable();
    return targetRange;
}

void VmDataImportCtrl::DeSelectRangeClick() {
    trap(site(this), "Public Sub DeSelectRangeClick()", [&] { notAvailable(); });
}

void VmDataImportCtrl::ReSelectRangeClick() {
    trap(site(this), "Public Sub ReSelectRangeClick()", [&] { notAvailable(); });
}

void VmDataImportCtrl::SetMemRange(const Variant& aRange) {
    trap(site(this), "Public Sub SetMemRange(ByVal aRange As Excel.Range)", [&] { notAvailable(); });
}

bool VmDataImportCtrl::IsGoodRange(const sheet::RangeRef& aRange) {
    if (!aRange) return false;
    return !ignoreErrors([&] { (void)aRange->Address(); });
}

bool VmDataImportCtrl::IsGoodSheet(const sheet::WorksheetRef& aSheet) {
    if (!aSheet) return false;
    return !ignoreErrors([&] { aSheet->check(); });
}

void VmDataImportCtrl::RemoveSheet(const sheet::WorksheetRef& aSheet) {
    if (!IsGoodSheet(aSheet)) return;
    UnProtectSheet(Variant(aSheet));
    ignoreErrors([&] {
        const bool alerts = excelApp() ? excelApp()->DisplayAlerts() : true;
        if (excelApp()) excelApp()->setDisplayAlerts(false);
        aSheet->setVisible(Variant(-1));
        aSheet->Delete();
        if (excelApp()) excelApp()->setDisplayAlerts(alerts);
    });
}

void VmDataImportCtrl::MakeOnlySheetVisible(const sheet::WorksheetRef& aSheet) {
    if (!IsGoodSheet(aSheet)) return;
    const sheet::WorkbookRef wb = aSheet->workbookRef();
    if (!wb) return;
    if (reportWorkbookProtected) UnProtectWorkBook(wb);
    aSheet->setVisible(Variant(-1));
    for (const sheet::SheetRef& s : wb->sheetList())
        if (s != aSheet) s->setVisible(Variant(2));
    if (reportWorkbookProtected) ProtectWorkBook(wb);
}

}  // namespace vt::dataimport
