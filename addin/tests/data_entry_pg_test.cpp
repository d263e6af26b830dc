// Data entry on a write-enabled cube of a PostgreSQL server, as people on several machines do it:
// this program and a second copy of the program, run as a process of its own with a person's
// script at its window, enter data at once and each sees what the other committed; the server
// going away during a commit keeps the changes for the next commit; a cube that is not
// write-enabled is not entered.

#include "addin/tests/data_entry_fixture.h"
#include "host/sheetview.h"
#include "olap/cell_value.h"
#include "olap/k_connection.h"
#include "olap/k_session.h"
#include "olap/pg_connection.h"
#include "olap/server_catalog.h"
#include "olap/server_cube.h"
#include "dao/testing/dao_kit.h"
#include "olap/testing/pg_cut_proxy.h"
#include "olap/testing/pg_test_server.h"
#include "runtime/testing/qt_printers.h"
#include "runtime/waiting.h"
#include "runtime/testing/test_env.h"
#include "ui/msgbox.h"
#include "ui/testing/realinput.h"
#include "ui/windows.h"
#include "ui/testing/user.h"
#include "ui/testing/wait_watch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QLabel>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <thread>

namespace vt::vtmain::testing {
namespace {

using ui::User;
using ui::testing::PaintCount;
using ui::testing::WaitWatch;

// The other person: a copy of the program with the "dataentry-peer" script at its window
// (host/tests/program_script.cpp), told to go on by files appearing in a folder of the test's.
class PeerProgram {
public:
    // `role`, when given: the login the other person connects to the server as.
    PeerProgram(const QString& workbook, const QString& entry, const QString& refreshEntry, const QString& cells, int commitMessages = 1,
                const QString& role = QString())
        : signals_(vt::testkit::freshFolder(QStringLiteral("peer-signals"))) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!role.isEmpty()) env.insert(QStringLiteral("PGUSER"), role);
        env.insert(QStringLiteral("VANTREL_HOME"), vt::testkit::freshFolder(QStringLiteral("peer-home")) + QStringLiteral("/home"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("VT_PROGRAM_SCRIPT"), QStringLiteral("dataentry-peer"));
        env.insert(QStringLiteral("VT_PEER_WORKBOOK"), workbook);
        env.insert(QStringLiteral("VT_PEER_ENTRY"), entry);
        env.insert(QStringLiteral("VT_PEER_REFRESH_ENTRY"), refreshEntry);
        env.insert(QStringLiteral("VT_PEER_CELLS"), cells);
        env.insert(QStringLiteral("VT_PEER_SIGNALS"), signals_);
        env.insert(QStringLiteral("VT_PEER_COMMIT_MESSAGES"), QString::number(commitMessages));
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

const QString kNorth = QStringLiteral("[Region].[North]"), kAmount = QStringLiteral("[Measures].[Amount]");
const QString kFruit = QStringLiteral("[Product].[Fruit]"), kApples = QStringLiteral("[Product].[Fruit].[Apples]"),
              kPears = QStringLiteral("[Product].[Fruit].[Pears]");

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
    // The window brings itself up to date on its own, as the program's does.
    void windowRefreshes() {
        if (auto* timer = atWindow().window().findChild<QTimer*>(QStringLiteral("refreshTimer"))) timer->start();
    }
    // A write-enabled server cube and a data entry sheet on it in data entry mode, 14 typed in B5.
    struct TypedOnTheServer {
        olap::ServerCubeEntry entry;
        sheet::WorkbookRef wb;
        bool taken = false;
    };
    TypedOnTheServer typeOnTheServerSheet() {
        TypedOnTheServer typed{olap::publishToServer(cubPath, olap::testing::testServer(), catalog, true),
                               makeWorkbook(serverLayout())};
        enter(typed.wb);
        typed.taken = atWindow().typeCell("B5", "14");
        return typed;
    }
    // Details A14, the server a workbook names (the server moved, or is away).
    void nameServer(const sheet::WorkbookRef& wb, const QString& server) {
        IgnoreEvents ignoring;
        sheetOf(wb, "Data Entry Details")->Range("A14")->setValue(Variant(QStringLiteral("'") + server));
    }
    // A session of the test's own holds a cube's write-back table, as another person's commit does:
    // a commit meanwhile waits for it.
    class WritebackHeld {
    public:
        explicit WritebackHeld(const olap::ServerCubeEntry& cube) : admin_(olap::PgConnection::open(olap::testing::testServer())) {
            table_ = olap::cubeTableName(cube.catalogId, cube.id, QStringLiteral("writeback"));
            admin_->command("BEGIN", QStringLiteral("lock"));
            admin_->command("LOCK TABLE " + table_ + " IN EXCLUSIVE MODE", QStringLiteral("lock"));
        }
        void release() { admin_->command("ROLLBACK", QStringLiteral("unlock")); }
        int64_t entries() { return admin_->exec("SELECT count(*) FROM " + table_, QStringLiteral("count")).integer(0, 0); }
        const QByteArray& table() const { return table_; }

    private:
        std::shared_ptr<olap::PgConnection> admin_;
        QByteArray table_;
    };
    // The server ends this program's session while a commit waits for a write-back table another
    // session holds: the commit fails as when the server goes away.
    static std::thread endSessionWaitingFor(const QByteArray& table) {
        return std::thread([table] {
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
    }
    // The rows of the sheet's tracking database's "deFact", "field|field|..." each.
    QStringList trackedRows() const {
        QStringList rows;
        for (const auto& row : dao::testhooks::dumpTable(QDir(appDir).filePath(catalog + QStringLiteral("_Sales.VTF")), "deFact").rows) {
            QStringList cells;
            for (const auto& v : row) cells << (v.isNull() ? QStringLiteral("-") : v.toString());
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
    // The figures of "deFact" in order: "original|new" each (only "new" when `withOriginal` is off).
    QStringList trackedFigures(bool withOriginal = false) const {
        QStringList figures;
        for (const QString& row : trackedRows()) figures << row.section(QLatin1Char('|'), withOriginal ? -3 : -2, -2);
        figures.sort();
        return figures;
    }
    // The person switches to the sheet while its server cannot be reached: data entry mode starts,
    // and they are told once why the sheet is not connected and that what they type is kept.
    void enterWhileAway(const sheet::WorkbookRef& wb, const QString& server) {
        User::instance().answerMsgBox(ui::vbOK);
        enter(wb);
        const QStringList told = messages();
        ASSERT_EQ(told.size(), 1) << told.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("The OLAP server '%1' cannot be reached").arg(server))) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QStringLiteral("kept"))) << told[0].toStdString();
        EXPECT_TRUE(dataEntryMenu());
    }
    // The person types a figure while the server is away: it stays where it was typed and they are
    // told once, in a message that begins with `says`, that it is kept.
    void typeWhileAway(const QString& cell, const QString& figure, const QString& says) {
        User::instance().answerMsgBox(ui::vbOK);
        ASSERT_TRUE(atWindow().typeCell(cell, figure));
        const QStringList told = messages();
        ASSERT_EQ(told.size(), 1) << cell.toStdString() << ": " << told.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(told[0].startsWith(says)) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QStringLiteral("kept"))) << told[0].toStdString();
        EXPECT_FALSE(told[0].contains(QStringLiteral("writeback table"))) << told[0].toStdString();
        EXPECT_FALSE(told[0].contains(QStringLiteral("Switch to another sheet"))) << told[0].toStdString();
        EXPECT_EQ(sheetOf(app->ActiveWorkbook(), "Data Entry")->Range(cell)->Value().toDouble(), figure.toDouble())
            << "the figure stays where it was typed";
    }
    // The server back, the commit writes Apples 210 and Pears 330 (North, Amount), each once, and
    // the sheet shows them.
    void commitsBothOnce(const olap::ServerCubeEntry& entry, const sheet::WorkbookRef& wb) {
        commit("Data Entry Commit Successful");
        EXPECT_EQ(writebackRows(entry), 2) << "each figure written once";
        EXPECT_EQ(committed({kNorth, kApples, kAmount}), 210);
        EXPECT_EQ(committed({kNorth, kPears, kAmount}), 330);
        EXPECT_EQ(grid(wb, "B5"), 210);
        EXPECT_EQ(grid(wb, "B6"), 330);
        EXPECT_EQ(grid(wb, "B4"), 540);
        EXPECT_TRUE(trackedRows().isEmpty());
    }
    int64_t writebackRows(const olap::ServerCubeEntry& entry) const {
        auto admin = olap::PgConnection::open(olap::testing::testServer());
        return admin->exec("SELECT count(*) FROM " + olap::cubeTableName(entry.catalogId, entry.id, QStringLiteral("writeback")),
                           QStringLiteral("count"))
            .integer(0, 0);
    }
    QString catalog;
};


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
    const TypedOnTheServer typed = typeOnTheServerSheet();
    ASSERT_TRUE(typed.taken);
    const sheet::WorkbookRef wb = typed.wb;
    WritebackHeld held(typed.entry);
    std::thread server = endSessionWaitingFor(held.table());
    commit("The OLAP server '" + olap::testing::testServer() + "' cannot be reached: ");
    server.join();
    held.release();
    EXPECT_EQ(held.entries(), 0);
    EXPECT_EQ(grid(wb, "B5"), 14) << "the change is still on the sheet";
    commit("Data Entry Commit Successful");
    EXPECT_EQ(held.entries(), 1);
    EXPECT_EQ(committed({kNorth, kApples, kAmount}), 14);
}

