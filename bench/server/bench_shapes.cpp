#include "bench/server/bench_shapes.h"

#include "olap/cube_file.h"
#include "olap/testing/cube_spec.h"

#include <QDate>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <random>

namespace vt::bench::server {

using olap::CubeData;

namespace {

// Leaf paths of a regular tree: `fanOut[0]` members at the top, each with `fanOut[1]` children...
std::vector<QStringList> tree(const QString& prefix, const std::vector<int>& fanOut) {
    std::vector<QStringList> out{{}};
    for (int count : fanOut) {
        std::vector<QStringList> next;
        for (const QStringList& path : out)
            for (int i = 0; i < count; ++i) {
                QStringList longer = path;
                longer << (path.isEmpty() ? prefix : path.back() + QLatin1Char('_')) + QString::number(i);
                next.push_back(longer);
            }
        out = std::move(next);
    }
    return out;
}

// A time hierarchy of `years` years from `first` with the levels named in `kinds` ('Y' years, 'Q'
// quarters, 'M' months, 'D' days), the last the leaves.
Shape::Dimension timeDimension(int first, int years, const QString& kinds, bool declared) {
    Shape::Dimension d;
    d.name = QStringLiteral("Time");
    d.time = declared;
    for (QChar k : kinds) {
        const char c = k.toLatin1();
        d.levels << (c == 'Y' ? "Year" : c == 'Q' ? "Quarter" : c == 'M' ? "Month" : "Day");
        d.types << (!declared ? "" : c == 'Y' ? "YEAR" : c == 'Q' ? "QUARTER" : c == 'M' ? "MONTH" : "DAY");
    }
    const bool days = kinds.endsWith(QLatin1Char('D'));
    for (QDate day(first, 1, 1); day.year() < first + years; day = days ? day.addDays(1) : day.addMonths(1)) {
        QStringList path;
        for (QChar k : kinds) {
            const char c = k.toLatin1();
            path << (c == 'Y'   ? QString::number(day.year())
                     : c == 'Q' ? QStringLiteral("%1Q%2").arg(day.year()).arg((day.month() + 2) / 3)
                     : c == 'M' ? day.toString(QStringLiteral("yyyy-MM"))
                                : day.toString(Qt::ISODate));
        }
        d.leafPaths.push_back(path);
    }
    return d;
}

Shape::Dimension treeDimension(const QString& name, const QString& prefix, const QStringList& levels, const std::vector<int>& fanOut) {
    Shape::Dimension d;
    d.name = name;
    d.levels = levels;
    for (int i = 0; i < levels.size(); ++i) d.types << QString();
    d.leafPaths = tree(prefix, fanOut);
    return d;
}

int deepest(const Shape::Dimension& d) { return static_cast<int>(d.levels.size()) - 1; }

// Members at each depth of a dimension, counted from its leaf paths.
std::vector<int> countsByDepth(const Shape::Dimension& d) {
    std::vector<int> counts(d.levels.size(), 0);
    std::vector<QString> last(d.levels.size());
    for (const QStringList& path : d.leafPaths)
        for (int l = 0; l < path.size(); ++l)
            if (path[l] != last[l] || (l > 0 && path[l - 1] != last[l - 1])) {
                ++counts[l];
                last[l] = path[l];
            }
    return counts;
}

// The quick run's smaller cubes: at most `maxLeaves` leaves a hierarchy, the first ones kept.
void trim(Shape& s, int maxLeaves) {
    if (maxLeaves <= 0) return;
    for (Shape::Dimension& d : s.dimensions)
        if (static_cast<int>(d.leafPaths.size()) > maxLeaves) d.leafPaths.resize(maxLeaves);
}

// ----- drawn shapes -----

// A hierarchy of `levels` levels over about `leaves` leaves, each level about the same factor
// wider than the one above. Balanced: the children spread evenly over the parents. Unbalanced: a
// few parents hold most children, and a parent left without any ends its branch early, repeated
// down to the leaf level, as a fact table with a column per level carries a ragged hierarchy.
std::vector<QStringList> drawTree(const QString& prefix, int levels, int leaves, bool balanced, std::mt19937_64& rng) {
    std::vector<int> counts(levels);
    for (int d = 0; d < levels; ++d)
        counts[d] = std::max(1, static_cast<int>(std::lround(std::pow(static_cast<double>(leaves), static_cast<double>(d + 1) / levels))));
    counts[levels - 1] = leaves;
    for (int d = 1; d < levels; ++d) counts[d] = std::max(counts[d], counts[d - 1]);
    std::vector<QStringList> paths;
    for (int i = 0; i < counts[0]; ++i) paths.push_back({prefix + QString::number(i)});
    for (int d = 1; d < levels; ++d) {
        const size_t parents = paths.size();
        std::vector<int> children(parents, 0);
        if (balanced) {
            for (int c = 0; c < counts[d]; ++c) ++children[static_cast<size_t>(static_cast<int64_t>(c) * static_cast<int64_t>(parents) / counts[d])];
        } else {
            // Pareto weights: a few parents take most of the children, many take none.
            std::vector<double> weight(parents);
            std::uniform_real_distribution<double> u(0.0001, 1.0);
            double total = 0;
            for (double& w : weight) {
                w = std::pow(u(rng), -1.6);
                if (w < 1.5) w = 0;  // about a fifth of the parents take none
                total += w;
            }
            if (total <= 0) weight.assign(parents, total = 1.0);
            int given = 0;
            for (size_t p = 0; p < parents; ++p) given += children[p] = static_cast<int>(std::floor(counts[d] * weight[p] / total));
            std::discrete_distribution<size_t> pick(weight.begin(), weight.end());
            for (; given < counts[d]; ++given) ++children[pick(rng)];
        }
        std::vector<QStringList> next;
        for (size_t p = 0; p < parents; ++p) {
            if (children[p] == 0) {
                QStringList longer = paths[p];
                longer << paths[p].back();  // the branch ends here: its member repeated below
                next.push_back(longer);
            }
            for (int c = 0; c < children[p]; ++c) {
                QStringList longer = paths[p];
                longer << paths[p].back() + QLatin1Char('_') + QString::number(c);
                next.push_back(longer);
            }
        }
        paths = std::move(next);
    }
    return paths;
}

// The upper and leaf grids of a shape from its levels: the upper grid the members of an upper
// level of one hierarchy by another's (the first 100 of each), within the first top member of a
// third (a year when the shape has Time), the summary by that hierarchy's level two below; the
// leaf grid 100 leaves by 100 of the two widest other hierarchies within one member of a level
// above the third's leaves.
void chooseGrids(Shape& s) {
    const int count = static_cast<int>(s.dimensions.size());
    int slice = -1;
    for (int h = 0; h < count && count >= 3; ++h)
        if (s.dimensions[h].name == QLatin1String("Time")) slice = h;
    if (slice < 0 && count >= 3) slice = count - 1;
    std::vector<int> axes;
    for (int h = 0; h < count; ++h)
        if (h != slice) axes.push_back(h);
    // Upper: per hierarchy the deepest level above the leaves with at most 100 members (the top
    // level when there is none), the two with the most members on the axes. A hierarchy of its
    // leaves alone under All has no level between them: its level below All is its leaves, which
    // the leaf grids read; it is on the axes only when fewer than two others have such a level.
    struct Upper {
        bool above;  // a level between All and the leaves
        int members, hierarchy;
    };
    std::vector<Upper> upper;
    std::vector<int> upperDepth(count, 0);
    for (int h : axes) {
        const std::vector<int> counts = countsByDepth(s.dimensions[h]);
        const int first = counts[0] == 1 && deepest(s.dimensions[h]) > 0 ? 1 : 0;  // below All
        upperDepth[h] = first;
        for (int d = first; d < deepest(s.dimensions[h]); ++d)
            if (counts[d] <= 100) upperDepth[h] = d;
        upper.push_back({upperDepth[h] < deepest(s.dimensions[h]), counts[upperDepth[h]], h});
    }
    std::stable_sort(upper.begin(), upper.end(), [](const Upper& a, const Upper& b) { return a.above != b.above ? a.above : a.members > b.members; });
    s.upper = {};
    s.upper.rowHierarchy = upper[0].hierarchy;
    s.upper.rowDepth = upperDepth[upper[0].hierarchy];
    s.upper.columnHierarchy = upper[1].hierarchy;
    s.upper.columnDepth = upperDepth[upper[1].hierarchy];
    if (slice >= 0) {
        s.upper.sliceHierarchy = slice;
        s.upper.summaryDepth = std::min(2, deepest(s.dimensions[slice]));
    }
    // Leaf: the two hierarchies with the most leaves.
    std::vector<std::pair<size_t, int>> wide;
    for (int h : axes) wide.emplace_back(s.dimensions[h].leafPaths.size(), h);
    std::stable_sort(wide.begin(), wide.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    s.leaf = {};
    s.leaf.rowHierarchy = wide[0].second;
    s.leaf.rowDepth = deepest(s.dimensions[wide[0].second]);
    s.leaf.columnHierarchy = wide[1].second;
    s.leaf.columnDepth = deepest(s.dimensions[wide[1].second]);
    if (slice >= 0) {
        s.leaf.sliceHierarchy = slice;
        s.leaf.sliceDepth = std::max(0, deepest(s.dimensions[slice]) - 1);
        s.leaf.sliceIndex = countsByDepth(s.dimensions[slice])[s.leaf.sliceDepth] / 2;
    }
}

}  // namespace

std::vector<uint64_t> keptSeeds() {
    return {
        232231671,  // Time by month; a hierarchy of 69,491 Zipf-skewed leaves: the upper grid read the facts
        803226775,  // seven hierarchies, Time by day: a data entry sheet's cell keys passed 64 bits; a rare leaf by months
        803226776,  // six hierarchies without Time: the upper grid read the facts
        123300423,  // six hierarchies without Time, four skewed: the leaf grid and a fresh program's opening
        914826790,  // five hierarchies, 83,833 and 33,343 leaves leading the fact order: a scattered grid scanned every fact
        211366397,  // two hierarchies of 1,181 and 82 leaves: each leaf cell some 600 facts, a commit summed them
        11905867,   // Time by day, 47,364 and 40,884 leaves: a rare leaf of the narrower, third of the order, read every fact
        205515046,  // seven hierarchies, five of 1,000 leaves or more: publishing with an index for each wide one
        705933635,  // Time by month, two hierarchies of 5 leaves: an upper grid of 25 cells beside 10,000 committed entries
    };
}

Shape drawShape(uint64_t seed, int maxLeaves) {
    std::mt19937_64 rng(seed);
    auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    // Drawn at full size whatever `maxLeaves`, then trimmed: a seed gives the same shape in a quick
    // run, its hierarchies cut to their first leaves.
    const int most = 100000;
    Shape s;
    s.seed = seed;
    s.name = QStringLiteral("seed %1").arg(seed);
    const int dimensions = between(2, 7);
    const int time = between(0, 2);  // 0: declared a time dimension, 1: not declared, 2: absent
    s.measures = between(1, 4);
    if (time < 2) {
        static const char* const kinds[] = {"YM", "YQM", "YQMD", "YMD", "YQ"};
        const QString k = QLatin1String(kinds[between(0, 4)]);
        s.dimensions.push_back(timeDimension(2020, between(1, 4), k, time == 0));
        s.timeOrdered = chance(0.5);
    }
    while (static_cast<int>(s.dimensions.size()) < dimensions) {
        const int i = static_cast<int>(s.dimensions.size());
        const int levels = between(1, 5);
        const int leaves = static_cast<int>(std::lround(std::exp(std::uniform_real_distribution<double>(std::log(5.0), std::log(most))(rng))));
        const bool balanced = chance(0.5);
        // The levels stand under a level of one member, All, as the grids' other hierarchies take
        // their first top member.
        Shape::Dimension d;
        d.name = QStringLiteral("D%1").arg(i);
        d.levels << QStringLiteral("All");
        d.types << QString();
        for (int l = 0; l < levels; ++l) {
            d.levels << QStringLiteral("L%1").arg(l + 1);
            d.types << QString();
        }
        d.leafPaths = drawTree(QString(QChar(u'A' + i)), levels, std::max(5, leaves), balanced, rng);
        for (QStringList& path : d.leafPaths) path.prepend(QStringLiteral("All"));
        if (chance(0.5)) d.zipf = std::uniform_real_distribution<double>(0.8, 1.3)(rng);
        s.dimensions.push_back(std::move(d));
    }
    trim(s, maxLeaves);
    chooseGrids(s);
    s.description = describe(s);
    return s;
}

QString describe(const Shape& s) {
    QStringList parts;
    for (const Shape::Dimension& d : s.dimensions) {
        const std::vector<int> counts = countsByDepth(d);
        QStringList levels;
        for (int c : counts) levels << QString::number(c);
        QString what = QStringLiteral("%1 (%2%3)").arg(d.name, levels.join(QLatin1Char('/')), d.name == QLatin1String("Time") ? (d.time ? ", declared time" : ", not declared") : "");
        if (d.zipf > 0) what += QStringLiteral(" Zipf %1").arg(d.zipf, 0, 'f', 2);
        if (d.oneLeafShare > 0) what += QStringLiteral(" %1 % one leaf").arg(d.oneLeafShare * 100, 0, 'f', 0);
        parts << what;
    }
    return parts.join(QStringLiteral("; ")) + QStringLiteral("; %1 measure%2%3").arg(s.measures).arg(s.measures > 1 ? "s" : "").arg(s.timeOrdered ? "; facts in time order" : "");
}

std::vector<Shape> shapes(int maxLeaves) {
    std::vector<Shape> out;
    {
        Shape s;
        s.name = QStringLiteral("today");
        s.description = QStringLiteral("three dimensions of three levels (10 x 10 x 10 members each)");
        for (const char* d : {"DimA", "DimB", "DimC"})
            s.dimensions.push_back(treeDimension(QLatin1String(d), QLatin1String(d), {"L1", "L2", "L3"}, {10, 10, 10}));
        s.upper = {0, 1, 1, 1, 100, 2, 0, 3, 1};  // L2 by L2 within a member of L1; the summary by L2 of the third
        s.leaf = {0, 2, 1, 2, 100, -1, 0, 0, -1};
        out.push_back(std::move(s));
    }
    {
        Shape s;
        s.name = QStringLiteral("wide");
        s.description = QStringLiteral("four dimensions: 36 months; 5,000 items under 100 subcategories; 1,000 customers under 100 groups; 40 stores");
        s.dimensions.push_back(timeDimension(2021, 3, QStringLiteral("YQM"), true));
        s.dimensions.push_back(treeDimension("Product", "P", {"Category", "Subcategory", "Item"}, {10, 10, 50}));
        s.dimensions.push_back(treeDimension("Customer", "C", {"Region", "Group", "Customer"}, {10, 10, 10}));
        s.dimensions.push_back(treeDimension("Store", "S", {"Channel", "Store"}, {4, 10}));
        s.upper = {1, 1, 2, 1, 100, 0, 0, 1, 2};  // subcategories by groups, 2022; the summary by month
        s.leaf = {1, 2, 2, 2, 100, 0, 2, 14, -1};  // items by customers, one month
        out.push_back(std::move(s));
    }
    {
        Shape s;
        s.name = QStringLiteral("deep");
        s.description = QStringLiteral("a deep time hierarchy: years, quarters, months, 1,461 days (facts in day order); 2,000 items; 500 stores");
        s.dimensions.push_back(timeDimension(2020, 4, QStringLiteral("YQMD"), true));
        s.dimensions.push_back(treeDimension("Product", "P", {"Department", "Category", "Item"}, {10, 10, 20}));
        s.dimensions.push_back(treeDimension("Store", "S", {"Region", "District", "Store"}, {10, 10, 5}));
        s.timeOrdered = true;
        s.upper = {1, 1, 2, 1, 100, 0, 0, 2, 2};  // categories by districts, 2022; the summary by month
        s.leaf = {1, 2, 2, 2, 100, 0, 2, 30, -1};  // items by stores, one month of days
        out.push_back(std::move(s));
    }
    {
        Shape s;
        s.name = QStringLiteral("sales");
        s.description = QStringLiteral("Time by day (3 years); 5,000 items in 4 levels; 1,000 stores; 50 segments; facts uniform");
        s.dimensions.push_back(timeDimension(2021, 3, QStringLiteral("YQMD"), true));
        s.dimensions.push_back(treeDimension("Product", "P", {"Department", "Category", "Subcategory", "Item"}, {5, 10, 10, 10}));
        s.dimensions.push_back(treeDimension("Store", "S", {"Region", "District", "Store"}, {10, 10, 10}));
        s.dimensions.push_back(treeDimension("Segment", "G", {"Segment"}, {50}));
        s.upper = {1, 2, 2, 1, 100, 0, 0, 1, 2};  // subcategories by districts, 2022; the summary by month
        s.leaf = {1, 3, 2, 2, 100, 0, 2, 14, -1};  // items by stores, one month
        out.push_back(std::move(s));
    }
    {
        Shape s;
        s.name = QStringLiteral("orders");
        s.description = QStringLiteral("60,000 customers in 3 levels (Zipf); 8,000 SKUs (Zipf); Time by day (3 years); 7 channels; "
                                       "300 promotions (80 % one); 3 measures");
        s.dimensions.push_back(treeDimension("Customer", "C", {"Region", "Group", "Customer"}, {20, 30, 100}));
        s.dimensions.push_back(treeDimension("SKU", "K", {"Category", "SKU"}, {100, 80}));
        s.dimensions.push_back(timeDimension(2021, 3, QStringLiteral("YQMD"), true));
        s.dimensions.push_back(treeDimension("Channel", "H", {"Channel"}, {7}));
        s.dimensions.push_back(treeDimension("Promotion", "R", {"Promotion"}, {300}));
        s.dimensions[0].zipf = 1.0;
        s.dimensions[1].zipf = 1.0;
        s.dimensions[4].oneLeafShare = 0.8;
        s.measures = 3;
        s.upper = {0, 1, 1, 0, 100, 2, 0, 1, 2};  // customer groups by SKU categories, 2022; the summary by month
        s.leaf = {0, 2, 1, 1, 100, 2, 2, 14, -1};  // customers by SKUs, one month
        out.push_back(std::move(s));
    }
    for (Shape& s : out) trim(s, maxLeaves);
    for (uint64_t seed : keptSeeds()) {
        Shape s = drawShape(seed, maxLeaves);
        s.name = QStringLiteral("kept %1").arg(seed);
        out.push_back(std::move(s));
    }
    return out;
}

void makeCube(const Shape& shape, int64_t facts, const QString& folder, const QString& path) {
    olap::testing::CubeSpec spec;
    spec.name = QString(shape.name).replace(QLatin1Char(' '), QLatin1Char('_'));
    size_t widest = 0;
    for (const Shape::Dimension& d : shape.dimensions) {
        olap::testing::SpecDimension dim;
        dim.name = d.name;
        dim.time = d.time;
        for (int l = 0; l < d.levels.size(); ++l) dim.levels.push_back({d.levels[l], d.types[l]});
        for (const QStringList& leaf : d.leafPaths) {
            std::vector<olap::testing::SpecMember> row;
            for (const QString& key : leaf) row.push_back({key, key});
            dim.rows.push_back(std::move(row));
        }
        widest = std::max(widest, d.leafPaths.size());
        spec.dimensions.push_back(std::move(dim));
    }
    static const char* const names[] = {"Amount", "Units", "Cost", "Count"};
    for (int m = 0; m < shape.measures; ++m) spec.measures.push_back({QLatin1String(names[m]), QStringLiteral("SUM")});
    // A fact on every leaf, so that the build makes every member.
    for (size_t i = 0; i < widest; ++i) {
        olap::testing::SpecFact f;
        for (const Shape::Dimension& d : shape.dimensions) f.leaves << d.leafPaths[i % d.leafPaths.size()].back();
        f.values.assign(static_cast<size_t>(shape.measures), 1.0);
        spec.facts.push_back(std::move(f));
    }
    const QString built = spec.build(folder);

    CubeData cube = *CubeData::load(built);
    const int hierarchies = static_cast<int>(cube.hierarchies.size());
    std::vector<std::vector<int>> leaves(hierarchies);
    for (int h = 0; h < hierarchies; ++h)
        for (size_t m = 0; m < cube.hierarchies[h].members.size(); ++m)
            if (cube.hierarchies[h].members[m].childCount == 0) leaves[h].push_back(static_cast<int>(m));
    std::mt19937_64 rng(42 + shape.seed);
    std::uniform_real_distribution<double> value(0, 1000);
    const int rows = static_cast<int>(facts);
    cube.factCount = rows;
    for (int h = 0; h < hierarchies; ++h) {
        auto& column = cube.factMembers[h];
        column.resize(rows);
        const auto& l = leaves[h];
        const Shape::Dimension& d = shape.dimensions[h];
        const bool ordered = shape.timeOrdered && d.name == QLatin1String("Time");
        std::uniform_int_distribution<size_t> pick(0, l.size() - 1);
        std::uniform_real_distribution<double> share(0, 1);
        // A Zipf law over the leaves in a drawn order: the leaf of rank k is taken in proportion to
        // 1 / k^s.
        std::vector<int> ranked = l;
        std::shuffle(ranked.begin(), ranked.end(), rng);
        std::vector<double> cumulative;
        if (d.zipf > 0) {
            double total = 0;
            for (size_t k = 0; k < ranked.size(); ++k) cumulative.push_back(total += 1.0 / std::pow(static_cast<double>(k + 1), d.zipf));
            for (double& c : cumulative) c /= total;
        }
        for (int r = 0; r < rows; ++r) {
            if (ordered)
                column[r] = l[static_cast<size_t>(static_cast<double>(r) * l.size() / rows)];
            else if (d.zipf > 0)
                column[r] = ranked[std::min(ranked.size() - 1, static_cast<size_t>(std::lower_bound(cumulative.begin(), cumulative.end(), share(rng)) -
                                                                                   cumulative.begin()))];
            else if (d.oneLeafShare > 0 && share(rng) < d.oneLeafShare)
                column[r] = l.front();
            else
                column[r] = l[pick(rng)];
        }
    }
    for (size_t m = 0; m < cube.def.measures.size(); ++m) {
        cube.factValues[m].resize(rows);
        cube.factPresent[m].assign(rows, 1);
        for (int r = 0; r < rows; ++r) cube.factValues[m][r] = std::floor(value(rng) * 100) / 100;
    }
    QFile::remove(path);
    olap::writeCubeFile(path, cube);
}

namespace {

// `count` members drawn from `from`, in hierarchy order.
std::vector<int> drawSome(std::vector<int> from, size_t count, std::mt19937_64& rng) {
    std::shuffle(from.begin(), from.end(), rng);
    if (from.size() > count) from.resize(count);
    std::sort(from.begin(), from.end());
    return from;
}

std::vector<int> leavesOf(const CubeData& cube, int h) {
    std::vector<int> out;
    const auto& members = cube.hierarchies[h].members;
    for (size_t m = 0; m < members.size(); ++m)
        if (members[m].childCount == 0) out.push_back(static_cast<int>(m));
    return out;
}

int depthsOf(const CubeData& cube, int h) {
    int depths = 1;
    for (const olap::MemberData& m : cube.hierarchies[h].members) depths = std::max(depths, m.depth + 1);
    return depths;
}

}  // namespace

void addDrawnGrids(Shape& s, const CubeData& cube) {
    std::mt19937_64 rng(s.seed * 7919 + 17);
    const int count = static_cast<int>(cube.hierarchies.size());
    int time = -1;
    for (int h = 0; h < count; ++h)
        if (s.dimensions[h].name == QLatin1String("Time")) time = h;
    // The hierarchies by their leaves, the widest first.
    std::vector<int> byLeaves(count);
    for (int h = 0; h < count; ++h) byLeaves[h] = h;
    std::stable_sort(byLeaves.begin(), byLeaves.end(), [&](int a, int b) { return leavesOf(cube, a).size() > leavesOf(cube, b).size(); });

    {
        // A deep grid: members of every level of the deepest hierarchy (as a pivot table shows a
        // hierarchy drilled down), by the members of every level of another.
        std::vector<int> order(count);
        for (int h = 0; h < count; ++h) order[h] = h;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return depthsOf(cube, a) > depthsOf(cube, b); });
        auto mixed = [&](int h, size_t total) {
            const int depths = depthsOf(cube, h);
            std::vector<int> out;
            for (int d = 0; d < depths; ++d) {
                const std::vector<int> some = drawSome(membersAt(cube, h, d), std::max<size_t>(1, total / depths), rng);
                out.insert(out.end(), some.begin(), some.end());
            }
            std::sort(out.begin(), out.end());
            return out;
        };
        NamedGrid g{QStringLiteral("deep grid mixing levels"), {}};
        g.grid.rowHierarchy = order[0];
        g.grid.columnHierarchy = order[1];
        g.grid.rowMembers = mixed(order[0], 100);
        g.grid.columnMembers = mixed(order[1], 20);
        s.grids.push_back(std::move(g));
    }
    {
        // A scattered grid: a few hundred leaves drawn from each of the two widest hierarchies,
        // within a member of a level above Time's leaves (a quarter, where Time has quarters).
        std::vector<int> axes;
        for (int h : byLeaves)
            if (h != time) axes.push_back(h);
        if (axes.size() < 2) axes.push_back(time);
        NamedGrid g{QStringLiteral("scattered grid"), {}};
        g.grid.rowHierarchy = axes[0];
        g.grid.columnHierarchy = axes[1];
        g.grid.rowMembers = drawSome(leavesOf(cube, axes[0]), 300, rng);
        g.grid.columnMembers = drawSome(leavesOf(cube, axes[1]), 250, rng);
        if (time >= 0 && time != axes[0] && time != axes[1]) {
            const int depth = std::min(1, depthsOf(cube, time) - 1);
            const std::vector<int> at = membersAt(cube, time, depth);
            g.grid.sliceHierarchy = time;
            g.grid.sliceDepth = depth;
            g.grid.sliceMember = at[at.size() / 2];
        }
        s.grids.push_back(std::move(g));
    }
    {
        // A grid sliced on a rare member: the leaf with the fewest facts (but some) of a skewed
        // hierarchy (else of the last one), Time's months or another hierarchy's upper level by
        // a third's top level.
        int rare = count - 1;
        for (int h = 0; h < count; ++h)
            if (s.dimensions[h].zipf > 0 || s.dimensions[h].oneLeafShare > 0) rare = h;
        std::vector<int64_t> facts(cube.hierarchies[rare].members.size(), 0);
        for (int r = 0; r < cube.factCount; ++r) ++facts[cube.factMembers[rare][r]];
        int member = -1;
        for (int m : leavesOf(cube, rare))
            if (facts[m] > 0 && (member < 0 || facts[m] < facts[member])) member = m;
        std::vector<int> others;
        if (time >= 0 && time != rare) others.push_back(time);
        for (int h = 0; h < count; ++h)
            if (h != rare && h != time) others.push_back(h);
        NamedGrid g{QStringLiteral("grid sliced on a rare member"), {}};
        auto upperOf = [&](int h) {
            const int depths = depthsOf(cube, h);
            int depth = 0;
            for (int d = 0; d < depths - 1 || d == 0; ++d)
                if (membersAt(cube, h, d).size() <= 100) depth = d;
            std::vector<int> at = membersAt(cube, h, depth);
            if (at.size() > 100) at.resize(100);
            return at;
        };
        g.grid.rowHierarchy = others[0];
        g.grid.rowMembers = upperOf(others[0]);
        if (others.size() >= 2) {
            g.grid.columnHierarchy = others[1];
            g.grid.columnMembers = membersAt(cube, others[1], 0);
            if (g.grid.columnMembers.size() > 100) g.grid.columnMembers.resize(100);
            g.grid.sliceHierarchy = rare;
            g.grid.sliceDepth = cube.hierarchies[rare].members[member].depth;
            g.grid.sliceMember = member;
        } else {
            g.grid.columnHierarchy = rare;
            g.grid.columnMembers = {member};
        }
        s.grids.push_back(std::move(g));
    }
}

