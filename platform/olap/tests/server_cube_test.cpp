// Cubes on a PostgreSQL server: published, listed, read with the same figures as the local cube
// they were published from, written back by several connections at once, and the refusals and
// failures a person meets (unknown server, read-only cube, hostile names, the server going away).

#include "olap/testing/eval_fixture.h"
#include "olap/testing/fact_fixture.h"
#include "olap/adomd_cellset.h"
#include "olap/cell_grid.h"
#include "olap/ado_connection.h"
#include "olap/connection_string.h"
#include "olap/definition_cache.h"
#include "olap/definition_read_ahead.h"
#include "olap/fact_aggregates.h"
#include "olap/pg_connection.h"
#include "olap/query_text.h"
#include "olap/server_catalog.h"
#include "olap/server_cube.h"
#include "olap/server_cube_objects.h"
#include "olap/server_schema.h"
#include "olap/writeback.h"
#include "olap/testing/pg_cut_proxy.h"
#include "olap/testing/pg_test_server.h"
#include "runtime/testing/point_watch.h"

#include "olap/testing/cube_spec.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <thread>

using namespace vt;
using namespace vt::olap;
using namespace vt::olap::testing;

namespace {

using P = PlanCube;

class ServerCubeTest : public EvalTest {
protected:
    void SetUp() override {
        EvalTest::SetUp();
        catalog = testCatalog();
    }

    KSessionRef serverSession(const QString& cat) {
        auto cn = std::make_shared<KConnection>();
        cn->connect(QStringLiteral("MSOLAP.2"), testServer());
        const KCatalogRef c = cn->catalogs().find(cat);
        EXPECT_TRUE(c) << cat.toStdString();
        if (!c) return nullptr;
        const KCubeRef cube = c->cubes().find(QStringLiteral("Plan"));
        EXPECT_TRUE(cube);
        return cube ? cube->session() : nullptr;
    }

    // A cube file built from a spec in a folder of its own, opened as a local cube.
    struct LocalCube {
        explicit LocalCube(const CubeSpec& spec) : file(spec.build(folder.path())), session(openSession(file)) {}
        KCubeCore& core() const { return *session->core(); }
        const QTemporaryDir folder;
        const QString file;
        const KSessionRef session;
    };

    std::shared_ptr<Connection> adoServer(const QString& user) const {
        auto cn = std::make_shared<Connection>();
        cn->Open(QStringLiteral("Location=") + connectionValue(testServer()) + QStringLiteral(";Provider=MSOLAP.2;User ID=") + connectionValue(user) +
                 QStringLiteral(";Initial Catalog=") + connectionValue(catalog));
        return cn;
    }

    static Variant valueOn(const std::shared_ptr<Connection>& cn, const QString& time, const QString& product) {
        Cellset cs;
        cs.Open(buildQueryText("Plan", {{P::measure("Sales")}}, {{time}}, {product, P::scenario("Actual")}), cn);
        return cs.Item(0, 0)->Value();
    }

    static QString update(const QString& tuple, double value) {
        return QStringLiteral("UPDATE CUBE [Plan]\r\n   SET (%1, [Scenario].[Actual], [Measures].[Sales]) = %2\r\n   USE_EQUAL_ALLOCATION")
            .arg(tuple)
            .arg(value);
    }

    QString catalog;
};

// The cube of the catalog as the server lists it.
ServerCubeEntry listedIn(PgConnection& pg, const QString& catalog) {
    ServerCubeEntry entry;
    for (const ServerCubeEntry& e : listServerCubes(pg))
        if (e.catalog == catalog) entry = e;
    return entry;
}

// Whether every cell reads from the server as from the local cube, status and figure; the first that
// does not is named. `values` counts the cells that hold a value.
::testing::AssertionResult readAsLocal(KCubeCore& local, KCubeCore& remote, const std::vector<std::vector<MemberId>>& cells, int* values = nullptr) {
    for (size_t i = 0; i < cells.size(); ++i) {
        const CellValue expected = evaluateCell(local, cells[i]), got = evaluateCell(remote, cells[i]);
        if (values) *values += expected.status == CellValue::Value;
        if (expected.status != got.status || std::fabs(expected.number - got.number) > 1e-9 * std::max(1.0, std::fabs(expected.number)))
            return ::testing::AssertionFailure() << "cell " << i << " of " << cells.size() << ": " << expected.number << " (status "
                                                 << int(expected.status) << ") in the local cube, " << got.number << " (status " << int(got.status)
                                                 << ") from the server";
    }
    return ::testing::AssertionSuccess();
}

// Scans of the cube's tables whose names after "cube_<id>_" match `tables` ("facts_p[0-9]+": the
// facts' partitions, "a[0-9]+": the aggregations), as the server counts them once the reading
// connection has flushed its counts.
int64_t tableScans(PgConnection& pg, const ServerCubeEntry& entry, const QString& tables) {
    pg.exec("SELECT pg_stat_force_next_flush()", QStringLiteral("statistics"));
    const QString pattern = QStringLiteral("^cube_%1_%2$").arg(entry.id).arg(tables);
    const PgResult r = pg.exec("SELECT coalesce(sum(seq_scan + coalesce(idx_scan, 0)), 0), count(*) FROM pg_stat_user_tables "
                               "WHERE schemaname = $1 AND relname ~ $2",
                               {QStringLiteral("vantrel_catalog_%1").arg(entry.catalogId), pattern}, QStringLiteral("scans"));
    EXPECT_GT(r.integer(0, 1), 0) << pattern.toStdString();
    return r.integer(0, 0);
}

// Every member of every hierarchy with every measure, stored and calculated, reads on the server as
// it reads in the local cube: the server's sums, calculated members and cell calculations together.
TEST_F(ServerCubeTest, EveryCellReadsAsInTheLocalCube) {
    publishToServer(cubePath, testServer(), catalog, false);
    const KSessionRef server = serverSession(catalog);
    ASSERT_TRUE(server);
    KCubeCore& local = *session->core();
    KCubeCore& remote = *server->core();
    ASSERT_EQ(remote.data().factCount, 0) << "the facts stay on the server";
    const CubeData& data = local.data();
    ASSERT_EQ(data.hierarchies.size(), 3u);
    std::vector<MemberId> measures;
    for (size_t m = 0; m < data.def.measures.size(); ++m) measures.push_back(MemberId{MemberId::Measure, -1, int(m)});
    for (size_t m = 0; m < data.def.calculatedMembers.size(); ++m) measures.push_back(MemberId{MemberId::Calculated, -1, int(m)});
    int compared = 0, withValue = 0;
    for (size_t t = 0; t < data.hierarchies[0].members.size(); ++t)
        for (size_t p = 0; p < data.hierarchies[1].members.size(); ++p)
            for (size_t s = 0; s < data.hierarchies[2].members.size(); ++s)
                for (const MemberId& measure : measures) {
                    const std::vector<MemberId> cell{MemberId{MemberId::Regular, 0, int(t)}, MemberId{MemberId::Regular, 1, int(p)},
                                                     MemberId{MemberId::Regular, 2, int(s)}, measure};
                    const CellValue a = evaluateCell(local, cell);
                    const CellValue b = evaluateCell(remote, cell);
                    ++compared;
                    withValue += a.status == CellValue::Value;
                    ASSERT_EQ(a.status, b.status) << t << "/" << p << "/" << s;
                    ASSERT_EQ(a.text, b.text);
                    ASSERT_NEAR(a.number, b.number, 1e-9 * std::max(1.0, std::fabs(a.number))) << t << "/" << p << "/" << s;
                }
    EXPECT_GT(withValue, compared / 2);
    // The grid of a cell set is read ahead in one request per level combination.
    auto ado = adoServer(QStringLiteral("ann"));
    const double q1 = *fruitSales(P::months(0, 0));
    EXPECT_NEAR(valueOn(ado, P::quarter(0, 0), P::category(0)).toDouble(), q1, 1e-9);
}

// A cube published with every aggregation its shape allows and partitions of a few facts: grids of
// every combination of depths, each of every member, of every other one and of the first and last,
// read ahead on a fresh open of the cube, show the local cube's figures. So every table answers,
// narrowed by members of its own depth, by members above it, and by ranges that hold members the
// grid does not show.
TEST_F(ServerCubeTest, GridsReadAsInTheLocalCubeFromEveryTable) {
    CubeTables made;
    publishToServer(cubePath, testServer(), catalog, false, {}, &made, TableLayout{100.0, 8});
    EXPECT_GE(made.aggregations.size(), 4u);
    auto pg = PgConnection::open(testServer());
    ServerCubeEntry entry = listedIn(*pg, catalog);
    ASSERT_EQ(entry.aggregations.size(), made.aggregations.size());
    const PgResult partitions = pg->exec("SELECT count(*) FROM pg_inherits WHERE inhparent = $1::regclass",
                                         {QString::fromUtf8(cubeTableName(entry.catalogId, entry.id, QStringLiteral("facts")))}, QStringLiteral("partitions"));
    EXPECT_GT(partitions.integer(0, 0), 4);

    KCubeCore& local = *session->core();
    const CubeData& data = local.data();
    auto membersAt = [&](int h, int depth) {
        std::vector<int> out;
        for (size_t m = 0; m < data.hierarchies[h].members.size(); ++m)
            if (data.hierarchies[h].members[m].depth == depth) out.push_back(int(m));
        return out;
    };
    auto depthsOf = [&](int h) {
        int depths = 0;
        for (const MemberData& m : data.hierarchies[h].members) depths = std::max(depths, m.depth + 1);
        return depths;
    };
    auto pick = [](const std::vector<int>& all, int way) {
        std::vector<int> out;
        for (size_t i = 0; i < all.size(); ++i)
            if (way == 0 || (way == 1 && i % 2 == 1) || (way == 2 && (i == 0 || i + 1 == all.size()))) out.push_back(all[i]);
        return out;
    };
    ASSERT_EQ(data.hierarchies.size(), 3u);
    int compared = 0;
    for (int d0 = 0; d0 < depthsOf(0); ++d0)
        for (int d1 = 0; d1 < depthsOf(1); ++d1)
            for (int d2 = 0; d2 < depthsOf(2); ++d2)
                for (int way = 0; way < 3; ++way) {
                    auto remote = KCubeCore::over(openServerCube(pg, entry), QString());
                    std::vector<std::vector<MemberId>> cells;
                    for (int a : pick(membersAt(0, d0), way))
                        for (int b : pick(membersAt(1, d1), way))
                            for (int c : pick(membersAt(2, d2), way))
                                for (size_t m = 0; m < data.def.measures.size(); ++m)
                                    cells.push_back({MemberId{MemberId::Regular, 0, a}, MemberId{MemberId::Regular, 1, b},
                                                     MemberId{MemberId::Regular, 2, c}, MemberId{MemberId::Measure, -1, int(m)}});
                    prefetchCells(*remote, cells);
                    for (const auto& cell : cells) {
                        const CellValue expected = evaluateCell(local, cell);
                        const CellValue got = evaluateCell(*remote, cell);
                        ++compared;
                        ASSERT_EQ(expected.status, got.status) << d0 << d1 << d2 << " way " << way;
                        ASSERT_NEAR(expected.number, got.number, 1e-9 * std::max(1.0, std::fabs(expected.number))) << d0 << d1 << d2 << " way " << way;
                    }
                }
    EXPECT_GT(compared, 1000);
    // Cells scattered over many members, read ahead together (as a commit's cells are): each
    // combination of depths, on a fresh open, shows the local cube's figures.
    for (int d0 = 0; d0 < depthsOf(0); ++d0)
        for (int d1 = 0; d1 < depthsOf(1); ++d1)
            for (int d2 = 0; d2 < depthsOf(2); ++d2) {
                const std::vector<int> as = membersAt(0, d0), bs = membersAt(1, d1), cs = membersAt(2, d2);
                const size_t count = std::max({as.size(), bs.size(), cs.size()});
                auto remote = KCubeCore::over(openServerCube(pg, entry), QString());
                std::vector<std::vector<MemberId>> cells;
                for (size_t i = 0; i < count; ++i)
                    cells.push_back({MemberId{MemberId::Regular, 0, as[i % as.size()]}, MemberId{MemberId::Regular, 1, bs[(3 * i + 1) % bs.size()]},
                                     MemberId{MemberId::Regular, 2, cs[(5 * i + 2) % cs.size()]}, MemberId{MemberId::Measure, -1, 0}});
                prefetchCells(*remote, cells);
                ASSERT_TRUE(readAsLocal(local, *remote, cells)) << d0 << d1 << d2;
            }
    // Cells read one at a time, each from the one partition that holds it.
    auto remote = KCubeCore::over(openServerCube(pg, entry), QString());
    for (int a : membersAt(0, depthsOf(0) - 1))
        for (int b : membersAt(1, depthsOf(1) - 1))
            for (int c : membersAt(2, depthsOf(2) - 1)) {
                const std::vector<MemberId> cell{MemberId{MemberId::Regular, 0, a}, MemberId{MemberId::Regular, 1, b}, MemberId{MemberId::Regular, 2, c},
                                                 MemberId{MemberId::Measure, -1, 0}};
                prefetchCells(*remote, {cell});
                const CellValue expected = evaluateCell(local, cell), got = evaluateCell(*remote, cell);
                ASSERT_EQ(expected.status, got.status) << a << "/" << b << "/" << c;
                ASSERT_NEAR(expected.number, got.number, 1e-9 * std::max(1.0, std::fabs(expected.number))) << a << "/" << b << "/" << c;
            }
    // Grids as a cell set reads them, columns by rows, on a fresh open: columns of the first and
    // third hierarchies mixing their levels, rows of every member of the second (a measure of
    // their own on some), read ahead as the product of the two.
    for (int d2 = 0; d2 < depthsOf(2); ++d2) {
        auto grids = KCubeCore::over(openServerCube(pg, entry), QString());
        std::vector<std::vector<MemberId>> columns, rows;
        for (size_t a = 0; a < data.hierarchies[0].members.size(); a += 2)
            for (int c : pick(membersAt(2, d2), 2))
                columns.push_back({MemberId{MemberId::Regular, 0, int(a)}, MemberId{MemberId::Regular, 2, c}});
        for (size_t b = 0; b < data.hierarchies[1].members.size(); ++b) {
            rows.push_back({MemberId{MemberId::Regular, 1, int(b)}});
            if (b % 3 == 1) rows.back().push_back(MemberId{MemberId::Measure, -1, int(data.def.measures.size()) - 1});
        }
        CellGrid grid(*grids, {MemberId{MemberId::Measure, -1, 0}}, columns, rows);
        grid.readAhead();
        int withValue = 0;
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < columns.size(); ++c) {
                const CellValue expected = evaluateCell(local, grid.coordinate(c, r)), got = grid.value(c, r);
                withValue += expected.status == CellValue::Value;
                ASSERT_EQ(expected.status, got.status) << d2 << ": " << c << "," << r;
                ASSERT_NEAR(expected.number, got.number, 1e-9 * std::max(1.0, std::fabs(expected.number))) << d2 << ": " << c << "," << r;
            }
        EXPECT_GT(withValue, 0) << d2;
    }
}