// The administrator publishes the cube again (vtpublish) while the other person has a change
// pending: their commit goes to the new cube, and they are told the cube was published again.
TEST_F(DataEntryPgTest, APublishWhileAnotherProgramHasPendingChangesCommitsThemToTheNewCube) {
    const QString cube = olap::publishToServer(cubPath, olap::testing::testServer(), catalog, true).cube;
    auto wb = makeWorkbook(serverLayout());
    wb->SaveAs(QDir(folder).filePath(QStringLiteral("Entry.xls")));
    const QString shared = vt::testkit::freshFolder(QStringLiteral("peer-machine")) + QStringLiteral("/Entry.xls");
    ASSERT_TRUE(QFile::copy(wb->FullName(), shared));
    PeerProgram other(shared, QStringLiteral("B6=25"), QStringLiteral("B6=26"), QStringLiteral("B4,B5,B6"), 2);
    ASSERT_TRUE(other.waitToSay(QStringLiteral("waiting for commit")));
    EXPECT_EQ(other.figure("typed", "B6"), QStringLiteral("25")) << other.output().toStdString();

    QProcess vtpublish;
    vtpublish.start(QStringLiteral(VT_PUBLISH_PROGRAM), {QStringLiteral("publish"), cubPath, cube, olap::testing::testServer(), catalog,
                                                         QStringLiteral("--write-enabled")});
    ASSERT_TRUE(vtpublish.waitForFinished(120000));
    ASSERT_EQ(vtpublish.exitCode(), 0) << vtpublish.readAllStandardError().toStdString();

    other.signal(QStringLiteral("commit"));
    ASSERT_TRUE(other.waitToSay(QStringLiteral("waiting for refresh")));
    const QStringList asked = other.said().filter(QRegularExpression(QStringLiteral("^asked ")));
    EXPECT_TRUE(asked.contains(QStringLiteral("asked The cube %1 was published again on the OLAP server '%2' after you opened it. Your pending "
                                              "change was kept for the new cube.")
                                   .arg(cube, olap::testing::testServer())))
        << other.output().toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("asked Data Entry Commit Successful"))) << other.output().toStdString();
    EXPECT_EQ(other.figure("committed", "B6"), QStringLiteral("25")) << other.output().toStdString();
    EXPECT_EQ(committed({kNorth, kPears, kAmount}), 25) << "committed to the new cube";
    other.signal(QStringLiteral("refresh"));
    other.expectCleanEnd();
}

