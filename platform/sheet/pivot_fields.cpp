// The fields of a pivot table: cube fields with their places and member selection, pivot fields
// with subtotals, number formats and hidden items.

#include "sheet/pivot.h"

#include "runtime/watcher.h"
#include "sheet/application.h"
#include "sheet/pivot_draw.h"
#include "sheet/pivot_layout.h"
#include "sheet/pivot_source.h"
#include "sheet/worksheet.h"

#include <QSet>
#include <algorithm>

namespace vt::sheet {

using namespace vt::olap;

namespace {

// Both ways a name can fail in resolveAll end here: the cube does not know it for this field, or
// it lies at another level than the one asked for.
[[noreturn]] void refuseName(const QString& name) {
    refuse(QStringLiteral("The PivotTable has no member '%1' in this field.").arg(name));
}

// The texts of a name array: one or two dimensions (or a single text); Empty and "" entries are
// passed over.
QStringList namesOf(const Variant& v) {
    // Assigning Empty, "" or an array of blanks gives an empty list, which the callers take as
    // clearing the selection, not as an error.
    QStringList out;
    auto take = [&](const Variant& e) {
        if (e.isEmpty() || e.isNull()) return;
        // Checked before toString, so a nested array or an object stops the whole assignment
        // instead of being turned into some text.
        if (e.isObject() || e.isArray()) refuse(QStringLiteral("A member name must be a text."));
        const QString s = e.toString();
        if (!s.isEmpty()) out << s;
    };
    if (!v.isArray()) {
        take(v);
        return out;
    }
    const VariantArray& a = v.array();
    if (!a.isAllocated()) return out;
    // The bounds come from the array itself, so arrays based at 0 and at 1 both work. With two
    // dimensions the names come out row by row, and the row a name stood in has no effect on its
    // depth.
    if (a.dimensions() == 1) {
        for (int i = a.lbound(1); i <= a.ubound(1); ++i) take(a.at(i));
    } else {
        for (int i = a.lbound(1); i <= a.ubound(1); ++i)
            for (int j = a.lbound(2); j <= a.ubound(2); ++j) take(a.at(i, j));
    }
    return out;
}

// The member a name gives in a hierarchy: only a unique name the cube reports names one; nothing
// when refused.
KMemberRef resolveMember(const KSessionRef& session, const KHierarchyRef& hierarchy, const QString& name) {
    // The watcher hears of the name before the lookup, so names that are then refused are reported
    // too.
    if (Watcher* w = watcher()) w->pivotMemberNamed(name);
    KMemberRef m = session->memberByUniqueName(name);
    // The session may answer with a member whose unique name is not the text asked for. Such a
    // match is dropped; only a difference in case is let through.
    if (m && m->uniqueName().compare(name, Qt::CaseInsensitive) != 0) m = nullptr;
    // Hierarchies are compared by unique name, not by reference. A member of another field's
    // hierarchy is no match even though the cube knows it.
    if (!m || !m->hierarchy() || m->hierarchy()->uniqueName() != hierarchy->uniqueName()) return nullptr;
    return m;
}

// The members the names give, each once, in order; a name that gives none refuses them all.
std::vector<PivotMemberName> resolveAll(const KSessionRef& session, const PivotFieldState& field, const QStringList& names,
                                        int depth = -1) {
    // The hierarchy is looked up before the names are read, so even an empty list is refused once
    // the field has left the cube.
    const KHierarchyRef h = pivotHierarchy(session, field.name);
    if (!h) refuse(QStringLiteral("The cube has no field %1 any more.").arg(field.name));
    std::vector<PivotMemberName> out;
    // A member's unique name gives its depth too: the names met, rather than a search of the
    // members kept (tens of thousands of a level took minutes).
    QSet<QString> met;
    for (const QString& name : names) {
        const KMemberRef m = resolveMember(session, h, name);
        // A depth of -1 accepts members of every level, as TreeviewControl needs; PivotField
        // passes its own level, and a name from another level is then refused.
        if (!m || (depth >= 0 && m->levelDepth() != depth)) refuseName(name);
        // The cube's spelling is kept rather than the caller's. Two names that differ only in case
        // therefore give the same entry, and the second is passed over.
        PivotMemberName n{m->uniqueName(), m->levelDepth()};
        if (met.contains(n.uniqueName)) continue;
        met.insert(n.uniqueName);
        out.push_back(std::move(n));
    }
    return out;
}

// The callers hold the session in an inner block, so their reference to it has ended before they
// change the layout.
olap::KSessionRef openCubeOf(PivotTable& table) {
    const PivotCacheRef cache = table.PivotCache();
    return openPivotCube(cache->Connection(), cache->CommandType(), cache->CommandText());
}

// A two-dimensional array, one row per depth, of the names at each depth.
Variant nameArray(const std::vector<PivotMemberName>& names) {
    // No names give Empty rather than an array without elements. The return also guards
    // max_element below, which would have no element to point at.
    if (names.empty()) return Variant();
    int depths = 0;
    for (const auto& n : names) depths = std::max(depths, n.depth + 1);
    std::vector<int> counts(depths, 0);
    for (const auto& n : names) ++counts[n.depth];
    // The widest depth sets the number of columns. Names at depths 1, 1 and 2 give counts 0, 2, 1
    // and so an array of 0 to 2 by 0 to 1; row 0 and the last place of row 2 are not filled.
    const int width = *std::max_element(counts.begin(), counts.end());
    VariantArray a(0, depths - 1, 0, width - 1);
    std::vector<int> next(depths, 0);
    // Each depth has its own next free column, so names of one depth keep their order in the list
    // even when depths are mixed, as they can be after PivotField::setHiddenItemsList.
    for (const auto& n : names) a.at(n.depth, next[n.depth]++) = n.uniqueName;
    return Variant(std::move(a));
}

}  // namespace

// ---------------------------------------------------------------- CubeFields

int CubeFields::Count() const { return static_cast<int>(table_->layout().fields.size()); }

CubeFieldRef CubeFields::Item(int index) const {
    // check() comes before the index test, since Count reads the layout without checking the table
    // itself.
    table_->check();
    if (index < 1 || index > Count()) refuse(QStringLiteral("Unable to get the CubeFields property."));
    return table_->cubeField(index - 1);
}

CubeFieldRef CubeFields::Item(const QString& name) const {
    table_->check();
    const auto& fields = table_->layout().fields;
    // The match is exact, case included, unlike that of member names in resolveMember.
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name) return table_->cubeField(static_cast<int>(i));
    refuse(QStringLiteral("Unable to get the CubeFields property."));
}

