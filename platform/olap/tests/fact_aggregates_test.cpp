// The aggregations published with a server cube: every cell of each against the facts summed one
// by one, for each aggregate function and with missing values, whether summed from the facts or
// from a finer aggregation; and the choice of aggregations for a cube's shape.

#include "olap/aggregate_plan.h"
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

// The member an aggregation keeps for m (0 in its key when the hierarchy is summed over).
int keptAt(const HierarchyData& h, int m, int level) {
    if (level == kSummedOver) return 0;
    while (h.members[m].depth > level) m = h.members[m].parent;
    return m;
}

TEST(FactAggregates, EveryCellOfEveryAggregationIsItsFactsFunction) {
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
    // Every combination of levels, and A summed over: the finest is summed from the facts, the
    // others from it or from one another.
    const std::vector<std::vector<int>> levels = {{1, 1}, {1, 0}, {0, 1}, {0, 0}, {kSummedOver, 1}};
    AggregationBuilder b(cube, {1, 0}, levels);
    ASSERT_TRUE(b.key().fits());
    // Two chunks, as a cube file holds them.
    for (int from : {0, 4}) {
        FactChunk chunk;
        chunk.rows = std::min(cube.factCount, from + 4) - from;
        chunk.members.resize(2);
        chunk.values.resize(measures);
        chunk.present.resize(measures);
        for (int r = from; r < from + chunk.rows; ++r) {
            for (int h = 0; h < 2; ++h) chunk.members[h].push_back(cube.factMembers[h][r]);
            for (int m = 0; m < measures; ++m) {
                chunk.values[m].push_back(cube.factValues[m][r]);
                chunk.present[m].push_back(cube.factPresent[m][r]);
            }
        }
        b.addFacts(chunk);
    }
    b.finish();
    std::vector<int> members(2);
    for (size_t a = 0; a < levels.size(); ++a) {
        SCOPED_TRACE(a);
        const CellSums& s = b.cells(a);
        // The facts' own cells: each fact's members as the aggregation keeps them.
        struct Expected {
            int64_t facts = 0;
            std::vector<double> values;
            std::vector<int64_t> counts;
        };
        std::map<std::vector<int>, Expected> expected;
        for (int r = 0; r < cube.factCount; ++r) {
            const std::vector<int> key = {keptAt(cube.hierarchies[0], cube.factMembers[0][r], levels[a][0]),
                                          keptAt(cube.hierarchies[1], cube.factMembers[1][r], levels[a][1])};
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
        uint64_t previous = 0;
        for (uint32_t i : s.sortedByKey()) {
            EXPECT_TRUE(i == s.sortedByKey().front() || s.key(i) > previous) << "cells in the order of their keys";
            previous = s.key(i);
            b.key().decode(s.key(i), members.data());
            const auto it = expected.find(members);
            ASSERT_NE(it, expected.end()) << members[0] << "," << members[1];
            EXPECT_EQ(s.facts(i), it->second.facts);
            for (int m = 0; m < measures; ++m) {
                EXPECT_EQ(s.count(i, m), it->second.counts[m]) << m;
                if (it->second.counts[m] > 0 && cube.def.measures[m].function != AggregateFunction::Count)
                    EXPECT_DOUBLE_EQ(s.value(i, m), it->second.values[m]) << m;
            }
        }
    }
}

// The aggregations chosen for a cube of four hierarchies (time by year, quarter and month; products
// and customers of three levels; stores of two) and ten million facts: within the budget, none near
// the size of the facts, the smallest first, and one that serves a grid of product groups by
// customer groups for a year no larger than a summary of that grid by month.
TEST(AggregatePlan, ChoosesSmallAggregationsThatServeTheUpperLevels) {
    const std::vector<AggregationShape> shapes = {{{1, 3, 12, 36}}, {{1, 10, 100, 5000}}, {{1, 10, 100, 1000}}, {{1, 4, 40}}};
    const int64_t facts = 10000000, budget = 1000000;
    const auto chosen = chooseAggregations(shapes, facts, budget);
    ASSERT_FALSE(chosen.empty());
    double spent = 0, previous = 0;
    for (const auto& levels : chosen) {
        const double rows = estimatedCells(shapes, levels, facts);
        EXPECT_LE(rows, facts / 2.0);
        EXPECT_GE(rows, previous);
        previous = rows;
        spent += rows;
    }
    EXPECT_LE(spent, budget);
    auto smallestServing = [&](const std::vector<int>& asked) {
        for (const auto& levels : chosen) {
            bool serves = true;
            for (size_t h = 0; h < asked.size(); ++h) serves = serves && servesPart(levels, static_cast<int>(h), asked[h], false);
            if (serves) return estimatedCells(shapes, levels, facts);
        }
        return static_cast<double>(facts);
    };
    EXPECT_LE(smallestServing({1, 2, 2, 0}), estimatedCells(shapes, {3, 2, 2, 0}, facts));
    EXPECT_LE(smallestServing({1, 1, 1, 1}), 65536.0) << "a small table";
    EXPECT_EQ(smallestServing({3, 3, 3, 0}), static_cast<double>(facts)) << "leaves by leaves are read from the facts";
    EXPECT_FALSE(servesPart({1, 2}, 0, 1, true)) << "members of a depth without their descendants need a finer aggregation";
    EXPECT_TRUE(servesPart({2, 2}, 0, 1, true));
}

}  // namespace