// People the administrator gave no right to write back (or none at all) are told what they lack
// and whom to ask, and the sheet is not entered.
TEST_F(DataEntryPgTest, APersonWithoutTheRightIsToldWhomToAsk) {
    olap::publishToServer(cubPath, olap::testing::testServer(), catalog, true);
    olap::grantCatalogRight(olap::testing::testServer(), catalog, olap::testing::readerRole(), olap::CatalogRight::Read);
    auto admin = olap::PgConnection::open(olap::testing::testServer());
    const QString administrator = admin->exec("SELECT current_user", QStringLiteral("who")).text(0, 0);
    auto wb = makeWorkbook(serverLayout());
    const struct {
        QString role, lacks;
    } people[] = {{olap::testing::readerRole(), QStringLiteral("write back to the cubes of")},
                  {olap::testing::outsiderRole(), QStringLiteral("read the cubes of")}};
    for (const auto& person : people) {
        olap::testing::AsRole as(person.role);
        User::instance().answerMsgBox(ui::vbOK);
        enter(wb);
        const QString access = person.lacks.startsWith(QLatin1String("read")) ? QStringLiteral("reading") : QStringLiteral("writing");
        EXPECT_EQ(messages(), QStringList({QStringLiteral("You may not %1 the catalog '%2' on the OLAP server '%3'. Ask %4, the administrator "
                                                          "of the OLAP server, to give you %5 access.")
                                               .arg(person.lacks, catalog, olap::testing::testServer(), administrator, access)}))
            << person.role.toStdString();
        EXPECT_FALSE(dataEntryMenu());
        leave(wb);
    }
}

// A committed row that names no cell of the cube (added with SQL) leaves the sheet readable with the
// other entries applied; the person is told once which row was left out.
TEST_F(DataEntryPgTest, ACommittedRowThatNamesNoCellIsLeftOutAndReported) {
    const olap::ServerCubeEntry entry = olap::publishToServer(cubPath, olap::testing::testServer(), catalog, true);
    auto admin = olap::PgConnection::open(olap::testing::testServer());
    const QByteArray table = olap::cubeTableName(entry.catalogId, entry.id, QStringLiteral("writeback"));
    admin->exec("INSERT INTO " + table + "(commit_id, tuple, method, value) VALUES('sql', $1, 'ALLOCATION', 14), ('sql', $2, 'ALLOCATION', 99)",
                {QStringLiteral("(%1, %2, %3)").arg(kNorth, kApples, kAmount), QStringLiteral("([Region].[Atlantis], %1, %2)").arg(kApples, kAmount)},
                QStringLiteral("rows"));
    const QString role = admin->exec("SELECT current_user", QStringLiteral("who")).text(0, 0);
    auto wb = makeWorkbook(serverLayout());
    User::instance().answerMsgBox(ui::vbOK);
    enter(wb);
    const QStringList shown = messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("1 committed change of this cube names cells the cube does not have and is left out of its "
                                                   "figures:\r\n([Region].[Atlantis], %1, %2) by %3 at ")
                                        .arg(kApples, kAmount, role)))
        << shown[0].toStdString();
    EXPECT_TRUE(dataEntryMenu());
    EXPECT_EQ(grid(wb, "B5"), 14) << "the other entry applies";
    leave(wb);
    enter(wb);
    EXPECT_TRUE(messages().isEmpty()) << "told once";
}

TEST_F(DataEntryPgTest, ACubeThatIsNotWriteEnabledIsNotEntered) {
    olap::publishToServer(cubPath, olap::testing::testServer(), catalog, false);
    auto wb = makeWorkbook(serverLayout());
    User::instance().answerMsgBox(ui::vbOK);
    enter(wb);
    EXPECT_EQ(messages(), QStringList({"This cube is not write enabled.  Data entry cannot be performed on this cube"}));
    EXPECT_FALSE(dataEntryMenu());
}

