// Cells of a server cube read ahead more than once on the same open cube: the cells read before
// stay, and where a cell is read again, the figure just read stands, whichever table is larger.

#include "olap/cube_data.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>

using namespace vt::olap;

namespace {

// A server whose one hierarchy has top members 0 to 3, each with a figure the test changes, as
// other people's commits change them between two reads.
class FiguresServer : public FactServer {
public:
    std::map<int, double> figures;
    mutable int calls = 0;

    Rows aggregate(const std::vector<Part>& parts) const override {
        ++calls;
        Rows rows(1, 1);
        const int64_t one = 1;
        for (const auto& [rank, figure] : figures) {
            const std::vector<int>& asked = parts.at(0).ranks;
            if (!asked.empty() && std::find(asked.begin(), asked.end(), rank) == asked.end()) continue;
            rows.add(&rank, 1, &figure, &one);
        }
        return rows;
    }
};

std::shared_ptr<CubeData> cubeOver(std::shared_ptr<FiguresServer> server) {
    auto cube = std::make_shared<CubeData>();
    cube->def.measures.push_back(MeasureDef{QStringLiteral("Amount"), AggregateFunction::Sum, QString(), QString(), false});
    HierarchyData h;
    for (int m = 0; m < 4; ++m) {
        h.members.push_back(MemberData{QString::number(m), QString::number(m)});
        h.roots.push_back(m);
    }
    cube->hierarchies.push_back(h);
    cube->factMembers.assign(1, {});
    cube->factServer = std::move(server);
    cube->prepare();
    return cube;
}

std::vector<std::vector<CellMember>> cellsOf(std::initializer_list<int> members) {
    std::vector<std::vector<CellMember>> out;
    for (int m : members) out.push_back({CellMember{0, m}});
    return out;
}

TEST(ReadAhead, CellsReadBeforeStayAndTheFigureJustReadStands) {
    auto server = std::make_shared<FiguresServer>();
    server->figures = {{0, 10}, {1, 11}, {2, 12}, {3, 13}};
    const auto cube = cubeOver(server);
    const auto figure = [&](int m) { return cube->value(cellsOf({m}).front(), 0); };

    cube->prefetch(cellsOf({0, 1, 2}));
    EXPECT_EQ(server->calls, 1);
    EXPECT_EQ(figure(0), 10);

    // One cell read again, into the larger table of the cells read before.
    server->figures[1] = 99;
    server->figures[0] = 50;
    cube->prefetch(cellsOf({1}));
    EXPECT_EQ(server->calls, 2);
    EXPECT_EQ(figure(1), 99);
    EXPECT_EQ(figure(0), 10);  // not read again: the figure read before
    EXPECT_EQ(figure(2), 12);

    // More cells read than before: the cells read before go into the new table.
    server->figures[0] = 55;
    server->figures[2] = 77;
    cube->prefetch(cellsOf({0, 2, 3}));
    EXPECT_EQ(server->calls, 3);
    for (const auto& [m, expected] : std::map<int, double>{{0, 55}, {1, 99}, {2, 77}, {3, 13}}) EXPECT_EQ(figure(m), expected) << m;
    EXPECT_EQ(server->calls, 3);  // every figure from the cells read ahead
}

// Cells read ahead without facts are known to be empty: reading them asks the server nothing
// more. A cell that had facts and has none at a later read reads empty from then on, whichever
// of the two tables takes the other's cells.
TEST(ReadAhead, CellsReadWithoutFactsStayEmptyWithoutAnotherRead) {
    auto server = std::make_shared<FiguresServer>();
    server->figures = {{0, 10}, {2, 12}};
    const auto cube = cubeOver(server);
    const auto figure = [&](int m) { return cube->value(cellsOf({m}).front(), 0); };

    cube->prefetch(cellsOf({0, 1, 2}));
    EXPECT_EQ(figure(1), std::nullopt);
    EXPECT_EQ(figure(0), 10);
    EXPECT_EQ(figure(2), 12);
    EXPECT_EQ(server->calls, 1);

    // Read again into the larger table of the cells read before: its figure for 0 goes.
    server->figures.erase(0);
    cube->prefetch(cellsOf({0}));
    EXPECT_EQ(server->calls, 2);
    EXPECT_EQ(figure(0), std::nullopt);
    EXPECT_EQ(figure(2), 12);

    // The cells read before go into the new table, but for those it read without facts.
    server->figures = {{1, 5}, {3, 13}};
    cube->prefetch(cellsOf({1, 2, 3}));
    EXPECT_EQ(server->calls, 3);
    for (const auto& [m, expected] : std::map<int, std::optional<double>>{{0, std::nullopt}, {1, 5}, {2, std::nullopt}, {3, 13}})
        EXPECT_EQ(figure(m), expected) << m;
    EXPECT_EQ(server->calls, 3);
}

}  // namespace