// A parent-child hierarchy whose parents hold facts of their own (Assets, Liabilities): grids of
// every pair of depths, each of every member, of every other one and of each member alone, with the
// parents' data members (their own facts without their children's), read ahead from every table on
// a fresh open, show the local cube's figures.
TEST_F(ServerCubeTest, AParentChildHierarchyReadsItsParentsAndTheirDataMembersAsTheLocalCube) {
    const FactFixture fx = FactFixture::create(QStringLiteral("ParentChildOnTheServer"));
    {
        Connection cn;
        cn.Open(fx.connectionString());
    }
    CubeTables made;
    publishToServer(fx.cubePath, testServer(), catalog, false, {}, &made, TableLayout{100.0, 2});
    EXPECT_GE(made.aggregations.size(), 2u);
    auto pg = PgConnection::open(testServer());
    ServerCubeEntry entry = listedIn(*pg, catalog);
    ASSERT_GT(entry.id, 0);

    auto local = KCubeCore::over(CubeData::load(fx.cubePath), fx.cubePath);
    const CubeData& data = local->data();
    ASSERT_EQ(data.hierarchies.size(), 3u);
    // Per hierarchy and depth, its members as grids ask them: regular ones, and the data member of
    // each parent (its own facts, if any).
    auto idsAt = [&](int h, int depth) {
        std::vector<MemberId> out;
        const HierarchyData& hierarchy = data.hierarchies[h];
        for (size_t m = 0; m < hierarchy.members.size(); ++m) {
            if (hierarchy.members[m].depth != depth) continue;
            out.push_back(MemberId{MemberId::Regular, h, int(m)});
            if (hierarchy.members[m].childCount != 0) out.push_back(MemberId{MemberId::Data, h, int(m)});
        }
        return out;
    };
    auto depthsOf = [&](int h) {
        int depths = 0;
        for (const MemberData& m : data.hierarchies[h].members) depths = std::max(depths, m.depth + 1);
        return depths;
    };
    int compared = 0, dataMembers = 0;
    const int accounts = 2;
    for (int other = 0; other < 2; ++other)
        for (int da = 0; da < depthsOf(accounts); ++da)
            for (int d = 0; d < depthsOf(other); ++d)
                for (int way = 0; way < 3; ++way) {
                    const std::vector<MemberId> as = idsAt(accounts, da), os = idsAt(other, d);
                    auto remote = KCubeCore::over(openServerCube(pg, entry), QString());
                    std::vector<std::vector<MemberId>> cells;
                    for (size_t i = 0; i < as.size(); ++i)
                        for (size_t j = 0; j < os.size(); ++j) {
                            if ((way == 1 && (i + j) % 2 == 0) || (way == 2 && i != j % as.size())) continue;
                            std::vector<MemberId> cell(3, MemberId{MemberId::Regular, 0, 0});
                            for (int h = 0; h < 3; ++h) cell[h] = MemberId{MemberId::Regular, h, data.hierarchies[h].roots.front()};
                            cell[accounts] = as[i];
                            cell[other] = os[j];
                            cell.push_back(MemberId{MemberId::Measure, -1, 0});
                            cells.push_back(std::move(cell));
                        }
                    prefetchCells(*remote, cells);
                    for (const auto& cell : cells) {
                        const CellValue expected = evaluateCell(*local, cell), got = evaluateCell(*remote, cell);
                        ++compared;
                        dataMembers += cell[accounts].kind == MemberId::Data;
                        ASSERT_EQ(expected.status, got.status) << other << "/" << da << "/" << d << " way " << way;
                        ASSERT_NEAR(expected.number, got.number, 1e-9 * std::max(1.0, std::fabs(expected.number))) << other << "/" << da << "/" << d;
                    }
                }
    EXPECT_GT(compared, 50);
    EXPECT_GT(dataMembers, 4);
}

// Published with units of a single fact, the facts of a crowded pair of members (the first two of
// the fact order) are sorted in runs on disk and merged: every partition holds its facts in the
// fact order, the partitions follow one another in it, and together they hold exactly the cube's
// facts.
TEST_F(ServerCubeTest, FactsOfCrowdedMembersArePublishedWholeAndInOrder) {
    CubeSpec spec;
    spec.name = QStringLiteral("Crowded");
    const std::vector<std::pair<QString, int>> dimensions = {{"Day", 20}, {"Customer", 10}, {"Item", 6}, {"Region", 4}};
    for (const auto& [name, leaves] : dimensions) {
        SpecDimension d{name, false, {{name, ""}}, {}};
        for (int i = 0; i < leaves; ++i) d.rows.push_back({{name + QString::number(i), ""}});
        spec.dimensions.push_back(d);
    }
    spec.measures = {{"Amount", "SUM"}, {"Units", "SUM"}};
    auto fact = [&](int day, int customer, int item, int region, double amount) {
        SpecFact f;
        f.leaves = {QStringLiteral("Day%1").arg(day), QStringLiteral("Customer%1").arg(customer), QStringLiteral("Item%1").arg(item),
                    QStringLiteral("Region%1").arg(region)};
        f.values = {amount, region == 1 ? std::nullopt : std::optional<double>(item)};
        spec.facts.push_back(f);
    };
    for (int i = 0; i < 20; ++i) fact(i, i % 10, i % 6, i % 4, i);  // every member
    for (int item = 0; item < 6; ++item)
        for (int region = 0; region < 4; ++region) fact(3, 7, item, region, 100 + 10 * item + region);  // one pair holds most facts
    const QTemporaryDir folder;
    const QString cubeFile = spec.build(folder.path());
    const auto cube = CubeData::load(cubeFile);
    const CubeData& data = *cube;
    const std::vector<int> order = factOrder(data);
    ASSERT_EQ(order.size(), 4u);

    publishToServer(cubeFile, testServer(), catalog, false, {}, nullptr, TableLayout{0.1, 8, 1});
    auto pg = PgConnection::open(testServer());
    ServerCubeEntry entry = listedIn(*pg, catalog);
    const int hierarchies = static_cast<int>(data.hierarchies.size()), measures = static_cast<int>(data.def.measures.size());
    QByteArray columns;
    for (int h = 0; h < hierarchies; ++h) columns += "h" + QByteArray::number(h) + ", ";
    for (int m = 0; m < measures; ++m) columns += "m" + QByteArray::number(m) + (m + 1 < measures ? ", " : "");
    const PgResult partitions = pg->exec("SELECT count(*) FROM pg_inherits WHERE inhparent = $1::regclass",
                                         {QString::fromUtf8(cubeTableName(entry.catalogId, entry.id, QStringLiteral("facts")))}, QStringLiteral("partitions"));
    ASSERT_GT(partitions.integer(0, 0), 1);

    using Row = std::pair<std::vector<int>, std::vector<QString>>;  // members in the fact order, measures as text
    auto rowOf = [&](const std::vector<int>& byHierarchy, const std::vector<QString>& values) {
        Row row;
        for (int h : order) row.first.push_back(byHierarchy[h]);
        row.second = values;
        return row;
    };
    std::vector<Row> stored;
    for (int p = 0; p < partitions.integer(0, 0); ++p) {
        const PgResult rows = pg->exec("SELECT " + columns + " FROM " + cubeTableName(entry.catalogId, entry.id, QStringLiteral("facts_p%1").arg(p)) + " ORDER BY ctid",
                                       QStringLiteral("facts"));
        for (int r = 0; r < rows.rows(); ++r) {
            std::vector<int> members;
            std::vector<QString> values;
            for (int h = 0; h < hierarchies; ++h) members.push_back(static_cast<int>(rows.integer(r, h)));
            for (int m = 0; m < measures; ++m) values.push_back(rows.isNull(r, hierarchies + m) ? QStringLiteral("null") : QString::number(rows.number(r, hierarchies + m), 'g', 17));
            stored.push_back(rowOf(members, values));
            if (stored.size() > 1) ASSERT_LE(stored[stored.size() - 2].first, stored.back().first) << "partition " << p << " row " << r;
        }
    }
    std::vector<Row> local;
    for (int r = 0; r < data.factCount; ++r) {
        std::vector<int> members;
        std::vector<QString> values;
        for (int h = 0; h < hierarchies; ++h) members.push_back(data.factMembers[h][r]);
        for (int m = 0; m < measures; ++m) values.push_back(data.factPresent[m][r] ? QString::number(data.factValues[m][r], 'g', 17) : QStringLiteral("null"));
        local.push_back(rowOf(members, values));
    }
    std::sort(stored.begin(), stored.end());
    std::sort(local.begin(), local.end());
    EXPECT_EQ(stored, local);
}

// Seven dimensions of 600 leaves: their members together do not number within 64 bits. The cube
// is published with aggregations all the same, and every cell of every pair of dimensions by their
// groups (the others whole), read ahead on a fresh open, shows the local cube's sums of its facts.
TEST_F(ServerCubeTest, ACubeWhoseMembersPassSixtyFourBitsIsPublishedWithAggregations) {
    CubeSpec spec;
    spec.name = QStringLiteral("Wide");
    const int dimensions = 7, groups = 8, perGroup = 75;
    for (int d = 0; d < dimensions; ++d) {
        const QString name = QStringLiteral("D%1").arg(d);
        SpecDimension dim{name, false, {{"All", "ALL"}, {"Group", ""}, {"Leaf", ""}}, {}};
        for (int g = 0; g < groups; ++g)
            for (int l = 0; l < perGroup; ++l)
                dim.rows.push_back({{"All", ""}, {QStringLiteral("%1G%2").arg(name).arg(g), ""}, {QStringLiteral("%1L%2").arg(name).arg(g * perGroup + l), ""}});
        spec.dimensions.push_back(dim);
    }
    spec.measures = {{"Amount", "SUM"}, {"Most", "MAX"}};
    for (int f = 0; f < 600; ++f) {
        SpecFact fact;
        for (int d = 0; d < dimensions; ++d) fact.leaves << QStringLiteral("D%1L%2").arg(d).arg((f * (7 + 2 * d) + d * d * f / 11) % (f % 3 == 0 ? 40 : groups * perGroup));
        fact.values = {f % 13 - 4.5, f % 5 == 0 ? std::nullopt : std::optional<double>(f % 17)};
        spec.facts.push_back(fact);
    }
    const LocalCube built(spec);
    const QString& cubeFile = built.file;
    KCubeCore& local = built.core();
    const CubeData& data = local.data();
    ASSERT_EQ(data.hierarchies.size(), size_t(dimensions));
    ASSERT_FALSE(MemberKey(data, factOrder(data)).fits()) << "the members must pass 64 bits";

    CubeTables made;
    publishToServer(cubeFile, testServer(), catalog, false, {}, &made, TableLayout{4.0, 64});
    EXPECT_GE(made.aggregations.size(), 2u);
    auto pg = PgConnection::open(testServer());
    ServerCubeEntry entry = listedIn(*pg, catalog);
    ASSERT_EQ(entry.aggregations.size(), made.aggregations.size());

    auto membersAt = [&](int h, int depth) {
        std::vector<int> out;
        for (size_t m = 0; m < data.hierarchies[h].members.size(); ++m)
            if (data.hierarchies[h].members[m].depth == depth) out.push_back(int(m));
        return out;
    };
    int withValue = 0;
    for (int a = 0; a < dimensions; ++a)
        for (int b = a + 1; b < dimensions; ++b) {
            auto remote = KCubeCore::over(openServerCube(pg, entry), QString());
            std::vector<std::vector<MemberId>> cells;
            for (int x : membersAt(a, 1))
                for (int y : membersAt(b, 1))
                    for (size_t m = 0; m < data.def.measures.size(); ++m) {
                        std::vector<MemberId> cell;
                        for (int h = 0; h < dimensions; ++h) cell.push_back(MemberId{MemberId::Regular, h, h == a ? x : h == b ? y : 0});
                        cell.push_back(MemberId{MemberId::Measure, -1, int(m)});
                        cells.push_back(cell);
                    }
            prefetchCells(*remote, cells);
            ASSERT_TRUE(readAsLocal(local, *remote, cells, &withValue)) << a << "/" << b;
        }
    EXPECT_GT(withValue, 100);

    // Cells at the leaves of every dimension, whose keys do not fit 64 bits: each fact's own cell
    // and its neighbour's (empty), read ahead together as a data entry sheet's, then one at a time
    // as another's, each searched alone.
    std::vector<std::vector<MemberId>> leaves;
    for (int r = 0; r < data.factCount; r += 7)
        for (int shift = 0; shift < 2; ++shift) {
            std::vector<MemberId> cell;
            for (int h = 0; h < dimensions; ++h) {
                const int member = data.factMembers[h][r];
                const int next = h == 0 && shift ? data.hierarchies[h].members[member].subtreeEnd % int(data.hierarchies[h].members.size()) : member;
                cell.push_back(MemberId{MemberId::Regular, h, next});
            }
            cell.push_back(MemberId{MemberId::Measure, -1, 0});
            leaves.push_back(cell);
        }
    int leafValues = 0;
    for (bool ahead : {true, false}) {
        auto remote = KCubeCore::over(openServerCube(pg, entry), QString());
        if (ahead) prefetchCells(*remote, leaves);
        ASSERT_TRUE(readAsLocal(local, *remote, leaves, &leafValues)) << (ahead ? "read ahead" : "one at a time");
    }
    EXPECT_GT(leafValues, 100);
}

// A hierarchy of more members than a read sends as a list (36,000 customers in 6,000 towns in 60
// regions) is read at its regions by the runs of their customers, and at its towns (too many runs)
// through its member table: from the facts, and from the tables publishing keeps when it may keep
// aggregations, every region, every other one, a scattered few, and every other town, by each
// product group, show the local cube's figures.
// 36,000 customers, 6 a town and 100 towns a region, by 20 products in 4 groups, 3,000 facts spread
// over them.
CubeSpec manyCustomers() {
    CubeSpec spec;
    spec.name = QStringLiteral("Many");
    const int regions = 60, towns = 100, perTown = 6;
    SpecDimension customers{QStringLiteral("Customer"), false, {{"All", "ALL"}, {"Region", ""}, {"Town", ""}, {"Customer", ""}}, {}};
    for (int r = 0; r < regions; ++r)
        for (int t = 0; t < towns; ++t)
            for (int c = 0; c < perTown; ++c)
                customers.rows.push_back({{"All", ""},
                                          {QStringLiteral("R%1").arg(r), ""},
                                          {QStringLiteral("T%1").arg(r * towns + t), ""},
                                          {QStringLiteral("C%1").arg((r * towns + t) * perTown + c), ""}});
    SpecDimension products{QStringLiteral("Product"), false, {{"All", "ALL"}, {"Group", ""}, {"Product", ""}}, {}};
    for (int g = 0; g < 4; ++g)
        for (int p = 0; p < 5; ++p) products.rows.push_back({{"All", ""}, {QStringLiteral("G%1").arg(g), ""}, {QStringLiteral("P%1").arg(g * 5 + p), ""}});
    spec.dimensions = {customers, products};
    spec.measures = {{"Amount", "SUM"}};
    for (int f = 0; f < 3000; ++f) {
        SpecFact fact;
        fact.leaves << QStringLiteral("C%1").arg((f * 7919) % (regions * towns * perTown)) << QStringLiteral("P%1").arg((f * 13) % 20);
        fact.values = {f % 23 - 5.5};
        spec.facts.push_back(fact);
    }
    return spec;
}