// The server is slow to answer (a lock held on the cube's tables): while the sheet connects, the
// window repaints and its status bar says "Connecting to Cube..."; the wait window names what the
// program waits for, and its Cancel stops the read on the server and leaves the workbook as it was.
TEST_F(DataEntryPgTest, TheWindowRepaintsWhileTheServerIsSlowAndCancelStopsTheRead) {
    const olap::ServerCubeEntry entry = olap::publishToServer(cubPath, olap::testing::testServer(), catalog, true);
    auto wb = makeWorkbook(serverLayout());
    enter(wb);
    ASSERT_EQ(grid(wb, "B5"), 10);
    leave(wb);
    windowRefreshes();
    host::HostWindow& window = atWindow().window();
    olap::testing::CubeLock lock(olap::testing::testServer(), entry);
    PaintCount status(window.statusText()), cells(window.grid()->viewport());
    int serverWaiting = 0;
    WaitWatch watch;
    watch.whileShown = [&](WaitWatch& w) {
        // The person moves the window a little: the sheet is drawn again while the server works.
        if (cells.count() == 0) {
            window.grid()->viewport()->update();
            return;
        }
        if (!status.texts().contains(QStringLiteral("Connecting to Cube..."))) return;
        serverWaiting = lock.waiting();
        w.cancel();
    };
    cells.reset();
    enter(wb);
    EXPECT_TRUE(watch.cancelled()) << "the wait window did not show, or the window did not repaint";
    EXPECT_GT(serverWaiting, 0) << "the window repainted while the server held the read";
    EXPECT_EQ(watch.title(), QStringLiteral("Please Wait..."));
    EXPECT_TRUE(watch.text().contains(QStringLiteral("Waiting for the OLAP server '%1'").arg(olap::testing::testServer())))
        << watch.text().toStdString();
    EXPECT_TRUE(watch.text().contains(QStringLiteral("cube Sales"))) << watch.text().toStdString();
    // Cancelled: nothing said, not connected, the grid as it was, and the server no longer reading.
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(dataEntryMenu());
    EXPECT_EQ(grid(wb, "B5"), 10);
    for (int i = 0; i < 100 && lock.waiting() > 0; ++i) QThread::msleep(20);
    EXPECT_EQ(lock.waiting(), 0) << "the read was cancelled on the server";
    // Once the server answers again, the sheet connects as before.
    lock.release();
    leave(wb);
    enter(wb);
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(dataEntryMenu());
    EXPECT_EQ(grid(wb, "B5"), 10);
}

// While the sheet's read waits on the server (a lock another session holds), nothing else of the
// program runs: a close request from another process (as the restarter sends it), the window's
// refresh timer and a call queued meanwhile wait until the read is over. Then the close request is
// served as the person closing the window, who keeps the workbook with Cancel: it is whole.
TEST_F(DataEntryPgTest, NothingElseRunsWhileAReadWaitsOnTheServer) {
    const olap::ServerCubeEntry entry = olap::publishToServer(cubPath, olap::testing::testServer(), catalog, true);
    auto wb = makeWorkbook(serverLayout());
    wb->SaveAs(QDir(folder).filePath(QStringLiteral("Entry.xls")));
    host::HostWindow& window = atWindow().window();
    const int32_t handle = static_cast<int32_t>(QCoreApplication::applicationPid());
    ASSERT_TRUE(ui::HostLink::listen(handle, [&window] { window.close(); }));
    windowRefreshes();
    const QString title = window.windowTitle();
    olap::testing::CubeLock lock(olap::testing::testServer(), entry);
    std::atomic<int32_t> answer{-1};
    std::thread requester;
    bool queuedRan = false, queuedDuringTheRead = false;
    bool heldFor = false, titleKept = true, stillOpen = true;
    QString atRelease;
    QElapsedTimer sinceRequest;
    WaitWatch watch;
    watch.whileShown = [&](WaitWatch&) {
        if (!requester.joinable()) {
            if (lock.waiting() == 0) return;  // not yet the read the lock holds
            requester = std::thread([&] { answer = ui::HostLink::requestClose(handle); });
            postCall(&window, [&] {
                queuedRan = true;
                queuedDuringTheRead = lock.waiting() > 0;
            });
            app->setCaption(QStringLiteral("Caption set during the read"));
            sinceRequest.start();
            return;
        }
        titleKept = titleKept && window.windowTitle() == title;
        stillOpen = stillOpen && wb->alive() && !window.hasClosed();
        // Four ticks of the refresh timer, and time for the request to arrive, while the read waits.
        if (sinceRequest.elapsed() < 1000 || lock.waiting() == 0) return;
        heldFor = answer == -1 && !queuedRan;
        atRelease = QStringLiteral("the close request's answer %1, the queued call ran %2").arg(int(answer)).arg(queuedRan);
        lock.release();
    };
    // The person keeps the workbook when the close request, once served, asks to save it.
    User::instance().answerMsgBox(ui::vbCancelButton);
    enter(wb);
    EXPECT_TRUE(heldFor) << "the close request or the queued call was served during the read: " << atRelease.toStdString();
    EXPECT_TRUE(titleKept) << "the refresh timer ran during the read";
    EXPECT_TRUE(stillOpen) << "the close request closed the workbook during the read";
    EXPECT_FALSE(watch.cancelled());

    // Once the read is over, what waited runs: the queued call, the refresh, the close request.
    for (int i = 0; i < 500 && answer == -1; ++i) {
        ui::input::settle();
        QThread::msleep(10);
    }
    requester.join();
    ui::HostLink::stop();
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(queuedRan);
    EXPECT_FALSE(queuedDuringTheRead);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Caption set during the read"));
    EXPECT_EQ(messages(), QStringList({QStringLiteral("Do you want to save the changes you made to 'Entry.xls'?")}));
    // The workbook is whole: open, with the cube's figures the read brought, and it connects again.
    EXPECT_FALSE(window.hasClosed());
    ASSERT_TRUE(wb->alive());
    EXPECT_EQ(grid(wb, "B5"), 10);
    EXPECT_EQ(grid(wb, "B6"), 20);
    EXPECT_EQ(grid(wb, "B4"), 30);
    leave(wb);
    enter(wb);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dataEntryMenu());
    EXPECT_EQ(grid(wb, "B5"), 10);
}

