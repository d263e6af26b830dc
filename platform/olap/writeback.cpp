#include "olap/writeback.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>

namespace vt::olap {

namespace {

// The one hierarchy of a dimension a cell restricts, or -1.
int restricted(const CalcModel& model, const CellMembers& cell, int dimension) {
    for (int flat : model.dimensionHierarchies[dimension])
        if (cell.member[flat] >= 0) return flat;
    return -1;
}

// Two members of one hierarchy: the deeper one when one lies within the other. A data member
// lies within its parent and the parent's ancestors; nothing lies within a data member but itself.
bool intersectMembers(const HierarchyData& h, int a, bool aData, int b, bool bData, int& out, bool& outData) {
    auto within = [&](int m, int top) { return m >= top && m < h.members[top].subtreeEnd; };
    auto take = [&](int m, bool dataOnly) {
        out = m;
        outData = dataOnly;
        return true;
    };
    if (aData && bData) return a == b && take(a, true);
    if (!aData && !bData) {
        if (within(b, a)) return take(b, false);
        if (within(a, b)) return take(a, false);
        return false;
    }
    if (bData) return within(b, a) && take(b, true);
    return within(a, b) && take(a, true);
}

double atomsOf(const CalcModel& model, int flat, int member, bool dataOnly) {
    return dataOnly ? 1.0 : model.hierarchies[flat].atoms[member];
}

}  // namespace

// The entries of one Writeback grouped by the hierarchies their cells restrict and the depths of
// those members; within a group, by measure and members. The cells that can share atomic cells
// with a cell C are, in each hierarchy, at or above C's member or below it. An entry of a group
// whose members all lie at or above C's depth therefore has, in each hierarchy, C's ancestor at its
// depth: one look-up. Other groups (entries below C, or in hierarchies C leaves out) are gone
// through whole. What is found is only a short list to test with intersectCells.
//
// An entry whose cell lies wholly inside C changes C by a figure of its own, its net change: its
// value for an increment, its value less what its cell held before it for an allocation. So for a
// group whose cells all lie inside C's members, or in no cell of C at all (C at or above the
// group's depth in every hierarchy it restricts, and restricting nothing the group leaves out), C
// gets the sum of the net changes of the group's entries under C's members: kept as running sums
// per member key, built once per depth combination and measure, so that reading an upper-level
// cell costs one look-up however many entries lie under it.
class WritebackIndex {
public:
    // What the entries before `k` add to `cell` through the groups summed whole (`sum`, and
    // whether any touched it), and the entries of the other groups that may touch it, in entry
    // order. `net(j)` is the net change of entry j.
    struct Found {
        double sum = 0;
        bool touched = false;
        std::vector<int> candidates;
    };
    template <typename Net>
    Found find(const CubeData& data, const Writeback& wb, const CellMembers& cell, int measure, int k, const Net& net) {
        update(data, wb);
        Found out;
        std::string key;
        for (const auto& group : groups_) {
            Group& g = *group;
            std::vector<int> depths;
            if (summable(data, g, cell, depths)) {
                Sums& sums = sumsFor(g, measure, depths);
                extend(data, wb, g, sums, k, net);
                key.clear();
                for (size_t p = 0; p < g.hierarchy.size(); ++p)
                    if (depths[p] >= 0) append(key, cell.member[g.hierarchy[p]]);
                const auto it = sums.byKey.find(key);
                if (it == sums.byKey.end()) continue;
                const auto& running = it->second;
                const auto at = std::lower_bound(running.begin(), running.end(), k, [](const auto& r, int id) { return r.first < id; });
                if (at == running.begin()) continue;
                out.sum += std::prev(at)->second;
                out.touched = true;
                continue;
            }
            key.clear();
            append(key, measure);
            bool keyed = true;
            for (size_t p = 0; p < g.hierarchy.size() && keyed; ++p) {
                const int h = g.hierarchy[p];
                int m = cell.member[h];
                if (m < 0) {
                    keyed = false;
                    break;
                }
                const std::vector<MemberData>& members = data.hierarchies[h].members;
                if (members[m].depth < g.depth[p]) {
                    keyed = false;
                    break;
                }
                while (members[m].depth > g.depth[p]) m = members[m].parent;
                append(key, m);
            }
            if (keyed) {
                const auto it = g.byKey.find(key);
                if (it != g.byKey.end()) out.candidates.insert(out.candidates.end(), it->second.begin(), it->second.end());
            } else {
                for (const auto& [k2, ids] : g.byKey) out.candidates.insert(out.candidates.end(), ids.begin(), ids.end());
            }
        }
        std::sort(out.candidates.begin(), out.candidates.end());
        return out;
    }

