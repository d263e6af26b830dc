/*
 * Implements a cell range as a list of rectangles on one worksheet, plus a view that decides
 * whether it counts in cells, rows or columns. Navigation methods build new ranges through make
 * and leave the current one alone, while reads look cells and styles up in the sheet at the time
 * of the call. Content writes go through the sheet's writeContents, format changes through its
 * changeStyle, and inserts and deletes through structural edits. Interior, Font and RangeAreas
 * each hold a range and work through it. Many operations use only the first rectangle and others
 * use them all, so that difference matters when changing a method.
 */
#include "sheet/range.h"

#include "sheet/application.h"
#include "sheet/column_fit.h"
#include "sheet/display.h"
#include "sheet/formula.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"

#include <QSet>
#include <algorithm>
#include <set>

namespace vt::sheet {

// A range holds at least one area from construction on. The methods below rely on this when they
// call areas_.front() without a test.
Range::Range(WorksheetRef sheet, AreaList areas, View view)
    : sheet_(std::move(sheet)), areas_(std::move(areas)), view_(view) {
    if (areas_.empty()) refuse(QStringLiteral("A range needs at least one cell."));
}

RangeRef Range::make(WorksheetRef sheet, AreaList areas, View view) {
    return std::make_shared<Range>(std::move(sheet), std::move(areas), view);
}

// A range keeps no validity state of its own; the sheet decides. Methods call this before touching
// the sheet's data.
void Range::check() const { sheet_->check(); }

WorksheetRef Range::Worksheet() const {
    check();
    return sheet_;
}

QString Range::Address() const {
    check();
    return areasAddress(areas_);
}

std::shared_ptr<RangeAreas> Range::Areas() const {
    check();
    // The new range is built without passing the view, so a Rows or Columns view is not carried
    // into the areas object.
    return std::make_shared<RangeAreas>(make(sheet_, areas_));
}

int RangeAreas::Count() const {
    range_->check();
    return static_cast<int>(range_->areas().size());
}

// Indexes run from 1 to Count, so index 1 reads element 0 of the list. The result holds that
// single area.
RangeRef RangeAreas::Item(int index) const {
    range_->check();
    if (index < 1 || index > Count()) raiseError(err::SubscriptOutOfRange);
    return Range::make(range_->sheet(), {range_->areas()[index - 1]});
}

// In a Rows or Columns view only the first area counts; otherwise the cells of the areas are added
// up, and a cell lying in two areas counts twice. For A1:B3 with D1 the answers are 3 rows, 2
// columns or 7 cells.
long long Range::Count() const {
    check();
    if (view_ == View::Rows) return areas_.front().rows();
    if (view_ == View::Columns) return areas_.front().columns();
    long long n = 0;
    for (const Rect& r : areas_) n += r.cellCount();
    return n;
}

RangeRef Range::Item(long long index) const {
    if (view_ == View::Rows) return Rows(static_cast<int>(index));
    if (view_ == View::Columns) return Columns(static_cast<int>(index));
    return Cells(index);
}

// Counts across each row and then down, area by area. With areas A1:B2 and D5, index 3 gives row 1
// + 2 / 2 = 2 and column 1 + 2 % 2 = 1, which is A2.
RangeRef Range::Cells(long long index) const {
    check();
    if (index < 1) refuse(QStringLiteral("Cell index %1 is not valid.").arg(index));
    long long i = index;
    for (const Rect& r : areas_) {
        if (i <= r.cellCount()) {
            const int row = r.r1 + static_cast<int>((i - 1) / r.columns());
            const int col = r.c1 + static_cast<int>((i - 1) % r.columns());
            return make(sheet_, {Rect::cell(row, col)});
        }
        // What remains is the position within the next area: with A1:B2 and D5, index 5 becomes 1
        // and lands on D5.
        i -= r.cellCount();
    }
    // Past the end: counting goes on below the first area, in its columns.
    const Rect& f = areas_.front();
    // This starts again from the full index, not the reduced i. With A1:B2 and D5, index 6 gives
    // row 1 + 5 / 2 = 3 and column 1 + 5 % 2 = 2, so B3. The row stays a long long until it has
    // been compared with kMaxRows, because narrowing first could wrap a huge index into a valid
    // row.
    const long long row = f.r1 + (index - 1) / f.columns();
    const int col = f.c1 + static_cast<int>((index - 1) % f.columns());
    if (row > kMaxRows) refuse(QStringLiteral("Cell index %1 is outside the sheet.").arg(index));
    return make(sheet_, {Rect::cell(static_cast<int>(row), col)});
}

// Positions are relative to the top left of the first area and may lie outside the range; only the
// sheet's edges limit them. From C3, (1, 1) is C3 itself and (0, 0) is B2.
RangeRef Range::Cells(int row, int column) const {
    check();
    const Rect& f = areas_.front();
    const int r = f.r1 + row - 1, c = f.c1 + column - 1;
    if (r < 1 || r > kMaxRows || c < 1 || c > kMaxColumns)
        refuse(QStringLiteral("The cell (%1, %2) is outside the sheet.").arg(row).arg(column));
    return make(sheet_, {Rect::cell(r, c)});
}

int Range::Row() const {
    check();
    return areas_.front().r1;
}

int Range::Column() const {
    check();
    return areas_.front().c1;
}

// The index may run past the last row of the range, down to the end of the sheet, but not above
// its first row. The result keeps the columns of the first area.
RangeRef Range::Rows(int index) const {
    check();
    const Rect& f = areas_.front();
    const int r = f.r1 + index - 1;
    if (index < 1 || r > kMaxRows) refuse(QStringLiteral("Row %1 is outside the sheet.").arg(index));
    return make(sheet_, {Rect{r, f.c1, r, f.c2}});
}

RangeRef Range::Columns(int index) const {
    check();
    const Rect& f = areas_.front();
    const int c = f.c1 + index - 1;
    if (index < 1 || c > kMaxColumns) refuse(QStringLiteral("Column %1 is outside the sheet.").arg(index));
    return make(sheet_, {Rect{f.r1, c, f.r2, c}});
}

RangeRef Range::EntireRow() const {
    check();
    AreaList out;
    // Different areas can widen to the same one: A1 and C1 both become the whole of row 1. That is
    // why they pass through addDistinct and are not simply appended.
    for (const Rect& r : areas_) addDistinct(out, Rect{r.r1, 1, r.r2, kMaxColumns});
    return make(sheet_, out);
}

RangeRef Range::EntireColumn() const {
    check();
    AreaList out;
    for (const Rect& r : areas_) addDistinct(out, Rect{1, r.c1, kMaxRows, r.c2});
    return make(sheet_, out);
}

// Moves every area by the same distance. If one of them would leave the sheet the whole call is
// refused, so no partly moved range is returned.
RangeRef Range::Offset(int rows, int columns) const {
    check();
    AreaList out;
    for (const Rect& r : areas_) {
        Rect m{r.r1 + rows, r.c1 + columns, r.r2 + rows, r.c2 + columns};
        if (m.r1 < 1 || m.c1 < 1 || m.r2 > kMaxRows || m.c2 > kMaxColumns)
            refuse(QStringLiteral("The offset range lies outside the sheet."));
        out.push_back(m);
    }
    return make(sheet_, out);
}

// Only the first area's top left corner is kept; its old size and the other areas play no part. B2
// resized to 3 rows and 2 columns ends at row 2 + 3 - 1 = 4 and column 2 + 2 - 1 = 3, giving
// B2:C4.
RangeRef Range::Resize(int rows, int columns) const {
    check();
    const Rect& f = areas_.front();
    Rect m{f.r1, f.c1, f.r1 + rows - 1, f.c1 + columns - 1};
    if (rows < 1 || columns < 1 || m.r2 > kMaxRows || m.c2 > kMaxColumns)
        refuse(QStringLiteral("The resized range lies outside the sheet."));
    return make(sheet_, {m});
}

void Range::Select() {
    check();
    Application* a = sheet_->app();
    if (a->ActiveSheet() != sheet_) refuse(QStringLiteral("Select method of Range class failed"));
    // Selecting what is already selected ends here, so no selection event is raised for it.
    if (sheet_->selectionAreas() == areas_) return;
    // The selection is stored before the event goes out, so a handler that asks the sheet finds
    // the new one.
    sheet_->setSelectionDirect(areas_, {areas_.front().r1, areas_.front().c1});
    a->raiseSelectionChange(sheet_, make(sheet_, areas_));
}

// Visits empty positions as well as stored cells, and a position in two areas twice. The callback
// cannot stop the walk, so callers that are done early keep a flag and return at once. On whole
// columns this is far more work than a forEach over the stored cells.
void Range::forEachPosition(const std::function<void(int, int)>& f) const {
    for (const Rect& r : areas_)
        for (int row = r.r1; row <= r.r2; ++row)
            for (int col = r.c1; col <= r.c2; ++col) f(row, col);
}

// ---------------------------------------------------------------- contents

namespace {
// Both array dimensions start at 1 whatever the position on the sheet: for B2:C3, cell B2 lands at
// (1, 1) and C3 at (2, 2).
Variant firstAreaArray(const Rect& f, const std::function<Variant(int, int)>& cell) {
    VariantArray a(1, f.rows(), 1, f.columns());
    for (int r = f.r1; r <= f.r2; ++r)
        for (int c = f.c1; c <= f.c2; ++c) a.at(r - f.r1 + 1, c - f.c1 + 1) = cell(r, c);
    return Variant(std::move(a));
}
}  // namespace

// Reads the first area only. A single cell gives a plain value and anything larger an array, so
// callers must expect both shapes.
Variant Range::Value() const {
    check();
    const Rect& f = areas_.front();
    auto value = [&](int r, int c) {
        const Cell* cell = sheet_->cells().find(r, c);
        // A position with no stored cell reads as an empty value.
        return cell ? cell->value : Variant();
    };
    if (f.cellCount() == 1) return value(f.r1, f.c1);
    return firstAreaArray(f, value);
}

// Writes all areas inside one writeContents call. The index runs on from one area to the next and
// does not restart.
void Range::writeEach(const std::function<Variant(int, int, long long)>& valueFor, bool) {
    const Rect& f = areas_.front();
    sheet_->writeContents(areas_, [&]() {
        long long index = 0;
        for (const Rect& r : areas_)
            for (int row = r.r1; row <= r.r2; ++row)
                for (int col = r.c1; col <= r.c2; ++col) {
                    Variant v = valueFor(row, col, index++);
                    // The last two arguments are distances from the first area's corner, also for
                    // cells of later areas. With areas A1 and C5, C5 is written with 4 and 2; they
                    // turn negative for an area above or left of the first.
                    sheet_->putValue(row, col, v, row - f.r1, col - f.c1);
                }
    });
}

// An array fills the first area only, element by element, while a single value goes to every
// position of every area. For formula text the parse result is thrown away: the call is there so
// that a bad formula fails before any cell changes. A lone "=" skips that check.
void Range::setValue(const Variant& v) {
    check();
    if (v.isArray()) {
        const VariantArray& a = v.array();
        const Rect& f = areas_.front();
        sheet_->writeContents({f}, [&]() {
            for (int row = f.r1; row <= f.r2; ++row)
                for (int col = f.c1; col <= f.c2; ++col) {
                    const int i = row - f.r1, j = col - f.c1;
                    Variant x;
                    if (a.dimensions() == 1) {
                        // A one-dimensional array is laid along the first row only. Three elements
                        // put into A1:E2 fill A1:C1, and the other cells keep their contents.
                        if (a.lbound() + j <= a.ubound() && (f.rows() == 1 || i == 0)) x = a.at(a.lbound() + j);
                        else continue;
                    } else if (a.dimensions() == 2) {
                        // Positions beyond the array are skipped, not cleared. Adding the offsets
                        // to the lower bounds lets arrays starting at 0 or at 1 land the same way.
                        if (a.lbound(1) + i > a.ubound(1) || a.lbound(2) + j > a.ubound(2)) continue;
                        x = a.at(a.lbound(1) + i, a.lbound(2) + j);
                    }
                    sheet_->putValue(row, col, x);
                }
        });
        return;
    }
    // A formula is checked before anything is written.
    if (v.isString() && v.toString().startsWith(QLatin1Char('=')) && v.toString().size() > 1)
        parseFormula(v.toString().mid(1), sheet_->formulaEnv());
    writeEach([&](int, int, long long) { return v; }, false);
}

Variant Range::Formula() const {
    check();
    const Rect& f = areas_.front();
    auto text = [&](int r, int c) { return Variant(sheet_->formulaTextAt(r, c)); };
    if (f.cellCount() == 1) return text(f.r1, f.c1);
    return firstAreaArray(f, text);
}

// setValue already recognises text starting with "=", so both setters share one path and one
// syntax check.
void Range::setFormula(const Variant& v) { setValue(v); }

// True only when every position holds a formula. Unlike the format properties, a mixture gives
// false and not Null, and an empty position counts as having no formula.
bool Range::HasFormula() const {
    check();
    bool all = true;
    forEachPosition([&](int r, int c) {
        const Cell* cell = sheet_->cells().find(r, c);
        if (!cell || !cell->formula) all = false;
    });
    return all;
}

// Stores a formula together with a result already known, in the first cell only. The leading "="
// is optional: "=1+1" and "1+1" both reach putFormula as "1+1".
void Range::setFormulaWithResult(const QString& formula, const Variant& cachedResult) {
    check();
    QString text = formula.startsWith(QLatin1Char('=')) ? formula.mid(1) : formula;
    const Rect& f = areas_.front();
    sheet_->writeContents({f}, [&]() { sheet_->putFormula(f.r1, f.c1, text, &cachedResult); }, false);
}

namespace {
// The value every position shares, or Null.
Variant common(const Range& r, const std::function<Variant(int, int)>& of) {
    // The optional separates "nothing read yet" from a first value that is itself empty.
    std::optional<Variant> seen;
    bool differ = false;
    r.forEachPosition([&](int row, int col) {
        // The walk cannot be broken off, so once two values differ the remaining positions pass
        // without being read.
        if (differ) return;
        Variant v = of(row, col);
        if (!seen) seen = v;
        else if (*seen != v) differ = true;
    });
    if (differ || !seen) return Variant::null();
    return *seen;
}
}  // namespace

Variant Range::Text() const {
    check();
    return common(*this, [&](int r, int c) { return Variant(sheet_->textAt(r, c)); });
}

Variant Range::NumberFormat() const {
    check();
    return common(*this, [&](int r, int c) { return Variant(sheet_->styleAt(r, c).numberFormat); });
}

void Range::setNumberFormat(const QString& format) {
    check();
    sheet_->changeStyle(areas_, [&](Style& s) { s.numberFormat = format; });
}

void Range::ClearContents() {
    check();
    sheet_->writeContents(areas_, [&]() {
        // Positions are gathered before any is cleared, because clearing may alter the store that
        // forEach is walking. Only stored cells are visited, which keeps clearing whole columns
        // cheap.
        std::vector<std::pair<int, int>> stored;
        for (const Rect& r : areas_)
            sheet_->cells().forEach(r, [&](int row, int col, const Cell&) { stored.emplace_back(row, col); });
        for (const auto& [row, col] : stored) sheet_->clearContentsAt(row, col);
    });
}

// ---------------------------------------------------------------- formats

InteriorRef Range::Interior() const {
    check();
    // The word class is needed because the member function Interior hides the type of the same
    // name inside Range. The new object gets its own range, so it does not depend on this one
    // staying alive.
    return std::make_shared<class Interior>(make(sheet_, areas_));
}

FontRef Range::Font() const {
    check();
    return std::make_shared<class Font>(make(sheet_, areas_));
}

namespace {
// Gives one answer for the whole range, or Null when positions disagree: with one bold and one
// plain cell, Bold reads as Null.
Variant styleValue(const Range& r, const std::function<Variant(const Style&)>& get) {
    r.check();
    return common(r, [&](int row, int col) { return get(r.sheet()->styleAt(row, col)); });
}
void setStyle(const Range& r, const std::function<void(Style&)>& set) {
    r.check();
    r.sheet()->changeStyle(r.areas(), set);
}
bool isNoFill(int index) { return index == 0 || index == xlNone; }
}  // namespace

Variant Interior::ColorIndex() const {
    return styleValue(*range_, [](const Style& s) { return Variant(s.interiorColorIndex); });
}
void Interior::setColorIndex(int index) {
    // Accepted are the palette positions 1 to 56, the two no-fill values and automatic.
    if (!isNoFill(index) && (index < 1 || index > 56) && index != xlAutomatic)
        refuse(QStringLiteral("Unable to set the ColorIndex property of the Interior class"));
    setStyle(*range_, [&](Style& s) {
        s.interiorColorIndex = index;
        // Colour and pattern are kept in step. Removing the fill also removes the pattern, and
        // colouring a cell without a pattern makes it solid, while a pattern already there is
        // kept.
        if (isNoFill(index)) s.pattern = xlNone;
        else if (s.pattern == xlNone) s.pattern = xlSolid;
    });
}
Variant Interior::Pattern() const {
    return styleValue(*range_, [](const Style& s) { return Variant(s.pattern); });
}
void Interior::setPattern(int pattern) {
    setStyle(*range_, [&](Style& s) { s.pattern = pattern; });
}
Variant Interior::PatternColorIndex() const {
    return styleValue(*range_, [](const Style& s) { return Variant(s.patternColorIndex); });
}
void Interior::setPatternColorIndex(int index) {
    setStyle(*range_, [&](Style& s) { s.patternColorIndex = index; });
}

Variant Font::ColorIndex() const {
    return styleValue(*range_, [](const Style& s) { return Variant(s.fontColorIndex); });
}
void Font::setColorIndex(int index) {
    // Here 0 is accepted next to automatic, but xlNone, which clears a fill, is refused for text.
    if (index != 0 && index != xlAutomatic && (index < 1 || index > 56))
        refuse(QStringLiteral("Unable to set the ColorIndex property of the Font class"));
    setStyle(*range_, [&](Style& s) { s.fontColorIndex = index; });
}
Variant Font::Bold() const {
    return styleValue(*range_, [](const Style& s) { return Variant(s.bold); });
}
void Font::setBold(bool bold) {
    setStyle(*range_, [&](Style& s) { s.bold = bold; });
}
Variant Font::Italic() const {
    return styleValue(*range_, [](const Style& s) { return Variant(s.italic); });
}
void Font::setItalic(bool italic) {
    setStyle(*range_, [&](Style& s) { s.italic = italic; });
}

Variant Range::HorizontalAlignment() const {
    return styleValue(*this, [](const Style& s) { return Variant(s.horizontalAlignment); });
}
void Range::setHorizontalAlignment(int alignment) {
    setStyle(*this, [&](Style& s) { s.horizontalAlignment = alignment; });
}
Variant Range::Locked() const {
    return styleValue(*this, [](const Style& s) { return Variant(s.locked); });
}
void Range::setLocked(bool locked) {
    setStyle(*this, [&](Style& s) { s.locked = locked; });
}

namespace {
// A set makes each column come up once even when areas share it: A1:B1 with B5:C5 gives 1, 2, 3.
std::set<int> columnsOf(const AreaList& areas) {
    std::set<int> cols;
    for (const Rect& r : areas)
        for (int c = r.c1; c <= r.c2; ++c) cols.insert(c);
    return cols;
}
std::set<int> rowsOf(const AreaList& areas) {
    std::set<int> rows;
    for (const Rect& r : areas)
        for (int row = r.r1; row <= r.r2; ++row) rows.insert(row);
    return rows;
}
}  // namespace

// Looks at the first area only, whereas setColumnWidth changes the columns of all areas. Differing
// widths give Null.
Variant Range::ColumnWidth() const {
    check();
    std::optional<double> w;
    for (int c : columnsOf({areas_.front()})) {
        const double x = sheet_->columnWidth(c);
        if (w && *w != x) return Variant::null();
        w = x;
    }
    return *w;
}

void Range::setColumnWidth(double width) {
    check();
    // The limits and the protection are both tested before the first column changes, so a refusal
    // leaves all widths as they were.
    if (width < 0 || width > 255) refuse(QStringLiteral("Unable to set the ColumnWidth property of the Range class"));
    sheet_->requireContentsUnprotected();
    for (int c : columnsOf(areas_)) sheet_->setColumnWidthDirect(c, width);
    sheet_->workbook()->setSaved(false);
}

Variant Range::RowHeight() const {
    check();
    const Rect& f = areas_.front();
    const double h = sheet_->rowHeight(f.r1);
    for (int r = f.r1; r <= f.r2; ++r)
        if (sheet_->rowHeight(r) != h) return Variant::null();
    return h;
}

void Range::setRowHeight(double height) {
    check();
    if (height < 0 || height > 409) refuse(QStringLiteral("Unable to set the RowHeight property of the Range class"));
    sheet_->requireContentsUnprotected();
    // As with columns, the set covers all areas and takes each row once, though RowHeight reads
    // back only the first area.
    for (int r : rowsOf(areas_)) sheet_->setRowHeightDirect(r, height);
    sheet_->workbook()->setSaved(false);
}

void Range::AutoFit() {
    check();
    sheet_->requireContentsUnprotected();
    for (const Rect& area : areas_) fitColumnWidths(*sheet_, area);
}

// ---------------------------------------------------------------- comments

CommentRef Range::Comment() const {
    check();
    return sheet_->commentAt(areas_.front().r1, areas_.front().c1);
}

// However large the range, the comment goes to the top left cell of the first area, the same cell
// Comment reads.
CommentRef Range::AddComment(const QString& text) {
    check();
    return sheet_->addComment(areas_.front().r1, areas_.front().c1, text);
}

void Range::ClearComments() {
    check();
    // Comments are collected first because removing one while looping over the sheet's list would
    // disturb the loop.
    std::vector<CommentRef> gone;
    for (const auto& [pos, c] : sheet_->comments())
        for (const Rect& r : areas_)
            if (r.contains(pos.first, pos.second)) {
                gone.push_back(c);
                // Stops at the first area that contains the comment, so overlapping areas do not
                // list it twice.
                break;
            }
    // With nothing to remove the call ends before the protection test, so it succeeds even on a
    // protected sheet.
    if (gone.empty()) return;
    sheet_->requireDrawingUnprotected();
    for (const CommentRef& c : gone) sheet_->removeComment(c);
}

// ---------------------------------------------------------------- SpecialCells, Find

RangeRef Range::SpecialCells(int Type, std::optional<int> Value) const {
    check();
    // Value is a set of flags that can be combined; leaving it out accepts all four kinds of
    // value.
    const int flags = Value.value_or(xlNumbers | xlTextValues | xlLogical | xlErrors);
    auto used = sheet_->cells().extent();
    // The set drops cells found twice through overlapping areas and keeps the rest ordered by row,
    // then column.
    std::set<std::pair<int, int>> found;
    auto kindOf = [](const Variant& v) {
        if (v.isError()) return xlErrors;
        if (v.isBool()) return xlLogical;
        if (v.isString()) return xlTextValues;
        // Whatever is not an error, a logical value or text counts as a number.
        return xlNumbers;
    };
    switch (Type) {
    case xlCellTypeConstants:
    case xlCellTypeFormulas:
        for (const Rect& r : areas_)
            sheet_->cells().forEach(r, [&](int row, int col, const Cell& cell) {
                if (!cell.hasContent()) return;
                const bool isFormula = cell.formula != nullptr;
                if (isFormula != (Type == xlCellTypeFormulas)) return;
                if (kindOf(cell.value) & flags) found.insert({row, col});
            });
        break;
    case xlCellTypeBlanks:
        // Blanks are sought only within the extent of the stored cells, so asking for a whole
        // column does not return every row down to the end of the sheet. On a sheet without stored
        // cells nothing is found.
        if (used)
            for (const Rect& r : intersectAreas(areas_, {*used}))
                for (int row = r.r1; row <= r.r2; ++row)
                    for (int col = r.c1; col <= r.c2; ++col) {
                        const Cell* cell = sheet_->cells().find(row, col);
                        // A stored cell without contents counts as blank, just like a position
                        // that was never stored.
                        if (!cell || !cell->hasContent()) found.insert({row, col});
                    }
        break;
    case xlCellTypeLastCell: {
        // This type ignores the range it is called on and gives the bottom right cell of the
        // sheet's used range.
        auto u = sheet_->UsedRange()->areas().front();
        found.insert({u.r2, u.c2});
        break;
    }
    default:
        refuse(QStringLiteral("SpecialCells type %1 is not supported.").arg(Type));
    }
    // A range cannot be empty, so finding nothing has to be a refusal and not an empty result.
    if (found.empty()) refuse(QStringLiteral("No cells were found."));
    return make(sheet_, cellsToAreas(std::vector<std::pair<int, int>>(found.begin(), found.end())));
}

namespace {
// An empty cell text never matches, even when the search text is empty too. With a partial match,
// an empty search text matches every cell that has some text.
bool matches(const QString& cellText, const QString& what, int lookAt) {
    if (cellText.isEmpty()) return false;
    if (lookAt == xlWhole) return cellText.compare(what, Qt::CaseInsensitive) == 0;
    return cellText.contains(what, Qt::CaseInsensitive);
}
}  // namespace

// Returns the first hit after the given position, going back to the first hit at the end. With
// hits A1, B2 and A5 in A1:B5, the search after B2 gives A5 and after A5 gives A1. It depends on
// forEach visiting cells row by row.
std::optional<std::pair<int, int>> Range::nextMatch(const QString& what, int lookIn, int lookAt, int afterRow,
                                                    int afterColumn) const {
    // Positions in enumeration order: (area, row, column).
    struct Hit {
        size_t area;
        int row, col;
    };
    std::vector<Hit> hits;
    for (size_t i = 0; i < areas_.size(); ++i)
        sheet_->cells().forEach(areas_[i], [&](int row, int col, const Cell& cell) {
            if (!cell.hasContent()) return;
            // Searching in values compares the displayed text, so the number format affects what
            // is found.
            const QString t = lookIn == xlValues ? sheet_->textAt(row, col) : sheet_->formulaTextAt(row, col);
            if (matches(t, what, lookAt)) hits.push_back({i, row, col});
        });
    if (hits.empty()) return std::nullopt;
    // The size of the list serves as "not in any area"; the search then begins at the first hit.
    size_t afterArea = areas_.size();
    for (size_t i = 0; i < areas_.size(); ++i)
        if (areas_[i].contains(afterRow, afterColumn)) {
            afterArea = i;
            break;
        }
    if (afterArea == areas_.size()) return std::make_pair(hits.front().row, hits.front().col);
    for (const Hit& h : hits) {
        // The comparison is strict, so the starting cell itself is passed over here and comes up
        // only after the search has gone round. If it is the sole hit, the return below yields it
        // again.
        if (h.area > afterArea || (h.area == afterArea && (h.row > afterRow || (h.row == afterRow && h.col > afterColumn))))
            return std::make_pair(h.row, h.col);
    }
    return std::make_pair(hits.front().row, hits.front().col);
}

RangeRef Range::Find(const Variant& What, const RangeRef& After, int LookIn, int LookAt) const {
    check();
    const QString what = What.isNumber() ? generalNumberText(What.toDouble(), 20) : What.toString();
    // The search is remembered on the sheet even if nothing is found, so FindNext can repeat it
    // from any range of that sheet, and a later Find replaces it.
    sheet_->lastFind = {Variant(what), LookIn, LookAt, true};
    // Without After the search starts behind the first cell, which is therefore examined last.
    int ar = areas_.front().r1, ac = areas_.front().c1;
    if (After) {
        After->check();
        ar = After->areas().front().r1;
        ac = After->areas().front().c1;
    }
    auto m = nextMatch(what, LookIn, LookAt, ar, ac);
    if (!m) return nullptr;
    return make(sheet_, {Rect::cell(m->first, m->second)});
}

RangeRef Range::FindNext(const RangeRef& After) const {
    check();
    // Returns null if no Find has run on this sheet. Otherwise the search goes round as long as a
    // match exists, so a caller's loop must stop when it meets its first hit again and not wait
    // for null.
    if (!sheet_->lastFind.set) return nullptr;
    const auto& f = sheet_->lastFind;
    int ar = areas_.front().r1, ac = areas_.front().c1;
    if (After) {
        After->check();
        ar = After->areas().front().r1;
        ac = After->areas().front().c1;
    }
    auto m = nextMatch(f.what.toString(), f.lookIn, f.lookAt, ar, ac);
    if (!m) return nullptr;
    return make(sheet_, {Rect::cell(m->first, m->second)});
}

// ---------------------------------------------------------------- Copy, paste, delete, insert

void Range::Copy() {
    check();
    // Only the range is handed over, no values. PasteSpecial reads the cells when it runs, so
    // changes made in between are pasted too.
    sheet_->app()->setCopySource(make(sheet_, areas_));
}

void Range::PasteSpecial(int Paste) {
    check();
    if (Paste != xlPasteValues) refuse(QStringLiteral("Only values can be pasted."));
    RangeRef source = sheet_->app()->copySource();
    if (!source) refuse(QStringLiteral("PasteSpecial method of Range class failed"));
    source->check();
    const Rect& s = source->areas().front();
    const Rect& d = areas_.front();
    // The size comes from the first copied area and only the top left corner from the destination.
    // Copying A1:B2 and pasting onto D4:Z9 fills rows 4 to 5 and columns 4 to 5, that is D4:E5.
    const Rect target{d.r1, d.c1, d.r1 + s.rows() - 1, d.c1 + s.columns() - 1};
    if (target.r2 > kMaxRows || target.c2 > kMaxColumns) refuse(QStringLiteral("The paste area lies outside the sheet."));
    // Values first, so that pasting onto the copied cells reads them before they change.
    std::vector<Variant> values;
    // Values are stored row by row, and the writing loop below must run in the same order because
    // it matches them by a running index.
    for (int r = s.r1; r <= s.r2; ++r)
        for (int c = s.c1; c <= s.c2; ++c) {
            const Cell* cell = source->sheet()->cells().find(r, c);
            values.push_back(cell ? cell->value : Variant());
        }
    sheet_->writeContents({target}, [&]() {
        size_t i = 0;
        for (int r = target.r1; r <= target.r2; ++r)
            for (int c = target.c1; c <= target.c2; ++c) {
                const Variant& v = values[i++];
                // An empty source cell clears its target; it does not leave the old contents
                // standing.
                if (v.isEmpty()) {
                    sheet_->clearContentsAt(r, c);
                    continue;
                }
                Cell& cell = sheet_->cellForWrite(r, c);
                // The value is placed directly and does not pass through putValue, so pasted text
                // is not read as a typed entry. Any formula of the target cell is dropped.
                cell.value = v;
                cell.formula.reset();
                // The prefix marks text that would turn into something else if typed. If the entry
                // parser reads the text "12" as a number, the two differ and the mark is set.
                cell.prefix = v.isString() && parseTypedEntry(v.toString()).value != v;
                sheet_->noteFormula(r, c, false);
            }
    });
}

void Range::Delete(std::optional<int> Shift) {
    check();
    sheet_->requireContentsUnprotected();
    std::vector<StructuralEdit> edits;
    for (const Rect& r : areas_) {
        // Whole rows always close upwards and whole columns to the left, whatever Shift says.
        // Other areas follow Shift, which defaults to up. All areas are sorted out before the
        // first edit, so an unsupported Shift leaves the sheet unchanged.
        if (r.wholeRows()) edits.push_back({StructuralEdit::DeleteShiftUp, r});
        else if (r.wholeColumns()) edits.push_back({StructuralEdit::DeleteShiftLeft, r});
        else if (Shift.value_or(xlUp) == xlToLeft) edits.push_back({StructuralEdit::DeleteShiftLeft, r});
        else if (Shift.value_or(xlUp) == xlUp) edits.push_back({StructuralEdit::DeleteShiftUp, r});
        else refuse(QStringLiteral("Delete method of Range class failed"));
    }
    // Bottom and right areas first, so that the others stay where they are.
    std::sort(edits.begin(), edits.end(), [](const StructuralEdit& a, const StructuralEdit& b) {
        // Comparing b with a sorts in descending order. When rows 2 and 5 are deleted, row 5 must
        // go first; deleting row 2 first would move it to row 4 and the second edit would hit the
        // wrong row.
        return std::tie(b.region.r1, b.region.c1) < std::tie(a.region.r1, a.region.c1);
    });
    for (const StructuralEdit& e : edits) sheet_->applyStructuralEdit(e);
    Application* a = sheet_->app();
    sheet_->workbook()->setSaved(false);
    a->clearUndo();
    a->contentsChanged();
    // The event comes last, after the edits and the bookkeeping. Its range carries the original
    // addresses, which now hold whatever moved into them.
    a->raiseSheetChange(sheet_, make(sheet_, areas_));
}

void Range::Insert(std::optional<int> Shift) {
    check();
    sheet_->requireContentsUnprotected();
    std::vector<StructuralEdit> edits;
    for (const Rect& r : areas_) {
        // Down is the default, and whole rows move down even if Shift asks for right. Whole
        // columns always move right.
        StructuralEdit e{StructuralEdit::InsertShiftDown, r};
        if (r.wholeColumns() || (!r.wholeRows() && Shift.value_or(xlDown) == xlToRight))
            e.kind = StructuralEdit::InsertShiftRight;
        // Nothing may be pushed off the sheet.
        const Rect edge = e.kind == StructuralEdit::InsertShiftDown
                              ? Rect{kMaxRows - r.rows() + 1, r.c1, kMaxRows, r.c2}
                              : Rect{r.r1, kMaxColumns - r.columns() + 1, r.r2, kMaxColumns};
        bool occupied = false;
        // Only contents block the insert; a cell stored without contents does not. Every area is
        // tested before the first edit is applied.
        sheet_->cells().forEach(edge, [&](int, int, const Cell& c) { occupied = occupied || c.hasContent(); });
        if (occupied) refuse(QStringLiteral("Cells with contents would be pushed off the sheet."));
        edits.push_back(e);
    }
    std::sort(edits.begin(), edits.end(), [](const StructuralEdit& a, const StructuralEdit& b) {
        // Descending order again: inserting one row at 2 before handling row 5 would push the
        // cells meant by the second area down to row 6.
        return std::tie(b.region.r1, b.region.c1) < std::tie(a.region.r1, a.region.c1);
    });
    for (const StructuralEdit& e : edits) sheet_->applyStructuralEdit(e);
    Application* a = sheet_->app();
    sheet_->workbook()->setSaved(false);
    a->clearUndo();
    a->contentsChanged();
    a->raiseSheetChange(sheet_, make(sheet_, areas_));
}

}  // namespace vt::sheet
