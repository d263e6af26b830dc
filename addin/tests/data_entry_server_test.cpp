// Data entry mode on a cube of an OLAP server (a PostgreSQL server of the test's own): the tracking
// database that lives as long as the mode, values written back with UPDATE CUBE inside the
// write-back transaction, a server that refuses a value or the commit, and the commit's audit
// trail.

#include "addin/tests/data_entry_fixture.h"
#include "appstore/application_store.h"
#include "dao/testing/dao_kit.h"
#include "olap/ado_connection.h"
#include "olap/k_connection.h"
#include "olap/server_cube.h"
#include "olap/pg_connection.h"
#include "olap/testing/pg_test_server.h"
#include "runtime/clock.h"
#include "sheet/application.h"
#include "sheet/commandbars.h"
#include "sheet/testing/sheet_kit.h"
#include "runtime/testing/qt_printers.h"
#include "ui/msgbox.h"
#include "ui/testing/user.h"
#include "olap/testing/injected_failures.h"
#include "runtime/testing/manual_clock.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace vt::vtmain::testing {
namespace {

using ui::User;

class DataEntryServerTest : public DataEntryTest {
protected:
    void SetUp() override {
        DataEntryTest::SetUp();
        olap::publishToServer(cubPath, finance.name(), "Budgets", true);
        tracking = QDir(appDir).filePath("Budgets_Sales.VTF");
    }
    void TearDown() override {
        olap::clearInjectedFailures();
        DataEntryTest::TearDown();
    }
    Layout serverLayout() {
        Layout l;
        l.server = true;
        return l;
    }
    QStringList trackedRows() const {
        QStringList rows;
        for (const auto& row : dao::testhooks::dumpTable(tracking, "deFact").rows) {
            QStringList cells;
            for (const auto& v : row) cells << (v.isNull() ? QStringLiteral("-") : v.toString());
            rows << cells.join('|');
        }
        return rows;
    }
    int auditTrailCount() const { return applicationStore().itemCount(shell().storeFile, 10); }
    const olap::testing::OwnServer finance;
    QString tracking;
};

TEST_F(DataEntryServerTest, ValuesGoToTheServerInOneTransactionThatTheCommitCommits) {
    auto wb = makeWorkbook(serverLayout());
    enter(wb);
    EXPECT_TRUE(messages().isEmpty());
    ASSERT_TRUE(dataEntryMenu());
    EXPECT_TRUE(QFile::exists(tracking));
    auto grid = sheetOf(wb, "Data Entry");
    EXPECT_EQ(grid->Range("B5")->Value().toDouble(), 10);

    host::testing::WindowUser& person = atWindow();
    ASSERT_TRUE(person.typeCell("B5", "12"));
    EXPECT_EQ(grid->Range("B5")->Value().toDouble(), 12);
    EXPECT_EQ(trackedRows(), QStringList({"Amount|Apples|North|10|12|-"}));

    // A value the server refuses: said, not tracked, and the cell shows the cube's value again.
    olap::injectFailure("Execute", 0x80004005, "The cube has no write-back table");
    User::instance().answerMsgBox(ui::vbOK);
    ASSERT_TRUE(person.typeCell("B6", "25"));
    EXPECT_EQ(messages(), QStringList({"Unable to update cell\r\n\r\nThe cube has no write-back table"}));
    EXPECT_EQ(trackedRows().size(), 1);
    EXPECT_EQ(grid->Range("B6")->Value().toDouble(), 20);

    User::instance().answerMsgBox(ui::vbOK);
    ASSERT_TRUE(person.clickMenu({"Data Entry", "Commit"}));
    EXPECT_EQ(messages(), QStringList({"Data Entry Commit Successful"}));
    EXPECT_EQ(auditTrailCount(), 1);
    EXPECT_TRUE(trackedRows().isEmpty());
    // The trail names the role the server recorded the entries under.
    {
        applicationStore store;
        const QString file = folder + "/audit.txt";
        ASSERT_TRUE(store.extractItem(shell().storeFile, store.itemName(shell().storeFile, 1, 10), file, 10));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        auto pg = olap::PgConnection::open(finance.name());
        const QString role = pg->exec("SELECT current_user", QStringLiteral("who")).text(0, 0);
        EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("\r\nChanges made by : ") + role + QStringLiteral("\r\n")));
    }

    // Leaving ends the tracking database; the committed value stays on the server.
    leave(wb);
    EXPECT_FALSE(QFile::exists(tracking));
    enter(wb);
    EXPECT_EQ(grid->Range("B5")->Value().toDouble(), 12);
}

