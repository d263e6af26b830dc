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

// Years, quarters, months (and days) of a calendar from `first` for `years` years.
std::vector<QStringList> calendar(int first, int years, bool days) {
    std::vector<QStringList> out;
    for (QDate d(first, 1, 1); d.year() < first + years; d = days ? d.addDays(1) : d.addMonths(1)) {
        QStringList path{QString::number(d.year()), QStringLiteral("%1Q%2").arg(d.year()).arg((d.month() + 2) / 3),
                         d.toString(QStringLiteral("yyyy-MM"))};
        if (days) path << d.toString(Qt::ISODate);
        out.push_back(path);
    }
    return out;
}

}  // namespace

std::vector<Shape> shapes() {
    std::vector<Shape> out;
    {
        Shape s;
        s.name = QStringLiteral("today");
        s.description = QStringLiteral("three dimensions of three levels (10 x 10 x 10 members each)");
        for (const char* d : {"DimA", "DimB", "DimC"})
            s.dimensions.push_back({QLatin1String(d), false, {"L1", "L2", "L3"}, {"", "", ""}, tree(QLatin1String(d), {10, 10, 10})});
        s.upper = {0, 1, 1, 1, 100, 2, 0, 3, 1};  // L2 by L2 within a member of L1; the summary by L2 of the third
        s.leaf = {0, 2, 1, 2, 100, -1, 0, 0, -1};
        out.push_back(std::move(s));
    }
    {
        Shape s;
        s.name = QStringLiteral("wide");
        s.description = QStringLiteral("four dimensions: 36 months; 5,000 items under 100 subcategories; 1,000 customers under 100 groups; 40 stores");
        s.dimensions.push_back({"Time", true, {"Year", "Quarter", "Month"}, {"YEAR", "QUARTER", "MONTH"}, calendar(2021, 3, false)});
        s.dimensions.push_back({"Product", false, {"Category", "Subcategory", "Item"}, {"", "", ""}, tree("P", {10, 10, 50})});
        s.dimensions.push_back({"Customer", false, {"Region", "Group", "Customer"}, {"", "", ""}, tree("C", {10, 10, 10})});
        s.dimensions.push_back({"Store", false, {"Channel", "Store"}, {"", ""}, tree("S", {4, 10})});
        s.upper = {1, 1, 2, 1, 100, 0, 0, 1, 2};  // subcategories by groups, 2022; the summary by month
        s.leaf = {1, 2, 2, 2, 100, 0, 2, 14, -1};  // items by customers, one month
        out.push_back(std::move(s));
    }
    {
        Shape s;
        s.name = QStringLiteral("deep");
        s.description = QStringLiteral("a deep time hierarchy: years, quarters, months, 1,461 days (facts in day order); 2,000 items; 500 stores");
        s.dimensions.push_back({"Time", true, {"Year", "Quarter", "Month", "Day"}, {"YEAR", "QUARTER", "MONTH", "DAY"}, calendar(2020, 4, true)});
        s.dimensions.push_back({"Product", false, {"Department", "Category", "Item"}, {"", "", ""}, tree("P", {10, 10, 20})});
        s.dimensions.push_back({"Store", false, {"Region", "District", "Store"}, {"", "", ""}, tree("S", {10, 10, 5})});
        s.timeOrdered = true;
        s.upper = {1, 1, 2, 1, 100, 0, 0, 2, 2};  // categories by districts, 2022; the summary by month
        s.leaf = {1, 2, 2, 2, 100, 0, 2, 30, -1};  // items by stores, one month of days
        out.push_back(std::move(s));
    }
    return out;
}

void makeCube(const Shape& shape, int64_t facts, const QString& folder, const QString& path) {
    olap::testing::CubeSpec spec;
    spec.name = shape.name;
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
    spec.measures = {{"Amount", "SUM"}, {"Units", "SUM"}};
    // A fact on every leaf, so that the build makes every member.
    for (size_t i = 0; i < widest; ++i) {
        olap::testing::SpecFact f;
        for (const Shape::Dimension& d : shape.dimensions) f.leaves << d.leafPaths[i % d.leafPaths.size()].back();
        f.values = {1.0, 1.0};
        spec.facts.push_back(std::move(f));
    }
    const QString built = spec.build(folder);

    CubeData cube = *CubeData::load(built);
    const int hierarchies = static_cast<int>(cube.hierarchies.size());
    std::vector<std::vector<int>> leaves(hierarchies);
    for (int h = 0; h < hierarchies; ++h)
        for (size_t m = 0; m < cube.hierarchies[h].members.size(); ++m)
            if (cube.hierarchies[h].members[m].children.empty()) leaves[h].push_back(static_cast<int>(m));
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> value(0, 1000);
    const int rows = static_cast<int>(facts);
    cube.factCount = rows;
    for (int h = 0; h < hierarchies; ++h) {
        auto& column = cube.factMembers[h];
        column.resize(rows);
        const auto& l = leaves[h];
        const bool ordered = shape.timeOrdered && shape.dimensions[h].time;
        std::uniform_int_distribution<size_t> pick(0, l.size() - 1);
        for (int r = 0; r < rows; ++r) column[r] = ordered ? l[static_cast<size_t>(static_cast<double>(r) * l.size() / rows)] : l[pick(rng)];
    }
    for (size_t m = 0; m < cube.def.measures.size(); ++m) {
        cube.factValues[m].resize(rows);
        cube.factPresent[m].assign(rows, 1);
        for (int r = 0; r < rows; ++r) cube.factValues[m][r] = std::floor(value(rng) * 100) / 100;
    }
    QFile::remove(path);
    olap::writeCubeFile(path, cube);
}

std::vector<int> membersAt(const CubeData& cube, int hierarchy, int depth) {
    std::vector<int> out;
    const auto& members = cube.hierarchies[hierarchy].members;
    for (size_t m = 0; m < members.size(); ++m)
        if (members[m].depth == depth) out.push_back(static_cast<int>(m));
    return out;
}

QString uniqueName(const CubeData& cube, int hierarchy, int member) {
    const auto& members = cube.hierarchies[hierarchy].members;
    QStringList path;
    for (int m = member; m >= 0; m = members[m].parent) path.prepend(QLatin1Char('[') + members[m].name + QLatin1Char(']'));
    return QLatin1Char('[') + cube.def.dimensions[cube.hierarchies[hierarchy].dimension].name + QStringLiteral("].") + path.join(QLatin1Char('.'));
}

}  // namespace vt::bench::server
