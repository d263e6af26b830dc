// Pivot tables and charts in workbook files, and charts moved into worksheets.

#include "sheet/testing/pivot_fixture.h"

#include "sheet/workbookfile.h"

#include <QFile>

namespace vt::sheet::testing {
namespace {

class PivotFileTest : public PivotTest {
protected:
    // The wizard's kind of table on Sheet1: Accounts in the background, Region on the columns,
    // Product on the rows (Fruit drilled, Nuts hidden, no subtotals for categories), Amount with
    // one decimal and Units as data, no row totals, AutoFormat 13.
    PivotTableRef wizardTable(const WorksheetRef& ws) {
        auto t = makeTable(ws);
        t->setRowGrand(false);
        t->Format(xlTable4);
        field(t, QStringLiteral("[Accounts]"))->setOrientation(xlPageField);
        field(t, QStringLiteral("[Region]"))->setOrientation(xlColumnField);
        const CubeFieldRef product = field(t, QStringLiteral("[Product]"));
        product->setOrientation(xlRowField);
        product->TreeviewControl()->setDrilled(levels({{"[Product].[Fruit]"}}));
        product->TreeviewControl()->setHidden(levels({{"[Product].[Nuts]"}}));
        VariantArray off(1, 12);
        for (int i = 1; i <= 12; ++i) off.at(i) = false;
        t->PivotFields()->Item(QStringLiteral("[Product].[Category]"))->setSubtotals(Variant(off));
        t->setManualUpdate(true);
        field(t, QStringLiteral("[Measures].[Amount]"))->setOrientation(xlDataField);
        field(t, QStringLiteral("[Measures].[Units]"))->setOrientation(xlDataField);
        t->setManualUpdate(false);
        t->DataFields()->Item(QStringLiteral("[Measures].[Amount]"))->setNumberFormat(QStringLiteral("0.0"));
        return t;
    }

    // What a table keeps: its cache, its fields with their places and member selections, totals.
    static QStringList describe(const PivotTableRef& t) {
        QStringList out;
        const PivotCacheRef c = t->PivotCache();
        out << t->Name() << c->Connection() << QString::number(c->CommandType()) << c->CommandText()
            << QStringLiteral("grand %1 %2 manual %3").arg(t->RowGrand()).arg(t->ColumnGrand()).arg(t->ManualUpdate());
        for (const CubeFieldRef& f : t->CubeFields()->list()) {
            QString line = QStringLiteral("%1 o%2").arg(f->Name()).arg(f->Orientation());
            if (f->Orientation() != xlHidden) line += QStringLiteral(" p%1").arg(f->Position());
            if (f->CubeFieldType() == xlHierarchy) {
                const auto tree = f->TreeviewControl();
                for (const Variant& v : {tree->Drilled(), tree->Hidden()})
                    if (v.isArray()) {
                        const VariantArray& a = v.array();
                        for (int i = a.lbound(1); i <= a.ubound(1); ++i)
                            for (int j = a.lbound(2); j <= a.ubound(2); ++j) line += QLatin1Char(' ') + a.at(i, j).toString();
                    }
            }
            out << line;
        }
        for (const PivotFieldRef& f : t->PivotFields()->list()) {
            QString line = f->Name();
            if (f->isDataField()) line += QLatin1Char(' ') + f->NumberFormat();
            else
                for (int i = 1; i <= 12; ++i) line += f->Subtotals().array().at(i).toBool() ? QLatin1Char('1') : QLatin1Char('0');
            out << line;
        }
        return out;
    }