    // Reads at once the stored values of the cells the allocations among entries not seen yet
    // write: what each one's net change starts from. Read one by one they would each be a
    // statement to a server cube.
    void prefetchAllocations(const CubeData& data, const Writeback& wb) {
        const int n = wb.count();
        if (prefetched_ > n) prefetched_ = 0;
        std::vector<std::vector<CellMember>> cells;
        for (; prefetched_ < n; ++prefetched_) {
            const WritebackEntry& e = wb.at(prefetched_);
            if (e.method != WritebackEntry::Allocation || e.before) continue;
            std::vector<CellMember>& cell = cells.emplace_back();
            for (size_t h = 0; h < e.cell.member.size(); ++h)
                if (e.cell.member[h] >= 0) cell.push_back(CellMember{static_cast<int>(h), e.cell.member[h], e.cell.dataOnly[h] != 0});
        }
        if (!cells.empty()) data.prefetch(cells);
    }

private:
    // Running net changes of a group's entries of one measure, by the members of their cells at
    // the depths of a cell read (-1: a hierarchy the cell leaves out).
    struct Sums {
        int measure = 0;
        std::vector<int> depth;
        std::unordered_map<std::string, std::vector<std::pair<int, double>>> byKey;  // entry, running sum
        size_t built = 0;  // the group's entries gone through
    };
    struct Group {
        std::vector<int> hierarchy, depth;
        std::unordered_map<std::string, std::vector<int>> byKey;  // measure and members -> entries
        std::vector<int> ids;                                     // every entry, in order
        std::vector<std::unique_ptr<Sums>> sums;
    };

    static void append(std::string& key, int v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); }

    // Whether every entry of the group lies wholly inside `cell` or apart from it, and the cell's
    // depth in each of the group's hierarchies.
    static bool summable(const CubeData& data, const Group& g, const CellMembers& cell, std::vector<int>& depths) {
        depths.assign(g.hierarchy.size(), -1);
        for (size_t h = 0; h < cell.member.size(); ++h) {
            if (cell.member[h] < 0) continue;
            if (cell.dataOnly[h]) return false;
            const auto at = std::find(g.hierarchy.begin(), g.hierarchy.end(), static_cast<int>(h));
            if (at == g.hierarchy.end()) {
                // The entries cover all of the hierarchy: so does the cell at its one top member,
                // unless the entries restrict another hierarchy of its dimension.
                const std::vector<MemberData>& members = data.hierarchies[h].members;
                const bool whole = cell.member[h] == 0 && members[0].subtreeEnd == static_cast<int>(members.size());
                if (!whole) return false;
                for (int other : g.hierarchy)
                    if (data.hierarchies[other].dimension == data.hierarchies[h].dimension) return false;
                continue;
            }
            const size_t p = static_cast<size_t>(at - g.hierarchy.begin());
            const int depth = data.hierarchies[h].members[cell.member[h]].depth;
            if (depth > g.depth[p]) return false;
            depths[p] = depth;
        }
        // A hierarchy the cell leaves out while it restricts another of the same dimension cannot
        // be compared: left to the test of each entry.
        for (size_t p = 0; p < g.hierarchy.size(); ++p) {
            if (depths[p] >= 0) continue;
            const int dimension = data.hierarchies[g.hierarchy[p]].dimension;
            for (size_t h = 0; h < cell.member.size(); ++h)
                if (cell.member[h] >= 0 && static_cast<int>(h) != g.hierarchy[p] && data.hierarchies[h].dimension == dimension) return false;
        }
        return true;
    }

    static Sums& sumsFor(Group& g, int measure, const std::vector<int>& depths) {
        for (const auto& s : g.sums)
            if (s->measure == measure && s->depth == depths) return *s;
        g.sums.push_back(std::make_unique<Sums>());
        g.sums.back()->measure = measure;
        g.sums.back()->depth = depths;
        return *g.sums.back();
    }

