// Reading a 100 x 100 grid of cells through the evaluator from a cube of 1M fact rows: stored
// values, a calculated measure and a cell calculation, through the store library's results and
// the ADO MD cell sets.
//
// The cube has three dimensions of three levels (10 x 10 x 10 members each) and two measures. The
// grid is the middle level of the first dimension (rows) by the middle level of the second
// (columns) on the first top member of the third; then a grid whose rows nest drill-downs of two
// dimensions over their three levels, by columns of three levels of the third. Each grid is read twice: the first reading builds
// the aggregates the cells need, the second finds them in place.
//
// Run: build-release/bench/olap_eval/olap_eval_bench [folder]
// With --quick (bench/quick.h), 5,000 fact rows and the first 20 x 20 cells of each grid read.

#include "bench/quick.h"
#include "olap/adomd_cellset.h"
#include "olap/ado_connection.h"
#include "olap/k_command.h"
#include "olap/k_connection.h"
#include "olap/k_session.h"
#include "olap/sqlite_db.h"
#include "registry/seed.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

using namespace vt;
using namespace vt::olap;

namespace {

// Neither this nor kRead is const, because main lowers both for --quick before any other function
// reads them. The fact query counts i from 0 to kRows - 1, so the table gets exactly kRows rows.
int kRows = 1000000;
int kRead = 100;  // the rows and columns of each grid read
const char* const kDims[] = {"DimA", "DimB", "DimC"};

// Wall time in milliseconds from a clock that never steps back; main divides it by 1000 where it
// prints seconds.
double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Member tables of 1000 leaves each ("A3_7_1" below "A3_7" below "A3") and the facts, all made
// by SQL in the database itself.
void createFactDatabase(const QString& path) {
    // A folder given on the command line may still hold the database of an earlier run, and CREATE
    // TABLE would fail on tables that already exist.
    QFile::remove(path);
    SqliteDb db;
    if (!db.open(path, SqliteDb::Mode::ReadWriteCreate)) qFatal("cannot create %s", qPrintable(path));
    // One transaction covers the tables and all the rows, so SQLite does not commit to disk after
    // each statement.
    db.exec("BEGIN", "bench");
    for (const char* dim : kDims) {
        // The dimension's last letter starts its member codes: "DimA" gives "A".
        const QString p = QString::fromLatin1(dim).right(1);
        // Integer division splits the row number i (0 to 999) into its digits: i = 371 gives 'A3',
        // 'A3_7' and 'A3_7_1', each used as both code and name, with i itself as the order. In "%
        // 10" the space matters: QString::arg would take "%10" for a place marker.
        const QString sql = QStringLiteral(
            "CREATE TABLE \"%1H\"(\"L1_Code\" TEXT, \"L1_Name\" TEXT, \"L2_Code\" TEXT, \"L2_Name\" TEXT, "
            "\"L3_Code\" TEXT, \"L3_Name\" TEXT, \"Order\" INTEGER);"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
            "INSERT INTO \"%1H\" SELECT '%2' || (i / 100), '%2' || (i / 100), '%2' || (i / 100) || '_' || (i / 10 % 10), "
            "'%2' || (i / 100) || '_' || (i / 10 % 10), '%2' || (i / 100) || '_' || (i / 10 % 10) || '_' || (i % 10), "
            "'%2' || (i / 100) || '_' || (i / 10 % 10) || '_' || (i % 10), i FROM n;")
                                .arg(QLatin1String(dim), p);
        db.exec(sql.toUtf8().constData(), "bench");
    }
    // Builds the SQL expression for a leaf code from a number between 0 and 999, splitting it into
    // digits as the member tables do, so that each fact finds its row there. The seed is repeated
    // three times in the text, once for each digit.
    auto leaf = [](const char* p, const char* seed) {
        return QStringLiteral("'%1' || ((%2) / 100) || '_' || ((%2) / 10 % 10) || '_' || ((%2) % 10)").arg(QLatin1String(p), QLatin1String(seed));
    };
    // The facts come from arithmetic on i, so each run loads the same ones. 7919 and 613 share no
    // factor with 1000: every 1000 rows pass through all DimA leaves while DimB stays on one leaf,
    // and a million rows meet each pair of DimA and DimB leaves once. Row 1234 becomes A0_4_6,
    // B6_1_3, C8_3_9 with amount 586.5 and units 70; every seventh row has null units.
    const QString facts =
        QStringLiteral(
            "CREATE TABLE \"Fact\"(\"DimA\" TEXT, \"DimB\" TEXT, \"DimC\" TEXT, \"Amount\" DOUBLE, \"Units\" DOUBLE);"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO \"Fact\" SELECT %2, %3, %4, (i * 104729) % 1000 + 0.5, CASE WHEN i % 7 = 0 THEN NULL ELSE i % 97 END FROM n;")
            .arg(kRows - 1)
            .arg(leaf("A", "(i * 7919) % 1000"), leaf("B", "(i / 1000 * 613) % 1000"), leaf("C", "(i / 31 * 17 + i / 7) % 1000"));
    db.exec(facts.toUtf8().constData(), "bench");
    db.exec("COMMIT", "bench");
}

// Declares the levels L1 to L3 of each dimension, then the measures. Each dimension's text ends in
// a comma, so the measures must follow it directly.
QString createCube() {
    QString s = QStringLiteral("CREATE CUBE [Bench] (\r\n");
    for (const char* dim : kDims) {
        s += QStringLiteral("DIMENSION [%1] OPTIONS (ALLOWSIBLINGSWITHSAMENAME), \r\n").arg(QLatin1String(dim));
        for (int l = 1; l <= 3; ++l)
            s += QStringLiteral("      LEVEL [L%1] OPTIONS (SORTBYPROPERTY [Order]) HIDE_MEMBER_IF PARENT_NAME ROOT_MEMBER_IF "
                                "ROOT_IF_PARENT_IS_BLANK, \r\n         PROPERTY [Order] CAPTION [Order],\r\n")
                     .arg(l);
    }
    // Margin is calculated from the two loaded measures. Growth is declared as a measure but
    // loaded only with NULL by insertInto; its values come from the cell calculation, the amount
    // of a DimB member minus that of the member before it.
    s += QStringLiteral(
        "MEASURE [Amount] FUNCTION SUM FORMAT '#.#' TYPE DBTYPE_R8, \r\n"
        "MEASURE [Units] FUNCTION SUM FORMAT '#.#' TYPE DBTYPE_R8, \r\n"
        "MEASURE [Growth] FUNCTION SUM FORMAT '#.#' TYPE DBTYPE_R8, \r\n"
        "COMMAND (CREATE MEMBER [Bench].[Measures].[Margin] AS '[Measures].[Amount] - [Measures].[Units] * 0.5'), \r\n"
        "COMMAND (CREATE CELL CALCULATION [Bench].[Growth] FOR '({[Measures].[Growth]})' AS "
        "'([DimB].CurrentMember, [Measures].[Amount]) - ([DimB].CurrentMember.Lag(1),[Measures].[Amount])'))");
    return s;
}

// The target columns and the selected ones are matched by position, so both lists are built in the
// same loop and must keep the same order. Each dimension joins on its leaf code, the only code a
// fact row holds. The final chop(7) removes the last " AND \r\n", which is seven characters long.
QString insertInto() {
    QString cols, select, where;
    for (const char* d : kDims) {
        const QString dim = QLatin1String(d);
        for (int l = 1; l <= 3; ++l) {
            cols += QStringLiteral("   [%1].[L%2].KEY, \r\n   [%1].[L%2].NAME, \r\n   [%1].[L%2].[Order],\r\n").arg(dim).arg(l);
            select += QStringLiteral("   [%1H].[L%2_Code],\r\n   [%1H].[L%2_Name],\r\n   [%1H].[Order],\r\n").arg(dim).arg(l);
        }
        where += QStringLiteral("   [%1H].[L3_Code]=[Fact].[%1] AND \r\n").arg(dim);
    }
    where.chop(7);
    return QStringLiteral("INSERT INTO [Bench] (\r\n") + cols +
           QStringLiteral("   [Measures].[Amount], \r\n   [Measures].[Units], \r\n   [Measures].[Growth])\r\nSELECT \r\n") + select +
           QStringLiteral("   [Fact].[Amount],\r\n   [Fact].[Units],\r\n   NULL\r\nFROM \r\n   [DimAH],[DimBH],[DimCH],[Fact]\r\nWHERE \r\n") +
           where;
}

// Levels are counted from 0 here, so item 1 is the level named L2.
KMemberSetRef middleLevel(const KSessionRef& s, const char* dim) {
    return s->dimensions().item(QString::fromLatin1(dim))->defaultHierarchy()->levels().item(1)->members();
}

// The level is counted from 0: 0 is L1, the top, and 2 is L3, the leaves.
KMemberSetRef levelMembers(const KSessionRef& s, const char* dim, int level) {
    return s->dimensions().item(QString::fromLatin1(dim))->defaultHierarchy()->levels().item(level)->members();
}

// A drill-down over three levels: the first top member, its first child, and `leaves` leaves below
// that child.
KMemberSetRef drillDown(const KSessionRef& s, const char* dim, int leaves) {
    // Eight leaves make a set of ten members. More than ten leaves would run past the first child,
    // which has only ten.
    auto set = s->newMemberSet();
    set->add(levelMembers(s, dim, 0)->item(0));
    set->add(levelMembers(s, dim, 1)->item(0));
    for (int i = 0; i < leaves; ++i) set->add(levelMembers(s, dim, 2)->item(i));
    return set;
}

// 100 members of three levels: the ten top members, the ten children of the first, and eighty
// leaves below those children, in hierarchy order.
KMemberSetRef mixedLevels(const KSessionRef& s, const char* dim) {
    // Only the first eight children bring their leaves, which makes 10 + 10 + 80 = 100 members.
    // Leaf k of child j is item j * 10 + k of the leaf level, so j = 3 and k = 4 pick item 34;
    // this relies on the level listing its members in the order of the member tables.
    auto set = s->newMemberSet();
    for (int i = 0; i < 10; ++i) set->add(levelMembers(s, dim, 0)->item(i));
    for (int j = 0; j < 10; ++j) {
        set->add(levelMembers(s, dim, 1)->item(j));
        if (j < 8)
            for (int k = 0; k < 10; ++k) set->add(levelMembers(s, dim, 2)->item(j * 10 + k));
    }
    return set;
}

// Milliseconds of the first and the second pass over the same cells, and the cells that held a
// number. The count starts again with each pass, so it is that of the second.
struct Reading {
    double cold = 0, warm = 0;
    int numbers = 0;
};

// Gathers the outcome of every grid; main turns it into the exit code.
bench::Check check;

// Every figure of a grid's two readings came out, and the grid holds numbers.
void checkReadings(const Reading& k, const Reading& a) {
    for (double ms : {k.cold, k.warm, a.cold, a.warm}) check.figure("milliseconds", ms);
    check.that("the grid read from the results holds numbers", k.numbers > 0);
    check.that("the grid read from the cell set holds numbers", a.numbers > 0);
}

// Times the same loop twice, writing first to cold and then to warm. The command must be prepared
// by the caller, and the calls to result() and cells() are made for each cell, so their cost is
// part of the figure.
Reading readResult(const KCommandRef& cmd) {
    Reading r;
    for (double* ms : {&r.cold, &r.warm}) {
        r.numbers = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int row = 0; row < kRead; ++row)
            for (int col = 0; col < kRead; ++col) {
                int status = 0;
                Variant value;
                cmd->result()->cells().getValue(row, col, status, value);
                r.numbers += status == 0;
            }
        *ms = msSince(start);
    }
    return r;
}