// The server is away as the sheet is taken into use (the wait stopped by the person, or a time to
// connect that runs out): the sheet takes figures all the same and keeps them; once the server
// is back the commit connects it and writes each kept figure once.
TEST_F(DataEntryPgTest, ASheetWhoseWaitForTheServerIsStoppedKeepsTheFiguresTyped) {
    olap::publishToServer(cubPath, olap::testing::testServer(), catalog, true);
    auto wb = makeWorkbook(serverLayout());
    olap::testing::SilentServer away;
    nameServer(wb, away.name());
    WaitWatch watch;
    watch.whileShown = [](WaitWatch& w) { w.cancel(); };
    enter(wb);
    EXPECT_TRUE(watch.cancelled());
    EXPECT_EQ(watch.text(), QStringLiteral("Connecting to the OLAP server '%1'...").arg(away.name()));
    EXPECT_TRUE(messages().isEmpty()) << "the person who stopped the wait is not told why: " << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dataEntryMenu());

    typeWhileAway("B5", "700", QStringLiteral("This sheet is not connected to the OLAP server '%1'").arg(away.name()));

    // The server found again (named where it is): the commit connects the sheet and writes the figure.
    nameServer(wb, olap::testing::testServer());
    commit("Data Entry Commit Successful");
    EXPECT_EQ(committed({kNorth, kApples, kAmount}), 700);
    EXPECT_EQ(grid(wb, "B4"), 720);
    EXPECT_TRUE(trackedRows().isEmpty());

    // A server that does not answer within the time to connect: said at once, and figures are kept.
    const QByteArray saved = qgetenv("PGCONNECT_TIMEOUT");
    qputenv("PGCONNECT_TIMEOUT", "2");
    nameServer(wb, away.name());
    leave(wb);
    QElapsedTimer clock;
    clock.start();
    enterWhileAway(wb, away.name());
    EXPECT_LT(clock.elapsed(), 10000);
    if (saved.isNull()) qunsetenv("PGCONNECT_TIMEOUT");
    else qputenv("PGCONNECT_TIMEOUT", saved);
    EXPECT_EQ(grid(wb, "B5"), 700);
}

// The server is away when the sheet is first taken into use: the person is told, and the sheet
// takes figures over what it shows, keeping each on the sheet and in its tracking database. A
// commit while the server is still away keeps them; once it is back one commit writes each once.
TEST_F(DataEntryPgTest, ASheetOpenedWhileTheServerIsAwayKeepsTheFiguresAndCommitsThemOnceItIsBack) {
    const olap::ServerCubeEntry entry = olap::publishToServer(cubPath, olap::testing::testServer(), catalog, true);
    olap::testing::CutProxy net;
    auto wb = makeWorkbook(serverLayout());
    nameServer(wb, net.server());
    net.stop();
    enterWhileAway(wb, net.server());
    const QString unreachable = QStringLiteral("The OLAP server '%1' cannot be reached").arg(net.server());

    typeWhileAway("B5", "210", unreachable);
    typeWhileAway("B6", "330", unreachable);
    EXPECT_EQ(grid(wb, "B5"), 210) << "the second edit left the first figure as it was";
    // Each figure tracked once, over what the grid showed.
    EXPECT_EQ(trackedFigures(true), QStringList({"10|210", "20|330"})) << trackedRows().join(QLatin1Char(' ')).toStdString();

    User::instance().answerMsgBox(ui::vbOK);
    ASSERT_TRUE(atWindow().clickMenu({"Data Entry", "View Changes"}));
    const QStringList told = messages();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("B5 (Amount, Apples, North): 210\r\nB6 (Amount, North, Pears): 330"))) << told[0].toStdString();

    commit(unreachable);
    EXPECT_EQ(writebackRows(entry), 0);
    EXPECT_EQ(trackedRows().size(), 2) << "still kept";
    EXPECT_EQ(grid(wb, "B5"), 210);

    net.start();
    commitsBothOnce(entry, wb);
}

// A workbook saved before figures were typed while the server was away, left with the commit
// failing, and opened again while the server is still away: the sheet shows the kept figure from
// its tracking database and takes more; once the server is back one commit writes both.
TEST_F(DataEntryPgTest, AWorkbookOpenedAgainWhileTheServerIsAwayShowsTheKeptFigures) {
    const olap::ServerCubeEntry entry = olap::publishToServer(cubPath, olap::testing::testServer(), catalog, true);
    olap::testing::CutProxy net;
    auto wb = makeWorkbook(serverLayout());
    nameServer(wb, net.server());
    const QString path = QDir(folder).filePath(QStringLiteral("Entry.xls"));
    wb->SaveAs(path);
    const QString unreachable = QStringLiteral("The OLAP server '%1' cannot be reached").arg(net.server());
    net.stop();
    enterWhileAway(wb, net.server());
    typeWhileAway("B5", "210", unreachable);
    User::instance().answerMsgBox(ui::vbYes);  // commit the changes
    User::instance().answerMsgBox(ui::vbOK);   // the server cannot be reached
    leave(wb);
    const QStringList leaving = messages();
    ASSERT_EQ(leaving.size(), 2) << leaving.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(leaving[1].contains(QStringLiteral("Your changes are kept"))) << leaving[1].toStdString();
    wb->Close(false);

    const sheet::WorkbookRef again = app->Workbooks()->Open(path);
    ASSERT_EQ(grid(again, "B5"), 10) << "the workbook was saved before the figure was typed";
    enterWhileAway(again, net.server());
    EXPECT_EQ(grid(again, "B5"), 210) << "the kept figure is shown";
    EXPECT_EQ(grid(again, "B6"), 20);
    typeWhileAway("B6", "330", unreachable);
    EXPECT_EQ(trackedFigures(), QStringList({"210", "330"}));

    net.start();
    commitsBothOnce(entry, again);
}

