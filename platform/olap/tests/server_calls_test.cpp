// The calls a program makes to an OLAP server: one connection per server for every cube, session
// and ADO connection of the program, the time limits of the ADO connection (a statement cancelled
// on the server, a connection given up), and libpq's reasons told in sentences.

#include "olap/testing/eval_fixture.h"
#include "olap/adomd_cellset.h"
#include "olap/ado_connection.h"
#include "olap/connection_string.h"
#include "olap/pg_connection.h"
#include "olap/query_text.h"
#include "olap/server_cube.h"
#include "olap/testing/pg_cut_proxy.h"
#include "olap/testing/pg_test_server.h"

#include <QElapsedTimer>
#include <QThread>
#include <stdexcept>

using namespace vt;
using namespace vt::olap;
using namespace vt::olap::testing;

namespace {

using P = PlanCube;

class ServerCallsTest : public EvalTest {
protected:
    std::shared_ptr<Connection> adoServer(const QString& server, const QString& catalog, int commandTimeout = 30,
                                          int connectionTimeout = 15) const {
        auto cn = std::make_shared<Connection>();
        cn->CommandTimeout = commandTimeout;
        cn->ConnectionTimeout = connectionTimeout;
        cn->Open(QStringLiteral("Location=") + connectionValue(server) + QStringLiteral(";Provider=MSOLAP.2;User ID=ann;Initial Catalog=") +
                 connectionValue(catalog));
        return cn;
    }
    static Variant januarySales(const std::shared_ptr<Connection>& cn) {
        Cellset cs;
        cs.Open(buildQueryText("Plan", {{P::measure("Sales")}}, {{P::month(0)}}, {P::item(0), P::scenario("Actual")}), cn);
        return cs.Item(0, 0)->Value();
    }
};

// Sessions of the store library, cubes opened by ADO connections and their reads and commits all go
// through the program's one connection to the server.
TEST_F(ServerCallsTest, EveryUserOfAServerSharesOneConnection) {
    OwnServer finance;
    publishToServer(cubePath, finance.name(), QStringLiteral("Budgets"), true);
    auto first = std::make_shared<KConnection>();
    first->connect(QStringLiteral("MSOLAP.2"), finance.name());
    auto second = std::make_shared<KConnection>();
    second->connect(QStringLiteral("MSOLAP.2"), finance.name());
    const KSessionRef a = first->catalogs().item(0)->cubes().item(0)->session();
    const KSessionRef b = second->catalogs().item(0)->cubes().item(0)->session();
    const auto ann = adoServer(finance.name(), QStringLiteral("Budgets"));
    const auto bob = adoServer(finance.name(), QStringLiteral("Budgets"));
    EXPECT_NEAR(januarySales(ann).toDouble(), P::sales(0, 0, 0), 1e-9);
    bob->BeginTrans();
    bob->Execute(QStringLiteral("UPDATE CUBE [Plan]\r\n   SET (%1, %2, [Scenario].[Actual], [Measures].[Sales]) = 5\r\n   USE_EQUAL_ALLOCATION")
                     .arg(P::month(0), P::item(0)));
    bob->CommitTrans();
    EXPECT_NEAR(januarySales(bob).toDouble(), 5, 1e-9);
    EXPECT_EQ(PgConnection::shared(finance.name()).get(), PgConnection::shared(finance.name()).get());

    auto admin = PgConnection::open(testServer());
    auto sessions = [&] {
        return admin->exec("SELECT count(*) FROM pg_stat_activity WHERE datname = $1 AND application_name = 'vantrel'",
                           {finance.database()}, QStringLiteral("sessions"))
            .integer(0, 0);
    };
    // The publisher's own connection may still be on its way out.
    for (int i = 0; i < 100 && sessions() > 1; ++i) QThread::msleep(20);
    EXPECT_EQ(sessions(), 1) << "one connection for two sessions, two ADO connections, their reads and a commit";
}

// A cube listed by a connection is opened by the numbers it was listed under; published again
// before its session is taken, it is the cube as published now that opens, found by its names.
TEST_F(ServerCallsTest, ACubePublishedAgainAfterItWasListedOpensAsPublishedNow) {
    OwnServer finance;
    publishToServer(cubePath, finance.name(), QStringLiteral("Budgets"), true);
    auto pg = PgConnection::open(finance.name());
    auto idNow = [&] { return findServerCube(*pg, QStringLiteral("Budgets"), QStringLiteral("Plan")).value_or(ServerCubeEntry{}).id; };
    for (const bool again : {false, true}) {
        auto cn = std::make_shared<KConnection>();
        cn->connect(QStringLiteral("MSOLAP.2"), finance.name());
        const KCubeRef listed = cn->catalogs().item(0)->cubes().item(0);
        const int64_t before = idNow();
        if (again) publishToServer(cubePath, finance.name(), QStringLiteral("Budgets"), true);
        const int64_t now = idNow();
        ASSERT_EQ(now != before, again);
        const KSessionRef session = listed->session();
        const ServerCube* opened = serverCubeOf(session->core()->data());
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->entry().id, now) << again;
    }
}

