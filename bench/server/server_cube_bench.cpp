// Server cubes on PostgreSQL, on fixed cube shapes and shapes drawn from a seed (bench_shapes.h) of
// 10 million facts each, every figure against what a person could do by hand with plain SQL on the
// same server in the same run:
//   - publishing against a plain COPY of the same fact rows into a table (goal: at most 2x), the
//     publishing process's peak memory at the full size and at an eighth of it (goal: no growth
//     beyond what the aggregations' cells take, and at most 256 MiB beyond them), and the disk the
//     published cube takes against the plain table with an index on each member column (goal: at
//     most 2x);
//   - the first read of a 100 x 100 grid at upper levels within one year (the cube open, nothing of
//     it read yet) against the same sums as one GROUP BY over the facts joined to dimension
//     tables (goal: at most 0.2x) and against a summary table made by hand for that grid, by month
//     (by the middle level of the slice's dimension on the first cube) (goal: at most 1.5x), and
//     the same grid read by a fresh program that connects and opens the cube first (reading the
//     definition it kept of the cube while it connects, as a pivot table does), against the
//     summary table's query on a connection made for it (goal: at most 1.5x; against the query on
//     a connection that has run it too, for information);
//   - the drawn grids (a deep grid mixing levels, a scattered grid of a few hundred members on each
//     axis, a grid sliced on a rare member) against their GROUP BY over the facts (goal: at most
//     3x);
//   - the first read of a 100 x 100 grid of leaves within one month against the GROUP BY over the
//     indexed plain table (goal: at most 1.0x), and 100 cells read one at a time as a data entry
//     sheet reads them (a cell set of one cell) against the indexed SELECT of each (goal: at most
//     1.0x; the best of three rounds of other cells);
//   - the upper grid while eight other programs read grids and commit cells against it alone
//     (goal: at most 3x);
//   - the upper grid after 10,000 committed write-back entries against the grid with none (goal:
//     at most 1.2x; measured before the other programs below write theirs), and the same grid
//     read by a fresh program after them against the summary table's query on a connection made
//     for it (goal: at most 1.5x), with the
//     time its opening takes for the cube and for the entries;
//   - a commit of 1,600 cells (goal: at most 0.2 s; one INSERT of 1,600 rows beside it).
// Each read is the best of three, the reference's too, taken in turns. Every cell of every grid is
// checked against its reference's.
//
// Run (the optimised build, with a server to use; see bench/README.md):
//   build-release/bench/server/server_cube_bench 127.0.0.1:54400 [--facts N] [--shapes today,wide,deep,sales,orders,kept,drawn]
//                                                [--seed S] [--drawn N] [--only reads,clients,writeback,commit] [--quick]
//                                                [--verbose] [--keep] [--folder F]
// --seed: the first drawn shape's seed (else a fresh one, printed); --drawn: how many shapes are
// drawn (3; the seeds follow each other).
// --quick: a small size (20,000 facts, 500 leaves a hierarchy at most; the shapes today, orders, the
// kept ones and one drawn) that checks every figure comes out and every cell equals its reference,
// not its speed. Publishing
// and disk are measured always; --only picks the other parts. --verbose shows the steps of
// publishing; --keep leaves the cube and the reference tables on the server and the cube files in
// the folder (--folder, else a temporary one).

#include "bench/server/bench_shapes.h"
#include "bench/server/bench_sql.h"
#include "olap/ado_connection.h"
#include "olap/adomd_cellset.h"
#include "olap/cell_grid.h"
#include "olap/cell_value.h"
#include "olap/connection_string.h"
#include "olap/cube_data.h"
#include "olap/k_cube_core.h"
#include "olap/pg_connection.h"
#include "olap/query_text.h"
#include "olap/definition_read_ahead.h"
#include "olap/server_cube.h"
#include "olap/server_tables.h"
#include "runtime/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <random>

using namespace vt;
using namespace vt::olap;
using namespace vt::bench::server;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Options {
    QString server;
    int64_t facts = 10000000;
    bool quick = false;
    QStringList shapes;
    uint64_t seed = 0;
    bool seedGiven = false;
    int drawn = 3;
    int maxLeaves = 0;
    QStringList parts = {QStringLiteral("reads"), QStringLiteral("clients"), QStringLiteral("writeback"), QStringLiteral("commit")};
    int runs = 3;
    bool verbose = false, keep = false;
    QString folder;
    int clients = 8;
    double clientSeconds = 20;
    int writebackEntries = 10000;
    int cells = 100;
};

