/*
 * Turns written names into members of an open cube, and lists the cube's dimensions and measures.
 * Text is first split into bracketed segments; a Resolver then walks the cube's data to a member,
 * and the core shares it with the caller. Look-up by name is lenient, trying several readings in a
 * fixed order, while look-up by unique name accepts only the full path of keys.
 */
#include "olap/k_session.h"

#include "olap/k_connection.h"
#include "olap/k_cube_core.h"
#include "olap/quoted_scan.h"

namespace vt::olap {

namespace {

bool sameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Member look-ups inside one open cube.
class Resolver {
public:
    // Holds a reference into the core's data, so it must not outlive the core; the session makes a
    // new one for each look-up.
    explicit Resolver(KCubeCore* core) : core_(core), data_(core->data()) {}

    int dimensionNamed(const QString& name) const {
        for (int d = 0; d < core_->dimensionCount(); ++d)
            if (sameText(core_->dimension(d)->name(), name)) return d;
        return -1;
    }

    // A stored measure wins over a calculated one of the same name. Hidden measures are found too,
    // as visibility is not checked.
    KMember* measureNamed(const QString& name) const {
        for (size_t i = 0; i < data_.def.measures.size(); ++i)
            if (sameText(data_.def.measures[i].name, name))
                return core_->member(MemberId{MemberId::Measure, -1, static_cast<int>(i)});
        for (size_t i = 0; i < data_.def.calculatedMembers.size(); ++i)
            if (sameText(data_.def.calculatedMembers[i].name, name))
                return core_->member(MemberId{MemberId::Calculated, -1, static_cast<int>(i)});
        return nullptr;
    }

    // Walks from the top: each segment a child by key, then (unless `keysOnly` or the segment is a
    // key segment) by name. A segment after a parent-child parent that repeats its key names its
    // data member.
    KMember* walk(int flat, const std::vector<NameSegment>& path, size_t from, bool keysOnly) const {
        const HierarchyData& h = data_.hierarchies[flat];
        // -1 stands for the place above the roots, so the first segment is looked up among the top
        // members.
        int current = -1;
        for (size_t i = from; i < path.size(); ++i) {
            const NameSegment& seg = path[i];
            int found = data_.childNamed(flat, current, seg.name);
            if (found < 0 && !keysOnly && !seg.key) found = data_.childNamed(flat, current, seg.name, true);
            if (found < 0) {
                // Tried only after no real child matched, and only for the last segment. In
                // [Assets].[Assets] the first segment finds the parent; the second finds no child
                // but repeats the parent's key, so it names the data member.
                if (i + 1 == path.size() && current >= 0 && sameText(h.members[current].key, seg.name) &&
                    core_->hasDataMember(flat, current))
                    return core_->member(MemberId{MemberId::Data, flat, current});
                return nullptr;
            }
            current = found;
        }
        // With no segments left to walk, as for [Time].[Fiscal] once both are used up, current is
        // still -1 and there is no member.
        return current < 0 ? nullptr : core_->member(flat, current);
    }

    // The first member of the given members whose key, then name, is the segment's.
    KMember* firstMatching(int flat, const std::vector<int>& members, const NameSegment& seg) const {
        const auto& all = data_.hierarchies[flat].members;
        // Keys get a full pass before names, so a key match late in the list beats a name match
        // early in it.
        for (int m : members)
            if (sameText(all[m].key, seg.name)) return core_->member(flat, m);
        if (!seg.key)
            for (int m : members)
                if (sameText(all[m].name, seg.name)) return core_->member(flat, m);
        return nullptr;
    }

    // One segment: level by level from the top.
    KMember* search(int flat, const NameSegment& seg) const {
        // Going by depth makes a match on a higher level win over any match further down.
        for (int depth = 0; depth < core_->levelCount(flat); ++depth)
            if (KMember* m = firstMatching(flat, core_->membersAtDepth(flat, depth), seg)) return m;
        return nullptr;
    }

    // Tries the strictest reading first: a path of keys, then level and member, then a path that
    // may use names, and last a search of all levels for a single segment. Changing the order
    // changes which member an ambiguous text finds.
    KMember* resolveIn(int flat, const std::vector<NameSegment>& segs, size_t from) const {
        if (from >= segs.size()) return nullptr;
        if (KMember* m = walk(flat, segs, from, true)) return m;
        const size_t rest = segs.size() - from;
        // Reads a pair such as [Item].[Milk] as a level and one of its members, wherever that
        // member hangs. A key segment cannot name a level. If the level holds no match, the
        // readings below still get their turn.
        if (rest == 2 && !segs[from].key) {
            const auto& levels = data_.hierarchyDef(flat).levels;
            for (size_t depth = 0; depth < levels.size(); ++depth)
                if (sameText(levels[depth].name, segs[from].name)) {
                    if (KMember* m = firstMatching(flat, core_->membersAtDepth(flat, static_cast<int>(depth)), segs[from + 1]))
                        return m;
                    break;
                }
        }
        if (KMember* m = walk(flat, segs, from, false)) return m;
        if (rest == 1) return search(flat, segs[from]);
        return nullptr;
    }

