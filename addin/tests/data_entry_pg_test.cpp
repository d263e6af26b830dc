// Data entry on a write-enabled cube of a PostgreSQL server, as people on several machines do it:
// this program and a second copy of the program, run as a process of its own with a person's
// script at its window, enter data at once and each sees what the other committed; the server
// going away during a commit keeps the changes for the next commit; a cube that is not
// write-enabled is not entered.

#include "addin/tests/data_entry_fixture.h"
#include "olap/cell_value.h"
#include "olap/k_connection.h"
#include "olap/k_session.h"
#include "olap/pg_connection.h"
#include "olap/server_cube.h"
#include "olap/testing/pg_test_server.h"
#include "runtime/testing/qt_printers.h"
#include "runtime/testing/test_env.h"
#include "ui/msgbox.h"
#include "ui/testing/user.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace vt::vtmain::testing {
namespace {

using ui::User;

// The other person: a copy of the program with the "dataentry-peer" script at its window
// (host/tests/program_script.cpp), told to go on by files appearing in a folder of the test's.
class PeerProgram {
public:
    PeerProgram(const QString& workbook, const QString& entry, const QString& refreshEntry, const QString& cells)
        : signals_(vt::testkit::freshFolder(QStringLiteral("peer-signals"))) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VANTREL_HOME"), vt::testkit::freshFolder(QStringLiteral("peer-home")) + QStringLiteral("/home"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VT_PROGRAM_SCRIPT"), QStringLiteral("dataentry-peer"));
        env.insert(QStringLiteral("VT_PEER_WORKBOOK"), workbook);
        env.insert(QStringLiteral("VT_PEER_ENTRY"), entry);
        env.insert(QStringLiteral("VT_PEER_REFRESH_ENTRY"), refreshEntry);
        env.insert(QStringLiteral("VT_PEER_CELLS"), cells);
        env.insert(QStringLiteral("VT_PEER_SIGNALS"), signals_);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral(VT_SCRIPTED_PROGRAM), {});
    }
    ~PeerProgram() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    // Waits for the script to say this line; false (the output in the failure) after a long while.
    bool waitToSay(const QString& line) {
        QElapsedTimer clock;
        clock.start();
        while (!said().contains(line)) {
            if (clock.elapsed() > 300000 || process_.state() == QProcess::NotRunning) {
                read();
                if (said().contains(line)) return true;
                ADD_FAILURE() << "the other program did not say \"" << line.toStdString() << "\":\n" << output_.toStdString();
                return false;
            }
            process_.waitForReadyRead(200);
            read();
        }
        return true;
    }
    // The figure the script printed for a cell at a stage ("typed", "committed", ...).
    QString figure(const QString& stage, const QString& cell) const {
        const QString prefix = stage + QLatin1Char(' ') + cell + QLatin1Char('=');
        for (const QString& line : said())
            if (line.startsWith(prefix)) return line.mid(prefix.size());
        return QString();
    }
    void signal(const QString& name) {
        QFile f(QDir(signals_).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    }
    // The program ended by itself after the script's end, cleanly.
    void expectCleanEnd() {
        const bool ended = process_.waitForFinished(300000);
        read();
        const std::string out = output_.toStdString();
        ASSERT_TRUE(ended) << "the other program did not end:\n" << out;
        EXPECT_TRUE(said().contains(QStringLiteral("done"))) << out;
        EXPECT_FALSE(output_.contains(QStringLiteral("script failure"))) << out;
        EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit) << out;
        EXPECT_EQ(process_.exitCode(), 0) << out;
    }
    const QString& output() const { return output_; }
    QStringList said() const {
        QStringList lines;
        for (const QString& line : output_.split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("script: "))) lines << line.mid(8).trimmed();
        return lines;
    }

