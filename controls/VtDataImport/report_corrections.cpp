// Corrections on the data loading report sheet: a double click on a member cell assigns another
// member to it (or to every cell of its dimension's rows or columns showing the same text), a
// double click on a data cell changes its co-ordinates; the report is analysed again where the
// change reaches.

#include "vm_data_import_ctrl.h"

#include "frm_change_cells.h"
#include "frm_progress.h"
#include "import_private.h"

#include "model/cube.h"
#include "model/dimension.h"
#include "model/member.h"
#include "ui/controls/ranges.h"
#include "ui/msgbox.h"

#include "sheet/range.h"
#include "sheet/worksheet.h"

namespace vt::dataimport {

using namespace vt::ui;
using namespace report;
using sheet::RangeRef;

// Entry point for corrections, reached through the event sink. It acts in step 5 of a report
// import and sends the cell to one of two handlers, depending on whether it lies among the data
// cells or the member cells.
void VmDataImportCtrl::TheReportSheet_BeforeDoubleClick(const RangeRef& Target, bool& Cancel) {
    trap(site(this), "Private Sub TheReportSheet_BeforeDoubleClick(ByVal Target As Excel.Range, Cancel As Boolean)", [&] {
        if (currentStep != 5 || importSource != 1) return;
        // Set before the cell is looked at, so a double click on a blank or unrelated cell does
        // not open it for editing either.
        Cancel = true;
        if (!Target || cellCount(Target) > 1 || trimmedText(Target).isEmpty()) return;
        if (isect(Target, RangeOnWorksheet(repDetails_->DataSheet, repDetails_->ReportDataCells)))
            dataCellCorrection(Target);
        else if (isect(Target, RangeOnWorksheet(repDetails_->DataSheet, repDetails_->ReportMemberCells)))
            memberCellCorrection(Target);
        else
            return;
        // A correction can change which figures a calculated cell computes, so the note is built
        // again after either handler.
        showCalculatedCellsNote();
    });
}

// Finds out which dimension and member the cell stands for, asks for another member and passes the
// answer to ReAnalyseRange. The hidden sheet holds the details at the same address as the visible
// cell.
void VmDataImportCtrl::memberCellCorrection(const RangeRef& Target) {
    trap(site(this), "Private Sub memberCellCorrection(ByVal Target As Excel.Range)", [&] {
        const QString detail = textOf(RangeOnWorksheet(repDetails_->DataSheetHidden, Target));
        QString dim, key, label;
        if (!detail.isEmpty()) {
            DecomposeCellDetails(detail, dim, key, &label);
        } else {
            // A cell without details takes the dimension of the area whose rows (columns) hold it.
            for (const ReportDimensionAreaRef& area : repDetails_->ReportDims) {
                // RowOrColRange 0 means the members run along a row. With members in C3:F3, a
                // double click on A3 lies in the area's row 3 and so takes its dimension. Key and
                // label stay empty in this case.
                const RangeRef lines = area->RowOrColRange == 0 ? entireRowsOf(area->DimensionRange) : entireColumnsOf(area->DimensionRange);
                if (isect(Target, lines)) {
                    dim = area->DimensionName;
                    break;
                }
            }
        }
        if (dim.isEmpty()) return;
        // A member that is still to be created cannot be swapped for another here, so the user is
        // told and nothing changes.
        if (describedPendingMember(dim, key, label)) {
            MsgBox(QStringLiteral("You cannot assign another member to a member which you have specified to create during the data import process."),
                   kRefusalStyle, QStringLiteral("Error"));
            return;
        }
        frmChangeMember& form = ui::forms(deliverable()).get<frmChangeMember>();
        form.Dimension = dim;
        form.CurrentMember = key;
        form.CurrentMemberCaption = label;
        form.theCube = cubeModel;
        emit FormMinimize();
        form.ShowForm();
        emit RestoreForm();
        // Picking the caption the cell already has counts as no change and spares the analysis.
        if (!form.Result || form.NewMemCaption == label) return;
        const sheet::WorksheetRef data = repDetails_->DataSheet;
        const bool wasProtected = data->ProtectContents();
        if (wasProtected) UnProtectSheet(Variant(data));
        // The last argument tells whether the cell already had a member. One without a key is new
        // to the area, and ReAnalyseRange extends the area by it.
        ReAnalyseRange(Target, dim, form.AllCases(), !key.isEmpty());
        if (wasProtected) ProtectSheet(Variant(data));
    });
}

// Lets the user change the co-ordinates of one figure. Cells whose hidden details carry
// kBadDataCell are left alone.
void VmDataImportCtrl::dataCellCorrection(const RangeRef& Target) {
    trap(site(this), "Private Sub dataCellCorrection(ByVal Target As Excel.Range)", [&] {
        if (textOf(RangeOnWorksheet(repDetails_->DataSheetHidden, Target)).contains(kBadDataCell)) return;
        // Kept as it was before the form opens: ChangeDataCell records the differences between
        // this and the form's answer.
        cellInfo before;
        GetCellDetails(Target, before, false);
        frmChangeDataCellInfo& form = ui::forms(deliverable()).get<frmChangeDataCellInfo>();
        form.theCube = cubeModel;
        form.TheControl = this;
        form.CellInformation = before;
        emit FormMinimize();
        form.ShowForm();
        emit RestoreForm();
        if (!form.Result) return;
        FreezeExcel();
        ShowHourglass();
        struct End {
            VmDataImportCtrl* c;
            ~End() {
                c->UnShowHourglass(true);
                c->UnFreezeExcel(true);
            }
        } end{this};
        const sheet::WorksheetRef data = repDetails_->DataSheet;
        const bool wasProtected = data->ProtectContents();
        if (wasProtected) UnProtectSheet(Variant(data));
        const cellInfo after = form.CellInformation;
        // The correction is stored first, then the cell is judged with the new co-ordinates handed
        // over directly. The colour comes last, so it is the one that stays.
        ChangeDataCell(Target, before, after);
        AnalyseDataCell(Target, &after, true);
        Target->Interior()->setColorIndex(35);
        if (wasProtected) ProtectSheet(Variant(data));
    });
}

// Stores a data cell's corrected co-ordinates on the second hidden sheet as dimension, path and
// caption, one triple for each corrected dimension. If Region goes from North to South and Year
// stays, a triple for Region is written and Year gets none unless an earlier visit corrected it.
void VmDataImportCtrl::ChangeDataCell(const RangeRef& aCell, const cellInfo& oldCellInfo, const cellInfo& newCellInfo) {
    trap(site(this), "Private Sub ChangeDataCell(ByVal aCell As Excel.Range, oldCellInfo As cellInfo, newCellInfo As cellInfo)", [&] {
        const RangeRef target = RangeOnWorksheet(repDetails_->DataSheetHidden2, aCell);
        // Corrections of earlier visits stay for the co-ordinates this visit leaves alone.
        QStringList dims, paths, captions;
        const QString earlier = textOf(target).trimmed();
        if (!earlier.isEmpty()) DecomposeCellDetails3(earlier, dims, paths, captions);
        for (int i = 0; i < newCellInfo.Dimensions.size(); ++i) {
            // value(i) yields an empty text past the end of a list, so lists shorter than
            // Dimensions do no harm here.
            if (newCellInfo.Members.value(i) == oldCellInfo.Members.value(i)) continue;
            const qsizetype at = dims.indexOf(newCellInfo.Dimensions[i]);
            // A dimension corrected before has its triple overwritten; otherwise a new one is
            // added. The three lists must stay equally long, since one index addresses all of
            // them.
            if (at >= 0) {
                paths[at] = newCellInfo.MemberPaths.value(i);
                captions[at] = newCellInfo.MemberCaptions.value(i);
            } else {
                dims << newCellInfo.Dimensions[i];
                paths << newCellInfo.MemberPaths.value(i);
                captions << newCellInfo.MemberCaptions.value(i);
            }
        }
        // Written in the order of the cell's dimensions, not in the order of the corrections.
        // Stored entries for dimensions the cell no longer has drop out.
        QStringList entries;
        for (int i = 0; i < newCellInfo.Dimensions.size(); ++i) {
            const qsizetype at = dims.indexOf(newCellInfo.Dimensions[i]);
            if (at >= 0)
                entries << dims[at] + kDetailSeparator + paths.value(at) + kDetailSeparator + captions.value(at);
        }
        putText(target, entries.join(kDetailSeparator));
    });
}

// Gives one member cell, or all cells with the same text, a new member and carries the change
// through: details on the hidden sheets, the area's extent, blank cells that repeat the member,
// and finally the dependent data cells. The sheet must be unprotected by the caller.
void VmDataImportCtrl::ReAnalyseRange(const RangeRef& aCell, const QString& aDimension, bool doAllCases, bool isPartOfRange) {
    FreezeExcel();
    ShowHourglass();
    trap(site(this), "Private Sub ReAnalyseRange(ByVal aCell As Excel.Range, ByVal aDimension As String, ByVal doAllCases As Boolean, ByVal isPartOfRange As Boolean)", [&] {
        const ReportDimensionAreaRef area = findArea(aDimension);
        if (!area || !area->DimensionRange) return;
        const bool horizontal = area->RowOrColRange == 0;
        const sheet::WorksheetRef data = repDetails_->DataSheet;
        const RangeRef dataCells = repDetails_->ReportDataCells;

        // The cells that change: the one double-clicked, or every cell of the area's rows
        // (columns) showing the same text as a whole.
        RangeRef changed = aCell;
        // The search covers the area's full rows or columns, cut to the used range so that it does
        // not run through the whole sheet. Case is ignored, so "south" also matches "South".
        if (doAllCases) {
            const RangeRef search = isect(horizontal ? entireRowsOf(area->DimensionRange) : entireColumnsOf(area->DimensionRange),
                                          data->UsedRange());
            const QString text = textOf(aCell);
            for (const RangeRef& cell : cellsOf(search))
                if (textOf(cell).compare(text, Qt::CaseInsensitive) == 0) changed = unite(changed, cell);
        }

        // The new caption is read from the form, which must still hold the answer given in
        // memberCellCorrection. Without a matching member the method ends here, before any cell
        // has been written.
        const MemberRef m = GetDimensionMember(cubeModel->memberByCaption(ui::forms(deliverable()).get<frmChangeMember>().NewMemCaption), aDimension);
        if (!m) return;
        const bool leaf = m->childCount() == 0;
        // Five fields, with the fourth telling whether the member has no children. With | for the
        // separator, a childless South named S in Region gives Region|S|South|1|0.
        const QString newDetails = m->Dimension()->name() + kDetailSeparator + m->name() + kDetailSeparator + m->caption() +
                                   kDetailSeparator + (leaf ? QStringLiteral("1") : QStringLiteral("0")) + kDetailSeparator +
                                   QStringLiteral("0");
        const QString pathDetails = m->name() + kDetailSeparator + m->fullPathI() + kDetailSeparator + m->caption();
        for (const RangeRef& cell : cellsOf(changed)) {
            // The visible caption, the details and the path belong together and are written to the
            // same address on three sheets.
            putText(cell, m->caption());
            putText(RangeOnWorksheet(repDetails_->DataSheetHidden, cell), newDetails);
            putText(RangeOnWorksheet(repDetails_->DataSheetHidden2, cell), pathDetails);
            replaceComment(cell,
                           QStringLiteral("Dimension : ") + aDimension + QStringLiteral("\nMember : ") + m->caption() +
                               QStringLiteral("\nChild member : ") + (leaf ? QStringLiteral("True") : QStringLiteral("False")),
                           150, 50);
            // A cell new to the area brings the blank cells after it along, up to the next text or
            // the edge of the data. With the member in C3, D3 and E3 blank and "Q2" in F3, the
            // area gains C3, D3 and E3.
            if (!isPartOfRange) {
                area->DimensionRange = unite(area->DimensionRange, cell);
                const RangeRef lines = horizontal ? entireColumnsOf(dataCells) : entireRowsOf(dataCells);
                for (int k = 1;; ++k) {
                    const RangeRef next = horizontal ? offsetCell(cell, 0, k) : offsetCell(cell, k, 0);
                    if (!next || !textOf(next).isEmpty() || !isect(next, lines)) break;
                    area->DimensionRange = unite(area->DimensionRange, next);
                }
            }
        }

        // Blank cells of the area repeat the member cell before them.
        RangeRef refreshed;
        // If C3 now holds South and D3 is blank, D3 receives C3's details. It joins refreshed
        // because they equal the new ones; blanks that repeat another member are rewritten but
        // cause no new judging. Blanks with no data along them are skipped.
        for (const RangeRef& cell : cellsOf(area->DimensionRange)) {
            if (!trimmedText(cell).isEmpty()) continue;
            if (!isect(horizontal ? entireColumnsOf(cell) : entireRowsOf(cell), dataCells)) continue;
            const RangeRef source = cellBefore(cell, horizontal);
            if (!source) continue;
            const QString copied = textOf(RangeOnWorksheet(repDetails_->DataSheetHidden, source));
            putText(RangeOnWorksheet(repDetails_->DataSheetHidden, cell), copied);
            if (copied == newDetails) {
                putText(RangeOnWorksheet(repDetails_->DataSheetHidden2, cell), pathDetails);
                refreshed = unite(refreshed, cell);
            }
        }
        const RangeRef affected = unite(changed, refreshed);
        area->DimensionRange = unite(area->DimensionRange, affected);

        // The data cells along every affected member cell are judged again.
        const RangeRef dependents = isect(horizontal ? entireColumnsOf(affected) : entireRowsOf(affected), dataCells);
        if (dependents) {
            const long long count = cellCount(dependents);
            // Small corrections run without the progress window. The bar is sized at three steps
            // per cell: 20 cells give 60, of which the judging loop below accounts for 20. It is
            // set to its maximum at the end in any case.
            const bool showProgress = count > 10;
            frmProgress& progress = ui::forms(deliverable()).get<frmProgress>();
            if (showProgress) {
                progress.NumberOfBars = 1;
                progress.setCaption(QStringLiteral("Reanalyzing Data Cells..."));
                progress.ProgBar1Caption = QStringLiteral("Analyzing data cells");
                progress.TheControl = this;
                progress.ShowForm();
                progress.prgBar1->setMax(3.0 * static_cast<double>(count));
            }
            // Their detail texts are built afresh, not extended.
            for (const RangeRef& cell : cellsOf(dependents)) putText(RangeOnWorksheet(repDetails_->DataSheetHidden, cell), QString());
            // Raised just while the detail texts are rebuilt; the judging that follows runs with
            // it lowered.
            reanalysing = true;
            SetUpDataCellDetails(dependents, showProgress);
            reanalysing = false;
            for (const RangeRef& cell : cellsOf(dependents)) {
                AnalyseDataCell(cell, nullptr, true);
                if (showProgress && progress.prgBar1->value() < progress.prgBar1->max())
                    progress.prgBar1->setValue(progress.prgBar1->value() + 1);
            }
            if (showProgress) {
                progress.prgBar1->setValue(progress.prgBar1->max());
                progress.HideForm();
            }
        }
        // Marks the cells that were given the new member; blanks that merely repeat it keep their
        // colour.
        changed->Interior()->setColorIndex(40);
    });
    // Outside the trapped block, so these lines also run after its early returns. Clearing the
    // flag again covers a failure during the rebuilding of the details.
    reanalysing = false;
    UnShowHourglass();
    UnFreezeExcel(true);
}

}  // namespace vt::dataimport