// What the run found: each figure, and whether its goal is met.
struct Report {
    QStringList unmet;
    bool wrong = false;  // a figure missing or a grid that does not sum as its reference
    void ratio(const Shape& s, const QString& what, double ours, double reference, double goal, const char* unit = "s") {
        const double r = reference > 0 ? ours / reference : INFINITY;
        const bool met = r <= goal;
        std::printf("  %-52s %9.4f %-2s vs %9.4f %-2s = %6.2fx (goal <= %.1fx) %s\n", qPrintable(what), ours, unit, reference, unit, r, goal,
                    met ? "met" : "NOT MET");
        if (!met) unmet << s.name + QStringLiteral(": ") + what;
        // Every figure must come out: a time (or size) above zero.
        if (!std::isfinite(ours) || !std::isfinite(reference) || ours <= 0 || reference <= 0) {
            std::printf("  the figure \"%s\" did not come out\n", qPrintable(what));
            wrong = true;
        }
    }
    // Every cell of a grid against its reference's (a cell the reference has no row for is empty).
    void cells(const Shape& s, const QString& what, const BenchSql::GridCells& ours, const BenchSql::GridCells& reference) {
        int wrongCells = 0;
        for (const auto& [cell, value] : ours) {
            const auto it = reference.find(cell);
            const double expected = it == reference.end() ? 0 : it->second;
            if (std::fabs(value - expected) > 1e-6 * std::max(1.0, std::fabs(expected)) && ++wrongCells <= 3)
                std::printf("  %s: the cell (%d, %d) is %.2f but the reference has %.2f\n", qPrintable(what), cell.first, cell.second, value, expected);
        }
        for (const auto& [cell, value] : reference)
            if (!ours.contains(cell) && ++wrongCells <= 3) std::printf("  %s: the reference's cell (%d, %d) is not in the grid\n", qPrintable(what), cell.first, cell.second);
        if (wrongCells == 0 && (!ours.empty() || reference.empty())) return;
        std::printf("  %s: %d of %zu cells differ from the reference\n", qPrintable(what), wrongCells, ours.size());
        wrong = true;
        unmet << s.name + QStringLiteral(": ") + what + QStringLiteral(" cells wrong");
    }
    // An absolute goal: the figure at most `goal`.
    void below(const Shape& s, const QString& what, double ours, double goal, const char* unit) {
        const bool met = ours <= goal;
        std::printf("  %-52s %9.4f %-2s (goal <= %.1f %s) %s\n", qPrintable(what), ours, unit, goal, unit, met ? "met" : "NOT MET");
        if (!met) unmet << s.name + QStringLiteral(": ") + what;
        if (!std::isfinite(ours) || ours <= 0) {
            std::printf("  the figure \"%s\" did not come out\n", qPrintable(what));
            wrong = true;
        }
    }
    void same(const Shape& s, const QString& what, double ours, double reference) {
        if (std::fabs(ours - reference) > 1e-6 * std::max(1.0, std::fabs(reference))) {
            std::printf("  %s: grid total %.2f but the reference sums to %.2f\n", qPrintable(what), ours, reference);
            wrong = true;
            unmet << s.name + QStringLiteral(": ") + what + QStringLiteral(" sums wrong");
        }
    }
};

QString load() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed() : QStringLiteral("?");
}

// ----- reads through the cube -----

// A grid as a cell set reads it: the slice and the measure, a position for each column member and
// for each row member.
struct GridMembers {
    std::vector<MemberId> background;
    std::vector<std::vector<MemberId>> columns, rows;
};

GridMembers gridMembers(const CubeData& cube, const GridSpec& g) {
    GridMembers out;
    const int slice = sliceMember(cube, g);
    if (slice >= 0) out.background.push_back(MemberId{MemberId::Regular, g.sliceHierarchy, slice});
    out.background.push_back(MemberId{MemberId::Measure, -1, 0});
    for (int c : columnMembers(cube, g)) out.columns.push_back({MemberId{MemberId::Regular, g.columnHierarchy, c}});
    for (int r : rowMembers(cube, g)) out.rows.push_back({MemberId{MemberId::Regular, g.rowHierarchy, r}});
    return out;
}

// What opening a cube took: the cube (its definition and members), then its committed entries.
struct Opening {
    double cube = 0, entries = 0;
};

// The first read of a grid: the cube opened as a pivot table opens it (with its committed
// write-back entries; `open` gives the cube), nothing of it read yet; answers seconds and the sum,
// and the time the opening took in `opening` when given, and with `values` each cell by its row and
// column member.
double readGrid(const std::function<std::shared_ptr<const CubeData>()>& open, const GridSpec& g, double& total, Opening* opening = nullptr,
                BenchSql::GridCells* values = nullptr, Clock::time_point* lastCell = nullptr) {
    const auto opened = Clock::now();
    auto core = KCubeCore::over(open(), QString());
    const double cube = secondsSince(opened);
    core->writeback();
    if (opening) *opening = Opening{cube, secondsSince(opened) - cube};
    GridMembers members = gridMembers(core->data(), g);
    const std::vector<std::vector<MemberId>> columns = members.columns, rows = members.rows;
    // The values are kept for the check after the time is taken, as the reference's are.
    std::vector<double> read(columns.size() * rows.size());
    const auto start = Clock::now();
    CellGrid grid(*core, std::move(members.background), std::move(members.columns), std::move(members.rows));
    grid.readAhead();
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < columns.size(); ++c) read[r * columns.size() + c] = grid.value(c, r).number;
    const double seconds = secondsSince(start);
    if (lastCell) *lastCell = Clock::now();
    total = 0;
    if (values) values->clear();
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < columns.size(); ++c) {
            const double v = read[r * columns.size() + c];
            total += v;
            if (values) (*values)[{rows[r][0].index, columns[c][0].index}] = v;
        }
    return seconds;
}

