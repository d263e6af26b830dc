#include "model/level.h"

#include "model/model_private.h"
#include "runtime/numtext.h"

#include <algorithm>

namespace vt {

using model::keyOf;
using model::markChanged;
using model::requireObject;

level::level() = default;
level::~level() = default;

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
    for (int i = 1; i <= members_.count(); ++i) members_.item(i)->deletePropertyValue(propName);
    for (int i = 1; i <= properties_.count(); ++i) {
        if (properties_.item(i)->name() == propName) {
            properties_.remove(i);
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

void level::removeSingleMember(const MemberRef& theMember) {
    MODEL_TRAP_BEGIN
    requireObject(theMember);
    const QString key = keyOf(theMember->fullPathI());
    if (members_.contains(key)) members_.remove(key);
    markChanged();
    MODEL_TRAP_END()
}

void level::deleteAllMembers() {
    MODEL_TRAP_BEGIN
    const int n = members_.count();
    for (int i = 0; i < n && members_.count() > 0; ++i) {
        MemberRef first = members_.item(1);
        LevelRef home = first->level();
        requireObject(home);
        HierarchyRef h = home->Hierarchy();
        requireObject(h);
        h->deleteMember(first);
    }
    members_ = MemberCollection();
    markChanged();
    MODEL_TRAP_END()
}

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
    aMember->setDimension(h->Dimension());
    // The key is the path the member has once it sits on this level.
    const QString path = aMember->buildPathIn(h->name());
    const QString key = keyOf(path);
    if (const MemberRef* present = members_.find(key)) {
        if (*present != aMember)
            raiseError(err::DuplicateKey,
                       QStringLiteral("A member with the path %1 is already on the level %2").arg(path, name_));
    } else {
        aMember->setLevel(shared_from_this());
        members_.add(aMember, key);
        h->fileMember(aMember, key);
    }
    markChanged();
    return true;
    MODEL_TRAP_END(false)
}

void level::addSingleMember(const MemberRef& aMember) {
    MODEL_TRAP_BEGIN
    requireObject(aMember);
    HierarchyRef h = Hierarchy();
    requireObject(h);
    aMember->setDimension(h->Dimension());
    aMember->setLevel(shared_from_this());
    const QString key = keyOf(aMember->fullPathI());
    if (!members_.contains(key)) {
        members_.add(aMember, key);
        aMember->setLevel(shared_from_this());
    }
    markChanged();
    MODEL_TRAP_END()
}

void level::deleteChild(const MemberRef& childArg) {
    const MemberRef whatChild = childArg;  // the caller's reference may sit in our collection
    // Any failure ends this operation quietly.
    try {
        if (whatChild) {
            const MemberRef* present = members_.find(keyOf(whatChild->fullPathI()));
            if (present && *present == whatChild) {
                HierarchyRef h = Hierarchy();
                if (h) {
                    h->doDeleteMember(whatChild);
                } else {
                    members_.remove(keyOf(whatChild->fullPathI()));
                }
            }
        }
    } catch (...) {
    }
    markChanged();
}

void level::setChildLevel(const LevelRef& child) {
    MODEL_TRAP_BEGIN
    childLevel_ = child;
    if (child) child->forceParent(shared_from_this());
    markChanged();
    MODEL_TRAP_END()
}

int level::depth() const {
    int d = 1;
    std::vector<const level*> seen{this};
    for (LevelRef p = parent(); p; p = p->parent()) {
        if (std::find(seen.begin(), seen.end(), p.get()) != seen.end()) break;  // a chain that loops
        seen.push_back(p.get());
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

MemberRef level::memberByName(const QString& memberName) const {
    const MemberRef* m = members_.find(keyOf(memberName));
    return m ? *m : nullptr;
}

MemberCollection level::membersByCaption(const QString& memberCaption) const {
    MemberCollection found;
    for (const auto& m : members_)
        if (equalsNoCase(m->caption(), memberCaption)) found.add(m);
    return found;
}

void level::setMembers(MemberCollection v) {
    members_ = std::move(v);
    markChanged();
}

void level::setName(const QString& v) {
    MODEL_TRAP_BEGIN
    const QString cleaned = common::removeIllegalChars(v);
    HierarchyRef h = Hierarchy();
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

void level::getSortOption(int32_t sortOption, QString& sortProperty) const {
    sortProperty = sortOption == SORTBYPROPERTY ? sortProperty_ : QString();
}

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

void level::renameMember(const QString& oldPath, const QString& newPath) {
    members_.rekey(keyOf(oldPath), keyOf(newPath));
    markChanged();
}

void level::getDescendants(const MemberRef& theMem, MemberCollection& dlist) {
    MODEL_TRAP_BEGIN
    requireObject(theMem);
    std::vector<MemberRef> found;
    model::appendDescendants(theMem, found);
    for (auto& m : found) dlist.add(m);
    MODEL_TRAP_END()
}

}  // namespace vt
