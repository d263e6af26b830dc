#pragma once
// The metadata objects of an open cube: dimensions, hierarchies, levels, members, member sets and
// measures. They are made by the cube's session on first use and live as long as the cube is open;
// a reference to any of them keeps the cube open.
//
// Unique names (names in brackets, "]" doubled):
//   dimension  [Product]                 hierarchy  [Time] or, with several, [Time].[Fiscal]
//   level      [Product].[Item]          member     [Time].[2000].[Q1].[Jan] (keys from the top)
//   measure    [Measures].[Amount]       data member of a parent-child parent: [Accounts].[Assets].[Assets]
//
// The measures dimension (first in KSession::dimensions) has one hierarchy "Measures" with one level
// "MeasuresLevel" listing the stored measures that are not hidden, then the calculated ones.

#include "olap/k_types.h"

#include <QHash>
#include <QStringList>
#include <optional>

namespace vt::olap {

class KCubeCore;

// Which member of an open cube: a member of a hierarchy (`hierarchy` is the flat index of the
// cube's hierarchies), the data member of a parent-child parent, or a measure (stored or
// calculated, `index` counting the definitions).
struct MemberId {
    enum Kind { Regular, Data, Measure, Calculated };
    Kind kind = Regular;
    int hierarchy = -1;  // -1 for measures
    int index = 0;
    bool operator==(const MemberId&) const = default;
};

// Member types as the library reports them.
enum KMemberType { kMemberRegular = 1, kMemberAll = 2, kMemberMeasure = 3, kMemberFormula = 4 };

// A list of members: those of a level, the children of a member, or one a caller fills.
class KMemberSet : public Object {
public:
    KMemberSet() = default;
    explicit KMemberSet(std::vector<KMemberRef> members) : members_(std::move(members)) {}

    int count() const { return static_cast<int>(members_.size()); }
    KMemberRef item(int index) const;
    // The first member whose name matches without regard to case; nothing when none does.
    KMemberRef item(const QString& name) const;
    void add(const KMemberRef& member);
    void clear() {
        members_.clear();
        byName_.clear();
    }
    const std::vector<KMemberRef>& members() const { return members_; }

private:
    std::vector<KMemberRef> members_;
    // The first member of each name, folded to one case: made at the first look-up by name in a
    // set of many (a level's thousands of members, each looked up in turn by a tree of them).
    mutable QHash<QString, int> byName_;
};

class KDimension : public Object {
public:
    KDimension(KCubeCore* core, int index) : core_(core), index_(index) {}

    QString name() const;
    QString caption() const { return name(); }
    QString uniqueName() const;
    // 1 time, 2 measures, 3 other.
    int dimensionType() const;
    bool isMeasures() const { return index_ == 0; }
    // A new list each call (the objects in it are the same).
    KList<KHierarchy> hierarchies() const;
    // A hierarchy by name without regard to case (nothing when none has it).
    KHierarchyRef hierarchy(const QString& name) const;
    KHierarchyRef defaultHierarchy() const;
    // Position in KSession::dimensions.
    int index() const { return index_; }

private:
    KCubeCore* core_;
    int index_;
};

class KHierarchy : public Object {
public:
    KHierarchy(KCubeCore* core, int flat) : core_(core), flat_(flat) {}

    QString name() const;
    QString caption() const { return name(); }
    QString uniqueName() const;
    KDimensionRef dimension() const;
    // Top level first.
    KList<KLevel> levels() const;
    KLevelRef level(const QString& name) const;
    // The ALL member when the first level is an ALL level, else the first member of the top level;
    // for measures the first stored measure that is not hidden. Nothing for an empty hierarchy.
    KMemberRef defaultMember() const;
    // Flat index among the cube's hierarchies, -1 for measures.
    int flatIndex() const { return flat_; }

private:
    KCubeCore* core_;
    int flat_;
};

class KLevel : public Object {
public:
    KLevel(KCubeCore* core, int flat, int depth) : core_(core), flat_(flat), depth_(depth) {}

    QString name() const;
    QString caption() const { return name(); }
    QString uniqueName() const;
    // As the CREATE CUBE statement gives it (1 for an ALL level, 0 for none or measures).
    int levelType() const;
    // Depth, 0 for the top level.
    int number() const { return depth_; }
    KHierarchyRef hierarchy() const;
    // The level's members in hierarchy order (a new set each call).
    KMemberSetRef members() const;
    int memberCount() const;

private:
    KCubeCore* core_;
    int flat_;
    int depth_;
};

class KMember : public Object {
public:
    KMember(KCubeCore* core, MemberId id) : core_(core), id_(id) {}

    QString name() const;
    // The name; a data member's caption is "" when hidden, else its dimension's template with "*"
    // standing for its parent's name.
    QString caption() const;
    QString uniqueName() const;
    // The member's key ("" for measures).
    QString key() const;
    KDimensionRef dimension() const;
    KHierarchyRef hierarchy() const;
    KLevelRef level() const;
    int levelDepth() const;
    KMemberRef parent() const;
    // The children in order; a visible data member first, a hidden one not listed.
    KMemberSetRef children() const;
    // The members with the same parent (the top level for a top member), this one included.
    KMemberSetRef siblings() const;
    // Real children only.
    int childCount() const;
    bool isParent() const { return childCount() > 0; }
    // Child i, counting the data member of a parent-child parent with data (hidden or not) as 0.
    KMemberRef memberAt(int index) const;
    // KMemberType.
    int memberType() const;
    bool isDataMember() const { return id_.kind == MemberId::Data; }

    const MemberId& id() const { return id_; }
    KCubeCore* core() const { return core_; }

private:
    KCubeCore* core_;
    MemberId id_;
};

class KMeasure : public Object {
public:
    KMeasure(KCubeCore* core, int index) : core_(core), index_(index) {}
    QString name() const;
    QString uniqueName() const;
    KDimensionRef dimension() const;
    // The measure as a member of the measures dimension.
    KMemberRef member() const;
    int index() const { return index_; }

private:
    KCubeCore* core_;
    int index_;
};

// Each read of a member set from the cube (KLevel::members, KMember::children) is reported here,
// to the tests' watcher (runtime/watcher.h: the program has none), which counts the reads to check
// that a caller asks only once.
enum class MemberSetRead { LevelMembers, MemberChildren };
void memberSetRead(MemberSetRead which);

}  // namespace vt::olap
