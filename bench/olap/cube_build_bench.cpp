// Local cube builds against raw SQLite aggregation, and reading a grid of aggregate cells.
//
// For 100k and 1M fact rows over three dimensions of three levels (10 x 10 x 10 members each) and
// two measures, the program
//   - builds the cube through the provider's connection (members, fact query, cube file);
//   - runs, on the same fact database, the raw "INSERT INTO ... SELECT ... GROUP BY" that aggregates
//     the facts to each level (one statement per level: top, middle and leaf codes of all three
//     dimensions) in its best plan ("Fact" read first), and reports build time / leaf-level time;
//   - does both on the database as a user may have it (no indexes) and with the hierarchy tables
//     indexed on their join column, as the product makes them;
// then opens the 1M cube and reads a 100 x 100 grid of aggregate cells (middle level of the first
// dimension by middle level of the second, on the first top member of the third).
//
// Run: build-release/bench/olap/olap_cube_build_bench [folder]
// With --quick (bench/quick.h), 2,000 and 20,000 fact rows.

#include "bench/quick.h"
#include "olap/ado_connection.h"
#include "olap/cube_data.h"
#include "olap/sqlite_db.h"
#include "registry/seed.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <random>

using namespace vt;
using namespace vt::olap;

namespace {

constexpr int kFanOut = 10;  // members per parent on every level
const char* const kDims[] = {"DimA", "DimB", "DimC"};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

QString levelName(int l) { return QStringLiteral("L%1").arg(l + 1); }

void createFactDatabase(const QString& path, int rows) {
    QFile::remove(path);
    SqliteDb db;
    if (!db.open(path, SqliteDb::Mode::ReadWriteCreate)) qFatal("cannot create %s", qPrintable(path));
    db.exec("BEGIN", "bench");
    for (const char* dim : kDims) {
        const QString table = QString::fromLatin1(dim) + QStringLiteral("H");
        QString ddl = QStringLiteral("CREATE TABLE \"%1\"(").arg(table);
        for (int l = 0; l < 3; ++l)
            ddl += QStringLiteral("\"%1_Code\" TEXT COLLATE NOCASE, \"%1_Name\" TEXT COLLATE NOCASE, ").arg(levelName(l));
        ddl += QStringLiteral("\"Order\" SMALLINT)");
        db.exec(ddl.toUtf8().constData(), "bench");
        SqliteStatement ins;
        ins.prepare(db, QStringLiteral("INSERT INTO \"%1\" VALUES(?,?,?,?,?,?,?)").arg(table).toUtf8(), "bench");
        int order = 0;
        for (int a = 0; a < kFanOut; ++a)
            for (int b = 0; b < kFanOut; ++b)
                for (int c = 0; c < kFanOut; ++c) {
                    const QString k1 = QStringLiteral("%1%2").arg(QLatin1String(dim)).arg(a);
                    const QString k2 = k1 + QStringLiteral("_%1").arg(b);
                    const QString k3 = k2 + QStringLiteral("_%1").arg(c);
                    ins.reset();
                    ins.bind(1, k1);
                    ins.bind(2, k1);
                    ins.bind(3, k2);
                    ins.bind(4, k2);
                    ins.bind(5, k3);
                    ins.bind(6, k3);
                    ins.bind(7, qint64(++order));
                    ins.step("bench");
                }
    }
    db.exec("CREATE TABLE \"Fact\"(\"DimA\" TEXT COLLATE NOCASE, \"DimB\" TEXT COLLATE NOCASE, "
            "\"DimC\" TEXT COLLATE NOCASE, \"Amount\" DOUBLE, \"Units\" DOUBLE)",
            "bench");
    SqliteStatement fact;
    fact.prepare(db, "INSERT INTO \"Fact\" VALUES(?,?,?,?,?)", "bench");
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> digit(0, kFanOut - 1);
    std::uniform_real_distribution<double> value(0, 1000);
    for (int r = 0; r < rows; ++r) {
        fact.reset();
        for (int d = 0; d < 3; ++d)
            fact.bind(d + 1, QStringLiteral("%1%2_%3_%4").arg(QLatin1String(kDims[d])).arg(digit(rng)).arg(digit(rng)).arg(digit(rng)));
        fact.bind(4, value(rng));
        if (r % 7 == 0)
            fact.bindNull(5);
        else
            fact.bind(5, value(rng));
        fact.step("bench");
    }
    db.exec("COMMIT", "bench");
}

QString createCube() {
    QString s = QStringLiteral("CREATE CUBE [Bench] (\r\n\r\n");
    for (const char* dim : kDims) {
        s += QStringLiteral("DIMENSION [%1] OPTIONS (ALLOWSIBLINGSWITHSAMENAME), \r\n").arg(QLatin1String(dim));
        for (int l = 0; l < 3; ++l)
            s += QStringLiteral("      LEVEL [%1] OPTIONS (SORTBYPROPERTY [Order]) HIDE_MEMBER_IF PARENT_NAME ROOT_MEMBER_IF "
                                "ROOT_IF_PARENT_IS_BLANK, \r\n         PROPERTY [Order] CAPTION [Order],\r\n")
                     .arg(levelName(l));
    }
    s += QStringLiteral("\r\nMEASURE [Amount] FUNCTION SUM FORMAT '#.#' TYPE DBTYPE_R8, \r\n"
                        "MEASURE [Units] FUNCTION SUM FORMAT '#.#' TYPE DBTYPE_R8)");
    return s;
}

QString insertInto() {
    QString cols, select, where;
    for (const char* d : kDims) {
        const QString dim = QLatin1String(d);
        for (int l = 0; l < 3; ++l) {
            cols += QStringLiteral("   [%1].[%2].KEY, \r\n   [%1].[%2].NAME, \r\n   [%1].[%2].[Order],\r\n").arg(dim, levelName(l));
            select += QStringLiteral("   [%1H].[%2_Code],\r\n   [%1H].[%2_Name],\r\n   [%1H].[Order],\r\n").arg(dim, levelName(l));
        }
        cols += QStringLiteral("\r\n");
        select += QStringLiteral("\r\n");
        where += QStringLiteral("   [%1H].[L3_Code]=[Fact].[%1] AND \r\n").arg(dim);
    }
    cols += QStringLiteral("   [Measures].[Amount], \r\n   [Measures].[Units])");
    select += QStringLiteral("   [Fact].[Amount],\r\n   [Fact].[Units]");
    where.chop(7);
    return QStringLiteral("INSERT INTO [Bench] (\r\n") + cols + QStringLiteral("\r\n\r\nSELECT \r\n") + select +
           QStringLiteral("\r\n\r\nFROM \r\n   [DimAH],[DimBH],[DimCH],[Fact]\r\n\r\nWHERE \r\n") + where;
}

double buildCube(const QString& cubePath) {
    QString statement = createCube();
    statement.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    const QString cs = QStringLiteral("PROVIDER=MSOLAP.2;DATA SOURCE=%1;SOURCE_DSN=Vantrel;\r\n\r\nCREATECUBE = \"%2\";\r\n\r\n"
                                      "INSERTINTO = %3;")
                           .arg(cubePath, statement, insertInto());
    const auto start = std::chrono::steady_clock::now();
    Connection cn;
    cn.Open(cs, QString(), QString(), -1);
    cn.Close();
    return secondsSince(start);
}

// The raw aggregation: one INSERT INTO ... SELECT ... GROUP BY per level, all three dimensions at
// that level, in the best plan SQLite has for it: "Fact" read once, each row matched in the
// hierarchy tables (through their indexes, or the automatic ones SQLite makes when there are none).
// Returns the seconds of each statement.
std::vector<double> rawAggregation(const QString& database) {
    SqliteDb db;
    db.open(database, SqliteDb::Mode::ReadWriteCreate);
    std::vector<double> seconds;
    for (int l = 0; l < 3; ++l) {
        const QString table = QStringLiteral("agg_%1").arg(levelName(l));
        db.exec(QStringLiteral("DROP TABLE IF EXISTS %1; CREATE TABLE %1(a TEXT, b TEXT, c TEXT, amount DOUBLE, units DOUBLE)")
                    .arg(table)
                    .toUtf8()
                    .constData(),
                "bench");
        const QString sql =
            QStringLiteral("INSERT INTO %1 SELECT [DimAH].[%2_Code], [DimBH].[%2_Code], [DimCH].[%2_Code], "
                           "SUM([Fact].[Amount]), SUM([Fact].[Units]) FROM [Fact] CROSS JOIN [DimAH] CROSS JOIN [DimBH] "
                           "CROSS JOIN [DimCH] WHERE [DimAH].[L3_Code]=[Fact].[DimA] AND [DimBH].[L3_Code]=[Fact].[DimB] AND "
                           "[DimCH].[L3_Code]=[Fact].[DimC] GROUP BY 1, 2, 3")
                .arg(table, levelName(l));
        const auto start = std::chrono::steady_clock::now();
        db.exec(sql.toUtf8().constData(), "bench");
        seconds.push_back(secondsSince(start));
    }
    return seconds;
}

// Indexes the hierarchy tables on the column "Fact" joins, as the product's own fact databases are.
void indexHierarchyTables(const QString& database) {
    SqliteDb db;
    db.open(database, SqliteDb::Mode::ReadWriteCreate);
    for (const char* dim : kDims)
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"%1H_L3\" ON \"%1H\"(\"L3_Code\")").arg(QLatin1String(dim)).toUtf8().constData(),
                "bench");
}

