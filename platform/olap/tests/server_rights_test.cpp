// One server many catalogs share: the publisher of one catalog, an outsider with nothing but a
// login and a writer calling the commit function by hand try what hostile people would, and the
// other catalog's people go on reading, committing, publishing and listing as before. Every person
// is a login role of the tests' cluster of their own; the administrator gives the rights.

#include "olap/ado_connection.h"
#include "olap/adomd_cellset.h"
#include "olap/connection_string.h"
#include "olap/k_connection.h"
#include "olap/k_cube_core.h"
#include "olap/k_session.h"
#include "olap/pg_connection.h"
#include "olap/query_text.h"
#include "olap/server_catalog.h"
#include "olap/server_cube.h"
#include "olap/server_cube_objects.h"
#include "olap/testing/eval_fixture.h"
#include "olap/testing/pg_test_server.h"

#include <QUuid>

using namespace vt;
using namespace vt::olap;
using namespace vt::olap::testing;

namespace {

using P = PlanCube;

// Two catalogs on a server of the test's own: Alpha, whose publisher is the rival, and Beta, with a
// publisher, a writer and a reader.
class ServerRightsTest : public EvalTest {
protected:
    void SetUp() override {
        EvalTest::SetUp();
        // Whatever a hostile session could hold up, the people of Beta give up on after a while
        // rather than hang the test.
        qputenv("PGOPTIONS", "-c lock_timeout=10000");
        server = std::make_unique<OwnServer>();
        alpha = publishToServer(cubePath, server->name(), QStringLiteral("Alpha"), true);
        beta = publishToServer(cubePath, server->name(), QStringLiteral("Beta"), true);
        grantCatalogRight(server->name(), QStringLiteral("Alpha"), rivalRole(), CatalogRight::Publish);
        grantCatalogRight(server->name(), QStringLiteral("Beta"), publisherRole(), CatalogRight::Publish);
        grantCatalogRight(server->name(), QStringLiteral("Beta"), writerRole(), CatalogRight::Write);
        grantCatalogRight(server->name(), QStringLiteral("Beta"), readerRole(), CatalogRight::Read);
    }
    void TearDown() override {
        qunsetenv("PGOPTIONS");
        server.reset();
        EvalTest::TearDown();
    }

    std::shared_ptr<Connection> ado(const QString& catalog) const {
        auto cn = std::make_shared<Connection>();
        cn->Open(QStringLiteral("Location=") + connectionValue(server->name()) + QStringLiteral(";Provider=MSOLAP.2;Initial Catalog=") +
                 connectionValue(catalog));
        return cn;
    }

    // The reader's figure for a cell: a quarter of fruit, over the entries committed to its months.
    double readersTotal() const {
        AsRole reader(readerRole());
        Cellset cs;
        cs.Open(buildQueryText("Plan", {{P::measure("Sales")}}, {{P::quarter(0, 0)}}, {P::category(0), P::scenario("Actual")}), ado(QStringLiteral("Beta")));
        return cs.Item(0, 0)->Value().toDouble();
    }

    void commitAsWriter(const QString& month, double value) const {
        AsRole writer(writerRole());
        auto cn = ado(QStringLiteral("Beta"));
        cn->BeginTrans();
        cn->Execute(QStringLiteral("UPDATE CUBE [Plan]\r\n   SET (%1, %2, [Scenario].[Actual], [Measures].[Sales]) = %3\r\n   USE_EQUAL_ALLOCATION")
                        .arg(month, P::item(0))
                        .arg(value));
        cn->CommitTrans();
    }

