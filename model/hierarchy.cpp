/*
 * Keeps the members of a hierarchy in an ordered list and in an index by path hash, and its levels
 * in a keyed collection. A filed member has an entry in members_, an entry in index_ under its
 * pathHash_, and filed_ set; code that changes one of these must keep the others in step. The hash
 * leaves out the hierarchy's own name, so findPath checks that name first and searches the index
 * with the rest. deleteMember and clearAllMembers both lead to deleteMembers, which marks the
 * doomed members, unlinks them and then lets them go.
 */
#include "model/hierarchy.h"

#include "model/member_extras.h"
#include "model/member_index.h"
#include "model/model_private.h"
#include "runtime/numtext.h"

#include <QScopeGuard>

#include <algorithm>

namespace vt {

using model::keyOf;
using model::markChanged;
using model::requireObject;

Hierarchy::Hierarchy() = default;

Hierarchy::~Hierarchy() {
    // Members that outlive the hierarchy are filed nowhere any more.
    for (const MemberRef& m : members_) m->filed_ = false;
}

// Scans for the bare name, case-sensitively. Members under different parents may share a name; the
// first one in the list wins.
MemberRef Hierarchy::memberBySmallName(const QString& memberName) const {
    for (const auto& m : members_)
        if (m->name() == memberName) return m;
    return nullptr;
}

// Reads the list built by the last orphanLevelCount() call, which must come first or ObjectNotSet
// is raised. Positions are 1-based, and later changes to the levels do not show until the count is
// taken again.
LevelRef Hierarchy::orphanLevelAt(int Index) {
    MODEL_TRAP_BEGIN
    if (!orphans_) raiseError(err::ObjectNotSet);
    if (Index < 1 || Index > static_cast<int>(orphans_->size())) raiseError(err::SubscriptOutOfRange);
    return (*orphans_)[Index - 1];
    MODEL_TRAP_END(nullptr)
}

int Hierarchy::orphanLevelCount() {
    orphans_.emplace();
    // An orphan has neither parent nor child level, so a single unlinked level counts as one.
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
    Member* m = findPath(memberName.constData(), memberName.size());
    return m ? m->shared_from_this() : nullptr;
}

Member* Hierarchy::findPath(const QChar* text, qsizetype n) const {
    // "[" + this hierarchy's name + "]." and the path below it.
    const qsizetype own = name_.size();
    // The brackets and dot take three characters and the path below at least two, so the length
    // test also keeps the indexing in bounds. For the name "Time" the text needs 9 characters,
    // with "]" at 5, "." at 6 and the rest from 7.
    if (n < own + 5 || text[0].unicode() != u'[' || text[own + 1].unicode() != u']' || text[own + 2].unicode() != u'.')
        return nullptr;
    if (!model::sameText(name_, text + 1, own)) return nullptr;
    return findBelow(text + own + 3, n - own - 3);
}

Member* Hierarchy::findBelow(const QChar* text, qsizetype n) const {
    uint64_t hash = 0;
    if (!model::hashPathText(text, n, hash)) return nullptr;
    return index_.findText(hash, text, n);
}

// Different paths can share a hash, so sameChain decides. The member itself is passed over, or a
// filed member would clash with its own entry.
Member* Hierarchy::holderOfPath(const Member* m, uint64_t hash) const {
    return index_.find(hash, [&](const Member* c) { return c != m && model::sameChain(c, m); });
}

Member* Hierarchy::childNamed(const Member* parent, const QString& name) const {
    // A filed parent's stored hash is the one its index entry uses; for an unfiled parent the
    // stored value may be out of date, so it is computed.
    const uint64_t base = parent->filed_ ? parent->pathHash_ : parent->computePathHash();
    return index_.find(model::childPath(base, name), [&](const Member* c) {
        return c->pathParent() == parent && model::sameText(c->name(), name.constData(), name.size());
    });
}

void Hierarchy::reserveMembers(int count) {
    if (count <= 0) return;
    // Room is added to what is already held: 50 members and a count of 100 reserve 150.
    members_.entries().reserve(members_.entries().size() + static_cast<size_t>(count));
    index_.reserve(index_.size() + static_cast<size_t>(count));
}

// Does not look for another member with the same path; the caller must have done so, as addMember
// does. The stored hash must equal the index key, because unfile and refile use it to find the
// entry.
void Hierarchy::file(const MemberRef& m, uint64_t hash) {
    m->pathHash_ = hash;
    index_.insert(hash, m.get());
    members_.entries().push_back(m);
    m->filed_ = true;
}

// Checks and files in one index operation. It returns the member that already has the path,
// leaving m out of the list, or nullptr once m is filed. pathHash_ is overwritten in both cases.
Member* Hierarchy::fileUnlessTaken(const MemberRef& m, uint64_t hash) {
    m->pathHash_ = hash;
    Member* holder = index_.insertUnless(hash, m.get(), [&](const Member* c) { return c != m.get() && model::sameChain(c, m.get()); });
    if (holder) return holder;
    members_.entries().push_back(m);
    m->filed_ = true;
    return nullptr;
}

// The caller must hold a reference to m: the list's own is dropped before filed_ is written.
void Hierarchy::unfile(Member* m) {
    if (!m->filed_ || !index_.remove(m->pathHash_, m)) return;
    members_.remove(m);
    m->filed_ = false;
}

// pathHash_ must still hold the old hash on entry, since the index entry is found by it. The
// member keeps its position in the list.
void Hierarchy::refile(Member* m, uint64_t hash) {
    if (!index_.remove(m->pathHash_, m)) return;
    m->pathHash_ = hash;
    index_.insert(hash, m);
}

void Hierarchy::clearAllMembers() {
    MODEL_TRAP_BEGIN
    deleteMembers(std::vector<MemberRef>(members_.entries()));
    while (members_.count() > 0) {
        // Held by value, since the list's reference may go during the deletion and the member is
        // compared afterwards.
        const MemberRef first = members_.item(1);
        deleteMember(first);
        // A member that could not be deleted is taken out of the index so that the loop ends.
        if (members_.count() > 0 && members_.item(1) == first) unfile(first.get());
    }
    markChanged();
    MODEL_TRAP_END()
}

// Runs doDeleteMember inside the error trap; callers that need to see the error themselves use
// doDeleteMember directly.
void Hierarchy::deleteMember(const MemberRef& aMem) {
    MODEL_TRAP_BEGIN
    doDeleteMember(aMem);
    MODEL_TRAP_END()
}

void Hierarchy::doDeleteMember(const MemberRef& memberArg) {
    const MemberRef aMem = memberArg;  // the caller's reference may sit in a list we change
    requireObject(aMem);
    deleteMembers({aMem});
}

// The order of the passes matters. Calculated cells are matched by path, and links are recorded,
// while the members are still joined to their parents and levels; only then are they unlinked, and
// those held elsewhere get their links back.
void Hierarchy::deleteMembers(std::vector<MemberRef> tops) {
    // Each member once, with every member below it.
    std::vector<MemberRef> doomed;
    // Clears the marks on every exit, also when requireObject throws, because a mark left behind
    // would make a later deletion skip the member. Declared after doomed, so it runs before that
    // list is released.
    auto unmark = qScopeGuard([&] {
        for (const MemberRef& m : doomed) m->doomed_ = false;
    });
    for (const MemberRef& top : tops) {
        requireObject(top);
        // Already collected below an earlier top: for {A, B} with B under A, B is taken once.
        if (top->doomed_) continue;
        std::vector<MemberRef> tree{top};
        model::appendDescendants(top, tree);
        for (MemberRef& m : tree) {
            if (m->doomed_) continue;
            m->doomed_ = true;
            doomed.push_back(std::move(m));
        }
    }
    tops = std::vector<MemberRef>();  // from here on only `doomed` and the caller hold them
    if (doomed.empty()) return;

    // The calculated cells that belong to a deleted member go too (a hierarchy outside a cube has
    // none): a cell's member is one of them, or has the path of one of them.
    DimensionRef d = Dimension();
    CubeRef cube = d ? d->Cube() : nullptr;
    if (cube) {
        CalculatedCellCollection& cells = cube->calculatedCells();
        // Runs backwards so that removing cell j does not shift the cells still to be tested.
        for (int j = cells.count(); j >= 1; --j) {
            const MemberRef owner = cells.item(j)->belongsToMember();
            if (!owner) continue;
            bool gone = owner->doomed_;
            if (!gone) {
                const QString path = owner->fullPathI();
                // The owner may be another object with the path of a doomed member. This lookup
                // works only while the index still holds the doomed ones.
                const Member* same = findPath(path.constData(), path.size());
                gone = same && same->doomed_ && same->fullPathI() == path;
            }
            if (gone) cells.remove(j);
        }
    }

    // What each deleted member keeps naming as its parent, level and dimension, made references
    // that do not keep them alive for the members that outlive the deletion.
    struct Links {
        Member* member;
        Member* parent;
        vt::level* level;
        DimensionRef dimension;
        QString tag;
    };
    std::vector<Links> links;
    links.reserve(doomed.size());
    for (const MemberRef& m : doomed) {
        Links l{m.get(), m->parentIsUp_ ? m->up_ : nullptr, m->levelIsHome_ ? m->home_ : nullptr, nullptr, QString()};
        // Asked now because the member's dimension is reached through its level, and home_ is
        // cleared further down.
        if (!m->dimensionKept_ && m->home_) l.dimension = m->levelDimension();
        links.push_back(std::move(l));
    }

    // Out of the lists: their levels, their parents' child lists, this hierarchy's list and index.
    std::vector<vt::level*> levels;
    std::vector<Member*> parents;
    for (const MemberRef& m : doomed) {
        if (m->home_ && std::find(levels.begin(), levels.end(), m->home_) == levels.end()) levels.push_back(m->home_);
        // Only surviving parents are gathered; a doomed parent has its whole child list cleared
        // below.
        if (m->up_ && !m->up_->doomed_ && std::find(parents.begin(), parents.end(), m->up_) == parents.end())
            parents.push_back(m->up_);
    }
    auto isDoomed = [](const MemberRef& m) { return m->doomed_; };
    // One sweep for each list instead of one search for each member: 1,000 members deleted from
    // one level cost a single pass over it.
    for (vt::level* l : levels) std::erase_if(l->members_.entries(), isDoomed);
    for (Member* p : parents) std::erase_if(p->childEntries().entries(), isDoomed);
    bool unfiled = false;
    for (size_t i = 0; i < doomed.size(); ++i) {
        Member* m = doomed[i].get();
        if (m->tagFromReader_ && m->home_) {
            // Read before the flag and home_ are cleared, then stored again below if the member
            // outlives the deletion.
            links[i].tag = m->tag();
            m->tagFromReader_ = false;
        }
        if (m->childrenIfAny()) m->childrenIfAny()->entries().clear();
        m->home_ = nullptr;
        m->levelIsHome_ = false;
        m->up_ = nullptr;
        m->parentIsUp_ = false;
        if (m->filed_ && index_.remove(m->pathHash_, m)) {
            m->filed_ = false;
            unfiled = true;
        }
    }
    // Only members that left the index leave the list. One whose index entry was not found keeps
    // filed_ and stays, and clearAllMembers deals with it.
    if (unfiled) std::erase_if(members_.entries(), [](const MemberRef& m) { return m->doomed_ && !m->filed_; });

    // The members someone else still holds keep their links.
    for (size_t i = 0; i < doomed.size(); ++i) {
        // A count of 1 means that only doomed holds the member, which ends with this call and
        // needs no links.
        if (doomed[i].use_count() <= 1) continue;
        Links& l = links[i];
        Member* m = l.member;
        if (l.parent) m->extras().parent = l.parent->weak_from_this();
        if (l.level) m->extras().level = l.level->weak_from_this();
        if (l.dimension) {
            m->extras().dimension = l.dimension;
            m->dimensionKept_ = true;
        }
        // Null means that no tag was taken; an empty tag is still a value and is kept.
        if (!l.tag.isNull()) m->extras().tag = l.tag;
    }
    markChanged();
}

void Hierarchy::getDescendants(const MemberRef& theMem, MemberCollection& dlist) {
    MODEL_TRAP_BEGIN
    requireObject(theMem);
    std::vector<MemberRef> found;
    model::appendDescendants(theMem, found);
    // Appends to dlist; what it held before stays.
    for (auto& m : found) dlist.add(m);
    MODEL_TRAP_END()
}

// A position past the end gives nullptr rather than an error; the lower bound is left to item().
MemberRef Hierarchy::memberAt(int Index) {
    MODEL_TRAP_BEGIN
    if (Index > members_.count()) return nullptr;
    return members_.item(Index);
    MODEL_TRAP_END(nullptr)
}

// Removes the level and every level below it. With Year, Quarter and Month, deleting Quarter
// removes Month, then Quarter, and leaves Year without a child.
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
        // The key must lead to this very object; another level with the same name does not count.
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
    // A duplicate name is refused with false and the level is left untouched, though the model is
    // still marked changed.
    if (levelByName(aLevel->name())) {
        markChanged();
        return false;
    }
    levels_.add(aLevel, keyOf(aLevel->name()));
    // The count already includes the new level, so count - 1 is the one before it: a third level
    // gets level 2 as its parent.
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
    // A key match is not taken as an exact name match, so the name is compared too. The scan below
    // then covers levels whose key no longer fits their name.
    if (filed && (*filed)->name() == levelName) return *filed;
    for (const auto& l : levels_)
        if (l->name() == levelName) return l;
    return nullptr;
}

