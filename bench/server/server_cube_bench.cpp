// A server cube of 10 million facts on PostgreSQL, each figure against its reference in the same
// run:
//   - publishing (vtpublish's work) against a raw COPY of the same fact rows into a plain table;
//   - the first read of a 100 x 100 grid at upper levels (middle level of the first dimension by
//     middle level of the second, a fresh connection and an empty cache) against the same sums as
//     one GROUP BY over the facts, typed as a person types it in psql;
//   - the first read of a 100 x 100 grid of leaves against the best GROUP BY for those sums;
//   - a commit of 1,600 written cells (40 x 40 leaves), against the target of 0.5 s;
//   - the upper grid and the leaf grid read again after [entries] committed write-back entries
//     (10,000 unless given) on random leaf cells, against the same reads just before them.
// Three dimensions of three levels (10 x 10 x 10 members each), two measures.
//
// Run (the optimised build, with a cluster to use):
//   bash scripts/pg-cluster start /tmp/bench-pg 54400
//   build-release/bench/server/server_cube_bench 127.0.0.1:54400 [fact rows] [entries]

#include "olap/ado_connection.h"
#include "olap/cell_value.h"
#include "olap/connection_string.h"
#include "olap/cube_data.h"
#include "olap/cube_file.h"
#include "olap/k_cube_core.h"
#include "olap/pg_connection.h"
#include "olap/server_cube.h"
#include "olap/sqlite_db.h"
#include "registry/seed.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <libpq-fe.h>
#include <cmath>
#include <random>

using namespace vt;
using namespace vt::olap;