// File > Exit with figures kept while the server is away: the person is asked about the changes,
// told once that they are kept, asked to save, and nothing else; the figures stay tracked.
TEST_F(DataEntryPgTest, FileExitWhileTheServerIsAwayKeepsTheFiguresCalmly) {
    olap::publishToServer(cubPath, olap::testing::testServer(), catalog, true);
    olap::testing::CutProxy net;
    auto wb = makeWorkbook(serverLayout());
    nameServer(wb, net.server());
    net.stop();
    enterWhileAway(wb, net.server());
    typeWhileAway("B5", "210", QStringLiteral("The OLAP server '%1' cannot be reached").arg(net.server()));

    User::instance().answerMsgBox(ui::vbYes);  // commit the changes
    User::instance().answerMsgBox(ui::vbOK);   // the server cannot be reached
    User::instance().answerMsgBox(ui::vbNo);   // the workbook not saved
    ASSERT_TRUE(atWindow().clickMenu({"File", "Exit"}));
    const QStringList shown = messages();
    ASSERT_EQ(shown.size(), 3) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("You have changes that are not committed."))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("The OLAP server '%1' cannot be reached").arg(net.server()))) << shown[1].toStdString();
    EXPECT_TRUE(shown[1].contains(QStringLiteral("Your changes are kept"))) << shown[1].toStdString();
    EXPECT_TRUE(shown[2].startsWith(QStringLiteral("Do you want to save"))) << shown[2].toStdString();
    EXPECT_EQ(trackedFigures(), QStringList({"210"})) << "the figure stays kept";
}

// A commit the server holds up (another session holds the write-back table) is cancelled in the wait
// window: nothing is written, nothing said, and the changes wait for the next commit.
TEST_F(DataEntryPgTest, ACommitTheServerHoldsUpCanBeCancelledAndKeepsTheChanges) {
    const TypedOnTheServer typed = typeOnTheServerSheet();
    ASSERT_TRUE(typed.taken);
    const sheet::WorkbookRef wb = typed.wb;
    WritebackHeld held(typed.entry);
    WaitWatch watch;
    watch.whileShown = [](WaitWatch& w) { w.cancel(); };
    ASSERT_TRUE(atWindow().clickMenu({"Data Entry", "Commit"}));
    held.release();
    EXPECT_TRUE(watch.cancelled());
    EXPECT_TRUE(watch.text().contains(QStringLiteral("Committing changes to cube Sales"))) << watch.text().toStdString();
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(held.entries(), 0);
    EXPECT_EQ(grid(wb, "B5"), 14);
    commit("Data Entry Commit Successful");
    EXPECT_EQ(committed({kNorth, kApples, kAmount}), 14);
}

// A figure the sheet took whose commit the server did not take (it went away) is not dropped when
// data entry mode ends: the next time the sheet connects, the person is told and enters it again.
TEST_F(DataEntryPgTest, AFigureTheServerDidNotTakeIsOfferedAgainWhenTheSheetConnects) {
    const TypedOnTheServer typed = typeOnTheServerSheet();
    ASSERT_TRUE(typed.taken);
    const sheet::WorkbookRef wb = typed.wb;
    WritebackHeld held(typed.entry);
    std::thread server = endSessionWaitingFor(held.table());
    // Leaving the sheet: commit (Yes); the server goes away during the commit (OK).
    User::instance().answerMsgBox(ui::vbYes);
    User::instance().answerMsgBox(ui::vbOK);
    leave(wb);
    server.join();
    held.release();
    const QStringList leaving = messages();
    ASSERT_EQ(leaving.size(), 2);
    EXPECT_TRUE(leaving[1].startsWith("The OLAP server '" + olap::testing::testServer() + "' cannot be reached: ")) << leaving[1].toStdString();
    EXPECT_FALSE(dataEntryMenu());

    User::instance().answerMsgBox(ui::vbYes);
    enter(wb);
    const QStringList back = messages();
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0], QStringLiteral("These figures were entered on this sheet but never committed, and the cube does not hold them:\r\n\r\n"
                                      "B5 (Amount, Apples, North): 14\r\n\r\nDo you want to enter them again?"));
    EXPECT_EQ(grid(wb, "B5"), 14);
    commit("Data Entry Commit Successful");
    EXPECT_EQ(committed({kNorth, kApples, kAmount}), 14);
}

