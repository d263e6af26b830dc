// vtpublish run as an administrator and a team run it: publish a built cube of an application
// folder, list the server, remove the cube, give people access; publishing again with the team's
// write-back carried over; publishers taking turns; and what it says when it is misused or cannot
// do the job. Each person is a login role of the tests' cluster.

#include "olap/ado_connection.h"
#include "olap/adomd_cellset.h"
#include "olap/connection_string.h"
#include "olap/olap_error.h"
#include "olap/pg_connection.h"
#include "olap/query_text.h"
#include "olap/server_catalog.h"
#include "olap/server_cube.h"
#include "olap/testing/eval_fixture.h"
#include "olap/testing/pg_cut_proxy.h"
#include "olap/testing/pg_test_server.h"
#include "olap/testing/plan_cube.h"
#include "runtime/error.h"
#include "runtime/testing/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace vt;
using namespace vt::olap;
using namespace vt::olap::testing;

namespace {

// Runs the vtpublish program as a child process against the tests' server and checks its exit
// code, its two output streams and the state it leaves behind. A typical test builds the plan cube
// into a fresh folder and publishes it under the name from testCatalog(), which ties the later
// steps together. The result is then read back through an ADO connection, as a client would, or
// through plain SQL on the server's own tables. A child takes its login from vtpublish()'s `role`,
// while connections opened in the test process take theirs from the AsRole in scope. Publishing
// comes before granting, and granting before a role's work.
struct Outcome {
    // Outside the codes 0, 1 and 2 that the commands answer, so an Outcome that was never filled
    // cannot pass for a finished run.
    int code = -1;
    QString out, err;
};

// vtpublish run by a person logged in as `role` (the administrator when empty).
Outcome vtpublish(const QStringList& args, const QString& role = QString()) {
    // Starts the program with a copy of this process's environment, so the login changes for the
    // child alone and the test process keeps its own. Both streams are read as UTF-8 after the
    // child has ended.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // libpq takes the user name from PGUSER when the connection settings name none, so the person
    // is switched without any argument of vtpublish.
    if (!role.isEmpty()) env.insert(QStringLiteral("PGUSER"), role);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VT_PUBLISH_PROGRAM), args);
    // The limit is in milliseconds, so two minutes. EXPECT records an overrun but does not stop
    // the function: an Outcome is still returned and the caller's checks still run. A `--wait`
    // given in a test has to stay well below this limit.
    EXPECT_TRUE(p.waitForFinished(120000));
    return Outcome{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Asks the server for the login this process connects with, since the refusal messages name that
// person as the one to ask. Call it while no AsRole is in scope, or it answers that role instead.
QString administrator() {
    auto pg = PgConnection::open(testServer());
    return pg->exec("SELECT current_user", QStringLiteral("who")).text(0, 0);
}


// A person's ADO connection to the catalog, as a data entry sheet opens it.
std::shared_ptr<Connection> adoServer(const QString& server, const QString& catalog) {
    // The User ID sent here is deliberately nobody's login. Entries written over this connection
    // must still carry the role that connected, which the team test checks in the write-back
    // table.
    auto cn = std::make_shared<Connection>();
    cn->Open(QStringLiteral("Location=") + connectionValue(server) + QStringLiteral(";Provider=MSOLAP.2;User ID=someone else;Initial Catalog=") +
             connectionValue(catalog));
    return cn;
}

// Reads one figure: the query names one measure, one month and one item within the Actual
// scenario, so the cell wanted is the first, at (0, 0). A quarter or a category may stand in for
// the month or item, which is how the totals are read. The scenario is the one setTo() writes to.
double salesOn(const std::shared_ptr<Connection>& cn, const QString& month, const QString& item) {
    Cellset cs;
    cs.Open(buildQueryText("Plan", {{PlanCube::measure("Sales")}}, {{month}}, {item, PlanCube::scenario("Actual")}), cn);
    return cs.Item(0, 0)->Value().toDouble();
}

// Builds the statement for one entry. The two-argument arg() fills %1 and %2 in a single pass, and
// the second arg() then fills the %3 that is left, so a value of 500 ends the SET line with "=
// 500". Callers run it between BeginTrans and CommitTrans, and nobody else sees the entry before
// the commit.
QString setTo(const QString& month, const QString& item, double value) {
    return QStringLiteral("UPDATE CUBE [Plan]\r\n   SET (%1, %2, [Scenario].[Actual], [Measures].[Sales]) = %3\r\n   USE_EQUAL_ALLOCATION")
        .arg(month, item)
        .arg(value);
}

// The plan cube without the item Kale, built into a folder of its own.
QString planWithoutKale() {
    // Works on its own copy of the spec, so the full plan cube can still be built elsewhere from
    // PlanCube::spec().
    CubeSpec spec = PlanCube::spec();
    const QString kale = QStringLiteral("Kale");
    // The last element of a row is its leaf member, so comparing row.back() drops the rows that
    // end in Kale and leaves the category above it and its other items alone. Dimensions without
    // such a leaf pass through unchanged.
    for (SpecDimension& d : spec.dimensions)
        d.rows.erase(std::remove_if(d.rows.begin(), d.rows.end(), [&](const auto& row) { return row.back().key == kale; }), d.rows.end());
    // The facts have to go along with the member: one left behind would point to a leaf that the
    // dimension no longer has.
    spec.facts.erase(std::remove_if(spec.facts.begin(), spec.facts.end(), [&](const SpecFact& f) { return f.leaves.contains(kale); }),
                     spec.facts.end());
    // A separate folder keeps this cube from overwriting the full one, so a test can publish first
    // one and then the other under the same cube name.
    return spec.build(vt::testkit::freshFolder(QStringLiteral("PlanWithoutKale")));
}

// Follows one cube through its life on the server: published, listed, removed, and then removed
// once more to see the failure.
TEST(VtPublish, PublishesListsAndRemovesACube) {
    const QString app = vt::testkit::freshFolder(QStringLiteral("VtPublishApp"));
    const QString cube = PlanCube::spec().build(app);
    ASSERT_TRUE(QFile::exists(cube));
    const QString catalog = testCatalog();
    // The cube is asked for as "plan" while the report must say "Plan": the file is found without
    // regard to case and the cube's own spelling is what gets reported.
    const Outcome published = vtpublish({QStringLiteral("publish"), app, QStringLiteral("plan"), testServer(), catalog, QStringLiteral("--write-enabled")});
    ASSERT_EQ(published.code, 0) << published.err.toStdString();
    EXPECT_TRUE(published.out.startsWith(QStringLiteral("Published Plan to %1, catalog %2 (").arg(testServer(), catalog)))
        << published.out.toStdString();
    EXPECT_TRUE(published.out.contains(QStringLiteral("write-enabled")));
    // Progress goes to the error stream, which leaves the output stream to the report itself. A
    // run that succeeds may therefore still have text in `err`.
    EXPECT_TRUE(published.err.contains(QStringLiteral("Sending the facts: 100%"))) << "the work shows how far it is: " << published.err.toStdString();

    const Outcome listed = vtpublish({QStringLiteral("list"), testServer()});
    ASSERT_EQ(listed.code, 0) << listed.err.toStdString();
    // A line of the list is separated by tabs: catalog, cube, then whether it is write-enabled.
    // Tests search for the catalog with the tab after it, so a longer catalog name that merely
    // begins the same way does not match.
    EXPECT_TRUE(listed.out.contains(catalog + QStringLiteral("\tPlan\twrite-enabled\t"))) << listed.out.toStdString();

    const Outcome removed = vtpublish({QStringLiteral("remove"), testServer(), catalog, QStringLiteral("Plan")});
    EXPECT_EQ(removed.code, 0) << removed.err.toStdString();
    EXPECT_FALSE(vtpublish({QStringLiteral("list"), testServer()}).out.contains(catalog + QLatin1Char('\t')));
    // Removing what is no longer there is a failure with code 1, not a silent success, so a
    // mistyped cube name gets noticed.
    const Outcome again = vtpublish({QStringLiteral("remove"), testServer(), catalog, QStringLiteral("Plan")});
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("has no cube Plan"))) << again.err.toStdString();
}