// Reads the same grid through a connection of its own. Opening the connection and the cell set
// comes before the clock starts, so the times cover only the cells. Item takes the column first,
// the reverse of getValue in readResult.
Reading readCellset(const QString& query, const QString& cubePath) {
    auto cn = std::make_shared<Connection>();
    cn->Open(QStringLiteral("Provider=MSOLAP.2;Data Source=%1").arg(cubePath));
    Cellset cs;
    cs.Open(query, cn);
    Reading r;
    for (double* ms : {&r.cold, &r.warm}) {
        r.numbers = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int row = 0; row < kRead; ++row)
            for (int col = 0; col < kRead; ++col) r.numbers += !cs.Item(col, row)->Value().isNull();
        *ms = msSince(start);
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before anything that uses the two sizes, and before argv[1] is read as the folder.
    if (bench::takeQuick(argc, argv)) {
        kRows = 5000;
        kRead = 20;
    }
    QCoreApplication app(argc, argv);
    // Deleted with its contents when main ends; a folder named on the command line keeps the
    // database and the cube.
    QTemporaryDir tmp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    QDir().mkpath(folder + QStringLiteral("/home"));
    qputenv("VANTREL_HOME", (folder + QStringLiteral("/home")).toLocal8Bit());

    const QString database = QDir(folder).filePath(QStringLiteral("Bench.VTF"));
    const QString cubePath = QDir(folder).filePath(QStringLiteral("Bench.CUB"));
    auto start = std::chrono::steady_clock::now();
    createFactDatabase(database);
    // The cube build names its source only as the DSN "Vantrel", so this entry, which leads to the
    // database file, has to exist before the connection opens.
    reg::seedKey(reg::Root::LocalMachine, QStringLiteral("Software\\ODBC\\ODBC.INI\\Vantrel"),
                 {reg::SeedValue::text(QStringLiteral("DBQ"), database)});
    QString statement = createCube();
    // The statement is placed between double quotes in the connection string, where a quote inside
    // it has to be doubled. The INSERT INTO text is placed there without quotes and stays as it
    // is.
    statement.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    {
        // The block ends this connection's life before the finished cube is opened for reading.
        // Passing the three texts to a single arg() call keeps a "%1" in the folder's path from
        // being taken for a marker.
        Connection cn;
        cn.Open(QStringLiteral("PROVIDER=MSOLAP.2;DATA SOURCE=%1;SOURCE_DSN=Vantrel;\r\nCREATECUBE = \"%2\";\r\nINSERTINTO = %3;")
                    .arg(cubePath, statement, insertInto()));
        cn.Close();
    }
    std::printf("%d fact rows: database and cube built in %.1f s\n", kRows, msSince(start) / 1000);

    auto kc = std::make_shared<KConnection>();
    kc->openLocalCube(QStringLiteral("MSOLAP.2"), cubePath);
    const KSessionRef s = kc->catalogs().item(0)->cubes().item(0)->session();
    std::printf("grid of 100 x 100 cells: [DimA].[L2] rows by [DimB].[L2] columns on the first member of [DimC]\n");
    for (const char* measure : {"Amount", "Margin", "Growth"}) {
        // A new command for each measure, all on the one session. The measure goes to axis 0, the
        // columns to axis 1 and the rows to axis 2; DimC is not placed.
        auto cmd = std::make_shared<KCommand>();
        cmd->setSession(s);
        auto m = s->newMemberSet();
        m->add(s->memberByName(QStringLiteral("[Measures].[%1]").arg(QLatin1String(measure))));
        cmd->moveDimension(QStringLiteral("[Measures]"), 0, 0, m);
        cmd->moveDimension(QStringLiteral("[DimA]"), 2, 0, middleLevel(s, "DimA"));
        cmd->moveDimension(QStringLiteral("[DimB]"), 1, 0, middleLevel(s, "DimB"));
        cmd->prepare();
        // The std::string makes this compare the text; two plain char pointers would be compared
        // by address. The labels are padded to one width to keep the printed columns aligned.
        const char* what = measure == std::string("Amount") ? "stored measure      " : measure == std::string("Margin")
                                                                                         ? "calculated measure  "
                                                                                         : "cell calculation    ";
        const Reading k = readResult(cmd);
        // The query text comes from the same command, so both ways read the same grid.
        const Reading a = readCellset(cmd->queryText(), cubePath);
        std::printf("  %s results: first %7.1f ms, again %7.1f ms (%d numbers); cell set: first %7.1f ms, again %7.1f ms\n", what,
                    k.cold, k.warm, k.numbers, a.cold, a.warm);
        checkReadings(k, a);
    }

    std::printf("grid of 100 x 100 cells: rows [DimA] drill-down nesting [DimB] drill-down (10 members of three levels each), "
                "columns 100 members of three levels of [DimC]\n");
    for (const char* measure : {"Amount", "Margin"}) {
        auto cmd = std::make_shared<KCommand>();
        cmd->setSession(s);
        auto m = s->newMemberSet();
        m->add(s->memberByName(QStringLiteral("[Measures].[%1]").arg(QLatin1String(measure))));
        cmd->moveDimension(QStringLiteral("[Measures]"), 0, 0, m);
        // The third argument is the place within the axis: DimA is the outer dimension and DimB
        // the inner, giving 10 x 10 = 100 rows. With --quick the 20 rows read cover the first two
        // DimA members, and the 20 columns are the ten top members of DimC, one child and nine of
        // its leaves.
        cmd->moveDimension(QStringLiteral("[DimA]"), 2, 0, drillDown(s, "DimA", 8));
        cmd->moveDimension(QStringLiteral("[DimB]"), 2, 1, drillDown(s, "DimB", 8));
        cmd->moveDimension(QStringLiteral("[DimC]"), 1, 0, mixedLevels(s, "DimC"));
        cmd->prepare();
        const Reading k = readResult(cmd);
        const Reading a = readCellset(cmd->queryText(), cubePath);
        std::printf("  %s results: first %7.1f ms, again %7.1f ms (%d numbers); cell set: first %7.1f ms, again %7.1f ms\n",
                    measure == std::string("Amount") ? "stored measure      " : "calculated measure  ", k.cold, k.warm, k.numbers,
                    a.cold, a.warm);
        checkReadings(k, a);
    }
    return check.exitCode();
}