namespace {

std::vector<int> axisMembers(const CubeData& cube, int hierarchy, int depth, int count, const std::vector<int>& named) {
    if (!named.empty()) return named;
    std::vector<int> out = membersAt(cube, hierarchy, depth);
    if (static_cast<int>(out.size()) > count) out.resize(count);
    return out;
}

}  // namespace

std::vector<int> rowMembers(const CubeData& cube, const GridSpec& g) { return axisMembers(cube, g.rowHierarchy, g.rowDepth, g.count, g.rowMembers); }

std::vector<int> columnMembers(const CubeData& cube, const GridSpec& g) {
    return axisMembers(cube, g.columnHierarchy, g.columnDepth, g.count, g.columnMembers);
}

int sliceMember(const CubeData& cube, const GridSpec& g) {
    if (g.sliceHierarchy < 0) return -1;
    return g.sliceMember >= 0 ? g.sliceMember : membersAt(cube, g.sliceHierarchy, g.sliceDepth)[g.sliceIndex];
}

std::vector<int> membersAt(const CubeData& cube, int hierarchy, int depth) {
    std::vector<int> out;
    const auto& depths = cube.depths(hierarchy);
    out.reserve(size_t(cube.membersAtDepth(hierarchy, depth)));
    for (size_t m = 0; m < depths.size(); ++m)
        if (depths[m] == depth) out.push_back(static_cast<int>(m));
    return out;
}

QString uniqueName(const CubeData& cube, int hierarchy, int member) {
    const auto& members = cube.hierarchies[hierarchy].members;
    QStringList path;
    for (int m = member; m >= 0; m = members[m].parent) path.prepend(QLatin1Char('[') + members[m].name + QLatin1Char(']'));
    return QLatin1Char('[') + cube.def.dimensions[cube.hierarchies[hierarchy].dimension].name + QStringLiteral("].") + path.join(QLatin1Char('.'));
}

}  // namespace vt::bench::server
