/*
 * Maintains one level's members, property definitions and links to its neighbours in the chain,
 * and keeps its member list in step with the hierarchy's path index. A member's home_ is a raw
 * pointer to the level whose list holds it, so list, unlist, setMembers and the destructor change
 * it together with the list entry. addMember, deleteMember and deleteAllMembers work through the
 * hierarchy too, whereas addSingleMember, removeSingleMember and setMembers leave its filing as it
 * was.
 */
#include "model/level.h"

#include "model/member_extras.h"
#include "model/member_index.h"
#include "model/model_private.h"
#include "runtime/numtext.h"

#include <QVarLengthArray>

#include <algorithm>

namespace vt {

using model::keyOf;
using model::markChanged;
using model::requireObject;

level::level() = default;

level::~level() {
    // Members that outlive the level sit on none.
    for (const MemberRef& m : members_) {
        if (m->home_ != this) continue;
        m->home_ = nullptr;
        m->levelIsHome_ = false;
        m->tagFromReader_ = false;
    }
}

void level::list(const MemberRef& m) {
    members_.entries().push_back(m);
    m->home_ = this;
    m->levelIsHome_ = true;
    // With levelIsHome_ set, home_ names the level, so a level reference left in the extras by an
    // earlier unlist is dropped.
    if (m->extrasPtr()) m->extrasPtr()->level.reset();
}

void level::unlist(Member* m, bool keepLevel) {
    // A member whose home is elsewhere loses only its entry here; its own fields describe another
    // level and must stay.
    if (m->home_ != this) {
        members_.remove(m);
        return;
    }
    m->keepTag();
    // The dimension is looked up while home_ still points here and stored only after the unlinking
    // below; one that was already kept is not replaced.
    const DimensionRef d = keepLevel && !m->dimensionKept_ ? m->levelDimension() : nullptr;
    members_.remove(m);
    m->home_ = nullptr;
    if (m->levelIsHome_) {
        m->levelIsHome_ = false;
        if (keepLevel) m->extras().level = weak_from_this();
    }
    if (d) {
        m->extras().dimension = d;
        m->dimensionKept_ = true;
    }
}

// Positions count from 1. An index past the end gives null without reaching item.
PropertyRef level::propertyAt(int Index) {
    MODEL_TRAP_BEGIN
    if (Index > properties_.count()) return nullptr;
    return properties_.item(Index);
    MODEL_TRAP_END(nullptr)
}

PropertyRef level::propertyByName(const QString& propertyName) const {
    for (const auto& p : properties_)
        if (p && p->name() == propertyName) return p;
    return nullptr;
}

PropertyRef level::propertyByCaption(const QString& propertyCaption) const {
    for (const auto& p : properties_)
        if (p && p->caption() == propertyCaption) return p;
    return nullptr;
}

// A property whose name is already keyed here is not added, and its level link stays as it was.
// The level must be owned by a shared_ptr, because shared_from_this is used.
void level::addProperty(const PropertyRef& theProperty) {
    MODEL_TRAP_BEGIN
    requireObject(theProperty);
    const QString key = keyOf(theProperty->name());
    if (!properties_.contains(key)) {
        properties_.add(theProperty, key);
        theProperty->setLevel(shared_from_this());
    }
    markChanged();
    MODEL_TRAP_END()
}

void level::setCustomRollup(const QString& v) {
    customRollup_ = v;
    markChanged();
}

void level::deleteProperty(const PropertyRef& theProperty) {
    MODEL_TRAP_BEGIN
    requireObject(theProperty);
    const QString propName = theProperty->name();
    // Values go by name, so members lose theirs even when no definition here carries that name.
    for (int i = 1; i <= members_.count(); ++i) members_.item(i)->deletePropertyValue(propName);
    for (int i = 1; i <= properties_.count(); ++i) {
        if (properties_.item(i)->name() == propName) {
            properties_.remove(i);
            // Removal shifts the later positions, so the loop must not go on with the old index.
            break;
        }
    }
    markChanged();
    MODEL_TRAP_END()
}

void level::setHoleDefinition(int32_t v) {
    holeDefinition_ = v;
    markChanged();
}

void level::setLevelType(int32_t v) {
    levelType_ = v;
    markChanged();
}

void level::setHidden(bool v) {
    hidden_ = v;
    markChanged();
}

void level::setReadOnly(bool v) {
    readOnly_ = v;
    markChanged();
}

void level::setIsNew(bool v) {
    isNew_ = v;
    markChanged();
}

void level::setOriginalName(const QString& v) {
    originalName_ = v;
    markChanged();
}

// Takes the member off this level only: it stays filed in the hierarchy and still names this
// level. deleteMember is the one that removes it with its descendants.
void level::removeSingleMember(const MemberRef& theMember) {
    MODEL_TRAP_BEGIN
    requireObject(theMember);
    if (theMember->home_ == this) unlist(theMember.get(), true);
    markChanged();
    MODEL_TRAP_END()
}

void level::deleteAllMembers() {
    MODEL_TRAP_BEGIN
    if (members_.count() > 0) {
        LevelRef home = members_.item(1)->level();
        requireObject(home);
        HierarchyRef h = home->Hierarchy();
        requireObject(h);
        // The hierarchy gets a copy of the list, since deleting takes entries out of members_
        // while it works.
        h->deleteMembers(std::vector<MemberRef>(members_.entries()));
    }
    // Whatever could not be deleted leaves the level all the same.
    const std::vector<MemberRef> left = members_.entries();
    for (const MemberRef& m : left) unlist(m.get(), true);
    markChanged();
    MODEL_TRAP_END()
}

// The hierarchy is found through the member's own level, which need not be this one.
void level::deleteMember(const MemberRef& aMem) {
    MODEL_TRAP_BEGIN
    requireObject(aMem);
    LevelRef home = aMem->level();
    requireObject(home);
    HierarchyRef h = home->Hierarchy();
    requireObject(h);
    h->doDeleteMember(aMem);
    markChanged();
    MODEL_TRAP_END()
}

void level::setHierarchy(const HierarchyRef& v) {
    hierarchy_ = v;
    markChanged();
}

bool level::addMember(const MemberRef& aMember) {
    MODEL_TRAP_BEGIN
    requireObject(aMember);
    HierarchyRef h = Hierarchy();
    requireObject(h);
    // A member already here keeps its list position and filing; only its dimension is refreshed.
    if (aMember->home_ == this) {
        aMember->setDimension(h->Dimension());
        markChanged();
        return true;
    }
    // The path the member has once it sits here must be free in the hierarchy.
    const uint64_t hash = aMember->computePathHash();
    // The path is tested before any list or index changes, so a refused member stays on its old
    // level and under its old path.
    if (h->holderOfPath(aMember.get(), hash)) {
        aMember->setDimension(h->Dimension());
        const QString path = aMember->buildPathIn(h->name());
        raiseError(err::DuplicateKey, QStringLiteral("A member with the path %1 is already in the hierarchy %2 (level %3)")
                                          .arg(path, h->name(), name_));
    }
    // A member sits on one level and in one hierarchy: one that sat elsewhere moves here.
    if (aMember->home_) {
        const HierarchyRef before = aMember->home_->Hierarchy();
        aMember->home_->unlist(aMember.get(), false);
        // Only a move between hierarchies unfiles the member. Within one hierarchy it keeps its
        // place in the hierarchy's member list and is refiled below under the new hash.
        if (before && before != h) before->unfile(aMember.get());
    }
    list(aMember);
    // filed_ alone does not show which hierarchy holds the member, so this hierarchy's index is
    // asked under the stored hash, which must still be the old one here.
    if (aMember->filed_ && h->index_.contains(aMember->pathHash_, aMember.get()))
        h->refile(aMember.get(), hash);
    else
        h->file(aMember, hash);
    aMember->setDimension(h->Dimension());
    markChanged();
    return true;
    MODEL_TRAP_END(false)
}

// Lists the member and sets its dimension, with no test for a duplicate path and no filing in the
// index. memberByName finds it only if it is filed there separately.
void level::addSingleMember(const MemberRef& aMember) {
    MODEL_TRAP_BEGIN
    requireObject(aMember);
    HierarchyRef h = Hierarchy();
    requireObject(h);
    if (aMember->home_ != this) {
        if (aMember->home_) aMember->home_->unlist(aMember.get(), false);
        list(aMember);
    }
    aMember->setDimension(h->Dimension());
    markChanged();
    MODEL_TRAP_END()
}

void level::deleteChild(const MemberRef& childArg) {
    const MemberRef whatChild = childArg;  // the caller's reference may sit in our list
    // Any failure ends this operation quietly.
    try {
        // Members sitting on other levels are ignored. Without a hierarchy there is no index to
        // clean up, so the member just leaves the list.
        if (whatChild && whatChild->home_ == this) {
            if (HierarchyRef h = Hierarchy())
                h->doDeleteMember(whatChild);
            else
                unlist(whatChild.get(), true);
        }
    } catch (...) {
    }
    markChanged();
}

void level::setChildLevel(const LevelRef& child) {
    MODEL_TRAP_BEGIN
    childLevel_ = child;
    // forceParent stores the child's upward link and nothing else, so this does not run
    // setParent's relinking.
    if (child) child->forceParent(shared_from_this());
    markChanged();
    MODEL_TRAP_END()
}

// Counts from 1 at the top: with Year above Quarter above Month, Month gives 3. If two levels name
// each other as parent, the walk stops on meeting the first again and gives 2.
int level::depth() const {
    int d = 1;
    QVarLengthArray<const level*, 16> seen{this};
    for (LevelRef p = parent(); p; p = p->parent()) {
        if (std::find(seen.begin(), seen.end(), p.get()) != seen.end()) break;  // a chain that loops
        seen.append(p.get());
        ++d;
    }
    return d;
}

MemberRef level::memberAt(int Index) {
    MODEL_TRAP_BEGIN
    if (Index > members_.count()) return nullptr;
    return members_.item(Index);
    MODEL_TRAP_END(nullptr)
}

// Expects the full path, not the bare name. The hierarchy-wide match is then narrowed to members
// whose home is this level; without a hierarchy the answer is null.
MemberRef level::memberByName(const QString& memberName) const {
    const HierarchyRef h = Hierarchy();
    Member* m = h ? h->findPath(memberName.constData(), memberName.size()) : nullptr;
    return m && m->home_ == this ? m->shared_from_this() : nullptr;
}

MemberCollection level::membersByCaption(const QString& memberCaption) const {
    MemberCollection found;
    for (const auto& m : members_)
        if (equalsNoCase(m->caption(), memberCaption)) found.add(m);
    return found;
}

// Replaces the list, dropping nulls and repeats: A, null, B, A becomes A, B. Members left out are
// unlisted but still name this level, and the hierarchy's index is not touched.
void level::setMembers(const MemberCollection& v) {
    MODEL_TRAP_BEGIN
    std::vector<MemberRef> wanted;
    for (const MemberRef& m : v)
        if (m && std::find(wanted.begin(), wanted.end(), m) == wanted.end()) wanted.push_back(m);
    const std::vector<MemberRef> before = members_.entries();
    for (const MemberRef& m : before)
        if (std::find(wanted.begin(), wanted.end(), m) == wanted.end()) unlist(m.get(), true);
    for (const MemberRef& m : wanted) {
        if (m->home_ && m->home_ != this) m->home_->unlist(m.get(), true);
        if (m->home_ == this) continue;
        // A member can sit in this list while naming another level, as one just taken from
        // elsewhere does; levelIsHome_ records whether the two agree.
        const bool named = m->level().get() == this;
        members_.entries().push_back(m);
        m->home_ = this;
        m->levelIsHome_ = named;
        if (named && m->extrasPtr()) m->extrasPtr()->level.reset();
    }
    // Assigning wanted gives the list the caller's order, whatever order the steps above left.
    members_.entries() = std::move(wanted);
    markChanged();
    MODEL_TRAP_END()
}

void level::setName(const QString& v) {
    MODEL_TRAP_BEGIN
    const QString cleaned = common::removeIllegalChars(v);
    HierarchyRef h = Hierarchy();
    // Runs before name_ changes, because the hierarchy needs the old key and may refuse a name
    // already in use.
    if (h && !name_.isEmpty() && v != name_) h->renameLevel(name_, cleaned);
    name_ = cleaned;
    markChanged();
    MODEL_TRAP_END()
}

void level::setParent(const LevelRef& aParent) {
    MODEL_TRAP_BEGIN
    LevelRef old = parent();
    if (aParent == old) {
        markChanged();
        return;
    }
    // Must be read before setChildLevel overwrites it. If P had child C and X is set under P, C
    // ends with neither parent nor child link.
    LevelRef displaced = aParent ? aParent->childLevel() : nullptr;
    parent_ = aParent;
    if (aParent) {
        aParent->setChildLevel(shared_from_this());
        setHierarchy(aParent->Hierarchy());
    }
    if (old) old->setChildLevel(nullptr);
    if (displaced && displaced.get() != this) {
        displaced->clearParent();
        displaced->setChildLevel(nullptr);
    }
    markChanged();
    MODEL_TRAP_END()
}

// The answer depends on the option passed in, not the stored one: anything but SORTBYPROPERTY
// gives an empty text.
void level::getSortOption(int32_t sortOption, QString& sortProperty) const {
    sortProperty = sortOption == SORTBYPROPERTY ? sortProperty_ : QString();
}

// Replaces the property name as well, so leaving out that argument clears the stored one.
void level::setSortOption(int32_t sortOption, const QString& sortProperty) {
    sortOption_ = sortOption;
    sortProperty_ = sortProperty;
    markChanged();
}

void level::setLevelOptions(int32_t v) {
    levelOptions_ = v;
    markChanged();
}

void level::setRootValue(int32_t v) {
    rootValue_ = v;
    markChanged();
}

void level::setDefaultMemberDescription(const QString& v) {
    defaultMemberDescription_ = v;
    markChanged();
}

void level::setDefaultMemberLogo(const QString& v) {
    defaultMemberLogo_ = v;
    markChanged();
}

void level::forceParent(const LevelRef& aParent) {
    parent_ = aParent;
    markChanged();
}

void level::clearParent() {
    parent_.reset();
    markChanged();
}

void level::getDescendants(const MemberRef& theMem, MemberCollection& dlist) {
    MODEL_TRAP_BEGIN
    requireObject(theMem);
    // Descendants are gathered separately first, so a failure during the walk leaves dlist
    // unchanged.
    std::vector<MemberRef> found;
    model::appendDescendants(theMem, found);
    for (auto& m : found) dlist.add(m);
    MODEL_TRAP_END()
}

}  // namespace vt