    std::unique_ptr<OwnServer> server;
    ServerCubeEntry alpha, beta;
};

// A reader's cells read one at a time go by a statement kept prepared on the reader's connection;
// once the administrator takes the right away, the next cell is refused by the server all the same
// and the reader is told which right and whom to ask.
TEST_F(ServerRightsTest, ACellReadAloneAfterTheRightIsTakenAwayIsRefusedInPlainWords) {
    const QString administrator = PgConnection::open(server->name())->exec("SELECT current_user", QStringLiteral("who")).text(0, 0);
    AsRole reader(readerRole());
    auto cn = ado(QStringLiteral("Beta"));
    auto cell = [&](int month) {
        Cellset cs;
        cs.Open(buildQueryText("Plan", {{P::measure("Sales")}}, {{P::month(month)}}, {P::item(0), P::scenario("Actual")}), cn);
        return cs.Item(0, 0)->Value().toDouble();
    };
    EXPECT_NEAR(cell(0), P::sales(0, 0, 0), 1e-9);
    EXPECT_NEAR(cell(1), P::sales(1, 0, 0), 1e-9);
    const auto pg = PgConnection::shared(server->name());
    EXPECT_GE(pg->exec("SELECT count(*) FROM pg_prepared_statements WHERE name LIKE 'vantrel\\_%'", QStringLiteral("kept")).integer(0, 0), 1)
        << "the cells were read by a kept statement";
    {
        AsRole asAdministrator(administrator);
        revokeCatalogRights(server->name(), QStringLiteral("Beta"), readerRole());
    }
    try {
        cell(2);
        ADD_FAILURE() << "a cell read without the right";
    } catch (const VtError& e) {
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("You may not read the cubes of the catalog 'Beta' on the OLAP server '%1'. Ask %2")
                                                   .arg(server->name(), administrator)))
            << qPrintable(e.description());
    }
}

// A writer's connection asks whether it may commit at its first commit only; once the
// administrator takes the right away, its next commit is refused by the server all the same, in
// the same words, and nothing of it lands.
TEST_F(ServerRightsTest, ACommitAfterTheRightIsTakenAwayIsRefusedInPlainWords) {
    const QString administrator = PgConnection::open(server->name())->exec("SELECT current_user", QStringLiteral("who")).text(0, 0);
    const QByteArray table = cubeTableName(beta.catalogId, beta.id, QStringLiteral("writeback"));
    const auto entries = [&] { return PgConnection::open(server->name())->exec("SELECT count(*) FROM " + table, QStringLiteral("entries")).integer(0, 0); };
    int64_t before = 0;
    {
        AsRole asAdministrator(administrator);
        before = entries();
    }
    AsRole writer(writerRole());
    auto cn = ado(QStringLiteral("Beta"));
    const auto commit = [&](const QString& month, double value) {
        cn->BeginTrans();
        cn->Execute(QStringLiteral("UPDATE CUBE [Plan]\r\n   SET (%1, %2, [Scenario].[Actual], [Measures].[Sales]) = %3\r\n   USE_EQUAL_ALLOCATION")
                        .arg(month, P::item(0))
                        .arg(value));
        cn->CommitTrans();
    };
    commit(P::month(0), 100);
    int64_t landed = 0;
    {
        AsRole asAdministrator(administrator);
        landed = entries();
        revokeCatalogRights(server->name(), QStringLiteral("Beta"), writerRole());
    }
    EXPECT_EQ(landed, before + 1);
    try {
        commit(P::month(1), 200);
        ADD_FAILURE() << "a commit without the right";
    } catch (const VtError& e) {
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("You may not write back to the cubes of the catalog 'Beta' on the OLAP server '%1'. Ask %2")
                                                   .arg(server->name(), administrator)))
            << qPrintable(e.description());
    }
    AsRole asAdministrator(administrator);
    EXPECT_EQ(entries(), landed) << "nothing landed";
}

// The rival publisher of Alpha tries each attack on what the catalogs share, in a session of its
// own left open (a lock it got would be held); Beta's people then read, commit, publish and list
// as before, and the listing shows no forged row.
// A pivot table opens its cube by the names it keeps, the server's catalogs not listed: Beta's
// people each get Beta's cube (whatever the letter case of the names, though Alpha has a cube of the
// same name), the outsider and Alpha's publisher are refused in plain words, and a cube that is not
// there is none rather than another's.
TEST_F(ServerRightsTest, ACubeOpenedByItsNamesIsTheCatalogsOwnAndOnlyItsReadersOwn) {
    const auto open = [&](const QString& catalog, const QString& cube) {
        KConnection cn;
        return cn.openServerCube(QStringLiteral("MSOLAP.2"), server->name(), catalog, cube);
    };
    for (const QString& role : {readerRole(), writerRole(), publisherRole()}) {
        AsRole as(role);
        const KSessionRef session = open(QStringLiteral("bETA"), QStringLiteral("plan"));
        ASSERT_TRUE(session) << role.toStdString();
        const ServerCube* opened = serverCubeOf(session->core()->data());
        ASSERT_TRUE(opened) << role.toStdString();
        EXPECT_EQ(opened->entry().id, beta.id) << role.toStdString();
        EXPECT_EQ(opened->entry().catalog, QStringLiteral("Beta")) << role.toStdString();
        EXPECT_FALSE(open(QStringLiteral("Beta"), QStringLiteral("Forged"))) << role.toStdString();
    }
    for (const QString& role : {outsiderRole(), rivalRole()}) {
        AsRole as(role);
        const ErrorOf refused = errorOf([&] { open(QStringLiteral("Beta"), QStringLiteral("Plan")); });
        EXPECT_TRUE(refused.description.contains(QStringLiteral("You may not read the cubes of the catalog 'Beta'"))) << refused.description.toStdString();
    }
}

