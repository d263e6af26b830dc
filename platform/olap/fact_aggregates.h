#pragma once
// The facts of a cube summed into coarser cells in memory, as an OLAP server keeps aggregations:
// the full set (each fact's member of every hierarchy replaced by the member kept for it) and, for
// two or more hierarchies, one set per hierarchy k with k at its top level only.
//
//   FactAggregates a = aggregateFacts(cube, keptFor);   // keptFor[h][member]: the member kept
//   for (const AggregateSet& s : a.sets)
//       for (size_t i = 0; i < s.cells(); ++i) a.members(s, i, members);  // and s.values[i * measures + m]

#include "olap/cube_data.h"

#include <cstdint>
#include <vector>

namespace vt::olap {

struct AggregateSet {
    int64_t set = -1;                  // -1: the full set; else the hierarchy kept at its top level
    std::vector<uint64_t> keys;        // per cell: its members in mixed radix
    std::vector<int64_t> facts;        // per cell: how many facts it sums
    std::vector<double> values;        // per cell and measure (cell * measures + m)
    std::vector<int64_t> counts;       // per cell and measure: the facts with a value
    size_t cells() const { return keys.size(); }
};

struct FactAggregates {
    std::vector<uint64_t> radix;       // per hierarchy: the numbers its members take
    std::vector<AggregateSet> sets;    // empty when the members do not number within 64 bits
    // The members of cell `i` of `s`, one per hierarchy.
    void members(const AggregateSet& s, size_t i, std::vector<int>& out) const;
};

FactAggregates aggregateFacts(const CubeData& cube, const std::vector<std::vector<int>>& keptFor);

}  // namespace vt::olap
