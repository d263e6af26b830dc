#include "olap/writeback.h"

#include <algorithm>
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
class WritebackIndex {
public:
    // The entries that may touch `cell` for `measure`, in entry order.
    std::vector<int> candidates(const CubeData& data, const Writeback& wb, const CellMembers& cell, int measure) {
        update(data, wb);
        std::vector<int> out;
        std::string key;
        for (const Group& g : groups_) {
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
                if (it != g.byKey.end()) out.insert(out.end(), it->second.begin(), it->second.end());
            } else {
                for (const auto& [k, ids] : g.byKey) out.insert(out.end(), ids.begin(), ids.end());
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    struct Group {
        std::vector<int> hierarchy, depth;
        std::unordered_map<std::string, std::vector<int>> byKey;  // measure and members -> entries
    };

    static void append(std::string& key, int v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); }

    void update(const CubeData& data, const Writeback& wb) {
        const int n = wb.count();
        const bool extends = count_ > 0 && count_ <= n && wb.at(count_ - 1).indexed == lastMark_;
        if (!extends) {
            groups_.clear();
            count_ = 0;
        }
        for (; count_ < n; ++count_) add(data, wb.at(count_), count_);
        lastMark_ = n > 0 ? wb.at(n - 1).indexed : 0;
    }

    void add(const CubeData& data, const WritebackEntry& e, int id) {
        static uint64_t marks = 0;
        e.indexed = ++marks;
        std::vector<int> hierarchy, depth;
        for (size_t h = 0; h < e.cell.member.size(); ++h)
            if (e.cell.member[h] >= 0) {
                hierarchy.push_back(static_cast<int>(h));
                depth.push_back(data.hierarchies[h].members[e.cell.member[h]].depth);
            }
        Group* group = nullptr;
        for (Group& g : groups_)
            if (g.hierarchy == hierarchy && g.depth == depth) group = &g;
        if (!group) {
            groups_.push_back(Group{hierarchy, depth, {}});
            group = &groups_.back();
        }
        std::string key;
        append(key, e.measure);
        for (int h : hierarchy) append(key, e.cell.member[h]);
        group->byKey[key].push_back(id);
    }

    std::vector<Group> groups_;
    int count_ = 0;
    uint64_t lastMark_ = 0;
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
        const std::vector<int> ids = writeback_.indexSlot.index->candidates(data_, writeback_, cell, measure_);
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
                if (!e.before) e.before = before(e.cell, j);
                step.old = *e.before;
            } else {
                step.old = before(inside, j);
            }
            steps.push_back(step);
            added = 0;
            touched = false;
        }
        const std::optional<double> facts = factValue(cell);
        std::optional<double> value = touched ? std::optional<double>(facts.value_or(0) + added) : facts;
        for (auto it = steps.rbegin(); it != steps.rend(); ++it)
            value = value.value_or(0) + it->added + it->allocated - it->old.value_or(0);
        return value;
    }

private:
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

std::optional<double> storedWithWriteback(const CubeData& data, const CalcModel& model, const Writeback* writeback,
                                          const CellMembers& cell, int measure) {
    static const Writeback none;
    const Writeback& wb = writeback ? *writeback : none;
    return Stored(data, model, wb, measure).before(cell, wb.count());
}

}  // namespace vt::olap
