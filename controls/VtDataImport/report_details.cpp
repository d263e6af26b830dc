// The cell details of an examined report (texts on the two detail sheets, see report_types.h):
// the member each member cell names, the member cells that give each data cell its co-ordinates,
// and reading a data cell's co-ordinates back.

#include "vm_data_import_ctrl.h"

#include "frm_progress.h"
#include "import_private.h"

#include "model/cube.h"
#include "model/dimension.h"
#include "model/member.h"
#include "runtime/numtext.h"
#include "sheet/range.h"
#include "sheet/worksheet.h"
#include "ui/controls/listview.h"
#include "ui/controls/ranges.h"

namespace vt::dataimport {

using namespace vt::ui;
using namespace report;
using sheet::RangeRef;

namespace {

// Packs dimension, name, caption and a leaf flag into one text, with kDetailSeparator after each
// field, the last included. The flag is "1" when the member has no children. With | for the
// separator, a childless member M of dimension D with caption C gives D|M|C|1|.
QString memberDetails(const MemberRef& m) {
    return m->Dimension()->name() + kDetailSeparator + m->name() + kDetailSeparator + m->caption() + kDetailSeparator +
           (m->childCount() == 0 ? QStringLiteral("1") : QStringLiteral("0")) + kDetailSeparator;
}

// Row (or column) segments of every area of a range, one range each.
QList<RangeRef> segments(const RangeRef& r, bool byRows) {
    // Areas are cut one by one, so two areas sharing a row give two segments for it. An area of
    // rows 3 to 4 and columns 2 to 5 gives two segments by rows and four by columns; a null range
    // gives none.
    QList<RangeRef> out;
    if (!r) return out;
    for (const sheet::Rect& a : r->areas()) {
        if (byRows)
            for (int row = a.r1; row <= a.r2; ++row) out << sheet::Range::make(r->Worksheet(), {sheet::Rect{row, a.c1, row, a.c2}});
        else
            for (int column = a.c1; column <= a.c2; ++column)
                out << sheet::Range::make(r->Worksheet(), {sheet::Rect{a.r1, column, a.r2, column}});
    }
    return out;
}

}  // namespace

// The steps build on each other: member cells get their details first, blanks copy them, and only
// then can the data cells list the cells that hold details.
void VmDataImportCtrl::SetUpCellDetails() {
    trap(site(this), "Private Sub SetUpCellDetails()", [&] {
        FreezeExcel();
        ShowHourglass();
        // Data cells count twice because SetUpDataCellDetails steps over them once by rows and
        // once by columns. With 10 member cells, 20 data cells and 12 area cells the maximum is 10
        // + 40 + 12 = 62.
        long long total = cellCount(repDetails_->ReportMemberCells) + 2 * cellCount(repDetails_->ReportDataCells);
        for (const ReportDimensionAreaRef& area : repDetails_->ReportDims) total += cellCount(area->DimensionRange);
        ProgressBar* bar = ui::forms(deliverable()).get<frmProgress>().prgBar2;
        bar->setMax(static_cast<double>(total));
        SetUpMemberCellDetails(repDetails_->ReportMemberCells);
        const QList<ReportDimensionAreaRef> areas = repDetails_->ReportDims;
        for (const ReportDimensionAreaRef& area : areas) FillInMemberCellBlanks(area->DimensionName);
        SetUpDataCellDetails(repDetails_->ReportDataCells);
        bar->setValue(bar->max());
        UnShowHourglass();
        UnFreezeExcel();
    });
}

// Looks up each cell's trimmed text in the cube and writes the member's details to the same
// address on DataSheetHidden. Blank cells, and captions that fit no area holding the cell, get
// nothing here.
void VmDataImportCtrl::SetUpMemberCellDetails(const RangeRef& aRange, bool showProgress) {
    FreezeExcel();
    ShowHourglass();
    trap(site(this), "Private Sub SetUpMemberCellDetails(ByVal aRange As Excel.Range, Optional ByVal showProgress)", [&] {
        ProgressBar* bar = ui::forms(deliverable()).get<frmProgress>().prgBar2;
        const sheet::WorksheetRef details = repDetails_->DataSheetHidden;
        for (const RangeRef& cell : cellsOf(aRange)) {
            const QString text = trimmedText(cell);
            // Cells that already have details are skipped, as an earlier cell with the same text
            // may have filled them.
            if (!text.isEmpty() && textOf(RangeOnWorksheet(details, cell)).isEmpty()) {
                const MemberCollection members = cubeModel->memberByCaption(text);
                RangeRef deciding;
                const MemberRef m = members.isEmpty() ? nullptr : GetCellMember(members, cell, &deciding);
                if (m) {
                    const QString detail = memberDetails(m);
                    // Every cell of the deciding area showing the same text names the same member.
                    if (cellCount(deciding) >= 2)
                        for (const RangeRef& other : cellsOf(deciding))
                            if (textOf(other).compare(textOf(cell), Qt::CaseInsensitive) == 0)
                                putText(RangeOnWorksheet(details, other), detail);
                    // Needed when the deciding area is a single cell, which skips the loop above;
                    // in a larger area it writes the same detail again.
                    putText(RangeOnWorksheet(details, cell), detail);
                }
            }
            progressStep(bar, showProgress);
        }
    });
    UnShowHourglass();
    UnFreezeExcel();
}

void VmDataImportCtrl::FillInMemberCellBlanks(const QString& aDimName, bool showProgress) {
    FreezeExcel();
    ShowHourglass();
    trap(site(this), "Private Sub FillInMemberCellBlanks(ByVal aDimName As String, Optional ByVal showProgress)", [&] {
        copyBlankMemberDetails(aDimName, repDetails_->DataSheetHidden, ui::forms(deliverable()).get<frmProgress>().prgBar2,
                               showProgress);
    });
    UnShowHourglass();
    UnFreezeExcel();
}

// Does the same copying on DataSheetHidden2, where GetCellDetails looks up the name, path and
// caption of each member cell listed for a data cell.
void VmDataImportCtrl::FillInMemberCellBlanksAdvanced(const QString& aDimName, bool showProgress) {
    FreezeExcel();
    ShowHourglass();
    trap(site(this), "Private Sub FillInMemberCellBlanksAdvanced(ByVal aDimName As String, Optional showProgress)", [&] {
        copyBlankMemberDetails(aDimName, repDetails_->DataSheetHidden2, BarToShow(2), showProgress);
    });
    UnShowHourglass();
    UnFreezeExcel();
}

// A blank cell of the dimension's area in line with data cells takes the details of the member
// cell before it, on the given detail sheet; a blank with nothing before it up to the sheet's
// edge stays without details.
void VmDataImportCtrl::copyBlankMemberDetails(const QString& aDimName, const sheet::WorksheetRef& details, ProgressBar* bar,
                                              bool showProgress) {
    const ReportDimensionAreaRef area = findArea(aDimName);
    if (!area) return;
    // 0 marks an area that heads data columns, so its blanks look along the row; otherwise the
    // area labels data rows and they look along the column.
    const bool horizontal = area->RowOrColRange == 0;
    for (const RangeRef& cell : cellsOf(area->DimensionRange)) {
        // The copy goes from detail text to detail text, so the source cell must have its details
        // before this runs.
        if (trimmedText(cell).isEmpty() && isect(horizontal ? entireColumnsOf(cell) : entireRowsOf(cell), repDetails_->ReportDataCells))
            if (const RangeRef source = cellBefore(cell, horizontal))
                putText(RangeOnWorksheet(details, cell), textOf(RangeOnWorksheet(details, source)));
        progressStep(bar, showProgress);
    }
}

// Gives each data cell, at its own address on DataSheetHidden, a comma-separated list of the
// member cells that fix its co-ordinates. The row pass writes the list and the column pass appends
// to it, so their order matters. kBadDataCell at the end marks a cell for which some dimension has
// no member cell.
void VmDataImportCtrl::SetUpDataCellDetails(const RangeRef& aRange, bool showProgress) {
    FreezeExcel();
    ShowHourglass();
    trap(site(this), "Private Sub SetUpDataCellDetails(ByVal aRange As Excel.Range, Optional ByVal showProgress)", [&] {
        ProgressBar* bar = showProgress ? BarToShow(1) : nullptr;
        const sheet::WorksheetRef details = repDetails_->DataSheetHidden;
        // The member cell list of one line along the areas of one orientation.
        auto listFor = [&](const RangeRef& line, int orientation, bool& complete, bool& applies) {
            QString list;
            // complete turns false when one dimension has no member cell on the line; applies
            // tells whether an area of this orientation counted at all, and without one the cells
            // are left as they are.
            complete = true;
            applies = false;
            for (const ReportDimensionAreaRef& area : repDetails_->ReportDims) {
                // Dimensions with a default member are left out because GetCellDetails adds them
                // from lstDefaultMembers; listing them here too would enter them twice.
                if (area->RowOrColRange != orientation || HasDefaultMember(area->DimensionName)) continue;
                applies = true;
                // The crossing is taken on the detail sheet, so a label counts only if it was
                // given details.
                const RangeRef onDetails = RangeOnWorksheet(details, area->DimensionRange);
                const RangeRef crossing = isect(onDetails, orientation == 1 ? entireRowsOf(line) : entireColumnsOf(line));
                if (!crossing) {
                    complete = false;
                    continue;
                }
                RangeRef member;
                // Where an area crosses the line in several cells, the last one with details wins.
                // If row 5 of a two-column area has details in A5 and B5, B5 is listed; if only in
                // A5, A5 is.
                const QList<RangeRef> cells = cellsOf(crossing);
                if (cells.size() == 1 && !textOf(cells.first()).isEmpty()) member = cells.first();
                else
                    for (const RangeRef& c : cells)
                        if (!trimmedText(c).isEmpty()) member = c;
                if (!member) {
                    complete = false;
                    continue;
                }
                list = list.isEmpty() ? member->Address() : list + QLatin1Char(',') + member->Address();
            }
            return list;
        };
        for (const RangeRef& row : segments(RangeOnWorksheet(details, aRange), true)) {
            bool complete = true, applies = false;
            const QString list = listFor(row, 1, complete, applies);
            if (applies)
                for (const RangeRef& cell : cellsOf(row)) putText(cell, complete ? list : list + kBadDataCell);
            for (int i = 0; i < cellCount(row); ++i) progressStep(bar, showProgress);
        }
        for (const RangeRef& column : segments(RangeOnWorksheet(details, aRange), false)) {
            bool complete = true, applies = false;
            const QString list = listFor(column, 0, complete, applies);
            if (applies) {
                for (const RangeRef& cell : cellsOf(column)) {
                    const QString present = textOf(cell);
                    // The marker has to stay at the end and occur once, so the text before it is
                    // taken and the marker put back after the new addresses. With row list R and
                    // column list C, R plus marker becomes R,C plus marker; with no gaps the cell
                    // ends as R,C.
                    const qsizetype marker = present.indexOf(kBadDataCell);
                    QString updated;
                    if (marker >= 0)
                        updated = present.left(marker) + QLatin1Char(',') + list + kBadDataCell;
                    else if (complete)
                        updated = present.isEmpty() ? list : present + QLatin1Char(',') + list;
                    else
                        updated = (present.isEmpty() ? list : present + QLatin1Char(',') + list) + kBadDataCell;
                    putText(cell, updated);
                }
            }
            for (int i = 0; i < cellCount(column); ++i) progressStep(bar, showProgress);
        }
    });
    UnShowHourglass();
    UnFreezeExcel();
}

// Walks the areas in list order and returns the first fitting member. The cell is moved to the
// area's own sheet before the test, so aCell may come from another sheet. dimRange is set only
// together with a member; when the result is nullptr it keeps its old value.
MemberRef VmDataImportCtrl::GetCellMember(const MemberCollection& mems, const RangeRef& aCell, RangeRef* dimRange) {
    // A member counts only when its dimension is that of an area holding the cell, also when it
    // is the only member of that caption: a label in one dimension's area never names another's.
    if (!repDetails_) return nullptr;
    for (const ReportDimensionAreaRef& area : repDetails_->ReportDims) {
        if (!isect(area->DimensionRange, RangeOnWorksheet(area->DimensionRange ? area->DimensionRange->Worksheet() : nullptr, aCell)))
            continue;
        for (const MemberRef& m : mems) {
            if (m->Dimension() && m->Dimension()->name() == area->DimensionName) {
                if (dimRange) *dimRange = area->DimensionRange;
                return m;
            }
        }
    }
    return nullptr;
}

// A single candidate is returned without comparing its dimension with aDim; the dimension decides
// only among two or more. No match gives nullptr.
MemberRef VmDataImportCtrl::GetDimensionMember(const MemberCollection& mems, const QString& aDim) {
    if (mems.count() == 1) return mems.item(1);
    for (const MemberRef& m : mems)
        if (m->Dimension() && m->Dimension()->name() == aDim) return m;
    return nullptr;
}

// Fills aCellInfo in three layers: the member cells listed for the data cell, the default members,
// then the overrides stored for this one cell. The result is true only if the cell's text is a
// number. With loading set, a co-ordinate that cannot be resolved also ends in false.
bool VmDataImportCtrl::GetCellDetails(const RangeRef& aCell, cellInfo& aCellInfo, bool loading) {
    bool result = false;
    trap(site(this), "Private Function GetCellDetails(ByVal aCell As Excel.Range, aCellInfo As cellInfo, Optional ByVal loading As Boolean) As Boolean", [&] {
        const RangeRef detail = RangeOnWorksheet(repDetails_->DataSheetHidden, aCell);
        if (!detail) return;
        const int n = cubeModel->dimensionCount();
        // The four lists run parallel, one index being the same co-ordinate in each. They start
        // with an empty slot per cube dimension, and fill lengthens them if more entries come.
        aCellInfo.Dimensions = QStringList(n, QString());
        aCellInfo.Members = QStringList(n, QString());
        aCellInfo.MemberCaptions = QStringList(n, QString());
        aCellInfo.MemberPaths = QStringList(n, QString());
        int i = 0;
        auto fill = [&](const QString& dim, const QString& name, const QString& caption, const QString& path) {
            if (i >= aCellInfo.Dimensions.size()) {
                aCellInfo.Dimensions << QString();
                aCellInfo.Members << QString();
                aCellInfo.MemberCaptions << QString();
                aCellInfo.MemberPaths << QString();
            }
            aCellInfo.Dimensions[i] = dim;
            aCellInfo.Members[i] = name;
            aCellInfo.MemberCaptions[i] = caption;
            aCellInfo.MemberPaths[i] = path;
        };
        auto fillMember = [&](const MemberRef& m) {
            fill(m->Dimension()->name(), m->name(), m->caption(), m->fullPathI());
            if (m->Dimension()->dimensionType() == DIMENSION_TYPE_MEASURES) aCellInfo.MeasureInd = i;
        };
        // An empty or marked list is passed over, which leaves slots unfilled. In a cube of four
        // dimensions, two listed cells and one default member fill slots 0 to 2; slot 3 stays
        // empty and a load gets false.
        const QString list = textOf(detail).trimmed();
        if (!list.isEmpty() && !list.contains(kBadDataCell)) {
            for (const QString& address : list.split(QLatin1Char(','))) {
                // The addresses were listed on DataSheetHidden, but name, path and caption are
                // read at the same address on DataSheetHidden2.
                const RangeRef pathCell = repDetails_->DataSheetHidden2->Range(address);
                QString name, path, caption;
                DecomposeCellDetails2(textOf(pathCell), &name, &path, &caption);
                const RangeRef memberCell = RangeOnWorksheet(repDetails_->DataSheet, pathCell);
                const MemberRef m = GetCellMember(cubeModel->memberByCaption(caption), memberCell);
                if (m) {
                    fillMember(m);
                } else {
                    // A member the load is still to create.
                    if (loading) return;
                    fill(CellDimension(memberCell), name, caption, path);
                }
                ++i;
            }
        }
        // Rows count from 1; an item's text is the dimension and its sub-item the caption. A
        // caption without a member gets an empty name, which the check for loading below refuses.
        for (int row = 1; row <= lstDefaultMembers->listItems().count(); ++row) {
            const ListItem* item = lstDefaultMembers->listItems().item(row);
            const MemberRef m = GetDimensionMember(cubeModel->memberByCaption(item->subItem(1)), item->text());
            if (m)
                fillMember(m);
            else
                fill(item->text(), QString(), item->subItem(1), QString());
            ++i;
        }
        // Overrides sit at the data cell's own address. They replace the member in a slot that
        // already has their dimension and add no slots; a caption that finds no member leaves the
        // earlier one in place.
        const QString overrides = textOf(RangeOnWorksheet(repDetails_->DataSheetHidden2, aCell)).trimmed();
        if (!overrides.isEmpty()) {
            QStringList dims, paths, captions;
            DecomposeCellDetails3(overrides, dims, paths, captions);
            for (int j = 0; j < dims.size(); ++j) {
                const int k = aCellInfo.Dimensions.indexOf(dims[j]);
                if (k < 0) continue;
                const MemberRef m = GetDimensionMember(cubeModel->memberByCaption(captions.value(j)), dims[j]);
                if (!m) continue;
                aCellInfo.Members[k] = m->name();
                aCellInfo.MemberCaptions[k] = m->caption();
                aCellInfo.MemberPaths[k] = m->fullPathI();
            }
        }
        // A co-ordinate without dimension or member cannot be loaded.
        if (loading)
            for (int k = 0; k < aCellInfo.Dimensions.size(); ++k)
                if (aCellInfo.Dimensions[k].isEmpty() || aCellInfo.Members[k].isEmpty()) return;
        // Text that is no number leaves 0 in Data, so only the return value tells it from a real
        // zero.
        const std::optional<double> value = parseNumber(textOf(aCell));
        aCellInfo.Data = value.value_or(0);
        result = value.has_value();
    });
    return result;
}

}  // namespace vt::dataimport
