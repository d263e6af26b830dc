// Renaming a member, moving it to another parent and ordering it among its siblings: the
// operations that change a member's full path or place, and therefore its keys.

#include "model/member_extras.h"
#include "model/member_index.h"
#include "model/model_private.h"

#include <QHash>
#include <QScopeGuard>

#include <algorithm>

namespace vt {

using model::markChanged;
using model::requireObject;

namespace {

// Marks the members while an operation moves them, so that their own paths count as free.
auto markMoving(const std::vector<MemberRef>& moving) {
    return qScopeGuard([&moving] {
        for (const MemberRef& m : moving) m->setMarked(false);
    });
}

// The path below its hierarchy that `m` has once the path of the moved member at the top of its
// subtree, oldTop, is replaced by newTop.
QString pathAfterMove(const Member* m, const model::PathText& oldTop, const QString& newTop) {
    model::PathText now;
    model::chainText(m, now);
    QString path = newTop;
    path.append(QStringView(now.constData(), now.size()).mid(oldTop.size()));
    return path;
}

// Refuses a path below `h` that a member other than those being moved already has.
void refuseTaken(const Hierarchy& h, const QString& pathBelow) {
    const Member* holder = h.findBelow(pathBelow.constData(), pathBelow.size());
    if (holder && !holder->marked())
        raiseError(err::DuplicateKey,
                   QStringLiteral("The member [%1].%2 already exists").arg(h.name(), pathBelow));
}

// Refuses a name that a child of `parent`, other than those being moved, already has.
void refuseTakenChildName(const Member* parent, const QString& name) {
    for (const MemberRef& c : parent->childList())
        if (!c->marked() && c->pathParent() == parent && model::sameText(c->name(), name.constData(), name.size()))
            raiseError(err::DuplicateKey, QStringLiteral("%1 already has a member named %2").arg(parent->fullPathI(), name));
}

// The same for a parent filed in `h`, whose children are found there by name.
void refuseTakenChildName(const Hierarchy& h, const Member* parent, const QString& name) {
    const Member* holder = h.childNamed(parent, name);
    if (holder && !holder->marked()) refuseTakenChildName(parent, name);
}

// Refuses to add a level at depth d of `h` under its usual name, "Level <d>", when a level has it.
void refuseTakenLevelName(Hierarchy& h, int d) {
    if (h.levels().contains(model::keyOf(QStringLiteral("Level %1").arg(d))))
        raiseError(err::DuplicateKey, QStringLiteral("The hierarchy %1 has no level at depth %2, and the name Level %2 is taken")
                                          .arg(h.name())
                                          .arg(d));
}

// Adds the level at depth d of `h` that a move needs, named "Level <d>".
void addNumberedLevel(Hierarchy& h, int d) {
    auto added = std::make_shared<vt::level>();
    added->setName(QStringLiteral("Level %1").arg(d));
    h.addLevel(added);
}

}  // namespace

void Member::setName(const QString& v) {
    MODEL_TRAP_BEGIN
    doSetName(v);
    MODEL_TRAP_END()
}

void Member::doSetName(const QString& v) {
    const LevelRef home = level();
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
        if (stored != old) keepTag();
        name_ = stored;
        if (home && nameBeforeRename().isEmpty()) setNameBeforeRename(old);
        markChanged();
        return;
    }

    // The member and every member below it get new paths: each must be free in its hierarchy, and
    // the new name among the member's siblings, before anything changes.
    const std::vector<MemberRef> moving = subtree();
    for (const MemberRef& m : moving) m->setMarked(true);
    const auto unmark = markMoving(moving);
    model::PathText oldTop;
    model::chainText(this, oldTop);
    const QString newTop = QString(oldTop.constData(), oldTop.size() - old.size() - 2) + QLatin1Char('[') + stored +
                           QLatin1Char(']');
    for (const MemberRef& m : moving) {
        const LevelRef l = m->level();
        const HierarchyRef h = l ? l->Hierarchy() : nullptr;
        if (h) refuseTaken(*h, pathAfterMove(m.get(), oldTop, newTop));
    }
    if (const Member* p = pathParent()) {
        const HierarchyRef h = p->filed_ && p->home_ ? p->home_->Hierarchy() : nullptr;
        if (h)
            refuseTakenChildName(*h, p, stored);
        else
            refuseTakenChildName(p, stored);
    }

    keepTag();
    name_ = stored;
    // Each member filed again under its new path, parents before their children; lists keep their
    // order, so every member keeps its place.
    for (const MemberRef& m : moving) {
        if (!m->filed_) continue;
        const LevelRef l = m->home_ ? m->home_->shared_from_this() : m->level();
        if (const HierarchyRef h = l ? l->Hierarchy() : nullptr) h->refile(m.get(), m->computePathHash());
    }
    // The name of the last load or successful build is kept through further renames, so that
    // rows stored under it in the fact table can still be found.
    if (nameBeforeRename().isEmpty()) setNameBeforeRename(old);
    markChanged();
}

void Member::setParent(const MemberRef& aParent) {
    MODEL_TRAP_BEGIN
    doSetParent(aParent);
    MODEL_TRAP_END()
}