// Separates misuse, code 2 with the usage text, from a well-formed command that cannot be carried
// out, code 1 with the reason. The application folder is left empty on purpose, so that the search
// for Plan.cub finds nothing.
TEST(VtPublish, SaysWhyItCannotPublish) {
    const QString app = vt::testkit::freshFolder(QStringLiteral("VtPublishEmpty"));
    struct Case {
        QStringList args;
        int code;
        // A fragment of the expected error text, not the whole of it: the message goes on with
        // details that vary, such as the folder searched or the network's own words. The host
        // under .invalid is a reserved name that never resolves, so that case needs no real
        // unreachable machine.
        QString says;
    } cases[] = {
        {{}, 2, QStringLiteral("Usage:")},
        {{QStringLiteral("publish"), app}, 2, QStringLiteral("Usage:")},
        {{QStringLiteral("publish"), app, QStringLiteral("Plan"), testServer(), QStringLiteral("C")}, 1,
         QStringLiteral("no cube file Plan.cub in ")},
        {{QStringLiteral("list"), QStringLiteral("no-such-host.invalid")}, 1,
         QStringLiteral("The OLAP server 'no-such-host.invalid' cannot be reached: ")},
    };
    for (const Case& c : cases) {
        const Outcome r = vtpublish(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    }
    // Help that was asked for is a result, so it goes to `out` with code 0. The same usage text
    // shown after a misuse goes to `err` with code 2.
    const Outcome help = vtpublish({QStringLiteral("--help")});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("vtpublish remove <server> <catalog> <cube>")));
}

