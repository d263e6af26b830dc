// The examination of a scanned report: the working sheets ("Report Data" and the two detail
// sheets), the dimension areas widened along the data, cleaned and kept apart, then the cell
// details and the data loading report sheet.
//
// Ranges of several areas are taken with every area (their rows, their columns), so that a
// report whose data cells break into blocks is handled as a whole.

#include "vm_data_import_ctrl.h"

#include "frm_progress.h"
#include "import_private.h"

#include "model/cube.h"
#include "model/dimension.h"
#include "model/member.h"
#include "runtime/clock.h"
#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "ui/controls/ranges.h"
#include "ui/msgbox.h"

#include <algorithm>
#include <set>

namespace vt::dataimport {

using namespace vt::ui;
using namespace report;
using sheet::RangeRef;

namespace {

// The same cells as one range whose cells come in reading order (row by row).
RangeRef readingOrder(const RangeRef& r) {
    if (!r) return nullptr;
    std::vector<std::pair<int, int>> cells;
    r->forEachPosition([&](int row, int column) { cells.emplace_back(row, column); });
    // Pairs sort by row, then column, which also brings duplicates side by side as std::unique
    // needs: (2,1), (1,3), (1,3) become (1,3), (2,1). CleanDimensionRange relies on this order,
    // since a blank cell follows the one before it.
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    if (cells.empty()) return nullptr;
    return sheet::Range::make(r->Worksheet(), sheet::cellsToAreas(cells));
}

// The set holds each row once and in ascending order, also where areas overlap. A null range gives
// an empty set.
std::set<int> rowNumbers(const RangeRef& r) {
    std::set<int> out;
    if (r)
        for (const sheet::Rect& a : r->areas())
            for (int row = a.r1; row <= a.r2; ++row) out.insert(row);
    return out;
}

std::set<int> columnNumbers(const RangeRef& r) {
    std::set<int> out;
    if (r)
        for (const sheet::Rect& a : r->areas())
            for (int column = a.c1; column <= a.c2; ++column) out.insert(column);
    return out;
}

// The cells of the range in one row (or column), every area included.
QList<RangeRef> linesOf(const RangeRef& r, bool byRows) {
    // Gives one range per row or column number, even when areas split it: rows 3 to 4 in one area
    // and 4 to 5 in another make three lines, with row 4 holding cells of both. A null range has
    // no numbers, so the loop does not touch it.
    QList<RangeRef> out;
    for (int n : byRows ? rowNumbers(r) : columnNumbers(r)) {
        const RangeRef whole = byRows ? sheet::Range::make(r->Worksheet(), {sheet::Rect{n, 1, n, 256}})
                                      : sheet::Range::make(r->Worksheet(), {sheet::Rect{1, n, 65536, n}});
        if (const RangeRef line = isect(r, whole)) out << line;
    }
    return out;
}

}  // namespace

// The name must match exactly, case included. The result refers to the area in the list itself, so
// a range set through it is seen by the later steps. Callers have to expect nullptr.
ReportDimensionAreaRef VmDataImportCtrl::findArea(const QString& aDimName) const {
    if (!repDetails_) return nullptr;
    for (const ReportDimensionAreaRef& area : repDetails_->ReportDims)
        if (area->DimensionName == aDimName) return area;
    return nullptr;
}

// Each step works on what the one before left: the ranges move to the sheet copy, the areas are
// widened, cleaned and kept apart, and then the cell details and the report sheet are made from
// them. ignoreErrors catches a failure on the way, and the result is true only when the last step
// is reached.
bool VmDataImportCtrl::ExamineReport() {
    bool ok = false;
    frmProgress& progress = ui::forms(deliverable()).get<frmProgress>();
    FreezeExcel();
    ShowHourglass();
    const std::optional<VtError> failure = ignoreErrors([&] {
        UnProtectWorkBook(repDetails_->ReportWorkbook);
        MakeDataSheets();
        TheReportSheet = repDetails_->DataSheet;
        progress.NumberOfBars = 3;
        progress.setCaption(QStringLiteral("Report Analysis..."));
        progress.ProgBar1Caption = QStringLiteral("Analysing Dimension Areas");
        progress.ProgBar2Caption = QStringLiteral("Analysing Report Data");
        progress.ProgBar3Caption = QStringLiteral("Creating Data Loading Report Sheet");

        const sheet::WorksheetRef data = repDetails_->DataSheet;
        if (!data) raiseError(1004, QStringLiteral("The sheet \"Report Data\" could not be made."));
        // From here the ranges mean the same addresses on the copy, so cleaning and formatting
        // leave the user's sheet alone. MakeDataSheets has to come first, as it creates that copy.
        repDetails_->ReportDataCells = RangeOnWorksheet(data, repDetails_->ReportDataCells);
        repDetails_->ReportMemberCells = RangeOnWorksheet(data, repDetails_->ReportMemberCells);
        for (const ReportDimensionAreaRef& area : repDetails_->ReportDims)
            area->DimensionRange = RangeOnWorksheet(data, area->DimensionRange);
        for (const ReportDimensionAreaRef& area : repDetails_->ReportDims)
            if (area->DimensionRange) area->DimensionRange->setNumberFormat(QStringLiteral("General"));
        const QList<ReportDimensionAreaRef> areas = repDetails_->ReportDims;
        for (const ReportDimensionAreaRef& area : areas)
            if (!HasDefaultMember(area->DimensionName)) WorkOutDimensionRange(area->DimensionName);
        // Counted after the widening, because CleanDimensionRange steps through the widened areas.
        long long total = 0;
        for (const ReportDimensionAreaRef& area : areas) total += cellCount(area->DimensionRange);
        progress.TheControl = this;
        progress.ShowForm();
        progress.prgBar1->setMax(static_cast<double>(total));
        for (const ReportDimensionAreaRef& area : areas) CleanDimensionRange(area->DimensionName);
        progress.prgBar1->setValue(progress.prgBar1->max());
        CheckDimRanges();
        SetUpCellDetails();
        SetUpReportSheet();
        progress.HideForm();
        doEvents();
        // Cleared only at this point, so a failed examination leaves both flags as they were.
        reanalysisNeeded = false;
        reportSheetNeeded = false;
        ProtectWorkBook(repDetails_->ReportWorkbook);
        // Locking takes effect only under sheet protection, so the data cells are unlocked before
        // it is turned on and can still be edited.
        if (const RangeRef cells = RangeOnWorksheet(data, repDetails_->ReportDataCells)) cells->setLocked(false);
        ProtectSheet(Variant(data));
        ok = true;
    });
    if (failure) {
        MsgBox(QStringLiteral("An error occurred while examining your report.\r\r") +
                   QStringLiteral("This may be due to the report range having more than one separately disjointed section\r") +
                   QStringLiteral("or a row\\column having members of more than one dimension occupying its cells.\r\r") +
                   QStringLiteral("If you cannot resolve the problem, you can contact support at :\r\r'") + supportAddress() +
                   QStringLiteral("'"),
               kRefusalStyle, QStringLiteral("Error"));
        // The ranges may already point at the copy, so they go back to the same addresses on the
        // user's sheet. The inner ignoreErrors keeps a second failure from skipping the clean-up
        // below.
        ignoreErrors([&] {
            const sheet::WorksheetRef user = repDetails_->ReportRangeOriginal->Worksheet();
            repDetails_->ReportDataCells = RangeOnWorksheet(user, repDetails_->ReportDataCells);
            repDetails_->ReportMemberCells = RangeOnWorksheet(user, repDetails_->ReportMemberCells);
            for (const ReportDimensionAreaRef& area : repDetails_->ReportDims)
                area->DimensionRange = RangeOnWorksheet(user, area->DimensionRange);
        });
        progress.hide();
        MakeOnlySheetVisible(repDetails_->InitialSheet);
        ProtectWorkBook(repDetails_->ReportWorkbook);
        doEvents();
    }
    UnShowHourglass();
    UnFreezeExcel();
    return ok;
}

QString VmDataImportCtrl::supportAddress() {
    return QStringLiteral("www.vantrel.com/support");
}

// Copies the sheet of the data cells and adds the two detail sheets behind the copy; the later
// steps use one address for the same cell on all three. Colours, bold and italics are reset on the
// copy only.
void VmDataImportCtrl::MakeDataSheets() {
    trap(site(this), "Private Sub MakeDataSheets()", [&] {
        FreezeExcel();
        ShowHourglass();
        // The destructor ends the hourglass and the freeze on every way out of the block, an
        // exception included.
        struct End {
            VmDataImportCtrl* c;
            ~End() {
                c->UnShowHourglass();
                c->UnFreezeExcel();
            }
        } end{this};
        const sheet::WorkbookRef wb = repDetails_->ReportWorkbook;
        // A "Report Data" left from an earlier examination gives way to the new one.
        for (const sheet::SheetRef& s : wb->sheetList())
            if (s->Name().compare(QStringLiteral("Report Data"), Qt::CaseInsensitive) == 0)
                RemoveSheet(std::dynamic_pointer_cast<sheet::Worksheet>(s));
        repDetails_->ReportDataCells->Worksheet()->Copy(nullptr, repDetails_->InitialSheet);
        // Copy makes the new sheet the active one, so it has to be fetched before anything else is
        // activated.
        const auto data = std::dynamic_pointer_cast<sheet::Worksheet>(excelApp()->ActiveSheet());
        repDetails_->DataSheet = data;
        data->setName(QStringLiteral("Report Data"));
        repDetails_->DataSheetHidden = std::dynamic_pointer_cast<sheet::Worksheet>(wb->Worksheets()->Add(nullptr, data));
        repDetails_->DataSheetHidden2 =
            std::dynamic_pointer_cast<sheet::Worksheet>(wb->Worksheets()->Add(nullptr, repDetails_->DataSheetHidden));
        const RangeRef picked = RangeOnWorksheet(data, repDetails_->ReportRangeOriginal);
        picked->Interior()->setColorIndex(0);
        picked->Font()->setColorIndex(0);
        picked->Font()->setBold(false);
        picked->Font()->setItalic(false);
    });
}

// Settles which way the area runs, then stretches it along all the data cells, so that labels
// outside the original area are examined too.
void VmDataImportCtrl::WorkOutDimensionRange(const QString& aDimName) {
    trap(site(this), "Private Sub WorkOutDimensionRange(ByVal aDimName As String)", [&] {
        const ReportDimensionAreaRef area = findArea(aDimName);
        if (!area || !area->DimensionRange) return;
        // Crossing whole rows with whole columns fills the gaps between areas: A3 and B5 become
        // A3, B3, A5 and B5.
        const RangeRef anchor = isect(entireRowsOf(area->DimensionRange), entireColumnsOf(area->DimensionRange));
        const RangeRef dataCells = repDetails_->ReportDataCells;
        // An area whose columns meet data cells heads columns (0); otherwise it labels rows (1).
        // With data in C3:F20, A3:A5 gets 1 and grows to A3:A20, while C1:D1 gets 0 and grows to
        // C1:F1.
        area->RowOrColRange = isect(entireColumnsOf(anchor), dataCells) ? 0 : 1;
        const RangeRef strip = area->RowOrColRange == 1 ? isect(entireColumnsOf(anchor), entireRowsOf(dataCells))
                                                        : isect(entireRowsOf(anchor), entireColumnsOf(dataCells));
        area->DimensionRange = readingOrder(unite(anchor, strip));
    });
}

// Keeps cells whose text is a caption in the cube or a member still to be created, and blanks that
// follow kept cells. An area one cell thick is judged cell by cell, a thicker one by whole lines.
// If nothing is kept, DimensionRange becomes null.
void VmDataImportCtrl::CleanDimensionRange(const QString& aDimName, bool showProgress) {
    trap(site(this), "Friend Sub CleanDimensionRange(ByVal aDimName As String, Optional ByVal showProgress)", [&] {
        const ReportDimensionAreaRef area = findArea(aDimName);
        if (!area || !area->DimensionRange) return;
        const bool vertical = area->RowOrColRange != 0;
        ProgressBar* bar = ui::forms(deliverable()).get<frmProgress>().prgBar1;
        auto accepted = [&](const QString& text) {
            return !cubeModel->memberByCaption(text).isEmpty() || MemberToBeCreated(area->DimensionName, text);
        };
        RangeRef result;
        // Starts false, so blanks ahead of the first accepted label are dropped. In a column of
        // blank, East, blank, refused text, blank, only cells 2 and 3 stay.
        bool previousTaken = false;
        auto take = [&](const RangeRef& r, bool taken) {
            if (taken) result = unite(result, r);
            previousTaken = taken;
        };
        const RangeRef range = area->DimensionRange;
        const bool cellWalk = vertical ? columnNumbers(range).size() == 1 : rowNumbers(range).size() == 1;
        if (cellWalk) {
            for (const RangeRef& cell : cellsOf(range)) {
                const QString text = trimmedText(cell);
                take(cell, text.isEmpty() ? previousTaken : accepted(text));
                if (showProgress && bar->max() > bar->value()) bar->setValue(bar->value() + 1);
            }
        } else {
            for (const RangeRef& line : linesOf(range, vertical)) {
                // One refused text drops the whole line, whatever its other cells hold; a wholly
                // blank line shares the fate of the line before it.
                bool refused = false, allBlank = true;
                for (const RangeRef& cell : cellsOf(line)) {
                    const QString text = trimmedText(cell);
                    if (text.isEmpty()) continue;
                    allBlank = false;
                    if (!accepted(text)) {
                        refused = true;
                        break;
                    }
                }
                take(line, refused ? false : (allBlank ? previousTaken : true));
                const double n = static_cast<double>(cellCount(line));
                if (showProgress && bar->max() >= bar->value() + n) bar->setValue(bar->value() + n);
            }
        }
        area->DimensionRange = readingOrder(result);
    });
}

// Compares each pair of areas once. Where two areas of the same orientation overlap, each shared
// line stays with the earlier one if RangeBelongsToDimension accepts it and otherwise with the
// later one. Areas of different orientation may share cells.
void VmDataImportCtrl::CheckDimRanges() {
    trap(site(this), "Private Sub CheckDimRanges()", [&] {
        const ReportDimsList& dims = repDetails_->ReportDims;
        for (int i = 0; i < dims.size(); ++i) {
            for (int j = i + 1; j < dims.size(); ++j) {
                const ReportDimensionAreaRef a = dims[i], b = dims[j];
                const RangeRef overlap = isect(a->DimensionRange, b->DimensionRange);
                if (!overlap || a->RowOrColRange != b->RowOrColRange) continue;
                // The overlap was worked out before this loop, so taking lines out of either area
                // does not disturb the walk.
                for (const RangeRef& line : linesOf(overlap, a->RowOrColRange != 0)) {
                    if (RangeBelongsToDimension(a->DimensionName, line))
                        b->DimensionRange = subtractRange(line, b->DimensionRange);
                    else
                        a->DimensionRange = subtractRange(line, a->DimensionRange);
                }
            }
        }
    });
}

// One non-blank cell without a cube member of the dimension is enough for false. Blank cells do
// not count, so a wholly blank line gives true and CheckDimRanges leaves it with the earlier area.
// Unlike in CleanDimensionRange, a member still to be created is not accepted.
bool VmDataImportCtrl::RangeBelongsToDimension(const QString& aDimension, const RangeRef& aRange) {
    bool result = false;
    trap(site(this), "Private Function RangeBelongsToDimension(ByVal aDimension As String, ByVal aRange As Excel.Range) As Boolean", [&] {
        for (const RangeRef& cell : cellsOf(aRange)) {
            const QString text = trimmedText(cell);
            if (text.isEmpty()) continue;
            bool found = false;
            for (const MemberRef& m : cubeModel->memberByCaption(text))
                if (m->Dimension() && m->Dimension()->name() == aDimension) {
                    found = true;
                    break;
                }
            if (!found) return;
        }
        result = true;
    });
    return result;
}

}  // namespace vt::dataimport