void Member::leaveLevel() {
    const LevelRef l = level();
    if (!l && !home_) return;
    if (filed_) {
        if (const HierarchyRef h = l ? l->Hierarchy() : nullptr) h->unfile(this);
        if (filed_ && home_)
            if (const HierarchyRef h = home_->Hierarchy()) h->unfile(this);
    }
    if (home_) home_->unlist(this, false);
    levelIsHome_ = false;
    if (extrasPtr()) extrasPtr()->level.reset();
    markChanged();
}

void Member::doSetParent(const MemberRef& aParent) {
    const MemberRef self = shared_from_this();  // kept while the old parent lets go of it
    const MemberRef oldParent = parent();
    if (!aParent && !oldParent) return;
    refuseBelowItself(aParent.get());

    const LevelRef home = level();
    if (!oldParent && !home) return placeBelow(aParent);
    if (oldParent) requireObject(home);
    LevelRef parentLevel;
    const HierarchyRef target = moveTarget(aParent, home, parentLevel);

    // The member, with the members below it when it already sits on a level.
    const std::vector<MemberRef> moving = home ? subtree() : std::vector<MemberRef>{self};
    for (const MemberRef& m : moving) m->setMarked(true);
    const auto unmark = markMoving(moving);
    const int topDepth = !aParent ? 1 : oldParent ? aParent->realDepth() + 1 : parentLevel->depth() + 1;
    refuseNewPlace(aParent, topDepth, parentLevel.get(), *target, moving);

    // The dimension each member has now, for those the move cannot place.
    std::vector<DimensionRef> dimensions;
    dimensions.reserve(moving.size());
    for (const MemberRef& m : moving) dimensions.push_back(m->Dimension());
    if (aParent) dimensions.front() = aParent->Dimension();

    if (!oldParent)
        moveUnderFirstParent(aParent, home != nullptr, moving);
    else
        moveToOtherParent(aParent, *oldParent, target, moving);

    // A placed member has its level's dimension. One the move could not place has its new parent's
    // (the moved member) or keeps its own (the members below it).
    for (size_t i = 0; i < moving.size(); ++i) {
        const MemberRef& m = moving[i];
        if (!m->homeLevel() && m->Dimension() != dimensions[i]) m->setDimension(dimensions[i]);
    }
}

void Member::refuseBelowItself(const Member* aParent) const {
    for (const Member* p = aParent; p; p = p->pathParent())
        if (p == this)
            raiseError(err::InvalidProcedureCall, QStringLiteral("%1 cannot be placed below itself").arg(fullPathI()));
}

HierarchyRef Member::moveTarget(const MemberRef& aParent, const LevelRef& home, LevelRef& parentLevel) const {
    HierarchyRef target;
    if (aParent) {
        parentLevel = aParent->level();
        requireObject(parentLevel);
        target = parentLevel->Hierarchy();
    } else {
        target = home->Hierarchy();
    }
    requireObject(target);
    return target;
}

void Member::refuseNewPlace(const MemberRef& aParent, int topDepth, const vt::level* parentLevel, Hierarchy& target,
                            const std::vector<MemberRef>& moving) const {
    // The new paths must be free.
    model::PathText oldTop;
    model::chainText(this, oldTop);
    QString newTop;
    if (aParent) {
        model::PathText parentText;
        model::chainText(aParent.get(), parentText);
        newTop = QString(parentText.constData(), parentText.size()) + QLatin1String(".[") + name_ + QLatin1Char(']');
    } else {
        newTop = QLatin1Char('[') + name_ + QLatin1Char(']');
    }
    QHash<const Member*, int> below;  // steps from the moved member down to each member of the subtree
    int deepest = topDepth;
    for (size_t i = 0; i < moving.size(); ++i) {
        const Member* m = moving[i].get();
        const int steps = i == 0 ? 0 : below.value(m->pathParent()) + 1;
        below.insert(m, steps);
        deepest = std::max(deepest, topDepth + steps);
        refuseTaken(target, pathAfterMove(m, oldTop, newTop));
    }
    // And the name among the new siblings.
    if (aParent) {
        if (aParent->filed_ && aParent->homeLevel() == parentLevel)
            refuseTakenChildName(target, aParent.get(), name_);
        else
            refuseTakenChildName(aParent.get(), name_);
    }
    // Every level the move needs must exist or be addable.
    for (int d = target.levelCount() + 1; d <= deepest; ++d) refuseTakenLevelName(target, d);
}

void Member::moveUnderFirstParent(const MemberRef& aParent, bool onLevel, const std::vector<MemberRef>& moving) {
    if (onLevel) {
        for (auto it = moving.rbegin(); it != moving.rend(); ++it) {
            const MemberRef& m = *it;
            m->setTag(m->fullPathI());
            m->leaveLevel();
        }
    }
    aParent->listChild(shared_from_this());
    parentIsUp_ = true;
    if (extrasPtr()) extrasPtr()->parent.reset();
    // Each member on the level below its parent's, added when the hierarchy has none there.
    for (const MemberRef& m : moving) {
        const Member* p = m->pathParent();
        requireObject(p);
        const LevelRef pl = p->level();
        requireObject(pl);
        const HierarchyRef h = pl->Hierarchy();
        requireObject(h);
        const int d = pl->depth() + 1;
        if (!h->levelAt(d)) addNumberedLevel(*h, d);
        const LevelRef place = h->levelAt(d);
        requireObject(place);
        place->addMember(m);
    }
}

