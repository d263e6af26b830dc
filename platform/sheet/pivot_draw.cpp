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

PivotGrid layoutPivot(const KSessionRef& session, const PivotLayout& layout, int row, int column) {
    PivotGrid grid;
    std::vector<std::vector<Item>> rowItems, columnItems;
    for (int f : layout.rows) rowItems.push_back(itemsOf(session, layout.fields[f]));
    for (int f : layout.columns) columnItems.push_back(itemsOf(session, layout.fields[f]));
    struct DataField {
        const PivotFieldState* field;
        KMemberRef measure;
    };
    std::vector<DataField> data;
    for (int f : layout.data)
        if (KMemberRef m = session->memberByUniqueName(layout.fields[f].name)) data.push_back({&layout.fields[f], m});

    // Totals count the items a field shows, not its hidden ones: a page field that hides some of
    // its top items stands for the shown ones, and a total row or column for the shown items of
    // the row or column fields.
    auto topItems = [](const std::vector<Item>& items) {
        std::vector<KMemberRef> top;
        for (const Item& i : items)
            if (i.indent == 0) top.push_back(i.member);
        return top;
    };
    std::vector<std::vector<KMemberRef>> background, rowTotals, columnTotals;
    QSet<QString> placed;
    auto totalsOf = [&](const std::vector<int>& fields, const std::vector<std::vector<Item>>& items,
                        std::vector<std::vector<KMemberRef>>& totals) {
        for (size_t i = 0; i < fields.size(); ++i) {
            const KHierarchyRef h = pivotHierarchy(session, layout.fields[fields[i]].name);
            if (!h) continue;  // a field the cube does not have shows nothing and restricts nothing
            placed.insert(h->dimension()->uniqueName());
            totals.push_back(topItems(items[i]));
        }
    };
    totalsOf(layout.rows, rowItems, rowTotals);
    totalsOf(layout.columns, columnItems, columnTotals);
    // A page field stands at the member the person chose from its list; else, hiding none of its
    // top items, at "(All)": the all member, or all its top members together where its hierarchy
    // has no all level; else at the items it shows ("(Multiple Items)", or the one item).
    std::vector<QString> pageCaptions;
    for (int f : layout.pages) {
        const PivotFieldState& field = layout.fields[f];
        const KHierarchyRef h = pivotHierarchy(session, field.name);
        if (!h) {
            pageCaptions.push_back(QStringLiteral("(All)"));
            continue;
        }
        placed.insert(h->dimension()->uniqueName());
        if (const KMemberRef chosen = pageMember(session, h, field.currentPage)) {
            background.push_back({chosen});
            pageCaptions.push_back(chosen->caption());
            continue;
        }
        const KList<KLevel> levels = h->levels();
        const bool allLevel = levels.count() > 0 && levels.item(0)->levelType() == 1;
        const int first = allLevel && levels.count() > 1 ? 1 : 0;
        const std::vector<KMemberRef> shown = topItems(itemsOf(session, field));
        if (levels.count() > 0 && shown.size() == levels.item(first)->members()->members().size()) {
            pageCaptions.push_back(QStringLiteral("(All)"));
            if (!allLevel) background.push_back(shown);
        } else {
            pageCaptions.push_back(shown.size() == 1 ? shown.front()->caption() : QStringLiteral("(Multiple Items)"));
            background.push_back(shown);
        }
    }
    // A dimension on no axis counts whole, as the cube's totals do: at its all member, or over all
    // its top members where it has no all level (never at one member nobody sees).
    for (const KDimensionRef& d : session->dimensions()) {
        if (d->isMeasures() || placed.contains(d->uniqueName())) continue;
        const KHierarchyRef h = d->defaultHierarchy();
        if (!h) continue;
        const KList<KLevel> levels = h->levels();
        if (levels.count() == 0 || levels.item(0)->levelType() == 1) continue;
        std::vector<KMemberRef> top = levels.item(0)->members()->members();
        if (top.size() > 1) background.push_back(std::move(top));
    }

    const int pages = static_cast<int>(layout.pages.size());
    const int nR = static_cast<int>(rowItems.size()), nC = static_cast<int>(columnItems.size());
    const int D = static_cast<int>(data.size());
    grid.drawing.area = Rect::cell(row, column);
    if (pages == 0 && nR == 0 && nC == 0 && D == 0) return grid;

    const std::vector<Position> rowPositions = crossJoin(rowItems, kMaxRows);
    const std::vector<Position> columnPositions = crossJoin(columnItems, kMaxColumns);
    const int L = std::max(1, nR);
    const int perPosition = std::max(D, 1);
    const int hc = std::max(1, nC + (D > 1 ? 1 : 0));
    const int T = row + (pages ? pages + 1 : 0);
    const int headerTop = T + 1, bodyTop = T + hc + 1;
    const int valueLeft = column + L;
    const int nCP = static_cast<int>(columnPositions.size()), nRP = static_cast<int>(rowPositions.size());
    const int grandColumns = layout.rowGrand && nC > 0 ? perPosition : 0;
    const int grandRow = layout.columnGrand && nR > 0 ? 1 : 0;
    const long long bottom = static_cast<long long>(bodyTop) + nRP + grandRow - 1;
    const long long right = static_cast<long long>(valueLeft) + static_cast<long long>(nCP) * perPosition + grandColumns - 1;
    if (bottom > kMaxRows || right > kMaxColumns)
        refuse(QStringLiteral("The PivotTable report does not fit on the sheet."));

    auto put = [&](int r, int c, Variant v, PivotCellOut::Kind kind, const QString& fmt = QString()) {
        grid.cells.push_back(PivotCellOut{r, c, std::move(v), kind, fmt});
    };
    auto formatOf = [](const DataField& d) {
        if (!d.field->numberFormat.isEmpty()) return d.field->numberFormat;
        return sheetShowsFormat(d.field->measureFormat) ? d.field->measureFormat : QStringLiteral("General");
    };
    auto value = [&](const Position& rp, const Position& cp, const DataField& d, bool shown) -> Variant {
        if (!shown) return Variant();
        std::vector<KMemberRef> members;
        for (const Item* i : rp) members.push_back(i->member);
        for (const Item* i : cp) members.push_back(i->member);
        members.push_back(d.measure);
        // An empty position is the total over a field's items (none when there is no field).
        std::vector<std::vector<KMemberRef>> sets = background;
        if (rp.empty()) sets.insert(sets.end(), rowTotals.begin(), rowTotals.end());
        if (cp.empty()) sets.insert(sets.end(), columnTotals.begin(), columnTotals.end());
        const PivotValue v = pivotValue(session, members, sets);
        if (v.kind == PivotValue::Number) return Variant(v.number);
        if (v.kind == PivotValue::Error || v.kind == PivotValue::Text) return Variant(v.text);
        return Variant();
    };

    for (int i = 0; i < pages; ++i) {
        put(row + i, column, layout.fields[layout.pages[i]].caption, PivotCellOut::Header);
        put(row + i, column + 1, pageCaptions[i], PivotCellOut::Label);
    }
    if (D == 1) put(T, column, data.front().field->caption, PivotCellOut::Header);
    else if (D > 1) put(T, column, QStringLiteral("Data"), PivotCellOut::Header);
    for (int j = 0; j < nC; ++j) put(T, valueLeft + j, layout.fields[layout.columns[j]].caption, PivotCellOut::Header);
    for (int i = 0; i < nR; ++i) put(headerTop + hc - 1, column + i, layout.fields[layout.rows[i]].caption, PivotCellOut::Header);

    // Column headers: the members of each column field, then the data fields when there are several.
    for (int k = 0; k < nCP; ++k) {
        for (int d = 0; d < perPosition; ++d) {
            const int x = valueLeft + k * perPosition + d;
            if (d == 0)
                for (int j = 0; j < nC; ++j)
                    if (startsRun(columnPositions, k, j)) {
                        put(headerTop + j, x, label(*columnPositions[k][j]), PivotCellOut::Label);
                        grid.drawing.items.push_back(itemCell(headerTop + j, x, layout.columns[j], *columnPositions[k][j]));
                    }
            if (D > 1) put(headerTop + nC, x, data[d].field->caption, PivotCellOut::Label);
        }
    }
    for (int d = 0; d < grandColumns; ++d) {
        const int x = valueLeft + nCP * perPosition + d;
        if (d == 0) put(headerTop, x, QStringLiteral("Grand Total"), PivotCellOut::Header);
        if (D > 1) put(headerTop + nC, x, data[d].field->caption, PivotCellOut::Label);
    }

    // The body: row labels, values, and the row totals on the right.
    for (int p = 0; p < nRP; ++p) {
        const int y = bodyTop + p;
        const Position& rp = rowPositions[p];
        for (int i = 0; i < nR; ++i)
            if (startsRun(rowPositions, p, i)) {
                put(y, column + i, label(*rp[i]), PivotCellOut::Label);
                grid.drawing.items.push_back(itemCell(y, column + i, layout.rows[i], *rp[i]));
            }
        const bool rowShown = valuesShown(rp, layout.rows, layout);
        for (int d = 0; d < D; ++d) {
            for (int k = 0; k < nCP; ++k) {
                const Position& cp = columnPositions[k];
                put(y, valueLeft + k * perPosition + d, value(rp, cp, data[d], rowShown && valuesShown(cp, layout.columns, layout)),
                    PivotCellOut::Value, formatOf(data[d]));
            }
            if (grandColumns) put(y, valueLeft + nCP * perPosition + d, value(rp, {}, data[d], rowShown), PivotCellOut::Value, formatOf(data[d]));
        }
    }
    if (grandRow) {
        const int y = bodyTop + nRP;
        put(y, column, QStringLiteral("Grand Total"), PivotCellOut::Header);
        for (int d = 0; d < D; ++d) {
            for (int k = 0; k < nCP; ++k)
                put(y, valueLeft + k * perPosition + d, value({}, columnPositions[k], data[d], valuesShown(columnPositions[k], layout.columns, layout)),
                    PivotCellOut::Value, formatOf(data[d]));
            if (grandColumns) put(y, valueLeft + nCP * perPosition + d, value({}, {}, data[d], true), PivotCellOut::Value, formatOf(data[d]));
        }
    }

    grid.drawing.area = Rect{row, column, static_cast<int>(bottom), static_cast<int>(right)};
    grid.drawing.hasValues = D > 0 && nRP > 0 && nCP > 0;
    grid.drawing.values = Rect{bodyTop, valueLeft, bodyTop + nRP - 1, valueLeft + nCP * perPosition - 1};
    grid.drawing.labelColumn = column + L - 1;
    return grid;
}

}  // namespace vt::sheet
