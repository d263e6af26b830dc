/*
 * Plays the member tree for the wizard's tests, over either a cube model dimension or a store
 * dimension. Checks on model members live in the members themselves, while checks on store members
 * live in a list held here, so the two kinds are set, cleared and read by separate paths. Ticks
 * made by a test and CheckMembers calls made by the wizard end in the same two setters, which
 * apply the parent-select rule. The answers go back as collections of objects, and the list of
 * members to hide is worked out from the checks when it is asked for.
 */
#include "controls/VtPivotWizard/tests/member_tree_double.h"

#include "controls/VtPivotWizard/pivot_wizard.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "olap/k_metadata.h"
#include "runtime/collection.h"
#include "ui/factory.h"

#include <algorithm>
#include <functional>

namespace vt::pivotwizard::testing {

namespace {

// Model collections count from 1 and store collections from 0, which is why this loop and the one
// in storeTops have different bounds.
QList<MemberRef> modelTops(const DimensionRef& d) {
    QList<MemberRef> out;
    LevelRef top = d->hierarchies().item(1)->levels().item(1);
    for (int i = 1; i <= top->memberCount(); ++i) out << top->members().item(i);
    return out;
}

QList<olap::KMemberRef> storeTops(const olap::KDimensionRef& d) {
    QList<olap::KMemberRef> out;
    auto set = d->hierarchies().item(0)->levels().item(0)->members();
    for (int i = 0; i < set->count(); ++i) out << set->item(i);
    return out;
}

// Nothing, a plain value or an object that is not a collection gives an empty list, so
// CheckMembers then changes nothing.
QList<ObjectRef> listOf(const Variant& v) {
    QList<ObjectRef> out;
    if (!v.isObject() || v.isNothing()) return out;
    if (auto list = std::dynamic_pointer_cast<CollectionObject>(v.toObject()))
        for (const Variant& item : list->items) out << item.toObject();
    return out;
}

Variant arrayOf(const QList<ObjectRef>& items) {
    auto list = std::make_shared<CollectionObject>();
    for (const ObjectRef& o : items) list->items.add(Variant(o));
    return Variant(list);
}

}  // namespace

void MemberTreeDouble::registerProgId() {
    ui::registerProgId(kDimEditProgId, [](ui::ControlHost& host, const QString& name, ui::Geom g, ui::ControlBase* container,
                                          int index) -> ui::Control* {
        return host.add<MemberTreeDouble>(name, g, container, index);
    });
}

void MemberTreeDouble::setDimension(const Variant& d) {
    // Nothing and Empty both take the dimension away without counting as a set.
    dim_ = d.isNothing() || d.isEmpty() ? nullptr : d.objectAs<Dimension>();
    if (dim_) ++dimensionSets;
}

void MemberTreeDouble::setKDimension(const Variant& d) {
    kDim_ = d.isNothing() || d.isEmpty() ? nullptr : d.objectAs<olap::KDimension>();
    // The checks belong to the dimension shown before, so they go whenever the property is
    // assigned, even with the same dimension again.
    kChecked_.clear();
    if (kDim_) ++dimensionSets;
}

Variant MemberTreeDouble::kSelectedMembers() const {
    QList<ObjectRef> out;
    for (const auto& m : kChecked_) out << m;
    return arrayOf(out);
}

// Checking climbs to the root and leaves the descendants alone; clearing goes down and leaves the
// ancestors checked. Under the parent-select rule, ticking Roma also checks Italia, and clearing
// Italia later clears Roma and Milano too.
void MemberTreeDouble::setModel(const MemberRef& m, bool on) {
    m->setSelected(on);
    if (on && parentSelectMode)
        for (MemberRef p = m->parent(); p; p = p->parent()) p->setSelected(true);
    if (!on && parentSelectMode)
        for (int i = 1; i <= m->children().count(); ++i) setModel(m->children().item(i), false);
}

bool MemberTreeDouble::storeChecked(const olap::KMemberRef& m) const {
    // Members are matched by reference and not by unique name, so a check is found again through
    // the same member object.
    return std::find(kChecked_.begin(), kChecked_.end(), m) != kChecked_.end();
}

void MemberTreeDouble::setStore(const olap::KMemberRef& m, bool on) {
    if (on) {
        // A member is entered once, however often it or a descendant is checked, so one erase is
        // enough to clear it.
        if (!storeChecked(m)) kChecked_.push_back(m);
        if (parentSelectMode)
            for (olap::KMemberRef p = m->parent(); p; p = p->parent())
                if (!storeChecked(p)) kChecked_.push_back(p);
        return;
    }
    kChecked_.erase(std::remove(kChecked_.begin(), kChecked_.end(), m), kChecked_.end());
    if (parentSelectMode) {
        auto kids = m->children();
        for (int i = 0; i < kids->count(); ++i) setStore(kids->item(i), false);
    }
}

void MemberTreeDouble::CheckMembers(const Variant& mems, bool uncheck, bool) {
    for (const ObjectRef& o : listOf(mems)) {
        if (auto m = std::dynamic_pointer_cast<Member>(o)) setModel(m, !uncheck);
        if (auto k = std::dynamic_pointer_cast<olap::KMember>(o)) setStore(k, !uncheck);
    }
}

Variant MemberTreeDouble::MembersToBeHidden() {
    QList<ObjectRef> out;
    if (dim_) {
        // The walk stops at the first unchecked member of a branch, since hiding it takes its
        // descendants along. With France cleared, France is listed and its cities are not; below a
        // checked Italia the walk goes on and can list Milano.
        std::function<void(const MemberRef&)> walk = [&](const MemberRef& m) {
            if (!m->selected()) {
                out << m;
                return;
            }
            for (int i = 1; i <= m->children().count(); ++i) walk(m->children().item(i));
        };
        for (const MemberRef& m : modelTops(dim_)) walk(m);
    } else if (kDim_) {
        std::function<void(const olap::KMemberRef&)> walk = [&](const olap::KMemberRef& m) {
            if (!storeChecked(m)) {
                out << m;
                return;
            }
            auto kids = m->children();
            for (int i = 0; i < kids->count(); ++i) walk(kids->item(i));
        };
        for (const auto& m : storeTops(kDim_)) walk(m);
    }
    return arrayOf(out);
}

// Follows the names from a top member down, one level for each entry. The path must hold at least
// one name and a model dimension must be set.
void MemberTreeDouble::tick(const QStringList& path, bool on) {
    MemberRef m;
    for (const MemberRef& t : modelTops(dim_))
        if (t->name() == path.first()) m = t;
    for (int i = 1; m && i < path.size(); ++i) {
        MemberRef next;
        for (int c = 1; c <= m->children().count(); ++c)
            if (m->children().item(c)->name() == path[i]) next = m->children().item(c);
        m = next;
    }
    // A name that leads nowhere throws, so that a mistyped path fails the test instead of passing
    // as a tick without effect.
    if (!m) throw std::runtime_error("no member " + path.join('/').toStdString());
    setModel(m, on);
}

void MemberTreeDouble::tickUnique(const QString& uniqueName, bool on) {
    // Searches depth first, so the unique name may belong to a member of any level.
    std::function<olap::KMemberRef(const olap::KMemberRef&)> find = [&](const olap::KMemberRef& m) -> olap::KMemberRef {
        if (m->uniqueName() == uniqueName) return m;
        auto kids = m->children();
        for (int i = 0; i < kids->count(); ++i)
            if (auto f = find(kids->item(i))) return f;
        return nullptr;
    };
    for (const auto& t : storeTops(kDim_))
        if (auto f = find(t)) {
            setStore(f, on);
            return;
        }
    throw std::runtime_error("no member " + uniqueName.toStdString());
}

void MemberTreeDouble::clearAll() {
    if (dim_)
        for (const MemberRef& t : modelTops(dim_)) setModel(t, false);
    kChecked_.clear();
}

QStringList MemberTreeDouble::checked() const {
    QStringList out;
    if (dim_) {
        MemberCollection sel = dim_->selectedMembers();
        for (int i = 1; i <= sel.count(); ++i) out << sel.item(i)->fullPath();
    }
    for (const auto& m : kChecked_) out << m->uniqueName();
    return out;
}

}  // namespace vt::pivotwizard::testing