// The cube turned read-only while a figure waited (published again so). Commit says so, naming the
// change it cannot take, and leaves the sheet unable to
// take figures, which it refuses where they are typed; File > Exit says the commit was refused,
// and does not connect the sheet again to say the cube is not write enabled.
TEST_F(DataEntryPgTest, ACubeThatTurnedReadOnlyRefusesTheCommitAndTheExitSaysNoMore) {
    olap::publishToServer(cubPath, olap::testing::testServer(), catalog, true);
    auto wb = makeWorkbook(serverLayout());
    enter(wb);
    ASSERT_TRUE(atWindow().typeCell("B5", "14"));
    olap::publishToServer(cubPath, olap::testing::testServer(), catalog, false);
    const QString notWriteEnabled = QStringLiteral("This cube is not write enabled.  Data entry cannot be performed on this cube");
    User::instance().answerMsgBox(ui::vbOK);
    User::instance().answerMsgBox(ui::vbOK);
    User::instance().answerMsgBox(ui::vbOK);
    ASSERT_TRUE(atWindow().clickMenu({"Data Entry", "Commit"}));
    EXPECT_EQ(messages(), QStringList({QStringLiteral("The cube Sales was published again on the OLAP server '%1' after you opened it. The new cube is "
                                                      "not write-enabled: these pending changes cannot be committed: ([Product].[Fruit].[Apples], "
                                                      "[Region].[North], [Measures].[Amount]) = 14")
                                           .arg(olap::testing::testServer()),
                                       QStringLiteral("This cube cannot be written to."), notWriteEnabled}));
    User::instance().answerMsgBox(ui::vbOK);
    ASSERT_TRUE(atWindow().typeCell("B6", "25"));
    EXPECT_EQ(messages(), QStringList({"This data entry sheet is not connected to the cube.  Another process may have the cube open"}));
    EXPECT_EQ(grid(wb, "B6"), 20) << "the figure was refused where it was typed";

    User::instance().answerMsgBox(ui::vbYes);  // commit the changes
    User::instance().answerMsgBox(ui::vbOK);   // the commit refused
    User::instance().answerMsgBox(ui::vbNo);   // the workbook not saved
    ASSERT_TRUE(atWindow().clickMenu({"File", "Exit"}));
    const QStringList shown = messages();
    EXPECT_FALSE(shown.contains(notWriteEnabled)) << shown.join(QLatin1Char('|')).toStdString();
    ASSERT_GE(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("You have changes that are not committed."))) << shown[0].toStdString();
    EXPECT_EQ(shown[1], QStringLiteral("This cube cannot be written to."));
}

// The server stops after one figure was typed and before another (the sheet refreshing after each
// edit): the second is taken all the same, stays on the sheet and in the tracking database, and
// the person is told in plain words; once the server is back one commit writes both, each once.
TEST_F(DataEntryPgTest, AFigureTypedWhileTheServerIsAwayIsKeptAndCommittedOnce) {
    const olap::ServerCubeEntry entry = olap::publishToServer(cubPath, olap::testing::testServer(), catalog, true);
    olap::testing::CutProxy net;
    auto wb = makeWorkbook(serverLayout());
    nameServer(wb, net.server());
    enter(wb);
    ASSERT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(atWindow().clickMenu({"Data Entry", "Enable Auto Update"}));
    ASSERT_TRUE(atWindow().typeCell("B5", "210"));
    EXPECT_EQ(grid(wb, "B4"), 230);

    net.stop();
    typeWhileAway("B6", "330", QStringLiteral("The OLAP server '%1' cannot be reached").arg(net.server()));
    EXPECT_EQ(grid(wb, "B5"), 210);
    EXPECT_EQ(trackedFigures(), QStringList({"210", "330"})) << trackedRows().join(QLatin1Char(' ')).toStdString();

    net.start();
    commitsBothOnce(entry, wb);
}

// A writer whose right is taken away while figures wait: the commit says what they lack and whom
// to ask and keeps the figures, the sheet stays in data entry mode and takes more; once the right
// is given back the next commit writes them. Taken away again, File > Exit says only that the
// commit was refused.
TEST_F(DataEntryPgTest, APersonWhoseRightIsTakenAwayKeepsTheFiguresForWhenItComesBack) {
    olap::publishToServer(cubPath, olap::testing::testServer(), catalog, true);
    const QString administrator =
        olap::PgConnection::open(olap::testing::testServer())->exec("SELECT current_user", QStringLiteral("who")).text(0, 0);
    const auto asAdministrator = [&](const std::function<void()>& f) {
        olap::testing::AsRole as(administrator);
        f();
    };
    const QString writer = olap::testing::writerRole();
    olap::grantCatalogRight(olap::testing::testServer(), catalog, writer, olap::CatalogRight::Write);
    olap::testing::AsRole as(writer);
    auto wb = makeWorkbook(serverLayout());
    enter(wb);
    ASSERT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(atWindow().typeCell("B5", "14"));
    asAdministrator([&] { olap::revokeCatalogRights(olap::testing::testServer(), catalog, writer); });

    const QString lacks = QStringLiteral("You may not write back to the cubes of the catalog '%1' on the OLAP server '%2'. Ask %3, the "
                                         "administrator of the OLAP server, to give you writing access.")
                              .arg(catalog, olap::testing::testServer(), administrator);
    commit(lacks);
    EXPECT_TRUE(dataEntryMenu()) << "the sheet stays in data entry mode";
    EXPECT_EQ(grid(wb, "B5"), 14);
    User::instance().answerMsgBox(ui::vbOK);
    ASSERT_TRUE(atWindow().typeCell("B6", "25"));
    for (const QString& told : messages()) {
        EXPECT_TRUE(told.startsWith(QStringLiteral("You may not read the cubes of the catalog"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("kept"))) << told.toStdString();
    }
    EXPECT_EQ(grid(wb, "B6"), 25) << "the figure stays where it was typed";

    asAdministrator([&] { olap::grantCatalogRight(olap::testing::testServer(), catalog, writer, olap::CatalogRight::Write); });
    commit("Data Entry Commit Successful");
    EXPECT_EQ(grid(wb, "B4"), 39);
    asAdministrator([&] {
        EXPECT_EQ(committed({kNorth, kApples, kAmount}), 14);
        EXPECT_EQ(committed({kNorth, kPears, kAmount}), 25);
    });

    ASSERT_TRUE(atWindow().typeCell("B5", "15"));
    asAdministrator([&] { olap::revokeCatalogRights(olap::testing::testServer(), catalog, writer); });
    User::instance().answerMsgBox(ui::vbYes);  // commit the changes
    User::instance().answerMsgBox(ui::vbOK);   // the commit refused
    User::instance().answerMsgBox(ui::vbNo);   // the workbook not saved
    ASSERT_TRUE(atWindow().clickMenu({"File", "Exit"}));
    const QStringList shown = messages();
    ASSERT_GE(shown.size(), 2) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("You have changes that are not committed."))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].startsWith(lacks)) << shown[1].toStdString();
    for (int i = 2; i < shown.size(); ++i)
        EXPECT_TRUE(shown[i].startsWith(QStringLiteral("Do you want to save"))) << "nothing else in the exit: " << shown[i].toStdString();
}

