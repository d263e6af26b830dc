// Entering values into a data entry sheet of a local cube as the person does: a pasted block of
// 10 x 10, 20 x 20, 40 x 40 and 100 x 100 cells (each cell changed, checked, written back into the
// open cube and tracked in "deFact"), and one cell typed and left. In the same run the same cells
// are written into a copy of the fact database with raw SQLite (an index on the member columns,
// built beforehand, one prepared UPDATE per cell, all in one transaction: the best a user could do
// by hand). Reports the times, the cells per second and the growth of the time per cell.
//
// Goals: a 40 x 40 paste in at most 0.5 s; the time per cell of 100 x 100 at most 1.1 times that of
// 10 x 10; typing one cell and leaving it under 20 ms. All with Auto Update off, as a sheet starts;
// a 40 x 40 paste and a typed cell with it on, which refreshes the whole sheet after each edit, are
// reported beside them.
//
// The cube and the sheet are those of dataentry_sheet.h. Every paste starts from a fresh
// connection (the changes of the one before discarded); the best of the rounds is kept.
//
// Run: build-release/bench/dataentry/dataentry_paste_bench [facts (default 1000000)] [rounds (default 3)] [folder]
// With --quick (bench/quick.h): a 10 x 10 sheet (facts: at least 10000), one round of a 10 x 10 paste,
// five cells typed, and a 5 x 5 paste with Auto Update on.

#include "addin/data_entry.h"
#include "addin/shell_context.h"
#include "bench/dataentry/dataentry_sheet.h"
#include "bench/quick.h"
#include "olap/adomd_cellset.h"
#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/testing/sheet_kit.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace vt;
using namespace vt::vtmain;
using namespace vt::bench::dataentry;

namespace {

std::vector<int> kSizes = {10, 20, 40, 100};
int kTyped = 25;
int kAutoUpdatePaste = 40;

// The value pasted into the cell of item p and city r in a round; never a value of the cube.
double pasted(int p, int r, int round) { return 5000 + round + p * kSide + r + 0.25; }

std::vector<QStringList> blockOf(int n, int round) {
    std::vector<QStringList> block(n);
    for (int p = 0; p < n; ++p)
        for (int r = 0; r < n; ++r) block[p] << QString::number(pasted(p, r, round), 'f', 2);
    return block;
}

// The raw reference: the same cells' values into "Fact" of the copy of the fact database.
Times rawUpdate(const QString& mdb, int n, int round) {
    const Stopwatch watch;
    sqlite3* db = openRaw(mdb);
    exec(db, "BEGIN");
    sqlite3_stmt* st = prepare(db, "UPDATE \"Fact\" SET \"Amount\" = ? WHERE \"Product\" = ? AND \"Region\" = ?");
    for (int p = 0; p < n; ++p)
        for (int r = 0; r < n; ++r) {
            sqlite3_bind_double(st, 1, pasted(p, r, round));
            bindText(st, 2, item(p));
            bindText(st, 3, city(r));
            stepDone(db, st);
        }
    sqlite3_finalize(st);
    exec(db, "COMMIT");
    sqlite3_close(db);
    return watch.elapsed();
}

double cubeValue(int p, int r) { return dataEntry().theCellset->Item(r, p)->Value().toDouble(); }

struct Paste {
    int n = 0;
    Times entered{1e9, 1e9}, raw{1e9, 1e9};
};

}  // namespace