// Lists of members go to the server as arrays of int4 in binary form: every value arrives as it
// was, an empty list as an empty array, beside lists before and after it.
TEST_F(ServerCallsTest, ListsOfNumbersReachTheServerAsTheyWere) {
    auto pg = PgConnection::open(testServer());
    const std::vector<std::vector<int32_t>> lists = {{3, -1, 0, 2147483647, -2147483647 - 1}, {}, {42}};
    const PgResult r = pg->execBinaryArrays("SELECT array_to_string($1::int4[], ','), cardinality($2::int4[]), ($3::int4[])[1] + 0::int8, "
                                            "array_lower($1::int4[], 1)",
                                            lists, QStringLiteral("lists"));
    ASSERT_EQ(r.rows(), 1);
    EXPECT_EQ(QString::fromUtf8(r.bytes(0, 0)), QStringLiteral("3,-1,0,2147483647,-2147483648"));
    EXPECT_EQ(r.integer(0, 1), 0);
    EXPECT_EQ(r.integer(0, 2), 42);
    EXPECT_EQ(r.integer(0, 3), 1) << "a list is indexed from 1, as a member's rank + 1 reads it";
}

// A statement run again with other numbers is prepared once and kept: each run answers for its own
// numbers; past the number kept, the ones before are prepared anew as they come; a connection made
// anew (its server process ended) prepares them again.
TEST_F(ServerCallsTest, StatementsRunAgainAreKeptPreparedOnTheirConnection) {
    auto pg = PgConnection::open(testServer());
    auto kept = [&](int k, int a, int b) {
        const QByteArray sql = "SELECT $1 * 10 + $2 + " + QByteArray::number(k) + " FROM generate_series(1, 1) WHERE $1 >= 0";
        const PgResult r = pg->execKept(sql, {a, b}, QStringLiteral("kept"));
        return r.rows() == 1 ? r.integer(0, 0) : -1;
    };
    auto prepared = [&] { return pg->exec("SELECT count(*) FROM pg_prepared_statements", QStringLiteral("prepared")).integer(0, 0); };
    EXPECT_EQ(kept(0, 3, 4), 34);
    EXPECT_EQ(kept(0, 5, -1), 49);
    EXPECT_EQ(kept(0, -1, 0), -1) << "no row";
    EXPECT_EQ(prepared(), 1);
    for (int k = 1; k < 100; ++k) ASSERT_EQ(kept(k, 1, k), 10 + 2 * k);
    const int64_t many = prepared();
    EXPECT_GE(many, 1);
    EXPECT_LE(many, 64) << "a bounded number stay prepared";
    EXPECT_EQ(kept(0, 7, 7), 77);

    auto admin = PgConnection::open(testServer());
    const int pid = pg->backendPid();
    admin->exec("SELECT pg_terminate_backend($1::int)", {QString::number(pid)}, QStringLiteral("terminate"));
    auto gone = [&] {
        return admin->exec("SELECT count(*) FROM pg_stat_activity WHERE pid = $1::int", {QString::number(pid)}, QStringLiteral("gone")).integer(0, 0) == 0;
    };
    for (int i = 0; i < 100 && !gone(); ++i) QThread::msleep(20);
    // The call that finds the server process gone may say so; the next is served anew.
    try {
        EXPECT_EQ(kept(0, 2, 1), 21);
    } catch (const VtError& e) {
        EXPECT_TRUE(e.description().contains(QLatin1String("cannot be reached"))) << qPrintable(e.description());
    }
    EXPECT_EQ(kept(0, 2, 2), 22);
    EXPECT_EQ(kept(99, 1, 1), 110);
    EXPECT_NE(pg->backendPid(), pid);
    EXPECT_EQ(prepared(), 2);
}