    // Adds the group's entries before `k` to the running sums. An entry's net change may read
    // cells through these same sums, for entries before it only, which are in by then.
    template <typename Net>
    void extend(const CubeData& data, const Writeback& wb, const Group& g, Sums& sums, int k, const Net& net) {
        if (sums.built == 0) sums.byKey.reserve(g.byKey.size());
        std::string key;
        while (sums.built < g.ids.size() && g.ids[sums.built] < k) {
            const int j = g.ids[sums.built];
            const WritebackEntry& e = wb.at(j);
            if (e.measure != sums.measure) {
                ++sums.built;
                continue;
            }
            const double change = net(j);
            key.clear();
            for (size_t p = 0; p < g.hierarchy.size(); ++p) {
                if (sums.depth[p] < 0) continue;
                const std::vector<MemberData>& members = data.hierarchies[g.hierarchy[p]].members;
                int m = e.cell.member[g.hierarchy[p]];
                while (members[m].depth > sums.depth[p]) m = members[m].parent;
                append(key, m);
            }
            auto& running = sums.byKey[key];
            running.emplace_back(j, (running.empty() ? 0.0 : running.back().second) + change);
            ++sums.built;
        }
    }

    void update(const CubeData& data, const Writeback& wb) {
        const int n = wb.count();
        const bool extends = count_ > 0 && count_ <= n && wb.at(count_ - 1).indexed == lastMark_;
        if (!extends) {
            groups_.clear();
            count_ = 0;
            prefetched_ = 0;
        }
        if (count_ == n) return;
        for (; count_ < n; ++count_) add(data, wb.at(count_), count_);
        lastMark_ = n > 0 ? wb.at(n - 1).indexed : 0;
    }

    void add(const CubeData& data, const WritebackEntry& e, int id) {
        static uint64_t marks = 0;
        e.indexed = ++marks;
        std::vector<int>& hierarchy = scratchHierarchy_;
        std::vector<int>& depth = scratchDepth_;
        hierarchy.clear();
        depth.clear();
        for (size_t h = 0; h < e.cell.member.size(); ++h)
            if (e.cell.member[h] >= 0) {
                hierarchy.push_back(static_cast<int>(h));
                depth.push_back(data.hierarchies[h].members[e.cell.member[h]].depth);
            }
        Group* group = nullptr;
        for (const auto& g : groups_)
            if (g->hierarchy == hierarchy && g->depth == depth) group = g.get();
        if (!group) {
            groups_.push_back(std::make_unique<Group>());
            group = groups_.back().get();
            group->hierarchy = hierarchy;
            group->depth = depth;
        }
        std::string& key = scratchKey_;
        key.clear();
        append(key, e.measure);
        for (int h : hierarchy) append(key, e.cell.member[h]);
        group->byKey[key].push_back(id);
        group->ids.push_back(id);
    }
    std::vector<int> scratchHierarchy_, scratchDepth_;  // add()'s, kept to spare an allocation an entry
    std::string scratchKey_;

    std::vector<std::unique_ptr<Group>> groups_;
    int count_ = 0;
    uint64_t lastMark_ = 0;
    int prefetched_ = 0;  // the entries whose cells were read ahead
};

namespace {

class Stored {
public:
    Stored(const CubeData& data, const CalcModel& model, const Writeback& writeback, int measure)
        : data_(data), model_(model), writeback_(writeback), measure_(measure) {
        if (!writeback_.indexSlot.index) writeback_.indexSlot.index = std::make_shared<WritebackIndex>();
    }

    // The value of `cell` with the first `k` entries applied. Going down from entry k - 1, the
    // entries that touch the cell: an increment adds its share; an allocation sets the cell's share
    // of its atomic cells to its value, so it adds its share less what that part held before it,
    // and the entries below it count on. Summed from the lowest up.
    std::optional<double> before(const CellMembers& cell, int k) const {
        if (k == 0) return factValue(cell);
        struct Step {
            double added = 0;  // the increments above the allocation
            double allocated = 0;
            std::optional<double> old;
        };
        std::vector<Step> steps;
        double added = 0;
        bool touched = false;
        // Keeps the index alive should a read below replace it.
        const std::shared_ptr<WritebackIndex> index = writeback_.indexSlot.index;
        const WritebackIndex::Found found =
            index->find(data_, writeback_, cell, measure_, k, [this](int j) { return netChange(j); });
        const std::vector<int>& ids = found.candidates;
        for (auto it = std::lower_bound(ids.begin(), ids.end(), k); it != ids.begin();) {
            const int j = *--it;
            const WritebackEntry& e = writeback_.at(j);
            if (e.measure != measure_) continue;
            CellMembers inside;
            if (!intersectCells(data_, model_, cell, e.cell, inside)) continue;
            const double share = atomShare(data_, model_, inside, e.cell);
            if (e.method == WritebackEntry::Increment) {
                added += e.value * share;
                touched = true;
                continue;
            }
            Step step;
            step.added = added;
            step.allocated = e.value * share;
            if (inside == e.cell) {
                if (!e.before) {
                    index->prefetchAllocations(data_, writeback_);
                    e.before = before(e.cell, j);
                }
                step.old = *e.before;
            } else {
                step.old = before(inside, j);
            }
            steps.push_back(step);
            added = 0;
            touched = false;
        }
        added += found.sum;
        touched = touched || found.touched;
        const std::optional<double> facts = factValue(cell);
        std::optional<double> value = touched ? std::optional<double>(facts.value_or(0) + added) : facts;
        for (auto it = steps.rbegin(); it != steps.rend(); ++it)
            value = value.value_or(0) + it->added + it->allocated - it->old.value_or(0);
        return value;
    }

private:
    // What entry j changes its own cell by: its value for an increment; for an allocation its value
    // less what the cell held before it.
    double netChange(int j) const {
        const WritebackEntry& e = writeback_.at(j);
        if (e.method == WritebackEntry::Increment) return e.value;
        if (!e.before) {
            writeback_.indexSlot.index->prefetchAllocations(data_, writeback_);
            e.before = Stored(data_, model_, writeback_, e.measure).before(e.cell, j);
        }
        return e.value - e.before->value_or(0);
    }

