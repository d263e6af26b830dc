#include "sheet/pivot_draw.h"

#include "sheet/constants.h"
#include "sheet/pivot_source.h"

#include <QRegularExpression>
#include <QSet>

namespace vt::sheet {

using namespace vt::olap;

namespace {

// One member shown for a field: its depth below the first shown level, whether its children are
// shown below it, and its level (the index in the field's levels).
struct Item {
    KMemberRef member;
    int indent = 0;
    bool expanded = false;
    int level = 0;
    bool hasChildren = false;
    bool childrenShown = false;  // drilled, and not every child hidden
};
using Position = std::vector<const Item*>;

QSet<QString> nameSet(const std::vector<PivotMemberName>& names) {
    QSet<QString> out;
    for (const PivotMemberName& n : names) out.insert(n.uniqueName.toCaseFolded());
    return out;
}

// The members a field shows, in tree order: the first shown level, each drilled member followed by
// its children; hidden members are left out with everything below them.
std::vector<Item> itemsOf(const KSessionRef& session, const PivotFieldState& field) {
    std::vector<Item> out;
    const KHierarchyRef h = pivotHierarchy(session, field.name);
    if (!h) return out;
    const KList<KLevel> levels = h->levels();
    if (levels.count() == 0) return out;
    const QSet<QString> hidden = nameSet(field.hidden), drilled = nameSet(field.drilled);
    const int first = levels.item(0)->levelType() == 1 && levels.count() > 1 ? 1 : 0;
    std::function<void(const KMemberRef&)> walk = [&](const KMemberRef& m) {
        const QString key = m->uniqueName().toCaseFolded();
        if (hidden.contains(key)) return;
        const KMemberSetRef children = m->children();
        Item item{m, std::max(0, m->levelDepth() - first), drilled.contains(key) && children->count() > 0, m->levelDepth(),
                  children->count() > 0};
        if (item.expanded)
            for (const KMemberRef& c : children->members())
                if (!hidden.contains(c->uniqueName().toCaseFolded())) item.childrenShown = true;
        out.push_back(item);
        if (item.expanded)
            for (const KMemberRef& c : children->members()) walk(c);
    };
    const KMemberSetRef top = levels.item(first)->members();
    for (const KMemberRef& m : top->members()) walk(m);
    return out;
}

// The cross join of the fields' items, the first field varying slowest; one empty position when
// there are no fields. Refuses more positions than the sheet can take.
std::vector<Position> crossJoin(const std::vector<std::vector<Item>>& lists, long long limit) {
    long long total = 1;
    for (const auto& l : lists) {
        total *= static_cast<long long>(l.size());
        if (total > limit) refuse(QStringLiteral("The PivotTable report does not fit on the sheet."));
    }
    std::vector<Position> out;
    out.reserve(static_cast<size_t>(total));
    Position current(lists.size());
    std::function<void(size_t)> add = [&](size_t i) {
        if (i == lists.size()) {
            out.push_back(current);
            return;
        }
        for (const Item& item : lists[i]) {
            current[i] = &item;
            add(i + 1);
        }
    };
    add(0);
    return out;
}

// Whether a position's member at index i is shown (the first position, or one whose members up to
// i differ from the position before).
bool startsRun(const std::vector<Position>& positions, size_t p, size_t i) {
    if (p == 0) return true;
    for (size_t k = 0; k <= i; ++k)
        if (positions[p][k] != positions[p - 1][k]) return true;
    return false;
}

// A drilled member whose level has its subtotals switched off shows no values.
bool valuesShown(const Position& position, const std::vector<int>& fields, const PivotLayout& layout) {
    for (size_t i = 0; i < position.size(); ++i) {
        const Item* item = position[i];
        if (!item->expanded) continue;
        const auto& levels = layout.fields[fields[i]].levels;
        if (item->level < static_cast<int>(levels.size()) && !levels[item->level].subtotalsShown()) return false;
    }
    return true;
}

// The member a page field was put at, when its hierarchy still has it.
KMemberRef pageMember(const KSessionRef& session, const KHierarchyRef& h, const QString& uniqueName) {
    if (uniqueName.isEmpty()) return nullptr;
    const KMemberRef m = session->memberByUniqueName(uniqueName);
    if (!m || !m->hierarchy() || m->hierarchy()->uniqueName() != h->uniqueName()) return nullptr;
    return m;
}

QString label(const Item& item) { return QString(item.indent * 2, QLatin1Char(' ')) + item.member->caption(); }

PivotItemCell itemCell(int row, int column, int field, const Item& item) {
    return PivotItemCell{row, column, field, PivotMemberName{item.member->uniqueName(), item.member->levelDepth()}, item.indent,
                         item.hasChildren, item.childrenShown};
}

}  // namespace

std::vector<PivotPageChoice> pageChoicesOf(const KSessionRef& session, const PivotFieldState& field) {
    std::vector<PivotPageChoice> out{PivotPageChoice{QString(), QStringLiteral("(All)"), 0}};
    const KHierarchyRef h = pivotHierarchy(session, field.name);
    if (!h) return out;
    const KList<KLevel> levels = h->levels();
    if (levels.count() == 0) return out;
    const int first = levels.item(0)->levelType() == 1 && levels.count() > 1 ? 1 : 0;
    std::function<void(const KMemberRef&)> walk = [&](const KMemberRef& m) {
        out.push_back(PivotPageChoice{m->uniqueName(), m->caption(), std::max(0, m->levelDepth() - first)});
        const KMemberSetRef children = m->children();
        for (const KMemberRef& c : children->members()) walk(c);
    };
    const KMemberSetRef top = levels.item(first)->members();
    for (const KMemberRef& m : top->members()) walk(m);
    return out;
}

bool pageMemberExists(const KSessionRef& session, const PivotFieldState& field, const QString& uniqueName) {
    const KHierarchyRef h = pivotHierarchy(session, field.name);
    return h && pageMember(session, h, uniqueName);
}

bool sheetShowsFormat(const QString& format) {
    static const QRegularExpression simple(QStringLiteral("^(General|@|0(\\.0+)?%?|#,##0(\\.0+)?)$"));
    return simple.match(format).hasMatch();
}

namespace {

struct DataField {
    const PivotFieldState* field;
    KMemberRef measure;
};

// What a table shows and what its values stand over: the items of its row and column fields, its
// data fields, the captions of its page fields, and the member sets every value is restricted to
// (the background) or, where a position is a total, each field's shown top items.
struct PivotContent {
    std::vector<std::vector<Item>> rowItems, columnItems;
    std::vector<DataField> data;
    std::vector<QString> pageCaptions;
    std::vector<std::vector<KMemberRef>> background, rowTotals, columnTotals;
    QSet<QString> placed;  // the dimensions of the fields placed
};

// Totals count the items a field shows, not its hidden ones: a page field that hides some of its
// top items stands for the shown ones, and a total row or column for the shown items of the row
// or column fields.
std::vector<KMemberRef> topItems(const std::vector<Item>& items) {
    std::vector<KMemberRef> top;
    for (const Item& i : items)
        if (i.indent == 0) top.push_back(i.member);
    return top;
}

void addTotals(const KSessionRef& session, const PivotLayout& layout, const std::vector<int>& fields,
               const std::vector<std::vector<Item>>& items, std::vector<std::vector<KMemberRef>>& totals, QSet<QString>& placed) {
    for (size_t i = 0; i < fields.size(); ++i) {
        const KHierarchyRef h = pivotHierarchy(session, layout.fields[fields[i]].name);
        if (!h) continue;  // a field the cube does not have shows nothing and restricts nothing
        placed.insert(h->dimension()->uniqueName());
        totals.push_back(topItems(items[i]));
    }
}

// A page field stands at the member the person chose from its list; else, hiding none of its top
// items, at "(All)": the all member, or all its top members together where its hierarchy has no
// all level; else at the items it shows ("(Multiple Items)", or the one item).
void placePage(const KSessionRef& session, const PivotFieldState& field, PivotContent& content) {
    const KHierarchyRef h = pivotHierarchy(session, field.name);
    if (!h) {
        content.pageCaptions.push_back(QStringLiteral("(All)"));
        return;
    }
    content.placed.insert(h->dimension()->uniqueName());
    if (const KMemberRef chosen = pageMember(session, h, field.currentPage)) {
        content.background.push_back({chosen});
        content.pageCaptions.push_back(chosen->caption());
        return;
    }
    const KList<KLevel> levels = h->levels();
    const bool allLevel = levels.count() > 0 && levels.item(0)->levelType() == 1;
    const int first = allLevel && levels.count() > 1 ? 1 : 0;
    const std::vector<KMemberRef> shown = topItems(itemsOf(session, field));
    if (levels.count() > 0 && shown.size() == levels.item(first)->members()->members().size()) {
        content.pageCaptions.push_back(QStringLiteral("(All)"));
        if (!allLevel) content.background.push_back(shown);
    } else {
        content.pageCaptions.push_back(shown.size() == 1 ? shown.front()->caption() : QStringLiteral("(Multiple Items)"));
        content.background.push_back(shown);
    }
}

// A dimension on no axis counts whole, as the cube's totals do: at its all member, or over all its
// top members where it has no all level (never at one member nobody sees).
void addUnplacedDimensions(const KSessionRef& session, PivotContent& content) {
    for (const KDimensionRef& d : session->dimensions()) {
        if (d->isMeasures() || content.placed.contains(d->uniqueName())) continue;
        const KHierarchyRef h = d->defaultHierarchy();
        if (!h) continue;
        const KList<KLevel> levels = h->levels();
        if (levels.count() == 0 || levels.item(0)->levelType() == 1) continue;
        std::vector<KMemberRef> top = levels.item(0)->members()->members();
        if (top.size() > 1) content.background.push_back(std::move(top));
    }
}

PivotContent contentOf(const KSessionRef& session, const PivotLayout& layout) {
    PivotContent content;
    for (int f : layout.rows) content.rowItems.push_back(itemsOf(session, layout.fields[f]));
    for (int f : layout.columns) content.columnItems.push_back(itemsOf(session, layout.fields[f]));
    for (int f : layout.data)
        if (KMemberRef m = session->memberByUniqueName(layout.fields[f].name)) content.data.push_back({&layout.fields[f], m});
    addTotals(session, layout, layout.rows, content.rowItems, content.rowTotals, content.placed);
    addTotals(session, layout, layout.columns, content.columnItems, content.columnTotals, content.placed);
    for (int f : layout.pages) placePage(session, layout.fields[f], content);
    addUnplacedDimensions(session, content);
    return content;
}

// Where the parts of a table stand on the sheet: the page fields at the top, a row of field
// captions, the column headers, then the body of row labels and values with the grand totals
// below and at the right.
struct PivotShape {
    std::vector<Position> rowPositions, columnPositions;
    int row = 0, column = 0;
    int pages = 0, nR = 0, nC = 0, D = 0;
    int L = 0, perPosition = 0, hc = 0;
    int T = 0, headerTop = 0, bodyTop = 0, valueLeft = 0;
    int nCP = 0, nRP = 0, grandColumns = 0, grandRow = 0;
    long long bottom = 0, right = 0;

