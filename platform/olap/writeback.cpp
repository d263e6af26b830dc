#include "olap/writeback.h"

#include "olap/large_array.h"
#include "olap/tuple_numbers.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <numeric>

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
        // The groups summed whole for the cell, and which sums it reads of each, are the same for
        // cells of the same depths (a grid's, one after another): worked out again only when they
        // change. Not where extend() came back here for an entry's net change: the cell read
        // before it goes on with them.
        const bool outer = !finding_;
        finding_ = true;
        struct Leave {
            bool& finding;
            bool was;
            ~Leave() { finding = was; }
        } leave{finding_, !outer};
        if (outer) route(data, cell, measure);
        for (size_t gi = 0; gi < groups_.size(); ++gi) {
            Group& g = *groups_[gi];
            // depths_ and key_ are scratch: extend() can come back here for an entry's net change,
            // so each is used either before it or after it, never across it.
            Sums* summed = outer ? routes_[gi] : summable(data, g, cell) ? &sumsFor(data, g, measure, depths_) : nullptr;
            if (summed) {
                Sums& sums = *summed;
                extend(data, g, sums, k, net);
                int n = -1;
                if (!sums.direct.empty()) {
                    size_t at = 0;
                    for (size_t p = 0, u = 0; p < g.hierarchy.size(); ++p)
                        if (sums.keyed[p]) at += size_t(data.depthRanks(g.hierarchy[p])[size_t(cell.member[g.hierarchy[p]])]) * sums.stride[u++];
                    n = sums.direct[at];
                } else {
                    key_.clear();
                    for (size_t p = 0; p < g.hierarchy.size(); ++p)
                        if (sums.keyed[p]) key_.push_back(cell.member[g.hierarchy[p]]);
                    n = sums.keys.find(key_.data());
                }
                if (n < 0) continue;
                const Running& running = sums.running[static_cast<size_t>(n)];
                if (running.firstId >= k) continue;
                double sum = running.total;
                if (running.lastId >= k) {
                    keepRuns(g, sums);
                    sum = running.first;
                    if (running.size > 0) {
                        const auto begin = sums.more.begin() + running.at, end = begin + running.size;
                        const auto at = std::lower_bound(begin, end, k, [](const auto& r, int id) { return r.first < id; });
                        if (at != begin) sum = std::prev(at)->second;
                    }
                }
                out.sum += sum;
                out.touched = true;
                continue;
            }
            key_.clear();
            key_.push_back(measure);
            bool keyed = true;
            for (size_t p = 0; p < g.hierarchy.size() && keyed; ++p) {
                const int h = g.hierarchy[p];
                int m = cell.member[h];
                if (m < 0) {
                    keyed = false;
                    break;
                }
                const Tree t = tree(data, h);
                if (t.depth[m] < g.depth[p]) {
                    keyed = false;
                    break;
                }
                key_.push_back(t.ancestor(m, g.depth[p]));
            }
            if (keyed) {
                keyGroup(g);
                const int n = g.keys.find(key_.data());
                if (n >= 0) {
                    const std::vector<int>& ids = g.entriesOf[static_cast<size_t>(n)];
                    out.candidates.insert(out.candidates.end(), ids.begin(), ids.end());
                }
            } else {
                out.candidates.insert(out.candidates.end(), g.ids.begin(), g.ids.end());
            }
        }
        std::sort(out.candidates.begin(), out.candidates.end());
        return out;
    }

    // The sums of each group summed whole for `cell`, in routes_ (null: the group's entries are
    // tested one by one), kept for the next cell of the same depths and measure.
    void route(const CubeData& data, const CellMembers& cell, int measure) {
        std::vector<int>& shape = shape_;
        shape.resize(cell.member.size() + 1);
        for (size_t h = 0; h < cell.member.size(); ++h) {
            const int m = cell.member[h];
            // What summable() asks of a member is its depth (at depth 0, a hierarchy of one top
            // member has no other) or whether it stands for its data alone.
            shape[h] = m < 0 ? -1 : cell.dataOnly[h] ? -2 : data.depths(static_cast<int>(h))[size_t(m)];
        }
        shape.back() = measure;
        if (routed_ && shape == routedShape_ && routes_.size() == groups_.size()) return;
        routes_.clear();
        for (const auto& group : groups_) routes_.push_back(summable(data, *group, cell) ? &sumsFor(data, *group, measure, depths_) : nullptr);
        routedShape_ = shape;
        routed_ = true;
    }

    // Takes in the entries not seen yet (reading a cell does it too).
    void follow(const CubeData& data, const Writeback& wb) { update(data, wb); }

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

    // After find() for a cell of a grid (routed for its shape, summed up to `k`): each cell's sum
    // through the groups routed for that shape, for a grid whose cells all have it. False, with
    // `out` partly written, where a group is not summed whole for the shape.
    bool sumGrid(const CubeData& data, const GridCells& grid, int k, GridWriteback& out) {
        if (!routed_ || routes_.size() != groups_.size()) return false;
        const size_t columns = grid.columns.size(), width = grid.rowHierarchies.size();
        out.sum.assign(columns * grid.rows, 0);
        out.touched.assign(columns * grid.rows, 0);
        std::vector<int> rowSlot(grid.columns.front()->member.size(), -1);
        for (size_t i = 0; i < width; ++i) rowSlot[size_t(grid.rowHierarchies[i])] = static_cast<int>(i);
        auto memberOf = [&](size_t c, size_t r, int h) {
            return rowSlot[size_t(h)] >= 0 ? grid.rowMembers[r * width + size_t(rowSlot[size_t(h)])] : grid.columns[c]->member[size_t(h)];
        };
        std::vector<size_t> columnAt(columns), rowAt(grid.rows);
        for (size_t gi = 0; gi < groups_.size(); ++gi) {
            const Sums* sums = routes_[gi];
            const Group& g = *groups_[gi];
            if (!sums || (sums->built < g.ids.size() && g.ids[sums->built] < k)) return false;
            auto add = [&](size_t cell, int n) {
                if (n < 0) return true;
                const Running& running = sums->running[static_cast<size_t>(n)];
                if (running.firstId >= k) return true;
                if (running.lastId >= k) return false;  // a sum part-way through its entries
                out.sum[cell] += running.total;
                out.touched[cell] = 1;
                return true;
            };
            if (sums->direct.empty()) {
                for (size_t r = 0; r < grid.rows; ++r)
                    for (size_t c = 0; c < columns; ++c) {
                        key_.clear();
                        for (size_t p = 0; p < g.hierarchy.size(); ++p)
                            if (sums->keyed[p]) key_.push_back(memberOf(c, r, g.hierarchy[p]));
                        if (!add(r * columns + c, sums->keys.find(key_.data()))) return false;
                    }
                continue;
            }
            // A cell's place: its column's share (the hierarchies the rows leave) and its row's.
            std::fill(columnAt.begin(), columnAt.end(), 0);
            std::fill(rowAt.begin(), rowAt.end(), 0);
            for (size_t p = 0, u = 0; p < g.hierarchy.size(); ++p) {
                if (!sums->keyed[p]) continue;
                const int h = g.hierarchy[p];
                const int* rank = data.depthRanks(h).data();
                const size_t stride = sums->stride[u++];
                if (rowSlot[size_t(h)] >= 0)
                    for (size_t r = 0; r < grid.rows; ++r) rowAt[r] += size_t(rank[size_t(memberOf(0, r, h))]) * stride;
                else
                    for (size_t c = 0; c < columns; ++c) columnAt[c] += size_t(rank[size_t(memberOf(c, 0, h))]) * stride;
            }
            for (size_t r = 0; r < grid.rows; ++r)
                for (size_t c = 0; c < columns; ++c)
                    if (!add(r * columns + c, sums->direct[rowAt[r] + columnAt[c]])) return false;
        }
        return true;
    }