// Two people with logins of their own, each at a program of their own: a writer, and a reader the
// administrator made a writer. Each commits and sees the other's figures after a refresh, and the
// server records each entry under its person's login.
TEST_F(DataEntryPgTest, TwoPeopleWithTheirOwnLoginsEachSeeTheOthersCommit) {
    const olap::ServerCubeEntry entry = olap::publishToServer(cubPath, olap::testing::testServer(), catalog, true);
    const QString writer = olap::testing::writerRole(), reader = olap::testing::readerRole();
    const QString administrator =
        olap::PgConnection::open(olap::testing::testServer())->exec("SELECT current_user", QStringLiteral("who")).text(0, 0);
    olap::grantCatalogRight(olap::testing::testServer(), catalog, writer, olap::CatalogRight::Write);
    olap::grantCatalogRight(olap::testing::testServer(), catalog, reader, olap::CatalogRight::Read);
    olap::grantCatalogRight(olap::testing::testServer(), catalog, reader, olap::CatalogRight::Write);
    auto wb = makeWorkbook(serverLayout());
    wb->SaveAs(QDir(folder).filePath(QStringLiteral("Entry.xls")));
    const QString shared = vt::testkit::freshFolder(QStringLiteral("peer-machine")) + QStringLiteral("/Entry.xls");
    ASSERT_TRUE(QFile::copy(wb->FullName(), shared));
    PeerProgram other(shared, QStringLiteral("B6=25"), QStringLiteral("B6=26"), QStringLiteral("B4,B5,B6"), 1, reader);

    olap::testing::AsRole as(writer);
    enter(wb);
    ASSERT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(atWindow().typeCell("B5", "12"));
    ASSERT_TRUE(other.waitToSay(QStringLiteral("waiting for commit")));
    EXPECT_EQ(other.figure("typed", "B6"), QStringLiteral("25")) << other.output().toStdString();
    commit("Data Entry Commit Successful");
    ASSERT_TRUE(atWindow().clickMenu({"Data Entry", "Enable Auto Update"}));

    // The other commits: their commit's refresh shows this person's figure.
    other.signal(QStringLiteral("commit"));
    ASSERT_TRUE(other.waitToSay(QStringLiteral("waiting for refresh")));
    QElapsedTimer sinceTheirCommit;
    sinceTheirCommit.start();
    EXPECT_EQ(other.figure("committed", "B5"), QStringLiteral("12")) << other.output().toStdString();
    EXPECT_EQ(other.figure("committed", "B4"), QStringLiteral("37")) << other.output().toStdString();
    // This person's next edit refreshes the sheet (past the second a read keeps what it read): the
    // other's figure shows.
    while (sinceTheirCommit.elapsed() < 1500) QThread::msleep(50);
    ASSERT_TRUE(atWindow().typeCell("B5", "14"));
    EXPECT_EQ(grid(wb, "B6"), 25);
    EXPECT_EQ(grid(wb, "B4"), 39);
    commit("Data Entry Commit Successful");
    QElapsedTimer sinceMyCommit;
    sinceMyCommit.start();
    while (sinceMyCommit.elapsed() < 1500) QThread::msleep(50);
    other.signal(QStringLiteral("refresh"));
    other.expectCleanEnd();
    EXPECT_EQ(other.figure("refreshed", "B5"), QStringLiteral("14")) << other.output().toStdString();
    EXPECT_EQ(other.figure("refreshed", "B4"), QStringLiteral("40")) << other.output().toStdString();

    // Each entry under the login that committed it.
    olap::testing::AsRole asAdministrator(administrator);
    auto admin = olap::PgConnection::open(olap::testing::testServer());
    const olap::PgResult r = admin->exec("SELECT user_name, value FROM " + olap::cubeTableName(entry.catalogId, entry.id, QStringLiteral("writeback")) + " ORDER BY id",
                                         QStringLiteral("entries"));
    QStringList entries;
    for (int i = 0; i < r.rows(); ++i) entries << r.text(i, 0) + QLatin1Char('=') + QString::number(r.number(i, 1));
    EXPECT_EQ(entries, QStringList({writer + QStringLiteral("=12"), reader + QStringLiteral("=25"), writer + QStringLiteral("=14")}));
}

}  // namespace
}  // namespace vt::vtmain::testing
