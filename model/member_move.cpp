// Renaming a member, moving it to another parent and ordering it among its siblings: the
// operations that change a member's full path or place, and therefore its keys.

#include "model/model_private.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace vt {

using model::keyOf;
using model::markChanged;
using model::requireObject;

namespace {

// The member filed under `key` in `list`, or null.
MemberRef filedUnder(MemberCollection& list, const QString& key) {
    const MemberRef* m = list.find(key);
    return m ? *m : nullptr;
}

// Refuses a new path that another member than those being moved or renamed already holds.
void refuseTakenPath(MemberCollection& list, const QString& path, const QSet<const Member*>& moving) {
    MemberRef holder = filedUnder(list, keyOf(path));
    if (holder && !moving.contains(holder.get()))
        raiseError(err::DuplicateKey, QStringLiteral("The member %1 already exists").arg(path));
}

// Files `m` under its new path in `list` when the list holds it under its old path.
void refile(MemberCollection& list, const Member* m, const QString& oldPath, const QString& newPath) {
    MemberRef holder = filedUnder(list, keyOf(oldPath));
    if (holder.get() == m) list.rekey(keyOf(oldPath), keyOf(newPath));
}

}  // namespace

void Member::setName(const QString& v) {
    MODEL_TRAP_BEGIN
    doSetName(v);
    MODEL_TRAP_END()
}

void Member::doSetName(const QString& v) {
    LevelRef home = level();
    const QString old = name_;

    QString stored = v;
    if (DimensionRef d = Dimension()) {
        if (d->dimensionType() != DIMENSION_TYPE_MEASURES) {
            stored = common::removeIllegalChars(v);
        } else if (v.contains(QLatin1Char('\''))) {
            model::notifyUser(
                QStringLiteral("single quotes cannot be used as part of a measure name - they have been removed"),
                QStringLiteral("Error"));
            stored.remove(QLatin1Char('\''));
        }
    }

    if (!home || stored == old) {
        name_ = stored;
        if (home && nameBeforeRename_.isEmpty()) nameBeforeRename_ = old;
        markChanged();
        return;
    }

    // The member and every member below it get new paths; each is re-filed in its level, its
    // hierarchy and its parent's child list, where it keeps its position.
    std::vector<MemberRef> moving = subtree();
    QSet<const Member*> movingSet;
    std::vector<QString> oldPaths;
    for (const auto& m : moving) {
        movingSet.insert(m.get());
        oldPaths.push_back(m->fullPathI());
    }
    const QString oldTop = oldPaths.front();
    const QString newTop = oldTop.left(oldTop.size() - old.size() - 1) + stored + QLatin1Char(']');
    std::vector<QString> newPaths;
    for (const auto& p : oldPaths) newPaths.push_back(newTop + p.mid(oldTop.size()));

    for (size_t i = 0; i < moving.size(); ++i) {
        const MemberRef& m = moving[i];
        if (LevelRef l = m->level()) {
            refuseTakenPath(l->members(), newPaths[i], movingSet);
            if (HierarchyRef h = l->Hierarchy()) refuseTakenPath(h->members(), newPaths[i], movingSet);
        }
    }
    if (MemberRef p = parent()) refuseTakenPath(p->childList(), newTop, movingSet);

    name_ = stored;
    for (size_t i = 0; i < moving.size(); ++i) {
        const MemberRef& m = moving[i];
        if (LevelRef l = m->level()) {
            if (filedUnder(l->members(), keyOf(oldPaths[i])) == m) l->renameMember(oldPaths[i], newPaths[i]);
            HierarchyRef h = l->Hierarchy();
            if (h && filedUnder(h->members(), keyOf(oldPaths[i])) == m) h->renameMember(oldPaths[i], newPaths[i]);
        }
        if (MemberRef p = m->parent()) refile(p->childList(), m.get(), oldPaths[i], newPaths[i]);
    }
    // The name of the last load or successful build is kept through further renames, so that
    // rows stored under it in the fact table can still be found.
    if (nameBeforeRename_.isEmpty()) nameBeforeRename_ = old;
    markChanged();
}

void Member::setParent(const MemberRef& aParent) {
    MODEL_TRAP_BEGIN
    doSetParent(aParent);
    MODEL_TRAP_END()
}

