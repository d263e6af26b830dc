// Commits 10,000 changed cells of a data entry sheet to a local cube, and in the same run writes the
// same 10,000 values into a copy of the fact database with raw SQLite (an index on the member
// columns, one prepared UPDATE per row, all in one transaction: the best a user could do by hand).
// Reports both times and their ratio (goal: the commit without the cube rebuild at least 0.25 of
// the raw speed), the cube rebuild separately, and the refresh of the 100 x 100 sheet. Three rounds;
// the best wall and processor times of each.
//
// The cube and the sheet are those of dataentry_sheet.h; every one of the sheet's 10,000 cells is
// changed. The changes are put into "deFact" with raw SQL, as the sheet's edits leave them, so that
// only the commit is measured. The taking of the edits themselves is dataentry_paste_bench's.
//
// Run: build-release/bench/dataentry/dataentry_commit_bench [facts (default 1000000)] [folder]
// With --quick (bench/quick.h), a 10 x 10 sheet (facts: at least 10000), one round and one refresh.

#include "addin/data_entry.h"
#include "addin/shell_context.h"
#include "runtime/testing/point_watch.h"
#include "bench/dataentry/dataentry_sheet.h"
#include "bench/quick.h"
#include "sheet/workbook.h"
#include "ui/msgbox.h"
#include "ui/testing/user.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace vt;
using namespace vt::vtmain;
using namespace vt::bench::dataentry;

