// The report brought up to date once the user has declared members to create: report cells that
// name such a member become member cells (details, colour, comment), the blank headings that
// follow them take the same details, details left beside an area are removed, and the data cells
// headed by any of these cells are analysed again in one pass. The commands of the new members
// call it after their form closed with OK, with "Report Data" unprotected.

#include "vm_data_import_ctrl.h"

#include "frm_progress.h"
#include "import_private.h"

#include "model/cube.h"
#include "model/dimension.h"
#include "model/member.h"
#include "sheet/range.h"
#include "sheet/worksheet.h"
#include "ui/controls/bars.h"
#include "ui/controls/ranges.h"

namespace vt::dataimport {

using namespace vt::ui;
using namespace report;
using sheet::RangeRef;

namespace {

// The cells of a range that hold any value.
RangeRef filledCells(const RangeRef& r) {
    RangeRef filled;
    for (const RangeRef& cell : cellsOf(r))
        if (!textOf(cell).isEmpty()) filled = unite(filled, cell);
    return filled;
}

}  // namespace

void VmDataImportCtrl::CheckDataCells(const PendingMembers& pending) {
    FreezeExcel();
    ShowHourglass();
    trap(site(this), "Private Sub CheckDataCells()", [&] {
        const sheet::WorksheetRef data = repDetails_->DataSheet;
        const sheet::WorksheetRef hidden = repDetails_->DataSheetHidden;
        const sheet::WorksheetRef hidden2 = repDetails_->DataSheetHidden2;
        const DimensionRef measures = cubeModel ? cubeModel->measureDimension() : nullptr;
        RangeRef toReanalyse;
        auto join = [&](const RangeRef& cells) { toReanalyse = unite(toReanalyse, cells); };

        const ReportDimsList areas = repDetails_->ReportDims;
        for (const ReportDimensionAreaRef& area : areas) {
            const QString dim = area->DimensionName;
            if ((measures && dim == measures->name()) || HasDefaultMember(dim) || !area->DimensionRange) continue;
            const bool columnHeads = area->RowOrColRange == 0;
            const RangeRef dataCells = repDetails_->ReportDataCells;
            RangeRef detailLess;
            RangeRef strays;

            if (pending.HasNewMems && pending.HasNewMems(dim)) {
                for (const RangeRef& cell : cellsOf(RangeOnWorksheet(hidden, area->DimensionRange)))
                    if (textOf(cell).isEmpty()) detailLess = unite(detailLess, cell);
                for (const RangeRef& cell : cellsOf(detailLess)) {
                    const RangeRef shown = RangeOnWorksheet(data, cell);
                    if (textOf(shown).isEmpty()) continue;
                    // A cell naming no member to create has nothing to describe; the others go on.
                    const std::optional<PendingMember> m =
                        pending.GetNewMemDetails ? pending.GetNewMemDetails(dim, textOf(shown).trimmed()) : std::nullopt;
                    if (!m) continue;
                    const QString first = pendingMemberDetails(dim, m->MemName, m->MemCaption);
                    const QString second = pendingPathDetails(m->MemName, m->MemCaption, m->MemParentObj);
                    putText(cell, first);
                    putText(RangeOnWorksheet(hidden2, cell), second);
                    shown->Interior()->setColorIndex(36);
                    replaceComment(shown,
                                   QStringLiteral("Dimension : ") + dim + QStringLiteral("\nMember : ") + m->MemCaption +
                                       QStringLiteral("\nChild member : True\n"),
                                   150, 50);
                    // The blank headings that follow, over data, stand for the same member.
                    const RangeRef lines = columnHeads ? entireColumnsOf(dataCells) : entireRowsOf(dataCells);
                    for (int k = 1;; ++k) {
                        const RangeRef next = columnHeads ? offsetCell(shown, 0, k) : offsetCell(shown, k, 0);
                        if (!next || !next->Value().toString().trimmed().isEmpty() || !isect(next, lines)) break;
                        putText(RangeOnWorksheet(hidden, next), first);
                        putText(RangeOnWorksheet(hidden2, next), second);
                    }
                }
            }

            // Details beside the area, in its own rows (columns), belong to no member cell of it.
            const RangeRef onHidden = RangeOnWorksheet(hidden, area->DimensionRange);
            const RangeRef lines = columnHeads ? entireRowsOf(onHidden) : entireColumnsOf(onHidden);
            strays = subtractRange(onHidden, filledCells(isect(lines, hidden->UsedRange())));
            // Member cells of another dimension that share the area's lines keep their details.
            for (const ReportDimensionAreaRef& other : areas)
                if (other != area && strays) strays = subtractRange(RangeOnWorksheet(hidden, other->DimensionRange), strays);
            if (strays) {
                for (const RangeRef& cell : cellsOf(strays)) {
                    putText(cell, QString());
                    const RangeRef shown = RangeOnWorksheet(data, cell);
                    if (shown->Comment()) shown->ClearComments();
                    shown->Interior()->setColorIndex(0);
                }
            }

            // The data cells these cells head.
            auto headed = [&](const RangeRef& cells) {
                const RangeRef onData = RangeOnWorksheet(data, cells);
                return isect(columnHeads ? entireColumnsOf(onData) : entireRowsOf(onData), dataCells);
            };
            if (detailLess) join(headed(detailLess));
            if (strays) join(headed(strays));
        }

        reanalysing = true;
        if (toReanalyse) {
            const long long count = cellCount(toReanalyse);
            frmProgress& progress = ui::forms(deliverable()).get<frmProgress>();
            progress.NumberOfBars = 2;
            progress.setCaption(QStringLiteral("Analysing New Data Cells..."));
            progress.ProgBar1Caption = QStringLiteral("Analysing Report Data");
            progress.ProgBar2Caption = QStringLiteral("Updating Data Loading Report Sheet");
            progress.TheControl = this;
            progress.ShowForm();
            progress.prgBar1->setMax(2.0 * static_cast<double>(count));
            progress.prgBar2->setMax(static_cast<double>(count));
            // Their co-ordinates are worked out afresh from the member cells as they now stand: a
            // column (row) left without a member of a dimension marks its data cells as bad.
            for (const RangeRef& cell : cellsOf(toReanalyse)) putText(RangeOnWorksheet(hidden, cell), QString());
            SetUpDataCellDetails(toReanalyse, true);
            SetUpDataCellDetailsAdvanced(toReanalyse, true, false);
            progress.HideForm();
        }
    });
    reanalysing = false;
    UnShowHourglass();
    UnFreezeExcel();
}

}  // namespace vt::dataimport
