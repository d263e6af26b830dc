// The aggregates published with a server cube: every cell of every set against the facts summed
// one by one, for each aggregate function and with missing values.

#include "olap/fact_aggregates.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <limits>
#include <map>

using namespace vt::olap;

namespace {

// Members as (parent, depth), in hierarchy order.
HierarchyData hierarchy(const std::vector<std::pair<int, int>>& members) {
    HierarchyData h;
    for (const auto& [parent, depth] : members) {
        MemberData m;
        m.parent = parent;
        m.depth = depth;
        h.members.push_back(m);
    }
    return h;
}

int topOf(const HierarchyData& h, int m) {
    while (h.members[m].parent >= 0) m = h.members[m].parent;
    return m;
}

TEST(FactAggregates, EveryCellOfEverySetIsItsFactsFunction) {
    CubeData cube;
    // A: two tops with leaves under them; B: a top with two leaves, and a top that is a leaf.
    cube.hierarchies = {hierarchy({{-1, 0}, {0, 1}, {0, 1}, {-1, 0}, {3, 1}}), hierarchy({{-1, 0}, {0, 1}, {0, 1}, {-1, 0}})};
    for (AggregateFunction f : {AggregateFunction::Sum, AggregateFunction::Count, AggregateFunction::Max, AggregateFunction::Min})
        cube.def.measures.push_back(MeasureDef{QString(), f, QString(), QString(), false});
    const std::vector<std::pair<int, int>> rows = {{1, 1}, {1, 1}, {2, 2}, {4, 1}, {4, 3}, {2, 3}, {1, 2}};
    const int measures = static_cast<int>(cube.def.measures.size());
    cube.factMembers.assign(2, {});
    cube.factValues.assign(measures, {});
    cube.factPresent.assign(measures, {});
    for (size_t r = 0; r < rows.size(); ++r) {
        cube.factMembers[0].push_back(rows[r].first);
        cube.factMembers[1].push_back(rows[r].second);
        for (int m = 0; m < measures; ++m) {
            cube.factValues[m].push_back(double(r * 3 % 7) - 2.5 + m);
            cube.factPresent[m].push_back((r + m) % 4 != 0);  // some values missing
        }
    }
    cube.factCount = static_cast<int>(rows.size());
    // A kept at its tops, B at its own members.
    const std::vector<std::vector<int>> keptFor = {{0, 0, 0, 3, 3}, {0, 1, 2, 3}};

    const FactAggregates a = aggregateFacts(cube, keptFor);
    ASSERT_EQ(a.sets.size(), 3u);
    std::vector<int> members;
    for (const AggregateSet& s : a.sets) {
        SCOPED_TRACE(s.set);
        // The facts' own cells: each fact's members as the set keeps them.
        struct Expected {
            int64_t facts = 0;
            std::vector<double> values;
            std::vector<int64_t> counts;
        };
        std::map<std::vector<int>, Expected> expected;
        for (int r = 0; r < cube.factCount; ++r) {
            std::vector<int> key = {keptFor[0][cube.factMembers[0][r]], keptFor[1][cube.factMembers[1][r]]};
            if (s.set >= 0) key[s.set] = topOf(cube.hierarchies[s.set], key[s.set]);
            Expected& e = expected[key];
            e.values.resize(measures, std::numeric_limits<double>::quiet_NaN());
            e.counts.resize(measures, 0);
            ++e.facts;
            for (int m = 0; m < measures; ++m) {
                if (!cube.factPresent[m][r]) continue;
                const double v = cube.factValues[m][r];
                double& into = e.values[m];
                const bool first = e.counts[m]++ == 0;
                switch (cube.def.measures[m].function) {
                case AggregateFunction::Sum: into = first ? v : into + v; break;
                case AggregateFunction::Max: into = first ? v : std::max(into, v); break;
                case AggregateFunction::Min: into = first ? v : std::min(into, v); break;
                case AggregateFunction::Count: break;
                }
            }
        }
        ASSERT_EQ(s.cells(), expected.size());
        for (size_t i = 0; i < s.cells(); ++i) {
            a.members(s, i, members);
            const auto it = expected.find(members);
            ASSERT_NE(it, expected.end()) << members[0] << "," << members[1];
            EXPECT_EQ(s.facts[i], it->second.facts);
            for (int m = 0; m < measures; ++m) {
                EXPECT_EQ(s.counts[i * measures + m], it->second.counts[m]) << m;
                if (it->second.counts[m] > 0 && cube.def.measures[m].function != AggregateFunction::Count)
                    EXPECT_DOUBLE_EQ(s.values[i * measures + m], it->second.values[m]) << m;
            }
        }
    }
}

}  // namespace
