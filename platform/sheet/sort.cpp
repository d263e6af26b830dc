/*
 * Sorts the rows of one rectangular area by a key column and puts them back as a single write of
 * contents. sortRows settles the area first: a lone cell grows to its block through currentRegion,
 * and the result is cut to the sheet's filled extent. It then orders row indexes rather than
 * cells, copies the cells aside, and rewrites each row from that copy inside writeContents. The
 * copy has to be complete before the first write, since the rows written are also the rows read.
 */
#include "sheet/sort.h"

#include "runtime/variant.h"
#include "sheet/constants.h"
#include "sheet/range.h"
#include "sheet/worksheet.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace vt::sheet {

namespace {

bool filled(Worksheet& ws, int row, int column) {
    const Cell* cell = ws.cells().find(row, column);
    return cell && cell->hasContent();
}

// The block of filled cells around a cell: grown while a cell next to it (corners included) is filled.
Rect currentRegion(Worksheet& ws, Rect r) {
    // A side that has grown can bring new cells next to the other sides, so passes repeat until
    // none finds content. From B2 with only C3 filled besides, the test below reaches the corner
    // and takes row 3, then the test to the right takes column C, giving B2:C3.
    for (bool grown = true; grown;) {
        grown = false;
        auto anyFilled = [&](int r1, int c1, int r2, int c2) {
            // An edge off the sheet counts as empty, which keeps the block within the sheet and
            // lets the loop end.
            if (r1 < 1 || c1 < 1 || r2 > kMaxRows || c2 > kMaxColumns) return false;
            bool found = false;
            ws.cells().forEach(Rect{r1, c1, r2, c2}, [&](int, int, const Cell& cell) { found = found || cell.hasContent(); });
            return found;
        };
        const int top = std::max(1, r.r1 - 1), bottom = std::min(kMaxRows, r.r2 + 1);
        const int left = std::max(1, r.c1 - 1), right = std::min(kMaxColumns, r.c2 + 1);
        if (anyFilled(r.r1 - 1, left, r.r1 - 1, right)) --r.r1, grown = true;
        if (anyFilled(r.r2 + 1, left, r.r2 + 1, right)) ++r.r2, grown = true;
        if (anyFilled(top, r.c1 - 1, bottom, r.c1 - 1)) --r.c1, grown = true;
        if (anyFilled(top, r.c2 + 1, bottom, r.c2 + 1)) ++r.c2, grown = true;
    }
    return r;
}

// Kind order of sorted values; empty cells are placed apart.
int rank(const Variant& v) {
    if (v.isNumber() || v.isDate()) return 0;
    if (v.isString()) return 1;
    if (v.isBool()) return 2;
    return 3;
}

// Negative, zero or positive as a comes before, with or after b in ascending order.
int compareValues(const Variant& a, const Variant& b) {
    const int ra = rank(a), rb = rank(b);
    // Kinds never compare by content, so the number 5 precedes the text "10". Two values of the
    // last kind tie and keep their order.
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 0) {
        const double x = a.isDate() ? a.toDate().serial : a.toDouble(), y = b.isDate() ? b.toDate().serial : b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (ra == 1) return a.toString().compare(b.toString(), Qt::CaseInsensitive);
    if (ra == 2) return static_cast<int>(a.toBool()) - static_cast<int>(b.toBool());
    return 0;
}

struct RowCell {
    bool stored = false;
    Cell cell;
    QString formula;  // without "="
};

}  // namespace

void sortRows(const RangeRef& range, bool descending) {
    range->check();
    if (range->areas().size() != 1) refuse(QStringLiteral("That command cannot be used on multiple selections."));
    const WorksheetRef& ws = range->sheet();
    ws->requireContentsUnprotected();
    Rect r = range->areas().front();
    const auto [activeRow, activeColumn] = ws->activeCell();
    // Chosen before a single cell grows to its block, so the key stays that cell's own column even
    // when the block extends further left.
    const int key = activeColumn >= r.c1 && activeColumn <= r.c2 ? activeColumn : r.c1;
    if (r.cellCount() == 1) {
        if (!filled(*ws, r.r1, r.c1)) return;
        r = currentRegion(*ws, r);
        // A heading row: only texts, over a key cell that is not text.
        bool heading = r.rows() > 1;
        for (int c = r.c1; c <= r.c2 && heading; ++c)
            if (const Cell* cell = ws->cells().find(r.r1, c); cell && cell->hasContent() && !ws->valueAt(r.r1, c).isString())
                heading = false;
        // The row below exists here, because heading starts out true only for a block of more than
        // one row.
        if (heading && ws->valueAt(r.r1 + 1, key).isString()) heading = false;
        if (heading) ++r.r1;
    }
    // Sort no further than the sheet's filled rows (a whole column selected).
    const auto extent = ws->cells().extent();
    if (!extent) return;
    // With column A selected and the last filled row 20, r2 drops from 65536 to 20.
    r.r2 = std::min(r.r2, extent->r2);
    r.c2 = std::min(r.c2, extent->c2);
    if (r.r2 <= r.r1 || r.c2 < r.c1) return;

    const int rows = r.rows();
    std::vector<Variant> keys(rows);
    for (int i = 0; i < rows; ++i) keys[i] = ws->valueAt(r.r1 + i, key);
    std::vector<int> order(rows);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        // Tested before the direction is applied, so descending order does not bring empty keys to
        // the top.
        const bool ea = keys[a].isEmpty(), eb = keys[b].isEmpty();
        if (ea || eb) return !ea && eb;
        const int c = compareValues(keys[a], keys[b]);
        // Strict in both directions: equal keys compare false either way, so stable_sort leaves
        // them in sheet order.
        return descending ? c > 0 : c < 0;
    });

    std::vector<std::vector<RowCell>> taken(rows);
    for (int i = 0; i < rows; ++i)
        for (int c = r.c1; c <= r.c2; ++c) {
            // Positions without a stored cell get an entry too, so column c is found at index c -
            // r.c1.
            RowCell item;
            if (const Cell* cell = ws->cells().find(r.r1 + i, c)) {
                item.stored = true;
                item.cell = *cell;
                if (cell->formula) item.formula = ws->formulaTextAt(r.r1 + i, c).mid(1);
            }
            taken[i].push_back(item);
        }
    ws->writeContents({r}, [&]() {
        for (int i = 0; i < rows; ++i) {
            const int row = r.r1 + i, from = order[i];
            for (int c = r.c1; c <= r.c2; ++c) {
                const RowCell& item = taken[from][c - r.c1];
                // The target is emptied even when nothing moves into it; otherwise its old cell
                // would remain beside the arriving row.
                ws->clearContentsAt(row, c);
                ws->cells().erase(row, c);
                if (!item.stored) continue;
                // The shift is the distance moved in rows: a row going from index 4 to index 1
                // passes -3.
                if (!item.formula.isEmpty()) ws->putFormula(row, c, item.formula, nullptr, i - from, 0);
                Cell& cell = ws->cellForWrite(row, c);
                cell.style = item.cell.style;
                // Only constants take the saved value and prefix; a formula cell keeps what
                // putFormula left in it.
                if (item.formula.isEmpty()) {
                    cell.value = item.cell.value;
                    cell.prefix = item.cell.prefix;
                }
            }
        }
    });
}

}  // namespace vt::sheet
