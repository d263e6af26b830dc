// Cubes on a PostgreSQL server: published, listed, read with the same figures as the local cube
// they were published from, written back by several connections at once, and the refusals and
// failures a person meets (unknown server, read-only cube, hostile names, the server going away).

#include "eval_fixture.h"
#include "olap/adomd_cellset.h"
#include "olap/ado_connection.h"
#include "olap/connection_string.h"
#include "olap/pg_connection.h"
#include "olap/query_text.h"
#include "olap/server_cube.h"
#include "olap/testing/pg_test_server.h"

#include <libpq-fe.h>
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
    for (int i = 0; i < 200; ++i) {
        // Only the session waiting for this write-back table: other tests' sessions share the server.
        const PgResult r = admin->exec("SELECT pg_terminate_backend(pid) FROM pg_locks WHERE relation = $1::regclass AND NOT granted AND "
                                       "pid <> pg_backend_pid()",
                                       {QString::fromUtf8(cube->table(QStringLiteral("writeback")))}, QStringLiteral("terminate"));
        if (r.rows() > 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    commit.join();
    admin->command("ROLLBACK", QStringLiteral("unlock"));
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
                                QStringLiteral("postgresql://127.0.0.1:%1/vantrel").arg(port)}) {
        const ErrorOf e = errorOf([&] { cn->connect(QStringLiteral("MSOLAP.2"), text); });
        EXPECT_FALSE(e.description.isEmpty()) << text.toStdString() << " connected";
        EXPECT_EQ(cn->catalogs().count(), 0);
    }
    const PgTarget t = pgTargetOf(QStringLiteral("db.example.com:5433"));
    EXPECT_EQ(t.host, QStringLiteral("db.example.com"));
    EXPECT_EQ(t.port, QStringLiteral("5433"));
}

}  // namespace