void Member::doSetParent(const MemberRef& aParent) {
    const MemberRef self = shared_from_this();
    const MemberRef oldParent = parent();
    if (!aParent && !oldParent) return;

    // A member cannot go below itself.
    for (MemberRef p = aParent; p; p = p->parent())
        if (p == self)
            raiseError(err::InvalidProcedureCall,
                       QStringLiteral("%1 cannot be placed below itself").arg(fullPathI()));

    const LevelRef home = level();
    if (oldParent) requireObject(home);
    HierarchyRef target;
    LevelRef parentLevel;
    if (aParent) {
        parentLevel = aParent->level();
        requireObject(parentLevel);
        target = parentLevel->Hierarchy();
    } else {
        target = home->Hierarchy();
    }
    requireObject(target);

    // The member, with the members below it when it already sits on a level.
    std::vector<MemberRef> moving = home ? subtree() : std::vector<MemberRef>{self};
    QSet<const Member*> movingSet;
    std::vector<QString> oldPaths;
    for (const auto& m : moving) {
        movingSet.insert(m.get());
        oldPaths.push_back(m->fullPathI());
    }

    // Check the new place before anything moves: the new paths must be free, and every level the
    // move needs must exist or be addable.
    const QString parentPath = aParent ? aParent->fullPathI() : QString();
    const QString newTop = aParent ? parentPath + QLatin1String(".[") + name_ + QLatin1Char(']')
                                   : QLatin1Char('[') + target->name() + QLatin1String("].[") + name_ + QLatin1Char(']');
    const int topDepth = !aParent ? 1 : oldParent ? aParent->realDepth() + 1 : parentLevel->depth() + 1;
    QHash<const Member*, int> below;  // steps from the moved member down to each member of the subtree
    int deepest = topDepth;
    for (size_t i = 0; i < moving.size(); ++i) {
        const Member* m = moving[i].get();
        const int steps = i == 0 ? 0 : below.value(m->parent().get()) + 1;
        below.insert(m, steps);
        deepest = std::max(deepest, topDepth + steps);
        refuseTakenPath(target->members(), newTop + oldPaths[i].mid(oldPaths.front().size()), movingSet);
    }
    if (aParent) refuseTakenPath(aParent->childList(), newTop, movingSet);
    for (int d = target->levelCount() + 1; d <= deepest; ++d) {
        if (target->levels().contains(keyOf(QStringLiteral("Level %1").arg(d))))
            raiseError(err::DuplicateKey,
                       QStringLiteral("The hierarchy %1 has no level at depth %2, and the name Level %2 is taken")
                           .arg(target->name())
                           .arg(d));
    }

    if (aParent) setDimension(aParent->Dimension());

    if (!oldParent) {
        if (home) {
            for (auto it = moving.rbegin(); it != moving.rend(); ++it) {
                const MemberRef& m = *it;
                m->setTag(m->fullPathI());
                LevelRef l = m->level();
                if (!l) continue;
                if (HierarchyRef h = l->Hierarchy()) h->removeMemberOnly(m);
                l->removeSingleMember(m);
                m->setLevel(nullptr);
            }
        }
        aParent->addChildBelow(self, parentPath);
        parent_ = aParent;
        for (size_t i = 0; i < moving.size(); ++i) {
            const MemberRef& m = moving[i];
            const MemberRef p = m->parent();
            const LevelRef pl = p->level();
            requireObject(pl);
            const HierarchyRef h = pl->Hierarchy();
            requireObject(h);
            const int d = pl->depth() + 1;
            if (!h->levelAt(d)) {
                auto added = std::make_shared<vt::level>();
                added->setName(QStringLiteral("Level %1").arg(d));
                h->addLevel(added);
            }
            const LevelRef place = h->levelAt(d);
            requireObject(place);
            place->addMember(m);
            if (i > 0) refile(p->childList(), m.get(), oldPaths[i], m->fullPathI());
        }
        return;
    }

    for (auto it = moving.rbegin(); it != moving.rend(); ++it) {
        const MemberRef& m = *it;
        LevelRef l = m->level();
        if (!l) continue;
        if (HierarchyRef h = l->Hierarchy()) h->removeMemberOnly(m);
        l->removeSingleMember(m);
        m->setLevel(nullptr);
    }
    oldParent->deleteChild(self);
    if (aParent) {
        aParent->addChildBelow(self, parentPath);
        parent_ = aParent;
    } else {
        parent_.reset();
    }
    for (size_t i = 0; i < moving.size(); ++i) {
        const MemberRef& m = moving[i];
        m->validateLevel(target);
        if (i > 0) refile(m->parent()->childList(), m.get(), oldPaths[i], m->fullPathI());
    }
}

int32_t Member::siblingPosition() const {
    int32_t result = -1;
    MODEL_TRAP_BEGIN
    const MemberRef p = parent();
    const LevelRef l = level();
    if (!p) requireObject(l);
    MemberCollection& siblings = p ? p->childList() : l->members();
    const QString path = fullPathI();
    const int at = siblings.indexOf(keyOf(path));
    if (at > 0 && siblings.item(at)->fullPathI() == path) return at;
    for (int i = 1; i <= siblings.count(); ++i)
        if (siblings.item(i)->fullPathI() == path) return i;
    MODEL_TRAP_END(result)
}

namespace {

// A new collection of the same entries under the same keys, with `m` moved to `position`.
MemberCollection withMemberAt(const MemberCollection& list, const MemberRef& m, const QString& key, int position) {
    MemberCollection rest;
    for (int i = 1; i <= list.count(); ++i)
        if (list.item(i) != m) rest.add(list.item(i), list.keyAt(i));
    MemberCollection result;
    const int n = rest.count() + 1;
    int next = 1;
    for (int i = 1; i <= n; ++i) {
        if (i == position) {
            result.add(m, key);
        } else {
            result.add(rest.item(next), rest.keyAt(next));
            ++next;
        }
    }
    return result;
}

}  // namespace

void Member::setSiblingPosition(int32_t position) {
    MODEL_TRAP_BEGIN
    const MemberRef self = shared_from_this();
    const MemberRef p = parent();
    const LevelRef l = level();
    if (!p) requireObject(l);
    MemberCollection& siblings = p ? p->childList() : l->members();
    const int n = siblings.count();
    if (position < 1 || position > n) return;
    const QString key = keyOf(fullPathI());
    bool listed = false;
    for (const auto& s : siblings) listed = listed || s == self;
    if (!listed) raiseError(err::InvalidProcedureCall);
    MemberCollection reordered = withMemberAt(siblings, self, key, position);
    siblings = std::move(reordered);
    if (p && l && l->memberCount() >= position && l->members().contains(key)) {
        MemberCollection levelOrder = withMemberAt(l->members(), self, key, position);
        l->members() = std::move(levelOrder);
    }
    markChanged();
    MODEL_TRAP_END()
}

void Member::removeFromList(MemberCollection& aList, const QString& aPath) {
    MODEL_TRAP_BEGIN
    for (int i = 1; i <= aList.count(); ++i) {
        if (aList.item(i) && aList.item(i)->fullPathI() == aPath) {
            aList.remove(i);
            return;
        }
    }
    MODEL_TRAP_END()
}

}  // namespace vt
