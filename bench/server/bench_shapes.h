#pragma once
// The cube shapes the server benchmark runs on, and the grids it reads on each. Fixed shapes: the
// benchmark's first cube (three dimensions of 10 x 10 x 10 members), a cube of four dimensions
// with a wide leaf level (5,000 items, 1,000 customers, 36 months), one with a deep time hierarchy
// (years, quarters, months and 1,461 days, facts in the order of their days as a daily load
// leaves them), "sales" and "orders" (bench/server/README.md), and the drawn shapes whose seeds are
// kept. Drawn shapes come from a seed (drawShape): 2 to 7 dimensions of 1 to 5 levels, 5 to
// 100,000 leaves each, balanced or not, facts uniform or skewed per dimension, Time declared a
// time dimension, not declared, or absent, 1 to 4 measures.
//
//   for (const Shape& s : shapes(0)) makeCube(s, 10000000, folder, folder + "/" + s.name + ".CUB");
//   Shape drawn = drawShape(seed, 0);
//   const auto cube = CubeData::load(path);
//   addDrawnGrids(drawn, *cube);   // the deep, scattered and rare-slice grids, from the cube built

#include "olap/cube_data.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace vt::bench::server {

// A grid read by hierarchy (the cube's dimensions, in order) and depth (0 the top level): the first
// `count` members of a depth by the first of another, within one member of a third (the slice).
// The hierarchies it does not show are at their default member, the first at their top (these
// cubes have no ALL level).
struct GridSpec {
    int rowHierarchy = 0, rowDepth = 0;
    int columnHierarchy = 1, columnDepth = 0;
    int count = 100;
    int sliceHierarchy = -1, sliceDepth = 0, sliceIndex = 0;  // the slice: its rank among the members of its depth
    // The depth of the slice's hierarchy a summary table made by hand for this grid keeps, so that
    // it serves the grid for any slice and the levels below it: months for a grid of one year (the
    // summary the benchmark's goals were set against), the middle level for a slice at the top of
    // the first cube's dimensions; or the slice's own depth.
    int summaryDepth = -1;
    // Members named one by one (a grid mixing levels, or scattered over a level): when not empty
    // they stand on that axis in place of the first `count` members of its depth.
    std::vector<int> rowMembers, columnMembers;
    // The slice's member named by its ordinal in the hierarchy, in place of sliceDepth/sliceIndex.
    int sliceMember = -1;
};

// A grid with the name the benchmark prints it under.
struct NamedGrid {
    QString name;
    GridSpec grid;
};

struct Shape {
    QString name;         // "today", "wide", "deep"
    QString description;
    struct Dimension {
        QString name;
        bool time = false;
        QStringList levels, types;
        std::vector<QStringList> leafPaths;  // per leaf: the keys from the top
        // How the facts fall on the leaves: 0 evenly; above 0 the exponent of a Zipf law over the
        // leaves in a drawn order; or the share of the facts that one leaf takes (oneLeafShare).
        double zipf = 0;
        double oneLeafShare = 0;
    };
    std::vector<Dimension> dimensions;
    bool timeOrdered = false;  // facts in the order of their time member
    int measures = 2;
    GridSpec upper, leaf;
    std::vector<NamedGrid> grids;  // more grids, each measured against its plain SQL
    uint64_t seed = 0;             // a drawn shape's seed (0: a fixed shape)
};

// The fixed shapes and the kept drawn ones. With `maxLeaves` above zero, no hierarchy has more
// leaves than that (the quick run's small cubes).
std::vector<Shape> shapes(int maxLeaves);
// The seeds of drawn shapes kept as fixed shapes (a seed on which a goal once failed).
std::vector<uint64_t> keptSeeds();
// A shape drawn from the seed, its upper and leaf grids chosen from its levels.
Shape drawShape(uint64_t seed, int maxLeaves);
// Adds the grids drawn from the built cube: a deep grid mixing levels, a scattered grid of a few
// hundred members on each axis, and a grid sliced on a rare member.
void addDrawnGrids(Shape& shape, const olap::CubeData& cube);
// What the shape is, in a line (dimensions, levels, leaves, skew, measures).
QString describe(const Shape& shape);

// Builds the shape's cube through the provider in `folder` and writes it at `path` with `facts`
// random facts (the shape's SUM measures, values 0 to 1000 in cents) in place of the few it was
// built from, spread over the leaves as the shape says.
void makeCube(const Shape& shape, int64_t facts, const QString& folder, const QString& path);

// The members of a hierarchy at a depth, in hierarchy order.
std::vector<int> membersAt(const olap::CubeData& cube, int hierarchy, int depth);
// The members a grid shows on its rows or columns (in order), and its slice's member (-1: none).
std::vector<int> rowMembers(const olap::CubeData& cube, const GridSpec& g);
std::vector<int> columnMembers(const olap::CubeData& cube, const GridSpec& g);
int sliceMember(const olap::CubeData& cube, const GridSpec& g);
// A member's unique name ("[Dim].[a].[b]").
QString uniqueName(const olap::CubeData& cube, int hierarchy, int member);

}  // namespace vt::bench::server