int main(int argc, char** argv) {
    const bool quick = bench::takeQuick(argc, argv);
    if (quick) {
        kSide = 10;
        kSizes = {10};
        kTyped = 5;
        kAutoUpdatePaste = 5;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qtApp(argc, argv);
    const int facts = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : quick ? 1 : 3;
    QTemporaryDir tmp(argc > 3 ? QString::fromLocal8Bit(argv[3]) + "/dataentry-XXXXXX" : QDir::tempPath() + "/dataentry-XXXXXX");
    if (!tmp.isValid()) fail("no temporary folder");
    Host host(tmp.path(), facts);
    sheet::WorkbookRef wb = host.makeWorkbook();
    auto grid = std::static_pointer_cast<sheet::Worksheet>(wb->Worksheets()->Item(QStringLiteral("Data Entry")));

    const QString rawCopy = host.folder + "/raw.VTF";
    if (!QFile::copy(host.mdbPath, rawCopy)) fail("cannot copy the fact database");
    Stopwatch indexWatch;
    {
        sqlite3* db = openRaw(rawCopy);
        exec(db, "CREATE INDEX \"bench_fact_members\" ON \"Fact\" (\"Product\", \"Region\")");
        sqlite3_close(db);
    }
    const double indexSeconds = indexWatch.elapsed().wall;

    std::vector<Paste> pastes;
    for (int n : kSizes) {
        Paste best;
        best.n = n;
        for (int round = 0; round < rounds; ++round) {
            std::printf("Pasting %d x %d cells (round %d)...\n", n, n, round + 1);
            std::fflush(stdout);
            host.enter(wb);
            const std::vector<QStringList> block = blockOf(n, round);
            sheet::Person person(host.app);
            const Stopwatch watch;
            if (!person.paste(QStringLiteral("B4"), block)) fail("the paste was refused");
            const Times t = watch.elapsed();
            // Every cell is tracked and in the open cube, the grid shows what was pasted.
            if (pendingChangeCount() != n * n) fail(QStringLiteral("%1 changes pending, not %2").arg(pendingChangeCount()).arg(n * n));
            for (const auto& [p, r] : {std::pair{0, 0}, std::pair{n - 1, n - 1}, std::pair{n / 2, n - 1}})
                if (cubeValue(p, r) != pasted(p, r, round) || grid->Cells(4 + p, 2 + r)->Value().toDouble() != pasted(p, r, round))
                    fail(QStringLiteral("the cell of item %1, city %2 holds %3 in the cube and %4 in the grid, not %5")
                             .arg(p)
                             .arg(r)
                             .arg(cubeValue(p, r))
                             .arg(grid->Cells(4 + p, 2 + r)->Value().toString())
                             .arg(pasted(p, r, round)));
            if (n < kSide && cubeValue(n, n) != amount(n, n)) fail("a cell outside the paste was changed");
            host.leaveDiscarding(wb);
            const Times raw = rawUpdate(rawCopy, n, round);
            best.entered = {std::min(best.entered.wall, t.wall), std::min(best.entered.cpu, t.cpu)};
            best.raw = {std::min(best.raw.wall, raw.wall), std::min(best.raw.cpu, raw.cpu)};
        }
        pastes.push_back(best);
    }

    // One cell typed and left, in cells of their own, as a person goes down a column.
    std::printf("Typing %d cells one by one...\n", kTyped);
    std::fflush(stdout);
    host.enter(wb);
    std::vector<double> typed, typedCpu;
    {
        sheet::Person person(host.app);
        for (int i = 0; i < kTyped; ++i) {
            const QString address = grid->Cells(4 + i, 2 + i % 7)->Address();
            const Stopwatch watch;
            if (!person.type(address, QString::number(7000 + i))) fail("typing was refused");
            const Times t = watch.elapsed();
            typed.push_back(t.wall);
            typedCpu.push_back(t.cpu);
        }
    }
    if (pendingChangeCount() != kTyped) fail("the typed changes are not pending");
    host.leaveDiscarding(wb);
    std::vector<double> sorted = typed, sortedCpu = typedCpu;
    std::sort(sorted.begin(), sorted.end());
    std::sort(sortedCpu.begin(), sortedCpu.end());

    // With Auto Update on (off by default), every edit is followed by the refresh of the whole sheet.
    std::printf("Pasting %d x %d cells and typing one with Auto Update on...\n", kAutoUpdatePaste, kAutoUpdatePaste);
    std::fflush(stdout);
    Times updatedPaste{1e9, 1e9}, updatedTyping{1e9, 1e9};
    for (int round = 0; round < rounds; ++round) {
        host.enter(wb);
        dataEntry().autoUpdate = true;
        sheet::Person person(host.app);
        Stopwatch watch;
        if (!person.paste(QStringLiteral("B4"), blockOf(kAutoUpdatePaste, round))) fail("the paste was refused");
        Times t = watch.elapsed();
        updatedPaste = {std::min(updatedPaste.wall, t.wall), std::min(updatedPaste.cpu, t.cpu)};
        watch = Stopwatch();
        if (!person.type(grid->Cells(4 + kSide - 1, 2)->Address(), QStringLiteral("7000"))) fail("typing was refused");
        t = watch.elapsed();
        updatedTyping = {std::min(updatedTyping.wall, t.wall), std::min(updatedTyping.cpu, t.cpu)};
        if (pendingChangeCount() != kAutoUpdatePaste * kAutoUpdatePaste + 1) fail("the changes are not pending");
        host.leaveDiscarding(wb);
    }

    std::printf("\n%d facts, the %d x %d sheet, best of %d rounds\n", facts, kSide, kSide, rounds);
    std::printf("  pasted block   entering: wall s  processor s  cells/s  ms/cell   raw SQLite: wall s  cells/s\n");
    for (const Paste& p : pastes) {
        const double cells = static_cast<double>(p.n) * p.n;
        std::printf("  %3d x %3d      %17.3f  %11.3f  %7.0f  %7.3f   %18.4f  %7.0f\n", p.n, p.n, p.entered.wall, p.entered.cpu,
                    cells / p.entered.wall, 1000 * p.entered.wall / cells, p.raw.wall, cells / p.raw.wall);
    }
    std::printf("  (the raw reference's index, built once beforehand: %.3f s)\n", indexSeconds);
    const double first = pastes.front().entered.wall / (pastes.front().n * pastes.front().n);
    const double last = pastes.back().entered.wall / (pastes.back().n * pastes.back().n);
    std::printf("  time per cell, %d x %d against %d x %d (goal <= 1.1): %.2f (processor time: %.2f)\n", pastes.back().n,
                pastes.back().n, pastes.front().n, pastes.front().n, last / first,
                (pastes.back().entered.cpu / (pastes.back().n * pastes.back().n)) /
                    (pastes.front().entered.cpu / (pastes.front().n * pastes.front().n)));
    for (const Paste& p : pastes)
        if (p.n == 40) std::printf("  40 x 40 paste (goal <= 0.5 s): %.3f s\n", p.entered.wall);
    std::printf("  typing one cell and leaving it (goal < 20 ms): median %.1f ms, slowest %.1f ms of %d "
                "(processor time: median %.1f ms, slowest %.1f ms)\n",
                1000 * sorted[sorted.size() / 2], 1000 * sorted.back(), kTyped, 1000 * sortedCpu[sortedCpu.size() / 2],
                1000 * sortedCpu.back());
    std::printf("  with Auto Update on: a %d x %d paste %.3f s (processor %.3f s), typing one cell %.1f ms (processor %.1f ms)\n",
                kAutoUpdatePaste, kAutoUpdatePaste, updatedPaste.wall, updatedPaste.cpu, 1000 * updatedTyping.wall,
                1000 * updatedTyping.cpu);
    if (deliverable().trapCount() != 0) std::printf("  WARNING: %d traps fired\n", deliverable().trapCount());
    std::fflush(stdout);
    bench::Check check;
    for (const Paste& p : pastes)
        for (double seconds : {p.entered.wall, p.entered.cpu, p.raw.wall, p.raw.cpu}) check.figure("paste seconds", seconds);
    for (double seconds : {sorted.back(), sortedCpu.back(), updatedPaste.wall, updatedTyping.wall}) check.figure("seconds", seconds);
    check.count("traps fired", deliverable().trapCount(), 0);
    return check.exitCode();
}