namespace {

constexpr int kFanOut = 10;
const char* const kDims[] = {"DimA", "DimB", "DimC"};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A fact database of a few rows: enough for the provider to build the cube's members.
void createFactDatabase(const QString& path) {
    SqliteDb db;
    if (!db.open(path, SqliteDb::Mode::ReadWriteCreate)) qFatal("cannot create %s", qPrintable(path));
    db.exec("BEGIN", "bench");
    for (const char* dim : kDims) {
        db.exec(QStringLiteral("CREATE TABLE \"%1H\"(L1 TEXT, L2 TEXT, L3 TEXT, \"Order\" INTEGER)").arg(QLatin1String(dim)).toUtf8().constData(),
                "bench");
        SqliteStatement ins;
        ins.prepare(db, QStringLiteral("INSERT INTO \"%1H\" VALUES(?,?,?,?)").arg(QLatin1String(dim)).toUtf8(), "bench");
        int order = 0;
        for (int a = 0; a < kFanOut; ++a)
            for (int b = 0; b < kFanOut; ++b)
                for (int c = 0; c < kFanOut; ++c) {
                    const QString k1 = QStringLiteral("%1%2").arg(QLatin1String(dim)).arg(a);
                    const QString k2 = k1 + QStringLiteral("_%1").arg(b), k3 = k2 + QStringLiteral("_%1").arg(c);
                    ins.reset();
                    ins.bind(1, k1);
                    ins.bind(2, k2);
                    ins.bind(3, k3);
                    ins.bind(4, qint64(++order));
                    ins.step("bench");
                }
    }
    db.exec("CREATE TABLE \"Fact\"(\"DimA\" TEXT, \"DimB\" TEXT, \"DimC\" TEXT, \"Amount\" DOUBLE, \"Units\" DOUBLE)", "bench");
    db.exec("INSERT INTO \"Fact\" SELECT a.L3, b.L3, c.L3, 1, 1 FROM \"DimAH\" a, \"DimBH\" b, \"DimCH\" c WHERE a.rowid = b.rowid AND b.rowid = c.rowid",
            "bench");
    db.exec("COMMIT", "bench");
}

QString buildConnection(const QString& cubePath) {
    QString create = QStringLiteral("CREATE CUBE [Bench] (\r\n");
    QString cols, select, where;
    for (const char* d : kDims) {
        const QString dim = QLatin1String(d);
        create += QStringLiteral("DIMENSION [%1], \r\n").arg(dim);
        for (int l = 1; l <= 3; ++l) {
            create += QStringLiteral("   LEVEL [L%1] OPTIONS (SORTBYPROPERTY [Order]), PROPERTY [Order] CAPTION [Order],\r\n").arg(l);
            cols += QStringLiteral("[%1].[L%2].KEY, [%1].[L%2].NAME, [%1].[L%2].[Order], ").arg(dim).arg(l);
            select += QStringLiteral("[%1H].[L%2], [%1H].[L%2], [%1H].[Order], ").arg(dim).arg(l);
        }
        where += QStringLiteral("[%1H].[L3]=[Fact].[%1] AND ").arg(dim);
    }
    create += QStringLiteral("MEASURE [Amount] FUNCTION SUM, MEASURE [Units] FUNCTION SUM)");
    where.chop(5);
    const QString insert = QStringLiteral("INSERT INTO [Bench] (") + cols + QStringLiteral("[Measures].[Amount], [Measures].[Units]) SELECT ") + select +
                           QStringLiteral("[Fact].[Amount], [Fact].[Units] FROM [DimAH],[DimBH],[DimCH],[Fact] WHERE ") + where;
    create.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QStringLiteral("PROVIDER=MSOLAP.2;DATA SOURCE=%1;SOURCE_DSN=Vantrel;CREATECUBE = \"%2\";INSERTINTO = %3;").arg(cubePath, create, insert);
}

// The built cube with `rows` random facts over its leaves in place of the few it was built from.
void fillFacts(const QString& built, const QString& big, int rows) {
    CubeData cube = *CubeData::load(built);
    std::vector<std::vector<int>> leaves(cube.hierarchies.size());
    for (size_t h = 0; h < cube.hierarchies.size(); ++h)
        for (size_t m = 0; m < cube.hierarchies[h].members.size(); ++m)
            if (cube.hierarchies[h].members[m].children.empty()) leaves[h].push_back(static_cast<int>(m));
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> leaf(0, kFanOut * kFanOut * kFanOut - 1);
    std::uniform_real_distribution<double> value(0, 1000);
    cube.factCount = rows;
    for (size_t h = 0; h < cube.hierarchies.size(); ++h) {
        cube.factMembers[h].resize(rows);
        for (int r = 0; r < rows; ++r) cube.factMembers[h][r] = leaves[h][leaf(rng) % leaves[h].size()];
    }
    for (size_t m = 0; m < cube.def.measures.size(); ++m) {
        cube.factValues[m].resize(rows);
        cube.factPresent[m].assign(rows, 1);
        for (int r = 0; r < rows; ++r) cube.factValues[m][r] = std::floor(value(rng) * 100) / 100;
    }
    QFile::remove(big);
    writeCubeFile(big, cube);
}

double timeSql(PgConnection& pg, const QByteArray& sql) {
    const auto start = std::chrono::steady_clock::now();
    pg.exec(sql, QStringLiteral("reference"));
    return secondsSince(start);
}

// The members of a hierarchy at a depth, in order.
std::vector<int> atDepth(const CubeData& cube, int h, int depth) {
    std::vector<int> out;
    for (size_t m = 0; m < cube.hierarchies[h].members.size(); ++m)
        if (cube.hierarchies[h].members[m].depth == depth) out.push_back(static_cast<int>(m));
    return out;
}

// The first read of a grid on a fresh connection: every cell of rows x columns of hierarchies 0
// and 1 (the third at its default), read ahead and then evaluated; answers seconds and the sum.
double readGrid(const QString& server, const std::vector<int>& rows, const std::vector<int>& columns, double& total) {
    const auto start = std::chrono::steady_clock::now();
    auto data = openServerCube(server, QStringLiteral("Bench"), QStringLiteral("Bench"));
    auto core = KCubeCore::over(data, QString());
    std::vector<std::vector<MemberId>> cells;
    for (int r : rows)
        for (int c : columns)
            cells.push_back({MemberId{MemberId::Regular, 0, r}, MemberId{MemberId::Regular, 1, c}, MemberId{MemberId::Measure, -1, 0}});
    prefetchCells(*core, cells);
    total = 0;
    for (const auto& cell : cells) total += evaluateCell(*core, cell).number;
    return secondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString server = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("127.0.0.1:54400");
    const int rows = argc > 2 ? std::atoi(argv[2]) : 10000000;
    const int entries = argc > 3 ? std::atoi(argv[3]) : 10000;
    QTemporaryDir tmp;
    const QString folder = tmp.path();
    QDir().mkpath(folder + QStringLiteral("/home"));
    qputenv("VANTREL_HOME", (folder + QStringLiteral("/home")).toLocal8Bit());
    reg::seedKey(reg::Root::LocalMachine, QStringLiteral("Software\\ODBC\\ODBC.INI\\Vantrel"),
                 {reg::SeedValue::text(QStringLiteral("DBQ"), folder + QStringLiteral("/Bench.VTF"))});

    createFactDatabase(folder + QStringLiteral("/Bench.VTF"));
    const QString built = folder + QStringLiteral("/Built.CUB"), big = folder + QStringLiteral("/Bench.CUB");
    {
        Connection cn;
        cn.Open(buildConnection(built), QString(), QString(), -1);
    }
    fillFacts(built, big, rows);
    std::printf("server cube of %d facts on %s\n", rows, qPrintable(server));

    // Publishing against a raw COPY of the same rows.
    auto start = std::chrono::steady_clock::now();
    const ServerCubeEntry entry = publishToServer(big, server, QStringLiteral("Bench"), true);
    const double publish = secondsSince(start);
    auto pg = PgConnection::open(server);
    const auto cube = CubeData::load(big);
    QByteArray text;
    text.reserve(static_cast<qsizetype>(rows) * 40);
    for (int r = 0; r < rows; ++r) {
        for (size_t h = 0; h < cube->hierarchies.size(); ++h) text += QByteArray::number(cube->factMembers[h][r]) + '\t';
        text += QByteArray::number(cube->factValues[0][r], 'g', 17) + '\t' + QByteArray::number(cube->factValues[1][r], 'g', 17) + '\n';
    }
    pg->command("DROP TABLE IF EXISTS bench_raw", QStringLiteral("raw"));
    pg->command("CREATE TABLE bench_raw(a int4, b int4, c int4, amount float8, units float8)", QStringLiteral("raw"));
    start = std::chrono::steady_clock::now();
    pg->copyIn("COPY bench_raw FROM STDIN", text, QStringLiteral("raw"));
    const double copy = secondsSince(start);
    pg->command("DROP TABLE bench_raw", QStringLiteral("raw"));
    std::printf("publish %.3f s, raw COPY %.3f s: publish speed = %.2f x COPY (target >= 0.5)\n", publish, copy, copy / publish);

    // The upper-level grid: level 2 by level 2.
    const QByteArray facts = "vantrel.cube_" + QByteArray::number(entry.id) + "_facts";
    const QByteArray h0 = "vantrel.cube_" + QByteArray::number(entry.id) + "_h0", h1 = "vantrel.cube_" + QByteArray::number(entry.id) + "_h1";
    pg->command("SET max_parallel_workers_per_gather = 2", QStringLiteral("settings"));
    const double upperRef = timeSql(*pg, "SELECT a.r1, b.r1, sum(f.m0) FROM " + facts + " f JOIN " + h0 + " a ON a.member = f.h0 JOIN " + h1 +
                                             " b ON b.member = f.h1 GROUP BY 1, 2");
    double upperTotal = 0;
    const double upper = readGrid(server, atDepth(*cube, 0, 1), atDepth(*cube, 1, 1), upperTotal);
    std::printf("upper 100 x 100 grid: first read %.3f s, GROUP BY %.3f s: %.2f x (target <= 0.5); grid total %.2f\n", upper, upperRef,
                upper / upperRef, upperTotal);

    // The leaf grid: the first 100 leaves by the first 100 leaves.
    std::vector<int> rowsLeaf = atDepth(*cube, 0, 2), colsLeaf = atDepth(*cube, 1, 2);
    rowsLeaf.resize(100);
    colsLeaf.resize(100);
    QByteArray inRows, inCols;
    for (int m : rowsLeaf) inRows += (inRows.isEmpty() ? "" : ",") + QByteArray::number(m);
    for (int m : colsLeaf) inCols += (inCols.isEmpty() ? "" : ",") + QByteArray::number(m);
    const double leafRef = timeSql(*pg, "SELECT f.h0, f.h1, sum(f.m0) FROM " + facts + " f WHERE f.h0 IN (" + inRows + ") AND f.h1 IN (" + inCols +
                                            ") GROUP BY 1, 2");
    double leafTotal = 0;
    const double leaf = readGrid(server, rowsLeaf, colsLeaf, leafTotal);
    std::printf("leaf 100 x 100 grid: first read %.3f s, GROUP BY %.3f s: %.2f x (target <= 1.5); grid total %.2f\n", leaf, leafRef,
                leaf / leafRef, leafTotal);

    // The same grids read just before write-back entries are committed.
    double unused = 0;
    const double upperBefore = readGrid(server, atDepth(*cube, 0, 1), atDepth(*cube, 1, 1), unused);
    const double leafBefore = readGrid(server, rowsLeaf, colsLeaf, unused);

    // A commit of 1,600 cells.
    Connection cn;
    cn.Open(QStringLiteral("Location=") + connectionValue(server) + QStringLiteral(";Provider=MSOLAP.2;User ID=bench;Initial Catalog=Bench"));
    cn.BeginTrans();
    const auto& a = cube->hierarchies[0].members;
    const auto& b = cube->hierarchies[1].members;
    auto uniqueName = [&](const char* dim, const std::vector<MemberData>& members, int m) {
        QStringList path;
        for (int x = m; x >= 0; x = members[x].parent) path.prepend(QLatin1Char('[') + members[x].name + QLatin1Char(']'));
        return QStringLiteral("[%1].").arg(QLatin1String(dim)) + path.join(QLatin1Char('.'));
    };
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 40; ++c)
            cn.Execute(QStringLiteral("UPDATE CUBE [Bench] SET (%1, %2, [Measures].[Amount]) = %3 USE_EQUAL_ALLOCATION")
                           .arg(uniqueName("DimA", a, rowsLeaf[r]), uniqueName("DimB", b, colsLeaf[c]))
                           .arg(r * 40 + c));
    start = std::chrono::steady_clock::now();
    cn.CommitTrans();
    const double commit = secondsSince(start);
    std::printf("commit of 1600 cells: %.3f s (target <= 0.5)\n", commit);

