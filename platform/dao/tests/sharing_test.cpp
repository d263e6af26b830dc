// Several handles on one file, the schema-change rule, file holds, transactions, and a writer
// killed in the middle of filling a table.

#include "dao_fixture.h"

#include "dao/testing/dao_kit.h"
#include "runtime/files.h"
#include "runtime/heldfiles.h"
#include "runtime/testing/expect_error.h"

#include <QFileInfo>
#include <QProcess>

namespace vt::dao::tests {
namespace {

using testkit::errorNumberOf;

TEST_F(DaoTest, SchemaChangesWaitForOtherHandlesButDataChangesDoNot) {
    auto builder = createFactDatabase();
    auto entry = ws().OpenDatabase(path);
    auto held = entry->OpenRecordset(QStringLiteral("Fact"));
    addRow(held, QStringLiteral("A"), 1);

    // Another handle may write rows while the recordset is open...
    auto rs = builder->OpenRecordset(QStringLiteral("Fact"));
    addRow(rs, QStringLiteral("B"), 2);
    rs->MoveFirst();
    rs->Edit();
    rs->setValue(QStringLiteral("Amount"), 5);
    rs->Update();
    rs->Close();
    // ...but not change the table's structure.
    auto fact = builder->TableDefs()(QStringLiteral("Fact"));
    EXPECT_EQ(errorNumberOf([&] { builder->TableDefs().Delete(QStringLiteral("Fact")); }), daoerr::TableInUse);
    EXPECT_EQ(errorNumberOf([&] { fact->Fields().Append(fact->CreateField(QStringLiteral("Units"), dbDouble)); }),
              daoerr::TableInUse);
    EXPECT_EQ(errorNumberOf([&] { fact->Fields()(QStringLiteral("Amount"))->setName(QStringLiteral("Revenue")); }),
              daoerr::TableInUse);
    EXPECT_EQ(errorNumberOf([&] { fact->Fields().Delete(QStringLiteral("Comment")); }), daoerr::TableInUse);
    // The handle that holds the recordset sees the other handle's change when it reads again.
    held->MoveFirst();
    EXPECT_EQ(held->value(QStringLiteral("Amount")), Variant(5.0));

    held->Close();
    builder->TableDefs().Delete(QStringLiteral("Fact"));
    EXPECT_EQ(entry->TableDefs().Count(), 0);
}

TEST_F(DaoTest, AnOpenDatabaseHoldsItsFile) {
    auto db = createFactDatabase();
    EXPECT_TRUE(isHeld(path));
    EXPECT_EQ(errorNumberOf([&] { deleteFile(path); }), err::PathFileAccessError);
    db->Close();
    EXPECT_FALSE(isHeld(path));
    deleteFile(path);
    EXPECT_FALSE(fileExists(path));
}

TEST_F(DaoTest, ADatabaseOpenInAnotherProcessCannotBeDeleted) {
    createFactDatabase()->Close();
    QProcess holder;
    holder.start(QStringLiteral(VT_DAO_HOLDER_CHILD), {path});
    ASSERT_TRUE(holder.waitForStarted(10000));
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    EXPECT_TRUE(isHeld(path));
    EXPECT_EQ(errorNumberOf([&] { deleteFile(path); }), err::PathFileAccessError);
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_FALSE(isHeld(path));
}

TEST_F(DaoTest, TransactionsCommitOrRollBackEveryOpenDatabase) {
    auto db = createFactDatabase();
    auto rs = db->OpenRecordset(QStringLiteral("Fact"));
    ws().BeginTrans();
    addRow(rs, QStringLiteral("A"), 1);
    ws().BeginTrans();
    addRow(rs, QStringLiteral("B"), 2);
    ws().Rollback();
    ws().CommitTrans();
    ws().BeginTrans();
    addRow(rs, QStringLiteral("C"), 3);
    ws().Rollback();
    rs->Close();
    EXPECT_EQ(products(db), QStringList({"A"}));
    EXPECT_EQ(errorNumberOf([&] { ws().CommitTrans(); }), daoerr::InvalidOperation);
}

// A child process fills "Fact": six transactions of 500 rows, then a large one that has already
// written pages into the file when the child is killed. The file then opens with the six finished
// transactions complete and nothing of the unfinished one, and takes new rows again.
TEST_F(DaoTest, AWriterKilledWhileFillingATableLeavesEveryFinishedTransaction) {
    createFactDatabase()->Close();
    const qint64 emptySize = QFileInfo(path).size();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(VT_DAO_CRASH_CHILD), {path, QStringLiteral("6"), QStringLiteral("500")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    while (!out.contains("open") && child.waitForReadyRead(30000)) out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("open")) << out.constData();
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-journal")));
    EXPECT_GT(QFileInfo(path).size(), emptySize + 5 * 1024 * 1024);  // the unfinished rows reached the file
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));

    const auto dump = testhooks::dumpTable(path, QStringLiteral("Fact"));
    ASSERT_EQ(dump.rows.size(), 3000u);
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(dump.rows[i][0], Variant(QStringLiteral("P%1").arg(i))) << i;
        ASSERT_EQ(dump.rows[i][1], Variant(QString(200, QLatin1Char('x')))) << i;
        ASSERT_EQ(dump.rows[i][2], Variant(double(i))) << i;
    }
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
    auto db = ws().OpenDatabase(path);
    auto rs = db->OpenRecordset(QStringLiteral("Fact"));
    addRow(rs, QStringLiteral("after"), 1);
    EXPECT_EQ(rs->RecordCount(), 3001);
}

}  // namespace
}  // namespace vt::dao::tests
