/*
 * Answers for metadata objects that hold little more than a core pointer and indices: names, keys
 * and counts are read from the core's data at each call. To reach a related object, a method asks
 * the core for its pointer and has share turn that into a reference. Measures have no hierarchy
 * data of their own, so they appear as dimension 0 and flat index -1, and many methods branch on
 * that before indexing anything. Member sets differ in that they own their list, along with a name
 * table built on demand.
 */
#include "olap/k_metadata.h"

#include "olap/k_cube_core.h"
#include "runtime/watcher.h"

namespace vt::olap {

void raiseIndexOutOfRange(int index, int count) {
    raiseOlap(QStringLiteral("The index %1 is outside the collection of %2 items").arg(index).arg(count));
}

// Doubling the closing bracket keeps one inside a name apart from the one that ends it: a]b
// becomes [a]]b].
QString bracketName(const QString& name) {
    QString out = name;
    out.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + out + QLatin1Char(']');
}

void memberSetRead(MemberSetRead which) {
    if (Watcher* w = watcher()) w->memberSetRead(which);
}

// ----- KMemberSet -----

KMemberRef KMemberSet::item(int index) const {
    if (index < 0 || index >= count()) raiseIndexOutOfRange(index, count());
    return members_[index];
}

namespace {

// Past this many members a set looks names up in a table of them.
constexpr size_t kScannedMembers = 16;

}  // namespace

// Both paths give the same answer, the earliest member with that name: 16 members are still
// scanned, 17 go through the table.
KMemberRef KMemberSet::item(const QString& name) const {
    if (members_.size() <= kScannedMembers) {
        for (const KMemberRef& m : members_)
            if (m->name().compare(name, Qt::CaseInsensitive) == 0) return m;
        return nullptr;
    }
    // Empty means not built yet. Only sets of more than 16 members get here, so a table once built
    // has at least one entry and is not built again.
    if (byName_.isEmpty()) {
        byName_.reserve(static_cast<qsizetype>(members_.size()));
        for (size_t i = 0; i < members_.size(); ++i) {
            const QString folded = members_[i]->name().toCaseFolded();
            // insert would overwrite the position of an earlier member with the same folded name,
            // so later duplicates are skipped.
            if (!byName_.contains(folded)) byName_.insert(folded, static_cast<int>(i));
        }
    }
    const auto it = byName_.constFind(name.toCaseFolded());
    return it == byName_.cend() ? nullptr : members_[static_cast<size_t>(*it)];
}

void KMemberSet::add(const KMemberRef& member) {
    if (!member) raiseOlap(QStringLiteral("A member set cannot hold an empty member"));
    members_.push_back(member);
    // A table not yet built can wait, as the first look-up will take in this member too. One
    // already built must be kept in step here, or the new member would not be found by name.
    if (byName_.isEmpty()) return;
    const QString folded = member->name().toCaseFolded();
    if (!byName_.contains(folded)) byName_.insert(folded, static_cast<int>(members_.size() - 1));
}

// ----- KDimension -----

QString KDimension::name() const {
    // The measures dimension is absent from the cube's definitions, so session position 1 is
    // definition 0, and so on.
    return index_ == 0 ? QStringLiteral("Measures") : core_->data().def.dimensions[index_ - 1].name;
}

QString KDimension::uniqueName() const { return bracketName(name()); }

int KDimension::dimensionType() const {
    return index_ == 0 ? DimMeasures : core_->data().def.dimensions[index_ - 1].dimensionType;
}

KList<KHierarchy> KDimension::hierarchies() const {
    std::vector<KHierarchyRef> out;
    for (int flat : core_->hierarchiesOf(index_)) out.push_back(core_->share(core_->hierarchy(flat)));
    return KList<KHierarchy>(std::move(out));
}

KHierarchyRef KDimension::hierarchy(const QString& name) const { return hierarchies().find(name); }

KHierarchyRef KDimension::defaultHierarchy() const {
    const auto flats = core_->hierarchiesOf(index_);
    return flats.empty() ? nullptr : core_->share(core_->hierarchy(flats.front()));
}

// ----- KHierarchy -----

QString KHierarchy::name() const {
    return flat_ < 0 ? QStringLiteral("Measures") : core_->data().hierarchyDef(flat_).name;
}

QString KHierarchy::uniqueName() const {
    const KDimension* d = core_->dimension(core_->sessionDimensionOf(flat_));
    // KSession::memberByUniqueName applies the same rule when it decides whether the second
    // segment is a hierarchy or a member, so the two must change together.
    if (core_->hierarchiesOf(d->index()).size() > 1) return d->uniqueName() + QLatin1Char('.') + bracketName(name());
    return d->uniqueName();
}

KDimensionRef KHierarchy::dimension() const { return core_->share(core_->dimension(core_->sessionDimensionOf(flat_))); }

KList<KLevel> KHierarchy::levels() const {
    std::vector<KLevelRef> out;
    for (int depth = 0; depth < core_->levelCount(flat_); ++depth) out.push_back(core_->share(core_->level(flat_, depth)));
    return KList<KLevel>(std::move(out));
}

KLevelRef KHierarchy::level(const QString& name) const { return levels().find(name); }

KMemberRef KHierarchy::defaultMember() const {
    // Calculated members are not considered: when every stored measure is hidden the answer is
    // nothing, even if calculated ones exist.
    if (flat_ < 0) {
        const auto visible = core_->visibleMeasures();
        return visible.empty() ? nullptr : core_->share(core_->member(MemberId{MemberId::Measure, -1, visible.front()}));
    }
    const HierarchyData& h = core_->data().hierarchies[flat_];
    // An ALL member needs no special case, being the first root when the top level is an ALL
    // level.
    return h.roots.empty() ? nullptr : core_->share(core_->member(flat_, h.roots.front()));
}

// ----- KLevel -----

QString KLevel::name() const {
    return flat_ < 0 ? QStringLiteral("MeasuresLevel") : core_->data().hierarchyDef(flat_).levels[depth_].name;
}

QString KLevel::uniqueName() const { return core_->hierarchy(flat_)->uniqueName() + QLatin1Char('.') + bracketName(name()); }

int KLevel::levelType() const { return flat_ < 0 ? 0 : core_->data().hierarchyDef(flat_).levels[depth_].levelType; }

KHierarchyRef KLevel::hierarchy() const { return core_->share(core_->hierarchy(flat_)); }

KMemberSetRef KLevel::members() const {
    memberSetRead(MemberSetRead::LevelMembers);
    std::vector<KMemberRef> out;
    if (flat_ < 0) {
        // The ids carry definition indices, not positions in this list: with measure 1 of three
        // hidden, the ids are 0 and 2.
        for (int m : core_->visibleMeasures()) out.push_back(core_->share(core_->member(MemberId{MemberId::Measure, -1, m})));
        for (size_t c = 0; c < core_->data().def.calculatedMembers.size(); ++c)
            out.push_back(core_->share(core_->member(MemberId{MemberId::Calculated, -1, static_cast<int>(c)})));
    } else {
        for (int m : core_->membersAtDepth(flat_, depth_)) out.push_back(core_->share(core_->member(flat_, m)));
    }
    return std::make_shared<KMemberSet>(std::move(out));
}

// Counts without making member objects or reporting a read to the watcher. It must count what
// members() lists: for measures, the visible stored ones plus all calculated ones.
int KLevel::memberCount() const {
    if (flat_ < 0)
        return static_cast<int>(core_->visibleMeasures().size() + core_->data().def.calculatedMembers.size());
    return static_cast<int>(core_->membersAtDepth(flat_, depth_).size());
}

// ----- KMember -----

namespace {

// Valid for Regular and Data ids only, since a measure's hierarchy is -1 and would index outside
// the list. A Data id carries its parent's index, so the record returned is the parent's, and the
// data member shares its name and key.
const MemberData& memberData(const KCubeCore* core, const MemberId& id) {
    return core->data().hierarchies[id.hierarchy].members[id.index];
}

}  // namespace

QString KMember::name() const {
    switch (id_.kind) {
    case MemberId::Regular:
    case MemberId::Data: return memberData(core_, id_).name;
    case MemberId::Measure: return core_->data().def.measures[id_.index].name;
    case MemberId::Calculated: return core_->data().def.calculatedMembers[id_.index].name;
    }
    return QString();
}

// Only data members differ from their name. With the template "* (own)" and the parent "Assets"
// the caption is "Assets (own)"; an empty template leaves the parent's name alone.
QString KMember::caption() const {
    if (id_.kind != MemberId::Data) return name();
    if (!core_->dataMembersVisible(id_.hierarchy)) return QString();
    const QString parentName = memberData(core_, id_).name;
    QString caption = core_->data().dimensionOf(id_.hierarchy).dataMemberCaptionTemplate;
    if (caption.isEmpty()) return parentName;
    caption.replace(QLatin1Char('*'), parentName);
    return caption;
}

QString KMember::uniqueName() const {
    if (id_.kind == MemberId::Measure || id_.kind == MemberId::Calculated)
        return QStringLiteral("[Measures].") + bracketName(name());
    const HierarchyData& h = core_->data().hierarchies[id_.hierarchy];
    QStringList keys;
    // Climbs from the member to its root, putting each key in front: Jan, then Q1, then 2000 gives
    // [2000].[Q1].[Jan]. Keys are used rather than names, which is what the look-up by unique name
    // compares.
    for (int m = id_.index; m >= 0; m = h.members[m].parent) keys.prepend(bracketName(h.members[m].key));
    QString out = core_->hierarchy(id_.hierarchy)->uniqueName() + QLatin1Char('.') + keys.join(QLatin1Char('.'));
    // For a data member the climb started at its parent, so the parent's key is added once more to
    // tell the two apart.
    if (id_.kind == MemberId::Data) out += QLatin1Char('.') + bracketName(h.members[id_.index].key);
    return out;
}

QString KMember::key() const {
    if (id_.kind == MemberId::Measure || id_.kind == MemberId::Calculated) return QString();
    return memberData(core_, id_).key;
}

KDimensionRef KMember::dimension() const { return core_->share(core_->dimension(core_->sessionDimensionOf(id_.hierarchy))); }

KHierarchyRef KMember::hierarchy() const { return core_->share(core_->hierarchy(id_.hierarchy)); }

KLevelRef KMember::level() const { return core_->share(core_->level(id_.hierarchy, levelDepth())); }

// A data member has no depth of its own and sits one level below the parent whose record it
// shares. Measures are on the single level 0.
int KMember::levelDepth() const {
    switch (id_.kind) {
    case MemberId::Regular: return memberData(core_, id_).depth;
    case MemberId::Data: return memberData(core_, id_).depth + 1;
    default: return 0;
    }
}

KMemberRef KMember::parent() const {
    // The index in a Data id is already the parent's, so no step up is needed.
    if (id_.kind == MemberId::Data) return core_->share(core_->member(id_.hierarchy, id_.index));
    if (id_.kind != MemberId::Regular) return nullptr;
    const int p = memberData(core_, id_).parent;
    return p < 0 ? nullptr : core_->share(core_->member(id_.hierarchy, p));
}

KMemberSetRef KMember::children() const {
    memberSetRead(MemberSetRead::MemberChildren);
    std::vector<KMemberRef> out;
    if (id_.kind == MemberId::Regular) {
        // A hidden data member is left out here but still counted by memberAt, so when one is
        // hidden, item i of this set is memberAt(i + 1).
        if (core_->hasDataMember(id_.hierarchy, id_.index) && core_->dataMembersVisible(id_.hierarchy))
            out.push_back(core_->share(core_->member(MemberId{MemberId::Data, id_.hierarchy, id_.index})));
        for (int c : core_->data().hierarchies[size_t(id_.hierarchy)].children(id_.index)) out.push_back(core_->share(core_->member(id_.hierarchy, c)));
    }
    return std::make_shared<KMemberSet>(std::move(out));
}

KMemberSetRef KMember::siblings() const {
    // A data member has a parent, so it takes this path, as does any member below the top. What
    // remains is roots, listed from the hierarchy, and measures, whose siblings are their whole
    // level.
    if (KMemberRef p = parent()) return p->children();
    if (id_.kind == MemberId::Regular) {
        std::vector<KMemberRef> out;
        for (int r : core_->data().hierarchies[id_.hierarchy].roots) out.push_back(core_->share(core_->member(id_.hierarchy, r)));
        return std::make_shared<KMemberSet>(std::move(out));
    }
    return core_->level(-1, 0)->members();
}

int KMember::childCount() const {
    return id_.kind == MemberId::Regular ? memberData(core_, id_).childCount : 0;
}

KMemberRef KMember::memberAt(int index) const {
    // The data member takes position 0 and moves the real children up by one. With three children,
    // 0 is the data member, 1 to 3 are the children, and 4 raises with a count of 4.
    const int offset = id_.kind == MemberId::Regular && core_->hasDataMember(id_.hierarchy, id_.index) ? 1 : 0;
    if (offset && index == 0) return core_->share(core_->member(MemberId{MemberId::Data, id_.hierarchy, id_.index}));
    const int n = childCount();
    // For measures and data members the count is 0, so every index raises here, before a hierarchy
    // of -1 could be used below.
    if (index - offset < 0 || index - offset >= n) raiseIndexOutOfRange(index, n + offset);
    return core_->share(core_->member(id_.hierarchy, core_->data().hierarchies[size_t(id_.hierarchy)].children(id_.index)[size_t(index - offset)]));
}

int KMember::memberType() const {
    switch (id_.kind) {
    case MemberId::Measure: return kMemberMeasure;
    case MemberId::Calculated: return kMemberFormula;
    case MemberId::Data: return kMemberRegular;
    case MemberId::Regular: break;
    }
    const MemberData& m = memberData(core_, id_);
    // Both tests are needed: a top member is ordinary when the first level is not an ALL level,
    // and deeper members are ordinary in either case.
    if (m.depth == 0 && core_->data().hierarchyDef(id_.hierarchy).levels.front().isAll()) return kMemberAll;
    return kMemberRegular;
}

// ----- KMeasure -----

QString KMeasure::name() const { return core_->data().def.measures[index_].name; }
QString KMeasure::uniqueName() const { return QStringLiteral("[Measures].") + bracketName(name()); }
KDimensionRef KMeasure::dimension() const { return core_->share(core_->dimension(0)); }
KMemberRef KMeasure::member() const { return core_->share(core_->member(MemberId{MemberId::Measure, -1, index_})); }

}  // namespace vt::olap