    // Committed entries do not slow reading: the rest of the entries on random leaf cells, in
    // commits of a thousand, then the two grids again.
    std::mt19937 pick(7);
    std::uniform_int_distribution<int> leafA(0, static_cast<int>(atDepth(*cube, 0, 2).size()) - 1);
    const std::vector<int> leavesA = atDepth(*cube, 0, 2), leavesB = atDepth(*cube, 1, 2);
    for (int written = 1600; written < entries;) {
        cn.BeginTrans();
        for (int i = 0; i < 1000 && written < entries; ++i, ++written)
            cn.Execute(QStringLiteral("UPDATE CUBE [Bench] SET (%1, %2, [Measures].[Amount]) = %3 USE_EQUAL_ALLOCATION")
                           .arg(uniqueName("DimA", a, leavesA[leafA(pick)]), uniqueName("DimB", b, leavesB[leafA(pick) % leavesB.size()]))
                           .arg(written));
        cn.CommitTrans();
    }
    const double upperAfter = readGrid(server, atDepth(*cube, 0, 1), atDepth(*cube, 1, 1), unused);
    const double leafAfter = readGrid(server, rowsLeaf, colsLeaf, unused);
    std::printf("upper grid after %d committed entries: %.3f s, before them %.3f s: %.2f x (target <= 1.2)\n", std::max(entries, 1600),
                upperAfter, upperBefore, upperAfter / upperBefore);
    std::printf("leaf grid after %d committed entries: %.3f s, before them %.3f s: %.2f x (target <= 1.2)\n", std::max(entries, 1600), leafAfter,
                leafBefore, leafAfter / leafBefore);
    removeFromServer(server, QStringLiteral("Bench"), QStringLiteral("Bench"));
    return 0;
}
