// Small services every step leans on: nesting counters that switch the spreadsheet's screen
// updating and the wait pointer off and on, protection of the report sheets and workbook, and the
// bar of the progress window that the report analysis drives.

#include "vm_data_import_ctrl.h"

#include "frm_progress.h"
#include "import_private.h"

#include "common/registry.h"
#include "sheet/application.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "ui/controls/ranges.h"
#include "ui/screen.h"

namespace vt::dataimport {

using namespace vt::ui;

// The setting is read again on each call, so what was protected under one value can be unprotected
// only while the setting still yields that value.
QString VmDataImportCtrl::protectionPassword() {
    // A setting, so that an installation can choose its own; the default is the password the
    // report sheets have always been protected with.
    Variant value;
    common::fReadValue(QStringLiteral("HKCU"), QStringLiteral("Software\\Vantrel\\Defaults"),
                       QStringLiteral("DataLoadSheetPassword"), QStringLiteral("S"), QStringLiteral("Vt4Dl8Qx2Rm6P"), value);
    return value.toString();
}

// Calls nest: only the step from depth 0 to 1 switches updating off, so a routine that freezes may
// call another that does the same. The depth is counted even when there is no application.
void VmDataImportCtrl::FreezeExcel() {
    if (++freezeDepth == 1 && excelApp()) excelApp()->setScreenUpdating(false);
}

// Each unforced call undoes one FreezeExcel. The test sees the depth before the decrement: 2 falls
// to 1 without effect, 1 falls to 0 and updating returns. Surplus calls stop at 0, so they cannot
// cancel a later freeze.
void VmDataImportCtrl::UnFreezeExcel(bool force) {
    if (force) {
        freezeDepth = 0;
        if (excelApp()) excelApp()->setScreenUpdating(true);
        return;
    }
    if (freezeDepth <= 0) return;
    if (freezeDepth-- == 1 && excelApp()) excelApp()->setScreenUpdating(true);
}

void VmDataImportCtrl::ShowHourglass() {
    if (++hourglassDepth == 1) Screen::setMousePointer(vbHourglass);
}

// Counts like UnFreezeExcel. A forced call drops every level at once, and the outer routines' own
// calls then find depth 0 and return.
void VmDataImportCtrl::UnShowHourglass(bool force) {
    if (force) {
        hourglassDepth = 0;
        Screen::setMousePointer(vbDefault);
        return;
    }
    if (hourglassDepth <= 0) return;
    if (hourglassDepth-- == 1) Screen::setMousePointer(vbDefault);
}

bool VmDataImportCtrl::isSheetProtected(const sheet::WorksheetRef& aSheet) {
    return aSheet && (aSheet->ProtectContents() || aSheet->ProtectDrawingObjects());
}

bool VmDataImportCtrl::isWorkbookProtected(const sheet::WorkbookRef& aWb) { return aWb && aWb->ProtectStructure(); }

// Leaves the sheet alone while protectionSuspended is set or when its contents are already
// protected, so repeated calls protect it once.
void VmDataImportCtrl::ProtectSheet(const Variant& aSheet) {
    trap(site(this), "Public Sub ProtectSheet(ByVal aSheet As Excel.Worksheet)", [&] {
        if (protectionSuspended || !aSheet.isObject()) return;
        const auto sheet = aSheet.objectAs<sheet::Worksheet>();
        if (!sheet || sheet->ProtectContents()) return;
        sheet->Protect(protectionPassword(), true, true);
    });
}

void VmDataImportCtrl::UnProtectSheet(const Variant& aSheet) {
    trap(site(this), "Public Sub UnProtectSheet(ByVal aSheet As Excel.Worksheet)", [&] {
        if (protectionSuspended || !aSheet.isObject()) return;
        const auto sheet = aSheet.objectAs<sheet::Worksheet>();
        if (!sheet || !sheet->ProtectContents()) return;
        sheet->Unprotect(protectionPassword());
    });
}

void VmDataImportCtrl::ProtectWorkBook(const sheet::WorkbookRef& aWb) {
    if (!aWb) return;
    aWb->Protect(protectionPassword(), true, true);
    reportWorkbookProtected = true;
}

void VmDataImportCtrl::UnProtectWorkBook(const sheet::WorkbookRef& aWb) {
    if (!aWb) return;
    if (repDetails_ && repDetails_->ReportWorkbook) repDetails_->ReportWorkbook->Unprotect(protectionPassword());
    reportWorkbookProtected = false;
}

// Steps by one but never past the maximum: with a maximum of 10, 9 becomes 10 and 10 stays. A null
// bar is accepted because BarToShow can return one.
void progressStep(ProgressBar* bar, bool showProgress) {
    if (showProgress && bar && bar->max() >= bar->value() + 1) bar->setValue(bar->value() + 1);
}

// During a reanalysis, 1 and 2 give the first and second bar. Otherwise 1 gives the second bar,
// and 2 gives the first if only the report sheet is needed, else the third.
ProgressBar* VmDataImportCtrl::BarToShow(int which) {
    frmProgress& progress = ui::forms(deliverable()).get<frmProgress>();
    switch (which) {
    case 1: return reanalysing ? progress.prgBar1.get() : progress.prgBar2.get();
    case 2:
        if (reanalysing) return progress.prgBar2;
        if (!reanalysisNeeded && reportSheetNeeded) return progress.prgBar1;
        return progress.prgBar3;
    default: return nullptr;
    }
}

}  // namespace vt::dataimport
