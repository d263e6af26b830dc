#include "model/hierarchy.h"

#include "model/model_private.h"
#include "runtime/numtext.h"

#include <QSet>

#include <algorithm>

namespace vt {

using model::keyOf;
using model::markChanged;
using model::requireObject;

Hierarchy::Hierarchy() = default;
Hierarchy::~Hierarchy() = default;

MemberRef Hierarchy::memberBySmallName(const QString& memberName) const {
    for (const auto& m : members_)
        if (m->name() == memberName) return m;
    return nullptr;
}

LevelRef Hierarchy::orphanLevelAt(int Index) {
    MODEL_TRAP_BEGIN
    if (!orphans_) raiseError(err::ObjectNotSet);
    if (Index < 1 || Index > static_cast<int>(orphans_->size())) raiseError(err::SubscriptOutOfRange);
    return (*orphans_)[Index - 1];
    MODEL_TRAP_END(nullptr)
}

int Hierarchy::orphanLevelCount() {
    orphans_.emplace();
    for (const auto& l : levels_)
        if (!l->parent() && !l->childLevel()) orphans_->push_back(l);
    return static_cast<int>(orphans_->size());
}

void Hierarchy::setHidden(bool v) {
    hidden_ = v;
    markChanged();
}

void Hierarchy::setReadOnly(bool v) {
    readOnly_ = v;
    markChanged();
}

MemberRef Hierarchy::memberByName(const QString& memberName) const {
    const MemberRef* m = members_.find(keyOf(memberName));
    return m ? *m : nullptr;
}

void Hierarchy::clearAllMembers() {
    MODEL_TRAP_BEGIN
    while (members_.count() > 0) {
        const MemberRef first = members_.item(1);
        deleteMember(first);
        // A member that could not be deleted is taken out of the index so that the loop ends.
        if (members_.count() > 0 && members_.item(1) == first) members_.remove(1);
    }
    markChanged();
    MODEL_TRAP_END()
}

void Hierarchy::deleteMember(const MemberRef& aMem) {
    MODEL_TRAP_BEGIN
    doDeleteMember(aMem);
    MODEL_TRAP_END()
}

void Hierarchy::doDeleteMember(const MemberRef& memberArg) {
    const MemberRef aMem = memberArg;  // the caller's reference may sit in a collection we change
    requireObject(aMem);
    std::vector<MemberRef> doomed = aMem->subtree();
    QSet<QString> paths;
    std::vector<QString> pathOf;
    for (const auto& m : doomed) {
        pathOf.push_back(m->fullPathI());
        paths.insert(pathOf.back());
    }
    for (size_t i = 0; i < doomed.size(); ++i) {
        const MemberRef& m = doomed[i];
        const QString key = keyOf(pathOf[i]);
        if (LevelRef l = m->level()) {
            const MemberRef* onLevel = l->members().find(key);
            if (onLevel && *onLevel == m) l->members().remove(key);
        }
        if (MemberRef p = m->parent()) p->deleteChild(m);
        const MemberRef* indexed = members_.find(key);
        if (indexed && *indexed == m) members_.remove(key);
    }
    // The calculated cells that belong to a deleted member go too (a hierarchy outside a cube has none).
    DimensionRef d = Dimension();
    CubeRef cube = d ? d->Cube() : nullptr;
    if (cube) {
        CalculatedCellCollection& cells = cube->calculatedCells();
        for (int j = cells.count(); j >= 1; --j) {
            const MemberRef owner = cells.item(j)->belongsToMember();
            if (owner && paths.contains(owner->fullPathI())) cells.remove(j);
        }
    }
    markChanged();
}

void Hierarchy::getDescendants(const MemberRef& theMem, MemberCollection& dlist) {
    MODEL_TRAP_BEGIN
    requireObject(theMem);
    std::vector<MemberRef> found;
    model::appendDescendants(theMem, found);
    for (auto& m : found) dlist.add(m);
    MODEL_TRAP_END()
}

MemberRef Hierarchy::memberAt(int Index) {
    MODEL_TRAP_BEGIN
    if (Index > members_.count()) return nullptr;
    return members_.item(Index);
    MODEL_TRAP_END(nullptr)
}

void Hierarchy::deleteLevel(const LevelRef& levelArg) {
    MODEL_TRAP_BEGIN
    const LevelRef aLevel = levelArg;  // the caller's reference may sit in our collection
    std::vector<LevelRef> chain;
    for (LevelRef l = aLevel; l; l = l->childLevel()) {
        if (std::find(chain.begin(), chain.end(), l) != chain.end()) break;  // a chain that loops
        chain.push_back(l);
    }
    // Every level of the chain must be one of ours before anything is deleted.
    for (const auto& l : chain) {
        const LevelRef* filed = levels_.find(keyOf(l->name()));
        if (!filed || *filed != l)
            raiseError(err::InvalidProcedureCall,
                       QStringLiteral("The level %1 is not a level of the hierarchy %2").arg(l->name(), name_));
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const LevelRef& l = *it;
        l->deleteAllMembers();
        levels_.remove(keyOf(l->name()));
        if (LevelRef p = l->parent()) p->setChildLevel(nullptr);
    }
    markChanged();
    MODEL_TRAP_END()
}

void Hierarchy::setDimension(const DimensionRef& v) {
    dimension_ = v;
    markChanged();
}

bool Hierarchy::addLevel(const LevelRef& aLevel) {
    MODEL_TRAP_BEGIN
    requireObject(aLevel);
    if (levelByName(aLevel->name())) {
        markChanged();
        return false;
    }
    levels_.add(aLevel, keyOf(aLevel->name()));
    if (levels_.count() >= 2) aLevel->setParent(levels_.item(levels_.count() - 1));
    aLevel->setHierarchy(shared_from_this());
    if (!aLevel->originalName().isEmpty()) aLevel->setOriginalName(aLevel->name());
    aLevel->setIsNew(true);
    markChanged();
    return true;
    MODEL_TRAP_END(false)
}

LevelRef Hierarchy::levelAt(int Index) {
    MODEL_TRAP_BEGIN
    if (Index > levels_.count()) return nullptr;
    return levels_.item(Index);
    MODEL_TRAP_END(nullptr)
}

LevelRef Hierarchy::levelByName(const QString& levelName) const {
    const LevelRef* filed = levels_.find(keyOf(levelName));
    if (filed && (*filed)->name() == levelName) return *filed;
    for (const auto& l : levels_)
        if (l->name() == levelName) return l;
    return nullptr;
}

void Hierarchy::setName(const QString& v) {
    MODEL_TRAP_BEGIN
    const QString cleaned = common::removeIllegalChars(v);
    DimensionRef d = Dimension();
    if (d && !name_.isEmpty() && v != name_) d->renameHierarchy(name_, cleaned);

    // Every member's path starts with the hierarchy's name: re-file each under its new path in this
    // index, in its level and in its parent's child list.
    std::vector<QString> oldPaths;
    oldPaths.reserve(members_.count());
    for (const auto& m : members_) oldPaths.push_back(m->fullPathI());
    name_ = cleaned;
    for (int i = 1; i <= members_.count(); ++i) {
        const MemberRef m = members_.item(i);
        const QString& oldPath = oldPaths[i - 1];
        const QString newPath = m->fullPathI();
        const QString oldKey = members_.keyAt(i);
        if (oldKey != keyOf(newPath)) members_.rekey(oldKey, keyOf(newPath));
        if (oldPath == newPath) continue;
        if (LevelRef l = m->level()) {
            const MemberRef* onLevel = l->members().find(keyOf(oldPath));
            if (onLevel && *onLevel == m) l->members().rekey(keyOf(oldPath), keyOf(newPath));
        }
        if (MemberRef p = m->parent()) {
            const MemberRef* listed = p->childList().find(keyOf(oldPath));
            if (listed && *listed == m) p->childList().rekey(keyOf(oldPath), keyOf(newPath));
        }
    }
    markChanged();
    MODEL_TRAP_END()
}

void Hierarchy::setDefaultLevelDescription(const QString& v) {
    defaultLevelDescription_ = v;
    markChanged();
}

void Hierarchy::setDefaultLevelLogo(const QString& v) {
    defaultLevelLogo_ = v;
    markChanged();
}

MemberCollection Hierarchy::membersByCaption(const QString& memberCaption) const {
    MemberCollection found;
    for (const auto& m : members_)
        if (equalsNoCase(m->caption(), memberCaption)) found.add(m);
    return found;
}

bool Hierarchy::addMember(const MemberRef& aMember) {
    requireObject(aMember);
    return fileMember(aMember, keyOf(aMember->fullPathI()));
}

bool Hierarchy::fileMember(const MemberRef& aMember, const QString& key) {
    if (members_.contains(key)) {
        markChanged();
        return false;
    }
    members_.add(aMember, key);
    aMember->setDimension(Dimension());
    markChanged();
    return true;
}

void Hierarchy::renameMember(const QString& oldPath, const QString& newPath) {
    members_.rekey(keyOf(oldPath), keyOf(newPath));
    markChanged();
}

void Hierarchy::renameLevel(const QString& oldName, const QString& newName) {
    for (int i = 1; i <= levels_.count(); ++i) {
        if (levels_.item(i)->name() == oldName) {
            model::refileNamed(levels_, i, newName, "level", name_);
            break;
        }
    }
    markChanged();
}

void Hierarchy::removeMemberOnly(const MemberRef& aMember) {
    requireObject(aMember);
    const QString key = keyOf(aMember->fullPathI());
    const MemberRef* filed = members_.find(key);
    if (filed && *filed == aMember) members_.remove(key);
    markChanged();
}

}  // namespace vt
