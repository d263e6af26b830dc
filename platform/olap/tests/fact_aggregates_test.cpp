// The aggregations published with a server cube: every cell of each against the facts summed one
// by one, for each aggregate function and with missing values, whether summed from the facts or
// from a finer aggregation; and the choice of aggregations for a cube's shape.

#include "olap/aggregate_plan.h"
#include "olap/fact_aggregates.h"
#include "olap/server_tables.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

using namespace vt::olap;

namespace {

// Members as (parent, depth), in hierarchy order.
HierarchyData hierarchy(const std::vector<std::pair<int, int>>& members) {
    HierarchyData h;
    for (const auto& [parent, depth] : members) {
        MemberData m;
        m.parent = parent;
        m.depth = depth;
        if (parent < 0) h.roots.push_back(static_cast<int>(h.members.size()));
        h.members.push_back(m);
    }
    for (size_t m = 0; m < h.members.size(); ++m) {
        size_t end = m + 1;
        while (end < h.members.size() && h.members[end].depth > h.members[m].depth) ++end;
        h.members[m].subtreeEnd = static_cast<int>(end);
    }
    return h;
}

// The member an aggregation keeps for m; -3 when the aggregation leaves its facts out.
int keptAt(const HierarchyData& h, int m, int level) {
    if (level == kSummedOver) return kSummedOver;
    if (level == kDefaultMember) {
        const int top = h.roots.front();
        return m >= top && m < h.members[top].subtreeEnd ? top : -3;
    }
    while (h.members[m].depth > level) m = h.members[m].parent;
    return m;
}

// Sums `cube`'s facts (a chunk of `chunkRows` at a time) into aggregations kept at `levels` and
// checks every cell of each against the facts summed one by one. With `parts`, the chunks are
// summed by that many parts as publishing's summers sum them, each at its own pace: every chunk by
// the first part, then every chunk by the next.
void expectEveryCellIsItsFactsFunction(const CubeData& cube, const std::vector<int>& order, const std::vector<std::vector<int>>& levels,
                                       int chunkRows, size_t parts = 0) {
    const int hierarchies = static_cast<int>(cube.hierarchies.size());
    const int measures = static_cast<int>(cube.def.measures.size());
    AggregationBuilder b(cube, order, levels, cube.factCount);
    std::vector<FactChunk> chunks;
    for (int from = 0; from < cube.factCount; from += chunkRows) {
        FactChunk chunk;
        chunk.rows = std::min(cube.factCount, from + chunkRows) - from;
        chunk.members.resize(hierarchies);
        chunk.values.resize(measures);
        chunk.present.resize(measures);
        for (int r = from; r < from + chunk.rows; ++r) {
            for (int h = 0; h < hierarchies; ++h) chunk.members[h].push_back(cube.factMembers[h][r]);
            for (int m = 0; m < measures; ++m) {
                chunk.values[m].push_back(cube.factValues[m][r]);
                chunk.present[m].push_back(cube.factPresent[m][r]);
            }
        }
        if (parts == 0) b.addFacts(chunk);
        else chunks.push_back(std::move(chunk));
    }
    for (size_t part = 0; part < parts; ++part)
        for (const FactChunk& chunk : chunks) b.addFacts(chunk, part, parts);
    b.finish();
    std::vector<int> members(hierarchies);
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
            std::vector<int> key;
            for (int h = 0; h < hierarchies; ++h) key.push_back(keptAt(cube.hierarchies[h], cube.factMembers[h][r], levels[a][h]));
            if (std::find(key.begin(), key.end(), -3) != key.end()) continue;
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
        // In the order of their keys, the cells come in the fact order of their members.
        std::vector<int> previous;
        for (uint32_t i : s.sortedByKey()) {
            b.members(a, s.key(i), members.data());
            std::vector<int> inOrder;
            for (int h : order) inOrder.push_back(members[h]);
            EXPECT_TRUE(previous.empty() || inOrder > previous) << "cells in the fact order";
            previous = inOrder;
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

void addMeasures(CubeData& cube) {
    for (AggregateFunction f : {AggregateFunction::Sum, AggregateFunction::Count, AggregateFunction::Max, AggregateFunction::Min})
        cube.def.measures.push_back(MeasureDef{QString(), f, QString(), QString(), false});
}

// A fact of the given members with a value per measure, some missing.
void addFact(CubeData& cube, const std::vector<int>& members) {
    const size_t r = static_cast<size_t>(cube.factCount);
    cube.factMembers.resize(members.size());
    cube.factValues.resize(cube.def.measures.size());
    cube.factPresent.resize(cube.def.measures.size());
    for (size_t h = 0; h < members.size(); ++h) cube.factMembers[h].push_back(members[h]);
    for (size_t m = 0; m < cube.def.measures.size(); ++m) {
        cube.factValues[m].push_back(double(r * 3 % 7) - 2.5 + double(m));
        cube.factPresent[m].push_back((r + m) % 4 != 0);
    }
    ++cube.factCount;
}

TEST(FactAggregates, EveryCellOfEveryAggregationIsItsFactsFunction) {
    CubeData cube;
    // A: two tops with leaves under them; B: a top with two leaves, and a top that is a leaf.
    cube.hierarchies = {hierarchy({{-1, 0}, {0, 1}, {0, 1}, {-1, 0}, {3, 1}}), hierarchy({{-1, 0}, {0, 1}, {0, 1}, {-1, 0}})};
    addMeasures(cube);
    for (const auto& [a, b] : std::vector<std::pair<int, int>>{{1, 1}, {1, 1}, {2, 2}, {4, 1}, {4, 3}, {2, 3}, {1, 2}}) addFact(cube, {a, b});
    // Every combination of levels, and A summed over: the finest is summed from the facts, the
    // others from it or from one another.
    expectEveryCellIsItsFactsFunction(cube, {1, 0}, {{1, 1}, {1, 0}, {0, 1}, {0, 0}, {kSummedOver, 1}}, 4);
    // Kept at their default members alone (A's facts under its first top, B's under its own): from
    // the facts, from finer aggregations that keep every member, and from one another; never from
    // one that sums the hierarchy over whole.
    expectEveryCellIsItsFactsFunction(cube, {1, 0}, {{kDefaultMember, 1}}, 3);
    expectEveryCellIsItsFactsFunction(
        cube, {0, 1}, {{1, 1}, {kSummedOver, 1}, {kDefaultMember, 1}, {kDefaultMember, 0}, {0, kDefaultMember}, {kDefaultMember, kDefaultMember}}, 2);
}

// Seven hierarchies of 600 leaves under 8 groups under a top: their members together do not
// number within 64 bits, as the facts' key of a wide cube does not. The aggregations chosen for it
// (with the facts' own few hundred rows as budget) are summed all the same, each cell its facts',
// those summed from the facts and those summed from a finer one; one that could not be numbered
// is refused rather than summed into the wrong cells.
TEST(FactAggregates, ACubeWhoseMembersPassSixtyFourBitsIsAggregated) {
    CubeData cube;
    const int hierarchies = 7, groups = 8, perGroup = 75;
    for (int h = 0; h < hierarchies; ++h) {
        std::vector<std::pair<int, int>> members = {{-1, 0}};
        for (int g = 0; g < groups; ++g) {
            const int group = static_cast<int>(members.size());
            members.push_back({0, 1});
            for (int l = 0; l < perGroup; ++l) members.push_back({group, 2});
        }
        cube.hierarchies.push_back(hierarchy(members));
    }
    addMeasures(cube);
    auto leaf = [&](int i) { return 1 + (i / perGroup) * (perGroup + 1) + 1 + i % perGroup; };
    for (int f = 0; f < 900; ++f) {
        std::vector<int> members;
        for (int h = 0; h < hierarchies; ++h) members.push_back(leaf((f * (7 + 2 * h) + h * h * f / 11) % (f % 3 == 0 ? 40 : groups * perGroup)));
        addFact(cube, members);
    }
    const MemberKey factKey(cube, {0, 1, 2, 3, 4, 5, 6});
    ASSERT_FALSE(factKey.fits()) << "the cube's members must pass 64 bits";

    std::vector<AggregationShape> shapes(hierarchies, AggregationShape{{1, groups, groups * perGroup}});
    std::vector<std::vector<int>> chosen = chooseAggregations(shapes, cube.factCount, cube.factCount * 4);
    ASSERT_GE(chosen.size(), 2u);
    // One summed from the facts by leaves of two hierarchies, and one served by it.
    chosen.push_back({2, 2, 0, 0, 0, 0, 0});
    chosen.push_back({1, 2, 0, 0, 0, 0, 0});
    expectEveryCellIsItsFactsFunction(cube, {3, 0, 1, 2, 4, 5, 6}, chosen, 128);
    // The same summed by three summers, those summed from the facts dealt out among them.
    expectEveryCellIsItsFactsFunction(cube, {3, 0, 1, 2, 4, 5, 6}, chosen, 128, 3);
    EXPECT_THROW(AggregationBuilder(cube, {0, 1, 2, 3, 4, 5, 6}, {{2, 2, 2, 2, 2, 2, 2}}), std::invalid_argument);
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

// How the facts spread over the members weighs an aggregation's size: spread evenly, as the
// estimate without the spread; with most facts on one member, the cells of the others fill far
// less (each hierarchy's shares taken as independent of the other's).
TEST(AggregatePlan, TheFactsSpreadOverTheMembersWeighTheSize) {
    const int64_t facts = 50000;
    auto spreadOf = [](const std::vector<double>& shares) { return std::vector<std::vector<std::pair<double, double>>>{{{1.0, 1.0}}, shareSpread(shares)}; };
    std::vector<AggregationShape> even = {{{1, 1000}}, {{1, 100}}};
    const double uniform = estimatedCells(even, {1, 1}, facts);
    EXPECT_NEAR(uniform, 100000 * -std::expm1(-0.5), 1);
    even[0].spread = spreadOf(std::vector<double>(1000, 0.001));
    even[1].spread = spreadOf(std::vector<double>(100, 0.01));
    EXPECT_NEAR(estimatedCells(even, {1, 1}, facts), uniform, uniform * 1e-9);

    std::vector<AggregationShape> skewed = even;
    std::vector<double> shares(100, 0.1 / 99);
    shares[0] = 0.9;
    skewed[1].spread = spreadOf(shares);
    const double expected = 1000 * -std::expm1(-facts * 0.001 * 0.9) + 99000 * -std::expm1(-facts * 0.001 * 0.1 / 99);
    EXPECT_NEAR(estimatedCells(skewed, {1, 1}, facts), expected, expected * 1e-9);
    EXPECT_NEAR(estimatedCells(skewed, {1, 0}, facts), estimatedCells(even, {1, 0}, facts), 1e-6) << "the other hierarchy summed over";
    // Members of many different shares fall into a few classes; the estimate stays near the sum
    // over every cell.
    std::vector<double> zipf(5000);
    double total = 0;
    for (size_t k = 0; k < zipf.size(); ++k) total += zipf[k] = 1.0 / static_cast<double>(k + 1);
    for (double& z : zipf) z /= total;
    skewed[0].spread = spreadOf(zipf);
    skewed[0].values = {1, 5000};
    double exact = 0;
    for (double a : zipf)
        for (double b : shares) exact += -std::expm1(-static_cast<double>(facts) * a * b);
    EXPECT_NEAR(estimatedCells(skewed, {1, 1}, facts), exact, exact * 0.05);
}

// A hierarchy of many top members and no ALL member, most facts on its default member (as
// promotions are): a read at that member by the leaves of another hierarchy is served by an
// aggregation that keeps the default member's facts alone, as no aggregation keeping every top
// member is small enough; its size is weighed by the member's share of the facts, so a default
// member of few facts makes it smaller. A table kept at the default member never serves a read of
// another top member, nor one that sums the hierarchy over whole.
TEST(AggregatePlan, AHierarchyWithoutAllIsKeptAtItsDefaultMember) {
    const int64_t facts = 1000000, budget = 100000;
    auto shapes = [](double share) {
        std::vector<AggregationShape> s = {{{1, 100, 6000}}, {{1, 36, 1000}}, {{300}}};
        s[2].defaultShare = share;
        return s;
    };
    const auto chosen = chooseAggregations(shapes(0.8), facts, budget);
    for (const auto& levels : chosen) EXPECT_NE(levels[2], kSummedOver) << "no read asks the promotions summed over whole";
    auto smallestServing = [&](const std::vector<int>& depths, bool atDefault) {
        for (const auto& levels : chosen) {
            bool serves = true;
            for (size_t h = 0; h < depths.size(); ++h) serves = serves && servesPart(levels, static_cast<int>(h), depths[h], false, h == 2 && atDefault);
            if (serves) return levels;
        }
        return std::vector<int>();
    };
    const std::vector<int> months = smallestServing({1, 1, 0}, true);
    ASSERT_FALSE(months.empty()) << "groups by months at the default promotion";
    EXPECT_EQ(months[2], kDefaultMember);
    EXPECT_LE(estimatedCells(shapes(0.8), months, facts), 3600.0);
    const std::vector<int> leaves = smallestServing({2, 0, 0}, true);
    ASSERT_FALSE(leaves.empty()) << "customers at the default promotion";
    EXPECT_EQ(leaves[2], kDefaultMember);
    const std::vector<int> anyTop = smallestServing({1, 1, 0}, false);
    EXPECT_TRUE(anyTop.empty() || anyTop[2] >= 0) << "another promotion is read where every top member is kept";

    // The estimate follows the default member's share of the facts, not an even share of the tops.
    // (Facts thrown at random over the 216,000 cells of customers by months.)
    auto thrown = [](double n) { return 216000 * -std::expm1(-n / 216000); };
    EXPECT_NEAR(estimatedCells(shapes(0.8), {2, 1, kDefaultMember}, facts), thrown(800000), 1);
    EXPECT_NEAR(estimatedCells(shapes(0.002), {2, 1, kDefaultMember}, facts), thrown(2000), 1);
    EXPECT_NEAR(estimatedCells(shapes(-1), {2, 1, kDefaultMember}, facts), thrown(facts / 300.0), 1);

    // Which tables hold which: a table at the default member holds what one at it needs, and is
    // held by any that keeps the hierarchy's members, never by one that sums it over whole.
    EXPECT_TRUE(keepsAll({2, 1, 0}, {1, 1, kDefaultMember}));
    EXPECT_TRUE(keepsAll({2, 1, kDefaultMember}, {1, 1, kDefaultMember}));
    EXPECT_FALSE(keepsAll({2, 1, kSummedOver}, {1, 1, kDefaultMember}));
    EXPECT_FALSE(keepsAll({2, 1, kDefaultMember}, {1, 1, kSummedOver}));
    EXPECT_FALSE(keepsAll({2, 1, kDefaultMember}, {1, 1, 0}));
    EXPECT_TRUE(servesPart({1, kDefaultMember}, 1, 0, false, true));
    EXPECT_FALSE(servesPart({1, kDefaultMember}, 1, 0, false, false)) << "another top member";
    EXPECT_FALSE(servesPart({1, kDefaultMember}, 1, 0, true, true)) << "the member's own facts apart from its descendants'";
    EXPECT_FALSE(servesPart({1, kDefaultMember}, 1, 1, false, false));
}

// The shape of a hierarchy of the given members per depth, each member's children an even run of
// the next depth's; the leaves' shares of the facts by a Zipf law of exponent `zipf` (0: even).
AggregationShape shapeOf(const std::vector<int64_t>& counts, double zipf, bool time = false) {
    AggregationShape s;
    s.time = time;
    const int64_t leaves = counts.back();
    std::vector<double> leaf(static_cast<size_t>(leaves));
    double total = 0;
    for (int64_t k = 0; k < leaves; ++k) total += leaf[static_cast<size_t>(k)] = zipf > 0 ? 1 / std::pow(static_cast<double>(k + 1), zipf) : 1.0;
    for (const int64_t count : counts) {
        std::vector<double> shares(static_cast<size_t>(count), 0.0);
        for (int64_t k = 0; k < leaves; ++k) shares[static_cast<size_t>(k * count / leaves)] += leaf[static_cast<size_t>(k)] / total;
        s.values.push_back(count);
        s.spread.push_back(shareSpread(shares));
        if (s.values.size() == 1 && count > 1) s.defaultShare = shares[0];
    }
    return s;
}

// Of the reads of every combination, the grids of upper levels weigh in the choice: at ten million
// facts and a budget of a tenth of them, an upper grid is served by a table no larger than the
// summary of it a person would make by hand (by month), on cubes whose other combinations of three
// and more hierarchies would take the budget: customer groups by SKU categories within a year at
// the default channel and promotion (skewed customers and SKUs, 80 % of the facts on one
// promotion), and two hierarchies at their leaves (489 and 136) among six without time. A combination of more
// hierarchies, or of levels of thousands of members, weighs a hundredth.
TEST(AggregatePlan, TheGridsOfUpperLevelsAreServedByTablesNoLargerThanTheirSummaries) {
    const int64_t facts = 10000000, budget = facts / 10;
    struct Case {
        const char* what;
        std::vector<AggregationShape> shapes;
        std::vector<int> grid, summary;
    };
    AggregationShape promotions = shapeOf({300}, 0);
    promotions.defaultShare = 0.8;
    std::vector<double> promotionShares(300, 0.2 / 299);
    promotionShares[0] = 0.8;
    promotions.spread = {shareSpread(promotionShares)};
    const std::vector<Case> cases = {
        {"orders",
         {shapeOf({20, 600, 60000}, 1.0), shapeOf({100, 8000}, 1.0), shapeOf({3, 12, 36, 1096}, 0, true), shapeOf({7}, 0), promotions},
         {1, 0, 0, kDefaultMember, kDefaultMember},
         {1, 0, 2, kDefaultMember, kDefaultMember}},
        {"six hierarchies without time",
         {shapeOf({1, 11, 116}, 0), shapeOf({1, 136}, 1.11), shapeOf({1, 489}, 0), shapeOf({1, 2, 4, 8, 17}, 0), shapeOf({1, 8, 62, 477, 3761}, 0.81),
          shapeOf({1, 6, 31, 169}, 0)},
         {0, 1, 1, 0, 0, 0},
         {0, 1, 1, 0, 0, 2}},
        // Tables of a few thousand rows serve it, and the grid's own of 308 is read in a fraction of
        // their time: it is kept too.
        {"two small hierarchies", {shapeOf({1, 5, 28, 150, 799}, 0.95), shapeOf({1, 11, 116}, 0)}, {2, 1}, {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readWeight(c.shapes, c.grid), 1.0);
        const auto chosen = chooseAggregations(c.shapes, facts, budget);
        double smallest = static_cast<double>(facts);
        for (const auto& levels : chosen)
            if (keepsAll(levels, c.grid)) smallest = std::min(smallest, estimatedCells(c.shapes, levels, facts));
        EXPECT_LE(smallest, estimatedCells(c.shapes, c.summary, facts));
    }
    const std::vector<AggregationShape>& orders = cases[0].shapes;
    EXPECT_EQ(readWeight(orders, {1, 0, 0, 0, kDefaultMember}), 0.01) << "channels too";
    EXPECT_EQ(readWeight(orders, {2, 0, 0, kDefaultMember, kDefaultMember}), 0.01) << "60,000 customers";
    EXPECT_EQ(readWeight(orders, {kDefaultMember, 0, 3, kDefaultMember, kDefaultMember}), 0.01) << "1,096 days";
    EXPECT_EQ(readWeight(orders, {kDefaultMember, kDefaultMember, 2, 0, kDefaultMember}), 1.0);
    std::vector<AggregationShape> undeclared = orders;
    undeclared[2].time = false;
    EXPECT_EQ(readWeight(undeclared, cases[0].grid), 0.01) << "time not declared is one more hierarchy shown";
}

// A level of thousands of members weighs a tenth of an upper grid's when the facts' indexes do not
// find its hierarchy's members (the fact order's first and the widest after it do), a hundredth
// when they do: a slice on one of its leaves by the top of Time then comes from an aggregation of a
// few thousand rows, not the facts.
// Seven hierarchies at ten million facts, a budget of a tenth of them and a fortieth more for the
// slices, as publishing gives: Time of 4 and 16 members,
// a hierarchy of 14,823 leaves (first of the order), one of 2,834 (the widest after it), and a
// skewed one of 1,444 leaves beside others of 2,794, 224 and 29.
TEST(AggregatePlan, ASliceOnALeafOfAHierarchyTheIndexesDoNotFindIsServedByAnAggregation) {
    const int64_t facts = 10000000, budget = facts / 10;
    std::vector<AggregationShape> shapes = {shapeOf({4, 16}, 0),
                                            shapeOf({1, 7, 52, 370, 2794}, 0),
                                            shapeOf({1, 3, 10, 27, 76, 224}, 0.88),
                                            shapeOf({1, 7, 47, 318, 2171, 14823}, 1.16),
                                            shapeOf({1, 2, 5, 12, 29}, 0),
                                            shapeOf({1, 38, 1444}, 0.8),
                                            shapeOf({1, 2834}, 0)};
    for (const int h : {0, 1, 2, 4, 5}) shapes[size_t(h)].indexed = false;
    const std::vector<int> slice = {0, 0, 0, 0, 0, 2, 0};  // Time's top level, the 1,444 leaves
    EXPECT_EQ(readWeight(shapes, slice), 0.1);
    auto smallestServing = [&](const std::vector<AggregationShape>& of) {
        double smallest = static_cast<double>(facts);
        for (const auto& levels : chooseAggregations(of, facts, budget, facts / 40))
            if (keepsAll(levels, slice)) smallest = std::min(smallest, estimatedCells(of, levels, facts));
        return smallest;
    };
    EXPECT_LE(smallestServing(shapes), 100000.0);
    // Were its members found through an index of the facts, the slice would be read there.
    std::vector<AggregationShape> indexed = shapes;
    indexed[5].indexed = true;
    EXPECT_EQ(readWeight(indexed, slice), 0.01);
}

// Where the upper grids' tables take the whole budget, the slices on leaves no index finds get rows
// of their own: Time of 3 years by quarter, month and day; 85,412 Zipf-skewed leaves (the widest
// after Time, indexed); 304 and 2,305 (skewed) leaves; ten million facts. A month by month grid
// of a leaf of the 2,305 is served from the facts alone within the budget of a tenth of them, and
// by a table of the months by those leaves with a fortieth more, which the choice does not pass.
TEST(AggregatePlan, SlicesOnLeavesTheIndexesDoNotFindHaveRowsOfTheirOwn) {
    const int64_t facts = 10000000, budget = facts / 10, sliceRows = facts / 40;
    std::vector<AggregationShape> shapes = {shapeOf({3, 12, 36, 1096}, 0, true), shapeOf({1, 292, 85412}, 1.13), shapeOf({1, 17, 304}, 0),
                                            shapeOf({1, 7, 49, 314, 2305}, 1.10)};
    for (const int h : {2, 3}) shapes[size_t(h)].indexed = false;
    const std::vector<int> slice = {2, 0, 0, 4};  // months by a leaf of the 2,305
    ASSERT_EQ(readWeight(shapes, slice), 0.1);
    auto smallestServing = [&](const std::vector<std::vector<int>>& chosen) {
        double smallest = static_cast<double>(facts);
        for (const auto& levels : chosen)
            if (keepsAll(levels, slice)) smallest = std::min(smallest, estimatedCells(shapes, levels, facts));
        return smallest;
    };
    auto spent = [&](const std::vector<std::vector<int>>& chosen) {
        double rows = 0;
        for (const auto& levels : chosen) rows += estimatedCells(shapes, levels, facts);
        return rows;
    };
    const auto within = chooseAggregations(shapes, facts, budget);
    EXPECT_EQ(smallestServing(within), static_cast<double>(facts));
    const auto more = chooseAggregations(shapes, facts, budget, sliceRows);
    EXPECT_LE(smallestServing(more), 100000.0);
    EXPECT_LE(spent(more), static_cast<double>(budget + sliceRows));
    // The budget's own choice stands: the tables it took are all still taken.
    for (const auto& levels : within) EXPECT_NE(std::find(more.begin(), more.end(), levels), more.end());
}

// The facts summed by their cells are kept where each leaf cell sums eight facts or more: two
// hierarchies of 1,181 (Zipf-skewed) and 82 leaves at ten million facts; not at a hundred thousand
// facts, nor on orders (nearly a cell a fact), nor where the leaves of eight hierarchies of 300 make
// more cells than 64 bits number, however few of them the skewed facts fill.
TEST(AggregatePlan, TheFactsAreSummedByCellWhereEachCellSumsMany) {
    struct Case {
        const char* what;
        std::vector<AggregationShape> shapes;
        int64_t facts;
        bool byCell;
    };
    const std::vector<AggregationShape> two = {shapeOf({1, 30, 1181}, 1.0), shapeOf({1, 82}, 0)};
    std::vector<AggregationShape> eight;
    for (int h = 0; h < 8; ++h) eight.push_back(shapeOf({1, 300}, 3.0));
    const std::vector<Case> cases = {
        {"two hierarchies, ten million facts", two, 10000000, true},
        {"two hierarchies, a hundred thousand facts", two, 100000, false},
        {"orders", {shapeOf({20, 600, 60000}, 1.0), shapeOf({100, 8000}, 1.0), shapeOf({3, 12, 36, 1096}, 0, true), shapeOf({7}, 0)}, 10000000, false},
        {"eight hierarchies past 64 bits", eight, 10000000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> leaves;
        for (const AggregationShape& s : c.shapes) leaves.push_back(static_cast<int>(s.values.size()) - 1);
        const auto chosen = chooseAggregations(c.shapes, c.facts, c.facts / 10);
        EXPECT_EQ(std::find(chosen.begin(), chosen.end(), leaves) != chosen.end(), c.byCell);
        if (c.byCell) {
            EXPECT_EQ(chosen.back(), leaves) << "the largest";
            // Far fewer rows than the facts.
            EXPECT_LE(estimatedCells(c.shapes, leaves, c.facts) * 8, static_cast<double>(c.facts));
        }
    }
    EXPECT_LE(estimatedCells(eight, {1, 1, 1, 1, 1, 1, 1, 1}, 10000000) * 8, 10000000.0) << "few cells filled";
}

// The cube's row lists an aggregation kept at a default member with a letter, which reads back as
// written; a level no reader knows (a number below -1 among them, which an earlier reader kept as
// if it summed the hierarchy over whole) makes the text read as no aggregations at all.
TEST(AggregatePlan, TheCubesRowListsAggregationsKeptAtADefaultMember) {
    const std::vector<Aggregation> written = {{{1, kSummedOver, 0}, 12}, {{2, kDefaultMember, 1}, 4500}};
    const QString text = tablesText(written, {52, 1210});
    EXPECT_EQ(text, QStringLiteral("1.-1.0:12;2.d.1:4500|52,1210"));
    std::vector<Aggregation> read;
    std::vector<int64_t> starts;
    readTablesText(text, read, starts);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].levels, written[1].levels);
    EXPECT_EQ(read[1].rows, 4500);
    EXPECT_EQ(starts, (std::vector<int64_t>{52, 1210}));
    for (const char* unknown : {"1.-2.0:12|", "1.0.-2:12|", "1.e.0:12|", "1.D.0:12|"}) {
        readTablesText(QString::fromLatin1(unknown), read, starts);
        EXPECT_TRUE(read.empty()) << unknown;
    }
}

}  // namespace