// An administrator gives a reader, a writer and a publisher access to a catalog; a publisher
// publishes again and everyone keeps the access given; a person without access is told what they
// lack and whom to ask; entries carry the role that wrote them, and no writer's SQL can change one.
TEST(VtPublish, ATeamsAccessSurvivesPublishingAgain) {
    const QString app = vt::testkit::freshFolder(QStringLiteral("VtPublishTeam"));
    PlanCube::spec().build(app);
    const QString catalog = testCatalog(), server = testServer(), admin = administrator();
    ASSERT_EQ(vtpublish({QStringLiteral("publish"), app, QStringLiteral("Plan"), server, catalog, QStringLiteral("--write-enabled")}).code, 0);
    // The three rights build on each other: write includes read, and publish includes both and
    // adds publishing and removing. The outsider role is left out, so it stands for a person
    // without access in the checks below.
    const struct {
        QString role, right, says;
    } grants[] = {{readerRole(), QStringLiteral("read"), QStringLiteral("may now read the cubes of the catalog")},
                  {writerRole(), QStringLiteral("write"), QStringLiteral("may now read and write back to the cubes of the catalog")},
                  {publisherRole(), QStringLiteral("publish"), QStringLiteral("may now read, write back to, publish and remove the cubes of")}};
    for (const auto& g : grants) {
        const Outcome granted = vtpublish({QStringLiteral("grant"), server, catalog, g.role, g.right});
        ASSERT_EQ(granted.code, 0) << granted.err.toStdString();
        EXPECT_TRUE(granted.out.startsWith(g.role + QLatin1Char(' ') + g.says)) << granted.out.toStdString();
    }
    // Only an administrator gives access, and takes it: a publisher is told so, and whom to ask.
    const Outcome notAdmin = vtpublish({QStringLiteral("grant"), server, catalog, outsiderRole(), QStringLiteral("read")}, publisherRole());
    EXPECT_EQ(notAdmin.code, 1);
    EXPECT_TRUE(notAdmin.err.contains(QStringLiteral("Only an administrator of the OLAP server '%1' can give access to the catalog '%2'. Ask %3, the "
                                                     "administrator of the OLAP server, to change %4's access.")
                                          .arg(server, catalog, admin, outsiderRole())))
        << notAdmin.err.toStdString();
    const Outcome notAdminRevoke = vtpublish({QStringLiteral("revoke"), server, catalog, readerRole()}, publisherRole());
    EXPECT_EQ(notAdminRevoke.code, 1);
    EXPECT_TRUE(notAdminRevoke.err.contains(QStringLiteral("can take away access to the catalog '%1'").arg(catalog))) << notAdminRevoke.err.toStdString();

    // This publish puts a new cube in place of the one the grants were made on. The checks that
    // follow run against the new cube, so they show that access belongs to the catalog and
    // outlives a single publish.
    const Outcome again = vtpublish({QStringLiteral("publish"), app, QStringLiteral("Plan"), server, catalog, QStringLiteral("--write-enabled")},
                                    publisherRole());
    ASSERT_EQ(again.code, 0) << again.err.toStdString();

    // The figure the cube was built with for the first month and first item. The first index picks
    // the month and the second the item, as the totals further down also rely on.
    const double jan = PlanCube::sales(0, 0, 0);
    {
        AsRole reader(readerRole());
        auto cn = adoServer(server, catalog);
        EXPECT_DOUBLE_EQ(salesOn(cn, PlanCube::month(0), PlanCube::item(0)), jan);
        // Only CommitTrans is expected to fail. Execute stands outside errorOf, so a reader can
        // try out a value within the transaction and is refused when it would be shared with
        // others.
        cn->BeginTrans();
        cn->Execute(setTo(PlanCube::month(0), PlanCube::item(0), 5));
        const ErrorOf f = errorOf([&] { cn->CommitTrans(); });
        EXPECT_EQ(f.number, kErrNoAccess);
        EXPECT_EQ(f.description, QStringLiteral("You may not write back to the cubes of the catalog '%1' on the OLAP server '%2'. Ask %3, the "
                                                "administrator of the OLAP server, to give you writing access.")
                                     .arg(catalog, server, admin));
    }
    {
        AsRole outsider(outsiderRole());
        const ErrorOf f = errorOf([&] { openServerCube(server, catalog, QStringLiteral("Plan")); });
        EXPECT_EQ(f.number, kErrNoAccess);
        EXPECT_EQ(f.description, QStringLiteral("You may not read the cubes of the catalog '%1' on the OLAP server '%2'. Ask %3, the administrator "
                                                "of the OLAP server, to give you reading access.")
                                     .arg(catalog, server, admin));
        // The same outsider gets a different message here: reading and publishing are refused
        // separately, each naming the right that is lacking.
        const Outcome publish = vtpublish({QStringLiteral("publish"), app, QStringLiteral("Plan"), server, catalog}, outsiderRole());
        EXPECT_EQ(publish.code, 1);
        EXPECT_TRUE(publish.err.contains(QStringLiteral("You may not publish or remove cubes in the catalog '%1'").arg(catalog)))
            << publish.err.toStdString();
    }
    // Looked up after the second publish, so the ids belong to the cube now in place. They make up
    // the name of its write-back table, which the SQL below addresses directly.
    const ServerCubeEntry now = [&] {
        auto pg = PgConnection::open(server);
        for (const ServerCubeEntry& e : listServerCubes(*pg))
            if (e.catalog == catalog) return e;
        return ServerCubeEntry{};
    }();
    const QString table = QString::fromUtf8(cubeTableName(now.catalogId, now.id, QStringLiteral("writeback")));
    {
        AsRole writer(writerRole());
        auto cn = adoServer(server, catalog);
        cn->BeginTrans();
        cn->Execute(setTo(PlanCube::month(0), PlanCube::item(0), 500));
        cn->CommitTrans();
        // Reads through a new connection, so the 500 must come from the server and not from
        // anything the writing connection still holds.
        EXPECT_DOUBLE_EQ(salesOn(adoServer(server, catalog), PlanCube::month(0), PlanCube::item(0)), 500);
        // Plain SQL as the writer: no entry can be changed, removed or added around the commit, and
        // the publishers' turn cannot be taken.
        auto pg = PgConnection::open(server);
        for (const QString& sql : {QStringLiteral("UPDATE %1 SET value = 99999, user_name = 'ann'").arg(table),
                                   QStringLiteral("DELETE FROM %1").arg(table),
                                   QStringLiteral("INSERT INTO %1(commit_id, tuple, method, value) VALUES('x', '()', 'INCREMENT', 1)").arg(table),
                                   QStringLiteral("TRUNCATE %1").arg(table),
                                   QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(table)}) {
            // Each statement gets a transaction of its own. After an error PostgreSQL refuses
            // everything until the ROLLBACK, so in a shared transaction the second statement would
            // fail for that reason and not with "permission denied". LOCK TABLE also works only
            // inside a transaction.
            pg->command("BEGIN", QStringLiteral("writer"));
            const ErrorOf f = errorOf([&] { pg->command(sql.toUtf8(), QStringLiteral("writer")); });
            EXPECT_TRUE(f.description.contains(QStringLiteral("permission denied"))) << sql.toStdString() << ": " << f.description.toStdString();
            pg->command("ROLLBACK", QStringLiteral("writer"));
        }
        pg->command("BEGIN", QStringLiteral("writer"));
        // SELECT ... FOR UPDATE needs more than the right to read in PostgreSQL: it also asks for
        // the right to update. A writer who could lock this row would be able to hold up the
        // publishers.
        const ErrorOf lock = errorOf([&] {
            pg->exec("SELECT 1 FROM vantrel.catalogs WHERE lower(name) = lower($1) FOR UPDATE", {catalog}, QStringLiteral("writer"));
        });
        EXPECT_TRUE(lock.description.contains(QStringLiteral("permission denied"))) << lock.description.toStdString();
        pg->command("ROLLBACK", QStringLiteral("writer"));
    }
    auto pg = PgConnection::open(server);
    const PgResult entries = pg->exec(QStringLiteral("SELECT user_name, value, written > now() - interval '10 minutes' FROM %1").arg(table).toUtf8(),
                                      QStringLiteral("entries"));
    // Exactly one entry: the writer's 500. The 5 that the reader tried to commit and the
    // statements refused above must have left nothing in the table.
    ASSERT_EQ(entries.rows(), 1);
    EXPECT_EQ(entries.text(0, 0), writerRole()) << "the role that connected, not the User ID the client sent";
    EXPECT_EQ(entries.number(0, 1), 500);
    EXPECT_EQ(entries.text(0, 2), QStringLiteral("t")) << "the server's time";

    {
        // The reader sees the writer's entry at its cell and in the totals above it.
        AsRole reader(readerRole());
        auto cn = adoServer(server, catalog);
        EXPECT_DOUBLE_EQ(salesOn(cn, PlanCube::month(0), PlanCube::item(0)), 500);
        // The entry replaces the January figure and is not added to it. The quarter is therefore
        // 500 plus the built figures of months 1 and 2 for the same item, and the category is 500
        // plus the built figure of item 1 for the same month.
        EXPECT_DOUBLE_EQ(salesOn(cn, PlanCube::quarter(0, 0), PlanCube::item(0)), 500 + PlanCube::sales(1, 0, 0) + PlanCube::sales(2, 0, 0));
        EXPECT_DOUBLE_EQ(salesOn(cn, PlanCube::month(0), PlanCube::category(0)), 500 + PlanCube::sales(0, 1, 0));
    }

    // Access taken away.
    EXPECT_EQ(vtpublish({QStringLiteral("revoke"), server, catalog, readerRole()}).code, 0);
    // This role stays in force to the end of the test, so the revoke, which takes an
    // administrator, has to come before it.
    AsRole reader(readerRole());
    EXPECT_EQ(errorOf([&] { openServerCube(server, catalog, QStringLiteral("Plan")); }).number, kErrNoAccess);
}