TEST_F(ServerRightsTest, AnotherCatalogsPublisherCanNeitherHoldUpNorBreakNorRelabelIt) {
    const QByteArray a = QByteArray::number(alpha.catalogId), b = QByteArray::number(beta.catalogId), bid = QByteArray::number(beta.id);
    const QByteArray alphaSchema = PgConnection::identifier(catalogSchema(alpha.catalogId));
    const QByteArray betaSchema = PgConnection::identifier(catalogSchema(beta.catalogId));
    {
        // Its own catalog is the rival's to publish to.
        AsRole rival(rivalRole());
        publishToServer(cubePath, server->name(), QStringLiteral("Alpha"), true);
    }
    int64_t next = 0;
    {
        auto admin = PgConnection::open(server->name());
        next = admin->exec("SELECT last_value + 1 FROM vantrel.cubes_id_seq", QStringLiteral("next")).integer(0, 0);
    }
    struct Attack {
        const char* what;
        QByteArray sql;
        bool refused;  // else it is the rival's own business, harmless to Beta
    };
    QList<Attack> attacks = {
        {"lock the cubes", "LOCK TABLE vantrel.cubes IN ACCESS EXCLUSIVE MODE", true},
        {"lock the catalogs", "LOCK TABLE vantrel.catalogs IN ACCESS EXCLUSIVE MODE", true},
        {"lock the cube numbers", "LOCK TABLE vantrel.cube_numbers IN ACCESS EXCLUSIVE MODE", true},
        {"hold Beta's turn by its row", "SELECT 1 FROM vantrel.catalogs WHERE id = " + b + " FOR UPDATE", true},
        {"hold Beta's turn by the function", "SELECT vantrel.take_turn(" + b + ", true)", true},
        {"mark Beta's turn", "SELECT vantrel.mark_turn(" + b + ")", true},
        {"a commit function of Beta's cube of another signature",
         "CREATE FUNCTION " + betaSchema + ".cube_" + bid + "_commit() RETURNS bigint LANGUAGE sql AS 'SELECT 0::bigint'", true},
        {"the same in the shared schema", "CREATE FUNCTION vantrel.cube_" + bid + "_commit() RETURNS bigint LANGUAGE sql AS 'SELECT 0::bigint'", true},
        {"tables squatting the next numbers in Beta's schema", "CREATE TABLE " + betaSchema + ".cube_" + QByteArray::number(next) + "_definition(x int)",
         true},
        {"the same in the shared schema", "CREATE TABLE vantrel.cube_" + QByteArray::number(next) + "_definition(x int)", true},
        {"the same in its own schema", "CREATE TABLE " + alphaSchema + ".cube_" + QByteArray::number(next) + "_definition(x int)", false},
        {"an overload of catalog_role", "CREATE FUNCTION vantrel.catalog_role(catalog integer, kind varchar) RETURNS text LANGUAGE sql AS 'SELECT ''x'''",
         true},
        {"an overload of catalog_role in its own schema",
         "CREATE FUNCTION " + alphaSchema + ".catalog_role(catalog integer, kind text) RETURNS text LANGUAGE sql AS 'SELECT ''x'''", false},
        {"a schema of a catalog to come", "CREATE SCHEMA vantrel_catalog_" + QByteArray::number(beta.catalogId + 1), true},
        {"a row claiming Beta", "INSERT INTO vantrel.cubes(id, catalog_id, catalog, cube, write_enabled, facts) VALUES (" + QByteArray::number(next + 5) +
                                    ", " + a + ", 'Beta', 'Forged', false, 0)",
         true},
        {"a row of Beta's by the function",
         "SELECT vantrel.add_cube(" + b + ", " + bid + ", 'Forged', NULL, NULL, NULL, NULL, false, 0::bigint, NULL)", true},
        {"a row of Alpha's on Beta's number",
         "SELECT vantrel.add_cube(" + a + ", " + bid + ", 'Forged', NULL, NULL, NULL, NULL, false, 0::bigint, NULL)", true},
        {"claim a number for Beta", "SELECT vantrel.claim_cube_number(" + b + ")", true},
        {"remove Beta's cube", "SELECT vantrel.remove_cube(" + b + ", " + bid + ")", true},
        {"remove Beta's row", "DELETE FROM vantrel.cubes WHERE id = " + bid, true},
        {"rename its catalog Beta", "UPDATE vantrel.catalogs SET name = 'Beta ' WHERE id = " + a, true},
        {"rewrite who made its catalog", "UPDATE vantrel.catalogs SET made_by = 'ann' WHERE id = " + a, true},
        {"rewrite who published its cube", "UPDATE vantrel.cubes SET published_by = 'ann' WHERE id = " + QByteArray::number(alpha.id), true},
        {"take a cube number", "SELECT nextval('vantrel.cubes_id_seq')", true},
        {"keep entries in Beta's name",
         "SELECT vantrel.keep_entries(" + b + ", " + bid + ", 'Plan', '{1}'::bigint[], 'forged')", true},
        {"rewrite the number of Beta's entries", "UPDATE " + betaSchema + ".cube_" + bid + "_counted SET n = 0", true},
        {"stop Beta's entries being counted",
         "ALTER TABLE " + betaSchema + ".cube_" + bid + "_writeback DISABLE TRIGGER counted_removed", true},
    };
    std::vector<std::shared_ptr<PgConnection>> held;
    {
        AsRole rival(rivalRole());
        for (const Attack& attack : attacks) {
            auto pg = PgConnection::open(server->name());
            pg->command("BEGIN", QStringLiteral("attack"));
            bool refused = false;
            try {
                pg->exec(attack.sql, QStringLiteral("attack"));
            } catch (const VtError&) {
                refused = true;
            }
            EXPECT_EQ(refused, attack.refused) << attack.what;
            if (refused)
                pg->rollback();
            else
                pg->command("COMMIT", QStringLiteral("attack"));
            pg->command("BEGIN", QStringLiteral("attack"));
            held.push_back(pg);
        }
    }

    const double before = readersTotal();
    EXPECT_NEAR(before, *fruitSales(P::months(0, 0)), 1e-9);
    commitAsWriter(P::month(1), 4000);
    const double committed = readersTotal();
    EXPECT_NEAR(committed, before - P::sales(1, 0, 0) + 4000, 1e-9);
    ServerCubeEntry again;
    {
        AsRole publisher(publisherRole());
        again = publishToServer(cubePath, server->name(), QStringLiteral("Beta"), true);
    }
    EXPECT_NE(again.id, beta.id);
    EXPECT_NEAR(readersTotal(), committed, 1e-9) << "the entries were carried over";
    commitAsWriter(P::month(2), 5000);
    EXPECT_NEAR(readersTotal(), committed - P::sales(2, 0, 0) + 5000, 1e-9);
    // The number of entries the server keeps: the reader reads it (as an opening checks its kept
    // entries by it), and neither the reader nor the writer can change it.
    const QByteArray counted = cubeTableName(again.catalogId, again.id, QStringLiteral("counted"));
    const QByteArray writeback = cubeTableName(again.catalogId, again.id, QStringLiteral("writeback"));
    for (const QString& role : {readerRole(), writerRole()}) {
        AsRole as(role);
        auto own = PgConnection::open(server->name());
        EXPECT_EQ(own->exec("SELECT (SELECT n FROM " + counted + ") - (SELECT count(*) FROM " + writeback + ")", QStringLiteral("count")).integer(0, 0), 0)
            << role.toStdString();
        EXPECT_THROW(own->exec("UPDATE " + counted + " SET n = n + 1", QStringLiteral("count")), VtError) << role.toStdString();
    }

    auto pg = PgConnection::open(server->name());
    QStringList listed;
    for (const ServerCubeEntry& e : listServerCubes(*pg)) listed << e.catalog + QLatin1Char('/') + e.cube;
    EXPECT_EQ(listed, QStringList({QStringLiteral("Alpha/Plan"), QStringLiteral("Beta/Plan")}));
    const PgResult who = pg->exec("SELECT k.cube, k.published_by, c.name, c.made_by FROM vantrel.cubes k JOIN vantrel.catalogs c ON c.id = k.catalog_id "
                                  "ORDER BY c.name",
                                  QStringLiteral("who"));
    ASSERT_EQ(who.rows(), 2);
    EXPECT_EQ(who.text(0, 1), rivalRole());
    EXPECT_EQ(who.text(1, 1), publisherRole());
    EXPECT_EQ(who.text(1, 2), QStringLiteral("Beta"));
    for (auto& h : held) h->rollback();
}

