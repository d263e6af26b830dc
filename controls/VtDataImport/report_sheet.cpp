// The data loading report sheet: "Report Data" coloured and annotated cell by cell (member cells
// 36 with their member in a comment, loadable data cells bold without fill, the others grey), the
// verdict on one data cell, and the small look-ups the analysis shares.

#include "vm_data_import_ctrl.h"

#include "frm_progress.h"
#include "import_private.h"

#include "model/cube.h"
#include "model/dimension.h"
#include "model/member.h"
#include "sheet/geometry.h"
#include "sheet/range.h"
#include "sheet/worksheet.h"
#include "ui/controls/listview.h"
#include "ui/controls/ranges.h"

namespace vt::dataimport {

using namespace vt::ui;
using namespace report;
using sheet::RangeRef;

namespace {

// Paints the report sheet from the detail texts kept on the hidden sheets, and works out which
// data cells will be loaded. A full rebuild handles the member cells first, then the blanks of the
// dimension areas, then clears the three record ranges in repDetails_ and judges the data cells
// one by one. Each verdict adds its cell to the range of cells to load or leaves it out, and notes
// separately a cell held back by a calculated cell alone. Those ranges are the state the
// procedures share, and cells leave them through subtractRange, where an empty result is a null
// range.
int fillOf(const RangeRef& cell) {
    const Variant v = cell->Interior()->ColorIndex();
    // A null colour index, as a range of mixed fills gives, counts as 0, so it never equals the 35
    // tested for below.
    return v.isNull() ? 0 : v.toInt32();
}

}  // namespace

void VmDataImportCtrl::SetUpReportSheet() {
    FreezeExcel();
    ShowHourglass();
    trap(site(this), "Private Sub SetUpReportSheet()", [&] {
        ProgressBar* bar = BarToShow(2);
        long long total = cellCount(repDetails_->ReportMemberCells) + cellCount(repDetails_->ReportDataCells);
        // Dimension area cells are counted on top of the member cells because the blank-filling
        // pass below walks the areas again. With 10 member cells, 200 data cells and areas of 12
        // cells in total, the maximum is 222.
        for (const ReportDimensionAreaRef& area : repDetails_->ReportDims) total += cellCount(area->DimensionRange);
        if (bar) bar->setMax(static_cast<double>(total));
        SetUpMemberCellDetailsAdvanced(repDetails_->ReportMemberCells);
        const QList<ReportDimensionAreaRef> areas = repDetails_->ReportDims;
        for (const ReportDimensionAreaRef& area : areas) FillInMemberCellBlanksAdvanced(area->DimensionName);
        // The ranges must be empty before the data cells are judged: AnalyseDataCell adds to them,
        // and a cell still in RecordsNOTToProcessRange would be judged excluded. A full rebuild
        // therefore forgets earlier exclusions.
        repDetails_->RecordsToProcessRange.reset();
        repDetails_->RecordsNOTToProcessRange.reset();
        repDetails_->CalculatedCellsRange.reset();
        SetUpDataCellDetailsAdvanced(repDetails_->ReportDataCells);
        if (bar) bar->setValue(bar->max());
    });
    UnShowHourglass();
    UnFreezeExcel();
}

void VmDataImportCtrl::SetUpMemberCellDetailsAdvanced(const RangeRef& aRange, bool showProgress) {
    FreezeExcel();
    ShowHourglass();
    trap(site(this), "Private Sub SetUpMemberCellDetailsAdvanced(ByVal aRange As Excel.Range, Optional showProgress)", [&] {
        ProgressBar* bar = BarToShow(2);
        for (const RangeRef& source : cellsOf(aRange)) {
            const RangeRef cell = RangeOnWorksheet(repDetails_->DataSheet, source);
            const QString detail = textOf(RangeOnWorksheet(repDetails_->DataSheetHidden, cell));
            // A cell without a detail text keeps its fill and comment, but still counts as a
            // progress step.
            if (!detail.isEmpty()) {
                QString dim, key, label;
                bool leaf = true;
                DecomposeCellDetails(detail, dim, key, &label, &leaf);
                QString comment = QStringLiteral("Dimension : ") + dim + QLatin1Char('\n');
                const RangeRef pathCell = RangeOnWorksheet(repDetails_->DataSheetHidden2, cell);
                // Members still to be created are tried first, since their details hold the
                // caption as key and the name as label. Otherwise the label is looked up as the
                // caption of a cube member. When neither matches, the path cell keeps its old
                // text, yet the comment and fill are still set.
                if (const NewMemberRef pending = describedPendingMember(dim, key, label)) {
                    putText(pathCell, pendingPathDetails(pending->MemName, pending->MemCaption, pending->MemParentObj));
                } else if (const MemberRef m = GetCellMember(cubeModel->memberByCaption(label), cell)) {
                    putText(pathCell, m->name() + kDetailSeparator + m->fullPathI() + kDetailSeparator + m->caption());
                }
                comment += QStringLiteral("Member : ") + label + QLatin1Char('\n') + QStringLiteral("Child member : ") +
                           (leaf ? QStringLiteral("True") : QStringLiteral("False"));
                replaceComment(cell, comment, 150, 50);
                cell->Interior()->setColorIndex(36);
            }
            progressStep(bar, showProgress);
        }
    });
    UnShowHourglass();
    UnFreezeExcel();
}

void VmDataImportCtrl::SetUpDataCellDetailsAdvanced(const RangeRef& aRange, bool showProgress, bool Remove) {
    FreezeExcel();
    ShowHourglass();
    trap(site(this), "Private Sub SetUpDataCellDetailsAdvanced(ByVal aRange As Excel.Range, Optional showProgress, Optional Remove)", [&] {
        ProgressBar* bar = showProgress ? BarToShow(2) : nullptr;
        RangeRef failed;
        for (const RangeRef& cell : cellsOf(aRange)) {
            // Remove is passed as false so that the single-cell call leaves RecordsToProcessRange
            // alone on failure; the rejected cells are gathered here and taken out in one
            // subtraction after the loop.
            if (!AnalyseDataCell(cell, nullptr, false) && !Remove) failed = unite(failed, cell);
            progressStep(bar, showProgress);
        }
        // The gathered cells are moved to the data sheet first because subtractRange ignores cells
        // of another sheet.
        if (failed && !Remove)
            repDetails_->RecordsToProcessRange =
                subtractRange(RangeOnWorksheet(repDetails_->DataSheet, failed), repDetails_->RecordsToProcessRange);
    });
    UnShowHourglass();
    UnFreezeExcel();
}

// Returns true when the cell may be loaded. A caller that already has the co-ordinates passes them
// in info; otherwise they are read from the cell. Remove decides whether a rejected cell is also
// taken out of RecordsToProcessRange here; with false, that is left to the caller.
bool VmDataImportCtrl::AnalyseDataCell(const RangeRef& aCell, const cellInfo* info, bool Remove) {
    bool result = false;
    FreezeExcel();
    ShowHourglass();
    trap(site(this), "Private Function AnalyseDataCell(ByVal aCell As Excel.Range, Optional cellInfo, Optional Remove) As Boolean", [&] {
        const RangeRef judged = RangeOnWorksheet(repDetails_->DataSheet, aCell);
        auto leaveRecords = [&] {
            if (Remove) repDetails_->RecordsToProcessRange = subtractRange(aCell, repDetails_->RecordsToProcessRange);
        };
        // Drops the earlier verdict, so a cell that is no longer calculated does not stay in the
        // range.
        repDetails_->CalculatedCellsRange = subtractRange(aCell, repDetails_->CalculatedCellsRange);
        // The marker is appended to the member addresses, hence contains and not equality. Such a
        // cell lacks a co-ordinate, so it goes grey, loses its comment and skips the member
        // checks.
        if (textOf(RangeOnWorksheet(repDetails_->DataSheetHidden, judged)).contains(kBadDataCell)) {
            judged->Interior()->setColorIndex(15);
            judged->Font()->setBold(false);
            judged->Font()->setColorIndex(0);
            if (judged->Comment()) judged->ClearComments();
            leaveRecords();
            // Leaves only the lambda; the hourglass and freeze calls after it still run and keep
            // their pairs balanced.
            return;
        }
        cellInfo read;
        if (!info) GetCellDetails(aCell, read, false);
        const cellInfo& ci = info ? *info : read;
        bool unresolved = false, parentLevel = false;
        MemberCollection members;
        QString comment;
        for (int i = 0; i < ci.Dimensions.size(); ++i) {
            const QString caption = ci.MemberCaptions.value(i);
            const MemberRef m = GetDimensionMember(cubeModel->memberByCaption(caption), ci.Dimensions[i]);
            if (!m) {
                // An unresolved caption does not reject the cell. It only switches off the
                // calculated-cell test, which needs the complete set of members.
                unresolved = true;
            } else {
                members.add(m);
                // A member with children blocks the cell unless loadParents is set, and in a time
                // dimension it blocks even then. With loadParents on, a quarter with 3 months
                // blocks its cell, while a region with 3 towns does not.
                if (m->childCount() > 0 &&
                    (!loadParents || (m->Dimension() && m->Dimension()->dimensionType() == DIMENSION_TYPE_TIME)))
                    parentLevel = true;
            }
            comment += ci.Dimensions[i] + QStringLiteral(" : ") + caption + QLatin1Char('\n');
        }
        const bool calculated = !unresolved && cubeModel->isAffectedByCalcCells(members);
        const bool excluded = static_cast<bool>(isect(repDetails_->RecordsNOTToProcessRange, judged));
        const bool loadable = !calculated && !parentLevel && !excluded;
        comment += QStringLiteral("\nImport this data : ") + (loadable ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        replaceComment(judged, comment, 250, 100);
        if (loadable) {
            // Fill 35 is kept whatever the verdict; only the font then shows the result.
            if (fillOf(judged) != 35) judged->Interior()->setColorIndex(0);
            judged->Font()->setColorIndex(0);
            judged->Font()->setBold(true);
            repDetails_->RecordsToProcessRange = unite(repDetails_->RecordsToProcessRange, aCell);
            result = true;
        } else {
            if (fillOf(judged) != 35) judged->Interior()->setColorIndex(15);
            // Exclusion decides the font colour even when the cell is also calculated or at parent
            // level.
            judged->Font()->setColorIndex(excluded ? 3 : 0);
            judged->Font()->setBold(false);
            leaveRecords();
            // Left out for the calculated cell alone: the load names it and counts it.
            if (calculated && !parentLevel && !excluded)
                repDetails_->CalculatedCellsRange = unite(repDetails_->CalculatedCellsRange, aCell);
        }
    });
    UnShowHourglass();
    UnFreezeExcel();
    return result;
}

Variant VmDataImportCtrl::RemoveRangeFromRange(const Variant& rangeToRemove, const Variant& targetRange) {
    RangeRef result;
    trap(site(this), "Public Function RemoveRangeFromRange(ByVal rangeToRemove As Excel.Range, ByVal targetRange As Excel.Range) As Excel.Range", [&] {
        // An argument that holds no object becomes a null range: a missing target gives nothing
        // back, and a missing range to remove gives the target unchanged.
        result = subtractRange(rangeToRemove.isObject() ? rangeToRemove.objectAs<sheet::Range>() : nullptr,
                               targetRange.isObject() ? targetRange.objectAs<sheet::Range>() : nullptr);
    });
    return result ? Variant(result) : Variant::nothing();
}

RangeRef VmDataImportCtrl::subtractRange(const RangeRef& rangeToRemove, const RangeRef& targetRange) {
    if (!targetRange) return nullptr;
    // Nothing to remove, or cells of another sheet, leave the target as it is.
    if (!isect(rangeToRemove, targetRange)) return targetRange;
    ShowHourglass();
    sheet::AreaList remainder;
    // Each target area is cut by all areas to remove. Taking A2:A3 from A1:A5 leaves A1 and A4:A5.
    for (const sheet::Rect& area : targetRange->areas())
        for (const sheet::Rect& r : sheet::subtractAreas(area, rangeToRemove->areas())) sheet::addDistinct(remainder, r);
    UnShowHourglass();
    // Null stands for an empty set of cells, so callers can test the range directly.
    if (remainder.empty()) return nullptr;
    return sheet::Range::make(targetRange->Worksheet(), remainder);
}

bool VmDataImportCtrl::HasDefaultMember(const QString& aDimName) {
    // List items count from 1, and the name must match exactly, including case.
    for (int i = 1; i <= lstDefaultMembers->listItems().count(); ++i)
        if (lstDefaultMembers->listItems().item(i)->text() == aDimName) return true;
    return false;
}

bool VmDataImportCtrl::MemberToBeCreated(const QString& aDimName, const QString& aMemName) {
    // A report text that is the caption of a member the load is still to create; its name alone
    // is not enough.
    return pendingMemberByCaption(pendingNewMembers(), aDimName, aMemName) != nullptr;
}

NewMemberRef VmDataImportCtrl::describedPendingMember(const QString& aDimName, const QString& key, const QString& label) {
    // The member details of a member still to be created hold its caption as the key and its name
    // as the label. Both must match: an existing member's details hold its name as the key, and a
    // member still to be created may have that name as its caption.
    const NewMemberRef m = pendingMemberByCaption(pendingNewMembers(), aDimName, key);
    // With key "Nord" and label "North", a pending member captioned "Nord" is returned only if its
    // name is "North".
    return m && m->MemName == label ? m : nullptr;
}

}  // namespace vt::dataimport