// The same of the cube as listed.
double readGrid(const std::shared_ptr<PgConnection>& pg, const ServerCubeEntry& entry, const GridSpec& g, double& total, Opening* opening = nullptr,
                BenchSql::GridCells* values = nullptr, Clock::time_point* lastCell = nullptr) {
    return readGrid([&] { return openServerCube(pg, entry); }, g, total, opening, values, lastCell);
}

std::shared_ptr<Connection> adoConnection(const QString& server, const QString& catalog) {
    auto cn = std::make_shared<Connection>();
    cn->Open(QStringLiteral("Location=") + connectionValue(server) + QStringLiteral(";Provider=MSOLAP.2;User ID=bench;Initial Catalog=") +
             connectionValue(catalog));
    return cn;
}

// The leaf cell of a fact row: one leaf member per hierarchy.
std::vector<int> factCell(const CubeData& cube, int row) {
    std::vector<int> out;
    for (const auto& column : cube.factMembers) out.push_back(column[row]);
    return out;
}

QString updateText(const CubeData& cube, const std::vector<int>& cell, double value) {
    QStringList tuple;
    for (size_t h = 0; h < cell.size(); ++h) tuple << uniqueName(cube, static_cast<int>(h), cell[h]);
    return QStringLiteral("UPDATE CUBE [%1] SET (%2, [Measures].[Amount]) = %3 USE_EQUAL_ALLOCATION").arg(cube.def.name, tuple.join(", ")).arg(value);
}

// A cell of a data entry sheet read as the sheet reads it: a cell set of that one cell.
double readCell(const std::shared_ptr<Connection>& cn, const CubeData& cube, const std::vector<int>& cell, double& value) {
    QStringList where;
    for (size_t h = 1; h < cell.size(); ++h) where << uniqueName(cube, static_cast<int>(h), cell[h]);
    const QString text = buildQueryText(cube.def.name, {{QStringLiteral("[Measures].[Amount]")}}, {{uniqueName(cube, 0, cell[0])}}, where);
    const auto start = Clock::now();
    Cellset cs;
    cs.Open(text, cn);
    value = cs.Item(0, 0)->Value().toDouble();
    return secondsSince(start);
}

// ----- child processes -----

struct Published {
    double seconds = 0;
    double peakMegabytes = 0;
    double aggregationMegabytes = 0;
    int aggregations = 0;
    int64_t aggregationRows = 0;
};

// Publishes in a process of its own, as vtpublish does, for its time and peak memory.
Published publishApart(const QString& file, const QString& server, const QString& catalog, bool verbose) {
    QProcess p;
    const auto start = Clock::now();
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--publish"), file, server, catalog});
    if (!p.waitForFinished(-1) || p.exitCode() != 0) qFatal("publishing failed: %s", p.readAllStandardError().constData());
    Published out;
    out.seconds = secondsSince(start);
    if (verbose) std::printf("%s", p.readAllStandardError().constData());
    const QStringList said = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char(' '));
    if (said.size() >= 4) {
        out.aggregations = said[0].toInt();
        out.aggregationRows = said[1].toLongLong();
        out.aggregationMegabytes = said[2].toDouble() / 1048576;
        out.peakMegabytes = said[3].toDouble() / 1048576;
    }
    return out;
}

// A figure of this process's memory from /proc (VmHWM: the peak since it started its program;
// VmRSS: now), in bytes.
double memory(const char* field = "VmHWM:") {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(static_cast<qsizetype>(std::strlen(field))).trimmed().split(' ').value(0).toDouble() * 1024;
    return 0;
}
double peakMemory() { return memory(); }

