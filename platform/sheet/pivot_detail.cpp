// Drilling a pivot table in the sheet: the member labels a drawing shows, Show Detail and Hide
// Detail on them, and the double click that toggles them.

#include "sheet/pivot.h"

#include "sheet/pivot_draw.h"
#include "sheet/pivot_layout.h"
#include "sheet/pivot_source.h"
#include "sheet/worksheet.h"

#include <QSet>
#include <algorithm>
#include <functional>

namespace vt::sheet {

using namespace vt::olap;

namespace {

[[noreturn]] void refuseDetail() { refuse(QStringLiteral("Cannot show or hide detail for this selection.")); }

// Reads the cache's connection and command at the time of the call, so drilling follows whatever
// they are set to now.
KSessionRef openCubeOf(const PivotTable& table) {
    const PivotCacheRef cache = table.PivotCache();
    return openPivotCube(cache->Connection(), cache->CommandType(), cache->CommandText());
}

// The member of a field's hierarchy with this unique name; 1004 when the field has none.
KMemberRef memberOf(const KSessionRef& session, const PivotFieldState& field, const QString& uniqueName) {
    const KHierarchyRef h = pivotHierarchy(session, field.name);
    // Without a hierarchy m stays null, and the test below then stops before it uses h.
    const KMemberRef m = h ? session->memberByUniqueName(uniqueName) : nullptr;
    if (!m || !m->hierarchy() || m->hierarchy()->uniqueName() != h->uniqueName() ||
        m->uniqueName().compare(uniqueName, Qt::CaseInsensitive) != 0)
        refuse(QStringLiteral("The PivotTable has no member '%1' in this field.").arg(uniqueName));
    return m;
}

// Names are case folded here just as itemsOf folds them when it draws; both sides must fold alike
// or drilled and hidden members would no longer match.
QSet<QString> foldedNames(const std::vector<KMemberRef>& members) {
    QSet<QString> out;
    for (const KMemberRef& m : members) out.insert(m->uniqueName().toCaseFolded());
    return out;
}

void eraseNames(std::vector<PivotMemberName>& list, const QSet<QString>& names) {
    std::erase_if(list, [&](const PivotMemberName& n) { return names.contains(n.uniqueName.toCaseFolded()); });
}

}  // namespace

const std::vector<PivotItemCell>& PivotTable::itemCells() {
    check();
    // The items may be missing from a drawing whose cells are on the sheet, so they are worked out
    // on demand. A layout without row and column fields has no items, and the cube is not opened
    // for it.
    if (drawing_->cellsDrawn && drawing_->items.empty() && !(layout_->rows.empty() && layout_->columns.empty())) {
        PivotGrid grid = layoutPivot(openCubeOf(*this), *layout_, row_, column_);
        // Items are taken only if the fresh layout covers the same area as the drawn one;
        // otherwise their cells might not match the labels on the sheet, and the list stays empty.
        if (grid.drawing.area == drawing_->area) drawing_->items = std::move(grid.drawing.items);
    }
    return drawing_->items;
}

void PivotTable::showDetail(int field, const QString& uniqueName, bool show) {
    check();
    if (field < 0 || field >= static_cast<int>(layout_->fields.size())) refuseDetail();
    // Everything that needs the cube is looked up before change(), so a refused member leaves the
    // layout untouched.
    const KSessionRef session = openCubeOf(*this);
    const KMemberRef member = memberOf(session, layout_->fields[field], uniqueName);
    // Keeps the cube's own spelling of the name, which may differ in case from the one passed in.
    const PivotMemberName name{member->uniqueName(), member->levelDepth()};
    const KMemberSetRef childSet = member->children();
    const std::vector<KMemberRef>& children = childSet->members();
    // Hiding takes away the detail shown anywhere below the member.
    std::vector<KMemberRef> below;
    // Walks the whole subtree, parents first: for a year with quarters and months, below gets Q1,
    // its months, then Q2 and so on. It is a std::function because it calls itself.
    std::function<void(const KMemberRef&)> collect = [&](const KMemberRef& m) {
        const KMemberSetRef set = m->children();
        for (const KMemberRef& c : set->members()) {
            below.push_back(c);
            collect(c);
        }
    };
    if (!show) collect(member);
    change([&](PivotLayout& l) {
        PivotFieldState& f = l.fields[field];
        // Removed in both cases, so showing a member twice still leaves a single entry.
        eraseNames(f.drilled, foldedNames({member}));
        if (show) {
            f.drilled.push_back(name);
            // Children hidden one by one come back too, since itemsOf would otherwise leave them
            // out under the drilled member.
            eraseNames(f.hidden, foldedNames(children));
        } else {
            // With these entries gone, showing the member again opens one level and not the depth
            // it had before.
            eraseNames(f.drilled, foldedNames(below));
        }
    });
}

std::optional<std::pair<PivotTableRef, PivotItemCell>> pivotItemAt(Worksheet& sheet, int row, int column) {
    for (const PivotTableRef& t : sheet.pivotTableList()) {
        if (!t->drawing().cellsDrawn || !t->drawing().area.contains(row, column)) continue;
        // The item is copied into the result, so callers can still use it after showDetail has
        // changed the table.
        for (const PivotItemCell& item : t->itemCells())
            if (item.row == row && item.column == column) return std::make_pair(t, item);
        return std::nullopt;
    }
    return std::nullopt;
}

void showPivotDetailAt(Worksheet& sheet, int row, int column, bool show) {
    const auto found = pivotItemAt(sheet, row, column);
    if (!found) refuseDetail();
    const auto& [table, item] = *found;
    if (show) {
        // The label is trimmed because it is drawn with two spaces of indent for each level.
        if (!item.hasDetail) refuse(QStringLiteral("'%1' has no detail to show.").arg(sheet.textAt(row, column).trimmed()));
        // A drilled member whose children are all hidden counts as not showing detail, so this
        // call goes through and brings them back.
        if (!item.showsDetail) table->showDetail(item.field, item.member.uniqueName, true);
        return;
    }
    if (item.showsDetail) {
        table->showDetail(item.field, item.member.uniqueName, false);
        return;
    }
    // A member below a shown level: its parent's detail goes.
    if (item.indent == 0) refuseDetail();
    // Hiding on a quarter that shows no months closes its year, and the quarter goes with its
    // siblings. At indent 0 the parent is not among the labels, hence the refusal above.
    const KMemberRef parent = memberOf(openCubeOf(*table), table->layout().fields[item.field], item.member.uniqueName)->parent();
    if (!parent) refuseDetail();
    table->showDetail(item.field, parent->uniqueName(), false);
}

bool pivotDoubleClick(Worksheet& sheet, int row, int column) {
    bool inTable = false;
    for (const PivotTableRef& t : sheet.pivotTableList())
        if (t->drawing().cellsDrawn && t->drawing().area.contains(row, column)) inTable = true;
    if (!inTable) return false;
    // Inside a table the click counts as handled even on a value or a label without detail, where
    // nothing is toggled; false is returned just for cells outside the drawn tables.
    if (const auto found = pivotItemAt(sheet, row, column); found && found->second.hasDetail)
        found->first->showDetail(found->second.field, found->second.member.uniqueName, !found->second.showsDetail);
    return true;
}

}  // namespace vt::sheet