    // The column of data field d under column position k (k = nCP: under the grand total).
    int valueColumn(int k, int d) const { return valueLeft + k * perPosition + d; }
};

PivotShape shapeOf(const PivotLayout& layout, const PivotContent& content, int row, int column) {
    PivotShape s;
    s.row = row;
    s.column = column;
    s.pages = static_cast<int>(layout.pages.size());
    s.nR = static_cast<int>(content.rowItems.size());
    s.nC = static_cast<int>(content.columnItems.size());
    s.D = static_cast<int>(content.data.size());
    s.rowPositions = crossJoin(content.rowItems, kMaxRows);
    s.columnPositions = crossJoin(content.columnItems, kMaxColumns);
    s.L = std::max(1, s.nR);
    s.perPosition = std::max(s.D, 1);
    s.hc = std::max(1, s.nC + (s.D > 1 ? 1 : 0));
    s.T = row + (s.pages ? s.pages + 1 : 0);
    s.headerTop = s.T + 1;
    s.bodyTop = s.T + s.hc + 1;
    s.valueLeft = column + s.L;
    s.nCP = static_cast<int>(s.columnPositions.size());
    s.nRP = static_cast<int>(s.rowPositions.size());
    s.grandColumns = layout.rowGrand && s.nC > 0 ? s.perPosition : 0;
    s.grandRow = layout.columnGrand && s.nR > 0 ? 1 : 0;
    s.bottom = static_cast<long long>(s.bodyTop) + s.nRP + s.grandRow - 1;
    s.right = static_cast<long long>(s.valueLeft) + static_cast<long long>(s.nCP) * s.perPosition + s.grandColumns - 1;
    if (s.bottom > kMaxRows || s.right > kMaxColumns) refuse(QStringLiteral("The PivotTable report does not fit on the sheet."));
    return s;
}

// Writes a table's cells into the grid, part by part.
class PivotWriter {
public:
    PivotWriter(const KSessionRef& session, const PivotLayout& layout, const PivotContent& content, const PivotShape& shape,
                PivotGrid& grid)
        : session_(session), layout_(layout), content_(content), s_(shape), grid_(grid) {}