// Publishing again carries the team's committed entries over to the new cube by member names;
// entries whose cells the new cube does not have are kept aside on the server and named.
TEST(VtPublish, PublishingAgainCarriesEntriesOverAndNamesTheOnesItCannot) {
    const QString app = vt::testkit::freshFolder(QStringLiteral("VtPublishCarry"));
    PlanCube::spec().build(app);
    const QString catalog = testCatalog(), server = testServer();
    ASSERT_EQ(vtpublish({QStringLiteral("publish"), app, QStringLiteral("Plan"), server, catalog, QStringLiteral("--write-enabled")}).code, 0);
    ASSERT_EQ(vtpublish({QStringLiteral("grant"), server, catalog, writerRole(), QStringLiteral("write")}).code, 0);
    const QString kale = QStringLiteral("[Product].[Veg].[Kale]");
    {
        // Three entries in one commit: two on cells that both cubes have, and 222 on Kale, which
        // the next cube lacks. That gives the 2 carried over and the 1 kept aside that the report
        // must count.
        AsRole writer(writerRole());
        auto cn = adoServer(server, catalog);
        cn->BeginTrans();
        cn->Execute(setTo(PlanCube::month(0), PlanCube::item(0), 111));
        cn->Execute(setTo(PlanCube::month(1), kale, 222));
        cn->Execute(setTo(PlanCube::month(2), PlanCube::item(1), 333));
        cn->CommitTrans();
    }
    const QString without = planWithoutKale();
    // The administrator publishes here, not the writer. A carry-over that stamped entries with
    // whoever ran it would show up in the user checks below.
    const Outcome again = vtpublish({QStringLiteral("publish"), without, QStringLiteral("Plan"), server, catalog, QStringLiteral("--write-enabled")});
    ASSERT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains(QStringLiteral("Carried over 2 committed write-back entries"))) << again.out.toStdString();
    EXPECT_TRUE(again.out.contains(QStringLiteral("Kept aside 1 committed write-back entries"))) << again.out.toStdString();
    // The report spells out the entry that was kept aside with its cell, its value and the reason,
    // and then who wrote it and when, so the team can enter it again elsewhere.
    EXPECT_TRUE(again.out.contains(kale + QStringLiteral(", [Scenario].[Actual], [Measures].[Sales]) ALLOCATION 222 (the new cube has no such cell)")))
        << again.out.toStdString();
    EXPECT_TRUE(again.out.contains(QStringLiteral(" by ") + writerRole() + QStringLiteral(" at "))) << again.out.toStdString();
    auto cn = adoServer(server, catalog);
    EXPECT_DOUBLE_EQ(salesOn(cn, PlanCube::month(0), PlanCube::item(0)), 111);
    EXPECT_DOUBLE_EQ(salesOn(cn, PlanCube::month(2), PlanCube::item(1)), 333);
    auto pg = PgConnection::open(server);
    // What could not be carried over is stored under the catalog's name in a table apart from any
    // cube, with its cell, value and user intact.
    const PgResult kept = pg->exec("SELECT tuple, value, user_name FROM vantrel.kept_entries WHERE catalog = $1", {catalog}, QStringLiteral("kept"));
    ASSERT_EQ(kept.rows(), 1);
    EXPECT_TRUE(kept.text(0, 0).contains(kale));
    EXPECT_EQ(kept.number(0, 1), 222);
    EXPECT_EQ(kept.text(0, 2), writerRole());
    // The carried entries keep their user.
    for (const ServerCubeEntry& e : listServerCubes(*pg))
        if (e.catalog == catalog) {
            // DISTINCT folds the carried entries into one row per user, so a single row with the
            // writer's name covers both of them.
            const PgResult users = pg->exec("SELECT DISTINCT user_name FROM " + cubeTableName(e.catalogId, e.id, QStringLiteral("writeback")), QStringLiteral("users"));
            ASSERT_EQ(users.rows(), 1);
            EXPECT_EQ(users.text(0, 0), writerRole());
        }

    // Removing the cube asks for the option that takes its entries with it.
    const Outcome refused = vtpublish({QStringLiteral("remove"), server, catalog, QStringLiteral("Plan")});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("holds 2 committed write-back entries, which would go with it; nothing was removed")))
        << refused.err.toStdString();
    EXPECT_TRUE(vtpublish({QStringLiteral("list"), server}).out.contains(catalog + QStringLiteral("\tPlan\t")));
    const Outcome removed = vtpublish({QStringLiteral("remove"), server, catalog, QStringLiteral("Plan"), QStringLiteral("--with-entries")});
    EXPECT_EQ(removed.code, 0) << removed.err.toStdString();
    EXPECT_TRUE(removed.out.contains(QStringLiteral("with its 2 committed write-back entries"))) << removed.out.toStdString();
}