std::vector<CubeFieldRef> CubeFields::list() const {
    table_->check();
    std::vector<CubeFieldRef> out;
    for (int i = 0; i < Count(); ++i) out.push_back(table_->cubeField(i));
    return out;
}

// ---------------------------------------------------------------- CubeField

PivotTable& CubeField::table() const {
    // The field holds its table weakly. A table that is gone raises the stale error, and one that
    // still exists must pass check() before its layout is read. The reference returned does not
    // keep the table alive.
    const PivotTableRef t = table_.lock();
    if (!t) raiseStale();
    t->check();
    return *t;
}

PivotTableRef CubeField::Parent() const {
    // Called only for its checks, so that a stale field raises instead of handing out a null
    // reference.
    table();
    return table_.lock();
}

QString CubeField::Name() const { return table().layout().fields[index_].name; }
QString CubeField::Caption() const { return table().layout().fields[index_].caption; }
int CubeField::CubeFieldType() const { return table().layout().fields[index_].measure ? xlMeasure : xlHierarchy; }
int CubeField::Orientation() const { return table().layout().orientationOf(index_); }

void CubeField::setOrientation(int orientation) {
    PivotTable& t = table();
    const bool measure = t.layout().fields[index_].measure;
    // A measure can only be hidden or a data field, a hierarchy anything but a data field. The
    // range test relies on the row, column and page constants lying between xlHidden and
    // xlPageField.
    const bool allowed = measure ? (orientation == xlHidden || orientation == xlDataField)
                                 : (orientation >= xlHidden && orientation <= xlPageField);
    if (!allowed) refuse(QStringLiteral("Unable to set the Orientation property of the CubeField class."));
    t.change([&](PivotLayout& l) {
        // Without this return, setting the orientation a field already has would move it to the
        // end of its list and so change its position.
        if (l.orientationOf(index_) == orientation) return;
        // Removing first keeps a field in one list at most. It then joins the end of the new list:
        // a page field moved to rows that hold two fields becomes the third.
        l.remove(index_);
        if (orientation != xlHidden) l.list(orientation).push_back(index_);
    });
}

int CubeField::Position() const {
    // Positions count from 1, and 0 means the field is in no list, so a hidden field has no
    // position to give.
    const int p = table().layout().positionOf(index_);
    if (p == 0) refuse(QStringLiteral("Unable to get the Position property of the CubeField class."));
    return p;
}