int publishChild(const QStringList& args) {
    mallopt(M_ARENA_MAX, 2);  // as vtpublish does
    CubeTables made;
    const auto start = Clock::now();
    // The steps as they go, for --verbose.
    PublishProgress progress = [&, step = QString()](const QString& what, int64_t, int64_t) mutable {
        if (what == step) return;
        step = what;
        std::fprintf(stderr, "    %7.2f s %s (memory %.0f MB, peak %.0f MB)\n", secondsSince(start), qPrintable(what), memory("VmRSS:") / 1048576,
                     peakMemory() / 1048576);
    };
    publishToServer(args[0], args[1], args[2], true, progress, &made);
    std::fprintf(stderr, "    %7.2f s done\n", secondsSince(start));
    int64_t rows = 0;
    for (const Aggregation& a : made.aggregations) rows += a.rows;
    std::printf("%zu %lld %zu %.0f", made.aggregations.size(), static_cast<long long>(rows), made.aggregationBytes, peakMemory());
    return 0;
}

// Another person: reads a 10 x 10 grid of leaves and commits five cells, again and again.
int clientChild(const QStringList& args) {
    const QString server = args[0], catalog = args[1], cubeName = args[2];
    const double seconds = args[3].toDouble();
    std::mt19937 rng(args[4].toUInt());
    const auto cube = openServerCube(server, catalog, cubeName);
    auto cn = adoConnection(server, catalog);
    std::vector<std::vector<int>> leaves(cube->hierarchies.size());
    for (size_t h = 0; h < cube->hierarchies.size(); ++h)
        for (size_t m = 0; m < cube->hierarchies[h].members.size(); ++m)
            if (cube->hierarchies[h].members[m].childCount == 0) leaves[h].push_back(static_cast<int>(m));
    auto anyLeaf = [&](size_t h) { return leaves[h][rng() % leaves[h].size()]; };
    const auto start = Clock::now();
    int rounds = 0;
    while (secondsSince(start) < seconds) {
        QStringList rows, columns, where;
        for (int i = 0; i < 10; ++i) rows << uniqueName(*cube, 0, anyLeaf(0));
        for (int i = 0; i < 10; ++i) columns << uniqueName(*cube, 1, anyLeaf(1));
        for (size_t h = 2; h < leaves.size(); ++h) where << uniqueName(*cube, static_cast<int>(h), anyLeaf(h));
        rows.removeDuplicates();
        columns.removeDuplicates();
        Cellset cs;
        cs.Open(buildQueryText(cube->def.name, {columns}, {rows}, where + QStringList{QStringLiteral("[Measures].[Amount]")}), cn);
        for (int c = 0; c < columns.size(); ++c)
            for (int r = 0; r < rows.size(); ++r) cs.Item(c, r)->Value();
        cn->BeginTrans();
        for (int i = 0; i < 5; ++i) {
            std::vector<int> cell;
            for (size_t h = 0; h < leaves.size(); ++h) cell.push_back(anyLeaf(h));
            cn->Execute(updateText(*cube, cell, static_cast<double>(rng() % 1000)));
        }
        cn->CommitTrans();
        ++rounds;
    }
    std::printf("%d", rounds);
    return 0;
}

// A fresh program's first read of a grid, as a pivot table that names its server, catalog and cube
// makes it: it reads the cube's kept definition while it connects and opens the cube by those names
// (the server's catalogs not listed) with its committed entries, and reads the grid; prints its
// seconds from connecting to the last cell read (as the summary's query on a new connection is
// timed to its answer: closing the cube and the connection after it are no part of the wait), the
// sum, and the seconds its opening took for the cube and for the entries.
int freshChild(const QStringList& args) {
    const QString server = args[0], catalog = args[1], cube = args[2];
    GridSpec g;
    g.rowHierarchy = args[3].toInt();
    g.rowDepth = args[4].toInt();
    g.columnHierarchy = args[5].toInt();
    g.columnDepth = args[6].toInt();
    g.count = args[7].toInt();
    g.sliceHierarchy = args[8].toInt();
    g.sliceDepth = args[9].toInt();
    g.sliceIndex = args[10].toInt();
    const auto start = Clock::now();
    const DefinitionReadAhead ahead(server, catalog, cube);
    auto pg = PgConnection::shared(server);
    double total = 0;
    Opening opening;
    Clock::time_point lastCell;
    readGrid(
        [&] {
            auto data = openServerCubeIfThere(pg, catalog, cube);
            if (!data) raiseOlap(QStringLiteral("no cube %1 in %2").arg(cube, catalog));
            return data;
        },
        g, total, &opening, nullptr, &lastCell);
    std::printf("%.6f %.17g %.6f %.6f", std::chrono::duration<double>(lastCell - start).count(), total, opening.cube, opening.entries);
    return 0;
}

// What runs a fresh program reading the grid; with --verbose, said (to run it alone, under a
// profiler say, on a cube kept with --keep).
QStringList freshArgs(const Options& o, const QString& catalog, const QString& cube, const GridSpec& g, const char* what) {
    QStringList args{QStringLiteral("--fresh"), o.server, catalog, cube};
    for (int v : {g.rowHierarchy, g.rowDepth, g.columnHierarchy, g.columnDepth, g.count, g.sliceHierarchy, g.sliceDepth, g.sliceIndex})
        args << QString::number(v);
    if (o.verbose) {
        QStringList shown;
        for (const QString& a : args) shown << (a.contains(QLatin1Char(' ')) ? QLatin1Char('"') + a + QLatin1Char('"') : a);
        std::printf("  %s in a fresh program: --fresh %s\n", what, qPrintable(shown.mid(1).join(QLatin1Char(' '))));
    }
    return args;
}