// Someone with nothing but a login holding every advisory lock a publish could once be made to
// wait on: publishing goes on regardless.
TEST_F(ServerRightsTest, AnOutsidersAdvisoryLocksHoldNoPublishUp) {
    std::shared_ptr<PgConnection> outsider;
    {
        AsRole role(outsiderRole());
        outsider = PgConnection::open(server->name());
    }
    outsider->exec("SELECT count(pg_advisory_lock(hashtext('vantrel cube tables'), n)) FROM generate_series(1, 300) n", QStringLiteral("locks"));
    outsider->exec("SELECT count(pg_advisory_lock(n)) FROM generate_series(1, 300) n", QStringLiteral("locks"));
    ServerCubeEntry again;
    {
        AsRole publisher(publisherRole());
        again = publishToServer(cubePath, server->name(), QStringLiteral("Beta"), true);
    }
    EXPECT_GT(again.id, beta.id);
    EXPECT_NEAR(readersTotal(), *fruitSales(P::months(0, 0)), 1e-9);
}

// A writer calling the commit function with a client of its own: every value that is no finite
// number a total can hold, and every tuple that names no cell of the cube as the program writes
// it, is refused, and the reader's total stays as it was; the program's own form lands.
TEST_F(ServerRightsTest, TheCommitFunctionRefusesWhatNoCellCanHold) {
    commitAsWriter(P::month(0), 100);
    const double before = readersTotal();
    QString tuple;
    {
        auto admin = PgConnection::open(server->name());
        tuple = admin->exec("SELECT tuple FROM " + cubeTableName(beta.catalogId, beta.id, QStringLiteral("writeback")), QStringLiteral("tuple")).text(0, 0);
    }
    ASSERT_TRUE(tuple.startsWith(QLatin1Char('('))) << tuple.toStdString();
    QString calculated = tuple, otherMember = tuple, measureFirst = tuple, twice = tuple;
    calculated.replace(QStringLiteral("[Measures].[Sales]"), QStringLiteral("[Measures].[Margin]"));
    otherMember.replace(P::month(0), P::month(0) + QStringLiteral(".[Nope]"));
    measureFirst = QStringLiteral("([Measures].[Sales], ") + tuple.mid(1, tuple.lastIndexOf(QStringLiteral(", [Measures]")) - 1) + QLatin1Char(')');
    twice.insert(1, P::month(1) + QStringLiteral(", "));
    struct Entry {
        const char* what;
        QString tuple, value;
    };
    const QList<Entry> hostile = {
        {"NaN", tuple, QStringLiteral("NaN")},
        {"Infinity", tuple, QStringLiteral("Infinity")},
        {"-Infinity", tuple, QStringLiteral("-Infinity")},
        {"two figures summing past the largest double", tuple, QStringLiteral("1.7e308")},
        {"no value", tuple, QStringLiteral("NULL")},
        {"a junk tuple", QStringLiteral("junk"), QStringLiteral("5")},
        {"an empty tuple", QStringLiteral("()"), QStringLiteral("5")},
        {"a member the cube does not have", otherMember, QStringLiteral("5")},
        {"a measure the cube does not sum", calculated, QStringLiteral("5")},
        {"the measure first", measureFirst, QStringLiteral("5")},
        {"two members of one hierarchy", twice, QStringLiteral("5")},
        {"text after the tuple", tuple + QStringLiteral(" junk"), QStringLiteral("5")},
    };
    AsRole writer(writerRole());
    auto pg = PgConnection::open(server->name());
    auto call = [&](const QString& t, const QString& v, int entries) {
        QStringList tuples, methods, values, befores, known;
        for (int i = 0; i < entries; ++i) {
            QString quoted = t;
            quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
            tuples << QLatin1Char('"') + quoted + QLatin1Char('"');
            methods << QStringLiteral("INCREMENT");
            values << v;
            befores << QStringLiteral("NULL");
            known << QStringLiteral("f");
        }
        auto array = [](const QStringList& l) { return QLatin1Char('{') + l.join(QLatin1Char(',')) + QLatin1Char('}'); };
        return pg->exec("SELECT " + commitFunctionCall(beta.catalogId, beta.id),
                        {QUuid::createUuid().toString(QUuid::WithoutBraces), array(tuples), array(methods), array(values), QString(), array(befores),
                         array(known)},
                        QStringLiteral("commit"));
    };
    for (const Entry& e : hostile) {
        EXPECT_THROW(call(e.tuple, e.value, 2), VtError) << e.what;
        EXPECT_NEAR(readersTotal(), before, 1e-9) << e.what;
    }
    EXPECT_EQ(call(tuple, QStringLiteral("5"), 1).integer(0, 0), 1);
    EXPECT_NEAR(readersTotal(), before + 5, 1e-9) << "the program's own form lands";

    // The same through the function that takes each cell as its names: the names, each once, and a
    // row per entry of their places among them (NULL after the last; "#n" below gives place n
    // itself); the function makes the tuple.
    const QStringList names = tuple.mid(1, tuple.size() - 2).split(QStringLiteral(", "));
    QStringList gap = names, after = names, many = names;
    gap.insert(1, QStringLiteral("NULL"));
    after << P::month(1);
    many.insert(1, P::month(1));
    const double landed = readersTotal();
    auto callByNames = [&](const QStringList& row, const QString& v, const QString& allocation) {
        QStringList given, places;
        for (const QString& n : row) {
            if (n == QLatin1String("NULL")) {
                places << n;
            } else if (n.startsWith(QLatin1Char('#'))) {
                places << n.mid(1);
            } else {
                if (!given.contains(n)) given << n;
                places << QString::number(given.indexOf(n) + 1);
            }
        }
        // Both rows as wide as the widest cell below.
        while (places.size() < names.size() + 1) places << QStringLiteral("NULL");
        QStringList quoted;
        for (QString n : given) {
            n.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
            quoted << QLatin1Char('"') + n + QLatin1Char('"');
        }
        auto array = [](const QStringList& l) { return QLatin1Char('{') + l.join(QLatin1Char(',')) + QLatin1Char('}'); };
        const QString cells = array({array(places), array(places)});
        return pg->exec("SELECT * FROM " + commitByNamesCall(beta.catalogId, beta.id),
                        {QUuid::createUuid().toString(QUuid::WithoutBraces), array(quoted), cells, array({allocation, allocation}), array({v, v}), QString(),
                         array({QStringLiteral("NULL"), QStringLiteral("NULL")}), array({QStringLiteral("f"), QStringLiteral("f")})},
                        QStringLiteral("commit"));
    };
    struct Cell {
        const char* what;
        QStringList names;
        QString value, allocation;
    };
    const QList<Cell> hostileCells = {
        {"NaN", names, QStringLiteral("NaN"), QStringLiteral("f")},
        {"Infinity", names, QStringLiteral("Infinity"), QStringLiteral("f")},
        {"two figures summing past the largest double", names, QStringLiteral("1.7e308"), QStringLiteral("f")},
        {"no value", names, QStringLiteral("NULL"), QStringLiteral("f")},
        {"no method", names, QStringLiteral("5"), QStringLiteral("NULL")},
        {"a junk name", QStringList{QStringLiteral("junk")}, QStringLiteral("5"), QStringLiteral("f")},
        {"no names", QStringList{QStringLiteral("NULL")}, QStringLiteral("5"), QStringLiteral("f")},
        {"a member the cube does not have", otherMember.mid(1, otherMember.size() - 2).split(QStringLiteral(", ")), QStringLiteral("5"), QStringLiteral("f")},
        {"a measure the cube does not sum", calculated.mid(1, calculated.size() - 2).split(QStringLiteral(", ")), QStringLiteral("5"), QStringLiteral("f")},
        {"the measure first", measureFirst.mid(1, measureFirst.size() - 2).split(QStringLiteral(", ")), QStringLiteral("5"), QStringLiteral("f")},
        {"two members of one hierarchy", many, QStringLiteral("5"), QStringLiteral("f")},
        {"a gap between names", gap, QStringLiteral("5"), QStringLiteral("f")},
        {"a name after the measure", after, QStringLiteral("5"), QStringLiteral("f")},
        {"two names in one", QStringList{names.mid(0, 2).join(QStringLiteral(", "))} + names.mid(2), QStringLiteral("5"), QStringLiteral("f")},
        {"a place past the names", QStringList{QStringLiteral("#99")} + names.mid(1), QStringLiteral("5"), QStringLiteral("f")},
        {"a place before the names", QStringList{QStringLiteral("#0")} + names.mid(1), QStringLiteral("5"), QStringLiteral("f")},
        {"a measure given by a place of its own", names.mid(0, names.size() - 1) + QStringList{QStringLiteral("#-1")}, QStringLiteral("5"), QStringLiteral("f")},
    };
    for (const Cell& c : hostileCells) {
        EXPECT_THROW(callByNames(c.names, c.value, c.allocation), VtError) << c.what;
        EXPECT_NEAR(readersTotal(), landed, 1e-9) << c.what;
    }
    EXPECT_EQ(callByNames(names, QStringLiteral("7"), QStringLiteral("f")).integer(0, 0), 2);
    EXPECT_NEAR(readersTotal(), landed + 14, 1e-9) << "the program's own cells land";
    auto admin = PgConnection::open(server->name());
    const PgResult written = admin->exec("SELECT tuple, method FROM " + cubeTableName(beta.catalogId, beta.id, QStringLiteral("writeback")) +
                                             " ORDER BY id DESC LIMIT 2",
                                         QStringLiteral("tuple"));
    for (int i = 0; i < written.rows(); ++i) {
        EXPECT_EQ(written.text(i, 0), tuple) << "the tuple as the program writes it";
        EXPECT_EQ(written.text(i, 1), QStringLiteral("INCREMENT"));
    }
}