// A publisher that finds another one publishing to the catalog says for whom it waits, and gives
// up after the time it was given.
TEST(VtPublish, ABlockedPublisherSaysForWhomItWaitsAndGivesUp) {
    const QString app = vt::testkit::freshFolder(QStringLiteral("VtPublishWait"));
    PlanCube::spec().build(app);
    const QString catalog = testCatalog(), server = testServer();
    ASSERT_EQ(vtpublish({QStringLiteral("publish"), app, QStringLiteral("Plan"), server, catalog}).code, 0);
    ASSERT_EQ(vtpublish({QStringLiteral("grant"), server, catalog, publisherRole(), QStringLiteral("publish")}).code, 0);
    ASSERT_EQ(vtpublish({QStringLiteral("grant"), server, catalog, rivalRole(), QStringLiteral("publish")}).code, 0);
    // Another publisher, neither superuser nor the waiter's role, is in the middle of a publish to
    // the catalog: taking its turn as vtpublish does.
    std::shared_ptr<PgConnection> other;
    {
        // The role is needed only while the connection is opened. The session stays logged in as
        // the rival after this block, which is why the message expected below names that role.
        AsRole rival(rivalRole());
        other = PgConnection::open(server);
    }
    const QString id = other->exec("SELECT id FROM vantrel.catalogs WHERE lower(name) = lower($1)", {catalog}, QStringLiteral("other")).text(0, 0);
    other->command("SET application_name = 'vantrel publish'", QStringLiteral("other"));
    // Marked before BEGIN, so the mark is committed by itself and the waiting publisher can read
    // who holds the turn. The turn is taken after BEGIN and is held until that transaction ends.
    other->exec(kMarkTurn, {id}, QStringLiteral("other"));
    other->command("BEGIN", QStringLiteral("other"));
    other->exec(kTakeTurn, {id, QStringLiteral("true")}, QStringLiteral("other"));
    // Takes the start time from the server's own record, in the format of the message, so the
    // comparison does not depend on this machine's clock.
    const QString since = other->exec("SELECT to_char(since, 'HH24:MI:SS') FROM vantrel.turns WHERE pid = pg_backend_pid()", QStringLiteral("other")).text(0, 0);
    ASSERT_FALSE(since.isEmpty());
    // Runs while `other` still has its transaction open, and the call returns only when the child
    // has ended. The turn is therefore held throughout the 3 seconds, and giving up is the only
    // way out.
    const Outcome blocked = vtpublish({QStringLiteral("publish"), app, QStringLiteral("Plan"), server, catalog, QStringLiteral("--wait"), QStringLiteral("3")},
                                      publisherRole());
    EXPECT_EQ(blocked.code, 1);
    // The chained arg() calls fill the lowest numbers left: the role becomes %1, the process id
    // %2, and the last pair %3 and %4. The same text is expected in the waiting notice on `out`
    // and in the failure on `err`.
    const QString holder =
        QStringLiteral("%1 (process %2), who is publishing to the catalog '%3' since %4").arg(rivalRole()).arg(other->backendPid()).arg(catalog, since);
    EXPECT_TRUE(blocked.out.contains(QStringLiteral("vtpublish: Waiting for ") + holder)) << blocked.out.toStdString();
    EXPECT_TRUE(blocked.err.contains(QStringLiteral("Gave up after 3 s waiting for ") + holder)) << blocked.err.toStdString();
    // Ends the transaction that held the turn. The next publish must then go through at once,
    // without a waiting notice, although the rival's session is still connected.
    other->command("ROLLBACK", QStringLiteral("other"));
    const Outcome after = vtpublish({QStringLiteral("publish"), app, QStringLiteral("Plan"), server, catalog}, publisherRole());
    EXPECT_EQ(after.code, 0) << after.err.toStdString();
    EXPECT_FALSE(after.out.contains(QStringLiteral("Waiting"))) << after.out.toStdString();
}