void Hierarchy::setName(const QString& v) {
    MODEL_TRAP_BEGIN
    const QString cleaned = common::removeIllegalChars(v);
    DimensionRef d = Dimension();
    // Must run while name_ is still the old name, which the dimension is given to find its entry.
    // A first naming has no old name to replace.
    if (d && !name_.isEmpty() && v != name_) d->renameHierarchy(name_, cleaned);
    // Every member's path starts with the hierarchy's name, which the index keeps apart from the
    // rest of the path: the members are found under their new paths at once.
    name_ = cleaned;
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

// Captions need not be unique, so all matches are returned, ignoring case; no match gives an empty
// collection.
MemberCollection Hierarchy::membersByCaption(const QString& memberCaption) const {
    MemberCollection found;
    for (const auto& m : members_)
        if (equalsNoCase(m->caption(), memberCaption)) found.add(m);
    return found;
}

bool Hierarchy::addMember(const MemberRef& aMember) {
    requireObject(aMember);
    const uint64_t hash = aMember->computePathHash();
    // filed_ does not say which hierarchy filed the member, so the index is asked as well. A
    // member already here, or one whose path another member holds, is refused.
    if ((aMember->filed_ && index_.contains(aMember->pathHash_, aMember.get())) || holderOfPath(aMember.get(), hash)) {
        markChanged();
        return false;
    }
    file(aMember, hash);
    aMember->setDimension(Dimension());
    markChanged();
    return true;
}

void Hierarchy::renameLevel(const QString& oldName, const QString& newName) {
    for (int i = 1; i <= levels_.count(); ++i) {
        if (levels_.item(i)->name() == oldName) {
            // Refiles the level under its new name. The loop stops at the first match, and an
            // unknown old name changes no level.
            model::refileNamed(levels_, i, newName, "level", name_);
            break;
        }
    }
    markChanged();
}

// Takes the member out of the list and index only; its level, parent, children and calculated
// cells stay, unlike with deleteMember.
void Hierarchy::removeMemberOnly(const MemberRef& aMember) {
    requireObject(aMember);
    unfile(aMember.get());
    markChanged();
}

}  // namespace vt
