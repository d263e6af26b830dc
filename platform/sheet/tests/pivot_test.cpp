// Pivot tables over a real cube file: the pivot wizard's creation sequence step by step, the
// sources that cannot be opened, the field operations and their refusals, the member names the
// fields accept, and the table drawn as cells with the cube's values.

#include "sheet/testing/pivot_fixture.h"

#include "olap/connection_string.h"
#include "olap/k_connection.h"
#include "olap/k_session.h"
#include "olap/server_cube.h"
#include "olap/testing/pg_test_server.h"
#include "sheet/latebound.h"
#include "sheet/testing/sheet_kit.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace vt::sheet::testing {
namespace {

// Creates pivot tables over a small cube, changes their fields and compares the cells drawn on the
// sheet with sums worked out directly from the fact rows in fx. A table comes from a cache that
// gets its connection, command type and command text before CreatePivotTable; fields are then
// placed on an axis, and drilled, hidden or formatted. Tests find cells by caption with rowOf and
// columnOf, which give 0 when a text is not there. Hooks count cube openings and inject failures,
// and prompts supplies the answers to questions.
class PivotTableTest : public PivotTest {
protected:
    // The number of fact rows with a Units value below a product and a region path (COUNT), over
    // all accounts.
    std::optional<double> units(const QStringList& product, const QStringList& region) const {
        // A path stands for the leaves below it, and fact rows are compared by leaf. An empty path
        // stands for every leaf.
        const QStringList products = olap::testing::productLeaves(product), regions = olap::testing::regionLeaves(region);
        const QStringList accounts = olap::testing::accountMembers(QStringLiteral("Assets")) + olap::testing::accountMembers(QStringLiteral("Liabilities"));
        // Stays empty until a row matches. The table shows an empty cell where the cube has no
        // facts, and a count of 0 would not equal that.
        std::optional<double> n;
        // Rows without a Units value are passed over, because the measure counts values and does
        // not add them up.
        for (const auto& r : fx.facts)
            if (r.units && products.contains(r.product, Qt::CaseInsensitive) && regions.contains(r.region, Qt::CaseInsensitive) &&
                accounts.contains(r.account, Qt::CaseInsensitive))
                n = n.value_or(0) + 1;
        return n;
    }
    // Turns "no rows" into an empty Variant, which is what an empty cell returns.
    static Variant expected(std::optional<double> v) { return v ? Variant(*v) : Variant(); }

    // A table on a new sheet of a new workbook: Region on the columns, Product on the rows, Amount
    // as the data field.
    PivotTableRef regionByProduct(WorksheetRef& ws) {
        auto wb = app->Workbooks()->Add();
        // The sheet is handed back through the reference parameter; the caller's ws is empty until
        // then.
        ws = sheetNamed(wb, QStringLiteral("Sheet1"));
        auto t = makeTable(ws);
        // With one data field the country captions stand one row above the first product, which is
        // why callers use fruit - 1 as the header row.
        field(t, QStringLiteral("[Region]"))->setOrientation(xlColumnField);
        field(t, QStringLiteral("[Product]"))->setOrientation(xlRowField);
        field(t, QStringLiteral("[Measures].[Amount]"))->setOrientation(xlDataField);
        return t;
    }
};

TEST_F(PivotTableTest, TheWizardsCreationSequenceBuildsTheTableStepByStep) {
    // Steps 3 and 6: screen updating off, a new sheet at the end of a new workbook.
    auto wb = app->Workbooks()->Add();
    app->setScreenUpdating(false);
    // The null first argument leaves "before" open, and the last sheet is passed as the one to add
    // after.
    auto ws = std::static_pointer_cast<Worksheet>(wb->Worksheets()->Add(nullptr, wb->Worksheets()->Item(wb->Worksheets()->Count())));
    // Steps 7 to 9: the sheet is not protected and holds no pivot table.
    EXPECT_FALSE(ws->ProtectContents());
    const RangeRef start = ws->Range(QStringLiteral("B5"));
    EXPECT_EQ(ws->PivotTables()->Count(), 0);
    // Steps 11 to 16: the cache and the table.
    ws->Select();
    auto cache = wb->PivotCaches()->Add(xlExternal);
    const QString tableName = QStringLiteral("Table ") + QStringLiteral("Sales");
    // Connection and command text go in as arrays but read back as plain strings, as the two
    // checks below show.
    cache->setConnection(arrayOf(connection()));
    cache->setCommandType(xlCmdCube);
    cache->setCommandText(arrayOf(QStringLiteral("Sales")));
    EXPECT_EQ(cache->Connection(), connection());
    EXPECT_EQ(cache->CommandText(), QStringLiteral("Sales"));
    cache->CreatePivotTable(start, tableName);
    EXPECT_FALSE(vt::isHeld(fx.cubePath)) << "a table must not keep its cube file open";

    // Step 18: the chart on the table, embedded in the destination sheet.
    start->Select();
    // The chart takes the table under the selection, so a cell of the table has to be selected
    // first. It starts as a chart sheet of its own and is active at once.
    auto chartSheet = std::static_pointer_cast<ChartSheet>(app->Charts()->Add());
    EXPECT_EQ(app->ActiveChart(), chartSheet);
    // Location turns the chart sheet into an object embedded in ws. The chart's parent is then a
    // ChartObject, the workbook has no chart sheet left, and ws is active again.
    const ChartRef chart = app->ActiveChart()->Location(xlLocationAsObject, ws->Name());
    const auto holder = std::dynamic_pointer_cast<ChartObject>(chart->Parent());
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->Parent(), ws);
    EXPECT_EQ(wb->Charts()->Count(), 0);
    EXPECT_EQ(app->ActiveSheet(), ws);

    // Steps 19 to 21.
    const PivotTableRef table = ws->PivotTables()->Item(tableName);
    EXPECT_EQ(chart->PivotSource(), table);
    // RowGrand gives each row a total and so adds a column; ColumnGrand gives each column one and
    // so adds a row. Here the total column appears and the total row does not.
    table->setRowGrand(true);
    table->setColumnGrand(false);
    table->Format(xlTable4);

    // Step 22 (F1 to F3): background Accounts, columns Region, rows Product with its members.
    field(table, QStringLiteral("[Accounts]"))->setOrientation(xlPageField);
    field(table, QStringLiteral("[Accounts]"))->setPosition(1);
    field(table, QStringLiteral("[Region]"))->setOrientation(xlColumnField);
    field(table, QStringLiteral("[Region]"))->setPosition(1);
    const CubeFieldRef product = field(table, QStringLiteral("[Product]"));
    product->setOrientation(xlRowField);
    product->setPosition(1);
    product->TreeviewControl()->setDrilled(levels({{QStringLiteral("[Product].[Fruit]")}}));
    // Each inner list holds the members of one level: Nuts is a category, Pear an item below
    // Fruit.
    product->TreeviewControl()->setHidden(levels({{QStringLiteral("[Product].[Nuts]")}, {QStringLiteral("[Product].[Fruit].[Pear]")}}));