namespace {

// Told of the points the commit passes while it lives.
class PointTimer : public PointWatcher {
public:
    explicit PointTimer(std::function<void(const QString&, const QString&)> f) : f_(std::move(f)) { addPointWatcher(this); }
    ~PointTimer() override { removePointWatcher(this); }
    void passed(const QString& operation, const QString& point) override { f_(operation, point); }

private:
    std::function<void(const QString&, const QString&)> f_;
};

int kRounds = 3;

// Wall and processor seconds of a commit (and of the index, for the raw reference).
struct RoundTimes {
    double wall = 0, cpu = 0;
    double index = 0;
};
void keepBest(RoundTimes& best, const RoundTimes& t) {
    if (t.wall < best.wall) best.index = t.index;
    best.wall = std::min(best.wall, t.wall);
    best.cpu = std::min(best.cpu, t.cpu);
}

// The new value of a cell in a round.
double changed(int p, int r, int round) { return amount(p, r) + 1000 * (round + 1); }

// The changes of the sheet's cells, as "deFact" rows.
void fillChanges(const QString& mdb, int round) {
    sqlite3* db = openRaw(mdb);
    sqlite3_stmt* st = prepare(db, "INSERT INTO \"deFact\" (\"Measures\", \"Product\", \"Region\", \"Original Value\", \"New Value\") "
                                   "VALUES ('Amount', ?, ?, ?, ?)");
    exec(db, "BEGIN");
    for (int p = 0; p < kSide; ++p)
        for (int r = 0; r < kSide; ++r) {
            bindText(st, 1, item(p));
            bindText(st, 2, city(r));
            sqlite3_bind_double(st, 3, round == 0 ? amount(p, r) : changed(p, r, round - 1));
            sqlite3_bind_double(st, 4, changed(p, r, round));
            stepDone(db, st);
        }
    exec(db, "COMMIT");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// The raw reference: the same values into "Fact" of a copy of the fact database.
RoundTimes rawWrite(const QString& mdb, int round) {
    const Stopwatch watch;
    sqlite3* db = openRaw(mdb);
    exec(db, "BEGIN");
    exec(db, "CREATE INDEX \"bench_fact_members\" ON \"Fact\" (\"Product\", \"Region\")");
    const double indexed = watch.elapsed().wall;
    sqlite3_stmt* st = prepare(db, "UPDATE \"Fact\" SET \"Amount\" = ? WHERE \"Product\" = ? AND \"Region\" = ?");
    for (int p = 0; p < kSide; ++p)
        for (int r = 0; r < kSide; ++r) {
            sqlite3_bind_double(st, 1, changed(p, r, round));
            bindText(st, 2, item(p));
            bindText(st, 3, city(r));
            stepDone(db, st);
        }
    sqlite3_finalize(st);
    exec(db, "DROP INDEX \"bench_fact_members\"");
    exec(db, "COMMIT");
    sqlite3_close(db);
    const Times t = watch.elapsed();
    return {t.wall, t.cpu, indexed};
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = bench::takeQuick(argc, argv);
    if (quick) {
        kRounds = 1;
        kSide = 10;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qtApp(argc, argv);
    const int facts = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir tmp(argc > 2 ? QString::fromLocal8Bit(argv[2]) + "/dataentry-XXXXXX" : QDir::tempPath() + "/dataentry-XXXXXX");
    if (!tmp.isValid()) fail("no temporary folder");
    Host host(tmp.path(), facts);

    // The sheet, entered as the person does.
    auto start = Clock::now();
    sheet::WorkbookRef wb = host.makeWorkbook();
    std::printf("  workbook written %.2f s\n", secondsSince(start));
    start = Clock::now();
    host.enter(wb);
    std::printf("  entering data entry mode %.2f s\n", secondsSince(start));

    // The refresh of the sheet: best of three.
    double refresh = 1e9;
    dataEntry().autoUpdate = true;
    for (int round = 0; round < (quick ? 1 : 3); ++round) {
        start = Clock::now();
        refreshData();
        refresh = std::min(refresh, secondsSince(start));
    }
    dataEntry().autoUpdate = false;
    std::printf("  refresh of the sheet %.2f s\n", refresh);

    // Rounds of a change in every cell; the raw reference works on a copy of the fact database as it is
    // before each round.
    const QString rawCopy = host.folder + "/raw.VTF";
    RoundTimes commit{1e9, 1e9}, raw{1e9, 1e9}, rebuild{1e9, 1e9};
    for (int round = 0; round < kRounds; ++round) {
        QFile::remove(rawCopy);
        if (!QFile::copy(host.mdbPath, rawCopy)) fail("cannot copy the fact database");
        fillChanges(host.mdbPath, round);
        if (pendingChangeCount() != kSide * kSide) fail("the changes are not pending");
        Times committed{};
        Stopwatch watch;
        PointTimer timer([&](const QString& operation, const QString& point) {
            if (operation == QLatin1String("commit") && point == QLatin1String("committed")) committed = watch.elapsed();
        });
        ui::User::instance().answerMsgBox(ui::vbOK);  // "Data Entry Commit Successful"
        std::printf("Committing %d changes (round %d)...\n", kSide * kSide, round + 1);
        std::fflush(stdout);
        watch = Stopwatch();
        deCommit();
        const Times all = watch.elapsed();
        if (committed.wall == 0) fail("the commit did not commit");
        if (ui::User::instance().pendingAnswers() != 0) fail("the commit did not report success");
        keepBest(commit, {committed.wall, committed.cpu});
        keepBest(rebuild, {all.wall - committed.wall, all.cpu - committed.cpu});
        keepBest(raw, rawWrite(rawCopy, round));

        // Both wrote the same values.
        const QByteArray changedSql =
            QStringLiteral("SELECT COUNT(*) FROM \"Fact\" WHERE \"Amount\" >= %1").arg(1000 * (round + 1)).toUtf8();
        const double committedRows = scalar(host.mdbPath, changedSql.constData());
        const double rawRows = scalar(rawCopy, changedSql.constData());
        const double pending = scalar(host.mdbPath, "SELECT COUNT(*) FROM \"deFact\"");
        if (committedRows != kSide * kSide || rawRows != kSide * kSide || pending != 0 ||
            scalar(host.mdbPath, "SELECT COUNT(*) FROM \"Fact\"") != facts)
            fail(QStringLiteral("results differ: commit %1 rows, raw %2 rows, %3 pending").arg(committedRows).arg(rawRows).arg(pending));
    }

    std::printf("\n%d facts, %d changed cells, best of %d rounds       wall s   processor s\n", facts, kSide * kSide, kRounds);
    std::printf("  commit (changes into Fact, audit trail logged): %8.3f  %8.3f\n", commit.wall, commit.cpu);
    std::printf("  raw SQLite (index, prepared UPDATEs, 1 txn):    %8.3f  %8.3f\n", raw.wall, raw.cpu);
    std::printf("    of which building the index:                  %8.3f\n", raw.index);
    std::printf("  commit speed / raw speed (goal >= 0.25):        %8.3f  %8.3f\n", raw.wall / commit.wall, raw.cpu / commit.cpu);
    std::printf("  cube rebuild, reconnect and redraw after it:    %8.3f  %8.3f\n", rebuild.wall, rebuild.cpu);
    std::printf("  refresh of the %d x %d sheet:                  %8.3f\n", kSide, kSide, refresh);
    if (deliverable().trapCount() != 0) std::printf("  WARNING: %d traps fired\n", deliverable().trapCount());
    std::fflush(stdout);

    host.leaveDiscarding(wb);
    bench::Check check;
    for (double seconds : {commit.wall, commit.cpu, raw.wall, raw.cpu, rebuild.wall, refresh}) check.figure("seconds", seconds);
    check.count("traps fired", deliverable().trapCount(), 0);
    return check.exitCode();
}