double freshRead(const Options& o, const QString& catalog, const QString& cube, const GridSpec& g, double& total, Opening* opening = nullptr) {
    QProcess p;
    const QStringList args = freshArgs(o, catalog, cube, g, "the upper grid");
    p.start(QCoreApplication::applicationFilePath(), args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::printf("  the fresh program failed: %s\n", p.readAllStandardError().constData());
        return INFINITY;
    }
    const QStringList said = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char(' '));
    total = said.value(1).toDouble();
    if (opening) *opening = Opening{said.value(2).toDouble(), said.value(3).toDouble()};
    return said.value(0).toDouble();
}

// ----- one shape -----

void runShape(Shape& shape, const Options& o, const QString& folder, Report& report) {
    const int64_t facts = o.facts;
    std::printf("\n%s: %s; %lld facts\n", qPrintable(shape.name), qPrintable(shape.description), static_cast<long long>(facts));
    const QString file = QString(shape.name).replace(QLatin1Char(' '), QLatin1Char('-'));
    const QString small = folder + QStringLiteral("/%1-small.CUB").arg(file), full = folder + QStringLiteral("/%1.CUB").arg(file);
    makeCube(shape, std::max<int64_t>(1, facts / 8), folder, small);
    makeCube(shape, facts, folder, full);
    const auto cube = CubeData::load(full);
    const QString cubeName = cube->def.name;
    addDrawnGrids(shape, *cube);
    if (shape.seed != 0) {
        std::printf("  the seed %llu: %s\n", static_cast<unsigned long long>(shape.seed), qPrintable(describe(shape)));
    }
    const QString catalog = QStringLiteral("Bench %1").arg(shape.name);
    auto pg = PgConnection::open(o.server);
    BenchSql sql(*pg, *cube);

    // A cube left by an earlier run (--keep) goes first: published over, it would hand its
    // committed entries on to the new one, whose cells would then differ from the references.
    removeFromServer(o.server, catalog, cubeName);

    // Publishing, between two plain COPYs of the same rows.
    const double copy1 = sql.copyFacts();
    const Published eighth = publishApart(small, o.server, catalog + QStringLiteral(" small"), false);
    removeFromServer(o.server, catalog + QStringLiteral(" small"), cubeName);
    const Published published = publishApart(full, o.server, catalog, o.verbose);
    const double copy2 = sql.copyFacts();
    std::printf("  publishing made %d aggregations of %lld rows in all\n", published.aggregations, static_cast<long long>(published.aggregationRows));
    report.ratio(shape, QStringLiteral("publish vs plain COPY"), published.seconds, std::min(copy1, copy2), 2.0);
    const double growth = (published.peakMegabytes - published.aggregationMegabytes) - (eighth.peakMegabytes - eighth.aggregationMegabytes);
    std::printf("  publishing memory: peak %.0f MB (aggregations %.0f MB) at %lld facts, %.0f MB (aggregations %.0f MB) at an eighth: "
                "%.0f MB more beyond the aggregations (goal <= %.0f MB) %s\n",
                published.peakMegabytes, published.aggregationMegabytes, static_cast<long long>(facts), eighth.peakMegabytes,
                eighth.aggregationMegabytes, growth, std::max(32.0, 0.25 * eighth.peakMegabytes),
                growth <= std::max(32.0, 0.25 * eighth.peakMegabytes) ? "met" : "NOT MET");
    if (growth > std::max(32.0, 0.25 * eighth.peakMegabytes)) report.unmet << shape.name + QStringLiteral(": publishing memory");
    report.below(shape, QStringLiteral("publishing memory beyond the aggregations"), published.peakMegabytes - published.aggregationMegabytes, 256.0, "MB");

    ServerCubeEntry entry;
    for (const ServerCubeEntry& e : listServerCubes(*pg))
        if (e.catalog == catalog) entry = e;
    sql.indexFacts();
    const double disk = sql.cubeBytes(entry.id), reference = sql.factBytes();
    report.ratio(shape, QStringLiteral("disk of the cube vs plain table and its indexes"), disk / 1048576, reference / 1048576, 2.0, "MB");

    // Reads.
    auto bestOf = [&](int runs, auto&& f) {
        double t = INFINITY;
        for (int i = 0; i < runs; ++i) t = std::min(t, f());
        return t;
    };
    auto best = [&](auto&& f) { return bestOf(o.runs, f); };
    double total = 0, refTotal = 0, summaryTotal = 0;
    double summaryTime = INFINITY;  // the upper grid's summary table on a new connection, when the reads made it
    double summaryWarm = INFINITY;  // the same on a connection that has run it
    if (o.parts.contains(QStringLiteral("reads"))) {
    const QByteArray upperFacts = sql.upperOverFacts(shape.upper), upperSummary = sql.upperOverSummary(shape.upper);
    sql.makeSummary(shape.upper);
    double upper = INFINITY, upperRef = INFINITY, upperSum = INFINITY, upperSumNew = INFINITY, fresh = INFINITY, freshTotal = 0, newTotal = 0;
    BenchSql::GridCells ours, theirs, summaryCells;
    for (int i = 0; i < o.runs; ++i) {
        upperRef = std::min(upperRef, sql.time(upperFacts, refTotal, &theirs));
        upper = std::min(upper, readGrid(pg, entry, shape.upper, total, nullptr, &ours));
        upperSum = std::min(upperSum, sql.time(upperSummary, summaryTotal, &summaryCells));
        upperSumNew = std::min(upperSumNew, BenchSql::timeOnNewConnection(o.server, upperSummary, newTotal));
        fresh = std::min(fresh, freshRead(o, catalog, cubeName, shape.upper, freshTotal));
    }
    report.cells(shape, QStringLiteral("upper grid"), ours, theirs);
    report.cells(shape, QStringLiteral("upper grid's summary"), summaryCells, theirs);
    report.same(shape, QStringLiteral("upper grid in a fresh program"), freshTotal, refTotal);
    report.same(shape, QStringLiteral("upper grid's summary on a new connection"), newTotal, refTotal);
    report.ratio(shape, QStringLiteral("upper grid vs GROUP BY over the facts"), upper, upperRef, 0.2);
    report.ratio(shape, QStringLiteral("upper grid vs summary table by hand"), upper, upperSum, 1.5);
    report.ratio(shape, QStringLiteral("a fresh program's upper grid vs summary table"), fresh, upperSumNew, 1.5);
    std::printf("  (the summary table's query on a connection made for it, as above; on a connection that has run it: %.4f s, %.2fx)\n",
                upperSum, fresh / upperSum);
    summaryTime = upperSumNew;
    summaryWarm = upperSum;

    const QByteArray leafRefSql = sql.leafOverFacts(shape.leaf);
    if (o.verbose) freshArgs(o, catalog, cubeName, shape.leaf, "the leaf grid");
    double leaf = INFINITY, leafRef = INFINITY;
    for (int i = 0; i < o.runs; ++i) {
        leafRef = std::min(leafRef, sql.time(leafRefSql, refTotal, &theirs));
        leaf = std::min(leaf, readGrid(pg, entry, shape.leaf, total, nullptr, &ours));
    }
    report.cells(shape, QStringLiteral("leaf grid"), ours, theirs);
    report.ratio(shape, QStringLiteral("leaf grid vs indexed GROUP BY"), leaf, leafRef, 1.0);

    for (const NamedGrid& named : shape.grids) {
        const QByteArray refSql = sql.gridOverFacts(named.grid);
        double read = INFINITY, ref = INFINITY;
        for (int i = 0; i < o.runs; ++i) {
            ref = std::min(ref, sql.time(refSql, refTotal, &theirs));
            read = std::min(read, readGrid(pg, entry, named.grid, total, nullptr, &ours));
        }
        const std::vector<int> rows = rowMembers(*cube, named.grid), columns = columnMembers(*cube, named.grid);
        const QString what = QStringLiteral("%1 (%2 x %3) vs its GROUP BY").arg(named.name).arg(rows.size()).arg(columns.size());
        report.cells(shape, named.name, ours, theirs);
        report.ratio(shape, what, read, ref, 3.0);
    }

    {
        // Cells of a data entry sheet, each new to the connection, against the indexed SELECT: the
        // best of three rounds of other cells, taken in turns.
        auto cn = adoConnection(o.server, catalog);
        double value = 0;
        readCell(cn, *cube, factCell(*cube, 0), value);  // the cube opened
        std::mt19937 rng(7);
        double ours = INFINITY, theirs = INFINITY;
        for (int round = 0; round < o.runs; ++round) {
            double mine = 0, reference = 0;
            for (int i = 0; i < o.cells; ++i) {
                const std::vector<int> cell = factCell(*cube, static_cast<int>(rng() % cube->factCount));
                double expected = 0;
                reference += sql.time(sql.cellOverFacts(cell), expected);
                mine += readCell(cn, *cube, cell, value);
                report.same(shape, QStringLiteral("cell"), value, expected);
            }
            ours = std::min(ours, mine);
            theirs = std::min(theirs, reference);
        }
        report.ratio(shape, QStringLiteral("cells of a data entry sheet vs indexed SELECT"), ours, theirs, 1.0);
    }
    }

    if (o.parts.contains(QStringLiteral("writeback"))) {
        // Committed write-back: the upper grid with no entries at all, then with 10,000 (before the
        // other programs write theirs).
        // The two reads come before and after a commit and differ by a few milliseconds, on a
        // machine others share: each is the best of two more runs than the other reads; the
        // connection that committed is closed before the second.
        const int runs = o.runs > 1 ? o.runs + 2 : o.runs;
        const double none = bestOf(runs, [&] { return readGrid(pg, entry, shape.upper, total); });
        auto cn = adoConnection(o.server, catalog);
        cn->BeginTrans();
        int added = 0;
        const BenchSql::GridFilter within = sql.gridFilter(shape.upper);
        // Every thirteenth fact row within the grid first, then the others, until there are enough.
        for (int pass = 0; pass < 2; ++pass)
            for (int row = 0; row < cube->factCount && added < o.writebackEntries; row += pass == 0 ? 13 : 1)
                if ((pass == 0 || row % 13 != 0) && within.has(factCell(*cube, row))) cn->Execute(updateText(*cube, factCell(*cube, row), ++added));
        cn->CommitTrans();
        cn.reset();
        const double with = bestOf(runs, [&] { return readGrid(pg, entry, shape.upper, total); });
        report.ratio(shape, QStringLiteral("upper grid after %1 committed entries vs none").arg(added), with, none, 1.2);
        const int64_t entries =
            pg->exec("SELECT count(*) FROM " + cubeTableName(entry.catalogId, entry.id, QStringLiteral("writeback")), QStringLiteral("entries")).integer(0, 0);
        if (std::isfinite(summaryTime)) {
            // A person's next run of the program: the definition and the committed entries kept on the
            // disk by the openings above, none committed since.
            double fresh = INFINITY, freshTotal = 0;
            Opening freshOpening{INFINITY, INFINITY};
            for (int i = 0; i < o.runs; ++i) {
                Opening turn;
                fresh = std::min(fresh, freshRead(o, catalog, cubeName, shape.upper, freshTotal, &turn));
                freshOpening = Opening{std::min(freshOpening.cube, turn.cube), std::min(freshOpening.entries, turn.entries)};
            }
            report.same(shape, QStringLiteral("upper grid after the entries in a fresh program"), freshTotal, total);
            report.ratio(shape, QStringLiteral("a fresh program's upper grid after %1 entries vs summary table").arg(entries), fresh, summaryTime, 1.5);
            std::printf("  (on a connection that has run the summary's query: %.2fx)\n", fresh / summaryWarm);
            std::printf("  a fresh program's opening: the cube %.4f s, its %lld committed entries %.4f s (best of each)\n", freshOpening.cube,
                        static_cast<long long>(entries), freshOpening.entries);
        }
        Opening opening;
        readGrid(pg, entry, shape.upper, total, &opening);
        std::printf("  opening the cube %.4f s, its %lld committed entries %.4f s (%.1f us an entry); for information, the grids above are "
                    "read after it\n",
                    opening.cube, static_cast<long long>(entries), opening.entries, entries > 0 ? 1e6 * opening.entries / double(entries) : 0.0);
    }

    if (o.parts.contains(QStringLiteral("clients"))) {
        // Eight other people reading and committing at once.
        const double alone = best([&] { return readGrid(pg, entry, shape.upper, total); });
        std::vector<std::unique_ptr<QProcess>> clients;
        for (int c = 0; c < o.clients; ++c) {
            clients.push_back(std::make_unique<QProcess>());
            clients.back()->start(QCoreApplication::applicationFilePath(),
                                  {QStringLiteral("--client"), o.server, catalog, cubeName, QString::number(o.clientSeconds), QString::number(c + 1)});
        }
        for (auto& c : clients) c->waitForStarted();
        QThread::msleep(static_cast<unsigned long>(o.clientSeconds * 150));  // they open their cubes and start
        const double busy = best([&] { return readGrid(pg, entry, shape.upper, total); });
        int rounds = 0;
        for (auto& c : clients) {
            c->waitForFinished(-1);
            if (c->exitCode() != 0) {
                const QList<QByteArray> said = c->readAllStandardError().split('\n');
                std::printf("  a client failed: %s\n", said.mid(std::max<qsizetype>(0, said.size() - 3)).join(" / ").constData());
                report.wrong = true;
            }
            rounds += c->readAllStandardOutput().toInt();
        }
        std::printf("  %d other programs read and committed %d times\n", o.clients, rounds);
        report.ratio(shape, QStringLiteral("upper grid beside %1 others vs alone").arg(o.clients), busy, alone, 3.0);
    }

    if (o.parts.contains(QStringLiteral("commit"))) {
        // A commit of 1,600 cells.
        auto cn = adoConnection(o.server, catalog);
        cn->BeginTrans();
        for (int i = 0; i < 1600; ++i) cn->Execute(updateText(*cube, factCell(*cube, i * 7 % cube->factCount), i));
        const auto start = Clock::now();
        cn->CommitTrans();
        const double commit = secondsSince(start);
        report.below(shape, QStringLiteral("commit of 1,600 cells"), commit, 0.2, "s");
        std::printf("  one INSERT of 1,600 rows %.3f s (for information)\n", sql.insertRows(1600));
    }

    if (o.keep) return;
    removeFromServer(o.server, catalog, cubeName);
    sql.dropTables();
    QFile::remove(small);
    QFile::remove(full);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it comes, also into a file
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    try {
        if (!args.isEmpty() && args[0] == QLatin1String("--publish")) return publishChild(args.mid(1));
        if (!args.isEmpty() && args[0] == QLatin1String("--client")) return clientChild(args.mid(1));
        if (!args.isEmpty() && args[0] == QLatin1String("--fresh")) return freshChild(args.mid(1));
    } catch (const VtError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }

    Options o;
    o.server = QStringLiteral("127.0.0.1:54400");
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--quick")) o.quick = true;
        else if (args[i] == QLatin1String("--facts") && i + 1 < args.size()) o.facts = args[++i].toLongLong();
        else if (args[i] == QLatin1String("--shapes") && i + 1 < args.size()) o.shapes = args[++i].split(QLatin1Char(','));
        else if (args[i] == QLatin1String("--only") && i + 1 < args.size()) o.parts = args[++i].split(QLatin1Char(','));
        else if (args[i] == QLatin1String("--verbose")) o.verbose = true;
        else if (args[i] == QLatin1String("--keep")) o.keep = true;
        else if (args[i] == QLatin1String("--folder") && i + 1 < args.size()) o.folder = args[++i];
        else if (args[i] == QLatin1String("--seed") && i + 1 < args.size()) {
            o.seed = args[++i].toULongLong();
            o.seedGiven = true;
        } else if (args[i] == QLatin1String("--drawn") && i + 1 < args.size()) o.drawn = args[++i].toInt();
        else o.server = args[i];
    }
    if (o.quick) {
        o.facts = std::min<int64_t>(o.facts, 20000);
        o.runs = 1;
        o.clients = 2;
        o.clientSeconds = 2;
        o.writebackEntries = 100;
        o.cells = 4;
        o.maxLeaves = 500;
        if (!args.contains(QStringLiteral("--drawn"))) o.drawn = 1;
        // The first cube, the skewed "orders", the kept shapes and a drawn shape, unless --shapes names others.
        if (o.shapes.isEmpty())
            o.shapes = QStringList{QStringLiteral("today"), QStringLiteral("orders"), QStringLiteral("kept"), QStringLiteral("drawn")};
    }
    if (!o.seedGiven) o.seed = std::random_device()() % 1000000000 + 1;
    QTemporaryDir tmp;
    const QString folder = o.folder.isEmpty() ? tmp.path() : o.folder;
    QDir().mkpath(folder + QStringLiteral("/home"));
    qputenv("VANTREL_HOME", (folder + QStringLiteral("/home")).toLocal8Bit());

    std::printf("server cubes on %s, %s; load %s\n", qPrintable(o.server), o.quick ? "quick (figures only, not their speed)" : "full size",
                qPrintable(load()));
    std::printf("drawn shapes: %d from the seed %llu (--seed %llu repeats them)\n", o.drawn, static_cast<unsigned long long>(o.seed),
                static_cast<unsigned long long>(o.seed));
    std::vector<Shape> all;
    for (Shape& s : shapes(o.maxLeaves))
        if (o.shapes.isEmpty() || o.shapes.contains(s.name) || (s.seed != 0 && o.shapes.contains(QStringLiteral("kept")))) all.push_back(std::move(s));
    if (o.shapes.isEmpty() || o.shapes.contains(QStringLiteral("drawn")))
        for (int i = 0; i < o.drawn; ++i) all.push_back(drawShape(o.seed + static_cast<uint64_t>(i), o.maxLeaves));
    Report report;
    try {
        for (Shape& s : all) runShape(s, o, folder, report);
    } catch (const VtError& e) {
        std::printf("failed: %s\n", qPrintable(e.description()));
        return 1;
    }
    std::printf("\nload at the end %s\n", qPrintable(load()));
    if (report.wrong) {
        std::printf("some figures are missing or wrong\n");
        return 1;
    }
    if (o.quick) {
        std::printf("every figure came out\n");
        return 0;
    }
    if (report.unmet.isEmpty()) std::printf("every goal met on every shape\n");
    else std::printf("goals not met:\n  %s\n", qPrintable(report.unmet.join(QStringLiteral("\n  "))));
    return 0;
}