bench::Check check;

void report(const char* what, int rows, double build, const std::vector<double>& raw) {
    check.figure("build seconds", build);
    for (double r : raw) check.figure("raw GROUP BY seconds", r);
    std::printf("%7d fact rows, %s: build %.3f s; raw GROUP BY (Fact read first) top %.3f s, middle %.3f s, leaf %.3f s; "
                "build / leaf GROUP BY = %.2f\n",
                rows, what, build, raw[0], raw[1], raw[2], build / raw[2]);
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = bench::takeQuick(argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    QDir().mkpath(folder + QStringLiteral("/home"));
    qputenv("VANTREL_HOME", (folder + QStringLiteral("/home")).toLocal8Bit());

    double buildSeconds[2] = {0, 0};
    const int sizes[2] = {quick ? 2000 : 100000, quick ? 20000 : 1000000};
    QString bigCube;
    for (int i = 0; i < 2; ++i) {
        const QString database = QDir(folder).filePath(QStringLiteral("Bench%1.VTF").arg(sizes[i]));
        const QString cube = QDir(folder).filePath(QStringLiteral("Bench%1.CUB").arg(sizes[i]));
        createFactDatabase(database, sizes[i]);
        reg::seedKey(reg::Root::LocalMachine, QStringLiteral("Software\\ODBC\\ODBC.INI\\Vantrel"),
                     {reg::SeedValue::text(QStringLiteral("DBQ"), database)});
        buildSeconds[i] = buildCube(cube);
        report("hierarchy tables without indexes", sizes[i], buildSeconds[i], rawAggregation(database));
        indexHierarchyTables(database);
        const double indexed = buildCube(cube);
        report("hierarchy tables indexed", sizes[i], indexed, rawAggregation(database));
        bigCube = cube;
    }
    std::printf("growth from %d to %d rows: %.2f times (linear: 10)\n", sizes[0], sizes[1], buildSeconds[1] / buildSeconds[0]);

    auto start = std::chrono::steady_clock::now();
    const auto cube = CubeData::load(bigCube);
    const double loadSeconds = secondsSince(start);
    const int a = cube->hierarchyIndex(0, 0), b = cube->hierarchyIndex(1, 0), c = cube->hierarchyIndex(2, 0);
    std::vector<int> rows, cols;
    for (int m = 0; m < static_cast<int>(cube->hierarchies[a].members.size()); ++m)
        if (cube->hierarchies[a].members[m].depth == 1) rows.push_back(m);
    for (int m = 0; m < static_cast<int>(cube->hierarchies[b].members.size()); ++m)
        if (cube->hierarchies[b].members[m].depth == 1) cols.push_back(m);
    const int slice = cube->hierarchies[c].roots.front();
    start = std::chrono::steady_clock::now();
    double total = 0;
    int cells = 0;
    for (int r : rows)
        for (int col : cols) {
            const CellMember coordinate[] = {{a, r}, {b, col}, {c, slice}};
            total += cube->value(coordinate, 0).value_or(0);
            ++cells;
        }
    const double gridSeconds = secondsSince(start);
    std::printf("%d-row cube: opened in %.3f s; %d aggregate cells (%zu x %zu) read in %.1f ms (sum %.0f)\n", sizes[1], loadSeconds,
                cells, rows.size(), cols.size(), gridSeconds * 1000, total);
    check.count("aggregate cells read", cells, kFanOut * kFanOut * kFanOut * kFanOut);
    check.figure("sum of the grid", total);
    check.figure("open seconds", loadSeconds);
    check.figure("grid seconds", gridSeconds);
    return check.exitCode();
}
