#pragma once
// Which aggregations of a cube's facts a server keeps beside them, and which one a read uses.
//
// An aggregation keeps each hierarchy at a depth: a fact's member is replaced by its ancestor at
// that depth (members above it stay themselves), and the facts that fall together are summed into
// one cell. The facts themselves are the aggregation at every hierarchy's deepest depth. A read that
// groups a hierarchy at depth d (or does not ask it at all) can be answered from any aggregation
// that keeps the hierarchy at d or below, so a few small aggregations answer most reads of the
// upper levels.
//
//   std::vector<AggregationShape> shapes = ...;          // per hierarchy: the members each depth keeps
//   auto chosen = chooseAggregations(shapes, facts, facts / 4);
//   if (servesPart(chosen[0], part.hierarchy, part.depth, part.dataOnly)) ...

#include <cstdint>
#include <vector>

namespace vt::olap {

// What the choice needs to know of a hierarchy: per depth, how many different members a column
// kept at that depth can hold (the members of that depth and the members above it that hold facts
// of their own).
struct AggregationShape {
    std::vector<int64_t> values;  // per depth, from the top
    // For a hierarchy of several top members: the share of the facts at or below its default
    // member (its first top member), from 0 to 1; negative when not known (then taken as an even
    // share of the top members').
    double defaultShare = -1;
    // Per depth, how the facts spread over the members a column kept at that depth holds: pairs of
    // a share of the facts and about how many members hold that share each (members without facts
    // left out), from shareSpread. Empty when not known: the facts are then taken as spread evenly.
    std::vector<std::vector<std::pair<double, double>>> spread = {};
    // A time hierarchy: grids read within a slice of it (a year, a quarter) besides the hierarchies
    // they show.
    bool time = false;
    // Whether the facts' indexes find its members (the first hierarchy of the fact order, the widest
    // after it): a read of one of its levels of thousands of members goes through them. A level
    // of thousands of members of another hierarchy has nothing but the aggregations to serve it.
    bool indexed = true;
};

// The spread of the facts over members of the given shares of them (each from 0 to 1), in a few
// classes of members of about the same share.
std::vector<std::pair<double, double>> shareSpread(const std::vector<double>& shares);

// The level of a hierarchy summed over whole: an aggregation without it serves only reads that do
// not ask it (its column holds -1). Cubes published by earlier versions keep such aggregations for
// hierarchies of several top members; they are no longer chosen, as every read names a member of
// such a hierarchy.
constexpr int kSummedOver = -1;
// The level of a hierarchy of several top members kept at its default member (its first top
// member) alone: only the facts at or below that member are summed, into one value for the
// hierarchy (its column holds that member). An aggregation with it serves only reads that ask the
// hierarchy at that member alone, as a grid that does not show the hierarchy does.
constexpr int kDefaultMember = -2;

// An aggregation as published: the depth of each hierarchy (or kSummedOver, kDefaultMember) and its
// number of cells.
struct Aggregation {
    std::vector<int> levels;
    int64_t rows = 0;
};

// The expected number of cells of an aggregation over `facts` rows spread over the cells its
// levels allow: as each hierarchy's members share them, where the shapes say (the hierarchies taken
// as independent), else evenly.
double estimatedCells(const std::vector<AggregationShape>& shapes, const std::vector<int>& levels, int64_t facts);

// Picks aggregations by their benefit to every combination of depths a read can ask, per row they
// take (each combination read from the smallest kept aggregation that serves it, the facts at
// worst), until `budgetRows` rows are spent. The combinations a grid of upper levels asks weigh
// most (readWeight). None is kept that would hold more than half as many rows as the facts; the
// facts summed by their cells (every hierarchy at its deepest depth) only where the facts are at
// least eight times as many. Then, with `sliceRows` rows more, those that serve slices on leaves
// of hierarchies the facts' indexes do not find (readWeight's tenth), for which eight of the 64
// tables kept at most are left. Answers the chosen levels, the smallest first.
std::vector<std::vector<int>> chooseAggregations(const std::vector<AggregationShape>& shapes, int64_t facts, int64_t budgetRows, int64_t sliceRows = 0);

// How much a read of a combination of depths weighs in the choice: 1 for what a grid of upper
// levels asks (at most two hierarchies below their top or default member, besides time, each at a
// level of at most a thousand members); a tenth for such a read with a level of more members of a
// hierarchy the facts' indexes do not find (a slice on one of its leaves: nothing else serves
// it); a hundredth for the rest (levels of thousands of members of an indexed hierarchy are read
// as leaves are, through the facts' indexes, and few grids show more hierarchies).
double readWeight(const std::vector<AggregationShape>& shapes, const std::vector<int>& levels);

// Whether an aggregation kept at `levels` holds the cells of a hierarchy asked at `depth` (only
// members of that depth when `dataOnly`: they must still be apart from their descendants);
// `atDefault`: the hierarchy is asked at its default member alone (depth 0).
bool servesPart(const std::vector<int>& levels, int hierarchy, int depth, bool dataOnly, bool atDefault = false);

// Whether an aggregation kept at `finer` holds everything one kept at `coarser` does: each
// hierarchy at the same depth or below, a hierarchy kept at its default member alone by one that
// keeps it at that member or at any depth.
bool keepsAll(const std::vector<int>& finer, const std::vector<int>& coarser);

}  // namespace vt::olap