private:
    // The sums of one key: of all its entries gone through (`total`, the last of them `lastId`),
    // which is what a read after them asks; and, kept only once a read asks for a sum before one
    // of them, the running sums: the first entry's, the others', as most keys have none, apart, in a
    // run of Sums::more (`size` of them from `at`, room for `room`).
    struct Running {
        int firstId = 0;
        int lastId = -1;
        int size = 0;
        int room = 0;
        int at = 0;
        double first = 0;
        double total = 0;
    };
    // Running net changes of a group's entries of one measure, by the members of their cells at
    // the depths of a cell read (-1: a hierarchy the cell leaves out).
    struct Sums {
        int measure = 0;
        std::vector<int> depth;
        // Whether a hierarchy's member is part of the key: not where the cell leaves it out, nor
        // where its depth has one member only (a top level of one member), which every entry shares.
        std::vector<char> keyed;
        TupleNumbers keys;             // members at those depths
        // Where the members at those depths make few keys (an upper grid's levels), the key's
        // number by the members' places at their depths instead (-1: none yet), `stride` apart.
        std::vector<int> direct;
        std::vector<size_t> stride;
        std::vector<Running> running;  // by key
        // Each entry gone through: its key's number (-1: another measure's entry) and, once the
        // group has entries whose net change came unknown, its net change (read from the group's
        // where it came known).
        std::vector<int> numbers;
        std::vector<double> changes;
        // Entry and running sum, in a run for each key with more than one entry, once `runs`: the
        // runs share one array, so that summing thousands of entries is not an allocation each. A
        // run that outgrows its room moves to the end with twice the room: the runs it leaves
        // behind take less than its room does.
        bool runs = false;
        std::vector<std::pair<int, double>> more;
        size_t built = 0;              // the group's entries gone through
        size_t room = 0;               // the keys there can be
    };
    struct Group {
        std::vector<int> hierarchy, depth;
        std::vector<int> ids;       // every entry, in order
        std::vector<int> measures;  // theirs, and their members in `hierarchy` (as many each), in
        std::vector<int> members;   // that order: read in one sweep
        // Their net changes where known when they came (increments; allocations whose "before"
        // came with them), else NaN.
        std::vector<double> nets;
        size_t unknownNets = 0;      // of them NaN
        bool mixedMeasures = false;  // entries of more than one measure
        // The entries by measure and members, made when a cell first needs them (a grid of cells
        // above the entries never does).
        TupleNumbers keys;
        std::vector<std::vector<int>> entriesOf;
        size_t keyed = 0;  // the entries of ids in keys
        std::vector<std::unique_ptr<Sums>> sums;
        size_t coming = 0;  // entries about to be added (update)
    };
    static constexpr int kCountedFirst = 256;
    // Keys numbered by their members' places up to this many places (256 KiB of numbers), or, for
    // many entries, up to kDirectPerEntry places an entry (at most kMostDirectKeys, 4 MiB): hashing
    // 10,000 entries' keys and a grid's cells took longer than setting a megabyte of places.
    static constexpr uint64_t kDirectKeys = 65536;
    static constexpr uint64_t kDirectPerEntry = 16;
    static constexpr uint64_t kMostDirectKeys = uint64_t(1) << 20;
    // A hierarchy of up to this many members has its parents and ranks (128 KiB each) in the caches.
    static constexpr size_t kNearMembers = 32768;

    void keyGroup(Group& g) {
        const size_t width = g.hierarchy.size();
        for (; g.keyed < g.ids.size(); ++g.keyed) {
            const int id = g.ids[g.keyed];
            groupKey_.clear();
            groupKey_.push_back(g.measures[g.keyed]);
            groupKey_.insert(groupKey_.end(), g.members.begin() + static_cast<ptrdiff_t>(g.keyed * width),
                             g.members.begin() + static_cast<ptrdiff_t>((g.keyed + 1) * width));
            const int n = g.keys.add(groupKey_.data());
            if (static_cast<size_t>(n) == g.entriesOf.size()) g.entriesOf.emplace_back();
            g.entriesOf[static_cast<size_t>(n)].push_back(id);
        }
    }

    // Whether every entry of the group lies wholly inside `cell` or apart from it, and the cell's
    // depth in each of the group's hierarchies (in depths_).
    bool summable(const CubeData& data, const Group& g, const CellMembers& cell) {
        std::vector<int>& depths = depths_;
        depths.assign(g.hierarchy.size(), -1);
        for (size_t h = 0; h < cell.member.size(); ++h) {
            if (cell.member[h] < 0) continue;
            if (cell.dataOnly[h]) return false;
            const auto at = std::find(g.hierarchy.begin(), g.hierarchy.end(), static_cast<int>(h));
            if (at == g.hierarchy.end()) {
                // The entries cover all of the hierarchy: so does the cell at its one top member,
                // unless the entries restrict another hierarchy of its dimension.
                const auto& members = data.hierarchies[h].members;
                const bool whole = cell.member[h] == 0 && members[0].subtreeEnd == static_cast<int>(members.size());
                if (!whole) return false;
                for (int other : g.hierarchy)
                    if (data.hierarchies[other].dimension == data.hierarchies[h].dimension) return false;
                continue;
            }
            const size_t p = static_cast<size_t>(at - g.hierarchy.begin());
            const int depth = tree(data, static_cast<int>(h)).depth[cell.member[h]];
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

    static Sums& sumsFor(const CubeData& data, Group& g, int measure, const std::vector<int>& depths) {
        for (const auto& s : g.sums)
            if (s->measure == measure && s->depth == depths) return *s;
        auto sums = std::make_unique<Sums>();
        sums->measure = measure;
        sums->depth = depths;
        sums->keyed.assign(depths.size(), 0);
        for (size_t p = 0; p < depths.size(); ++p)
            sums->keyed[p] = depths[p] > 0 || (depths[p] == 0 && data.hierarchies[size_t(g.hierarchy[p])].roots.size() != 1);
        sums->keys = TupleNumbers(static_cast<size_t>(std::count(sums->keyed.begin(), sums->keyed.end(), 1)));
        // A key for each entry at most, and no more than the members at those depths make (an
        // upper cell's: a few hundred however many entries lie under them). None without a key.
        uint64_t room = 1;
        for (size_t p = 0; p < depths.size(); ++p)
            if (sums->keyed[p]) room = std::min<uint64_t>(room * uint64_t(std::max(1, data.membersAtDepth(g.hierarchy[p], depths[p]))), g.ids.size());
        sums->room = static_cast<size_t>(room);
        const uint64_t directKeys = std::max(kDirectKeys, std::min(kMostDirectKeys, kDirectPerEntry * uint64_t(g.ids.size())));
        uint64_t places = 1;
        for (size_t p = 0; p < depths.size() && places <= directKeys; ++p)
            if (sums->keyed[p]) places *= uint64_t(std::max(1, data.membersAtDepth(g.hierarchy[p], depths[p])));
        if (sums->keys.width() > 0 && places <= directKeys) {
            reservePrepared(sums->direct, static_cast<size_t>(places));
            sums->direct.assign(static_cast<size_t>(places), -1);
            size_t stride = 1;
            for (size_t p = depths.size(); p-- > 0;)
                if (sums->keyed[p]) {
                    sums->stride.insert(sums->stride.begin(), stride);
                    stride *= size_t(std::max(1, data.membersAtDepth(g.hierarchy[p], depths[p])));
                }
        } else if (sums->keys.width() > 0) {
            sums->keys.reserve(sums->room);
        }
        g.sums.push_back(std::move(sums));
        return *g.sums.back();
    }

    // Adds the group's entries before `k` to the running sums. An entry's net change may read
    // cells through these same sums, for entries before it only, which are in by then.
    template <typename Net>
    void extend(const CubeData& data, const Group& g, Sums& sums, int k, const Net& net) {
        if (sums.built >= g.ids.size() || g.ids[sums.built] >= k) return;
        // Room for a key each entry at most, touched only as keys come: entries most often share
        // keys, and a page never touched costs nothing.
        if (sums.built == 0) sums.running.reserve(sums.room);
        // The keys of the entries to add, each hierarchy's ancestors worked out for all of them in
        // a sweep of its own: one hierarchy's parents are read together (a read of a parent is
        // most often a miss of the caches). Where each member's depth is its parent's and one, an
        // ancestor is as many steps up as the depths differ (every entry of the group lies at the
        // group's depths); else up until its depth. Kept apart from the scratch: an entry's net
        // change below can come back here for other sums.
        const size_t first = sums.built;
        const size_t last = static_cast<size_t>(std::lower_bound(g.ids.begin() + static_cast<ptrdiff_t>(first), g.ids.end(), k) - g.ids.begin());
        const size_t width = g.hierarchy.size();
        size_t keyWidth = 0;
        for (char keyed : sums.keyed) keyWidth += keyed ? 1 : 0;
        // The entries of the sums' measure: where a group's entries are of more than one, listed;
        // else all of them or none, from `first` on.
        std::vector<uint32_t> listed;
        size_t count = 0;
        if (g.mixedMeasures) {
            for (size_t i = first; i < last; ++i)
                if (g.measures[i] == sums.measure) listed.push_back(static_cast<uint32_t>(i));
            count = listed.size();
        } else if (first < last && g.measures[first] == sums.measure) {
            count = last - first;
        }
        const bool mixed = g.mixedMeasures;
        auto entry = [&](size_t e) { return mixed ? size_t(listed[e]) : first + e; };
        // Each hierarchy's ancestors of the entries: where the sums are numbered by the members'
        // places, each hierarchy's share of every entry's place; else the key's members side by side.
        const bool direct = !sums.direct.empty();
        Sweep& sweep = sweepRoom();
        std::vector<uint32_t>& place = sweep.place;
        std::vector<int>& keys = sweep.keys;
        std::vector<int>& chain = sweep.chain;
        if (direct)
            place.assign(count, 0);
        else
            keys.resize(count * keyWidth);
        chain.resize(count);
        for (size_t p = 0, u = 0; p < width; ++p) {
            if (!sums.keyed[p]) continue;
            const Tree t = tree(data, g.hierarchy[p]);
            const int* members = g.members.data() + p;
            if (direct && t.contiguous && data.hierarchies[size_t(g.hierarchy[p])].members.size() <= kNearMembers) {
                // Arrays the caches hold: each entry's place share worked out at once.
                const int steps = g.depth[p] - sums.depth[p];
                const int* rank = data.depthRanks(g.hierarchy[p]).data();
                const uint32_t stride = static_cast<uint32_t>(sums.stride[u++]);
                for (size_t e = 0; e < count; ++e) {
                    int m = members[entry(e) * width];
                    for (int step = 0; step < steps; ++step) m = t.parent[size_t(m)];
                    place[e] += static_cast<uint32_t>(rank[size_t(m)]) * stride;
                }
                continue;
            }
            for (size_t e = 0; e < count; ++e) chain[e] = members[entry(e) * width];
            // Each step's reads asked for ahead of their use: the members are most often spread
            // over arrays too large for the caches.
            constexpr size_t ahead = 16;
            if (t.contiguous) {
                for (int step = g.depth[p] - sums.depth[p]; step > 0; --step)
                    for (size_t e = 0; e < count; ++e) {
                        if (e + ahead < count) __builtin_prefetch(t.parent + chain[e + ahead]);
                        chain[e] = t.parent[size_t(chain[e])];
                    }
            } else {
                for (size_t e = 0; e < count; ++e) chain[e] = t.ancestor(chain[e], sums.depth[p]);
            }
            if (direct) {
                const int* rank = data.depthRanks(g.hierarchy[p]).data();
                const uint32_t stride = static_cast<uint32_t>(sums.stride[u]);
                for (size_t e = 0; e < count; ++e) {
                    if (e + ahead < count) __builtin_prefetch(rank + chain[e + ahead]);
                    place[e] += static_cast<uint32_t>(rank[size_t(chain[e])]) * stride;
                }
            } else {
                for (size_t e = 0; e < count; ++e) keys[e * keyWidth + u] = chain[e];
            }
            ++u;
        }
        // Each entry's key numbered first, so that no key is added while the entries are summed: an
        // entry's net change may read these sums. Where every net change came with the entries,
        // none is worked out and each entry is summed as it is numbered.
        // A net change known when its entry came is the group's; the others are kept here.
        reservePrepared(sums.numbers, last);
        sums.numbers.resize(last, -1);
        const bool allKnown = g.unknownNets == 0;
        if (!allKnown) {
            reservePrepared(sums.changes, last);
            sums.changes.resize(last, 0);
        }
        for (size_t e = 0; e < count; ++e) {
            int n = 0;
            if (direct) {
                int& at = sums.direct[place[e]];
                if (at < 0) at = static_cast<int>(sums.running.size());
                n = at;
            } else {
                n = sums.keys.add(keys.data() + e * keyWidth);
            }
            const size_t i = entry(e);
            sums.numbers[i] = n;
            if (static_cast<size_t>(n) == sums.running.size()) sums.running.push_back(Running{g.ids[i]});
            if (allKnown) sumInto(sums, sums.running[static_cast<size_t>(n)], g.ids[i], g.nets[i]);
        }
        releaseLargeSweep();
        if (allKnown) {
            sums.built = last;
            return;
        }
        for (size_t e = 0; e < count; ++e) {
            // Where an entry's net change reads these sums, they hold the entries before it.
            sums.built = entry(e);
            const int n = sums.numbers[sums.built];
            const int j = g.ids[sums.built];
            const double known = g.nets[sums.built];
            const double change = std::isnan(known) ? net(j) : known;
            sums.changes[sums.built] = change;
            sumInto(sums, sums.running[static_cast<size_t>(n)], j, change);
        }
        sums.built = last;
    }

    // Room extend() uses while it numbers the entries (never across an entry's net change), kept by
    // the thread from one index to the next: each opening of a cube makes a new index, and room of
    // its own would be memory fresh from the system at each.
    struct Sweep {
        std::vector<uint32_t> place;
        std::vector<int> keys, chain;
    };
    static Sweep& sweepRoom() {
        thread_local Sweep sweep;
        return sweep;
    }
    // Room kept for more than a million entries is given back.
    static void releaseLargeSweep() {
        Sweep& sweep = sweepRoom();
        constexpr size_t kKept = size_t(1) << 20;
        if (sweep.place.capacity() > kKept || sweep.keys.capacity() > kKept || sweep.chain.capacity() > kKept) sweep = Sweep{};
    }

    // Entry `id`'s net change added to its key's sums.
    static void sumInto(Sums& sums, Running& running, int id, double change) {
        if (running.firstId == id)
            running.first = change;
        else if (sums.runs)
            append(sums, running, id, running.total + change);
        running.total += change;
        running.lastId = id;
    }

    // Keeps the running sums of the entries gone through, and from then on of those to come: a
    // read before an entry already summed needs them.
    static void keepRuns(const Group& g, Sums& sums) {
        if (sums.runs) return;
        std::vector<int> count(sums.running.size(), 0);
        for (size_t i = 0; i < sums.built; ++i)
            if (sums.numbers[i] >= 0) ++count[static_cast<size_t>(sums.numbers[i])];
        size_t room = 0;
        for (size_t n = 0; n < count.size(); ++n) {
            Running& r = sums.running[n];
            r.at = static_cast<int>(room);
            r.room = std::max(count[n] - 1, 0);
            r.size = 0;
            room += static_cast<size_t>(r.room);
        }
        sums.more.assign(room, {});
        std::vector<double> sum(sums.running.size(), 0);
        for (size_t i = 0; i < sums.built; ++i) {
            const int n = sums.numbers[i];
            if (n < 0) continue;
            Running& r = sums.running[static_cast<size_t>(n)];
            const int j = g.ids[i];
            sum[static_cast<size_t>(n)] += std::isnan(g.nets[i]) ? sums.changes[i] : g.nets[i];
            if (r.firstId != j) sums.more[static_cast<size_t>(r.at + r.size++)] = {j, sum[static_cast<size_t>(n)]};
        }
        sums.runs = true;
    }

    static void append(Sums& sums, Running& running, int id, double sum) {
        if (running.size == running.room) {
            const int at = static_cast<int>(sums.more.size());
            const int room = std::max(4, 2 * running.room);
            sums.more.resize(sums.more.size() + static_cast<size_t>(room));
            std::copy_n(sums.more.begin() + running.at, running.size, sums.more.begin() + at);
            running.at = at;
            running.room = room;
        }
        sums.more[static_cast<size_t>(running.at + running.size++)] = {id, sum};
    }

    void update(const CubeData& data, const Writeback& wb) {
        const int n = wb.count();
        const bool extends = count_ > 0 && count_ <= n && wb.at(count_ - 1).indexed == lastMark_;
        if (!extends) {
            groups_.clear();
            lastGroup_ = nullptr;
            count_ = 0;
            prefetched_ = 0;
            routed_ = false;
        }
        if (count_ == n) return;
        // Many at once (a cube's entries at its opening): each one's group found first, and each
        // group's room made whole.
        std::vector<Group*> found;
        const int from = count_;
        if (n - count_ >= kCountedFirst) {
            reservePrepared(found, size_t(n - count_));
            for (const auto& g : groups_) g->coming = 0;
            for (int i = count_; i < n; ++i) {
                found.push_back(groupOf(data, wb.at(i)));
                ++found.back()->coming;
            }
            for (const auto& g : groups_) {
                const size_t total = g->ids.size() + g->coming;
                reservePrepared(g->ids, total);
                reservePrepared(g->measures, total);
                reservePrepared(g->nets, total);
                reservePrepared(g->members, total * g->hierarchy.size());
            }
        }
        for (; count_ < n; ++count_) add(data, wb.at(count_), count_, found.empty() ? nullptr : found[size_t(count_ - from)]);
        lastMark_ = n > 0 ? wb.at(n - 1).indexed : 0;
    }

    // The group of the entry's hierarchies and depths, made when it is the first.
    Group* groupOf(const CubeData& data, const WritebackEntry& e) {
        std::vector<int>& hierarchy = addHierarchy_;
        std::vector<int>& depth = addDepth_;
        hierarchy.clear();
        depth.clear();
        for (size_t h = 0; h < e.cell.member.size(); ++h)
            if (e.cell.member[h] >= 0) {
                hierarchy.push_back(static_cast<int>(h));
                depth.push_back(tree(data, static_cast<int>(h)).depth[e.cell.member[h]]);
            }
        // Entries come in runs at one depth: the last one's group first.
        Group* group = lastGroup_ && lastGroup_->hierarchy == hierarchy && lastGroup_->depth == depth ? lastGroup_ : nullptr;
        for (size_t i = 0; !group && i < groups_.size(); ++i)
            if (groups_[i]->hierarchy == hierarchy && groups_[i]->depth == depth) group = groups_[i].get();
        if (!group) {
            groups_.push_back(std::make_unique<Group>());
            group = groups_.back().get();
            group->hierarchy = hierarchy;
            group->depth = depth;
            group->keys = TupleNumbers(hierarchy.size() + 1);
        }
        lastGroup_ = group;
        return group;
    }

    // Adds entry `id`, of `group` when it is known.
    void add(const CubeData& data, const WritebackEntry& e, int id, Group* group) {
        static uint64_t marks = 0;
        e.indexed = ++marks;
        if (!group) group = groupOf(data, e);
        const std::vector<int>& hierarchy = group->hierarchy;
        group->ids.push_back(id);
        group->measures.push_back(e.measure);
        if (group->measures.front() != e.measure) group->mixedMeasures = true;
        group->nets.push_back(e.method == WritebackEntry::Increment ? e.value
                              : e.before                            ? e.value - e.before->value_or(0)
                                                                    : std::numeric_limits<double>::quiet_NaN());
        if (std::isnan(group->nets.back())) ++group->unknownNets;
        for (int h : hierarchy) group->members.push_back(e.cell.member[h]);
    }
    // A hierarchy's parents and depths side by side, as the cube keeps them: arrays small enough
    // to stay in the cache while thousands of entries are gone through (its members' records are
    // much larger).
    struct Tree {
        const int* parent;
        const int* depth;
        bool contiguous;  // every member one deeper than its parent, the top ones at 0
        int ancestor(int m, int at) const {
            while (depth[static_cast<size_t>(m)] > at) m = parent[static_cast<size_t>(m)];
            return m;
        }
    };
    static Tree tree(const CubeData& data, int h) {
        return Tree{data.parents(h).data(), data.depths(h).data(), data.depthsStepByOne(h)};
    }

    // Scratch kept to spare an allocation a cell or an entry.
    std::vector<int> addHierarchy_, addDepth_, depths_, key_, groupKey_, shape_;
    // What route() worked out last, for the cell shape it was worked out for.
    std::vector<int> routedShape_;
    std::vector<Sums*> routes_;
    bool routed_ = false;
    bool finding_ = false;  // a find() is under way
    Group* lastGroup_ = nullptr;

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

    // The index brought up to date and routed for the shape of `cell`, its sums made up to entry k,
    // as before() leaves them, without the cell's own value read.
    void route(const CellMembers& cell, int k) const {
        const std::shared_ptr<WritebackIndex> index = writeback_.indexSlot.index;
        index->find(data_, writeback_, cell, measure_, k, [this](int j) { return netChange(j); });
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
        return data_.value(cell.member.data(), cell.dataOnly.data(), cell.member.size(), measure_);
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
    // The index takes in the entries before their cells are read ahead: taking them in later would
    // forget what was read ahead, and read the same cells again.
    indexWriteback(data, writeback);
    for (int j = static_cast<int>(writeback.committed.size()); j < writeback.count(); ++j) {
        const WritebackEntry& e = writeback.at(j);
        if (e.method != WritebackEntry::Allocation || e.before) continue;
        const Stored stored(data, model, writeback, e.measure);
        writeback.indexSlot.index->prefetchAllocations(data, writeback);
        e.before = stored.before(e.cell, j);
    }
}

int workOutCommittedBefores(const CubeData& data, const CalcModel& model, const Writeback& writeback) {
    indexWriteback(data, writeback);
    int worked = 0;
    for (int j = 0; j < static_cast<int>(writeback.committed.size()); ++j) {
        const WritebackEntry& e = writeback.committed[size_t(j)];
        if (e.method != WritebackEntry::Allocation || e.before) continue;
        try {
            // Their cells read from the server at once, at the first.
            writeback.indexSlot.index->prefetchAllocations(data, writeback);
            e.before = Stored(data, model, writeback, e.measure).before(e.cell, j);
            ++worked;
        } catch (const EvalFailure&) {
            // A cell that cannot be compared with others: left to the reads, which meet the same.
        }
    }
    return worked;
}

bool GridWriteback::holds(const Writeback* writeback, int cellMeasure) const {
    return over && writeback == over && cellMeasure == measure && writeback->count() == count &&
           writeback->at(count - 1).indexed == lastMark;
}

namespace {

// The grid's first cell where every cell is of one shape (as the index routes a cell): the columns
// alike in the hierarchies the rows leave, the rows alike in theirs; none where they are not, or
// where there is nothing to sum.
std::optional<CellMembers> firstOfOneShape(const CubeData& data, const Writeback& writeback, const GridCells& grid) {
    if (writeback.count() == 0 || grid.columns.empty() || grid.rows == 0 || grid.measure < 0 || !writeback.error.isEmpty()) return std::nullopt;
    const size_t hierarchies = grid.columns.front()->member.size(), width = grid.rowHierarchies.size();
    auto shapeOf = [&](int m, uint8_t dataOnly, int h) { return m < 0 ? -1 : dataOnly ? -2 : data.depths(h)[size_t(m)]; };
    std::vector<uint8_t> byRows(hierarchies, 0);
    for (int h : grid.rowHierarchies) byRows[size_t(h)] = 1;
    for (const CellMembers* column : grid.columns)
        for (size_t h = 0; h < hierarchies; ++h)
            if (!byRows[h] && shapeOf(column->member[h], column->dataOnly[h], int(h)) !=
                                  shapeOf(grid.columns.front()->member[h], grid.columns.front()->dataOnly[h], int(h)))
                return std::nullopt;
    for (size_t r = 1; r < grid.rows; ++r)
        for (size_t i = 0; i < width; ++i)
            if (shapeOf(grid.rowMembers[r * width + i], grid.rowDataOnly[r * width + i], grid.rowHierarchies[i]) !=
                shapeOf(grid.rowMembers[i], grid.rowDataOnly[i], grid.rowHierarchies[i]))
                return std::nullopt;
    CellMembers first = *grid.columns.front();
    for (size_t i = 0; i < width; ++i) {
        first.member[size_t(grid.rowHierarchies[i])] = grid.rowMembers[i];
        first.dataOnly[size_t(grid.rowHierarchies[i])] = grid.rowDataOnly[i];
    }
    return first;
}

}  // namespace

bool prepareWritebackOverGrid(const CubeData& data, const CalcModel& model, const Writeback& writeback, const GridCells& grid) {
    const std::optional<CellMembers> first = firstOfOneShape(data, writeback, grid);
    if (!first) return false;
    // An allocation whose cell's earlier value is not known would read it from the cube.
    const int k = writeback.count();
    for (int j = 0; j < k; ++j) {
        const WritebackEntry& e = writeback.at(j);
        if (e.method != WritebackEntry::Increment && !e.before) return false;
    }
    Stored(data, model, writeback, grid.measure).route(*first, k);
    return true;
}

GridWriteback writebackOverGrid(const CubeData& data, const CalcModel& model, const Writeback& writeback, const GridCells& grid) {
    GridWriteback out;
    const std::optional<CellMembers> first = firstOfOneShape(data, writeback, grid);
    if (!first) return out;
    const int k = writeback.count();
    // The first cell read as any cell is: the index brought up to date, routed for the grid's shape
    // and its sums made for it.
    try {
        Stored(data, model, writeback, grid.measure).before(*first, k);
    } catch (const EvalFailure&) {
        return out;  // the cells say so one by one
    }
    if (!writeback.indexSlot.index->sumGrid(data, grid, k, out)) return GridWriteback{};
    out.over = &writeback;
    out.measure = grid.measure;
    out.count = k;
    out.lastMark = writeback.at(k - 1).indexed;
    return out;
}

void indexWriteback(const CubeData& data, const Writeback& writeback) {
    if (!writeback.indexSlot.index) writeback.indexSlot.index = std::make_shared<WritebackIndex>();
    writeback.indexSlot.index->follow(data, writeback);
}

std::optional<double> storedWithWriteback(const CubeData& data, const CalcModel& model, const Writeback* writeback,
                                          const CellMembers& cell, int measure) {
    static const Writeback none;
    const Writeback& wb = writeback ? *writeback : none;
    return Stored(data, model, wb, measure).before(cell, wb.count());
}

}  // namespace vt::olap