    // The page fields with their captions, and the captions of the data, column and row fields.
    void writeFieldCaptions() {
        for (int i = 0; i < s_.pages; ++i) {
            put(s_.row + i, s_.column, layout_.fields[layout_.pages[i]].caption, PivotCellOut::Header);
            put(s_.row + i, s_.column + 1, content_.pageCaptions[i], PivotCellOut::Label);
        }
        if (s_.D == 1) put(s_.T, s_.column, content_.data.front().field->caption, PivotCellOut::Header);
        else if (s_.D > 1) put(s_.T, s_.column, QStringLiteral("Data"), PivotCellOut::Header);
        for (int j = 0; j < s_.nC; ++j) put(s_.T, s_.valueLeft + j, layout_.fields[layout_.columns[j]].caption, PivotCellOut::Header);
        for (int i = 0; i < s_.nR; ++i)
            put(s_.headerTop + s_.hc - 1, s_.column + i, layout_.fields[layout_.rows[i]].caption, PivotCellOut::Header);
    }

    // Column headers: the members of each column field, then the data fields when there are several.
    void writeColumnHeaders() {
        for (int k = 0; k < s_.nCP; ++k) {
            for (int d = 0; d < s_.perPosition; ++d) {
                const int x = s_.valueColumn(k, d);
                if (d == 0)
                    for (int j = 0; j < s_.nC; ++j)
                        if (startsRun(s_.columnPositions, k, j)) putItem(s_.headerTop + j, x, layout_.columns[j], *s_.columnPositions[k][j]);
                if (s_.D > 1) put(s_.headerTop + s_.nC, x, content_.data[d].field->caption, PivotCellOut::Label);
            }
        }
        for (int d = 0; d < s_.grandColumns; ++d) {
            const int x = s_.valueColumn(s_.nCP, d);
            if (d == 0) put(s_.headerTop, x, QStringLiteral("Grand Total"), PivotCellOut::Header);
            if (s_.D > 1) put(s_.headerTop + s_.nC, x, content_.data[d].field->caption, PivotCellOut::Label);
        }
    }