    // Step 23: "Subtotal rows" not ticked.
    VariantArray none(1, 12);
    // A field takes exactly twelve subtotal switches, counted from 1; an array of eleven is
    // refused.
    for (int i = 1; i <= 12; ++i) none.at(i) = false;
    // Row fields alone lose their subtotals. The level fields of Region and Accounts keep theirs.
    for (const PivotFieldRef& f : table->PivotFields()->list())
        if (f->Orientation() == xlRowField) f->setSubtotals(Variant(none));

    // Step 24: the measures between the ManualUpdate switches; nothing is drawn meanwhile.
    table->setManualUpdate(true);
    // Counting cube openings shows whether a drawing took place. The four changes below must open
    // nothing, and the switch back must open the cube once for all of them.
    const int opens = pivotHooks().cubeOpens;
    field(table, QStringLiteral("[Measures].[Amount]"))->setOrientation(xlDataField);
    field(table, QStringLiteral("[Measures].[Amount]"))->setPosition(1);
    field(table, QStringLiteral("[Measures].[Units]"))->setOrientation(xlDataField);
    field(table, QStringLiteral("[Measures].[Units]"))->setPosition(2);
    EXPECT_EQ(pivotHooks().cubeOpens, opens);
    table->setManualUpdate(false);
    EXPECT_EQ(pivotHooks().cubeOpens, opens + 1);

    // Step 25: two decimal places.
    ASSERT_EQ(table->DataFields()->Count(), 2);
    // A number format belongs to a data field; a level field refuses one.
    for (const PivotFieldRef& f : table->DataFields()->list()) f->setNumberFormat(QStringLiteral("0.00"));

    // Steps 27 to 29.
    ws->Columns()->AutoFit();
    auto marker = wb->Worksheets()->Add(nullptr, ws);
    marker->setName(QStringLiteral("Vantrel Pivot"));
    marker->setVisible(xlSheetVeryHidden);
    // The marker sheet was added after ws, so ws is made active again to end the sequence on the
    // table.
    ws->Activate();
    app->setScreenUpdating(true);

    // What the sheet shows: the page field above, the data fields side by side under each country,
    // Fruit drilled to Apple (Pear hidden, Nuts hidden), Fruit's own row empty (no subtotals).
    EXPECT_EQ(at(ws, 5, 2).toString(), QStringLiteral("Accounts"));
    // The page field fills the table's first row, with its name in column B and the current choice
    // in column C.
    EXPECT_EQ(at(ws, 5, 3).toString(), QStringLiteral("(All)"));  // every account counts
    // rowOf finds Apple although the cell holds "  Apple" with its indent, as the check on the
    // exact text further down shows.
    const int fruit = rowOf(ws, 2, QStringLiteral("Fruit")), apple = rowOf(ws, 2, QStringLiteral("Apple"));
    const int veg = rowOf(ws, 2, QStringLiteral("Vegetables"));
    ASSERT_GT(fruit, 5);
    EXPECT_EQ(apple, fruit + 1);
    EXPECT_EQ(at(ws, apple, 2).toString(), QStringLiteral("  Apple"));
    // With Pear hidden, Apple is the only item drawn below Fruit, so Vegetables follows directly.
    EXPECT_EQ(veg, apple + 1);
    EXPECT_EQ(rowOf(ws, 2, QStringLiteral("Pear")), 0);
    EXPECT_EQ(rowOf(ws, 2, QStringLiteral("Nuts")), 0);
    // Two data fields need a row for their own names, so the countries stand two rows above the
    // first product, not one.
    const int header = fruit - 2;  // countries, then the data fields
    const int italy = columnOf(ws, header, QStringLiteral("Italia")), france = columnOf(ws, header, QStringLiteral("France"));
    const int grand = columnOf(ws, header, QStringLiteral("Grand Total"));
    ASSERT_GT(italy, 2);
    EXPECT_EQ(at(ws, header + 1, italy).toString(), QStringLiteral("Amount"));
    EXPECT_EQ(at(ws, header + 1, italy + 1).toString(), QStringLiteral("Units"));
    // Each country takes two columns, Amount and Units, so the next caption stands two further on.
    // The grand total follows the same pattern.
    EXPECT_EQ(france, italy + 2);
    EXPECT_EQ(grand, france + 2);
    // The expected sums are asked for by member name and the cells by caption: Italy is shown as
    // Italia, and Veg as Vegetables.
    EXPECT_EQ(at(ws, apple, italy), expected(amount({"Fruit", "Apple"}, {"Italy"})));
    EXPECT_EQ(at(ws, apple, italy + 1), expected(units({"Fruit", "Apple"}, {"Italy"})));
    EXPECT_EQ(at(ws, apple, france + 1), expected(units({"Fruit", "Apple"}, {"France"})));
    EXPECT_EQ(at(ws, veg, france), expected(amount({"Veg"}, {"France"})));
    EXPECT_EQ(at(ws, veg, grand), expected(amount({"Veg"}, {})));
    // Fruit is drilled and its subtotals are off, so its own row carries the caption without
    // numbers. Vegetables is not drilled and keeps its values.
    EXPECT_TRUE(at(ws, fruit, italy).isEmpty());
    EXPECT_EQ(rowOf(ws, 2, QStringLiteral("Grand Total")), 0);  // ColumnGrand is off
    EXPECT_EQ(ws->Cells(apple, italy)->NumberFormat().toString(), QStringLiteral("0.00"));
    EXPECT_EQ(wb->Worksheets()->Item(QStringLiteral("Vantrel Pivot"))->Visible(), xlSheetVeryHidden);
    EXPECT_FALSE(vt::isHeld(fx.cubePath));
}

