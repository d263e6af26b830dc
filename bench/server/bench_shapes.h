#pragma once
// The cube shapes the server benchmark runs on, and the grids it reads on each: the benchmark's
// first cube (three dimensions of 10 x 10 x 10 members), a cube of four dimensions with a wide
// leaf level (5,000 items, 1,000 customers, 36 months), and one with a deep time hierarchy
// (years, quarters, months and 1,461 days, facts in the order of their days as a daily load
// leaves them).
//
//   for (const Shape& s : shapes()) makeCube(s, 10000000, folder, folder + "/" + s.name + ".CUB");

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
};

struct Shape {
    QString name;         // "today", "wide", "deep"
    QString description;
    struct Dimension {
        QString name;
        bool time = false;
        QStringList levels, types;
        std::vector<QStringList> leafPaths;  // per leaf: the keys from the top
    };
    std::vector<Dimension> dimensions;
    bool timeOrdered = false;  // facts in the order of their time member
    GridSpec upper, leaf;
};

std::vector<Shape> shapes();

// Builds the shape's cube through the provider in `folder` and writes it at `path` with `facts`
// random facts (two SUM measures, values 0 to 1000 in cents) in place of the few it was built from.
void makeCube(const Shape& shape, int64_t facts, const QString& folder, const QString& path);

// The members of a hierarchy at a depth, in hierarchy order.
std::vector<int> membersAt(const olap::CubeData& cube, int hierarchy, int depth);
// A member's unique name ("[Dim].[a].[b]").
QString uniqueName(const olap::CubeData& cube, int hierarchy, int member);

}  // namespace vt::bench::server