// The network fails right after the publish committed: the cube is published, and vtpublish says so.
TEST(VtPublish, AConnectionCutAfterThePublishCommittedReportsSuccess) {
    const QString app = vt::testkit::freshFolder(QStringLiteral("VtPublishCut"));
    PlanCube::spec().build(app);
    const QString catalog = testCatalog();
    // Goes straight to the server, so the publish through the proxy replaces an existing cube.
    ASSERT_EQ(vtpublish({QStringLiteral("publish"), app, QStringLiteral("Plan"), testServer(), catalog, QStringLiteral("--write-enabled")}).code, 0);
    CutProxy net;
    // The cut is set for the COMMIT, after the server has answered it, so the work is already
    // permanent when the connection goes. The proxy must be armed before vtpublish starts.
    net.arm("COMMIT", CutProxy::Cut::AfterAnswer, "vantrel.add_cube");
    const Outcome published = vtpublish({QStringLiteral("publish"), app, QStringLiteral("Plan"), net.server(), catalog, QStringLiteral("--write-enabled")});
    // Without this check the test would also pass if the connection had never been cut, and would
    // then show nothing about the recovery.
    EXPECT_EQ(net.cuts(), 1) << "the connection was cut after the commit";
    EXPECT_EQ(published.code, 0) << published.err.toStdString();
    EXPECT_TRUE(published.out.startsWith(QStringLiteral("Published Plan to "))) << published.out.toStdString();
    const Outcome listed = vtpublish({QStringLiteral("list"), testServer()});
    // Exactly one line: the cube was neither lost with the connection nor entered a second time.
    EXPECT_EQ(listed.out.count(catalog + QStringLiteral("\tPlan\twrite-enabled\t")), 1) << listed.out.toStdString();
}