    std::optional<double> factValue(const CellMembers& cell) const {
        std::vector<CellMember> members;
        for (size_t h = 0; h < cell.member.size(); ++h)
            if (cell.member[h] >= 0) members.push_back(CellMember{static_cast<int>(h), cell.member[h], cell.dataOnly[h] != 0});
        return data_.value(members, measure_);
    }

    const CubeData& data_;
    const CalcModel& model_;
    const Writeback& writeback_;
    int measure_;
};

}  // namespace

bool intersectCells(const CubeData& data, const CalcModel& model, const CellMembers& a, const CellMembers& b,
                    CellMembers& out) {
    out.member.assign(a.member.size(), -1);
    out.dataOnly.assign(a.member.size(), 0);
    for (size_t d = 0; d < model.dimensionHierarchies.size(); ++d) {
        const int ha = restricted(model, a, static_cast<int>(d));
        const int hb = restricted(model, b, static_cast<int>(d));
        if (ha < 0 && hb < 0) continue;
        if (ha < 0 || hb < 0) {
            const CellMembers& from = ha < 0 ? b : a;
            const int h = ha < 0 ? hb : ha;
            out.member[h] = from.member[h];
            out.dataOnly[h] = from.dataOnly[h];
            continue;
        }
        if (ha != hb)
            throw EvalFailure{QStringLiteral("written values cannot be compared across the hierarchies of %1")
                                  .arg(data.def.dimensions[d].name)};
        int m = -1;
        bool dataOnly = false;
        if (!intersectMembers(data.hierarchies[ha], a.member[ha], a.dataOnly[ha] != 0, b.member[ha], b.dataOnly[ha] != 0, m,
                              dataOnly))
            return false;
        out.member[ha] = m;
        out.dataOnly[ha] = dataOnly ? 1 : 0;
    }
    return true;
}

double atomShare(const CubeData&, const CalcModel& model, const CellMembers& part, const CellMembers& whole) {
    double share = 1;
    for (size_t h = 0; h < part.member.size(); ++h) {
        if (part.member[h] < 0) continue;
        const double of = whole.member[h] >= 0 ? atomsOf(model, static_cast<int>(h), whole.member[h], whole.dataOnly[h] != 0)
                                               : model.hierarchies[h].totalAtoms;
        if (of > 0) share *= atomsOf(model, static_cast<int>(h), part.member[h], part.dataOnly[h] != 0) / of;
    }
    return share;
}

void workOutPendingBefores(const CubeData& data, const CalcModel& model, const Writeback& writeback) {
    for (int j = static_cast<int>(writeback.committed.size()); j < writeback.count(); ++j) {
        const WritebackEntry& e = writeback.at(j);
        if (e.method != WritebackEntry::Allocation || e.before) continue;
        const Stored stored(data, model, writeback, e.measure);
        writeback.indexSlot.index->prefetchAllocations(data, writeback);
        e.before = stored.before(e.cell, j);
    }
}

std::optional<double> storedWithWriteback(const CubeData& data, const CalcModel& model, const Writeback* writeback,
                                          const CellMembers& cell, int measure) {
    static const Writeback none;
    const Writeback& wb = writeback ? *writeback : none;
    return Stored(data, model, wb, measure).before(cell, wb.count());
}

}  // namespace vt::olap