TEST_F(DataEntryServerTest, TwoSheetsCommittingOneAfterTheOtherBothSeeBothChanges) {
    ManualClock& clock = useManualClock(QDateTime(QDate(2004, 3, 2), QTime(9, 5, 7)));
    host::testing::WindowUser& person = atWindow();
    auto commit = [&] {
        User::instance().answerMsgBox(ui::vbOK);
        ASSERT_TRUE(person.clickMenu({"Data Entry", "Commit"}));
        EXPECT_EQ(messages(), QStringList({"Data Entry Commit Successful"}));
    };
    // The first user's sheet: Apples' Amount 10 -> 12, committed, then left.
    auto first = makeWorkbook(serverLayout());
    enter(first);
    ASSERT_TRUE(person.typeCell("B5", "12"));
    commit();
    leave(first);
    // Later, the second user's sheet on the same server cube sees it, and commits Pears' Amount
    // 20 -> 25.
    clock.advance(60000);
    auto second = makeWorkbook(serverLayout());
    enter(second);
    EXPECT_EQ(sheetOf(second, "Data Entry")->Range("B5")->Value().toDouble(), 12);
    ASSERT_TRUE(person.typeCell("B6", "25"));
    commit();
    leave(second);
    // Back on the first sheet, both changes are there.
    enter(first);
    EXPECT_EQ(sheetOf(first, "Data Entry")->Range("B5")->Value().toDouble(), 12);
    EXPECT_EQ(sheetOf(first, "Data Entry")->Range("B6")->Value().toDouble(), 25);
    EXPECT_EQ(auditTrailCount(), 2);
    useRealClock();
}

TEST_F(DataEntryServerTest, ARefusedCommitLeavesNoAuditTrailAndTheCubeAsItWas) {
    auto wb = makeWorkbook(serverLayout());
    enter(wb);
    host::testing::WindowUser& person = atWindow();
    ASSERT_TRUE(person.typeCell("B5", "12"));
    olap::injectFailure("CommitTrans", 0x80004005, "Write-back is not allowed");
    User::instance().answerMsgBox(ui::vbOK);
    ASSERT_TRUE(person.clickMenu({"Data Entry", "Commit"}));
    EXPECT_EQ(messages(), QStringList({"This cube cannot be written to."}));
    EXPECT_EQ(auditTrailCount(), 0);
    EXPECT_TRUE(trackedRows().isEmpty());
    EXPECT_EQ(sheetOf(wb, "Data Entry")->Range("B5")->Value().toDouble(), 10);
}

TEST_F(DataEntryServerTest, ATrackingFileThatWouldReplaceAStoreCubesFilesIsRefused) {
    const QString saved = folder + "/Other.cube";
    cube->Save(saved, false);
    applicationStore().addItem(shell().storeFile, "Budgets_Sales", saved, 1);
    QFile f(tracking);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("the fact database of the store cube Budgets_Sales");
    f.close();

    auto wb = makeWorkbook(serverLayout());
    User::instance().answerMsgBox(ui::vbOK);
    enter(wb);
    EXPECT_EQ(messages(), QStringList({"The change tracking file of this cube (Budgets_Sales.VTF) would replace a file of "
                                       "the application.  Data entry cannot be performed on this cube"}));
    EXPECT_FALSE(dataEntryMenu());
    QFile back(tracking);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("the fact database of the store cube Budgets_Sales"));
}

}  // namespace
}  // namespace vt::vtmain::testing