void CubeField::setPosition(int position) {
    PivotTable& t = table();
    const int o = t.layout().orientationOf(index_);
    // xlHidden is tested first because a hidden field has no list whose size could be asked for.
    if (o == xlHidden || position < 1 || position > static_cast<int>(t.layout().list(o).size()))
        refuse(QStringLiteral("Unable to set the Position property of the CubeField class."));
    t.change([&](PivotLayout& l) {
        auto& list = l.list(o);
        // The field is taken out before the place is counted. Moving A to 3 in A, B, C leaves B, C
        // and inserts at offset 2, which gives B, C, A; the highest position allowed thus lands on
        // the end of the shortened list.
        std::erase(list, index_);
        list.insert(list.begin() + (position - 1), index_);
    });
}

// The method has the name of the type it returns, so the type must be written with "class" here.
// Each call makes a new control, which holds the field and no state of the selection.
std::shared_ptr<class TreeviewControl> CubeField::TreeviewControl() {
    table();
    return std::make_shared<class TreeviewControl>(table_.lock()->cubeField(index_));
}

// ---------------------------------------------------------------- TreeviewControl

namespace {

void setSelection(const CubeFieldRef& field, const Variant& names, bool drilled) {
    const PivotTableRef t = field->Parent();
    // This refers into the layout that change() works on below, so it is used only before that
    // call.
    const PivotFieldState& state = t->layout().fields[field->index()];
    if (state.measure) refuse(QStringLiteral("A measure has no members to drill or hide."));
    const QStringList texts = namesOf(names);
    std::vector<PivotMemberName> members;
    {
        const KSessionRef session = openCubeOf(*t);
        // All names are resolved before the layout is touched, so one refused name leaves the old
        // selection whole.
        members = resolveAll(session, state, texts);
    }
    const int index = field->index();
    // The new members replace the chosen list entirely, at all depths; the other list stays as it
    // was.
    t->change([&](PivotLayout& l) { (drilled ? l.fields[index].drilled : l.fields[index].hidden) = members; });
}

}  // namespace

Variant TreeviewControl::Drilled() const { return nameArray(field_->Parent()->layout().fields[field_->index()].drilled); }
void TreeviewControl::setDrilled(const Variant& names) { setSelection(field_, names, true); }
Variant TreeviewControl::Hidden() const { return nameArray(field_->Parent()->layout().fields[field_->index()].hidden); }
void TreeviewControl::setHidden(const Variant& names) { setSelection(field_, names, false); }

// ---------------------------------------------------------------- PivotFields

std::vector<PivotFieldRef> PivotFields::list() const {
    table_->check();
    const PivotLayout& l = table_->layout();
    std::vector<PivotFieldRef> out;
    // Levels come first, in the order of the layout's fields and not of their positions, then the
    // data fields in data order. An index into this collection therefore shifts when a field is
    // shown or hidden.
    if (!dataOnly_)
        for (size_t i = 0; i < l.fields.size(); ++i) {
            const PivotFieldState& f = l.fields[i];
            // Measures are left out here because they have no level of their own to show; those in
            // use are added from the data list.
            if (f.measure || l.orientationOf(static_cast<int>(i)) == xlHidden) continue;
            for (int level = PivotLayout::firstShownLevel(f); level < static_cast<int>(f.levels.size()); ++level)
                out.push_back(table_->levelField(static_cast<int>(i), level));
        }
    for (int f : l.data) out.push_back(table_->dataField(f));
    return out;
}

int PivotFields::Count() const { return static_cast<int>(list().size()); }

PivotFieldRef PivotFields::Item(int index) const {
    // The list is built anew for every lookup, so it follows the layout, and an index loop over
    // the collection builds it each time.
    const auto l = list();
    if (index < 1 || index > static_cast<int>(l.size())) refuse(QStringLiteral("Unable to get the PivotFields property."));
    return l[index - 1];
}

PivotFieldRef PivotFields::Item(const QString& name) const {
    for (const PivotFieldRef& f : list())
        if (f->Name() == name) return f;
    refuse(QStringLiteral("Unable to get the PivotFields property."));
}

// ---------------------------------------------------------------- PivotField

PivotTable& PivotField::table() const {
    const PivotTableRef t = table_.lock();
    if (!t) raiseStale();
    t->check();
    return *t;
}

PivotTableRef PivotField::Parent() const {
    table();
    return table_.lock();
}

CubeFieldRef PivotField::CubeField() const { return table().cubeField(field_); }

QString PivotField::Name() const {
    const PivotFieldState& f = table().layout().fields[field_];
    // A negative level marks a data field, which goes by the measure's name; other fields go by
    // the unique name of their level, not by that of the hierarchy.
    return level_ < 0 ? f.name : f.levels[level_].uniqueName;
}

