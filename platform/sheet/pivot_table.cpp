// Pivot tables: the table, its drawing as cells, and the collections of a worksheet.

#include "sheet/pivot.h"

#include "runtime/watcher.h"
#include "sheet/application.h"
#include "sheet/chart.h"
#include "sheet/column_fit.h"
#include "sheet/pivot_draw.h"
#include "sheet/pivot_layout.h"
#include "sheet/pivot_source.h"
#include "sheet/prompts.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"

#include <algorithm>

namespace vt::sheet {

// ---------------------------------------------------------------- PivotLayout

std::vector<int>& PivotLayout::list(int orientation) {
    // Any other orientation is refused, xlHidden among them: a field that is not placed has no
    // list.
    switch (orientation) {
    case xlRowField: return rows;
    case xlColumnField: return columns;
    case xlPageField: return pages;
    case xlDataField: return data;
    default: refuse();
    }
}

// The cast is sound because the other overload only picks a vector and changes nothing; the switch
// is thus written once.
const std::vector<int>& PivotLayout::list(int orientation) const { return const_cast<PivotLayout*>(this)->list(orientation); }

// The first list that holds the field decides, so a field should stand in one list at most; call
// remove before placing it elsewhere.
int PivotLayout::orientationOf(int field) const {
    for (int o : {xlRowField, xlColumnField, xlPageField, xlDataField}) {
        const auto& l = list(o);
        if (std::find(l.begin(), l.end(), field) != l.end()) return o;
    }
    return xlHidden;
}

int PivotLayout::positionOf(int field) const {
    const int o = orientationOf(field);
    // Tested before list is called, which would refuse xlHidden. With rows {4, 7}, field 7 is
    // found at offset 1 and has position 2.
    if (o == xlHidden) return 0;
    const auto& l = list(o);
    return static_cast<int>(std::find(l.begin(), l.end(), field) - l.begin()) + 1;
}

// Later fields close the gap: with rows {4, 7, 9}, removing 7 moves 9 from position 3 to 2. A
// field that is not placed changes nothing.
void PivotLayout::remove(int field) {
    for (auto* l : {&rows, &columns, &pages, &data}) std::erase(*l, field);
}

// The array's bounds are 1 to 1, so its only element is at index 1, not 0.
Variant arrayOf(const QString& text) {
    VariantArray a(1, 1);
    a.at(1) = text;
    return Variant(std::move(a));
}

// ---------------------------------------------------------------- PivotTables

int PivotTables::Count() const {
    sheet_->check();
    return static_cast<int>(sheet_->pivotTableList().size());
}

PivotTableRef PivotTables::Item(int index) const {
    sheet_->check();
    const auto& list = sheet_->pivotTableList();
    // Indexes count from 1: with two tables 1 and 2 are valid, while 0 and 3 are refused.
    if (index < 1 || index > static_cast<int>(list.size())) refuse(QStringLiteral("Unable to get the PivotTables property."));
    return list[index - 1];
}

PivotTableRef PivotTables::Item(const QString& name) const {
    sheet_->check();
    for (const PivotTableRef& t : sheet_->pivotTableList())
        if (t->Name().compare(name, Qt::CaseInsensitive) == 0) return t;
    refuse(QStringLiteral("Unable to get the PivotTables property."));
}

std::shared_ptr<class PivotTables> Worksheet::PivotTables() {
    check();
    // The collection reads the sheet's list at each call, so a new one each time loses nothing.
    // The word class is needed because this method hides the type of the same name.
    return std::make_shared<class PivotTables>(self());
}

// ---------------------------------------------------------------- PivotTable

PivotTable::PivotTable(std::weak_ptr<Worksheet> sheet, PivotCacheRef cache, QString name, int row, int column)
    : sheet_(std::move(sheet)), cache_(std::move(cache)), name_(std::move(name)), row_(row), column_(column),
      layout_(std::make_unique<PivotLayout>()), drawing_(std::make_unique<PivotDrawing>()) {
    // A table not yet drawn already claims its destination cell: the overlap test in another
    // table's draw counts this area.
    drawing_->area = Rect::cell(row, column);
}

// Defined here, where PivotLayout and PivotDrawing are complete types, as deleting them through
// their unique_ptr requires.
PivotTable::~PivotTable() = default;

// A table is stale once it is no longer alive or its sheet is gone; the sheet then makes its own
// check.
void PivotTable::check() const {
    const WorksheetRef ws = sheet_.lock();
    if (!alive_ || !ws) raiseStale();
    ws->check();
}

Worksheet& PivotTable::sheet() const {
    check();
    return *sheet_.lock();
}

QString PivotTable::Name() const {
    check();
    return name_;
}

WorksheetRef PivotTable::Parent() const {
    check();
    return sheet_.lock();
}

PivotCacheRef PivotTable::PivotCache() const {
    check();
    return cache_;
}

bool PivotTable::RowGrand() const {
    check();
    return layout_->rowGrand;
}

void PivotTable::setRowGrand(bool on) {
    change([&](PivotLayout& l) { l.rowGrand = on; });
}

bool PivotTable::ColumnGrand() const {
    check();
    return layout_->columnGrand;
}

void PivotTable::setColumnGrand(bool on) {
    change([&](PivotLayout& l) { l.columnGrand = on; });
}

bool PivotTable::ManualUpdate() const {
    check();
    return layout_->manualUpdate;
}

// Only the step from on to off draws, once for all the edits gathered meanwhile. If that drawing
// fails the flag goes back on and the edits stay, so the caller can correct the layout and try
// again.
void PivotTable::setManualUpdate(bool on) {
    check();
    const bool was = layout_->manualUpdate;
    layout_->manualUpdate = on;
    if (on || !was) return;
    try {
        draw();
    } catch (...) {
        layout_->manualUpdate = was;
        throw;
    }
}

void PivotTable::Format(int format) {
    check();
    if (Watcher* w = watcher()) w->pivotFormatting();
    // The range leaves out -1, so once a format is set the layout cannot return to "none applied"
    // through this method.
    if (format < xlReport1 || format > xlPTNone) refuse(QStringLiteral("Unable to get the Format property of the PivotTable class."));
    change([&](PivotLayout& l) { l.format = format; });
}

RangeRef PivotTable::TableRange2() const {
    check();
    return Range::make(sheet_.lock(), {drawing_->area});
}

// Draws even while ManualUpdate is on. A failure raises, so the result is never false.
bool PivotTable::RefreshTable() {
    check();
    draw();
    return true;
}

// Replaces only the record of where things stand; no cell of the sheet is touched.
void PivotTable::restoreDrawing(const PivotDrawing& drawing) { *drawing_ = drawing; }

// The path for layout edits: apply the edit, draw, and put the old layout back if drawing fails,
// so that layout and cells keep matching. While ManualUpdate is on the edit is just stored, and a
// cube or overlap error it causes shows only at a later draw.
void PivotTable::change(const std::function<void(PivotLayout&)>& edit) {
    check();
    PivotLayout before = *layout_;
    edit(*layout_);
    if (layout_->manualUpdate) return;
    try {
        draw();
    } catch (...) {
        *layout_ = std::move(before);
        throw;
    }
}

namespace {

bool sameRect(const Rect& a, const Rect& b) { return a == b; }

// Value cells get a number format and nothing else. Headers are bold under every format but
// xlPTNone, so also while the layout's format is still -1; the ten formats from xlTable1 on shade
// them too.
Style styleFor(const PivotCellOut& cell, const PivotLayout& layout) {
    Style s;
    if (cell.kind == PivotCellOut::Value) {
        s.numberFormat = cell.numberFormat.isEmpty() ? QStringLiteral("General") : cell.numberFormat;
        return s;
    }
    if (cell.kind == PivotCellOut::Header) {
        s.bold = layout.format != xlPTNone;
        if (layout.format >= xlTable1 && layout.format < xlTable1 + 10) {
            s.interiorColorIndex = 15;
            s.pattern = xlSolid;
        }
    }
    return s;
}

}  // namespace

// Works out the whole grid first and makes every refusal of its own before the first cell is
// erased. That order lets change put back just the layout after a refusal: the sheet still shows
// the earlier drawing. Keep new checks above the erasing.
void PivotTable::draw() {
    Worksheet& ws = sheet();
    Application* app = ws.app();
    if (!ws.codeMayWrite()) refuse(protectedCellMessage());
    PivotGrid grid;
    try {
        // The session is local to the try block, so the cube is not held open while the person is
        // asked or the cells are written.
        const olap::KSessionRef session = openPivotCube(cache_->Connection(), cache_->CommandType(), cache_->CommandText());
        grid = layoutPivot(session, *layout_, row_, column_);
    } catch (const VtError& e) {  // the cube is released by then
        // A table shown already keeps its figures: it was not refreshed.
        if (drawing_->cellsDrawn) notRefreshed(e);
        throw;
    }
    const Rect& area = grid.drawing.area;
    for (const PivotTableRef& other : ws.pivotTableList())
        if (other.get() != this && other->drawing().area.overlaps(area))
            refuse(QStringLiteral("A PivotTable report cannot overlap another PivotTable report."));
    // Cells the table grows over must be empty, or the person agrees to replace them.
    const Rect old = drawing_->cellsDrawn ? drawing_->area : Rect{0, 0, -1, -1};
    bool occupied = false;
    ws.cells().forEach(area, [&](int r, int c, const Cell& cell) {
        if (!old.contains(r, c) && cell.hasContent()) occupied = true;
    });
    // With DisplayAlerts off the contents are replaced without a question. With alerts on but
    // nobody to ask, the drawing is refused.
    if (occupied && app->DisplayAlerts()) {
        if (!app->prompts()) refuse(QStringLiteral("A PivotTable report cannot replace the contents of cells without asking."));
        const int answer = app->prompts()->messageBox(QStringLiteral("Do you want to replace the contents of the destination cells?"),
                                                      vbYesNo | vbExclamation, QString::fromLatin1(kHostTitle));
        if (answer != vbYes) refuse(QStringLiteral("The PivotTable report was not changed."));
    }
    // Out with the old drawing, in with the new one.
    std::vector<std::pair<int, int>> stale;
    // Positions are gathered first and erased afterwards, since erasing during the walk would
    // change the cells being walked. The second walk skips the old area, so no position is listed
    // twice. If the table shrinks from rows 5-10 to 5-8, rows 9 and 10 are cleared as well.
    if (drawing_->cellsDrawn) ws.cells().forEach(old, [&](int r, int c, const Cell&) { stale.emplace_back(r, c); });
    ws.cells().forEach(area, [&](int r, int c, const Cell&) {
        if (!old.contains(r, c)) stale.emplace_back(r, c);
    });
    for (const auto& [r, c] : stale) {
        ws.clearContentsAt(r, c);
        ws.cells().erase(r, c);
    }
    for (const PivotCellOut& out : grid.cells) {
        Cell& cell = ws.cellForWrite(out.row, out.column);
        cell.value = out.value;
        cell.prefix = false;
        cell.style = ws.styles().intern(styleFor(out, *layout_));
        // An output that leaves nothing in the cell keeps no entry for it.
        if (cell.isBlank()) ws.cells().erase(out.row, out.column);
    }
    // The columns fit what the table shows, as on every update of a spreadsheet's pivot table.
    if (!grid.cells.empty()) fitColumnWidths(ws, area);
    // Read before drawing_ is replaced, as the list of changed areas below still needs it.
    const bool wasDrawn = drawing_->cellsDrawn;
    *drawing_ = grid.drawing;
    drawing_->cellsDrawn = !grid.cells.empty();
    ws.workbook()->setSaved(false);
    app->clearUndo();
    // The old area is reported too when it differs, because cells the table has left are now empty
    // and whatever depends on them must follow.
    AreaList changed{area};
    if (wasDrawn && !sameRect(old, area)) changed.push_back(old);
    app->contentsChanged(ws.self(), changed);
}

std::vector<PivotPageChoice> PivotTable::pageChoices(int field) {
    check();
    // Also guards the indexing below: a number that is in no list, such as -1, comes back as
    // xlHidden and is refused.
    if (layout_->orientationOf(field) != xlPageField) refuse(QStringLiteral("The field is not a page field."));
    const olap::KSessionRef session = openPivotCube(cache_->Connection(), cache_->CommandType(), cache_->CommandText());
    return pageChoicesOf(session, layout_->fields[field]);
}

void PivotTable::setCurrentPage(int field, const QString& uniqueName) {
    check();
    if (layout_->orientationOf(field) != xlPageField) refuse(QStringLiteral("The field is not a page field."));
    // An empty name stands for "(All)" and needs no lookup. Any other is checked in the cube even
    // while ManualUpdate is on, so a wrong member is refused now and not at a later draw.
    if (!uniqueName.isEmpty()) {
        const olap::KSessionRef session = openPivotCube(cache_->Connection(), cache_->CommandType(), cache_->CommandText());
        if (!pageMemberExists(session, layout_->fields[field], uniqueName))
            refuse(QStringLiteral("The PivotTable has no member '%1' in this field.").arg(uniqueName));
    }
    change([&](PivotLayout& l) { l.fields[field].currentPage = uniqueName; });
}

// The index counts from 0. Each field object is made on first use and then reused, so repeated
// calls give the same one. It holds the table weakly, since the table owns it and a strong
// reference would keep both alive for good.
CubeFieldRef PivotTable::cubeField(int index) {
    if (cubeFields_.size() != layout_->fields.size()) cubeFields_.resize(layout_->fields.size());
    if (index < 0 || index >= static_cast<int>(cubeFields_.size())) refuse(QStringLiteral("Unable to get the CubeFields property."));
    if (!cubeFields_[index]) cubeFields_[index] = std::make_shared<CubeField>(weak_from_this(), index);
    return cubeFields_[index];
}

// One object for each pair of field and level, made on first request. Level -1 is the field as a
// data field, apart from its real levels, which count from 0.
PivotFieldRef PivotTable::levelField(int field, int level) {
    for (const auto& [key, f] : pivotFields_)
        if (key == std::make_pair(field, level)) return f;
    auto f = std::make_shared<PivotField>(weak_from_this(), field, level);
    pivotFields_.emplace_back(std::make_pair(field, level), f);
    return f;
}

PivotFieldRef PivotTable::dataField(int field) { return levelField(field, -1); }

std::shared_ptr<class CubeFields> PivotTable::CubeFields() {
    check();
    // Unlike the field objects, a collection is given a strong reference; the table does not store
    // it, so no cycle arises.
    return std::make_shared<class CubeFields>(shared_from_this());
}

std::shared_ptr<class PivotFields> PivotTable::PivotFields() {
    check();
    return std::make_shared<class PivotFields>(shared_from_this(), false);
}

std::shared_ptr<class PivotFields> PivotTable::DataFields() {
    check();
    return std::make_shared<class PivotFields>(shared_from_this(), true);
}

}  // namespace vt::sheet

