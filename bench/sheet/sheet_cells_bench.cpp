// Writing and reading one million cells of one sheet (4,000 rows by 250 columns): cell by cell
// through Cells(r, c).Value as code does it (one Change event per write), as one block through
// Range.Value with an array, and reading back cell by cell. Then a data entry layout: 10,000
// link formulas written one by one onto a second sheet, and the 10,000 grid cells they read
// rewritten one by one (each write recalculates what depends on it). Prints each rate.

#include "sheet/sheet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kRows = 4000;
constexpr int kColumns = 250;
constexpr double kCells = double(kRows) * kColumns;

using namespace vt::sheet;

WorksheetRef freshSheet(const ApplicationRef& app) {
    auto wb = app->Workbooks()->Add();
    return std::static_pointer_cast<Worksheet>(wb->Worksheets()->Item(1));
}

void report(const char* what, qint64 ns) {
    const double seconds = double(ns) / 1e9;
    std::printf("%-44s %8.3f s  %12.0f cells/s\n", what, seconds, kCells / seconds);
}

}  // namespace

int main(int argc, char** argv) {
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
        if (sum <= 0) return 1;
        std::printf("%-44s %lld\n", "stored cells", static_cast<long long>(ws->cells().count()));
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
        if (back.array().size() != kRows * kColumns) return 1;
    }
    {
        auto wb = app->Workbooks()->Add();
        auto grid = std::static_pointer_cast<Worksheet>(wb->Worksheets()->Item(1));
        auto hidden = std::static_pointer_cast<Worksheet>(wb->Worksheets()->Item(2));
        grid->setName(QStringLiteral("Data Entry"));
        constexpr int kLinks = 10000;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kLinks; ++i)
            hidden->Cells(1 + i / 100, 1 + i % 100)
                ->setFormula(QStringLiteral("='Data Entry'!%1").arg(cellText(1 + i / 100, 1 + i % 100, true, true)));
        const qint64 formulas = t.nsecsElapsed();
        t.restart();
        for (int i = 0; i < kLinks; ++i) grid->Cells(1 + i / 100, 1 + i % 100)->setValue(double(i));
        const qint64 writes = t.nsecsElapsed();
        std::printf("%-44s %8.3f s  %12.0f formulas/s\n", "write 10,000 link formulas one by one", formulas / 1e9,
                    kLinks / (formulas / 1e9));
        std::printf("%-44s %8.3f s  %12.0f cells/s\n", "rewrite the 10,000 cells they read", writes / 1e9,
                    kLinks / (writes / 1e9));
        if (hidden->Cells(100, 100)->Value().toDouble() != kLinks - 1) return 1;
    }
    return 0;
}
