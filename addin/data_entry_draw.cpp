// Drawing the data entry grid from its cube, refreshing its values, and finding a cell's position in
// the query result.

#include "addin/data_entry_format.h"
#include "addin/data_entry_private.h"
#include "addin/shell_context.h"
#include "common/wait_cursor.h"
#include "model/member.h"
#include "runtime/format.h"
#include "runtime/numtext.h"
#include "runtime/trap.h"
#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/worksheet.h"

#include <QHash>
#include <QMap>

#include <set>

namespace vt::vtmain {

using detail::deMessage;

namespace {

// Interior colour index given to a grid cell that still has a link on the hidden sheet while its
// coordinate cell is empty.
constexpr int kInvalidFill = 39;

// Screen updating off, the wait pointer and sheetUpdating for the time of a drawing; all put back
// and the status bar emptied on every way out.
struct DrawingScope {
    // As a member it is constructed before the constructor body and destroyed after the destructor
    // body, so it is in force until the screen and pointer are back.
    SheetUpdating updating;
    DrawingScope() {
        if (shell().excelApp) shell().excelApp->setScreenUpdating(false);
        common::mouseWait(deliverable());
    }
    ~DrawingScope() {
        // Each call is trapped on its own: a failure to turn the screen on still lets the status
        // bar be emptied and the pointer put back, and no trapped error leaves the destructor.
        if (shell().excelApp) {
            ignoreErrors([] { shell().excelApp->setScreenUpdating(true); });
            ignoreErrors([] { shell().excelApp->setStatusBar(QString()); });
        }
        common::mouseNormal(deliverable());
    }
};

// Percentage shown while a grid is walked. `step` is the share of one cell and `at` the share done
// before the present one, so the first call shows 0 and the callers write the closing 100%
// themselves.
struct Progress {
    double step = 0;
    double at = 0;
    void show() {
        if (!shell().excelApp) return;
        // A decimal is shown only where whole numbers would stand still for several cells: 50
        // cells give a step of 2 and whole numbers, 400 cells give 0.25 and one decimal.
        const QString text = formatNumber(at, step >= 1 ? QStringLiteral("#0") : QStringLiteral("#0.0"));
        shell().excelApp->setStatusBar(QStringLiteral("Refreshing Data (") + text + QStringLiteral("%)"));
        at += step;
    }
};

void fill(const sheet::RangeRef& cell, int colour) {
    cell->Interior()->setColorIndex(colour);
    cell->Interior()->setPattern(1);
}

// The number of characters after the last "." of a text.
int decimalsOf(const QString& text) {
    const QString t = trimSpaces(text);
    const int at = t.lastIndexOf(QLatin1Char('.'));
    // "12.50" has size 5 and its point at 2, which gives 5 - 2 - 1 = 2; "7" has no point and gives
    // 0.
    return at < 0 ? 0 : static_cast<int>(t.size() - at - 1);
}

// What a data cell's members say about it.
struct CellTests {
    bool parent = false;
    // Set for a parent whose member at index 0 has an empty caption; such a cell takes
    // parentDataColour instead of parentColour.
    bool secondKind = false;
    bool calculated = false;
    MemberCollection members;  // local cubes: the model's members
};

// Adds to the flags and never clears them, so one CellTests can be passed through for the row
// names and again for the column names. A name the session does not resolve is passed over.
void testMembers(const QStringList& names, CellTests& t, detail::SessionMembers& members, detail::ModelMembers& model) {
    DataEntryState& de = dataEntry();
    for (const QString& name : names) {
        const olap::KMemberRef m = members.of(name);
        if (!m) continue;
        // Model members are gathered for local cubes only, since only there is the cube asked
        // whether calculated cells affect them.
        if (!de.serverCube)
            if (MemberRef mm = model.of(m)) t.members.add(mm);
        if (m->isParent()) {
            t.parent = true;
            olap::KMemberRef first;
            // If this read fails, `first` stays null and the member still counts as an ordinary
            // parent.
            ignoreErrors([&] { first = m->memberAt(0); });
            if (first && first->caption().isEmpty()) t.secondKind = true;
        }
        if (detail::isCalculatedType(m->memberType())) t.calculated = true;
    }
}

// Written is also the answer for a formula cell whose grid value was left alone; `wrote` tells the
// two apart. Failed makes drawDataCell return False, which ends the whole drawing.
enum class ReadOutcome { Written, Skipped, Failed };

// Reads one data cell's value from the cell set into the grid and the copy sheet. `number` holds
// the value when one was read.
ReadOutcome readValue(const sheet::RangeRef& g, int rPos, int cPos, std::optional<double>& number, bool& wrote,
                      bool refresh) {
    DataEntryState& de = dataEntry();
    Variant v;
    // The cell set is addressed column first, then row, the reverse of this function's parameters.
    std::optional<VtError> failure = ignoreErrors([&] { v = de.theCellset->Item(cPos, rPos)->Value(); });
    if (failure) {
        // The caller's DrawingScope is still alive here, so the pointer has to be put back before
        // a message is shown.
        common::mouseNormal(deliverable());
        // The person stopped the read: the grid keeps what it showed.
        if (failure->number() == err::UserInterrupt) return ReadOutcome::Failed;
        // A server away or refusing: the grid keeps what it shows, figures typed included, and the
        // person is told they wait for the next commit.
        if (detail::keepsFigures(*failure))
            deMessage(detail::figuresKeptText(*failure), ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Error"));
        else
            deMessage(detail::cubeFailureText(*failure, !refresh), ui::vbOKOnly + ui::vbCritical, QStringLiteral("Error"));
        return ReadOutcome::Failed;
    }
    const bool formulaCell = deformat::formulaText(g->Worksheet(), g->Row(), g->Column()).trimmed().startsWith(QLatin1Char('='));
    const sheet::RangeRef copy = de.copySheet->Range(g->Address());
    Variant shown;
    // For an empty value or one containing "#", `number` stays unset, and the caller then makes no
    // comparison with the grid.
    if (v.isNull() || v.isEmpty()) {
        shown = Variant(de.nullText);
    } else if (v.toString().contains(QLatin1Char('#'))) {
        shown = Variant(QStringLiteral("Err"));
    } else {
        number = v.toDouble();
        shown = Variant(*number);
    }
    // A formula entered in the grid is kept; only its result is compared with the cube later.
    if (!formulaCell) {
        g->setValue(shown);
        wrote = true;
    }
    // The copy takes the cube's value even where the grid keeps a formula. The edit code reads
    // this sheet to put back a refused figure and to learn what a cell showed before.
    copy->setValue(shown);
    return ReadOutcome::Written;
}

// The shown-value test: True when the grid shows another number than the cube's.
bool differsFromCube(const sheet::RangeRef& g, double x) {
    const Variant shown = g->Value();
    if (!shown.isNumeric()) return false;
    // Both numbers are rounded to the shorter count of decimals, so a rounded figure does not
    // count as changed. Grid 12.35 against cube 12.3456 gives d = 2 and 12.35 on both sides; grid
    // 12.4 gives d = 1 and 12.4 against 12.3, a difference.
    const int d = std::min(decimalsOf(shown.toString()), decimalsOf(Variant(x).toString()));
    return roundHalfEven(shown.toDouble(), d) != roundHalfEven(x, d);
}

// What one pass over the coordinate sheet shares between its cells. A full drawing fills
// sliceReadOnly and sliceMembers once beforehand; a refresh leaves them at their defaults and
// drawDataCell works the slice out for each cell.
struct DrawContext {
    bool highlightCalcs = false;
    bool highlightParents = false;
    bool sliceReadOnly = false;
    MemberCollection sliceMembers;
    // S is the number of slice rows at the top of the coordinate sheet, NR the number of row
    // header columns at its left.
    int NR = 0, S = 0;
    // Must stay declared before `model`, which is bound to a part of it; members are initialised
    // in order of declaration. Holding the shared pointer keeps that reference valid during the
    // drawing.
    std::shared_ptr<detail::EditMemory> memory = detail::editMemory();  // its model members
    detail::ModelMembers& model = memory->model;
    detail::SessionMembers members;
    detail::PositionIndex positions;
};

// One data cell of the coordinate range; False when the drawing must stop.
bool drawDataCell(int r, int c, const QString& tuple, DrawContext& ctx, bool refresh, std::vector<sheet::RangeRef>& drawn) {
    DataEntryState& de = dataEntry();
    const Variant link = de.hiddenSheet->Cells(r, c)->Value();
    // A link to a deleted cell evaluates to an error, so there is nothing to draw; True lets the
    // drawing go on with the next cell.
    if (link.isError()) return true;
    const QString address = deformat::linkedAddress(deformat::formulaText(de.hiddenSheet, r, c));
    if (address.isEmpty() || address == de.nullText) return true;
    const sheet::RangeRef g = de.deSheet->Range(address);

    QStringList rowElements, colElements;
    deformat::splitCoordinates(tuple, rowElements, colElements);
    CellTests t;
    t.members = ctx.sliceMembers;
    testMembers(rowElements, t, ctx.members, ctx.model);
    testMembers(colElements, t, ctx.members, ctx.model);

    // Coordinate text, axis separator, then each slice member with its end mark: the same order in
    // which the edit code builds the key of a typed parent figure. If the two differ, the lookup
    // in parentValues below finds nothing.
    QString cellKey = tuple + deformat::kAxisSeparator;
    bool sliceReadOnly = ctx.sliceReadOnly;
    if (refresh) {
        sliceReadOnly = false;
        for (int i = 1; i <= ctx.S; ++i) {
            const QString name = deformat::cellText(de.coordSheet, i, 2);
            cellKey += name + deformat::kMemberEnd;
            if (const olap::KMemberRef m = ctx.members.of(name)) {
                if (detail::makesSliceReadOnly(m)) sliceReadOnly = true;
                if (!de.serverCube)
                    if (MemberRef mm = ctx.model.of(m)) t.members.add(mm);
            }
        }
    }
    const bool affected = !de.serverCube && de.theCube && de.theCube->isAffectedByCalcCells(t.members);

    int rPos = -1, cPos = -1;
    ctx.positions.find(rowElements, colElements, rPos, cPos);
    // The query result has no position for these members, so the grid cell keeps its value and
    // colour and the drawing continues.
    if (rPos == -1 || cPos == -1) return true;

    std::optional<double> x;
    bool wrote = false;
    if (readValue(g, rPos, cPos, x, wrote, refresh) == ReadOutcome::Failed) return false;
    if (wrote) drawn.push_back(g);
    // A cell that has just received the cube's value shows it: only formula cells can differ.
    if (x && !wrote && differsFromCube(g, *x)) {
        // Returning here keeps the member colours below from covering the mark of a changed cell.
        fill(g, de.changedColour);
        return true;
    }
    // readValue may just have replaced a figure typed into a parent cell with the cube's value.
    // The kept figure is written back over it, while the copy sheet retains what the cube gave.
    if (refresh && de.parentValues) {
        const auto it = de.parentValues->constFind(QStringLiteral("K") + cellKey);
        if (it != de.parentValues->constEnd()) {
            g->setValue(Variant(*it));
            fill(g, de.changedParentColour);
            return true;
        }
    }
    const bool calculated = t.calculated || affected;
    const int parentFill = t.secondKind ? de.parentDataColour : de.parentColour;
    // The first case that applies decides: calculated, read-only slice, parent, then normal. With
    // the matching highlight off, the cell is not filled at all and does not fall through to the
    // normal colour.
    if (calculated) {
        if (ctx.highlightCalcs) fill(g, de.calcColour);
    } else if (sliceReadOnly) {
        if (ctx.highlightParents) fill(g, refresh ? parentFill : de.parentColour);
    } else if (t.parent) {
        if (ctx.highlightParents) fill(g, parentFill);
    } else {
        fill(g, de.normalColour);
    }
    return true;
}

void autoFitDrawn(const std::vector<sheet::RangeRef>& drawn) {
    if (drawn.empty() || !shell().excelApp) return;
    // One union means a single AutoFit call for the drawn columns; if it fails, the drawing still
    // counts as finished.
    ignoreErrors([&] { shell().excelApp->Union(drawn)->EntireColumn()->AutoFit(); });
}

// Autofit on fits every drawn column; off, a column is only widened where a figure would not show.
void fitDrawn(const std::vector<sheet::RangeRef>& drawn) {
    if (dataEntry().autoFit)
        autoFitDrawn(drawn);
    else
        detail::widenColumnsHidingFigures(drawn);
}

}  // namespace

void detail::widenColumnsHidingFigures(const std::vector<sheet::RangeRef>& cells) {
    std::set<int> done;
    // Each cell is trapped separately, so one that cannot be read does not stop the others, and a
    // `return` inside only moves on to the next cell.
    for (const sheet::RangeRef& cell : cells)
        ignoreErrors([&] {
            const int column = cell->Column();
            // Numbers held as text are left out, because a narrow column does not turn text into
            // "#" signs.
            if (done.count(column) || !cell->Value().isNumeric() || cell->Value().isString()) return;
            if (!cell->Text().toString().startsWith(QLatin1Char('#'))) return;
            // A column is marked only once it is fitted. If its first cell shows 12 and its second
            // shows "####", the second still gets it widened, and later cells in it are skipped.
            done.insert(column);
            cell->EntireColumn()->AutoFit();
        });
}

// Searches the result's axes position by position and gives zero-based indexes, so a match on the
// third position gives 2. Either index stays -1 when nothing matches, and both do when the command
// has no result.
void getRowAndColPos(const QStringList& rowElements, const QStringList& colElements, int& rPos, int& cPos) {
    rPos = -1;
    cPos = -1;
    const olap::KResultRef result = dataEntry().theCommand->result();
    if (!result) return;
    auto scan = [&](int axis, const QStringList& elements) {
        const auto& positions = result->axes().item(axis)->positions();
        for (int p = 0; p < positions.count(); ++p) {
            const olap::KMemberSetRef members = positions.item(p)->members();
            bool match = true;
            // The position's own members set the length of the comparison; a list that is too
            // short yields empty texts from value(), not an access out of range.
            for (int k = 0; k < members->count() && match; ++k)
                match = removeAmpers(elements.value(k)) == removeAmpers(members->item(k)->uniqueName());
            if (match) return p;
        }
        return -1;
    };
    // Axis 2 holds the rows and axis 1 the columns; axis 0 is the slice and is not searched.
    rPos = scan(2, rowElements);
    cPos = scan(1, colElements);
}

void reDrawWholeSheet() {
    DataEntryState& de = dataEntry();
    de.editMemory.reset();  // the drawing cuts the links of cells whose members are gone
    // Has to be built after the reset above, because its `memory` member calls editMemory() during
    // construction.
    DrawContext ctx;
    ctx.highlightCalcs = deformat::detailsFlag(de.detailSheet, deformat::kHighlightCalcs);
    ctx.highlightParents = deformat::detailsFlag(de.detailSheet, deformat::kHighlightParents);
    // The layout's own block: a used range would leave out a last row or column whose members
    // were dropped.
    const deformat::LayoutExtent extent = deformat::layoutExtent(de.detailSheet);
    const int lastRow = extent.rows, lastCol = extent.columns;
    DrawingScope scope;
    ctx.S = deformat::detailsNumber(de.detailSheet, deformat::kSliceDims);
    ctx.NR = deformat::detailsNumber(de.detailSheet, deformat::kRowDims);
    const int NRq = de.theCommand->axes().item(2)->dimensions().count();
    const int NCq = de.theCommand->axes().item(1)->dimensions().count();
    const int NSq = de.theCommand->axes().item(0)->dimensions().count();
    std::vector<sheet::RangeRef> drawn;

    // The slice comes first, because the data cells drawn further down use the read-only flag and
    // model members gathered here. Column 1 of a coordinate row names the dimension, column 2 the
    // chosen member.
    for (int i = 1; i <= ctx.S; ++i) {
        const QString captionAddress = deformat::linkedAddress(deformat::formulaText(de.hiddenSheet, i, 1));
        olap::KDimensionRef dim;
        ignoreErrors([&] { dim = de.theSession->dimensions().item(deformat::cellText(de.coordSheet, i, 1)); });
        if (!captionAddress.isEmpty()) {
            const sheet::RangeRef cell = de.deSheet->Range(captionAddress);
            cell->Font()->setColorIndex(de.sliceColour);
            // The leading apostrophe makes the spreadsheet take the caption as text, so one such
            // as "1-2" is not turned into a date.
            if (dim) cell->setValue(Variant(QStringLiteral("'") + dim->name()));
            drawn.push_back(cell);
        }
        const QString memberAddress = deformat::linkedAddress(deformat::formulaText(de.hiddenSheet, i, 2));
        if (memberAddress.isEmpty()) continue;
        const sheet::RangeRef cell = de.deSheet->Range(memberAddress);
        cell->Font()->setColorIndex(de.sliceColour);
        olap::KMemberRef shown = de.theSession->memberByName(deformat::cellText(de.coordSheet, i, 2));
        // Kept apart from `shown`, which may fall back to the default member: that member's
        // caption is displayed, but it counts neither towards the read-only test nor among the
        // slice's model members.
        const olap::KMemberRef stored = shown;
        if (!shown && dim) shown = dim->defaultHierarchy()->defaultMember();
        if (shown) cell->setValue(Variant(QStringLiteral("'") + shown->caption()));
        drawn.push_back(cell);
        if (stored) {
            if (detail::makesSliceReadOnly(stored)) ctx.sliceReadOnly = true;
            if (!de.serverCube)
                if (MemberRef mm = ctx.model.of(stored)) ctx.sliceMembers.add(mm);
        }
    }

    Progress progress;
    // Widened before multiplying, as rows times columns can exceed an int. For 20 by 10 cells the
    // step is 100 / 200 = 0.5.
    const long long cells = static_cast<long long>(lastRow) * lastCol;
    progress.step = cells > 0 ? 100.0 / static_cast<double>(cells) : 100.0;
    QMap<int, QString> lastRowCaption, lastColCaption;
    for (int r = 1; r <= lastRow; ++r) {
        for (int c = 1; c <= lastCol; ++c) {
            progress.show();
            const QString formula = deformat::formulaText(de.coordSheet, r, c).trimmed();
            // No coordinates but a link left over: the grid cell is marked, then its link is
            // cleared, so later passes no longer reach it. The address has to be read before the
            // clearing.
            if (formula.isEmpty()) {
                const QString link = deformat::formulaText(de.hiddenSheet, r, c);
                if (link.isEmpty()) continue;
                const QString address = deformat::linkedAddress(link);
                if (!address.isEmpty()) fill(de.deSheet->Range(address), kInvalidFill);
                de.hiddenSheet->Cells(r, c)->ClearContents();
                continue;
            }
            if (formula.startsWith(QLatin1Char('='))) continue;
            const QString value = deformat::cellText(de.coordSheet, r, c);
            if (!value.contains(deformat::kAxisSeparator)) {
                // Rows 1 to S were already drawn by the slice loop.
                if (r <= ctx.S) continue;
                const bool columnHeader = c > ctx.NR;
                const olap::KMemberRef m = de.theSession->memberByName(value);
                const QString address = deformat::linkedAddress(deformat::formulaText(de.hiddenSheet, r, c));
                if (address.isEmpty() || address == de.nullText) continue;
                const sheet::RangeRef g = de.deSheet->Range(address);
                g->Interior()->setColorIndex(columnHeader ? de.labelColour : de.labelColour2);
                if (m) {
                    // Gives each header row or column its own entry for the last caption. With NCq
                    // = 2 and NSq = 1, rows 2 and 3 give 2 and 1; with NRq = 2, columns 1 and 2
                    // give 1 and 0.
                    const int k = columnHeader ? NCq + NSq + 1 - r : NRq - c;
                    QMap<int, QString>& last = columnHeader ? lastColCaption : lastRowCaption;
                    // A caption equal to the one before it on the same level is not written again:
                    // East, East, West writes the first and third, and the second cell keeps its
                    // content.
                    if (!last.contains(k) || last.value(k) != m->caption()) {
                        g->setValue(Variant(QStringLiteral("'") + m->caption()));
                        last[k] = m->caption();
                    }
                }
                drawn.push_back(g);
                continue;
            }
            // Stopping here leaves out the column fitting and the reading of the links;
            // DrawingScope still restores the screen.
            if (!drawDataCell(r, c, value, ctx, false, drawn)) return;
        }
    }
    if (shell().excelApp) shell().excelApp->setStatusBar(QStringLiteral("Refreshing Data (100%)"));
    fitDrawn(drawn);
    // The edits find their cells by the links the drawing kept.
    ctx.memory->links.read();
}

// Goes over the data cells alone, leaving slice and header cells as they are. An edit calls it
// once its figures are written.
void refreshData(int, int) {
    DataEntryState& de = dataEntry();
    DrawContext ctx;
    ctx.highlightCalcs = deformat::detailsFlag(de.detailSheet, deformat::kHighlightCalcs);
    ctx.highlightParents = deformat::detailsFlag(de.detailSheet, deformat::kHighlightParents);
    // Typing into a parent cell of a local cube can turn this off; the grid then keeps its figures
    // and no query is run.
    if (!de.autoUpdate) return;
    // The layout's own block: a used range would leave out a last row or column whose members
    // were dropped.
    const deformat::LayoutExtent extent = deformat::layoutExtent(de.detailSheet);
    const int lastRow = extent.rows, lastCol = extent.columns;
    // A local cube is queried again so that the cells below are read from a fresh result.
    if (!de.serverCube) RunQuery(de.theCommand->queryText());
    DrawingScope scope;
    ctx.S = deformat::detailsNumber(de.detailSheet, deformat::kSliceDims);
    ctx.NR = deformat::detailsNumber(de.detailSheet, deformat::kRowDims);
    Progress progress;
    const long long cells = static_cast<long long>(lastRow) * lastCol;
    progress.step = cells > 0 ? 100.0 / static_cast<double>(cells) : 100.0;
    std::vector<sheet::RangeRef> drawn;
    for (int r = 1; r <= lastRow; ++r) {
        for (int c = 1; c <= lastCol; ++c) {
            progress.show();
            const QString formula = deformat::formulaText(de.coordSheet, r, c);
            // Only data cells join row and column members with the axis separator, so this test
            // passes over headers, slice rows and empty cells.
            if (!formula.contains(deformat::kAxisSeparator)) continue;
            if (!drawDataCell(r, c, deformat::cellText(de.coordSheet, r, c), ctx, true, drawn)) return;
        }
    }
    if (shell().excelApp) shell().excelApp->setStatusBar(QStringLiteral("Refreshing Data (100%)"));
    fitDrawn(drawn);
}

}  // namespace vt::vtmain