int PivotField::Orientation() const { return table().layout().orientationOf(field_); }

// Orientation belongs to the whole cube field, so setting it on one level moves all levels of the
// hierarchy with it.
void PivotField::setOrientation(int orientation) { CubeField()->setOrientation(orientation); }

Variant PivotField::Subtotals() const {
    const PivotFieldState& f = table().layout().fields[field_];
    if (level_ < 0) refuse(QStringLiteral("Unable to get the Subtotals property of the PivotField class."));
    VariantArray a(1, 12);
    for (int i = 0; i < 12; ++i) a.at(i + 1) = f.levels[level_].subtotals[i];
    return Variant(std::move(a));
}

void PivotField::setSubtotals(const Variant& flags) {
    PivotTable& t = table();
    // The array test must come before the dimension and size tests, which read the array. Exactly
    // twelve flags are needed, but the lower bound is free.
    if (level_ < 0 || !flags.isArray() || flags.array().dimensions() != 1 || flags.array().size() != 12)
        refuse(QStringLiteral("Unable to set the Subtotals property of the PivotField class."));
    std::array<bool, 12> values{};
    const VariantArray& a = flags.array();
    // The flags are converted into a copy first, so a conversion that raises leaves the level's
    // subtotals untouched.
    for (int i = 0; i < 12; ++i) values[i] = a.at(a.lbound(1) + i).toBool();
    t.change([&](PivotLayout& l) { l.fields[field_].levels[level_].subtotals = values; });
}

QString PivotField::NumberFormat() const {
    const PivotFieldState& f = table().layout().fields[field_];
    if (level_ >= 0) refuse(QStringLiteral("Unable to get the NumberFormat property of the PivotField class."));
    // A format set on the field wins, then the cube's own, but only when the sheet can show it.
    // With none set, a cube format of "#,##0" is returned as it is, while "Currency" gives
    // "General".
    return f.numberFormat.isEmpty() ? (sheetShowsFormat(f.measureFormat) ? f.measureFormat : QStringLiteral("General"))
                                    : f.numberFormat;
}

void PivotField::setNumberFormat(const QString& format) {
    PivotTable& t = table();
    if (level_ >= 0 || !sheetShowsFormat(format)) refuse(QStringLiteral("Unable to set the NumberFormat property of the PivotField class."));
    t.change([&](PivotLayout& l) { l.fields[field_].numberFormat = format; });
}

void PivotField::requireHiddenItemsList() const {
    PivotTable& t = table();
    bool ok = false;
    // The part before the first dot is compared as a number: "10.0" gives 10 and passes, "9.0"
    // gives 9 and raises. As texts, "9" would sort after "10". A version that is no number is
    // treated as too old.
    const double major = t.sheet().app()->Version().section(QLatin1Char('.'), 0, 0).toDouble(&ok);
    if (!ok || major < 10) raiseError(err::NotSupported);
    if (level_ < 0) refuse(QStringLiteral("Unable to get the HiddenItemsList property of the PivotField class."));
}

Variant PivotField::HiddenItemsList() const {
    requireHiddenItemsList();
    const PivotFieldState& f = table().layout().fields[field_];
    QStringList names;
    // The field's hidden list is shared by all its levels and by TreeviewControl::Hidden, so only
    // the names at this level's depth are picked.
    for (const PivotMemberName& n : f.hidden)
        if (n.depth == level_) names << n.uniqueName;
    if (names.isEmpty()) return Variant();
    VariantArray a(1, static_cast<int>(names.size()));
    for (int i = 0; i < names.size(); ++i) a.at(i + 1) = names[i];
    return Variant(std::move(a));
}

void PivotField::setHiddenItemsList(const Variant& names) {
    requireHiddenItemsList();
    PivotTable& t = table();
    const PivotFieldState& state = t.layout().fields[field_];
    std::vector<PivotMemberName> members;
    {
        const KSessionRef session = openCubeOf(t);
        // Passing the level makes a name from another level refuse the whole list, before anything
        // is changed.
        members = resolveAll(session, state, namesOf(names), level_);
    }
    t.change([&](PivotLayout& l) {
        auto& hidden = l.fields[field_].hidden;
        // Only this level's entries are replaced. With A hidden at depth 1 and B at depth 2,
        // setting C on level 2 leaves A, C; assigning the list outright would show A again.
        std::erase_if(hidden, [&](const PivotMemberName& n) { return n.depth == level_; });
        hidden.insert(hidden.end(), members.begin(), members.end());
    });
}

}  // namespace vt::sheet
