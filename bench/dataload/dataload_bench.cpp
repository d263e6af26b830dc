// Loading a delimited file into a cube: a file of five dimension fields and two measures, all of
// whose members the cube has, loaded through the wizard's line loop (parse, resolve, write "Fact"
// in append mode in one transaction, commit), then the local cube rebuilt; and, in the same run,
// the same lines loaded with the sqlite3 shell's .import into a table of the same columns. Run at
// 100,000 and at 1,000,000 lines. Prints the times, the rates, their ratio, the growth from the
// small file to the large one and the peak memory after each size.
//
// Usage: dataload_bench [--quick] [lines...]   (default 100000 1000000; with --quick 2000 4000,
// bench/quick.h)

#include "bench/quick.h"
#include "delimited_text.h"
#include "fact_writer.h"
#include "line_loader.h"
#include "line_parser.h"

#include "cubebuild/cub_file.h"
#include "model/cube.h"
#include "model/testing/model_builders.h"
#include "olap/k_connection.h"
#include "olap/k_metadata.h"
#include "olap/k_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

namespace {

using namespace vt;
using namespace vt::dataimport;

// Indexed by dimension from 0. makeModel creates exactly these members and writeInput draws only
// from them, so each line resolves.
const int kMembers[5] = {40, 120, 250, 24, 12};  // members per dimension: the model's size

// The dimension counts from 1 and the member from 0: memberName(0, 5) is "D1 member 5". The names
// hold no comma or quote, so they go into the file unquoted.
QString memberName(int dim, int i) { return QStringLiteral("D%1 member %2").arg(dim + 1).arg(i); }

CubeRef makeModel() {
    std::vector<modeltest::FlatDimension> dimensions{
        {QStringLiteral("Measures"), DIMENSION_TYPE_MEASURES, {QStringLiteral("M1"), QStringLiteral("M2")}}};
    for (int d = 0; d < 5; ++d) {
        QStringList names;
        for (int i = 0; i < kMembers[d]; ++i) names << memberName(d, i);
        dimensions.push_back({QStringLiteral("D%1").arg(d + 1), DIMENSION_TYPE_CATEGORY, names});
    }
    return modeltest::flatCube(QStringLiteral("Bench"), dimensions);
}

// Writes the same rows to two files. Only the first gets the header line, because .import into an
// existing table would take a header as a row of data.
void writeInput(const QString& path, const QString& bare, int lines) {
    // The fixed seed gives the same rows on each run, and a larger file begins with the rows of a
    // smaller one.
    std::mt19937 rng(12345);
    QFile f(path), g(bare);
    f.open(QIODevice::WriteOnly);
    g.open(QIODevice::WriteOnly);
    f.write("D1,D2,D3,D4,D5,M1,M2\r\n");
    QByteArray chunk;
    for (int i = 0; i < lines; ++i) {
        for (int d = 0; d < 5; ++d) {
            chunk += memberName(d, static_cast<int>(rng() % kMembers[d])).toUtf8();
            chunk += ',';
        }
        // M1 runs from 0 to 2499.75 in quarters: a draw of 4321 gives 1080.25. That is at most six
        // significant digits, the default precision of QByteArray::number, so nothing is rounded.
        // M2 cycles through 0 to 96.
        chunk += QByteArray::number(static_cast<int>(rng() % 10000) / 4.0) + ',' + QByteArray::number(i % 97) + "\r\n";
        // Written out in pieces of about 1 MiB, so that the generator does not hold a whole file
        // in memory and raise the peak that peakKb reports.
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            g.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
    g.write(chunk);
}

// VmHWM is the highest resident size the process has reached and does not fall again, so a later
// size's figure includes the earlier runs. Sizes should therefore go from small to large. Gives 0
// if the line is not found.
long peakKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// Times are in seconds and the peak in kB. parse comes from a separate pass over the file, not
// from inside the engine's time.
struct Result {
    double engine = 0, parse = 0, shell = 0, rebuild = 0;
    long peak = 0;
    int64_t loaded = 0;
    bool shellDone = false;  // the sqlite3 shell imported the file
};

Result runOnce(const QString& folder, int lines) {
    Result r;
    const QString vtf = folder + QStringLiteral("/Bench.vtf"), cub = folder + QStringLiteral("/Bench.cub");
    // Both sizes use the same paths, so the previous size's database and cube are removed to start
    // from an empty one.
    QFile::remove(vtf);
    QFile::remove(cub);
    CubeRef cube = makeModel();
    {
        cubFile b;
        b.setTheCube(cube);
        b.setTheMDB(vtf);
        b.setTheCub(cub);
        b.setTheProvider(QStringLiteral("MSOLAP.2"));
        if (b.execute(CREATE_MDB | INITIALIZE_FACT | MAKE_CUB) != cuberrorsuccess)
            std::fprintf(stderr, "build failed: %s\n", qPrintable(b.lastError()));
    }
    const QString input = folder + QStringLiteral("/input.csv"), bare = folder + QStringLiteral("/bare.csv");
    // Runs before any timer starts, so generating the input counts in none of the figures.
    writeInput(input, bare, lines);

    RelationList rules;
    QStringList fields;
    for (const char* n : {"D1", "D2", "D3", "D4", "D5", "M1", "M2"}) {
        fields << QString::fromLatin1(n);
        rules.push_back({QString::fromLatin1(n), QString::fromLatin1(n), kLoadInto, QString()});
    }
    {
        // The connection and session live in this block only, so they leave scope before the
        // rebuild writes the same cube file again.
        auto cn = std::make_shared<olap::KConnection>();
        cn->openLocalCube(cn->providers().item(1)->name(), cub);
        const olap::KSessionRef session = cn->catalogs().item(0)->cubes().item(0)->session();
        {
            // The reading and parsing alone, for the split of the engine's time.
            QElapsedTimer p;
            p.start();
            const LineParser parser(rules, fields, QStringLiteral(","), QStringLiteral("\""), false, cube, session);
            DelimitedReader reader(input, QStringLiteral("\""));
            reader.open();
            QString line, why;
            DataInfo d;
            // Passes over the header line, which is not data. The loop after it throws the parsed
            // values away, so this pass adds nothing to the fact table.
            reader.next(line);
            while (reader.next(line)) parser.GetDataInfo(line, d, why);
            r.parse = p.nsecsElapsed() / 1e9;
        }
        QElapsedTimer t;
        t.start();
        // A new parser is built inside the timed part, as in the pass above, so both times include
        // its construction.
        const LineParser parser(rules, fields, QStringLiteral(","), QStringLiteral("\""), false, cube, session);
        FactWriter fact;
        if (!fact.open(vtf)) std::fprintf(stderr, "open failed: %s\n", qPrintable(fact.error()));
        LineLoader::Settings s;
        s.inputPath = input;
        s.qualifier = QStringLiteral("\"");
        s.mode = LoadMode::Append;
        LineLoader loader(s);
        const auto outcome = loader.run(parser, fact);
        // The commit and close are part of the engine's time, since the shell's time also runs
        // until its rows are stored.
        fact.commit();
        fact.close();
        r.engine = t.nsecsElapsed() / 1e9;
        r.loaded = outcome.loaded;
    }
    // Read before the rebuild, which therefore does not count towards this size, though the
    // rebuild of an earlier size does.
    r.peak = peakKb();
    {
        QElapsedTimer t;
        t.start();
        cubFile b;
        b.setTheCube(cube);
        b.setTheMDB(vtf);
        b.setTheCub(cub);
        b.setTheProvider(QStringLiteral("MSOLAP.2"));
        b.execute(CREATE_MDB | MAKE_CUB | CREATE_DATA_ENTRY_TABLE | RETAIN_DATA);
        r.rebuild = t.nsecsElapsed() / 1e9;
    }
    {
        const QString db = folder + QStringLiteral("/shell.db");
        // A table left by the previous size would make CREATE TABLE fail and mix the old rows with
        // the new.
        QFile::remove(db);
        QProcess p;
        p.start(QStringLiteral("sqlite3"),
                {db, QStringLiteral("CREATE TABLE Fact(D1 TEXT, D2 TEXT, D3 TEXT, D4 TEXT, D5 TEXT, M1 DOUBLE, M2 DOUBLE)")});
        // Creating the table is kept out of the timing. The -1 waits without limit, where the
        // default would give up after 30 seconds, too short for a large import.
        p.waitForFinished(-1);
        QElapsedTimer t;
        t.start();
        // The shell carries out its arguments in order, so csv mode has to come before the import.
        // The time includes starting the process.
        p.start(QStringLiteral("sqlite3"), {db, QStringLiteral(".mode csv"), QStringLiteral(".import ") + bare + QStringLiteral(" Fact")});
        p.waitForFinished(-1);
        r.shell = t.nsecsElapsed() / 1e9;
        // The exit code means something only after a normal exit, so both are tested.
        r.shellDone = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!r.shellDone) std::fprintf(stderr, "sqlite3: %s\n", p.readAllStandardError().constData());
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before the loop that reads the remaining arguments as line counts.
    const bool quick = bench::takeQuick(argc, argv);
    QCoreApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(QByteArray(argv[i]).toInt());
    // Sizes given on the command line win over the quick ones.
    if (sizes.empty()) sizes = quick ? std::vector<int>{2000, 4000} : std::vector<int>{100000, 1000000};
    bench::Check check;
    // Shared by all sizes and deleted with its files when main returns.
    QTemporaryDir dir;
    std::vector<Result> results;
    for (int n : sizes) {
        const Result r = runOnce(dir.path(), n);
        results.push_back(r);
        // The ratio is shell time over engine time, so above 1 the engine is faster: 3 s against 2
        // s prints 1.50.
        std::printf("%9d lines: engine %7.2f s (of which reading and parsing %.2f s; %8.0f lines/s, %lld loaded)  sqlite3 .import %6.2f s (%8.0f lines/s)  "
                    "ratio %.2f  rebuild %6.2f s  peak memory %ld kB\n",
                    n, r.engine, r.parse, n / r.engine, static_cast<long long>(r.loaded), r.shell, n / r.shell, r.shell / r.engine,
                    r.rebuild, r.peak);
        std::fflush(stdout);
        check.count("lines loaded", r.loaded, n);
        check.that("the sqlite3 shell imported the lines", r.shellDone);
        for (double seconds : {r.engine, r.parse, r.rebuild, r.shell}) check.figure("seconds", seconds);
    }
    // Compares the last size with the first. From 100000 to 1000000 lines, a time growth near 10
    // means a steady cost per line, and more means the cost rises with size.
    if (results.size() >= 2) {
        const double sizeGrowth = double(sizes.back()) / sizes.front();
        std::printf("growth %dx lines: engine time x%.2f, rebuild time x%.2f\n", static_cast<int>(sizeGrowth),
                    results.back().engine / results.front().engine, results.back().rebuild / results.front().rebuild);
    }
    return check.exitCode();
}