// A time limit the server's administrator set ends a commit that waits too long: the writer is told
// so in plain words, without the server's lines about where in the commit function it was, and
// nothing was written.
TEST_F(ServerRightsTest, TheServersOwnTimeLimitOnACommitReadsInPlainWords) {
    const double before = readersTotal();
    auto admin = PgConnection::open(server->name());
    admin->command("BEGIN", QStringLiteral("lock"));
    admin->command("LOCK TABLE " + cubeTableName(beta.catalogId, beta.id, QStringLiteral("writeback")) + " IN EXCLUSIVE MODE", QStringLiteral("lock"));
    qputenv("PGOPTIONS", "-c statement_timeout=1500");
    ErrorOf failure;
    {
        AsRole writer(writerRole());
        auto cn = ado(QStringLiteral("Beta"));
        cn->BeginTrans();
        cn->Execute(QStringLiteral("UPDATE CUBE [Plan]\r\n   SET (%1, %2, [Scenario].[Actual], [Measures].[Sales]) = 900\r\n   USE_EQUAL_ALLOCATION")
                        .arg(P::month(0), P::item(0)));
        failure = errorOf([&] { cn->CommitTrans(); });
    }
    qputenv("PGOPTIONS", "-c lock_timeout=10000");
    admin->command("ROLLBACK", QStringLiteral("unlock"));
    EXPECT_TRUE(failure.description.contains(QStringLiteral("the OLAP server '%1' stopped the work, as it took longer than the server allows").arg(server->name())))
        << failure.description.toStdString();
    for (const char* raw : {"CONTEXT", "PL/pgSQL", "canceling statement"})
        EXPECT_FALSE(failure.description.contains(QLatin1String(raw))) << failure.description.toStdString();
    EXPECT_NEAR(readersTotal(), before, 1e-9);
}

}  // namespace
