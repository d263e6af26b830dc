// The user's own picks on the analysis sheets: cells of "Initial Analysis" that are members though
// they hold numbers (Select Data Cells), and data cells of "Report Data" kept out of the load and
// taken back (Exclude Data, Reinclude Data). Each button opens the range picker over the sheet with
// the wizard out of the way; the picker hands the pick back through SetMemRange,
// DeSelectRangeClick or ReSelectRangeClick and then brings the wizard back.

#include "vm_data_import_ctrl.h"

#include "frm_data_range.h"
#include "frm_progress.h"
#include "import_private.h"

#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/worksheet.h"
#include "ui/controls/bars.h"
#include "ui/controls/basic.h"
#include "ui/controls/listview.h"
#include "ui/controls/ranges.h"

namespace vt::dataimport {

using namespace vt::ui;
using namespace report;
using sheet::RangeRef;

namespace {

// Runs above this many cells show the progress window.
constexpr long long kQuietRun = 20;

// Ends the wait cursor and gives the screen back however the run ends.
struct RunEnd {
    VmDataImportCtrl* c;
    void (VmDataImportCtrl::*unshow)(bool);
    void (VmDataImportCtrl::*unfreeze)(bool);
    bool force;
    // Runs on scope exit, by early return or exception alike, so a run that has frozen the screen
    // cannot leave it frozen.
    ~RunEnd() {
        (c->*unshow)(force);
        (c->*unfreeze)(force);
    }
};

// The bar stops at its maximum, so a run that steps more often than the cell count never sets a
// value out of range.
void advance(ProgressBar* bar) {
    if (bar->value() < bar->max()) bar->setValue(bar->value() + 1);
}

}  // namespace

// The picker gets its whole state before it is shown, because the answer comes back later through
// the control's public methods and not as a return value. The value of what is 1 for cells that
// are members, 2 for cells to exclude and 3 for cells to take back. A null preset opens the picker
// with no range chosen.
void VmDataImportCtrl::openDataPicker(int what, const sheet::WorksheetRef& onSheet, const RangeRef& preset) {
    frmDataRange& picker = ui::forms(deliverable()).get<frmDataRange>();
    picker.setXL(excelApp());
    picker.TheRange = preset;
    picker.TheControl = this;
    picker.TheSheet = onSheet;
    picker.touch();
    picker.lblRange->setCaption(QString());
    picker.What = what;
    if (onSheet) onSheet->Activate();
    picker.takePlaceOf(parentForm());
    emit FormMinimize();
    picker.show();
}

void VmDataImportCtrl::butSelectDataCells_Click() {
    trap(site(this), "Private Sub butSelectDataCells_Click()", [&] {
        if (!repDetails_ || !repDetails_->InitialSheet) return;
        openDataPicker(1, repDetails_->InitialSheet, nullptr);
    });
}

void VmDataImportCtrl::cmdDeselectDataCells_Click() {
    trap(site(this), "Private Sub cmdDeselectDataCells_Click()", [&] {
        if (!repDetails_ || !repDetails_->DataSheet) return;
        // What the user has already selected on the sheet becomes the preset, so a selection made
        // beforehand needs no second pick.
        openDataPicker(2, repDetails_->DataSheet, GetSelectedRange(repDetails_->DataSheet));
    });
}

void VmDataImportCtrl::cmdReselectDataCells_Click() {
    trap(site(this), "Private Sub cmdReselectDataCells_Click()", [&] {
        if (!repDetails_ || !repDetails_->DataSheet) return;
        openDataPicker(3, repDetails_->DataSheet, GetSelectedRange(repDetails_->DataSheet));
    });
}

// Moves picked number cells from the data cells to the member cells. A cell moves only if it holds
// text, is not a member cell yet and names a member of the cube; the rest of the pick stays data.
void VmDataImportCtrl::SetMemRange(const Variant& aRange) {
    ShowHourglass();
    sheet::WorksheetRef initial;
    trap(site(this), "Public Sub SetMemRange(ByVal aRange As Excel.Range)", [&] {
        if (!repDetails_) return;
        initial = repDetails_->InitialSheet;
        UnProtectSheet(initial ? Variant(initial) : Variant::nothing());
        const RangeRef pick = aRange.isObject() ? aRange.objectAs<sheet::Range>() : nullptr;
        const RangeRef dataCells = repDetails_->ReportDataCells;
        if (!pick || !dataCells) return;
        // The pick may lie on another sheet than the data cells, and isect finds nothing across
        // sheets, so it is first carried over to the data cells' sheet by address.
        const RangeRef candidates = isect(dataCells, RangeOnWorksheet(dataCells->Worksheet(), pick));
        RangeRef newMembers;
        for (const RangeRef& cell : cellsOf(candidates)) {
            if (trimmedText(cell).isEmpty()) continue;
            if (isect(cell, repDetails_->ReportMemberCells)) continue;
            // This call adds the cell to the area of each dimension it names, and CellDimension
            // then looks the cell up in those areas. An empty answer therefore means that the cell
            // names no member.
            GetCellDimensionDetails(cell);
            if (!CellDimension(cell).isEmpty()) newMembers = unite(newMembers, cell);
        }
        if (!newMembers) return;
        const RangeRef memberCells = repDetails_->ReportMemberCells;
        // The two ranges must stay disjoint: what joins the member cells here leaves the data
        // cells in the next statement. With no member cells so far, the new ones become the range
        // as they are.
        repDetails_->ReportMemberCells =
            memberCells ? unite(memberCells, RangeOnWorksheet(memberCells->Worksheet(), newMembers)) : newMembers;
        repDetails_->ReportDataCells = subtractRange(newMembers, repDetails_->ReportDataCells);
        if (initial) RangeOnWorksheet(initial, newMembers)->Interior()->setColorIndex(36);
        // SetUpDefaultDimensionList only adds rows that are absent, so a dimension that the new
        // member cells now show would keep its old row without this clearing. Members chosen in
        // the old rows go with them.
        lstDefaultMembers->listItems().clear();
        SetUpDefaultDimensionList();
        // Both later stages were built on the old split of data and member cells, so each is
        // flagged to run again.
        reanalysisNeeded = true;
        reportSheetNeeded = true;
    });
    // Stands outside the trapped body so that its early returns, such as a pick with no usable
    // cell, still protect the sheet again.
    if (initial) ProtectSheet(Variant(initial));
    UnShowHourglass();
}

void VmDataImportCtrl::DeSelectRangeClick() {
    trap(site(this), "Public Sub DeSelectRangeClick()", [&] { dataPickClick(true); });
}

void VmDataImportCtrl::ReSelectRangeClick() {
    trap(site(this), "Public Sub ReSelectRangeClick()", [&] { dataPickClick(false); });
}

// Common path of the two buttons. The form is looked up with has before get, so that a click
// without an open picker ends here. The pick is cut down to the data cells, and nothing happens if
// none remain.
void VmDataImportCtrl::dataPickClick(bool exclude) {
    if (!repDetails_ || !ui::forms(deliverable()).has<frmDataRange>()) return;
    RangeRef picked;
    // A pick the spreadsheet cannot meet with the data cells handles nothing.
    if (ignoreErrors([&] { picked = isect(ui::forms(deliverable()).get<frmDataRange>().TheRange, repDetails_->ReportDataCells); }))
        return;
    if (!picked) return;
    if (exclude)
        DeselectDataCells(picked);
    else
        ReselectDataCells(picked);
    // Selecting is only a convenience for the user, so its failure does not disturb the finished
    // pick.
    ignoreErrors([&] { picked->Select(); });
}

// Takes cells out of the load. Each cell joins the excluded range and is analysed again with the
// flag false; the range to process shrinks once, after the loop, so during the loop it still
// contains the cells.
void VmDataImportCtrl::DeselectDataCells(RangeRef aRange) {
    trap(site(this), "Private Sub DeselectDataCells(ByVal aRange As Excel.Range)", [&] {
        if (!repDetails_->RecordsToProcessRange) return;
        // Cells already excluded are not in the range to process and drop out here, so picking
        // them again changes nothing.
        const RangeRef cells = isect(aRange, repDetails_->RecordsToProcessRange);
        if (!cells) return;
        const long long count = cellCount(cells);
        // 20 cells run quietly and 21 bring up the progress window.
        const bool large = count > kQuietRun;
        frmProgress& progress = ui::forms(deliverable()).get<frmProgress>();
        if (large) {
            progress.NumberOfBars = 1;
            progress.setCaption(QStringLiteral("Excluding Data..."));
            progress.ProgBar1Caption = QStringLiteral("Cell analysis");
            progress.TheControl = this;
        }
        FreezeExcel();
        ShowHourglass();
        // Declared after the freeze and the wait cursor are set, so the returns above have nothing
        // to undo and each exit below undoes both.
        RunEnd end{this, &VmDataImportCtrl::UnShowHourglass, &VmDataImportCtrl::UnFreezeExcel, true};
        const sheet::WorksheetRef data = repDetails_->DataSheet;
        // The earlier state is remembered because protection is put back only where it was found.
        const bool wasProtected = data && data->ProtectContents();
        if (wasProtected) UnProtectSheet(Variant(data));
        if (large) {
            progress.ShowForm();
            progress.prgBar1->setMax(static_cast<double>(count));
        }
        for (const RangeRef& cell : cellsOf(cells)) {
            repDetails_->RecordsNOTToProcessRange = unite(repDetails_->RecordsNOTToProcessRange, cell);
            AnalyseDataCell(cell, nullptr, false);
            if (large) advance(progress.prgBar1);
        }
        if (large) progress.prgBar1->setValue(progress.prgBar1->max());
        if (wasProtected) ProtectSheet(Variant(data));
        cmdReselectDataCells->setEnabled(static_cast<bool>(repDetails_->RecordsNOTToProcessRange));
        // The whole excluded range is subtracted, not just this pick, which keeps the two ranges
        // disjoint.
        repDetails_->RecordsToProcessRange = subtractRange(repDetails_->RecordsNOTToProcessRange, repDetails_->RecordsToProcessRange);
        if (large) progress.HideForm();
    });
}

// The reverse of DeselectDataCells, with one difference in order: both ranges are updated before
// the loop, so each cell is analysed when it already counts as part of the load.
void VmDataImportCtrl::ReselectDataCells(RangeRef aRange) {
    trap(site(this), "Private Sub ReselectDataCells(ByVal aRange As Excel.Range)", [&] {
        if (!repDetails_->RecordsNOTToProcessRange) return;
        const RangeRef cells = isect(aRange, repDetails_->RecordsNOTToProcessRange);
        if (!cells) return;
        const long long count = cellCount(cells);
        const bool large = count > kQuietRun;
        FreezeExcel();
        ShowHourglass();
        RunEnd end{this, &VmDataImportCtrl::UnShowHourglass, &VmDataImportCtrl::UnFreezeExcel, true};
        frmProgress& progress = ui::forms(deliverable()).get<frmProgress>();
        if (large) {
            progress.NumberOfBars = 1;
            progress.setCaption(QStringLiteral("Reincluding Data..."));
            progress.ProgBar1Caption = QStringLiteral("Cell analysis");
            progress.TheControl = this;
            progress.ShowForm();
            progress.prgBar1->setMax(static_cast<double>(count));
        }
        repDetails_->RecordsNOTToProcessRange = subtractRange(cells, repDetails_->RecordsNOTToProcessRange);
        // If everything had been excluded the range to process may be null, and unite then returns
        // the cells themselves.
        repDetails_->RecordsToProcessRange = unite(repDetails_->RecordsToProcessRange, cells);
        const sheet::WorksheetRef data = repDetails_->DataSheet;
        const bool wasProtected = data && data->ProtectContents();
        if (wasProtected) UnProtectSheet(Variant(data));
        for (const RangeRef& cell : cellsOf(cells)) {
            AnalyseDataCell(cell, nullptr, true);
            if (large) advance(progress.prgBar1);
        }
        if (large) progress.prgBar1->setValue(progress.prgBar1->max());
        if (wasProtected) ProtectSheet(Variant(data));
        // The button follows what is still excluded, and goes off when the subtraction has left no
        // range.
        cmdReselectDataCells->setEnabled(static_cast<bool>(repDetails_->RecordsNOTToProcessRange));
        if (large) progress.HideForm();
    });
}

}  // namespace vt::dataimport
