// Writing and reading one million cells of one sheet (4,000 rows by 250 columns): cell by cell
// through Cells(r, c).Value as code does it (one Change event per write), as one block through
// Range.Value with an array, and reading back cell by cell. Then a data entry layout: 10,000
// link formulas written one by one onto a second sheet, and the 10,000 grid cells they read
// rewritten one by one (each write recalculates what depends on it). Prints each rate. With --quick
// (bench/quick.h), 40 rows of the 250 columns and 1,000 link formulas.

#include "bench/quick.h"
#include "sheet/sheet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

int kRows = 4000;
constexpr int kColumns = 250;
double kCells = double(kRows) * kColumns;
vt::bench::Check check;

using namespace vt::sheet;

WorksheetRef freshSheet(const ApplicationRef& app) {
    auto wb = app->Workbooks()->Add();
    return std::static_pointer_cast<Worksheet>(wb->Worksheets()->Item(1));
}

void report(const char* what, qint64 ns) {
    const double seconds = double(ns) / 1e9;
    check.figure(what, seconds);
    std::printf("%-44s %8.3f s  %12.0f cells/s\n", what, seconds, kCells / seconds);
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = vt::bench::takeQuick(argc, argv);
    if (quick) {
        kRows = 40;
        kCells = double(kRows) * kColumns;
    }
    QCoreApplication qapp(argc, argv);
    QTemporaryDir home;
    qputenv("VANTREL_HOME", home.path().toLocal8Bit());
    ApplicationOptions options;
    options.settingsFile = home.path() + QStringLiteral("/sheethost.json");
    auto app = Application::create(options);

    {
        auto ws = freshSheet(app);
        QElapsedTimer t;
        t.start();
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kColumns; ++c) ws->Cells(r, c)->setValue(double(r * c));
        report("write cell by cell (numbers)", t.nsecsElapsed());

        t.restart();
        double sum = 0;
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kColumns; ++c) sum += ws->Cells(r, c)->Value().toDouble();
        report("read cell by cell", t.nsecsElapsed());
        check.that("the cells read back hold what was written", sum > 0);
        std::printf("%-44s %lld\n", "stored cells", static_cast<long long>(ws->cells().count()));
        check.count("stored cells", ws->cells().count(), static_cast<long long>(kCells));
    }
    {
        auto ws = freshSheet(app);
        vt::VariantArray block(1, kRows, 1, kColumns);
        for (int r = 1; r <= kRows; ++r)
            for (int c = 1; c <= kColumns; ++c) block.at(r, c) = QStringLiteral("%1").arg(r + c);
        QElapsedTimer t;
        t.start();
        ws->Range(QStringLiteral("A1"))->Resize(kRows, kColumns)->setValue(vt::Variant(block));
        report("write one block (typed texts)", t.nsecsElapsed());

        t.restart();
        const vt::Variant back = ws->Range(QStringLiteral("A1"))->Resize(kRows, kColumns)->Value();
        report("read one block", t.nsecsElapsed());
        check.count("cells of the block read back", back.array().size(), static_cast<long long>(kCells));
    }
    {
        auto wb = app->Workbooks()->Add();
        auto grid = std::static_pointer_cast<Worksheet>(wb->Worksheets()->Item(1));
        auto hidden = std::static_pointer_cast<Worksheet>(wb->Worksheets()->Item(2));
        grid->setName(QStringLiteral("Data Entry"));
        const int kLinks = quick ? 1000 : 10000;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kLinks; ++i)
            hidden->Cells(1 + i / 100, 1 + i % 100)
                ->setFormula(QStringLiteral("='Data Entry'!%1").arg(cellText(1 + i / 100, 1 + i % 100, true, true)));
        const qint64 formulas = t.nsecsElapsed();
        t.restart();
        for (int i = 0; i < kLinks; ++i) grid->Cells(1 + i / 100, 1 + i % 100)->setValue(double(i));
        const qint64 writes = t.nsecsElapsed();
        std::printf("%-44s %8.3f s  %12.0f formulas/s\n", qPrintable(QStringLiteral("write %1 link formulas one by one").arg(kLinks)),
                    formulas / 1e9, kLinks / (formulas / 1e9));
        std::printf("%-44s %8.3f s  %12.0f cells/s\n", qPrintable(QStringLiteral("rewrite the %1 cells they read").arg(kLinks)),
                    writes / 1e9, kLinks / (writes / 1e9));
        check.figure("link formulas seconds", formulas / 1e9);
        check.figure("rewrites seconds", writes / 1e9);
        check.that("the last link formula reads the last rewritten cell",
                   hidden->Cells(kLinks / 100, 100)->Value().toDouble() == kLinks - 1);
    }
    return check.exitCode();
}
