#include "olap/fact_aggregates.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace vt::olap {

namespace {

// Cells found by key, their figures kept side by side in flat arrays.
class CellTable {
public:
    CellTable(const CubeData& cube, AggregateSet& out, size_t expected) : cube_(cube), out_(out), measures_(cube.def.measures.size()) {
        index_.reserve(expected);
    }

    size_t cell(uint64_t key) {
        const auto [it, added] = index_.try_emplace(key, out_.keys.size());
        if (added) {
            out_.keys.push_back(key);
            out_.facts.push_back(0);
            for (size_t m = 0; m < measures_; ++m) {
                const AggregateFunction f = cube_.def.measures[m].function;
                out_.values.push_back(f == AggregateFunction::Min   ? std::numeric_limits<double>::infinity()
                                      : f == AggregateFunction::Max ? -std::numeric_limits<double>::infinity()
                                                                    : 0.0);
                out_.counts.push_back(0);
            }
        }
        return it->second;
    }

    void combine(size_t cell, size_t m, double v, int64_t count) {
        double& into = out_.values[cell * measures_ + m];
        switch (cube_.def.measures[m].function) {
        case AggregateFunction::Min: into = std::min(into, v); break;
        case AggregateFunction::Max: into = std::max(into, v); break;
        case AggregateFunction::Count: break;
        default: into += v; break;
        }
        out_.counts[cell * measures_ + m] += count;
    }

private:
    const CubeData& cube_;
    AggregateSet& out_;
    size_t measures_;
    std::unordered_map<uint64_t, size_t> index_;
};

}  // namespace

void FactAggregates::members(const AggregateSet& s, size_t i, std::vector<int>& out) const {
    out.resize(radix.size());
    uint64_t key = s.keys[i];
    for (size_t h = radix.size(); h-- > 0;) {
        out[h] = static_cast<int>(key % radix[h]);
        key /= radix[h];
    }
}

FactAggregates aggregateFacts(const CubeData& cube, const std::vector<std::vector<int>>& keptFor) {
    FactAggregates out;
    const int hierarchies = static_cast<int>(cube.hierarchies.size());
    const size_t measures = cube.def.measures.size();
    if (hierarchies == 0 || hierarchies > 30) return out;
    out.radix.resize(hierarchies);
    uint64_t space = 1;
    for (int h = 0; h < hierarchies; ++h) {
        out.radix[h] = std::max<uint64_t>(1, cube.hierarchies[h].members.size());
        if (space > std::numeric_limits<uint64_t>::max() / out.radix[h]) return FactAggregates{out.radix, {}};
        space *= out.radix[h];
    }

    out.sets.reserve(hierarchies >= 2 ? hierarchies + 1 : 1);
    AggregateSet& full = out.sets.emplace_back();
    {
        CellTable table(cube, full, static_cast<size_t>(std::min<int64_t>(cube.factCount, 1 << 22)));
        for (int row = 0; row < cube.factCount; ++row) {
            uint64_t key = 0;
            for (int h = 0; h < hierarchies; ++h) key = key * out.radix[h] + static_cast<uint64_t>(keptFor[h][cube.factMembers[h][row]]);
            const size_t cell = table.cell(key);
            ++full.facts[cell];
            for (size_t m = 0; m < measures; ++m)
                if (cube.factPresent[m][row]) table.combine(cell, m, cube.factValues[m][row], 1);
        }
    }
    if (hierarchies < 2) return out;
    std::vector<int> members(hierarchies);
    for (int drop = 0; drop < hierarchies; ++drop) {
        const AggregateSet& from = out.sets.front();
        AggregateSet fewer;
        fewer.set = drop;
        CellTable table(cube, fewer, from.cells());
        const auto& dropped = cube.hierarchies[drop].members;
        for (size_t i = 0; i < from.cells(); ++i) {
            out.members(from, i, members);
            while (dropped[members[drop]].parent >= 0) members[drop] = dropped[members[drop]].parent;
            uint64_t key = 0;
            for (int h = 0; h < hierarchies; ++h) key = key * out.radix[h] + static_cast<uint64_t>(members[h]);
            const size_t cell = table.cell(key);
            fewer.facts[cell] += from.facts[i];
            for (size_t m = 0; m < measures; ++m)
                if (const int64_t count = from.counts[i * measures + m])
                    table.combine(cell, m, from.values[i * measures + m], count);
        }
        out.sets.push_back(std::move(fewer));
    }
    return out;
}

}  // namespace vt::olap