void Member::moveToOtherParent(const MemberRef& aParent, Member& oldParent, const HierarchyRef& target,
                               const std::vector<MemberRef>& moving) {
    for (auto it = moving.rbegin(); it != moving.rend(); ++it) (*it)->leaveLevel();
    oldParent.unlistChild(this, false);
    if (aParent) {
        aParent->listChild(shared_from_this());
        parentIsUp_ = true;
    } else {
        parentIsUp_ = false;
    }
    if (extrasPtr()) extrasPtr()->parent.reset();
    for (const MemberRef& m : moving) m->validateLevel(target);
}

void Member::placeBelow(const MemberRef& aParent) {
    // What doSetParent does for a member without a level or parent, which moves alone: the same
    // checks and steps, with the new path looked up by its hash alone.
    const MemberRef self = shared_from_this();
    const LevelRef parentLevel = aParent->level();
    requireObject(parentLevel);
    const HierarchyRef target = parentLevel->Hierarchy();
    requireObject(target);
    const uint64_t hash = model::childPath(aParent->filed_ ? aParent->pathHash_ : aParent->computePathHash(), name_);
    QString newPath;  // made only when a member is filed under the same hash
    const Member* holder = target->index_.find(hash, [&](const Member* c) {
        if (c == this) return false;
        if (newPath.isNull()) {
            model::PathText parentText;
            model::chainText(aParent.get(), parentText);
            newPath = QString(parentText.constData(), parentText.size()) + QLatin1String(".[") + name_ + QLatin1Char(']');
        }
        return model::chainIs(c, newPath.constData(), newPath.size());
    });
    if (holder)
        raiseError(err::DuplicateKey, QStringLiteral("The member [%1].%2 already exists").arg(target->name(), newPath));
    // A child of that name the index does not hold (the parent filed elsewhere or nowhere).
    if (!aParent->filed_ || aParent->homeLevel() != parentLevel.get()) refuseTakenChildName(aParent.get(), name_);
    const int d = parentLevel->depth() + 1;
    if (!target->levelAt(d)) {
        refuseTakenLevelName(*target, d);
        addNumberedLevel(*target, d);
    }
    const DimensionRef parentDimension = aParent->Dimension();
    aParent->listChild(self);
    parentIsUp_ = true;
    if (extrasPtr()) extrasPtr()->parent.reset();
    const LevelRef place = target->levelAt(d);
    requireObject(place);
    place->addMember(self);
    // Placed, it has its level's dimension; otherwise its parent's.
    if (!home_ && Dimension() != parentDimension) setDimension(parentDimension);
}

int32_t Member::siblingPosition() const {
    int32_t result = -1;
    MODEL_TRAP_BEGIN
    const MemberRef p = parent();
    const LevelRef l = level();
    if (!p) requireObject(l);
    const MemberList& siblings = p ? p->childList() : l->members();
    const int at = siblings.find(this);
    if (at >= 0) return at + 1;
    const QString path = fullPathI();
    for (int i = 1; i <= siblings.count(); ++i)
        if (siblings.item(i)->fullPathI() == path) return i;
    MODEL_TRAP_END(result)
}

namespace {

// Moves the entry at `from` to the 0-based place `to`, the others keeping their order.
void moveEntry(std::vector<MemberRef>& list, size_t from, size_t to) {
    if (from < to)
        std::rotate(list.begin() + static_cast<std::ptrdiff_t>(from), list.begin() + static_cast<std::ptrdiff_t>(from) + 1,
                    list.begin() + static_cast<std::ptrdiff_t>(to) + 1);
    else if (to < from)
        std::rotate(list.begin() + static_cast<std::ptrdiff_t>(to), list.begin() + static_cast<std::ptrdiff_t>(from),
                    list.begin() + static_cast<std::ptrdiff_t>(from) + 1);
}

}  // namespace

void Member::setSiblingPosition(int32_t position) {
    MODEL_TRAP_BEGIN
    const MemberRef p = parent();
    const LevelRef l = level();
    if (!p) requireObject(l);
    std::vector<MemberRef>& siblings = p ? p->childEntries().entries() : l->members_.entries();
    const int n = static_cast<int>(siblings.size());
    if (position < 1 || position > n) return;
    const int at = p ? p->childList().find(this) : l->members().find(this);
    if (at < 0) raiseError(err::InvalidProcedureCall);
    moveEntry(siblings, static_cast<size_t>(at), static_cast<size_t>(position - 1));
    // Among the level's whole member list too.
    if (p && l && l->memberCount() >= position && home_ == l.get()) {
        const int onLevel = l->members().find(this);
        if (onLevel >= 0) moveEntry(l->members_.entries(), static_cast<size_t>(onLevel), static_cast<size_t>(position - 1));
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
