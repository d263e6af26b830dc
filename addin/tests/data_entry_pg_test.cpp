// Data entry on a write-enabled cube of a PostgreSQL server, as people on several machines do it:
// this program and another program's process write back at once and each sees what the other
// committed; the server going away during a commit keeps the changes for the next commit; a cube
// that is not write-enabled is not entered.

#include "addin/tests/data_entry_fixture.h"
#include "olap/pg_connection.h"
#include "olap/server_cube.h"
#include "olap/tests/pg_test_server.h"
#include "testkit/qt_printers.h"
#include "ui/msgbox.h"
#include "ui/testing/user.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <thread>

namespace vt::vtmain::testing {
namespace {

using ui::User;

class DataEntryPgTest : public DataEntryTest {
protected:
    void SetUp() override {
        DataEntryTest::SetUp();
        catalog = olap::testing::testCatalog(QStringLiteral("DE"));
    }
    Layout serverLayout() const {
        Layout l;
        l.server = true;
        l.serverName = olap::testing::testServer();
        l.catalogName = catalog;
        return l;
    }
    // The other person's program.
    QString other(const QStringList& args) const {
        QProcess p;
        p.start(QStringLiteral(VT_SERVER_WRITER_CHILD), QStringList{olap::testing::testServer(), catalog} + args);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    double grid(const sheet::WorkbookRef& wb, const char* cell) const { return sheetOf(wb, "Data Entry")->Range(cell)->Value().toDouble(); }
    void commit(const QString& says) {
        User::instance().answerMsgBox(ui::vbOK);
        ASSERT_TRUE(atWindow().clickMenu({"Data Entry", "Commit"}));
        const QStringList shown = messages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith(says)) << shown[0].toStdString();
    }
    QString catalog;
};

TEST_F(DataEntryPgTest, TwoProgramsWriteBackAtOnceAndEachSeesTheOthersCommit) {
    olap::publishToServer(cubPath, olap::testing::testServer(), catalog, true);
    auto wb = makeWorkbook(serverLayout());
    enter(wb);
    ASSERT_TRUE(messages().isEmpty());
    EXPECT_EQ(grid(wb, "B5"), 10);  // Apples
    EXPECT_EQ(grid(wb, "B6"), 20);  // Pears
    ASSERT_TRUE(atWindow().typeCell("B5", "12"));
    // While this person's change is pending, the other program commits Pears.
    other({"write", "[Region].[North], [Product].[Fruit].[Pears], [Measures].[Amount]", "25"});
    EXPECT_EQ(grid(wb, "B5"), 12);
    commit("Data Entry Commit Successful");
    EXPECT_EQ(grid(wb, "B5"), 12);
    EXPECT_EQ(grid(wb, "B6"), 25) << "the commit's refresh shows the other's figures";
    EXPECT_EQ(grid(wb, "B4"), 37) << "Fruit: Apples and Pears as both committed them";
    EXPECT_EQ(other({"read", "[Region].[North]", "[Product].[Fruit].[Apples]", "[Measures].[Amount]"}), QStringLiteral("12.000000"));
    EXPECT_EQ(other({"read", "[Region].[North]", "[Product].[Fruit]", "[Measures].[Amount]"}), QStringLiteral("37.000000"));
}

// The server ends the session while the commit waits for the write-back table: the person is told,
// nothing is written, and the next commit writes the kept change.
TEST_F(DataEntryPgTest, AServerThatGoesAwayDuringTheCommitKeepsTheChangesForTheNextCommit) {
    const olap::ServerCubeEntry entry = olap::publishToServer(cubPath, olap::testing::testServer(), catalog, true);
    auto wb = makeWorkbook(serverLayout());
    enter(wb);
    ASSERT_TRUE(atWindow().typeCell("B5", "14"));
    auto admin = olap::PgConnection::open(olap::testing::testServer());
    const QByteArray table = "vantrel." + admin->identifier(QStringLiteral("cube_%1_writeback").arg(entry.id));
    admin->command("BEGIN", QStringLiteral("lock"));
    admin->command("LOCK TABLE " + table + " IN EXCLUSIVE MODE", QStringLiteral("lock"));
    std::thread server([&] {
        auto watcher = olap::PgConnection::open(olap::testing::testServer());
        for (int i = 0; i < 400; ++i) {
            // Only the session waiting for this write-back table: other tests' sessions share the server.
            const olap::PgResult r = watcher->exec(
                "SELECT pg_terminate_backend(pid) FROM pg_locks WHERE relation = $1::regclass AND NOT granted AND pid <> pg_backend_pid()",
                {QString::fromUtf8(table)}, QStringLiteral("terminate"));
            if (r.rows() > 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    });
    commit("The OLAP server '" + olap::testing::testServer() + "' cannot be reached: ");
    server.join();
    admin->command("ROLLBACK", QStringLiteral("unlock"));
    EXPECT_EQ(admin->exec("SELECT count(*) FROM " + table, QStringLiteral("count")).integer(0, 0), 0);
    EXPECT_EQ(grid(wb, "B5"), 14) << "the change is still on the sheet";
    commit("Data Entry Commit Successful");
    EXPECT_EQ(admin->exec("SELECT count(*) FROM " + table, QStringLiteral("count")).integer(0, 0), 1);
    EXPECT_EQ(other({"read", "[Region].[North]", "[Product].[Fruit].[Apples]", "[Measures].[Amount]"}), QStringLiteral("14.000000"));
}

TEST_F(DataEntryPgTest, ACubeThatIsNotWriteEnabledIsNotEntered) {
    olap::publishToServer(cubPath, olap::testing::testServer(), catalog, false);
    auto wb = makeWorkbook(serverLayout());
    User::instance().answerMsgBox(ui::vbOK);
    enter(wb);
    EXPECT_EQ(messages(), QStringList({"This cube is not write enabled.  Data entry cannot be performed on this cube"}));
    EXPECT_FALSE(dataEntryMenu());
}

}  // namespace
}  // namespace vt::vtmain::testing