// Work given for the wait runs once, after the statement is sent and while the server works on it
// (another connection sees it running); a statement the work sends on the same connection is
// refused in words rather than waiting for a connection its own thread holds, and the answer and
// the connection are the statement's as ever.
TEST_F(ServerCallsTest, WorkGivenForTheWaitRunsWhileTheServerWorksOnTheStatement) {
    auto pg = PgConnection::open(testServer());
    auto admin = PgConnection::open(testServer());
    const QString pid = QString::number(pg->backendPid());
    int ran = 0;
    QString seen, refused;
    {
        const PgMeanwhile meanwhile([&] {
            ++ran;
            const PgResult r = admin->exec("SELECT state, query FROM pg_stat_activity WHERE pid = $1::int", {pid}, QStringLiteral("activity"));
            seen = r.rows() == 1 ? r.text(0, 0) + QLatin1Char(' ') + r.text(0, 1) : QString();
            refused = errorOf([&] { pg->exec("SELECT 1", QStringLiteral("nested")); }).description;
            throw std::runtime_error("dropped");
        });
        const PgResult r = pg->exec("SELECT 7 FROM pg_sleep(0.3)", QStringLiteral("sleep"));
        ASSERT_EQ(r.rows(), 1);
        EXPECT_EQ(r.integer(0, 0), 7);
        EXPECT_EQ(pg->exec("SELECT 8", QStringLiteral("next")).integer(0, 0), 8);
    }
    EXPECT_EQ(ran, 1) << "once, for the first statement sent";
    EXPECT_EQ(seen, QStringLiteral("active SELECT 7 FROM pg_sleep(0.3)"));
    EXPECT_EQ(refused, QStringLiteral("A statement was sent to the OLAP server '%1' while the answer to another was awaited").arg(testServer()));
    EXPECT_EQ(pg->exec("SELECT 9", QStringLiteral("after")).integer(0, 0), 9);
}

// A server no cube was ever published to lists none, whether it is asked outright or, inside a
// transaction, first asked whether the cubes' table is there: the transaction goes on.
TEST_F(ServerCallsTest, AServerWithoutCubesListsNoneAndLeavesATransactionAsItWas) {
    OwnServer empty;
    auto pg = PgConnection::open(empty.name());
    // Listed, looked up and opened by name: none there, in the same words in a transaction or not.
    const auto noCube = [&] {
        EXPECT_TRUE(listServerCubes(*pg).empty());
        EXPECT_FALSE(serverHasCatalog(*pg, QStringLiteral("Budgets")));
        EXPECT_FALSE(findServerCube(*pg, QStringLiteral("Budgets"), QStringLiteral("Plan")));
        EXPECT_EQ(errorOf([&] { openServerCube(pg, QStringLiteral("Budgets"), QStringLiteral("Plan")); }).description,
                  "The cube 'Plan' does not exist in the catalog 'Budgets'");
    };
    noCube();
    pg->command("BEGIN", QStringLiteral("begin"));
    noCube();
    EXPECT_EQ(pg->exec("SELECT 6 * 7", QStringLiteral("in the transaction")).integer(0, 0), 42);
    pg->command("COMMIT", QStringLiteral("commit"));
    noCube();
}

// Parallel workers are counted dear on the program's connections, so that reads of a few thousand
// cells by their keys do not wait for workers to start; settings the account gives in PGOPTIONS
// still reach the server, and win.
TEST_F(ServerCallsTest, ConnectionsCountParallelWorkersDearUnlessTheAccountSaysOtherwise) {
    auto setting = [](const QByteArray& name) {
        return PgConnection::open(testServer())->exec("SELECT current_setting($1)", {QString::fromLatin1(name)}, QStringLiteral("setting")).text(0, 0);
    };
    const bool hadOptions = qEnvironmentVariableIsSet("PGOPTIONS");
    const QByteArray options = qgetenv("PGOPTIONS");
    qunsetenv("PGOPTIONS");
    EXPECT_EQ(setting("parallel_setup_cost"), QStringLiteral("10000"));
    qputenv("PGOPTIONS", "-c parallel_setup_cost=500 -c work_mem=8MB");
    const QString own = setting("parallel_setup_cost"), memory = setting("work_mem");
    if (hadOptions)
        qputenv("PGOPTIONS", options);
    else
        qunsetenv("PGOPTIONS");
    EXPECT_EQ(own, QStringLiteral("500"));
    EXPECT_EQ(memory, QStringLiteral("8MB"));
}