    // The body: row labels, values, and the row totals on the right.
    void writeBody() {
        for (int p = 0; p < s_.nRP; ++p) {
            const int y = s_.bodyTop + p;
            const Position& rp = s_.rowPositions[p];
            for (int i = 0; i < s_.nR; ++i)
                if (startsRun(s_.rowPositions, p, i)) putItem(y, s_.column + i, layout_.rows[i], *rp[i]);
            const bool rowShown = valuesShown(rp, layout_.rows, layout_);
            for (int d = 0; d < s_.D; ++d) {
                for (int k = 0; k < s_.nCP; ++k) {
                    const Position& cp = s_.columnPositions[k];
                    putValue(y, s_.valueColumn(k, d), rp, cp, d, rowShown && valuesShown(cp, layout_.columns, layout_));
                }
                if (s_.grandColumns) putValue(y, s_.valueColumn(s_.nCP, d), rp, {}, d, rowShown);
            }
        }
    }

    void writeGrandTotalRow() {
        if (!s_.grandRow) return;
        const int y = s_.bodyTop + s_.nRP;
        put(y, s_.column, QStringLiteral("Grand Total"), PivotCellOut::Header);
        for (int d = 0; d < s_.D; ++d) {
            for (int k = 0; k < s_.nCP; ++k)
                putValue(y, s_.valueColumn(k, d), {}, s_.columnPositions[k], d, valuesShown(s_.columnPositions[k], layout_.columns, layout_));
            if (s_.grandColumns) putValue(y, s_.valueColumn(s_.nCP, d), {}, {}, d, true);
        }
    }