TEST_F(ServerCubeTest, UpperLevelsOfAHierarchyOfManyMembersReadAsInTheLocalCube) {
    const CubeSpec spec = manyCustomers();
    const LocalCube built(spec);
    const QString& cubeFile = built.file;
    KCubeCore& local = built.core();
    const CubeData& data = local.data();
    ASSERT_GT(data.hierarchies[0].members.size(), 32768u);

    for (const double share : {0.0, 100.0}) {
        // Without aggregations the facts are read; with them, whichever table publishing chose.
        const QString name = catalog + QStringLiteral(" %1").arg(share);
        CubeTables made;
        TableLayout layout{share, 1000};
        if (share == 0) layout.sliceShare = 0;  // none at all
        publishToServer(cubeFile, testServer(), name, false, {}, &made, layout);
        auto pg = PgConnection::open(testServer());
        const ServerCubeEntry entry = listedIn(*pg, name);
        std::vector<int> regionMembers, townMembers, groupMembers;
        for (size_t m = 0; m < data.hierarchies[0].members.size(); ++m) {
            if (data.hierarchies[0].members[m].depth == 1) regionMembers.push_back(int(m));
            if (data.hierarchies[0].members[m].depth == 2) townMembers.push_back(int(m));
        }
        for (size_t m = 0; m < data.hierarchies[1].members.size(); ++m)
            if (data.hierarchies[1].members[m].depth == 1) groupMembers.push_back(int(m));
        const int64_t before = share == 0.0 ? tableScans(*pg, entry, QStringLiteral("h0")) : 0;
        int withValue = 0;
        for (int way = 0; way < 4; ++way) {
            auto remote = KCubeCore::over(openServerCube(pg, entry), QString());
            const std::vector<int>& asked = way == 3 ? townMembers : regionMembers;
            std::vector<std::vector<MemberId>> cells;
            for (size_t i = 0; i < asked.size(); ++i) {
                if ((way == 1 && i % 2 == 0) || (way == 2 && i % 17 != 3) || (way == 3 && i % 2 == 0)) continue;
                for (int g : groupMembers)
                    cells.push_back({MemberId{MemberId::Regular, 0, asked[i]}, MemberId{MemberId::Regular, 1, g}, MemberId{MemberId::Measure, -1, 0}});
            }
            prefetchCells(*remote, cells);
            ASSERT_TRUE(readAsLocal(local, *remote, cells, &withValue)) << share << " way " << way;
            if (share == 0.0 && way == 2) EXPECT_EQ(tableScans(*pg, entry, QStringLiteral("h0")), before) << "the regions were read by their runs";
        }
        EXPECT_GT(withValue, 1000) << share;
        if (share == 0.0) {
            EXPECT_TRUE(made.aggregations.empty());
            EXPECT_GT(tableScans(*pg, entry, QStringLiteral("h0")), before) << "the towns were read through the customers' member table";
        }
        removeFromServer(testServer(), name, spec.name);
    }
}

// A slice on a leaf of any wide hierarchy after the one the facts are ordered by first is found
// through an index of its column in every partition, not only the widest's: read with the table
// scans the server would choose last (a scan of every fact), a leaf of the narrower wide hierarchy
// (the third of the order, where the block range index does not help) is read through its own
// index, with the local cube's figure. A hierarchy of a few leaves has no such index.
// Accounts of 2,000 leaves, items of 1,500, stores of 1,200 and channels of 8; 4,000 facts.
TEST_F(ServerCubeTest, ASliceOnALeafOfEveryWideHierarchyIsFoundThroughAnIndex) {
    CubeSpec spec;
    spec.name = QStringLiteral("Wide");
    auto flat = [](const QString& name, const QString& prefix, int leaves) {
        SpecDimension d{name, false, {{"All", "ALL"}, {name, ""}}, {}};
        for (int l = 0; l < leaves; ++l) d.rows.push_back({{"All", ""}, {prefix + QString::number(l), ""}});
        return d;
    };
    const int sizes[] = {2000, 1500, 1200, 8};
    spec.dimensions = {flat(QStringLiteral("Account"), QStringLiteral("A"), sizes[0]), flat(QStringLiteral("Item"), QStringLiteral("I"), sizes[1]),
                       flat(QStringLiteral("Store"), QStringLiteral("S"), sizes[2]), flat(QStringLiteral("Channel"), QStringLiteral("K"), sizes[3])};
    spec.measures = {{"Amount", "SUM"}};
    for (int f = 0; f < 4000; ++f) {
        SpecFact fact;
        fact.leaves << QStringLiteral("A%1").arg((f * 7) % sizes[0]) << QStringLiteral("I%1").arg((f * 11) % sizes[1])
                    << QStringLiteral("S%1").arg((f * 13) % sizes[2]) << QStringLiteral("K%1").arg(f % sizes[3]);
        fact.values = {f % 17 + 0.5};
        spec.facts.push_back(fact);
    }
    const LocalCube built(spec);
    KCubeCore& local = built.core();
    CubeTables made;
    publishToServer(built.file, testServer(), catalog, false, {}, &made, TableLayout{0.0, 1000, 1 << 14, 0.0});
    ASSERT_GT(made.partitionStarts.size(), 1u);
    auto pg = PgConnection::open(testServer());
    const ServerCubeEntry entry = listedIn(*pg, catalog);
    // Per hierarchy, the partitions with an index of its column alone.
    auto indexedPartitions = [&](int h) {
        return pg
            ->exec("SELECT count(*) FROM pg_index i JOIN pg_class t ON t.oid = i.indrelid JOIN pg_namespace s ON s.oid = t.relnamespace "
                   "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = i.indkey[0] "
                   "WHERE s.nspname = $1 AND t.relname ~ $2 AND i.indnatts = 1 AND a.attname = $3",
                   {QStringLiteral("vantrel_catalog_%1").arg(entry.catalogId), QStringLiteral("^cube_%1_facts_p[0-9]+$").arg(entry.id),
                    QStringLiteral("h%1").arg(h)},
                   QStringLiteral("indexes"))
            .integer(0, 0);
    };
    const int64_t partitions = static_cast<int64_t>(made.partitionStarts.size()) + 1;
    EXPECT_EQ(indexedPartitions(1), partitions) << "items";
    EXPECT_EQ(indexedPartitions(2), partitions) << "stores";
    EXPECT_EQ(indexedPartitions(3), 0) << "channels";

    const QByteArray options = qgetenv("PGOPTIONS");
    const bool hadOptions = qEnvironmentVariableIsSet("PGOPTIONS");
    qputenv("PGOPTIONS", options + " -c enable_seqscan=off");
    auto scanned = PgConnection::open(testServer());
    if (hadOptions)
        qputenv("PGOPTIONS", options);
    else
        qunsetenv("PGOPTIONS");
    auto indexScans = [&] {
        pg->exec("SELECT pg_stat_force_next_flush()", QStringLiteral("statistics"));
        return pg
            ->exec("SELECT coalesce(sum(idx_scan), 0) FROM pg_stat_user_indexes WHERE schemaname = $1 AND indexrelname ~ $2",
                   {QStringLiteral("vantrel_catalog_%1").arg(entry.catalogId), QStringLiteral("^cube_%1_facts_p[0-9]+_h2$").arg(entry.id)},
                   QStringLiteral("scans"))
            .integer(0, 0);
    };
    const int64_t before = indexScans();
    auto remote = KCubeCore::over(openServerCube(scanned, entry), QString());
    int store = -1;
    for (size_t m = 0; m < local.data().hierarchies[2].members.size() && store < 0; ++m)
        if (local.data().hierarchies[2].members[m].key == QLatin1String("S77")) store = static_cast<int>(m);
    ASSERT_GE(store, 0);
    const std::vector<std::vector<MemberId>> cells{{MemberId{MemberId::Regular, 2, store}, MemberId{MemberId::Measure, -1, 0}}};
    int values = 0;
    ASSERT_TRUE(readAsLocal(local, *remote, cells, &values));
    EXPECT_EQ(values, 1);
    scanned->exec("SELECT pg_stat_force_next_flush()", QStringLiteral("statistics"));
    EXPECT_GT(indexScans(), before) << "the store's facts were found through its index";
    removeFromServer(testServer(), catalog, spec.name);
}

// Cells of customers among 36,000 read one at a time, as a data entry sheet reads them, those with
// facts and those without, read as in the local cube and are kept once read: their figures then
// ask the server nothing more. A grid over them read after them changes none.
TEST_F(ServerCubeTest, CellsReadOneAtATimeAreKeptWhateverTheirLevelsHold) {
    const CubeSpec spec = manyCustomers();
    const LocalCube built(spec);
    KCubeCore& local = built.core();
    const CubeData& data = local.data();
    TableLayout layout{0, 1000};
    layout.sliceShare = 0;
    publishToServer(built.file, testServer(), catalog, false, {}, nullptr, layout);
    auto pg = PgConnection::open(testServer());
    const ServerCubeEntry entry = listedIn(*pg, catalog);
    ASSERT_TRUE(entry.aggregations.empty()) << "every cell is read from the facts";
    auto remote = KCubeCore::over(openServerCube(pg, entry), QString());

    // Half the cells those of facts, half most likely of none.
    QHash<QString, int> named[2];
    for (int h = 0; h < 2; ++h)
        for (size_t m = 0; m < data.hierarchies[h].members.size(); ++m) named[h].insert(data.hierarchies[h].members[m].name, int(m));
    auto member = [&](int h, const QString& name) {
        EXPECT_TRUE(named[h].contains(name)) << name.toStdString();
        return MemberId{MemberId::Regular, h, named[h].value(name)};
    };
    std::vector<std::vector<MemberId>> cells;
    std::set<int> customers, products;
    for (int i = 0; i < 120; ++i) {
        const int f = i * 25, customer = i % 2 ? (f * 7919) % 36000 : (i * 601) % 36000, product = i % 2 ? (f * 13) % 20 : i % 20;
        cells.push_back({member(0, QStringLiteral("C%1").arg(customer)), member(1, QStringLiteral("P%1").arg(product)), MemberId{MemberId::Measure, -1, 0}});
        customers.insert(cells.back()[0].index);
        products.insert(cells.back()[1].index);
    }
    for (const auto& cell : cells) prefetchCells(*remote, {cell});
    const int64_t scans = tableScans(*pg, entry, QStringLiteral("facts_p[0-9]+"));
    int withValue = 0;
    ASSERT_TRUE(readAsLocal(local, *remote, cells, &withValue));
    EXPECT_GE(withValue, 60);
    EXPECT_LT(withValue, int(cells.size()) - 20) << "cells without facts are read too";
    EXPECT_EQ(tableScans(*pg, entry, QStringLiteral("facts_p[0-9]+")), scans) << "cells read before were asked again";

    // Grids of the customers (the last first) by products, read after the cells: by two products
    // (a few cells among many customers), then by every product; all known once read.
    for (const size_t byProducts : {size_t(2), products.size()}) {
        std::vector<std::vector<MemberId>> grid;
        for (auto c = customers.rbegin(); c != customers.rend(); ++c)
            for (auto p = products.begin(); p != std::next(products.begin(), qsizetype(byProducts)); ++p)
                grid.push_back({MemberId{MemberId::Regular, 0, *c}, MemberId{MemberId::Regular, 1, *p}, MemberId{MemberId::Measure, -1, 0}});
        prefetchCells(*remote, grid);
        const int64_t afterGrid = tableScans(*pg, entry, QStringLiteral("facts_p[0-9]+"));
        ASSERT_TRUE(readAsLocal(local, *remote, grid)) << byProducts;
        ASSERT_TRUE(readAsLocal(local, *remote, cells)) << byProducts;
        EXPECT_EQ(tableScans(*pg, entry, QStringLiteral("facts_p[0-9]+")), afterGrid) << byProducts << ": cells of the grid were asked again";
    }
    removeFromServer(testServer(), catalog, spec.name);
}

