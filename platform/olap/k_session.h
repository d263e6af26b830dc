#pragma once
// KSession: the session of one open cube, taken from its catalog entry (KCube::session). It stays
// valid after the connection that gave it is released, and keeps the cube file open while it, or
// anything reached from it, is alive.
//
// memberByName resolves a member reference; names and keys compare without regard to case, and the
// first rule that finds a member wins:
//   1. a unique name ("[Time].[2000].[Q1]"); a segment "&[k]" matches keys only
//   2. "[dim].[hier]...": a second segment naming a hierarchy of the dimension chooses it
//   3. "[dim](.[hier]).[level].[x]": the first member of that level whose key, then name, is x
//   4. "[dim](.[hier]).[a].[b]...": a path from the top, each segment a child by key, then by name
//   5. "[dim](.[hier]).[x]": the first member, level by level from the top, whose key, then name, is x
//   6. "[x]": a measure (stored, calculated or hidden) named x, else rule 5 over every dimension
// A text without brackets, or one that matches nothing, gives nothing; it never raises.

#include "olap/k_metadata.h"

namespace vt::olap {

class KCubeCore;

class KDimensions : public KList<KDimension> {
public:
    using KList<KDimension>::KList;
    using KList<KDimension>::item;
    // By unique name or name, without regard to case; raises when none matches.
    KDimensionRef item(const QString& name) const;
    KDimensionRef measuresDimension() const { return item(0); }
};

class KSession : public Object {
public:
    explicit KSession(KCubeCore* core) : core_(core) {}

    KCubeRef cube() const;
    // The measures dimension first, then the dimensions in the cube's order.
    // A new list each call (the objects in it are the same).
    KDimensions dimensions() const;
    // The stored measures, hidden ones included, in order.
    KList<KMeasure> measures() const;
    KMemberRef memberByName(const QString& text) const;
    // Rule 1 alone: the member whose unique name this is.
    KMemberRef memberByUniqueName(const QString& uniqueName) const;
    KMemberSetRef newMemberSet() const { return std::make_shared<KMemberSet>(); }
    // A server cube's flag; local cube files are always write-enabled.
    bool writeEnabled() const;

    KCubeCore* core() const { return core_; }

private:
    KCubeCore* core_;
};

// Reads a bracketed reference "[a].&[b].[c]" into its segments; false when the text is not one.
struct NameSegment {
    QString name;
    bool key = false;  // written "&[...]"
};
bool splitUniqueName(const QString& text, std::vector<NameSegment>& out);

}  // namespace vt::olap