TEST_F(PivotTableTest, ASourceThatCannotBeOpenedCreatesNoTable) {
    auto wb = app->Workbooks()->Add();
    auto ws = sheetNamed(wb, QStringLiteral("Sheet1"));
    const QString missing = fx.folder + QStringLiteral("/Gone.cub");
    struct Case {
        const char* what;
        QString connection;
        QString command;
        int commandType;
    };
    // Each case spoils one part of a working request: provider, file, catalog, cube, command type
    // or server. The trace text names the case when a check fails.
    const Case cases[] = {
        {"another provider", QStringLiteral("OLEDB;Provider=SQLOLEDB;Data Source=%1;Initial Catalog=Sales").arg(fx.cubePath), "Sales", xlCmdCube},
        {"a missing cube file", QStringLiteral("OLEDB;Provider=MSOLAP.2;Data Source=%1;Initial Catalog=Sales").arg(missing), "Sales", xlCmdCube},
        {"an unknown catalog", connection(QStringLiteral("Budget")), "Sales", xlCmdCube},
        {"an unknown cube", connection(), "Budget", xlCmdCube},
        {"a query instead of a cube", connection(), "Sales", xlCmdSql},
        {"an unknown server", QStringLiteral("OLEDB;Provider=MSOLAP.2;Location=Sales;Data Source=Nowhere;Initial Catalog=Sales"), "Sales", xlCmdCube},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a new cache. The setters accept the bad values without an error, since
        // they are called outside errorNumberOf; the refusal comes when the table is created.
        auto cache = wb->PivotCaches()->Add(xlExternal);
        cache->setConnection(arrayOf(c.connection));
        cache->setCommandType(c.commandType);
        cache->setCommandText(arrayOf(c.command));
        EXPECT_EQ(errorNumberOf([&] { cache->CreatePivotTable(ws->Range(QStringLiteral("B5")), QStringLiteral("Table Sales")); }), 1004);
        // The count is checked after every case, so a half-made table would show at the case that
        // left it behind.
        EXPECT_EQ(ws->PivotTables()->Count(), 0);
    }
    // An injected failure, as a test of the wizard's step 16 makes one.
    pivotHooks().failCreatePivotTable = std::make_pair(1004, QStringLiteral("The server is not there"));
    // The injected failure is used up by one call. This creation fails, and the same call two
    // lines below succeeds on the same sheet and cell.
    EXPECT_EQ(errorNumberOf([&] { makeTable(ws); }), 1004);
    EXPECT_EQ(ws->PivotTables()->Count(), 0);
    EXPECT_TRUE(makeTable(ws));
    // A source type other than the external one is refused as soon as the cache is added.
    EXPECT_EQ(errorNumberOf([&] { wb->PivotCaches()->Add(1); }), 1004);
}

TEST_F(PivotTableTest, AServerCubeIsReachedByLocationDataSourceAndCatalog) {
    const olap::testing::OwnServer finance;
    // The catalog is published as Budgets while the cube in it is still called Sales. Initial
    // Catalog therefore names the one and the command text the other, and mixing them up would
    // fail here.
    olap::publishToServer(fx.cubePath, finance.name(), QStringLiteral("Budgets"), false);
    auto wb = app->Workbooks()->Add();
    auto ws = sheetNamed(wb, QStringLiteral("Sheet1"));
    auto cache = wb->PivotCaches()->Add(xlExternal);
    cache->setConnection(arrayOf(QStringLiteral("OLEDB;Provider=MSOLAP.2;Location=Sales;Data Source=Finance;Initial Catalog=Budgets;"
                                                "Client Cache Size=25;Auto Synch Period=10000")));
    cache->setCommandType(xlCmdCube);
    cache->setCommandText(arrayOf(QStringLiteral("Sales")));
    // The table starts in column A and has no column field, so captions stand in column 1 and the
    // Amount values in column 2.
    auto t = cache->CreatePivotTable(ws->Range(QStringLiteral("A3")), QStringLiteral("Table Sales"));
    field(t, QStringLiteral("[Product]"))->setOrientation(xlRowField);
    field(t, QStringLiteral("[Measures].[Amount]"))->setOrientation(xlDataField);
    const int fruit = rowOf(ws, 1, QStringLiteral("Fruit"));
    ASSERT_GT(fruit, 0);
    // No region is placed or hidden, so Fruit counts over every region. The dereference relies on
    // the facts having at least one such row.
    EXPECT_EQ(at(ws, fruit, 2), Variant(*amount({"Fruit"}, {})));
}

TEST_F(PivotTableTest, ACubePathWithASemicolonIsReadQuotedAsTheWizardWritesIt) {
    // The folder name holds a semicolon, which separates the parts of a connection string, and
    // single quotes, which could end a quoted value too early.
    const QString folder = fx.folder + QStringLiteral("/Q1;Sales 'draft'");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/Sales.cub");
    ASSERT_TRUE(QFile::copy(fx.cubePath, path));
    auto wb = app->Workbooks()->Add();
    auto ws = sheetNamed(wb, QStringLiteral("Sheet1"));
    auto cache = wb->PivotCaches()->Add(xlExternal);
    // connectionValue quotes the path so that its semicolon stays part of Data Source. Put in as
    // it is, the path would be cut off at Q1.
    cache->setConnection(arrayOf(QStringLiteral("OLEDB;Provider=MSOLAP.2;Data Source=") + olap::connectionValue(path) +
                                 QStringLiteral(";Initial Catalog=Sales;Client Cache Size=25;Auto Synch Period=10000")));
    cache->setCommandType(xlCmdCube);
    cache->setCommandText(arrayOf(QStringLiteral("Sales")));
    auto t = cache->CreatePivotTable(ws->Range(QStringLiteral("A1")), QStringLiteral("Table Sales"));
    field(t, QStringLiteral("[Region]"))->setOrientation(xlRowField);
    field(t, QStringLiteral("[Measures].[Amount]"))->setOrientation(xlDataField);
    const int italy = rowOf(ws, 1, QStringLiteral("Italia"));
    ASSERT_GT(italy, 0);
    // Product, on no axis and without an ALL level, counts whole, as its top members together.
    EXPECT_EQ(at(ws, italy, 2), Variant(*amount({}, {"Italy"})));
    // Makes sure the check above can fail: if Product counted with Fruit alone, the value for
    // Italy would be another one.
    EXPECT_NE(amount({}, {"Italy"}), amount({"Fruit"}, {"Italy"}));
}

