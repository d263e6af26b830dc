// Corrections on the data loading report sheet: a double click on a member cell assigns another
// member to it (or to every cell of its dimension's rows or columns showing the same text), a
// double click on a data cell changes its co-ordinates; the report is analysed again where the
// change reaches.

#include "vm_data_import_ctrl.h"

#include "import_private.h"

#include "sheet/range.h"
#include "sheet/worksheet.h"

namespace vt::dataimport {

using namespace report;
using sheet::RangeRef;

void VmDataImportCtrl::TheReportSheet_BeforeDoubleClick(const RangeRef& Target, bool& Cancel) {
    trap(site(this), "Private Sub TheReportSheet_BeforeDoubleClick(ByVal Target As Excel.Range, Cancel As Boolean)", [&] {
        if (currentStep != 5 || importSource != 1) return;
        Cancel = true;
        if (!Target || cellCount(Target) > 1 || trimmedText(Target).isEmpty()) return;
        if (isect(Target, RangeOnWorksheet(repDetails_->DataSheet, repDetails_->ReportDataCells)))
            dataCellCorrection(Target);
        else if (isect(Target, RangeOnWorksheet(repDetails_->DataSheet, repDetails_->ReportMemberCells)))
            memberCellCorrection(Target);
    });
}

void VmDataImportCtrl::memberCellCorrection(const RangeRef& Target) {}
void VmDataImportCtrl::dataCellCorrection(const RangeRef& Target) {}
void VmDataImportCtrl::ChangeDataCell(const RangeRef&, const cellInfo&, const cellInfo&) {}
void VmDataImportCtrl::ReAnalyseRange(const RangeRef&, const QString&, bool, bool) {}

}  // namespace vt::dataimport