    // The table's area, its values and its label column, for drawing and for the table's ranges.
    void describeDrawing() {
        grid_.drawing.area = Rect{s_.row, s_.column, static_cast<int>(s_.bottom), static_cast<int>(s_.right)};
        grid_.drawing.hasValues = s_.D > 0 && s_.nRP > 0 && s_.nCP > 0;
        grid_.drawing.values = Rect{s_.bodyTop, s_.valueLeft, s_.bodyTop + s_.nRP - 1, s_.valueColumn(s_.nCP, 0) - 1};
        grid_.drawing.labelColumn = s_.column + s_.L - 1;
    }

private:
    void put(int r, int c, Variant v, PivotCellOut::Kind kind, const QString& fmt = QString()) {
        grid_.cells.push_back(PivotCellOut{r, c, std::move(v), kind, fmt});
    }
    // An item's label, and the item's place for drilling.
    void putItem(int r, int c, int field, const Item& item) {
        put(r, c, label(item), PivotCellOut::Label);
        grid_.drawing.items.push_back(itemCell(r, c, field, item));
    }
    void putValue(int r, int c, const Position& rp, const Position& cp, int d, bool shown) {
        put(r, c, value(rp, cp, content_.data[d], shown), PivotCellOut::Value, formatOf(content_.data[d]));
    }
    static QString formatOf(const DataField& d) {
        if (!d.field->numberFormat.isEmpty()) return d.field->numberFormat;
        return sheetShowsFormat(d.field->measureFormat) ? d.field->measureFormat : QStringLiteral("General");
    }
    Variant value(const Position& rp, const Position& cp, const DataField& d, bool shown) const {
        if (!shown) return Variant();
        std::vector<KMemberRef> members;
        for (const Item* i : rp) members.push_back(i->member);
        for (const Item* i : cp) members.push_back(i->member);
        members.push_back(d.measure);
        // An empty position is the total over a field's items (none when there is no field).
        std::vector<std::vector<KMemberRef>> sets = content_.background;
        if (rp.empty()) sets.insert(sets.end(), content_.rowTotals.begin(), content_.rowTotals.end());
        if (cp.empty()) sets.insert(sets.end(), content_.columnTotals.begin(), content_.columnTotals.end());
        const PivotValue v = pivotValue(session_, members, sets);
        if (v.kind == PivotValue::Number) return Variant(v.number);
        if (v.kind == PivotValue::Error || v.kind == PivotValue::Text) return Variant(v.text);
        return Variant();
    }

    const KSessionRef& session_;
    const PivotLayout& layout_;
    const PivotContent& content_;
    const PivotShape& s_;
    PivotGrid& grid_;
};

}  // namespace

PivotGrid layoutPivot(const KSessionRef& session, const PivotLayout& layout, int row, int column) {
    PivotGrid grid;
    const PivotContent content = contentOf(session, layout);
    grid.drawing.area = Rect::cell(row, column);
    if (layout.pages.empty() && content.rowItems.empty() && content.columnItems.empty() && content.data.empty()) return grid;

    const PivotShape shape = shapeOf(layout, content, row, column);
    PivotWriter writer(session, layout, content, shape, grid);
    writer.writeFieldCaptions();
    writer.writeColumnHeaders();
    writer.writeBody();
    writer.writeGrandTotalRow();
    writer.describeDrawing();
    return grid;
}

}  // namespace vt::sheet