// Promotions in 40 kinds and no ALL member, most facts on the first kind (the default member a
// grid that does not show promotions reads): the cube is published with an aggregation that keeps
// that kind's facts alone, the only one small enough to keep customers by months at it. A grid of
// customers by months, and cells scattered over them as a data entry sheet reads them, read at the
// default kind from it (the facts untouched) show the sums of the facts under that kind, as the
// local cube does; the same grid at another kind reads the facts, with the local cube's figures.
TEST_F(ServerCubeTest, AHierarchyWithoutAllIsReadAtItsDefaultMemberFromItsOwnAggregation) {
    CubeSpec spec;
    spec.name = QStringLiteral("Promoted");
    const int groups = 10, perGroup = 10, months = 6, kinds = 40;
    SpecDimension customer{"Customer", false, {{"All", "ALL"}, {"Group", ""}, {"Customer", ""}}, {}};
    for (int c = 0; c < groups * perGroup; ++c)
        customer.rows.push_back({{"All", ""}, {QStringLiteral("G%1").arg(c / perGroup), ""}, {QStringLiteral("C%1").arg(c, 2, 10, QLatin1Char('0')), ""}});
    SpecDimension month{"Month", false, {{"All", "ALL"}, {"Month", ""}}, {}};
    for (int m = 0; m < months; ++m) month.rows.push_back({{"All", ""}, {QStringLiteral("M%1").arg(m), ""}});
    SpecDimension promotion{"Promotion", false, {{"Kind", ""}, {"Promotion", ""}}, {}};
    for (int k = 0; k < kinds; ++k)
        for (int p = 0; p < 2; ++p)
            promotion.rows.push_back({{QStringLiteral("K%1").arg(k, 2, 10, QLatin1Char('0')), ""}, {QStringLiteral("P%1_%2").arg(k, 2, 10, QLatin1Char('0')).arg(p), ""}});
    spec.dimensions = {customer, month, promotion};
    spec.measures = {{"Amount", "SUM"}, {"Most", "MAX"}};
    struct Fact {
        int customer, month, kind;
        double amount;
        std::optional<double> most;
    };
    std::vector<Fact> facts;
    for (int f = 0; f < 2400; ++f) {
        const Fact fact{(f * 7 + f / 13) % (groups * perGroup), (f / 5) % months, f % 10 < 7 ? 0 : 1 + f % (kinds - 1), double(f % 11) - 3.5,
                        f % 9 == 0 ? std::nullopt : std::optional<double>(f % 17)};
        facts.push_back(fact);
        SpecFact sf;
        sf.leaves = {QStringLiteral("C%1").arg(fact.customer, 2, 10, QLatin1Char('0')), QStringLiteral("M%1").arg(fact.month),
                     QStringLiteral("P%1_%2").arg(fact.kind, 2, 10, QLatin1Char('0')).arg(f % 2)};
        sf.values = {fact.amount, fact.most};
        spec.facts.push_back(sf);
    }
    const LocalCube built(spec);
    const QString& cubeFile = built.file;
    KCubeCore& local = built.core();
    const CubeData& data = local.data();
    ASSERT_EQ(data.hierarchies.size(), 3u);
    const HierarchyData& promotions = data.hierarchies[2];
    ASSERT_EQ(promotions.roots.size(), size_t(kinds));
    ASSERT_EQ(promotions.members[promotions.roots.front()].name, QStringLiteral("K00")) << "the default member";

    CubeTables made;
    publishToServer(cubeFile, testServer(), catalog, false, {}, &made, TableLayout{4.0, 256});
    auto pg = PgConnection::open(testServer());
    ServerCubeEntry entry = listedIn(*pg, catalog);
    ASSERT_EQ(entry.aggregations.size(), made.aggregations.size());
    bool keptAtDefault = false;
    for (const Aggregation& a : entry.aggregations) {
        ASSERT_EQ(a.levels.size(), 3u);
        if (a.levels[0] == 2 && a.levels[1] == 1) EXPECT_LT(a.levels[2], 0) << "only the default kind's facts are few enough";
        if (a.levels[0] == 2 && a.levels[1] == 1 && a.levels[2] == kDefaultMember) {
            keptAtDefault = true;
            // One row per customer and month the default kind's facts name.
            std::set<std::pair<int, int>> cells;
            for (const Fact& f : facts)
                if (f.kind == 0) cells.insert({f.customer, f.month});
            EXPECT_EQ(a.rows, static_cast<int64_t>(cells.size()));
        }
    }
    ASSERT_TRUE(keptAtDefault);

    // Scans of the facts' partitions and of the aggregations.
    auto scans = [&](bool ofFacts) { return tableScans(*pg, entry, ofFacts ? QStringLiteral("facts_p[0-9]+") : QStringLiteral("a[0-9]+")); };
    auto member = [&](int h, const QString& name) {
        for (size_t m = 0; m < data.hierarchies[h].members.size(); ++m)
            if (data.hierarchies[h].members[m].name == name) return int(m);
        ADD_FAILURE() << name.toStdString();
        return 0;
    };
    auto customerOf = [&](int c) { return MemberId{MemberId::Regular, 0, member(0, QStringLiteral("C%1").arg(c, 2, 10, QLatin1Char('0')))}; };
    auto monthOf = [&](int m) { return MemberId{MemberId::Regular, 1, member(1, QStringLiteral("M%1").arg(m))}; };
    // The facts' own figures at a kind: the sum of Amount and the largest Most.
    auto expected = [&](int c, int m, int kind, int measure) -> std::optional<double> {
        std::optional<double> out;
        for (const Fact& f : facts) {
            if (f.customer != c || f.month != m || f.kind != kind) continue;
            const std::optional<double> v = measure == 0 ? std::optional<double>(f.amount) : f.most;
            if (v) out = !out ? *v : measure == 0 ? *out + *v : std::max(*out, *v);
        }
        return out;
    };
    auto compare = [&](KCubeCore& remote, const std::vector<MemberId>& cell, std::optional<double> fromFacts, const std::string& what) {
        const CellValue l = evaluateCell(local, cell), r = evaluateCell(remote, cell);
        ASSERT_EQ(l.status, r.status) << what;
        ASSERT_EQ(r.status == CellValue::Value, fromFacts.has_value()) << what;
        if (fromFacts) {
            EXPECT_NEAR(r.number, *fromFacts, 1e-9 * std::max(1.0, std::fabs(*fromFacts))) << what;
            EXPECT_NEAR(l.number, *fromFacts, 1e-9 * std::max(1.0, std::fabs(*fromFacts))) << what;
        }
    };

    const int64_t factsBefore = scans(true), aggregationsBefore = scans(false);
    int withValue = 0;
    {
        auto remote = KCubeCore::over(openServerCube(pg, entry), QString());
        std::vector<std::vector<MemberId>> grid;
        for (int c = 0; c < groups * perGroup; ++c)
            for (int m = 0; m < months; ++m)
                for (int measure = 0; measure < 2; ++measure) grid.push_back({customerOf(c), monthOf(m), MemberId{MemberId::Measure, -1, measure}});
        prefetchCells(*remote, grid);
        for (int c = 0; c < groups * perGroup; ++c)
            for (int m = 0; m < months; ++m)
                for (int measure = 0; measure < 2; ++measure) {
                    const std::optional<double> want = expected(c, m, 0, measure);
                    withValue += want.has_value();
                    compare(*remote, {customerOf(c), monthOf(m), MemberId{MemberId::Measure, -1, measure}}, want,
                            "C" + std::to_string(c) + " M" + std::to_string(m) + " measure " + std::to_string(measure));
                }
    }
    {
        auto remote = KCubeCore::over(openServerCube(pg, entry), QString());
        std::vector<std::vector<MemberId>> cells;
        for (int c = 0; c < groups * perGroup; ++c) cells.push_back({customerOf(c), monthOf((c * 5 + c / 7) % months), MemberId{MemberId::Measure, -1, 0}});
        prefetchCells(*remote, cells);
        for (int c = 0; c < groups * perGroup; ++c) {
            const int m = (c * 5 + c / 7) % months;
            compare(*remote, {customerOf(c), monthOf(m), MemberId{MemberId::Measure, -1, 0}}, expected(c, m, 0, 0), "scattered C" + std::to_string(c));
        }
    }
    EXPECT_GT(withValue, 500);
    EXPECT_EQ(scans(true), factsBefore) << "the facts are not read at the default member";
    EXPECT_GT(scans(false), aggregationsBefore);

    // Another kind: every top member's customers by months are too many to keep, so the facts answer.
    const MemberId kind3{MemberId::Regular, 2, member(2, QStringLiteral("K03"))};
    auto remote = KCubeCore::over(openServerCube(pg, entry), QString());
    std::vector<std::vector<MemberId>> grid;
    for (int c = 0; c < groups * perGroup; ++c)
        for (int m = 0; m < months; ++m) grid.push_back({customerOf(c), monthOf(m), kind3, MemberId{MemberId::Measure, -1, 0}});
    prefetchCells(*remote, grid);
    int atKind3 = 0;
    for (int c = 0; c < groups * perGroup; ++c)
        for (int m = 0; m < months; ++m) {
            const std::optional<double> want = expected(c, m, 3, 0);
            atKind3 += want.has_value();
            compare(*remote, {customerOf(c), monthOf(m), kind3, MemberId{MemberId::Measure, -1, 0}}, want, "K03 C" + std::to_string(c) + " M" + std::to_string(m));
        }
    EXPECT_GT(atKind3, 5);
    EXPECT_GT(scans(true), factsBefore);
}

// Customers by months by channels (no ALL: three top members), each leaf cell some eleven facts:
// the cube is published with the facts summed by their cells (every hierarchy at its leaves,
// a row per cell the facts name), and its leaf cells read ahead as a grid, scattered as a data
// entry sheet's, one at a time and at another channel than the default all come from the tables
// beside the facts, the facts untouched, with their sums, largest values and counts.
TEST_F(ServerCubeTest, LeafCellsOfManyFactsEachAreReadFromTheFactsSummedByCell) {
    CubeSpec spec;
    spec.name = QStringLiteral("Crowded");
    const int groups = 4, perGroup = 5, months = 6, channels = 3, factCount = 4000;
    const int customers = groups * perGroup;
    SpecDimension customer{"Customer", false, {{"All", "ALL"}, {"Group", ""}, {"Customer", ""}}, {}};
    for (int c = 0; c < customers; ++c)
        customer.rows.push_back({{"All", ""}, {QStringLiteral("G%1").arg(c / perGroup), ""}, {QStringLiteral("C%1").arg(c, 2, 10, QLatin1Char('0')), ""}});
    SpecDimension month{"Month", false, {{"All", "ALL"}, {"Month", ""}}, {}};
    for (int m = 0; m < months; ++m) month.rows.push_back({{"All", ""}, {QStringLiteral("M%1").arg(m), ""}});
    SpecDimension channel{"Channel", false, {{"Channel", ""}}, {}};
    for (int k = 0; k < channels; ++k) channel.rows.push_back({{QStringLiteral("K%1").arg(k), ""}});
    spec.dimensions = {customer, month, channel};
    spec.measures = {{"Amount", "SUM"}, {"Most", "MAX"}, {"Lines", "COUNT"}};
    struct Fact {
        int customer, month, channel;
        double amount;
        std::optional<double> most;
    };
    std::vector<Fact> facts;
    for (int f = 0; f < factCount; ++f) {
        const Fact fact{(f * 7 + f / 13) % customers, (f / 5) % months, (f / 3 + f % 2) % channels, double(f % 11) - 3.5,
                        f % 9 == 0 ? std::nullopt : std::optional<double>(f % 17)};
        facts.push_back(fact);
        spec.facts.push_back(SpecFact{{QStringLiteral("C%1").arg(fact.customer, 2, 10, QLatin1Char('0')), QStringLiteral("M%1").arg(fact.month),
                                       QStringLiteral("K%1").arg(fact.channel)},
                                      {fact.amount, fact.most, fact.most}});
    }
    const LocalCube built(spec);
    const QString& cubeFile = built.file;
    KCubeCore& local = built.core();
    const CubeData& data = local.data();
    ASSERT_EQ(data.hierarchies.size(), 3u);

    CubeTables made;
    publishToServer(cubeFile, testServer(), catalog, false, {}, &made, TableLayout{0.5, 256});
    auto pg = PgConnection::open(testServer());
    ServerCubeEntry entry = listedIn(*pg, catalog);
    ASSERT_EQ(entry.aggregations.size(), made.aggregations.size());
    std::set<std::tuple<int, int, int>> named;
    for (const Fact& f : facts) named.insert({f.customer, f.month, f.channel});
    bool byCell = false;
    for (const Aggregation& a : entry.aggregations)
        if (a.levels == std::vector<int>{2, 1, 0}) {
            byCell = true;
            EXPECT_EQ(a.rows, static_cast<int64_t>(named.size()));
        }
    ASSERT_TRUE(byCell) << "the facts summed by their cells";

    auto scansOfFacts = [&] { return tableScans(*pg, entry, QStringLiteral("facts_p[0-9]+")); };
    auto member = [&](int h, const QString& name) {
        for (size_t m = 0; m < data.hierarchies[h].members.size(); ++m)
            if (data.hierarchies[h].members[m].name == name) return MemberId{MemberId::Regular, h, int(m)};
        ADD_FAILURE() << name.toStdString();
        return MemberId{MemberId::Regular, h, 0};
    };
    auto customerOf = [&](int c) { return member(0, QStringLiteral("C%1").arg(c, 2, 10, QLatin1Char('0'))); };
    auto monthOf = [&](int m) { return member(1, QStringLiteral("M%1").arg(m)); };
    auto channelOf = [&](int k) { return member(2, QStringLiteral("K%1").arg(k)); };
    // The facts' own figures: the sum of Amount, the largest Most, the count of Most.
    auto expected = [&](int c, int m, int k, int measure) -> std::optional<double> {
        std::optional<double> out;
        for (const Fact& f : facts) {
            if (f.customer != c || f.month != m || f.channel != k) continue;
            if (measure == 2) {
                out = out.value_or(0) + (f.most ? 1 : 0);
                continue;
            }
            const std::optional<double> v = measure == 0 ? std::optional<double>(f.amount) : f.most;
            if (v) out = !out ? *v : measure == 0 ? *out + *v : std::max(*out, *v);
        }
        return out;
    };
    struct Cell {
        int c, m, k, measure;
    };
    auto cellOf = [&](const Cell& x) {
        return std::vector<MemberId>{customerOf(x.c), monthOf(x.m), channelOf(x.k), MemberId{MemberId::Measure, -1, x.measure}};
    };
    int withValue = 0;
    auto compare = [&](KCubeCore& remote, const Cell& x, const std::string& how) {
        const std::vector<MemberId> cell = cellOf(x);
        const CellValue l = evaluateCell(local, cell), r = evaluateCell(remote, cell);
        const std::optional<double> want = expected(x.c, x.m, x.k, x.measure);
        const std::string what = how + " C" + std::to_string(x.c) + " M" + std::to_string(x.m) + " K" + std::to_string(x.k) + " measure " +
                                 std::to_string(x.measure);
        ASSERT_EQ(l.status, r.status) << what;
        if (!want) return;
        ++withValue;
        ASSERT_EQ(r.status, CellValue::Value) << what;
        EXPECT_NEAR(r.number, *want, 1e-9 * std::max(1.0, std::fabs(*want))) << what;
        EXPECT_NEAR(l.number, *want, 1e-9 * std::max(1.0, std::fabs(*want))) << what;
    };

    const int64_t before = scansOfFacts();
    std::vector<Cell> grid, scattered;
    for (int k : {0, 2})
        for (int c = 0; c < customers; ++c)
            for (int m = 0; m < months; ++m)
                for (int measure = 0; measure < 3; ++measure) grid.push_back({c, m, k, measure});
    for (int i = 0; i < 2 * customers; ++i) scattered.push_back({(i * 7) % customers, (i * 5 + i / 7) % months, i % channels, i % 3});
    for (const std::vector<Cell>* cells : {&grid, &scattered}) {
        auto remote = KCubeCore::over(openServerCube(pg, entry), QString());
        std::vector<std::vector<MemberId>> ahead;
        for (const Cell& x : *cells) ahead.push_back(cellOf(x));
        prefetchCells(*remote, ahead);
        for (const Cell& x : *cells) compare(*remote, x, cells == &grid ? "grid" : "scattered");
    }
    {
        auto remote = KCubeCore::over(openServerCube(pg, entry), QString());
        for (size_t i = 0; i < scattered.size(); i += 5) {
            prefetchCells(*remote, {cellOf(scattered[i])});
            compare(*remote, scattered[i], "alone");
        }
    }
    EXPECT_GT(withValue, customers * months * 4);
    EXPECT_EQ(scansOfFacts(), before) << "the leaf cells are read from the facts summed by cell";
}

// Tables a publishing cut off left behind (named for a cube that has no row, the catalog's
// publishers' own) are dropped after the next publishing; those of a publishing still at work on
// connections of its own (it holds the catalog's turn) stay until it ends; a cube published again
// keeps no table of its old self.
TEST_F(ServerCubeTest, PublishingLeavesNoTablesBehind) {
    OwnServer finance;
    const ServerCubeEntry first = publishToServer(cubePath, finance.name(), catalog, false);
    auto pg = PgConnection::open(finance.name());
    const ServerCatalog target = *findCatalog(*pg, catalog, QStringLiteral("catalog"));
    const QByteArray schema = PgConnection::identifier(catalogSchema(target.id));
    auto leave = [&](const char* table) {
        pg->command("SET ROLE " + pg->identifier(target.publishRole), QStringLiteral("setup"));
        pg->command("CREATE TABLE " + schema + '.' + table + " (h0 int2)", QStringLiteral("setup"));
        pg->command("RESET ROLE", QStringLiteral("setup"));
    };
    auto tables = [&] {
        QStringList out;
        const PgResult r = pg->exec("SELECT c.relname FROM pg_class c JOIN pg_namespace s ON s.oid = c.relnamespace "
                                    "WHERE s.nspname = $1 AND c.relkind = 'r' AND c.relname LIKE 'cube\\_%' ORDER BY 1",
                                    {catalogSchema(target.id)}, QStringLiteral("tables"));
        for (int i = 0; i < r.rows(); ++i) out << r.text(i, 0);
        return out;
    };
    leave("cube_987654_facts_p0");
    const ServerCubeEntry second = publishToServer(cubePath, finance.name(), catalog, true);
    EXPECT_NE(first.id, second.id);
    QStringList left = tables();
    ASSERT_GT(left.size(), 1);
    for (const QString& t : left) EXPECT_TRUE(t.startsWith(QStringLiteral("cube_%1_").arg(second.id))) << t.toStdString();

    // A publish at work holds the catalog's turn: the tables its other connections made stay.
    auto atWork = PgConnection::open(finance.name());
    atWork->exec(kMarkTurn, {QString::number(target.id)}, QStringLiteral("at work"));
    atWork->command("BEGIN", QStringLiteral("at work"));
    atWork->exec(kTakeTurn, {QString::number(target.id), QStringLiteral("true")}, QStringLiteral("at work"));
    leave("cube_987655_facts_p0");
    dropRetired(*pg, target);
    EXPECT_TRUE(tables().contains(QStringLiteral("cube_987655_facts_p0"))) << "a publishing at work keeps its tables";
    atWork->command("ROLLBACK", QStringLiteral("at work"));
    dropRetired(*pg, target);
    for (const QString& t : tables()) EXPECT_TRUE(t.startsWith(QStringLiteral("cube_%1_").arg(second.id))) << t.toStdString();
}