    KMember* resolve(const std::vector<NameSegment>& segs) const {
        // A lone segment may be a measure, so those come first; the search then covers every
        // hierarchy of the other dimensions, from position 1 on, and stops at the first match.
        if (segs.size() == 1) {
            if (KMember* m = measureNamed(segs[0].name)) return m;
            for (int d = 1; d < core_->dimensionCount(); ++d)
                for (int flat : core_->hierarchiesOf(d))
                    if (KMember* m = search(flat, segs[0])) return m;
            return nullptr;
        }
        const int d = dimensionNamed(segs[0].name);
        if (d < 0) return nullptr;
        if (d == 0) return segs.size() == 2 ? measureNamed(segs[1].name) : nullptr;
        const std::vector<int> flats = core_->hierarchiesOf(d);
        // A hierarchy name counts only when a member segment follows it. If the named hierarchy
        // has no match, the second segment is read again as a member of the dimension's first
        // hierarchy.
        if (segs.size() >= 3 && !segs[1].key)
            for (int flat : flats)
                if (sameText(data_.hierarchyDef(flat).name, segs[1].name)) {
                    if (KMember* m = resolveIn(flat, segs, 2)) return m;
                    break;
                }
        return flats.empty() ? nullptr : resolveIn(flats.front(), segs, 1);
    }

    // Undoes KMember::uniqueName. With one hierarchy the keys start at segment 1, as in
    // [Time].[2000]; with several, segment 1 must name the hierarchy and the keys start at 2, as
    // in [Time].[Fiscal].[2000]. Names are not accepted in place of keys, except for measures,
    // which have no key.
    KMember* exact(const std::vector<NameSegment>& segs) const {
        if (segs.size() < 2) return nullptr;
        const int d = dimensionNamed(segs[0].name);
        if (d < 0) return nullptr;
        if (d == 0) {
            if (segs.size() != 2) return nullptr;
            KMember* m = measureNamed(segs[1].name);
            return m;
        }
        const std::vector<int> flats = core_->hierarchiesOf(d);
        if (flats.size() == 1) return walk(flats.front(), segs, 1, true);
        for (int flat : flats)
            if (sameText(data_.hierarchyDef(flat).name, segs[1].name)) return walk(flat, segs, 2, true);
        return nullptr;
    }

private:
    KCubeCore* core_;
    const CubeData& data_;
};

}  // namespace

// Splits [Time].&[2000] into two segments, the second marked as a key. Text without brackets is
// refused, so a caller gets nothing for a bare name. On failure the list may hold the segments
// read so far and should not be used.
bool splitUniqueName(const QString& text, std::vector<NameSegment>& out) {
    out.clear();
    const QString t = text.trimmed();
    int i = 0;
    while (i < t.size()) {
        NameSegment seg;
        if (t[i] == QLatin1Char('&')) {
            seg.key = true;
            ++i;
        }
        if (i >= t.size() || t[i] != QLatin1Char('[')) return false;
        if (!scanQuoted(t, i, QLatin1Char(']'), seg.name)) return false;
        out.push_back(std::move(seg));
        if (i < t.size()) {
            if (t[i] != QLatin1Char('.')) return false;
            ++i;
            // A dot must be followed by another segment, so "[Time]." is refused rather than read
            // as [Time].
            if (i >= t.size()) return false;
        }
    }
    return !out.empty();
}

// The unique name is tried before the plain name, so both [Product] and Product are accepted.
// Unlike the member look-ups, a miss raises.
KDimensionRef KDimensions::item(const QString& name) const {
    if (KDimensionRef d = findUnique(name)) return d;
    if (KDimensionRef d = find(name)) return d;
    raiseOlap(QStringLiteral("The cube has no dimension %1").arg(name));
}

KCubeRef KSession::cube() const { return core_->cubeEntry(); }

KDimensions KSession::dimensions() const {
    std::vector<KDimensionRef> out;
    for (int d = 0; d < core_->dimensionCount(); ++d) out.push_back(core_->share(core_->dimension(d)));
    return KDimensions(std::move(out));
}

// Lists all stored measures, including the hidden ones that the measures level leaves out;
// calculated members are not in it.
KList<KMeasure> KSession::measures() const {
    std::vector<KMeasureRef> out;
    for (size_t m = 0; m < core_->data().def.measures.size(); ++m)
        out.push_back(core_->share(core_->measure(static_cast<int>(m))));
    return KList<KMeasure>(std::move(out));
}

KMemberRef KSession::memberByName(const QString& text) const {
    std::vector<NameSegment> segs;
    if (!splitUniqueName(text, segs)) return nullptr;
    return core_->share(Resolver(core_).resolve(segs));
}

KMemberRef KSession::memberByUniqueName(const QString& uniqueName) const {
    std::vector<NameSegment> segs;
    if (!splitUniqueName(uniqueName, segs)) return nullptr;
    return core_->share(Resolver(core_).exact(segs));
}

bool KSession::writeEnabled() const {
    const KCubeRef entry = core_->cubeEntry();
    // Only a server cube can be read-only, by the flag in its info; any other cube counts as
    // writable.
    return entry->isServerCube() ? core_->data().info.writeEnabled : true;
}

}  // namespace vt::olap