// A line break or tab inside a name could fake an extra line or column in the tab-separated list,
// so such names are refused, and a `?` takes the character's place in the message. A cube file is
// built first, so that a refusal cannot come from a missing one. An empty or blank server name
// counts as misuse, code 2, while a bad catalog name is a failure, code 1.
TEST(VtPublish, RefusesNamesThatForgeLinesAndAnEmptyServer) {
    const QString app = vt::testkit::freshFolder(QStringLiteral("VtPublishNames"));
    PlanCube::spec().build(app);
    struct Case {
        QStringList args;
        int code;
        QString says;
    } cases[] = {
        {{QStringLiteral("publish"), app, QStringLiteral("Plan"), testServer(), QStringLiteral("Line\nFeed")}, 1,
         QStringLiteral("The catalog name 'Line?Feed' holds a control character")},
        {{QStringLiteral("publish"), app, QStringLiteral("Plan"), testServer(), QStringLiteral("Tab\tbed")}, 1,
         QStringLiteral("The catalog name 'Tab?bed' holds a control character")},
        {{QStringLiteral("grant"), testServer(), QStringLiteral("A\rB"), readerRole(), QStringLiteral("read")}, 1,
         QStringLiteral("The catalog name 'A?B' holds a control character")},
        {{QStringLiteral("publish"), app, QStringLiteral("Plan"), QString(), QStringLiteral("C")}, 2, QStringLiteral("no OLAP server was named")},
        {{QStringLiteral("list"), QStringLiteral("  ")}, 2, QStringLiteral("no OLAP server was named")},
        {{QStringLiteral("remove"), QString(), QStringLiteral("C"), QStringLiteral("Plan")}, 2, QStringLiteral("no OLAP server was named")},
    };
    for (const Case& c : cases) {
        const Outcome r = vtpublish(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        // The name is repeated in the message, so a raw line feed in it would bring the count to
        // 2.
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << "one line: " << r.err.toStdString();
    }
    const Outcome listed = vtpublish({QStringLiteral("list"), testServer()});
    EXPECT_FALSE(listed.out.contains(QStringLiteral("Line"))) << "nothing was published";
}

}  // namespace