    WorkbookRef reopen(const WorkbookRef& wb, const QString& path) {
        wb->SaveAs(path);
        wb->Close(false);
        return app->Workbooks()->Open(path);
    }
};

TEST_F(PivotFileTest, ASavedTableComesBackWithItsLayoutCellsAndCharts) {
    auto wb = app->Workbooks()->Add();
    auto ws = sheetNamed(wb, QStringLiteral("Sheet1"));
    auto t = wizardTable(ws);
    // An embedded chart and a chart sheet on the table.
    ws->Range(QStringLiteral("C9"))->Select();
    app->Charts()->Add()->Activate();
    app->ActiveChart()->Location(xlLocationAsObject, ws->Name());
    ws->Range(QStringLiteral("C9"))->Select();
    auto chartSheet = std::static_pointer_cast<ChartSheet>(app->Charts()->Add());
    chartSheet->setName(QStringLiteral("Sales Chart"));
    const QStringList layout = describe(t);
    const QString cells = dumpSheet(*ws);
    const QString path = fx.folder + QStringLiteral("/Pivot.xls");

    auto back = reopen(wb, path);
    const int opens = pivotHooks().cubeOpens;
    auto ws2 = sheetNamed(back, QStringLiteral("Sheet1"));
    ASSERT_EQ(ws2->PivotTables()->Count(), 1);
    const PivotTableRef t2 = ws2->PivotTables()->Item(QStringLiteral("Table Sales"));
    EXPECT_EQ(describe(t2), layout);
    EXPECT_EQ(dumpSheet(*ws2), cells);
    EXPECT_EQ(back->PivotCaches()->Count(), 1);
    ASSERT_EQ(ws2->ChartObjects()->Count(), 1);
    EXPECT_EQ(ws2->ChartObjects()->Item(1)->Chart()->PivotSource(), t2);
    const auto chart2 = std::dynamic_pointer_cast<ChartSheet>(back->Charts()->Item(QStringLiteral("Sales Chart")));
    ASSERT_TRUE(chart2);
    EXPECT_EQ(chart2->Chart()->PivotSource(), t2);
    EXPECT_EQ(pivotHooks().cubeOpens, opens) << "reading a file opens no cube";

    // The reopened table is a table: its cells refuse writes, a second one on the sheet sees it,
    // a change draws it again where it was.
    const int fruit = rowOf(ws2, 2, QStringLiteral("Fruit"));
    EXPECT_EQ(errorNumberOf([&] { ws2->Cells(fruit, 2)->setValue(QStringLiteral("x")); }), 1004);
    field(t2, QStringLiteral("[Product]"))->TreeviewControl()->setDrilled(levels({{"[Product].[Veg]"}}));
    EXPECT_EQ(rowOf(ws2, 2, QStringLiteral("Fruit")), fruit);
    EXPECT_EQ(rowOf(ws2, 2, QStringLiteral("Apple")), 0);
    EXPECT_GT(rowOf(ws2, 2, QStringLiteral("Leek")), fruit);

    // Saved again and reopened once more: still the same table.
    const QStringList changed = describe(t2);
    auto third = reopen(back, path);
    EXPECT_EQ(describe(sheetNamed(third, QStringLiteral("Sheet1"))->PivotTables()->Item(1)), changed);
}

TEST_F(PivotFileTest, AChartEmbeddedInTheFirstWorksheetIsCutAndPastedBesideTheTable) {
    auto wb = app->Workbooks()->Add();
    auto ws = std::static_pointer_cast<Worksheet>(wb->Worksheets()->Add(nullptr, wb->Worksheets()->Item(3)));
    auto t = wizardTable(ws);
    const RangeRef start = ws->Range(QStringLiteral("B5"));
    start->Select();
    app->Charts()->Add();
    // The chart of the table embedded in the first worksheet, as the wizard may meet it.
    auto first = sheetNamed(wb, QStringLiteral("Sheet1"));
    const ChartRef chart = app->ActiveChart()->Location(xlLocationAsObject, first->Name());
    EXPECT_EQ(chart->PivotSource(), t);
    const auto holder = std::dynamic_pointer_cast<ChartObject>(chart->Parent());
    ASSERT_TRUE(holder);
    ASSERT_EQ(holder->Parent(), first);

    // Step 18.4: find it among the first worksheet's chart objects, cut it, paste it at B5 + (2, 2).
    EXPECT_EQ(errorNumberOf([&] { ws->Paste(start->Offset(2, 2)); }), 1004);  // nothing cut yet (and inactive)
    ChartObjectRef found;
    for (const ChartObjectRef& o : first->ChartObjects()->list())
        if (o->Chart() == chart) found = o;
    ASSERT_TRUE(found);
    found->Cut();
    EXPECT_EQ(first->ChartObjects()->Count(), 0);
    EXPECT_EQ(errorNumberOf([&] { ws->Paste(start->Offset(2, 2)); }), 1004);  // the sheet is not active
    ws->Select();
    ws->Paste(start->Offset(2, 2));
    ASSERT_EQ(ws->ChartObjects()->Count(), 1);
    EXPECT_EQ(ws->ChartObjects()->Item(1)->TopLeftCell()->Address(), QStringLiteral("$D$7"));
    EXPECT_EQ(std::dynamic_pointer_cast<ChartObject>(chart->Parent())->Parent(), ws);
    EXPECT_EQ(errorNumberOf([&] { ws->Paste(); }), 1004);  // pasted once

    // Charts outside a table show none; Location refuses what it cannot do.
    ws->Range(QStringLiteral("A100"))->Select();
    auto plain = std::static_pointer_cast<ChartSheet>(app->Charts()->Add());
    EXPECT_FALSE(plain->Chart()->PivotSource());
    EXPECT_EQ(errorNumberOf([&] { plain->Location(1, ws->Name()); }), 1004);
    EXPECT_EQ(errorNumberOf([&] { plain->Location(xlLocationAsObject, QStringLiteral("Nowhere")); }), 1004);
    EXPECT_TRUE(plain->alive());
}

}  // namespace
}  // namespace vt::sheet::testing