namespace vt::sheet {

// Finds the page field whose choice cell is at this place: one column right of the table's first,
// a row for each page field from the table's first row down. For a table at row 3, column 2 with
// pages {5, 8}, row 4, column 3 gives offset 1 and so field 8.
std::optional<std::pair<PivotTableRef, int>> pivotPageAt(Worksheet& sheet, int row, int column) {
    for (const PivotTableRef& t : sheet.pivotTableList()) {
        if (!t->drawing().cellsDrawn || column != t->column() + 1) continue;
        const std::vector<int>& pages = t->layout().pages;
        const int i = row - t->row();
        if (i >= 0 && i < static_cast<int>(pages.size())) return std::make_pair(t, pages[i]);
    }
    return std::nullopt;
}

// Refuses as soon as one target rectangle touches a drawn table, even by a single cell, so it
// belongs before the first write. A table with no cells drawn blocks nothing.
void requireOutsidePivotTables(Worksheet& sheet, const AreaList& target) {
    for (const PivotTableRef& t : sheet.pivotTableList()) {
        if (!t->drawing().cellsDrawn) continue;
        for (const Rect& r : target)
            if (r.overlaps(t->drawing().area)) refuse(QStringLiteral("Cannot change this part of a PivotTable report."));
    }
}

// Brings the records of tables and charts in line with inserted or deleted rows and columns; it
// moves no cells itself.
void followStructuralEdit(Worksheet& sheet, const StructuralEdit& edit) {
    for (const PivotTableRef& t : sheet.pivotTableList()) {
        PivotDrawing d = t->drawing();
        const auto area = edit.mapRect(d.area);
        // No result means that the edit removed the whole area. The table stays in the list but
        // counts as not drawn, so its next draw has no old cells to clear.
        if (!area) {
            d.cellsDrawn = false;
            t->restoreDrawing(d);
            continue;
        }
        // The shift of the top left corner carries everything inside along. Two rows inserted
        // above a table at row 5 give dr = 2: its area starts at row 7 and values from row 8 move
        // to row 10.
        const int dr = area->r1 - d.area.r1, dc = area->c1 - d.area.c1;
        d.area = *area;
        d.values = Rect{d.values.r1 + dr, d.values.c1 + dc, d.values.r2 + dr, d.values.c2 + dc};
        d.labelColumn += dc;
        for (PivotItemCell& item : d.items) item.row += dr, item.column += dc;
        t->restoreDrawing(d);
        // The table's own origin must move too, or the next draw would start at the old place.
        t->moveTo(t->row() + dr, t->column() + dc);
    }
    for (const ChartObjectRef& o : sheet.chartObjectList())
        if (!o->isCut())
            if (const auto to = edit.mapCell(o->row(), o->column())) o->place(sheet.self(), to->first, to->second);
}

}  // namespace vt::sheet