// A statement that runs past the command time limit is cancelled on the server, where it no longer
// waits; the connection goes on serving. A connection that is not made within the connection time
// limit is given up.
TEST_F(ServerCallsTest, TimeLimitsCancelTheStatementOnTheServerAndGiveUpAConnection) {
    const QString catalog = testCatalog();
    const ServerCubeEntry entry = publishToServer(cubePath, testServer(), catalog, true);
    const auto reader = adoServer(testServer(), catalog, 1);
    {
        CubeLock lock(testServer(), entry);
        QElapsedTimer clock;
        clock.start();
        const ErrorOf e = errorOf([&] { januarySales(reader); });
        EXPECT_EQ(e.number, kErrTimeout) << e.description.toStdString();
        EXPECT_EQ(e.description, QStringLiteral("The OLAP server '%1' did not answer within 1 seconds").arg(testServer()));
        EXPECT_LT(clock.elapsed(), 10000);
        for (int i = 0; i < 100 && lock.waiting() > 0; ++i) QThread::msleep(20);
        EXPECT_EQ(lock.waiting(), 0) << "the statement was cancelled on the server";
    }
    EXPECT_NEAR(januarySales(reader).toDouble(), P::sales(0, 0, 0), 1e-9);

    SilentServer away;
    QElapsedTimer clock;
    clock.start();
    const ErrorOf e = errorOf([&] { adoServer(away.name(), catalog, 30, 1); });
    EXPECT_EQ(e.number, kErrUnreachable);
    EXPECT_EQ(e.description, QStringLiteral("The OLAP server '%1' cannot be reached: timeout expired").arg(away.name()));
    EXPECT_LT(clock.elapsed(), 10000);
}

// A statement stopped by the time limit while its rows are still coming, cancelled on the server
// or, when the cancel does not reach it, cut off, leaves the connection fit for the next
// statement, whose answer is its own; the statement does not go on on the server.
TEST_F(ServerCallsTest, AStatementStoppedWhileItsRowsComeLeavesTheConnectionFitForTheNext) {
    CutProxy net;
    auto pg = PgConnection::open(net.server());
    auto admin = PgConnection::open(testServer());
    const auto running = [&] {
        return admin->exec("SELECT count(*) FROM pg_stat_activity WHERE query LIKE '%repeat(''x'', 9000)%' AND state = 'active' AND pid <> pg_backend_pid()",
                           QStringLiteral("activity"))
            .integer(0, 0);
    };
    for (const bool cancelReachesTheServer : {true, false}) {
        net.dropCancels(!cancelReachesTheServer);
        {
            const PgLimits limits(std::chrono::milliseconds(300), 15);
            QElapsedTimer clock;
            clock.start();
            const ErrorOf e = errorOf([&] {
                pg->exec("SELECT g, repeat('x', 9000), pg_sleep(0.0005) FROM generate_series(1, 100000) g", QStringLiteral("rows"));
            });
            EXPECT_EQ(e.number, kErrTimeout) << cancelReachesTheServer << ": " << e.description.toStdString();
            EXPECT_LT(clock.elapsed(), 10000);
        }
        const PgResult next = pg->exec("SELECT 'after', 42", QStringLiteral("the next statement"));
        ASSERT_EQ(next.rows(), 1) << cancelReachesTheServer;
        EXPECT_EQ(next.text(0, 0), QStringLiteral("after"));
        EXPECT_EQ(next.integer(0, 1), 42);
        for (int i = 0; i < 250 && running() > 0; ++i) QThread::msleep(20);
        EXPECT_EQ(running(), 0) << cancelReachesTheServer << ": the stopped statement does not go on on the server";
    }
}

// libpq's message comes in lines, a reason and a hint: on one line they stay two sentences.
TEST_F(ServerCallsTest, TheReasonAServerCannotBeReachedKeepsItsSentencesApart) {
    const QString refusing = refusingServer();
    const ErrorOf e = errorOf([&] { PgConnection::open(refusing); });
    EXPECT_TRUE(e.description.contains(QStringLiteral("Connection refused. Is the server running"))) << e.description.toStdString();
    EXPECT_FALSE(e.description.contains(QLatin1Char('\n')));
}

}  // namespace
