/*
 * Writes a range to the clipboard as tab-separated text and pastes it back by one of two ways.
 * Copying also hands the application the range and the very same text. Pasting compares the
 * clipboard with that text: if they match, the contents are taken from the source cells as they
 * are at that moment, otherwise the text is split into fields and set as values.
 */
#include "sheet/clipboard.h"

#include "runtime/variant.h"
#include "sheet/application.h"
#include "sheet/constants.h"
#include "sheet/delimited.h"
#include "sheet/display.h"
#include "sheet/range.h"
#include "sheet/worksheet.h"

#include <algorithm>
#include <vector>

namespace vt::sheet {

namespace {

// The range's one area, its bottom and right cut back to the sheet's used cells (a whole column
// copies what it holds, not 65,536 empty lines).
Rect copiedArea(const RangeRef& range) {
    if (range->areas().size() != 1) refuse(QStringLiteral("That command cannot be used on multiple selections."));
    Rect r = range->areas().front();
    const auto extent = range->sheet()->cells().extent();
    // A whole column on a sheet used down to row 20 is cut to rows 1 to 20. A range starting
    // beyond the used cells, or on an empty sheet, keeps its first row and column, so the result
    // is never empty.
    const int lastRow = extent ? extent->r2 : r.r1, lastColumn = extent ? extent->c2 : r.c1;
    r.r2 = std::max(r.r1, std::min(r.r2, lastRow));
    r.c2 = std::max(r.c1, std::min(r.c2, lastColumn));
    return r;
}

struct CopiedCell {
    Variant value;
    QString formula;  // without "="; empty for a constant
    bool prefix = false;
};

void pasteCopied(Application& app, const WorksheetRef& ws, const Rect& at) {
    const RangeRef source = app.copySource();
    const WorksheetRef& from = source->sheet();
    const Rect s = source->areas().front();
    // The size comes from the source, whatever the destination's size: 3 rows by 2 columns pasted
    // at row 5, column 4 fill rows 5 to 7 and columns 4 to 5.
    const Rect t{at.r1, at.c1, at.r1 + s.rows() - 1, at.c1 + s.columns() - 1};
    if (t.r2 > kMaxRows || t.c2 > kMaxColumns) refuse(QStringLiteral("The paste area lies outside the sheet."));
    const bool cut = app.cutPending();
    // All contents are gathered before anything is written, since the target may overlap the
    // source and a cut empties it.
    std::vector<CopiedCell> cells;
    for (int r = s.r1; r <= s.r2; ++r)
        for (int c = s.c1; c <= s.c2; ++c) {
            CopiedCell item;
            if (const Cell* cell = from->cells().find(r, c)) {
                item.value = cell->value;
                item.prefix = cell->prefix;
                if (cell->formula) item.formula = from->formulaTextAt(r, c).mid(1);
            }
            cells.push_back(item);
        }
    const bool sameSheet = from == ws;
    // For a cut within one sheet the source area belongs to the same write, so emptying and
    // filling are one action.
    AreaList target{t};
    if (cut && sameSheet) target.push_back(s);
    Range::make(ws, {t})->Select();
    // Moved (cut) formulas keep their references; copied ones move them with the cells.
    const int dr = cut ? 0 : t.r1 - s.r1, dc = cut ? 0 : t.c1 - s.c1;
    ws->writeContents(target, [&]() {
        // Emptying comes first; done after the filling, it would wipe pasted cells where the two
        // areas overlap.
        if (cut && sameSheet)
            for (int r = s.r1; r <= s.r2; ++r)
                for (int c = s.c1; c <= s.c2; ++c) ws->clearContentsAt(r, c);
        // Both loops run row by row, left to right, as the gathering did, so i stays in step with
        // the target cell.
        size_t i = 0;
        for (int r = t.r1; r <= t.r2; ++r)
            for (int c = t.c1; c <= t.c2; ++c) {
                const CopiedCell& item = cells[i++];
                if (!item.formula.isEmpty()) {
                    ws->putFormula(r, c, item.formula, nullptr, dr, dc);
                } else if (item.value.isEmpty()) {
                    ws->clearContentsAt(r, c);
                } else {
                    Cell& cell = ws->cellForWrite(r, c);
                    cell.value = item.value;
                    cell.formula.reset();
                    cell.prefix = item.prefix;
                    ws->noteFormula(r, c, false);
                }
            }
    });
    // The other sheet is emptied only after the target is written, so an exception from that write
    // leaves the source untouched.
    if (cut && !sameSheet) from->writeContents({s}, [&]() {
        for (int r = s.r1; r <= s.r2; ++r)
            for (int c = s.c1; c <= s.c2; ++c) from->clearContentsAt(r, c);
    });
    // The source is empty now, and pasting from it again would bring only blanks.
    if (cut) app.setCopySource(nullptr);
}

}  // namespace

QString cellsAsText(const RangeRef& range) {
    range->check();
    const Rect r = copiedArea(range);
    Worksheet& ws = *range->sheet();
    std::vector<QStringList> rows;
    for (int row = r.r1; row <= r.r2; ++row) {
        QStringList fields;
        for (int column = r.c1; column <= r.c2; ++column) {
            const Variant v = ws.valueAt(row, column);
            fields << (v.isEmpty() ? QString() : displayTextUnlimited(v, ws.styleAt(row, column).numberFormat));
        }
        rows.push_back(fields);
    }
    return joinDelimited(rows, QLatin1Char('\t'));
}

void copyCells(Application& app, const RangeRef& range, bool cut) {
    range->check();
    const Rect r = copiedArea(range);
    // The trimmed area is what gets remembered, so a later paste covers the same cells as the
    // text; trimming it again in cellsAsText changes nothing.
    const RangeRef copied = Range::make(range->sheet(), {r});
    // Cut cells are emptied by the paste: refused now where the person may not change them.
    if (cut && app.personActing()) range->sheet()->requireUnlocked({r});
    const QString text = cellsAsText(copied);
    app.clipboard().setText(text);
    app.setCopySource(copied, text, cut);
}

void pasteCells(Application& app, const RangeRef& destination) {
    destination->check();
    const WorksheetRef& ws = destination->sheet();
    const Rect& at = destination->areas().front();
    const QString text = app.clipboard().text();
    const RangeRef source = app.copySource();
    // The exact way reads the source cells, so their sheet must still exist, and the clipboard
    // must still hold the text that copying put there.
    if (source && source->sheet()->alive() && !app.copiedText().isEmpty() && text == app.copiedText()) {
        pasteCopied(app, ws, at);
        return;
    }
    // Text of another program (or changed since): each field as the person types it.
    const std::vector<QStringList> block = parseDelimited(text, QLatin1Char('\t'));
    if (block.empty()) return;
    int columns = 0;
    // Lines may differ in length and the longest sets the width: lines of 2 and 3 fields make a
    // block 3 columns wide.
    for (const QStringList& row : block) columns = std::max(columns, static_cast<int>(row.size()));
    const int rows = static_cast<int>(block.size());
    if (at.r1 + rows - 1 > kMaxRows || at.c1 + columns - 1 > kMaxColumns)
        refuse(QStringLiteral("The paste area lies outside the sheet."));
    // The array's bounds start at 1 while the parsed lines count from 0, hence the + 1 on both
    // indexes.
    VariantArray a(1, rows, 1, columns);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < block[i].size(); ++j) a.at(i + 1, j + 1) = block[i][j];
    const RangeRef target = Range::make(ws, {Rect{at.r1, at.c1, at.r1 + rows - 1, at.c1 + columns - 1}});
    target->Select();
    target->setValue(Variant(a));
}

}  // namespace vt::sheet