TEST_F(ServerCubeTest, CatalogsAndCubesAreListedAndReplacedByName) {
    const QString other = testCatalog(QStringLiteral("Other"));
    publishToServer(cubePath, testServer(), catalog, true);
    publishToServer(cubePath, testServer(), other, false);
    const ServerCubeEntry again = publishToServer(cubePath, testServer(), catalog.toUpper(), false);
    EXPECT_FALSE(again.writeEnabled);
    auto pg = PgConnection::open(testServer());
    int ours = 0;
    for (const ServerCubeEntry& e : listServerCubes(*pg))
        if (e.catalog.compare(catalog, Qt::CaseInsensitive) == 0 || e.catalog == other) {
            ++ours;
            EXPECT_EQ(e.cube, QStringLiteral("Plan"));
            EXPECT_EQ(e.facts, session->core()->data().factCount);
        }
    EXPECT_EQ(ours, 2) << "publishing again replaces the cube of that name";
    // Its times to the millisecond, the part of one dropped (a time before 2000 too), as the server
    // shows them.
    pg->exec("UPDATE vantrel.cubes SET created = '2001-02-03 04:05:06.7899+00', updated = '1999-12-31 23:59:59.9996+00' WHERE id = $1",
             {QString::number(again.id)}, QStringLiteral("times"));
    const ServerCubeEntry listed = listedIn(*pg, again.catalog);
    EXPECT_EQ(listed.created, QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6, 789), Qt::UTC));
    EXPECT_EQ(listed.updated, QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC));
    const PgResult published = pg->exec("SELECT to_char(published AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') FROM vantrel.cubes WHERE id = $1",
                                        {QString::number(again.id)}, QStringLiteral("published"));
    EXPECT_EQ(listed.published.toString(Qt::ISODateWithMs), published.text(0, 0));
    EXPECT_FALSE(listed.writeEnabled);
    EXPECT_TRUE(removeFromServer(testServer(), other, QStringLiteral("plan")));
    EXPECT_FALSE(removeFromServer(testServer(), other, QStringLiteral("plan")));
    auto cn = std::make_shared<KConnection>();
    cn->connect(QStringLiteral("MSOLAP.2"), testServer());
    EXPECT_FALSE(cn->catalogs().find(other));
    EXPECT_TRUE(cn->catalogs().find(catalog));
}

// Two people write back to one cube at once; each commit lands whole, in one transaction, and each
// sees the other's after the next read of the server.
TEST_F(ServerCubeTest, TwoWritersBothLandAndSeeEachOther) {
    publishToServer(cubePath, testServer(), catalog, true);
    auto ann = adoServer(QStringLiteral("ann"));
    auto bob = adoServer(QStringLiteral("bob"));
    const QString jan = P::month(0), feb = P::month(1);
    const double janBefore = P::sales(0, 0, 0);
    EXPECT_NEAR(valueOn(ann, jan, P::item(0)).toDouble(), janBefore, 1e-9);
    ann->BeginTrans();
    bob->BeginTrans();
    ann->Execute(update(jan + ", " + P::item(0), 500));
    bob->Execute(update(feb + ", " + P::item(1), 700));
    EXPECT_NEAR(valueOn(ann, jan, P::item(0)).toDouble(), 500, 1e-9) << "pending entries show to their writer";
    EXPECT_NEAR(valueOn(bob, jan, P::item(0)).toDouble(), janBefore, 1e-9) << "and to no one else";
    ann->CommitTrans();
    bob->CommitTrans();
    EXPECT_NEAR(valueOn(bob, jan, P::item(0)).toDouble(), 500, 1e-9);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the server is asked at most once a second
    EXPECT_NEAR(valueOn(ann, feb, P::item(1)).toDouble(), 700, 1e-9);
    auto later = adoServer(QStringLiteral("cy"));
    const double fruitQ1 = *fruitSales(P::months(0, 0)) - janBefore - P::sales(1, 1, 0) + 500 + 700;
    EXPECT_NEAR(valueOn(later, P::quarter(0, 0), P::category(0)).toDouble(), fruitQ1, 1e-9);
    const KSessionRef s = serverSession(catalog);
    const CellValue v = evaluateCell(*s->core(), ids(s, {P::quarter(0, 0), P::category(0), P::scenario("Actual"), P::measure("Sales")}));
    EXPECT_NEAR(v.number, fruitQ1, 1e-9) << "the store library's sessions read the committed write-back too";
}

// A commit the server cuts off writes nothing, says why, and keeps the entries for the next commit.
TEST_F(ServerCubeTest, ACommitCutOffWritesNothingAndKeepsTheEntries) {
    publishToServer(cubePath, testServer(), catalog, true);
    auto ann = adoServer(QStringLiteral("ann"));
    ann->BeginTrans();
    ann->Execute(update(P::month(0) + ", " + P::item(0), 111));
    ann->Execute(update(P::month(1) + ", " + P::item(0), 222));
    const auto* cube = serverCubeOf(*ann->cube());
    ASSERT_TRUE(cube);
    // Another session holds the write-back table, so the commit waits inside its transaction;
    // then the server ends the committing session.
    auto admin = PgConnection::open(testServer());
    admin->command("BEGIN", QStringLiteral("lock"));
    admin->command("LOCK TABLE " + cube->table(QStringLiteral("writeback")) + " IN EXCLUSIVE MODE", QStringLiteral("lock"));
    ErrorOf failure;
    std::thread commit([&] { failure = errorOf([&] { ann->CommitTrans(); }); });
    bool cutOff = false;
    for (int i = 0; i < 200 && !cutOff; ++i) {
        // Only the session waiting for this write-back table: other tests' sessions share the server.
        const PgResult r = admin->exec("SELECT pg_terminate_backend(pid) FROM pg_locks WHERE relation = $1::regclass AND NOT granted AND "
                                       "pid <> pg_backend_pid()",
                                       {QString::fromUtf8(cube->table(QStringLiteral("writeback")))}, QStringLiteral("terminate"));
        cutOff = r.rows() > 0;
        if (!cutOff) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // The lock goes before the commit is waited for: a commit that never came to wait for it (or
    // was not cut off) then ends on its own, and the test fails instead of waiting for ever.
    admin->command("ROLLBACK", QStringLiteral("unlock"));
    commit.join();
    ASSERT_TRUE(cutOff) << "no commit was found waiting for the write-back table to be cut off; the commit ended with \""
                        << failure.description.toStdString() << "\"";
    EXPECT_TRUE(failure.description.contains(QStringLiteral("cannot be reached")) ||
                failure.description.contains(QStringLiteral("terminat")))
        << failure.description.toStdString();
    const PgResult none = admin->exec("SELECT count(*) FROM " + cube->table(QStringLiteral("writeback")), QStringLiteral("count"));
    EXPECT_EQ(none.integer(0, 0), 0);
    ann->CommitTrans();  // the entries were kept, the transaction is still open
    const PgResult two = admin->exec("SELECT count(*) FROM " + cube->table(QStringLiteral("writeback")), QStringLiteral("count"));
    EXPECT_EQ(two.integer(0, 0), 2);
    EXPECT_NEAR(valueOn(adoServer(QStringLiteral("bob")), P::month(1), P::item(0)).toDouble(), 222, 1e-9);
}

TEST_F(ServerCubeTest, RefusalsAndFailuresSayWhy) {
    publishToServer(cubePath, testServer(), catalog, false);
    auto ann = adoServer(QStringLiteral("ann"));
    ann->BeginTrans();
    EXPECT_EQ(errorOf([&] { ann->Execute(update(P::month(0) + ", " + P::item(0), 5)); }).description,
              QStringLiteral("The cube Plan is not write-enabled"));
    auto cn = std::make_shared<KConnection>();
    const QString unknown = errorOf([&] { cn->connect(QStringLiteral("MSOLAP.2"), QStringLiteral("no-such-host.invalid")); }).description;
    EXPECT_TRUE(unknown.startsWith(QStringLiteral("The OLAP server 'no-such-host.invalid' cannot be reached: "))) << unknown.toStdString();
    EXPECT_GT(unknown.size(), 60) << "libpq's reason follows";
    EXPECT_EQ(errorOf([&] {
                  Connection c;
                  c.Open(QStringLiteral("Location=") + testServer() + QStringLiteral(";Provider=MSOLAP.2;Initial Catalog=Nowhere"));
              }).description,
              QStringLiteral("The catalog 'Nowhere' does not exist on the OLAP server '%1'").arg(testServer()));
}

// Names reach the server as values and quoted identifiers; server texts reach libpq as one host,
// never as options of a connection string.
TEST_F(ServerCubeTest, HostileNamesStayNames) {
    const QString hostile = QStringLiteral("x'); DROP SCHEMA vantrel CASCADE; --\"; Initial Catalog=y");
    catalog = hostile + testCatalog(QString());
    publishToServer(cubePath, testServer(), catalog, true);
    auto ann = adoServer(QStringLiteral("a'b\";DROP"));
    ann->BeginTrans();
    ann->Execute(update(P::month(0) + ", " + P::item(0), 42));
    ann->CommitTrans();
    EXPECT_NEAR(valueOn(adoServer(QStringLiteral("bob")), P::month(0), P::item(0)).toDouble(), 42, 1e-9);
    auto cn = std::make_shared<KConnection>();
    cn->connect(QStringLiteral("MSOLAP.2"), testServer());
    EXPECT_TRUE(cn->catalogs().find(catalog));
    // A connection string's Data Source is the server text alone.
    const QString port = testServer().section(QLatin1Char(':'), 1);
    for (const QString& text : {QStringLiteral("host=127.0.0.1 port=%1 dbname=vantrel").arg(port),
                                QStringLiteral("127.0.0.1 port=%1 dbname=postgres").arg(port),
                                QStringLiteral("postgresql://127.0.0.1:%1/vantrel").arg(port)}) {
        const ErrorOf e = errorOf([&] { cn->connect(QStringLiteral("MSOLAP.2"), text); });
        EXPECT_FALSE(e.description.isEmpty()) << text.toStdString() << " connected";
        // A server was named, though not one that can be reached.
        EXPECT_TRUE(e.description.startsWith(QStringLiteral("The OLAP server '%1' cannot be reached: ").arg(text))) << e.description.toStdString();
        EXPECT_EQ(cn->catalogs().count(), 0);
    }
    const PgTarget t = pgTargetOf(QStringLiteral("db.example.com:5433"));
    EXPECT_EQ(t.host, QStringLiteral("db.example.com"));
    EXPECT_EQ(t.port, QStringLiteral("5433"));
}

// A row that names no cell of the cube (added with SQL by someone who may) leaves the cube
// readable: every reader skips it and can tell which it skipped, and the other entries apply.
TEST_F(ServerCubeTest, ABadRowIsSkippedAndTheCubeStaysReadable) {
    const ServerCubeEntry entry = publishToServer(cubePath, testServer(), catalog, true);
    auto ann = adoServer(QStringLiteral("ann"));
    ann->BeginTrans();
    ann->Execute(update(P::month(0) + ", " + P::item(0), 500));
    ann->CommitTrans();
    auto admin = PgConnection::open(testServer());
    const QByteArray table = cubeTableName(entry.catalogId, entry.id, QStringLiteral("writeback"));
    admin->exec("INSERT INTO " + table + "(commit_id, tuple, method, value) VALUES('sql', $1, 'ALLOCATION', 7), ('sql', $2, 'SIDEWAYS', 8)",
                {QStringLiteral("([Product].[Nothing], [Measures].[Sales])"),
                 QStringLiteral("(%1, %2, [Scenario].[Actual], [Measures].[Sales])").arg(P::month(1), P::item(0))},
                QStringLiteral("bad rows"));
    auto bob = adoServer(QStringLiteral("bob"));
    EXPECT_NEAR(valueOn(bob, P::month(0), P::item(0)).toDouble(), 500, 1e-9) << "the good entry applies";
    EXPECT_NEAR(valueOn(bob, P::month(1), P::item(0)).toDouble(), P::sales(1, 0, 0), 1e-9) << "the unknown method does not";
    const auto skipped = bob->skippedEntries();
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].tuple, QStringLiteral("([Product].[Nothing], [Measures].[Sales])"));
    EXPECT_EQ(skipped[0].cube, QStringLiteral("Plan"));
    EXPECT_FALSE(skipped[1].user.isEmpty()) << "the role that added it";
    // Writing back still works beside them.
    bob->BeginTrans();
    bob->Execute(update(P::month(2) + ", " + P::item(0), 700));
    bob->CommitTrans();
    EXPECT_NEAR(valueOn(adoServer(QStringLiteral("cy")), P::month(2), P::item(0)).toDouble(), 700, 1e-9);
}

// The network fails after the server committed but before its answer came back: the next commit
// finds the entries on the server, does not send them again, and says so.
TEST_F(ServerCubeTest, ACommitWhoseAnswerWasLostLandsOnce) {
    const ServerCubeEntry entry = publishToServer(cubePath, testServer(), catalog, true);
    CutProxy net;
    auto ann = std::make_shared<Connection>();
    ann->Open(QStringLiteral("Location=") + net.server() + QStringLiteral(";Provider=MSOLAP.2;User ID=ann;Initial Catalog=") + connectionValue(catalog));
    ann->BeginTrans();
    ann->Execute(QStringLiteral("UPDATE CUBE [Plan]\r\n   SET (%1, %2, [Scenario].[Actual], [Measures].[Sales]) = 40\r\n   USE_EQUAL_INCREMENT")
                     .arg(P::month(0), P::item(0)));
    net.arm("_commit\"($1", CutProxy::Cut::BeforeAnswer);
    const ErrorOf lost = errorOf([&] { ann->CommitTrans(); });
    EXPECT_EQ(net.cuts(), 1);
    EXPECT_TRUE(lost.description.contains(QStringLiteral("cannot be reached"))) << lost.description.toStdString();
    auto admin = PgConnection::open(testServer());
    const QByteArray table = cubeTableName(entry.catalogId, entry.id, QStringLiteral("writeback"));
    EXPECT_EQ(admin->exec("SELECT count(*) FROM " + table, QStringLiteral("count")).integer(0, 0), 1) << "the server had committed";
    // Reading again once the connection is made anew, past the second a read keeps what it read,
    // brings the committed entry: the pending one it was is dropped, and the cell reads it once.
    QThread::msleep(1100);
    EXPECT_NEAR(valueOn(ann, P::month(0), P::item(0)).toDouble(), 40, 1e-9);
    ann->CommitTrans();
    const QStringList told = ann->takeNotices();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("had reached it: they were not sent again"))) << told[0].toStdString();
    EXPECT_EQ(admin->exec("SELECT count(*) FROM " + table, QStringLiteral("count")).integer(0, 0), 1) << "written once";
    // The cell was set to 40 by an increment of 30: twice would read 70.
    EXPECT_NEAR(valueOn(adoServer(QStringLiteral("bob")), P::month(0), P::item(0)).toDouble(), 40, 1e-9);
}