private:
    void read() { output_ += QString::fromLocal8Bit(process_.readAll()); }
    QString signals_;
    QProcess process_;
    QString output_;
};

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
    // A committed figure of the server cube, read by a connection of its own.
    double committed(const QStringList& members) const {
        auto cn = std::make_shared<olap::KConnection>();
        cn->connect(QStringLiteral("MSOLAP.2"), olap::testing::testServer());
        const olap::KSessionRef s = cn->catalogs().find(catalog)->cubes().item(0)->session();
        std::vector<olap::MemberId> cell;
        for (const QString& name : members) cell.push_back(s->memberByName(name)->id());
        return olap::evaluateCell(*s->core(), cell).number;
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

const QString kNorth = QStringLiteral("[Region].[North]"), kAmount = QStringLiteral("[Measures].[Amount]");
const QString kFruit = QStringLiteral("[Product].[Fruit]"), kApples = QStringLiteral("[Product].[Fruit].[Apples]"),
              kPears = QStringLiteral("[Product].[Fruit].[Pears]");

TEST_F(DataEntryPgTest, TwoProgramsWriteBackAtOnceAndEachSeesTheOthersCommit) {
    olap::publishToServer(cubPath, olap::testing::testServer(), catalog, true);
    auto wb = makeWorkbook(serverLayout());
    // A copy of the workbook on the other person's machine (this program holds its own file).
    wb->SaveAs(QDir(folder).filePath(QStringLiteral("Entry.xls")));
    const QString shared = vt::testkit::freshFolder(QStringLiteral("peer-machine")) + QStringLiteral("/Entry.xls");
    ASSERT_TRUE(QFile::copy(wb->FullName(), shared));
    enter(wb);
    ASSERT_TRUE(messages().isEmpty());
    // The fixture's North figures: B4 Fruit, B5 Apples, B6 Pears.
    const double apples = 10, pears = 20;
    EXPECT_EQ(grid(wb, "B5"), apples);
    EXPECT_EQ(grid(wb, "B6"), pears);
    EXPECT_EQ(grid(wb, "B4"), apples + pears);
    const double myApples = 12, theirPears = 25, myApplesAgain = 14, theirRefreshPears = 26;
    ASSERT_TRUE(atWindow().typeCell("B5", QString::number(myApples)));

    // The other person opens the workbook and types Pears while this person's Apples are pending.
    PeerProgram other(shared, QStringLiteral("B6=%1").arg(theirPears), QStringLiteral("B6=%1").arg(theirRefreshPears),
                      QStringLiteral("B4,B5,B6"));
    const auto n = [](double v) { return QString::number(v); };
    ASSERT_TRUE(other.waitToSay(QStringLiteral("waiting for commit")));
    const std::string out = other.output().toStdString();
    EXPECT_EQ(other.figure("opened", "B5"), n(apples)) << "this person's pending change is not the other's";
    EXPECT_EQ(other.figure("opened", "B4"), n(apples + pears)) << out;
    EXPECT_EQ(other.figure("typed", "B6"), n(theirPears)) << out;

    // This person commits while the other's Pears are pending: they are not among the figures.
    commit("Data Entry Commit Successful");
    EXPECT_EQ(grid(wb, "B5"), myApples);
    EXPECT_EQ(grid(wb, "B6"), pears);
    EXPECT_EQ(grid(wb, "B4"), myApples + pears);
    EXPECT_EQ(committed({kNorth, kApples, kAmount}), myApples);
    EXPECT_EQ(committed({kNorth, kPears, kAmount}), pears);
    // Another change of this person's is pending when the other commits.
    ASSERT_TRUE(atWindow().typeCell("B5", n(myApplesAgain)));
    other.signal(QStringLiteral("commit"));
    ASSERT_TRUE(other.waitToSay(QStringLiteral("waiting for refresh")));
    // The other program asks the server for newly committed entries at most once a second (its
    // connection's synch period); its person edits again after that, not within the second.
    QElapsedTimer sinceTheirLastRead;
    sinceTheirLastRead.start();
    EXPECT_FALSE(other.said().filter(QRegularExpression(QStringLiteral("^asked Data Entry Commit Successful"))).isEmpty())
        << other.output().toStdString();
    EXPECT_EQ(other.figure("committed", "B5"), n(myApples)) << "the other's commit shows this person's committed Apples";
    EXPECT_EQ(other.figure("committed", "B6"), n(theirPears));
    EXPECT_EQ(other.figure("committed", "B4"), n(myApples + theirPears)) << other.output().toStdString();
    EXPECT_EQ(committed({kNorth, kPears, kAmount}), theirPears);
    EXPECT_EQ(committed({kNorth, kApples, kAmount}), myApples) << "this person's second change is still pending";

    // This person's commit shows the other's Pears, and the other's next edit shows this person's Apples.
    commit("Data Entry Commit Successful");
    EXPECT_EQ(grid(wb, "B5"), myApplesAgain);
    EXPECT_EQ(grid(wb, "B6"), theirPears) << "the commit's refresh shows the other's figures";
    EXPECT_EQ(grid(wb, "B4"), myApplesAgain + theirPears) << "Fruit: Apples and Pears as both committed them";
    while (sinceTheirLastRead.elapsed() < 1500) QThread::msleep(50);
    other.signal(QStringLiteral("refresh"));
    other.expectCleanEnd();
    EXPECT_EQ(other.figure("refreshed", "B5"), n(myApplesAgain)) << other.output().toStdString();
    EXPECT_EQ(other.figure("refreshed", "B6"), n(theirRefreshPears));
    EXPECT_EQ(other.figure("refreshed", "B4"), n(myApplesAgain + theirRefreshPears)) << other.output().toStdString();
    // The other left without committing its last change (File > Exit, No): it was not written.
    EXPECT_EQ(committed({kNorth, kApples, kAmount}), myApplesAgain);
    EXPECT_EQ(committed({kNorth, kPears, kAmount}), theirPears);
    EXPECT_EQ(committed({kNorth, kFruit, kAmount}), myApplesAgain + theirPears);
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
    EXPECT_EQ(committed({kNorth, kApples, kAmount}), 14);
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