TEST_F(PivotTableTest, AnotherSpreadsheetProgramShowsTheSavedTablesCells) {
    const QString program = officeProgram();
    // Without the program there is nothing to compare with, so the test is skipped and not failed.
    if (program.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    WorksheetRef ws;
    regionByProduct(ws);
    const int fruit = rowOf(ws, 2, QStringLiteral("Fruit"));
    // There is one data field, so the country captions are in the row just above Fruit.
    const int italy = columnOf(ws, fruit - 1, QStringLiteral("Italia"));
    ASSERT_GT(fruit, 0);
    ASSERT_GT(italy, 0);
    const QString path = fx.folder + QStringLiteral("/pivot.xlsx");
    ws->Parent()->SaveAs(path);
    const QString csv = convertWithOffice(program, path, QStringLiteral("csv"), fx.folder);
    ASSERT_FALSE(csv.isEmpty()) << "the conversion failed";
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Empty lines are kept by the split, so line numbers still match sheet rows. The pattern takes
    // both kinds of line ending.
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")));
    ASSERT_GE(lines.size(), fruit);
    // Sheet rows and columns count from 1 and the lists from 0, hence the minus one here and in
    // the column below. Splitting at commas relies on no cell of this row containing one.
    const QStringList cells = lines[fruit - 1].split(QLatin1Char(','));
    ASSERT_GE(cells.size(), italy);
    // Index 1 is column B, where the product captions stand.
    EXPECT_EQ(cells[1], QStringLiteral("Fruit"));
    EXPECT_DOUBLE_EQ(cells[italy - 1].toDouble(), *amount({"Fruit"}, {"Italy"}));
}

TEST_F(PivotTableTest, FieldsAreTheCubesHierarchiesLevelsAndMeasures) {
    WorksheetRef ws;
    auto wb = app->Workbooks()->Add();
    ws = sheetNamed(wb, QStringLiteral("Sheet1"));
    auto t = makeTable(ws);
    // What the cube itself reports.
    auto cn = std::make_shared<olap::KConnection>();
    // The cube is opened a second time, directly and apart from the table, so that the expected
    // names come from the cube and not from the code under test.
    cn->openLocalCube(QStringLiteral("MSOLAP.2"), fx.cubePath);
    const olap::KSessionRef s = cn->catalogs().item(0)->cubes().item(0)->session();
    QStringList hierarchies, measures;
    for (const auto& d : s->dimensions())
        if (!d->isMeasures())
            for (const auto& h : d->hierarchies()) hierarchies << h->uniqueName();
    // Measures are the members of the first level of the measures dimension, so they are read as
    // members and not as hierarchies.
    const olap::KMemberSetRef shown = s->dimensions().measuresDimension()->defaultHierarchy()->levels().item(0)->members();
    for (const auto& m : shown->members()) measures << m->uniqueName();
    QStringList names, types;
    for (const CubeFieldRef& f : t->CubeFields()->list()) {
        names << f->Name();
        types << QString::number(f->CubeFieldType());
    }
    // The lists are compared in order: every hierarchy in the order of its dimension first, then
    // the measures.
    EXPECT_EQ(names, hierarchies + measures);
    // Types were collected as text so that the list can count them. The number with type 1 must
    // equal the number of hierarchies, which leaves the measures with another type.
    EXPECT_EQ(types.count(QStringLiteral("1")), hierarchies.size());
    // Pivot fields come into being when a cube field is placed, so an empty table has none.
    EXPECT_EQ(t->PivotFields()->Count(), 0);

    field(t, QStringLiteral("[Product]"))->setOrientation(xlRowField);
    field(t, QStringLiteral("[Measures].[Units]"))->setOrientation(xlDataField);
    QStringList pivotNames, expectedNames;
    for (const PivotFieldRef& f : t->PivotFields()->list()) pivotNames << f->Name();
    // Placing Product adds one pivot field for each of its levels, in level order, and placing
    // Units adds one for the measure itself.
    for (const auto& l : s->dimensions().item(QStringLiteral("Product"))->defaultHierarchy()->levels()) expectedNames << l->uniqueName();
    expectedNames << QStringLiteral("[Measures].[Units]");
    EXPECT_EQ(pivotNames, expectedNames);
    EXPECT_EQ(t->PivotFields()->Item(expectedNames.first())->Orientation(), xlRowField);
    EXPECT_EQ(t->DataFields()->Item(QStringLiteral("[Measures].[Units]"))->Orientation(), xlDataField);
    // Names are exact, as the wizard's look-ups compare them.
    EXPECT_EQ(errorNumberOf([&] { t->CubeFields()->Item(QStringLiteral("[product]")); }), 1004);
}

TEST_F(PivotTableTest, FieldOperationsOutsideTheirRulesRaise1004AndChangeNothing) {
    WorksheetRef ws;
    auto t = regionByProduct(ws);
    // A second row field gives the rows the positions 1 and 2, so that position 3 is the first one
    // past the end.
    field(t, QStringLiteral("[Accounts]"))->setOrientation(xlRowField);
    // The picture of the sheet is taken before the refused calls and compared after them; a call
    // that drew something and then failed would show.
    const QString before = dumpSheet(*ws);
    const CubeFieldRef product = field(t, QStringLiteral("[Product]")), amountField = field(t, QStringLiteral("[Measures].[Amount]"));
    const PivotFieldRef item = t->PivotFields()->Item(QStringLiteral("[Product].[Item]"));
    const PivotFieldRef amountData = t->DataFields()->Item(QStringLiteral("[Measures].[Amount]"));
    // One element short of the twelve that a field accepts.
    VariantArray eleven(1, 11);
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    // Measures go only to the data area and hierarchies only to the other axes. Positions run from
    // 1 to the number of fields on the axis. Members are named by the cube's unique names, so the
    // caption Vegetables is refused where Veg would be taken. One unknown member spoils the whole
    // list: Fruit exists, but next to Bread it is not drilled either.
    const Case cases[] = {
        {"a measure on the rows", [&] { amountField->setOrientation(xlRowField); }},
        {"a dimension as data", [&] { product->setOrientation(xlDataField); }},
        {"an orientation that does not exist", [&] { product->setOrientation(7); }},
        {"position 0", [&] { product->setPosition(0); }},
        {"a position past the rows", [&] { product->setPosition(3); }},
        {"the position of a hidden field", [&] { field(t, QStringLiteral("[Measures].[High]"))->Position(); }},
        {"moving a hidden field", [&] { field(t, QStringLiteral("[Measures].[High]"))->setPosition(1); }},
        {"a member the cube does not know", [&] { product->TreeviewControl()->setDrilled(levels({{"[Product].[Fruit]", "[Product].[Bread]"}})); }},
        {"a member of another dimension", [&] { product->TreeviewControl()->setHidden(levels({{"[Region].[Italy]"}})); }},
        {"a name with key markers", [&] { product->TreeviewControl()->setDrilled(levels({{"[Product].&[Fruit]"}})); }},
        {"a caption path", [&] { product->TreeviewControl()->setDrilled(levels({{"[Product].[Vegetables]"}})); }},
        {"members of a measure", [&] { amountField->TreeviewControl()->setDrilled(levels({{"[Measures].[Amount]"}})); }},
        {"subtotals of a data field", [&] { amountData->setSubtotals(Variant(eleven)); }},
        {"eleven subtotals", [&] { item->setSubtotals(Variant(eleven)); }},
        {"a number format of a level field", [&] { item->setNumberFormat(QStringLiteral("0.0")); }},
        {"a format the sheet cannot show", [&] { amountData->setNumberFormat(QStringLiteral("0.0.0")); }},
        {"an AutoFormat that does not exist", [&] { t->Format(22); }},
        {"a command type that does not exist", [&] { t->PivotCache()->setCommandType(9); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The calls are stored as functions so that each one runs inside errorNumberOf and a
        // refusal ends that case alone.
        EXPECT_EQ(errorNumberOf(c.call), 1004);
    }
    EXPECT_EQ(dumpSheet(*ws), before);
    // The refused lists must leave no trace, not even their valid member, and the order of the two
    // row fields must be as it was.
    EXPECT_TRUE(product->TreeviewControl()->Drilled().isEmpty());
    EXPECT_EQ(product->Position(), 1);
    EXPECT_EQ(field(t, QStringLiteral("[Accounts]"))->Position(), 2);
    // An injected AutoFormat failure, as the wizard's step 21 meets it.
    pivotHooks().failFormat = std::make_pair(1004, QStringLiteral("Format failed"));
    // The injected failure applies to a single call; the next Format goes through.
    EXPECT_EQ(errorNumberOf([&] { t->Format(xlTable4); }), 1004);
    t->Format(xlTable4);
    // A deleted sheet's table and fields are gone.
    app->setDisplayAlerts(false);
    // Alerts are off so that the deletion needs no answer. The test still holds references to the
    // table and the field, yet using them afterwards gives 424 because the objects behind them are
    // gone.
    ws->Delete();
    EXPECT_EQ(errorNumberOf([&] { t->Name(); }), 424);
    EXPECT_EQ(errorNumberOf([&] { product->setOrientation(xlHidden); }), 424);
}

TEST_F(PivotTableTest, TheRepairOfAStoreCubesMemberNamesIsTaken) {
    WorksheetRef ws;
    auto t = regionByProduct(ws);
    const auto tree = field(t, QStringLiteral("[Product]"))->TreeviewControl();
    // The names with key markers are refused (only the unique names the cube reports name a
    // member); without them, as the repair writes them, taken. Empty cells of the array name nothing.
    EXPECT_EQ(errorNumberOf([&] { tree->setDrilled(levels({{"[Product].&[Veg]"}})); }), 1004);
    // The refused name leaves the list empty, so the next call starts from nothing.
    EXPECT_TRUE(tree->Drilled().isEmpty());
    // The array has gaps, as one with levels of different length has: an empty string beside Veg
    // and a null string on the second level. Both are dropped, and Drilled gives back Veg alone.
    tree->setDrilled(levels({{"[Product].[Veg]", ""}, {QString()}}));
    EXPECT_EQ(tree->Drilled(), levels({{"[Product].[Veg]"}}));
    // Fruit is not in the list, so its item Apple is not drawn, while Leek appears below Veg.
    EXPECT_EQ(rowOf(ws, 2, QStringLiteral("Apple")), 0);
    EXPECT_GT(rowOf(ws, 2, QStringLiteral("Leek")), 0);
}

TEST_F(PivotTableTest, HiddenItemsListExistsFromVersionTenOnePerLevel) {
    WorksheetRef ws;
    auto t = regionByProduct(ws);
    const PivotFieldRef category = t->PivotFields()->Item(QStringLiteral("[Product].[Category]"));
    // Version 9: the member does not exist, by name as the wizard calls it.
    EXPECT_EQ(errorNumberOf([&] { letMember(category, QStringLiteral("HiddenItemsList"), list({"[Product].[Nuts]"})); }), 438);
    // Reading is refused like writing, with the error for a member that does not exist. Both go by
    // name because the call has to fail at run time.
    EXPECT_EQ(errorNumberOf([&] { getMember(category, QStringLiteral("HiddenItemsList")); }), 438);

    // The version is asked for at each call: the field object stays the same, and the member now
    // exists on it.
    app->setVersion(QStringLiteral("10.0"));
    // The list takes unique names and the rows are then looked up by caption, so Veg is the row
    // Vegetables.
    letMember(category, QStringLiteral("HiddenItemsList"), list({"[Product].[Nuts]", "[Product].[Veg]"}));
    EXPECT_EQ(rowOf(ws, 2, QStringLiteral("Nuts")), 0);
    EXPECT_EQ(rowOf(ws, 2, QStringLiteral("Vegetables")), 0);
    EXPECT_GT(rowOf(ws, 2, QStringLiteral("Fruit")), 0);
    // A member of another level, or unknown: refused, the list stays.
    const PivotFieldRef item = t->PivotFields()->Item(QStringLiteral("[Product].[Item]"));
    // Fruit is a category, so the field for the item level refuses it although the cube knows the
    // name.
    EXPECT_EQ(errorNumberOf([&] { item->setHiddenItemsList(list({"[Product].[Fruit]"})); }), 1004);
    EXPECT_EQ(errorNumberOf([&] { category->setHiddenItemsList(list({"[Product].[Bread]"})); }), 1004);
    EXPECT_EQ(category->HiddenItemsList(), list({"[Product].[Nuts]", "[Product].[Veg]"}));
    // Each level keeps its own list; the tree control sees them all.
    item->setHiddenItemsList(list({"[Product].[Fruit].[Pear]"}));
    // Writing a list replaces the old one. Nuts is no longer in it and comes back to the sheet,
    // while the list of the item level stays as it was.
    category->setHiddenItemsList(list({"[Product].[Veg]"}));
    // The tree control returns one list per level in level order: the category first, then the
    // item.
    EXPECT_EQ(field(t, QStringLiteral("[Product]"))->TreeviewControl()->Hidden(),
              levels({{"[Product].[Veg]"}, {"[Product].[Fruit].[Pear]"}}));
    EXPECT_GT(rowOf(ws, 2, QStringLiteral("Nuts")), 0);
}

TEST_F(PivotTableTest, TheDrawingShowsTheCubesValuesAndTotals) {
    WorksheetRef ws;
    auto t = regionByProduct(ws);
    const int fruit = rowOf(ws, 2, QStringLiteral("Fruit")), grandRow = rowOf(ws, 2, QStringLiteral("Grand Total"));
    // One data field means one row of captions directly above the first product.
    const int header = fruit - 1;
    const int italy = columnOf(ws, header, QStringLiteral("Italia")), grandColumn = columnOf(ws, header, QStringLiteral("Grand Total"));
    ASSERT_GT(fruit, 0);
    ASSERT_GT(grandRow, fruit);
    // The corner of the table names its parts: the data field above the row field in column B, and
    // the column field in the upper row, where the columns begin.
    EXPECT_EQ(at(ws, header - 1, 2).toString(), QStringLiteral("Amount"));
    EXPECT_EQ(at(ws, header, 2).toString(), QStringLiteral("Product"));
    EXPECT_EQ(at(ws, header - 1, 3).toString(), QStringLiteral("Region"));
    EXPECT_EQ(at(ws, fruit, italy), expected(amount({"Fruit"}, {"Italy"})));
    EXPECT_EQ(at(ws, fruit, grandColumn), expected(amount({"Fruit"}, {})));
    EXPECT_EQ(at(ws, grandRow, italy), expected(amount({}, {"Italy"})));
    // Where both totals cross, the value covers every product and region.
    EXPECT_EQ(at(ws, grandRow, grandColumn), expected(amount({}, {})));
    // A member without facts still gets its row, and its cells are empty rather than 0.
    EXPECT_TRUE(at(ws, rowOf(ws, 2, QStringLiteral("Nuts")), italy).isEmpty());  // no fact rows
    EXPECT_TRUE(ws->Cells(header, 2)->Font()->Bold().toBool());

    // Drilled with subtotals on: the parent keeps its values, its children follow.
    field(t, QStringLiteral("[Region]"))->TreeviewControl()->setDrilled(levels({{"[Region].[Italy]"}}));
    // The cities are drawn to the right of their country in the same header row, so the header
    // found before is still valid.
    const int rome = columnOf(ws, header, QStringLiteral("Roma"));
    ASSERT_GT(rome, italy);
    EXPECT_EQ(columnOf(ws, header, QStringLiteral("Milano")), rome + 1);
    // The country's column keeps the full sum when its cities appear beside it; drilling adds
    // columns and does not split the value away.
    EXPECT_EQ(at(ws, fruit, italy), expected(amount({"Fruit"}, {"Italy"})));
    EXPECT_EQ(at(ws, fruit, rome), expected(amount({"Fruit"}, {"Italy", "Rome"})));

    // Totals off: the grand total row and column go, and their old cells are cleared.
    t->setRowGrand(false);
    // Each switch draws the table again by itself. The table gets smaller, so the cells it gives
    // up must be emptied as well, which the check on the old total row covers.
    t->setColumnGrand(false);
    EXPECT_EQ(rowOf(ws, 2, QStringLiteral("Grand Total")), 0);
    EXPECT_EQ(columnOf(ws, header, QStringLiteral("Grand Total")), 0);
    EXPECT_TRUE(at(ws, grandRow, italy).isEmpty());

    // The cells are the table's: writes are refused, by code and by the person.
    EXPECT_EQ(errorNumberOf([&] { ws->Cells(fruit, italy)->setValue(1); }), 1004);
    // Code gets error 1004 for such a write, while the person gets a message and a false result.
    // Each refusal needs its own answer queued beforehand.
    Person person(app);
    prompts.answer(vbOK);
    EXPECT_FALSE(person.type(cellText(fruit, 2, false, false), QStringLiteral("Bread")));
    prompts.answer(vbOK);
    // The range covers the whole sheet. Part of it belongs to the table, so the clearing is
    // refused as a whole and Fruit is still there.
    EXPECT_FALSE(person.clear(QStringLiteral("A1:IV65536")));
    EXPECT_EQ(person.refusals().size(), 2);
    EXPECT_EQ(at(ws, fruit, 2).toString(), QStringLiteral("Fruit"));

    // Rows inserted above move the table; its next drawing lands where it now is.
    ws->Rows(1)->Insert();
    // The inserted row pushes the cells down by one. The drilling after it draws the table anew,
    // and drawing at the old place would put Fruit one row too high.
    EXPECT_EQ(rowOf(ws, 2, QStringLiteral("Fruit")), fruit + 1);
    field(t, QStringLiteral("[Product]"))->TreeviewControl()->setDrilled(levels({{"[Product].[Fruit]"}}));
    EXPECT_EQ(rowOf(ws, 2, QStringLiteral("Fruit")), fruit + 1);
    EXPECT_EQ(rowOf(ws, 2, QStringLiteral("Apple")), fruit + 2);
    // Drawing opens the cube file again each time, and it must be let go afterwards.
    EXPECT_FALSE(vt::isHeld(fx.cubePath));
}

// Data > Refresh Data draws the table that holds the active cell from the cube again, with the
// layout as it now stands; outside every table it is refused and changes nothing.
TEST_F(PivotTableTest, RefreshDataDrawsTheTableUnderTheActiveCellAgain) {
    WorksheetRef ws;
    auto t = regionByProduct(ws);
    const int fruit = rowOf(ws, 2, QStringLiteral("Fruit"));
    ASSERT_GT(fruit, 0);
    // Manual update keeps the change below from being drawn, which leaves a sheet that lags behind
    // its layout. The grand total row going away is then the sign that the refresh drew the table.
    t->setManualUpdate(true);
    t->setColumnGrand(false);  // the grand total row
    ASSERT_GT(rowOf(ws, 2, QStringLiteral("Grand Total")), 0);  // not drawn yet

    Person person(app);
    // A1 lies outside the table, so the command has no table to work on and answers with a
    // message.
    person.select(QStringLiteral("A1"));
    prompts.answer(vbOK);
    EXPECT_FALSE(person.clickMenu({QStringLiteral("&Data"), QStringLiteral("&Refresh Data")}));
    EXPECT_EQ(person.refusals(), QStringList{QStringLiteral("Select a cell in the PivotTable report to refresh first.")});
    // The refused command must not have drawn the pending change.
    EXPECT_GT(rowOf(ws, 2, QStringLiteral("Grand Total")), 0);

    // A cell inside the table is enough to choose it. The refresh draws even though manual update
    // is still switched on.
    person.select(cellText(fruit, 2, false, false));
    EXPECT_TRUE(person.clickMenu({QStringLiteral("&Data"), QStringLiteral("&Refresh Data")}));
    EXPECT_EQ(rowOf(ws, 2, QStringLiteral("Grand Total")), 0);
    // The layout lost its last row only, so Fruit has to be in the row where it was.
    EXPECT_EQ(rowOf(ws, 2, QStringLiteral("Fruit")), fruit);
    EXPECT_FALSE(vt::isHeld(fx.cubePath));
}

// Every column of a table is as wide as the longest text the table shows in it, when the table is
// drawn and again when Refresh Data draws it over columns narrowed since.
TEST_F(PivotTableTest, TheTablesColumnsFitWhatItShowsWhenDrawnAndRefreshed) {
    WorksheetRef ws;
    auto t = regionByProduct(ws);
    // The table's rectangle is read once and used for both checks. That holds because the refresh
    // changes column widths and not the table's size.
    const Rect area = t->TableRange2()->areas().front();
    const int grandRow = rowOf(ws, 2, QStringLiteral("Grand Total"));
    const int grandColumn = columnOf(ws, rowOf(ws, 2, QStringLiteral("Fruit")) - 1, QStringLiteral("Grand Total"));
    ASSERT_GT(grandColumn, 0);
    // Goes through every column, finds its longest shown text, and expects the width to be exactly
    // that many characters, neither narrower nor wider.
    const auto expectFitted = [&] {
        for (int c = area.c1; c <= area.c2; ++c) {
            qsizetype longest = 0;
            for (int r = area.r1; r <= area.r2; ++r) {
                const QString shown = ws->Cells(r, c)->Text().toString();
                // A number that does not fit is shown as "#" signs. Their count could match the
                // narrow width, so the comparison of lengths alone might pass on a column that is
                // too small.
                EXPECT_FALSE(shown.startsWith(u'#')) << cellText(r, c, false, false).toStdString();
                longest = std::max(longest, shown.size());
            }
            EXPECT_EQ(ws->Columns(c)->ColumnWidth().toDouble(), static_cast<double>(longest)) << c;
        }
    };
    expectFitted();
    // The grand total's column narrowed below its number: the number shows "#" until the refresh.
    ws->Columns(grandColumn)->setColumnWidth(1);
    // Proves that the narrowing took effect; without it the second check could pass with no
    // refresh at all.
    EXPECT_TRUE(ws->Cells(grandRow, grandColumn)->Text().toString().startsWith(u'#'));
    Person person(app);
    // The selected cell belongs to the table, so the command finds it.
    person.select(cellText(grandRow, grandColumn, false, false));
    EXPECT_TRUE(person.clickMenu({QStringLiteral("&Data"), QStringLiteral("&Refresh Data")}));
    expectFitted();
}

TEST_F(PivotTableTest, TotalsCountOnlyTheItemsTheFieldsShow) {
    WorksheetRef ws;
    auto t = regionByProduct(ws);
    field(t, QStringLiteral("[Accounts]"))->setOrientation(xlPageField);
    // Hiding one of the two top accounts on the page field narrows every number in the table to
    // Assets, though no cell names the accounts one by one.
    field(t, QStringLiteral("[Accounts]"))->TreeviewControl()->setHidden(levels({{"[Accounts].[Liabilities]"}}));
    field(t, QStringLiteral("[Product]"))->TreeviewControl()->setHidden(levels({{"[Product].[Veg]"}}));
    // The Amount of the rows below the shown accounts (Assets), the products and the regions given.
    auto shown = [&](const QStringList& products, const QStringList& regions) {
        // The expected sum is worked out here from lists of leaves, because the shown products are
        // two separate branches, Fruit and Nuts, and one path cannot name both.
        const QStringList accounts = olap::testing::accountMembers(QStringLiteral("Assets"));
        std::optional<double> sum;
        for (const auto& r : fx.facts)
            if (r.amount && accounts.contains(r.account, Qt::CaseInsensitive) && products.contains(r.product, Qt::CaseInsensitive) &&
                regions.contains(r.region, Qt::CaseInsensitive))
                sum = sum.value_or(0) + *r.amount;
        return expected(sum);
    };
    // These are the categories left once Veg is hidden. Nuts adds no facts but is still a shown
    // item.
    const QStringList fruitAndNuts = olap::testing::productLeaves({"Fruit"}) + olap::testing::productLeaves({"Nuts"});
    const QStringList italy = olap::testing::regionLeaves({"Italy"}), everywhere = olap::testing::regionLeaves({});

    const int fruit = rowOf(ws, 2, QStringLiteral("Fruit")), grandRow = rowOf(ws, 2, QStringLiteral("Grand Total"));
    const int header = fruit - 1;
    const int italia = columnOf(ws, header, QStringLiteral("Italia")), grandColumn = columnOf(ws, header, QStringLiteral("Grand Total"));
    ASSERT_GT(fruit, 0);
    ASSERT_EQ(rowOf(ws, 2, QStringLiteral("Vegetables")), 0);
    EXPECT_EQ(at(ws, fruit, italia), shown(olap::testing::productLeaves({"Fruit"}), italy));
    // The total at the end of a row covers every region, as no region is hidden, but still Assets
    // only.
    EXPECT_EQ(at(ws, fruit, grandColumn), shown(olap::testing::productLeaves({"Fruit"}), everywhere));
    // The grand total adds up the visible products. Counting Vegetables as well would give a
    // number the reader cannot find in the rows above it.
    EXPECT_EQ(at(ws, grandRow, italia), shown(fruitAndNuts, italy));
    EXPECT_EQ(at(ws, grandRow, grandColumn), shown(fruitAndNuts, everywhere));
    // The hidden items would change these totals.
    EXPECT_NE(shown(fruitAndNuts, italy), expected(amount({}, {"Italy"})));
}

TEST_F(PivotTableTest, APageFieldNamesWhatItsNumbersStandFor) {
    // Product on the rows, Amount as data, one page field; the page's caption, Fruit's value and
    // the grand total must all speak of the same accounts and regions.
    auto sum = [&](const QStringList& products, const QStringList& regions, const QStringList& accountTops) {
        // A case can name one top account or both, so the members below each are gathered into one
        // list first.
        QStringList accounts;
        for (const QString& a : accountTops) accounts += olap::testing::accountMembers(a);
        // Stays empty without a matching row, so that it equals an empty cell.
        std::optional<double> total;
        for (const auto& r : fx.facts)
            if (r.amount && olap::testing::productLeaves(products).contains(r.product, Qt::CaseInsensitive) &&
                olap::testing::regionLeaves(regions).contains(r.region, Qt::CaseInsensitive) &&
                accounts.contains(r.account, Qt::CaseInsensitive))
                total = total.value_or(0) + *r.amount;
        return expected(total);
    };
    // Rebuilds the cube: Region with an all level or without, and with a third country that has no facts.
    auto rebuild = [&](bool allLevel) {
        // Starts from the fixture's original string each time, so the changes made for one case do
        // not carry over into the next.
        QString cn = fx.connectionString();
        if (allLevel) {
            // The all level is declared above Country in the dimension. The replacement changes
            // nothing if the text does not match exactly, so these strings must follow the
            // fixture's text down to spaces and line breaks.
            cn.replace(QStringLiteral("DIMENSION [Region] OPTIONS (ALLOWSIBLINGSWITHSAMENAME), \r\n"),
                       QStringLiteral("DIMENSION [Region] OPTIONS (ALLOWSIBLINGSWITHSAMENAME), \r\n      LEVEL [All Regions] TYPE ALL, \r\n"));
            // Adds the key, name and order columns of the new level ahead of those of Country.
            cn.replace(QStringLiteral("   [Region].[Country].KEY, "),
                       QStringLiteral("   [Region].[All Regions].KEY, \r\n   [Region].[All Regions].NAME, \r\n"
                                      "   [Region].[All Regions].[Order],\r\n   [Region].[Country].KEY, "));
            // Supplies the source columns for those three entries in the same order. All_Name
            // stands twice because it serves as both key and name.
            cn.replace(QStringLiteral("   [RegionArea].[Country_Code],"),
                       QStringLiteral("   [RegionArea].[All_Name],\r\n   [RegionArea].[All_Name],\r\n   [RegionArea].[Order],\r\n"
                                      "   [RegionArea].[Country_Code],"));
        }
        build(cn);
    };
    // Spain joins the regions without any facts, so it changes no sum but does count as a shown
    // item. The new column gives every row the same name, which puts them all under one all
    // member.
    fx.exec(QStringLiteral("INSERT INTO \"RegionArea\" VALUES('Spain','Espana','Madrid','Madrid',4);\n"
                           "ALTER TABLE \"RegionArea\" ADD COLUMN \"All_Name\" TEXT DEFAULT 'All Regions';"));
    // A dimension without an ALL level counts whole, on no axis or as a page field at "(All)".
    const QStringList allAccounts{QStringLiteral("Assets"), QStringLiteral("Liabilities")};
    // Each case ties a caption to the facts it stands for. With France hidden, Italy and Spain
    // remain, so the caption says several items although the expected sum is Italy's alone. With
    // Assets hidden a single account remains, and the caption is its name. In the last case the
    // chosen all member counts every region even though France is hidden.
    struct Case {
        const char* what;
        bool allLevel;
        const char* page;
        QStringList hidden;
        QString current;  // the member the page field is put at
        QString caption;
        QStringList regions;  // empty: all
        QStringList accounts;
    } cases[] = {
        {"no all level: every country", false, "[Region]", {}, {}, "(All)", {}, allAccounts},
        {"parent-child without all level: every account", false, "[Accounts]", {}, {}, "(All)", {}, allAccounts},
        {"one item shown", false, "[Accounts]", {"[Accounts].[Assets]"}, {}, "Liabilities", {}, {"Liabilities"}},
        {"an all level", true, "[Region]", {}, {}, "(All)", {}, allAccounts},
        {"several items shown", true, "[Region]", {"[Region].[All Regions].[France]"}, {}, "(Multiple Items)", {"Italy"}, allAccounts},
        {"a country chosen", false, "[Region]", {}, "[Region].[France]", "France", {"France"}, allAccounts},
        {"an account chosen", false, "[Accounts]", {}, "[Accounts].[Assets]", "Assets", {}, {"Assets"}},
        {"the all member chosen", true, "[Region]", {"[Region].[All Regions].[France]"}, "[Region].[All Regions]", "All Regions", {}, allAccounts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rebuild(c.allLevel);
        auto wb = app->Workbooks()->Add();
        const WorksheetRef ws = sheetNamed(wb, QStringLiteral("Sheet1"));
        auto t = makeTable(ws);
        field(t, QStringLiteral("[Product]"))->setOrientation(xlRowField);
        field(t, QString::fromLatin1(c.page))->setOrientation(xlPageField);
        // The hidden list is set before the data field, so the first numbers drawn already leave
        // those members out.
        if (!c.hidden.isEmpty()) field(t, QString::fromLatin1(c.page))->TreeviewControl()->setHidden(levels({c.hidden}));
        field(t, QStringLiteral("[Measures].[Amount]"))->setOrientation(xlDataField);
        // An empty name means that the field stays at its default choice. The page is chosen last,
        // once the table shows numbers, and must draw them again.
        if (!c.current.isEmpty()) t->setCurrentPage(field(t, QString::fromLatin1(c.page))->index(), c.current);

        // The table starts at B5, so the page field's choice is in C5.
        EXPECT_EQ(at(ws, 5, 3).toString(), c.caption);
        const int fruit = rowOf(ws, 2, QStringLiteral("Fruit")), grand = rowOf(ws, 2, QStringLiteral("Grand Total"));
        ASSERT_GT(fruit, 5);
        ASSERT_GT(grand, fruit);
        EXPECT_EQ(at(ws, fruit, 3), sum({"Fruit"}, c.regions, c.accounts));
        // The total must follow the page choice just like the single rows; the product list is
        // empty because every product is shown.
        EXPECT_EQ(at(ws, grand, 3), sum({}, c.regions, c.accounts));
        // Closed without saving, so the next case builds its cube and table in a new workbook.
        wb->Close(false);
    }
    // The cases differ: each caption stands for other numbers.
    EXPECT_NE(sum({}, {"Italy"}, allAccounts), sum({}, {}, allAccounts));
    // These comparisons guard the cases above: were two of the sums equal, a table that ignored
    // its page field could still pass.
    EXPECT_NE(sum({}, {"France"}, allAccounts), sum({}, {}, allAccounts));
    EXPECT_NE(sum({}, {}, {"Liabilities"}), sum({}, {}, allAccounts));
    EXPECT_NE(sum({}, {}, {"Assets"}), sum({}, {}, allAccounts));
}

TEST_F(PivotTableTest, TablesNeitherOverlapNorOverwriteWithoutAsking) {
    WorksheetRef ws;
    auto t = regionByProduct(ws);
    // A second table inside the first, or growing over it.
    EXPECT_EQ(errorNumberOf([&] { makeTable(ws, QStringLiteral("C7"), QStringLiteral("Second")); }), 1004);
    // This place is free, but the name already belongs to the first table on the sheet.
    EXPECT_EQ(errorNumberOf([&] { makeTable(ws, QStringLiteral("B40"), QStringLiteral("Table Sales")); }), 1004);
    // The second table stands just far enough below to leave the first one as it is, and close
    // enough that further rows would run into it.
    auto below = makeTable(ws, QStringLiteral("B12"), QStringLiteral("Second"));
    below->CubeFields()->Item(QStringLiteral("[Region]"))->setOrientation(xlRowField);
    const QString before = dumpSheet(*ws);
    // A second row field would make the first table longer and push it into the second. The call
    // is refused before anything is drawn, and the field goes back to hidden.
    EXPECT_EQ(errorNumberOf([&] { field(t, QStringLiteral("[Accounts]"))->setOrientation(xlRowField); }), 1004);
    EXPECT_EQ(field(t, QStringLiteral("[Accounts]"))->Orientation(), xlHidden);
    EXPECT_EQ(dumpSheet(*ws), before);

    // Growing over a person's data asks first; No keeps the data and the layout.
    ws->Range(QStringLiteral("H6"))->setValue(QStringLiteral("keep me"));
    // H6 lies to the right of the table as drawn, and drilling both countries adds columns that
    // reach it. The answer is queued first because the question comes up during the call.
    prompts.answer(vbNo);
    EXPECT_EQ(errorNumberOf([&] { field(t, QStringLiteral("[Region]"))->TreeviewControl()->setDrilled(levels({{"[Region].[Italy]", "[Region].[France]"}})); }),
              1004);
    // Exactly one question has been asked so far, so the refusals above came without asking.
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked().back().text, QStringLiteral("Do you want to replace the contents of the destination cells?"));
    EXPECT_EQ(ws->Range(QStringLiteral("H6"))->Value().toString(), QStringLiteral("keep me"));
    // After No the drilling is undone as well, so the layout still matches what the sheet shows.
    EXPECT_TRUE(field(t, QStringLiteral("[Region]"))->TreeviewControl()->Drilled().isEmpty());
    // The same call with Yes goes through and writes over the cell.
    prompts.answer(vbYes);
    field(t, QStringLiteral("[Region]"))->TreeviewControl()->setDrilled(levels({{"[Region].[Italy]", "[Region].[France]"}}));
    EXPECT_NE(ws->Range(QStringLiteral("H6"))->Value().toString(), QStringLiteral("keep me"));

    // A protected sheet takes no table.
    auto other = sheetNamed(ws->Parent(), QStringLiteral("Sheet2"));
    // The sheet is empty, so the protection is what stands in the way of the table.
    other->Protect(QStringLiteral("pw"));
    EXPECT_EQ(errorNumberOf([&] { makeTable(other); }), 1004);
    EXPECT_EQ(other->PivotTables()->Count(), 0);
}

}  // namespace
}  // namespace vt::sheet::testing