// A cube opened before is read from the copy of its definition this account kept: opening it
// again does not send the definition, and a copy damaged on the disk is not used.
TEST_F(ServerCubeTest, ACubeOpenedBeforeIsNotSentItsDefinitionAgain) {
    publishToServer(cubePath, testServer(), catalog, false);
    // The definitions kept by the tests before this one, which ran in this process.
    const auto keptDefinitions = [] {
        QStringList files;
        for (QDirIterator it(qEnvironmentVariable("VANTREL_HOME") + QStringLiteral("/server-cubes"), {QStringLiteral("*.vtdef")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            files << it.next();
        return files;
    };
    const QStringList keptBefore = keptDefinitions();
    CutProxy net;
    auto januarySales = [&] {
        auto cn = std::make_shared<Connection>();
        cn->Open(QStringLiteral("Location=") + net.server() + QStringLiteral(";Provider=MSOLAP.2;User ID=ann;Initial Catalog=") +
                 connectionValue(catalog));
        return valueOn(cn, P::month(0), P::item(0)).toDouble();
    };
    const QByteArray definitionSent = "SELECT definition FROM";
    net.arm(definitionSent, CutProxy::Cut::BeforeAnswer);
    const ErrorOf first = errorOf([&] { januarySales(); });
    EXPECT_EQ(net.cuts(), 1) << "nothing kept yet: the definition is sent";
    EXPECT_TRUE(first.description.contains(QStringLiteral("cannot be reached"))) << first.description.toStdString();
    EXPECT_NEAR(januarySales(), P::sales(0, 0, 0), 1e-9);

    net.arm(definitionSent, CutProxy::Cut::BeforeAnswer);
    EXPECT_NEAR(januarySales(), P::sales(0, 0, 0), 1e-9);
    EXPECT_EQ(net.cuts(), 0) << "opened from the kept copy";

    QStringList kept = keptDefinitions();
    for (const QString& other : keptBefore) kept.removeAll(other);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(QFileInfo(kept[0]).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions()) << "the account's own";
    {
        QFile damaged(kept[0]);
        ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
        ASSERT_EQ(damaged.write(QByteArray(damaged.size(), 'x')), QFileInfo(kept[0]).size());
    }
    net.arm(QByteArray(), CutProxy::Cut::None);
    // The damaged copy is not used: the figure is read right and the copy is kept anew.
    EXPECT_NEAR(januarySales(), P::sales(0, 0, 0), 1e-9);
    {
        QFile again(kept[0]);
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        EXPECT_NE(again.readAll(), QByteArray(QFileInfo(kept[0]).size(), 'x')) << "kept anew";
    }
    net.arm(definitionSent, CutProxy::Cut::BeforeAnswer);
    EXPECT_NEAR(januarySales(), P::sales(0, 0, 0), 1e-9);
    EXPECT_EQ(net.cuts(), 0) << "read from the copy kept anew";
}

// A connection that names its cube reads the definition kept of a cube of that name while it
// connects; that definition is taken only when it is the one of the cube the server has now, not of
// a cube published under the name before.
TEST_F(ServerCubeTest, ADefinitionReadWhileConnectingIsTakenOnlyForTheCubePublishedNow) {
    const auto twin = [](const std::vector<std::pair<QString, double>>& items, const QString& folder) {
        CubeSpec spec;
        spec.name = QStringLiteral("Twin");
        SpecDimension item{QStringLiteral("Item"), false, {{QStringLiteral("Item"), QString()}}, {}};
        for (const auto& [key, amount] : items) {
            item.rows.push_back({{key, QString()}});
            spec.facts.push_back(SpecFact{{key}, {amount}});
        }
        spec.dimensions = {item};
        spec.measures = {{QStringLiteral("Amount"), QStringLiteral("SUM")}};
        EXPECT_TRUE(QDir().mkpath(folder));
        return spec.build(folder);
    };
    const QTemporaryDir folder;
    const QString first = twin({{QStringLiteral("Apple"), 1}, {QStringLiteral("Pear"), 2}}, folder.path() + QStringLiteral("/first"));
    const QString second =
        twin({{QStringLiteral("Apple"), 10}, {QStringLiteral("Pear"), 20}, {QStringLiteral("Plum"), 30}}, folder.path() + QStringLiteral("/second"));
    CutProxy net;
    // The items the opened cube has, and what each holds.
    struct Opened {
        QStringList items;
        std::vector<double> amounts;
    };
    const auto open = [&] {
        auto cn = std::make_shared<Connection>();
        cn->Open(QStringLiteral("Data Source=") + net.server() + QStringLiteral(";Location=Twin;Provider=MSOLAP.2;Initial Catalog=") +
                 connectionValue(catalog));
        Opened o;
        for (const MemberData& m : cn->cube()->hierarchies[0].members) o.items << m.key;
        for (const QString& item : o.items) {
            Cellset cs;
            cs.Open(buildQueryText(QStringLiteral("Twin"), {{QStringLiteral("[Measures].[Amount]")}}, {{QStringLiteral("[Item].[%1]").arg(item)}}, {}), cn);
            o.amounts.push_back(cs.Item(0, 0)->Value().toDouble());
        }
        return o;
    };
    const std::vector<double> firstAmounts{1, 2}, secondAmounts{10, 20, 30};
    const QByteArray definitionSent = "SELECT definition FROM";

    publishToServer(first, testServer(), catalog, false);
    Opened o = open();
    EXPECT_EQ(o.items, QStringList({QStringLiteral("Apple"), QStringLiteral("Pear")}));
    EXPECT_EQ(o.amounts, firstAmounts);

    // Published again under the name: the definition kept of the first is read while connecting,
    // and not taken: the second's is sent.
    publishToServer(second, testServer(), catalog, false);
    net.arm(definitionSent, CutProxy::Cut::BeforeAnswer);
    const ErrorOf cut = errorOf([&] { open(); });
    EXPECT_EQ(net.cuts(), 1) << "the new cube's definition is sent";
    EXPECT_TRUE(cut.description.contains(QStringLiteral("cannot be reached"))) << cut.description.toStdString();
    net.arm(QByteArray(), CutProxy::Cut::None);
    o = open();
    EXPECT_EQ(o.items, QStringList({QStringLiteral("Apple"), QStringLiteral("Pear"), QStringLiteral("Plum")}));
    EXPECT_EQ(o.amounts, secondAmounts);

    // Its own kept definition is taken, read while connecting.
    net.arm(definitionSent, CutProxy::Cut::BeforeAnswer);
    o = open();
    EXPECT_EQ(net.cuts(), 0) << "opened from the kept copy";
    EXPECT_EQ(o.items, QStringList({QStringLiteral("Apple"), QStringLiteral("Pear"), QStringLiteral("Plum")}));
    EXPECT_EQ(o.amounts, secondAmounts);
}

// The entries kept beside a definition are read after the opening took the definition. A cube let
// go before that (a refresh cancelled) leaves the read's thread its last holder, which lets it go
// whole; a read that fails leaves the entries to the opening, which reads them as before.
TEST_F(ServerCubeTest, EntriesReadAheadOfACubeLetGoOrFailingLeaveTheCubeWhole) {
    publishToServer(cubePath, testServer(), catalog, true);
    {
        auto ann = adoServer(QStringLiteral("ann"));
        ann->BeginTrans();
        ann->Execute(update(P::month(0) + ", " + P::item(0), 500));
        ann->CommitTrans();
        EXPECT_NEAR(valueOn(adoServer(QStringLiteral("bob")), P::month(0), P::item(0)).toDouble(), 500, 1e-9) << "kept with its entry";
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool reached = false, letGo = false;
    testkit::watchPoints([&](const QString& operation, const QString& point) {
        if (operation != QLatin1String("olap") || point != QLatin1String("readAheadEntries")) return;
        std::unique_lock lock(mutex);
        reached = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return letGo; });
    });
    {
        const DefinitionReadAhead ahead(testServer(), catalog, QStringLiteral("Plan"));
        std::shared_ptr<const CubeData> cube = openServerCube(PgConnection::shared(testServer()), catalog, QStringLiteral("Plan"));
        {
            std::unique_lock lock(mutex);
            EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return reached; })) << "the entries were not read ahead";
        }
        EXPECT_TRUE(serverCubeOf(*cube));
        cube.reset();
        const std::lock_guard lock(mutex);
        letGo = true;
        changed.notify_all();
    }
    testkit::watchPoints([](const QString& operation, const QString& point) {
        if (operation == QLatin1String("olap") && point == QLatin1String("readAheadEntries")) raiseOlap(QStringLiteral("read ahead"));
    });
    EXPECT_NEAR(valueOn(adoServer(QStringLiteral("cy")), P::month(0), P::item(0)).toDouble(), 500, 1e-9) << "read by the opening";
    EXPECT_NEAR(valueOn(adoServer(QStringLiteral("cy")), P::quarter(0, 0), P::category(0)).toDouble(),
                *fruitSales(P::months(0, 0)) - P::sales(0, 0, 0) + 500, 1e-9);
    testkit::watchPoints(nullptr);
}

// What a reader shows of a cube: figures of cells, and the committed rows it skipped.
struct Shown {
    std::vector<double> figures;
    QStringList skipped;
    bool operator==(const Shown&) const = default;
};
void PrintTo(const Shown& s, std::ostream* out) {
    for (double f : s.figures) *out << f << ' ';
    for (const QString& k : s.skipped) *out << "| " << k.toStdString();
}

// The committed entries a reader worked out are kept beside the cube's definition, so that the next
// opening reads only those committed since. Whatever became of the kept copy (cut short, damaged)
// or of the server's rows (entries added, rows taken away by the table's owner, the cube published
// again), a reader shows what a reader of every row shows: the same figures, the same rows skipped.
TEST_F(ServerCubeTest, CommittedEntriesKeptOnTheDiskReadAsTheServersRows) {
    const ServerCubeEntry entry = publishToServer(cubePath, testServer(), catalog, true);
    auto admin = PgConnection::open(testServer());
    const QByteArray table = cubeTableName(entry.catalogId, entry.id, QStringLiteral("writeback"));
    const auto commit = [&](const QString& user, const QStringList& updates) {
        auto cn = adoServer(user);
        cn->BeginTrans();
        for (const QString& u : updates) cn->Execute(u);
        cn->CommitTrans();
    };
    const QString increment = QStringLiteral("UPDATE CUBE [Plan]\r\n   SET (%1, %2, [Scenario].[Actual], [Measures].[Sales]) = 30\r\n   USE_EQUAL_INCREMENT")
                                  .arg(P::month(1), P::item(1));
    commit(QStringLiteral("ann"), {update(P::month(0) + ", " + P::item(0), 500), increment, update(P::quarter(0, 0) + ", " + P::category(0), 9000)});
    // Its time to the nearest millisecond, a half up.
    admin->exec("INSERT INTO " + table + "(commit_id, tuple, method, value, written) VALUES('sql', $1, 'ALLOCATION', 7, '2026-05-06 07:08:09.1235+00')",
                {QStringLiteral("([Product].[Nothing], [Measures].[Sales])")}, QStringLiteral("bad row"));

    const std::pair<QString, QString> cells[] = {{P::month(0), P::item(0)},         {P::month(1), P::item(1)},
                                                 {P::month(2), P::item(0)},         {P::quarter(0, 0), P::category(0)},
                                                 {P::quarter(0, 0), P::item(0)},    {P::year(0), P::category(0)},
                                                 {P::year(0), P::category(1)}};
    // What a reader who opens the cube now shows.
    const auto shown = [&] {
        auto cn = adoServer(QStringLiteral("bob"));
        Shown s;
        for (const auto& [time, product] : cells) s.figures.push_back(valueOn(cn, time, product).toDouble());
        for (const Connection::SkippedEntry& k : cn->skippedEntries())
            s.skipped << QStringLiteral("%1 %2 %3 %4").arg(k.id).arg(k.tuple, k.user, k.written.toString(Qt::ISODateWithMs));
        return s;
    };
    const auto keptEntries = [] {
        QStringList files;
        for (QDirIterator it(qEnvironmentVariable("VANTREL_HOME") + QStringLiteral("/server-cubes"), {QStringLiteral("*.vtent")}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();)
            files << it.next();
        return files;
    };
    const QStringList keptBefore = keptEntries();
    const auto kept = [&] {
        QStringList files = keptEntries();
        for (const QString& other : keptBefore) files.removeAll(other);
        return files;
    };
    // A copy written anew is a file of its own: renamed into the place of the one before.
    const auto inode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    // What a reader of every row shows: the copy taken away first (the reader keeps it anew).
    const auto fromTheRows = [&] {
        for (const QString& f : kept()) QFile::remove(f);
        return shown();
    };

    const Shown first = shown();
    ASSERT_EQ(first.figures.size(), std::size(cells));
    EXPECT_NEAR(first.figures[3], 9000, 1e-9);
    EXPECT_NEAR(first.figures[0], 1500, 1e-9) << "the quarter's allocation over the month's";
    ASSERT_EQ(first.skipped.size(), 1);
    EXPECT_TRUE(first.skipped[0].contains(QStringLiteral("[Product].[Nothing]")));
    EXPECT_TRUE(first.skipped[0].contains(QStringLiteral(":08:09.124"))) << first.skipped[0].toStdString();
    ASSERT_EQ(kept().size(), 1);
    const QString copy = kept()[0];
    EXPECT_EQ(QFileInfo(copy).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), QFile::Permissions())
        << "the account's own";
    ino_t was = inode(copy);
    EXPECT_EQ(shown(), first);
    EXPECT_EQ(inode(copy), was) << "opened from the copy: nothing new to keep";

    // Entries committed since the copy was kept are read after it, and kept with it.
    commit(QStringLiteral("cy"), {update(P::month(2) + ", " + P::item(0), 700)});
    const Shown later = shown();
    EXPECT_NEAR(later.figures[2], 700, 1e-9);
    EXPECT_NE(inode(copy), was) << "kept anew with the entry committed since";
    was = inode(copy);
    EXPECT_EQ(shown(), later);
    EXPECT_EQ(inode(copy), was);
    EXPECT_EQ(fromTheRows(), later);

    // A copy that is not whole is not used: the rows are read and the copy kept anew.
    const std::pair<const char*, std::function<void(QFile&)>> damages[] = {
        {"cut short", [](QFile& f) { ASSERT_TRUE(f.resize(f.size() / 2)); }},
        {"cut to its header", [](QFile& f) { ASSERT_TRUE(f.resize(40)); }},
        {"a byte changed", [](QFile& f) {
             const qint64 at = f.size() * 2 / 3;
             ASSERT_TRUE(f.seek(at));
             const char c = f.read(1).at(0);
             ASSERT_TRUE(f.seek(at));
             ASSERT_EQ(f.write(QByteArray(1, char(c ^ 0x10))), 1);
         }},
    };
    for (const auto& [what, damage] : damages) {
        {
            QFile f(copy);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            damage(f);
        }
        was = inode(copy);
        EXPECT_EQ(shown(), later) << what;
        EXPECT_NE(inode(copy), was) << what << ": kept anew";
        was = inode(copy);
        EXPECT_EQ(shown(), later) << what;
        EXPECT_EQ(inode(copy), was) << what << ": the copy kept anew is used";
    }

    // Rows the table's owner took away with SQL (the skipped one, then the last entry): the copy no
    // longer matches the table, and is not used.
    admin->exec("DELETE FROM " + table + " WHERE commit_id = 'sql'", QStringLiteral("rows taken away"));
    const Shown lessOne = shown();
    EXPECT_TRUE(lessOne.skipped.isEmpty());
    EXPECT_EQ(lessOne.figures, later.figures);
    EXPECT_EQ(lessOne, fromTheRows());
    admin->exec("DELETE FROM " + table + " WHERE value = 700", QStringLiteral("rows taken away"));
    const Shown gone = shown();
    EXPECT_TRUE(gone.skipped.isEmpty());
    EXPECT_EQ(gone.figures, first.figures) << "without the entry committed since";
    EXPECT_EQ(gone, fromTheRows());

    // A cube published before the server kept the number of its entries: its rows are counted.
    const QByteArray counted = cubeTableName(entry.catalogId, entry.id, QStringLiteral("counted"));
    admin->command("DROP FUNCTION " + counted + "() CASCADE", QStringLiteral("an earlier layout"));
    admin->command("DROP TABLE " + counted, QStringLiteral("an earlier layout"));
    commit(QStringLiteral("cy"), {update(P::month(2) + ", " + P::item(0), 800)});
    EXPECT_NEAR(shown().figures[2], 800, 1e-9);
    admin->exec("DELETE FROM " + table + " WHERE value = 800", QStringLiteral("rows taken away"));
    EXPECT_EQ(shown(), gone) << "an earlier layout's rows taken away";

    // Published again, the cube is another: its entries, carried over, are read and kept for it, and
    // the earlier cube's copy is removed.
    const ServerCubeEntry again = publishToServer(cubePath, testServer(), catalog, true);
    ASSERT_NE(again.id, entry.id);
    const Shown anew = shown();
    EXPECT_EQ(anew, gone);
    ASSERT_EQ(kept().size(), 1);
    EXPECT_TRUE(QFileInfo(kept()[0]).fileName().startsWith(QString::number(again.id) + QLatin1Char('-'))) << kept()[0].toStdString();
    EXPECT_EQ(fromTheRows(), anew);

    // Emptied by its owner: what was kept is not taken for the rows; and what is kept after entries
    // come again is used.
    EXPECT_EQ(shown(), anew);
    admin->command("TRUNCATE " + cubeTableName(again.catalogId, again.id, QStringLiteral("writeback")), QStringLiteral("emptied"));
    const Shown emptied = shown();
    EXPECT_NE(emptied.figures, anew.figures);
    EXPECT_EQ(emptied, fromTheRows());
    commit(QStringLiteral("cy"), {update(P::month(2) + ", " + P::item(0), 900)});
    const Shown refilled = shown();
    EXPECT_NEAR(refilled.figures[2], 900, 1e-9);
    ASSERT_EQ(kept().size(), 1);
    const ino_t keptAt = inode(kept()[0]);
    EXPECT_EQ(shown(), refilled);
    EXPECT_EQ(inode(kept()[0]), keptAt) << "the copy kept since the table was emptied is used";
}

