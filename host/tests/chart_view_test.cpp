// Charts in the host window: what a chart on a pivot table shows, where the grid draws a chart
// object, and a chart sheet drawn over the whole grid.

#include "host/chartview.h"
#include "host/sheetview.h"
#include "sheet/testing/pivot_fixture.h"

#include <QImage>
#include <QScrollBar>

namespace vt::host {
namespace {

using namespace vt::sheet;

class ChartViewTest : public sheet::testing::PivotTest {
protected:
    // Product on the rows, Amount as data, on Sheet1 of a new workbook.
    PivotTableRef table() {
        auto wb = app->Workbooks()->Add();
        ws = sheetNamed(wb, QStringLiteral("Sheet1"));
        auto t = makeTable(ws);
        field(t, QStringLiteral("[Product]"))->setOrientation(xlRowField);
        field(t, QStringLiteral("[Measures].[Amount]"))->setOrientation(xlDataField);
        return t;
    }
    // The pixels of the bars' colour in an image.
    static int barPixels(const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == QColor(0x33, 0x66, 0x99);
        return n;
    }
    WorksheetRef ws;
};

TEST_F(ChartViewTest, AChartShowsItsTablesLabelsAndValuesWhereTheGridPutsIt) {
    auto t = table();
    ws->Range(QStringLiteral("B7"))->Select();
    app->Charts()->Add();
    const ChartRef chart = app->ActiveChart()->Location(xlLocationAsObject, ws->Name());

    // The series: each category with a value, as the table's cells hold them.
    const ChartSeries series = chartSeries(*chart);
    EXPECT_EQ(series.title, QStringLiteral("Table Sales"));
    QStringList labels;
    std::vector<double> values;
    for (int r = 1; r <= 40; ++r) {
        const Variant label = ws->Cells(r, 2)->Value(), value = ws->Cells(r, 3)->Value();
        if (value.isNumber() && label.toString() != QStringLiteral("Grand Total")) {
            labels << label.toString();
            values.push_back(value.toDouble());
        }
    }
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(series.labels, labels);
    EXPECT_EQ(series.values, values);

    // The grid draws it at its cell, and draws bars.
    Person person(app);
    SheetView view(*app, person);
    view.resize(1000, 700);
    view.show();
    view.showSheet(ws);
    auto* overlay = view.viewport()->findChild<ChartOverlay*>();
    ASSERT_TRUE(overlay);
    const auto areas = overlay->objectAreas();
    ASSERT_EQ(areas.size(), 1u);
    const ChartObjectRef holder = ws->ChartObjects()->Item(1);
    EXPECT_EQ(areas[0].topLeft(), QPoint(view.columnViewportPosition(holder->column() - 1), view.rowViewportPosition(holder->row() - 1)));
    EXPECT_GT(barPixels(overlay->grab().toImage()), 0);

    // Cut and pasted elsewhere, it is drawn at its new cell.
    holder->Cut();
    ws->Paste(ws->Range(QStringLiteral("H20")));
    view.showSheet(ws);
    EXPECT_EQ(overlay->objectAreas().at(0).topLeft(), QPoint(view.columnViewportPosition(7), view.rowViewportPosition(19)));
}

TEST_F(ChartViewTest, AChartSheetIsDrawnOverTheWholeGrid) {
    auto t = table();
    ws->Range(QStringLiteral("B7"))->Select();
    app->Charts()->Add();
    Person person(app);
    SheetView view(*app, person);
    view.resize(800, 600);
    view.show();
    view.showSheet(nullptr);
    auto* overlay = view.viewport()->findChild<ChartOverlay*>();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->geometry(), view.viewport()->rect());
    EXPECT_GT(barPixels(overlay->grab().toImage()), 0);
    // A worksheet again: nothing over the grid.
    ws->Activate();
    view.showSheet(ws);
    EXPECT_EQ(barPixels(overlay->grab().toImage()), 0);
}

}  // namespace
}  // namespace vt::host