// A commit keeps beside each allocation what its cell held before it, so that a reader who opens
// the cube later need not read the facts of every cell written. Worked out over entries that are
// no longer the last, it is refused; readers work out what is not kept, as before.
TEST_F(ServerCubeTest, ACommitKeepsWhatTheCellsHeldBeforeItUnlessAnotherCommitCameFirst) {
    const ServerCubeEntry entry = publishToServer(cubePath, testServer(), catalog, true);
    auto ann = adoServer(QStringLiteral("ann"));
    ann->BeginTrans();
    ann->Execute(update(P::month(0) + ", " + P::item(0), 500));
    ann->Execute(update(P::month(0) + ", " + P::item(0), 520));
    ann->CommitTrans();
    auto admin = PgConnection::open(testServer());
    const QByteArray table = cubeTableName(entry.catalogId, entry.id, QStringLiteral("writeback"));
    const auto kept = [&] { return admin->exec("SELECT before_known, before_value FROM " + table + " ORDER BY id", QStringLiteral("kept")); };
    PgResult r = kept();
    ASSERT_EQ(r.rows(), 2);
    EXPECT_EQ(r.text(0, 0), QStringLiteral("t"));
    EXPECT_NEAR(r.number(0, 1), P::sales(0, 0, 0), 1e-9) << "the fact";
    EXPECT_EQ(r.text(1, 0), QStringLiteral("t"));
    EXPECT_NEAR(r.number(1, 1), 500, 1e-9) << "the entry before it";

    // Worked out over the entries up to one that is no longer the last: the commit function, as a
    // writer calls it, writes nothing and says so (the program works them out again); sent without
    // that claim, the entry is kept without them.
    auto writer = PgConnection::open(testServer());
    const QString tuple = QStringLiteral("(%1, %2, [Scenario].[Actual], [Measures].[Sales])").arg(P::month(1), P::item(1));
    const auto commitBelieving = [&](const QString& after) {
        writer->exec("SELECT " + commitFunctionCall(entry.catalogId, entry.id),
                     {QStringLiteral("late"), QStringLiteral("{\"%1\"}").arg(tuple), QStringLiteral("{ALLOCATION}"), QStringLiteral("{600}"), after,
                      QStringLiteral("{12345}"), QStringLiteral("{t}")},
                     QStringLiteral("commit"));
    };
    const QString first = QString::number(admin->exec("SELECT min(id) FROM " + table, QStringLiteral("first")).integer(0, 0));
    EXPECT_FALSE(errorOf([&] { commitBelieving(first); }).description.isEmpty());
    EXPECT_EQ(writer->lastSqlState(), QStringLiteral("VT002"));
    EXPECT_EQ(kept().rows(), 2) << "nothing written";
    commitBelieving(QString());
    r = kept();
    ASSERT_EQ(r.rows(), 3);
    EXPECT_EQ(r.text(2, 0), QStringLiteral("f"));
    EXPECT_TRUE(r.isNull(2, 1));

    // A person who opens the cube now reads the cells, and the quarter above them, as committed.
    auto cy = adoServer(QStringLiteral("cy"));
    EXPECT_NEAR(valueOn(cy, P::month(0), P::item(0)).toDouble(), 520, 1e-9);
    EXPECT_NEAR(valueOn(cy, P::month(1), P::item(1)).toDouble(), 600, 1e-9);
    EXPECT_NEAR(valueOn(cy, P::quarter(0, 0), P::category(0)).toDouble(),
                *fruitSales(P::months(0, 0)) - P::sales(0, 0, 0) - P::sales(1, 1, 0) + 520 + 600, 1e-9);

    // The opening worked out what the cell of the entry kept without it held, and kept that with
    // the entries on this disk: the next opening reads it there, not from the server's facts.
    const std::shared_ptr<const CubeData> data = openServerCube(testServer(), catalog, entry.cube);
    Writeback onDisk;
    ASSERT_TRUE(keptEntries(serverCubeOf(*data)->keptAs(), *data, onDisk));
    ASSERT_EQ(onDisk.committed.size(), size_t(3));
    ASSERT_TRUE(onDisk.committed[2].before.has_value()) << "worked out and kept";
    ASSERT_TRUE(onDisk.committed[2].before->has_value());
    EXPECT_NEAR(**onDisk.committed[2].before, P::sales(1, 1, 0), 1e-9) << "the fact";
    EXPECT_NEAR(**onDisk.committed[1].before, 500, 1e-9) << "as the commit kept it";
}

// An upper grid over committed entries, read by a person who opens the cube afterwards: the sums of
// the entries under its cells are made ready while the server reads the cells, and every cell reads
// as in the local cube with the same entries, also after an entry whose cell's earlier value the
// server does not hold (worked out as the cube opens).
TEST_F(ServerCubeTest, AnUpperGridOverCommittedEntriesReadsAsTheLocalCubeWithThem) {
    constexpr int kLeaves = 24, kPerGroup = 8, kGroups = kLeaves / kPerGroup;
    const auto group = [](const QString& d, int g) { return d + QStringLiteral("G%1").arg(g); };
    const auto leaf = [](const QString& d, int i) { return d + QString::number(i); };
    const auto member = [&](const QString& d, int i) { return QStringLiteral("[%1].[%2].[%3]").arg(d, group(d, i / kPerGroup), leaf(d, i)); };
    CubeSpec spec;
    spec.name = QStringLiteral("Ledger");
    for (const QString& name : {QStringLiteral("A"), QStringLiteral("B")}) {
        SpecDimension d{name, false, {{QStringLiteral("Group"), QString()}, {QStringLiteral("Leaf"), QString()}}, {}};
        for (int i = 0; i < kLeaves; ++i) d.rows.push_back({{group(name, i / kPerGroup), QString()}, {leaf(name, i), QString()}});
        spec.dimensions.push_back(d);
    }
    spec.measures = {{QStringLiteral("Amount"), QStringLiteral("SUM")}};
    for (int a = 0; a < kLeaves; ++a)
        for (int b = 0; b < kLeaves; b += 3) spec.facts.push_back({{leaf("A", a), leaf("B", (a + b) % kLeaves)}, {double(a * 100 + b)}});
    const LocalCube built(spec);
    publishToServer(built.file, testServer(), catalog, true);

    // Increments and allocations on leaves, and an allocation on two groups.
    QStringList writes;
    std::mt19937 rng(23);
    for (int w = 0; w < 80; ++w) {
        const int a = static_cast<int>(rng() % kLeaves), b = static_cast<int>(rng() % kLeaves), figure = static_cast<int>(rng() % 100) - 20;
        writes << QStringLiteral("UPDATE CUBE [Ledger]\r\n   SET (%1, %2, [Measures].[Amount]) = %3\r\n   %4")
                      .arg(member("A", a), member("B", b))
                      .arg(figure)
                      .arg(rng() % 2 ? QStringLiteral("USE_EQUAL_INCREMENT") : QStringLiteral("USE_EQUAL_ALLOCATION"));
    }
    writes << QStringLiteral("UPDATE CUBE [Ledger]\r\n   SET ([A].[AG1], [B].[BG2], [Measures].[Amount]) = 5000\r\n   USE_EQUAL_ALLOCATION");
    auto ann = adoServer(QStringLiteral("ann"));
    ann->BeginTrans();
    for (const QString& w : writes) ann->Execute(w);
    ann->CommitTrans();

    QStringList columns, rows;
    for (int g = 0; g < kGroups; ++g) {
        columns << QStringLiteral("[A].[%1]").arg(group("A", g));
        rows << QStringLiteral("[B].[%1]").arg(group("B", g));
    }
    const QString query = buildQueryText("Ledger", {columns}, {rows}, {QStringLiteral("[Measures].[Amount]")});
    const auto figures = [&](const std::shared_ptr<Connection>& cn) {
        Cellset grid;
        grid.Open(query, cn);
        std::vector<double> out;
        for (int r = 0; r < kGroups; ++r)
            for (int c = 0; c < kGroups; ++c) {
                const Variant v = grid.Item(c, r)->Value();
                out.push_back(v.isNull() ? 0.0 : v.toDouble());
            }
        return out;
    };
    const auto localWith = [&](const QStringList& entries) {
        auto cn = std::make_shared<Connection>();
        cn->Open(QStringLiteral("Location=") + connectionValue(built.file) + QStringLiteral(";Provider=MSOLAP.2;User ID=ann;Initial Catalog=Ledger"));
        cn->BeginTrans();
        for (const QString& w : entries) cn->Execute(w);
        return figures(cn);
    };
    int madeReady = 0;
    testkit::watchPoints([&](const QString& operation, const QString& point) {
        if (operation == QLatin1String("olap") && point == QLatin1String("WritebackMadeReady")) ++madeReady;
    });
    const std::vector<double> expected = localWith(writes);
    ASSERT_NE(expected, localWith({})) << "the entries change the grid";
    EXPECT_EQ(madeReady, 0) << "a local cube sends no statement to wait for";
    EXPECT_EQ(figures(adoServer(QStringLiteral("bob"))), expected);
    EXPECT_EQ(madeReady, 1) << "made ready while the server read the cells";

    // An allocation written by hand, without what its cell held before it.
    const ServerCubeEntry entry = listedIn(*PgConnection::open(testServer()), catalog);
    PgConnection::open(testServer())
        ->exec("INSERT INTO " + cubeTableName(entry.catalogId, entry.id, QStringLiteral("writeback")) +
                   "(commit_id, tuple, method, value, written) VALUES('sql', $1, 'ALLOCATION', 77, now())",
               {QStringLiteral("(%1, %2, [Measures].[Amount])").arg(member("A", 3), member("B", 9))}, QStringLiteral("by hand"));
    writes << QStringLiteral("UPDATE CUBE [Ledger]\r\n   SET (%1, %2, [Measures].[Amount]) = 77\r\n   USE_EQUAL_ALLOCATION").arg(member("A", 3), member("B", 9));
    madeReady = 0;
    EXPECT_EQ(figures(adoServer(QStringLiteral("cy"))), localWith(writes));
    EXPECT_EQ(madeReady, 1);
    testkit::watchPoints(nullptr);
}

// A writer takes its own committed entries in as it sent them when nothing landed in between, and
// reads the server's otherwise: either way its cells, and those of a person who reads every entry
// from the server, read the same, and its next commit follows the entries the server numbered.
TEST_F(ServerCubeTest, AWritersOwnCommittedEntriesReadAsAnyoneElsesRead) {
    const ServerCubeEntry entry = publishToServer(cubePath, testServer(), catalog, true);
    auto ann = adoServer(QStringLiteral("ann"));
    auto bob = adoServer(QStringLiteral("bob"));
    ann->BeginTrans();
    ann->Execute(update(P::quarter(0, 0) + ", " + P::category(0), 9000));
    ann->Execute(update(P::month(0) + ", " + P::item(0), 520));
    ann->CommitTrans();
    bob->BeginTrans();
    bob->Execute(update(P::month(1) + ", " + P::item(0), 40));
    bob->CommitTrans();
    ann->BeginTrans();
    ann->Execute(update(P::month(1) + ", " + P::item(1), 70));
    ann->Execute(update(P::month(0) + ", " + P::item(0), 530));
    ann->CommitTrans();
    auto cy = adoServer(QStringLiteral("cy"));
    const std::pair<QString, QString> cells[] = {{P::month(0), P::item(0)},       {P::month(1), P::item(0)}, {P::month(1), P::item(1)},
                                                 {P::month(2), P::item(1)},       {P::quarter(0, 0), P::category(0)},
                                                 {P::quarter(0, 0), P::item(0)}};
    for (const auto& [time, product] : cells)
        EXPECT_NEAR(valueOn(ann, time, product).toDouble(), valueOn(cy, time, product).toDouble(), 1e-6) << time.toStdString() << product.toStdString();
    EXPECT_NEAR(valueOn(ann, P::month(0), P::item(0)).toDouble(), 530, 1e-9);
    EXPECT_NEAR(valueOn(ann, P::month(1), P::item(0)).toDouble(), 40, 1e-9) << "bob's, read before ann's second commit";
    auto admin = PgConnection::open(testServer());
    const PgResult r = admin->exec("SELECT count(*), bool_and(before_known), count(DISTINCT commit_id) FROM " +
                                       cubeTableName(entry.catalogId, entry.id, QStringLiteral("writeback")),
                                   QStringLiteral("kept"));
    EXPECT_EQ(r.integer(0, 0), 5);
    EXPECT_EQ(r.text(0, 1), QStringLiteral("t")) << "every allocation kept what its cell held";
    EXPECT_EQ(r.integer(0, 2), 3);
}

// A cube published before the commit function that takes names has only the one that takes tuples:
// the program commits through it, reads its entries back, and every reader reads them alike.
TEST_F(ServerCubeTest, ACubeWithOnlyTheFunctionThatTakesTuplesTakesCommitsThroughIt) {
    const ServerCubeEntry entry = publishToServer(cubePath, testServer(), catalog, true);
    const QString context = QStringLiteral("the earlier form");
    auto admin = PgConnection::open(testServer());
    const QString publish =
        admin->exec("SELECT vantrel.catalog_role($1::integer, 'publish'::text)", {QString::number(entry.catalogId)}, context).text(0, 0);
    if (admin->exec("SELECT pg_has_role($1, 'MEMBER')", {publish}, context).text(0, 0) != QLatin1String("t"))
        admin->command("GRANT " + PgConnection::identifier(publish) + " TO CURRENT_USER", context);
    admin->command("SET ROLE " + PgConnection::identifier(publish), context);
    admin->command("DROP FUNCTION " + commitByNamesSignature(entry.catalogId, entry.id), context);
    admin->command("RESET ROLE", context);

    auto ann = adoServer(QStringLiteral("ann"));
    ann->BeginTrans();
    ann->Execute(update(P::quarter(0, 0) + ", " + P::category(0), 9000));
    ann->Execute(update(P::month(0) + ", " + P::item(0), 520));
    ann->CommitTrans();
    auto cy = adoServer(QStringLiteral("cy"));
    for (const auto& [time, product] : {std::pair{P::month(0), P::item(0)}, std::pair{P::quarter(0, 0), P::category(0)},
                                        std::pair{P::month(1), P::item(1)}})
        EXPECT_NEAR(valueOn(ann, time, product).toDouble(), valueOn(cy, time, product).toDouble(), 1e-6) << time.toStdString();
    EXPECT_NEAR(valueOn(ann, P::month(0), P::item(0)).toDouble(), 520, 1e-9);
    const PgResult r = admin->exec("SELECT tuple, method FROM " + cubeTableName(entry.catalogId, entry.id, QStringLiteral("writeback")) + " ORDER BY id",
                                   context);
    ASSERT_EQ(r.rows(), 2);
    EXPECT_EQ(r.text(1, 0), QStringLiteral("(%1, %2, [Scenario].[Actual], [Measures].[Sales])").arg(P::month(0), P::item(0)));
    EXPECT_EQ(r.text(1, 1), QStringLiteral("ALLOCATION"));
}

// A publish of a cube people are reading leaves the old cube whole until its end: held up
// while carrying the write-back over (a commit in progress holds the table), it lets a person open
// and read the old cube without waiting; once it is done, the new cube reads with the entries.
TEST_F(ServerCubeTest, TheOldCubeReadsUndisturbedWhileItIsPublishedAgain) {
    const ServerCubeEntry old = publishToServer(cubePath, testServer(), catalog, true);
    auto ann = adoServer(QStringLiteral("ann"));
    ann->BeginTrans();
    ann->Execute(update(P::month(0) + ", " + P::item(0), 500));
    ann->CommitTrans();
    const QString table = QString::fromUtf8(cubeTableName(old.catalogId, old.id, QStringLiteral("writeback")));
    auto admin = PgConnection::open(testServer());
    admin->command("BEGIN", QStringLiteral("lock"));
    admin->command("LOCK TABLE " + table.toUtf8() + " IN EXCLUSIVE MODE", QStringLiteral("lock"));
    ErrorOf failure;
    std::thread publish([&] { failure = errorOf([&] { publishToServer(cubePath, testServer(), catalog, true); }); });
    bool held = false;
    for (int i = 0; i < 2400 && !held; ++i) {
        held = admin->exec("SELECT 1 FROM pg_locks WHERE relation = $1::regclass AND NOT granted", {table}, QStringLiteral("waiting")).rows() > 0;
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(held) << "the publish came to the write-back table";
    // A reader who would wait on a lock gives up instead of holding the test up.
    const bool hadOptions = qEnvironmentVariableIsSet("PGOPTIONS");
    const QByteArray options = qgetenv("PGOPTIONS");
    qputenv("PGOPTIONS", options + " -c lock_timeout=20000");
    const ErrorOf read = errorOf([&] {
        auto bob = adoServer(QStringLiteral("bob"));
        EXPECT_NEAR(valueOn(bob, P::month(0), P::item(0)).toDouble(), 500, 1e-9);
        EXPECT_NEAR(valueOn(bob, P::quarter(0, 0), P::category(0)).toDouble(), *fruitSales(P::months(0, 0)) - P::sales(0, 0, 0) + 500, 1e-9);
    });
    if (hadOptions)
        qputenv("PGOPTIONS", options);
    else
        qunsetenv("PGOPTIONS");
    admin->command("ROLLBACK", QStringLiteral("unlock"));
    publish.join();
    EXPECT_TRUE(read.description.isEmpty()) << read.description.toStdString();
    ASSERT_TRUE(failure.description.isEmpty()) << failure.description.toStdString();
    auto cy = adoServer(QStringLiteral("cy"));
    EXPECT_NEAR(valueOn(cy, P::month(0), P::item(0)).toDouble(), 500, 1e-9) << "carried over to the new cube";
}

// A cube published again while a person has changes pending: the person's next read opens the new
// cube with the changes kept, the commit lands in the new cube, and the person is told. A cube
// removed meanwhile says so, and which changes cannot be committed.
TEST_F(ServerCubeTest, ACubePublishedAgainUnderPendingChangesTakesThem) {
    publishToServer(cubePath, testServer(), catalog, true);
    auto ann = adoServer(QStringLiteral("ann"));
    auto bob = adoServer(QStringLiteral("bob"));
    EXPECT_NEAR(valueOn(ann, P::month(0), P::item(0)).toDouble(), P::sales(0, 0, 0), 1e-9);
    EXPECT_NEAR(valueOn(bob, P::month(0), P::item(0)).toDouble(), P::sales(0, 0, 0), 1e-9);
    ann->BeginTrans();
    ann->Execute(update(P::month(0) + ", " + P::item(0), 500));
    bob->BeginTrans();
    bob->Execute(update(P::month(1) + ", " + P::item(1), 600));
    publishToServer(cubePath, testServer(), catalog, true);
    // Ann reads a cell not read before: the old cube's tables are gone, the new cube is opened.
    EXPECT_NEAR(valueOn(ann, P::quarter(1, 0), P::category(1)).toDouble(), *P::sum(P::sales, P::months(1, 0), {2, 3}, {0}), 1e-9);
    EXPECT_NEAR(valueOn(ann, P::month(0), P::item(0)).toDouble(), 500, 1e-9) << "the pending change is kept";
    QStringList told = ann->takeNotices();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0], QStringLiteral("The cube Plan was published again on the OLAP server '%1' after you opened it. Your pending change was "
                                      "kept for the new cube.")
                           .arg(testServer()));
    ann->CommitTrans();
    // Bob commits without reading first: the commit finds the cube published again.
    bob->CommitTrans();
    told = bob->takeNotices();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("The cube Plan was published again"))) << told[0].toStdString();
    auto cy = adoServer(QStringLiteral("cy"));
    EXPECT_NEAR(valueOn(cy, P::month(0), P::item(0)).toDouble(), 500, 1e-9);
    EXPECT_NEAR(valueOn(cy, P::month(1), P::item(1)).toDouble(), 600, 1e-9);

    cy->BeginTrans();
    cy->Execute(update(P::month(2) + ", " + P::item(2), 700));
    ASSERT_TRUE(removeFromServer(testServer(), catalog, QStringLiteral("Plan")));
    const ErrorOf removed = errorOf([&] { cy->CommitTrans(); });
    EXPECT_EQ(removed.description,
              QStringLiteral("The cube Plan was removed from the OLAP server '%1' after you opened it. These pending changes cannot be committed: "
                             "(%2, %3, [Scenario].[Actual], [Measures].[Sales]) = 700")
                  .arg(testServer(), P::month(2), P::item(2)))
        << removed.description.toStdString();
}

}  // namespace

// A server set up before its schema recorded a version, as servers were: one catalog's cube
// published before write-back kept what cells held (its commit function of four arguments, its
// table without the two columns), another's published since. Readers and publishers are told to
// have it set up again; the administrator's next grant brings every cube to this version, after
// which the old cube's entries read as before and new ones commit with what their cells held.
TEST_F(ServerCubeTest, AServerOfAnEarlierVersionIsSetUpAgainByItsAdministrator) {
    OwnServer server;
    const QString older = catalog + QStringLiteral(" older"), newer = catalog + QStringLiteral(" newer");
    const ServerCubeEntry old = publishToServer(cubePath, server.name(), older, true);
    const ServerCubeEntry recent = publishToServer(cubePath, server.name(), newer, true);
    grantCatalogRight(server.name(), older, writerRole(), CatalogRight::Write);
    grantCatalogRight(server.name(), newer, writerRole(), CatalogRight::Write);
    grantCatalogRight(server.name(), newer, publisherRole(), CatalogRight::Publish);
    const QString location = QStringLiteral("Location=") + connectionValue(server.name()) + QStringLiteral(";Provider=MSOLAP.2;Initial Catalog=");
    auto writeAs = [&](const QString& cat, double value) {
        AsRole writer(writerRole());
        auto cn = std::make_shared<Connection>();
        cn->Open(location + connectionValue(cat));
        cn->BeginTrans();
        cn->Execute(update(P::month(0) + ", " + P::item(0), value));
        cn->CommitTrans();
    };
    writeAs(older, 500);

    auto admin = PgConnection::open(server.name());
    const QString context = QStringLiteral("the earlier layout");
    // The layout of that time: every cube's objects in the shared schema, where publishers create,
    // and the shared tables changed by publishers themselves.
    for (const char* sql : {"DROP TABLE vantrel.schema_version, vantrel.cube_numbers, vantrel.turns",
                            "DROP FUNCTION vantrel.mark_turn(integer), vantrel.take_turn(integer, boolean), vantrel.claim_cube_number(integer), "
                            "vantrel.add_cube(integer, bigint, text, text, text, timestamptz, timestamptz, boolean, bigint, text), "
                            "vantrel.remove_cube(integer, bigint), vantrel.keep_entries(integer, bigint, text, bigint[], text), "
                            "vantrel.require_publisher(integer)"})
        admin->command(sql, context);
    const QByteArray table = "vantrel." + PgConnection::identifier(QStringLiteral("cube_%1_writeback").arg(old.id));
    const QByteArray function = "vantrel." + PgConnection::identifier(QStringLiteral("cube_%1_commit").arg(old.id));
    for (const ServerCubeEntry& e : {old, recent}) {
        const PgResult roles = admin->exec("SELECT vantrel.catalog_role(catalog_id, 'publish'::text), vantrel.catalog_role(catalog_id, 'write'::text) "
                                           "FROM vantrel.cubes WHERE id = $1",
                                           {QString::number(e.id)}, context);
        const QByteArray publish = PgConnection::identifier(roles.text(0, 0)), schema = PgConnection::identifier(catalogSchema(e.catalogId));
        admin->command("GRANT CREATE ON SCHEMA vantrel TO " + publish, context);
        admin->command("GRANT INSERT, UPDATE, DELETE ON vantrel.cubes TO " + publish, context);
        admin->command("SET ROLE " + publish, context);
        admin->command("DROP FUNCTION " + commitFunctionSignature(e.catalogId, e.id), context);
        admin->command("DROP FUNCTION " + commitByNamesSignature(e.catalogId, e.id), context);
        admin->command("DROP TABLE " + cubeTableName(e.catalogId, e.id, QStringLiteral("names")), context);
        admin->command("DROP FUNCTION " + cubeTableName(e.catalogId, e.id, QStringLiteral("counted")) + "() CASCADE", context);
        admin->command("DROP TABLE " + cubeTableName(e.catalogId, e.id, QStringLiteral("counted")), context);
        const PgResult tables = admin->exec("SELECT c.relname FROM pg_class c JOIN pg_namespace s ON s.oid = c.relnamespace "
                                            "WHERE s.nspname = $1 AND c.relkind = 'r'",
                                            {catalogSchema(e.catalogId)}, context);
        for (int i = 0; i < tables.rows(); ++i)
            admin->command("ALTER TABLE " + schema + '.' + PgConnection::identifier(tables.text(i, 0)) + " SET SCHEMA vantrel", context);
        if (e.id == old.id) {
            admin->command("ALTER TABLE " + table + " DROP COLUMN before_value, DROP COLUMN before_known", context);
            admin->command("CREATE FUNCTION " + function + R"sql((p_commit text, p_tuples text[], p_methods text[], p_values float8[]) RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $body$
DECLARE
  entries integer := coalesce(array_length(p_tuples, 1), 0);
  landed bigint;
BEGIN
  LOCK TABLE )sql" + table + R"sql( IN EXCLUSIVE MODE;
  SELECT count(*) INTO landed FROM )sql" + table + R"sql( w WHERE w.commit_id = p_commit;
  IF landed > 0 THEN
    RETURN -landed;
  END IF;
  INSERT INTO )sql" + table + R"sql((commit_id, tuple, method, value, user_name, written)
    SELECT p_commit, e.tuple, e.method, e.value, session_user, now()
    FROM unnest(p_tuples, p_methods, p_values) WITH ORDINALITY AS e(tuple, method, value, n) ORDER BY e.n;
  RETURN entries;
END
$body$)sql",
                           context);
            admin->command("GRANT EXECUTE ON FUNCTION " + function + "(text, text[], text[], float8[]) TO " + PgConnection::identifier(roles.text(0, 1)),
                           context);
        }
        admin->command("RESET ROLE", context);
        admin->command("DROP SCHEMA " + schema, context);
    }
    EXPECT_EQ(serverSchemaVersion(*admin, context), 1);

    const QString administrator = admin->exec("SELECT current_user", context).text(0, 0);
    const QString setUpAgain = QStringLiteral("The OLAP server '%1' was set up for cubes by an earlier version of this program. Ask %2, the "
                                              "administrator of the OLAP server, to set it up again for this version.")
                                   .arg(server.name(), administrator);
    {
        AsRole writer(writerRole());
        EXPECT_EQ(errorOf([&] { openServerCube(server.name(), older, QStringLiteral("Plan")); }).description, setUpAgain);
    }
    {
        AsRole publisher(publisherRole());
        EXPECT_EQ(errorOf([&] { publishToServer(cubePath, server.name(), newer, true); }).description, setUpAgain);
    }

    // The administrator's next grant sets it up again, once.
    grantCatalogRight(server.name(), older, readerRole(), CatalogRight::Read);
    EXPECT_EQ(serverSchemaVersion(*admin, context), kServerSchemaVersion);
    EXPECT_FALSE(admin->exec("SELECT to_regprocedure($1)", {QString::fromUtf8(commitFunctionSignature(old.catalogId, old.id))}, context).isNull(0, 0));
    EXPECT_TRUE(admin->exec("SELECT to_regprocedure($1)", {QString::fromUtf8(function + "(text, text[], text[], float8[])")}, context).isNull(0, 0));
    // Each catalog's publishers create in its own schema only.
    EXPECT_EQ(admin->exec("SELECT has_schema_privilege($1, 'vantrel', 'CREATE')", {publisherRole()}, context).text(0, 0), QStringLiteral("f"));
    grantCatalogRight(server.name(), older, readerRole(), CatalogRight::Read);
    EXPECT_EQ(admin->exec("SELECT count(*) FROM vantrel.schema_version", context).integer(0, 0), 1);

    writeAs(older, 700);
    writeAs(newer, 300);
    const PgResult kept =
        admin->exec("SELECT value, before_known FROM " + cubeTableName(old.catalogId, old.id, QStringLiteral("writeback")) + " ORDER BY id", context);
    ASSERT_EQ(kept.rows(), 2);
    EXPECT_EQ(kept.text(0, 1), QStringLiteral("f")) << "not known for the entry committed before";
    EXPECT_EQ(kept.text(1, 1), QStringLiteral("t"));
    {
        AsRole reader(readerRole());
        auto cn = std::make_shared<Connection>();
        cn->Open(location + connectionValue(older));
        EXPECT_NEAR(valueOn(cn, P::month(0), P::item(0)).toDouble(), 700, 1e-9);
    }
    EXPECT_EQ(admin->exec("SELECT count(*) FROM " + cubeTableName(recent.catalogId, recent.id, QStringLiteral("writeback")), context).integer(0, 0), 1);
    AsRole publisher(publisherRole());
    EXPECT_NO_THROW(publishToServer(cubePath, server.name(), newer, true));
}
