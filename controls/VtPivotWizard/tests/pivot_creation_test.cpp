// Finish builds the pivot table: its values are the cube's, its members those ticked, its place
// and format those chosen; a bad destination is refused with its message and leaves the sheet as
// it was; a saved workbook keeps the table connected to its cube.

#include "controls/VtPivotWizard/tests/pivot_fixture.h"

#include "olap/server_cube.h"
#include "olap/testing/pg_test_server.h"
#include "runtime/files.h"
#include "ui/latebound.h"
#include "sheet/chart.h"
#include "sheet/pivot.h"
#include "sheet/testing/pivot_hooks.h"
#include "ui/controls/basic.h"
#include "ui/controls/lists.h"
#include "ui/controls/ranges.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"

namespace vt::pivotwizard::testing {
namespace {

using ui::testing::Simulator;

// Drives the wizard through its controls as a person would, and reads the results back from the
// sheets, the message record and the host's events.
class PivotCreationTest : public PivotWizardTest {
protected:
    // Walks to the last page on the cube file.
    void toLastPage() {
        // Steps count from 0, so step 1 is the page captioned "Step 2 of 7" and step 6 is the
        // last. The cube has to be chosen on step 1, before the walk goes on to the pages that
        // depend on it.
        walkTo(1);
        chooseLocalCube(fx.cubePath);
        walkTo(6);
    }
    // The person clears the row box and types the row.
    void setRow(const QString& text) {
        Simulator sim(host());
        const QString box = QStringLiteral("fraText");
        sim.key(box, ui::vbKeyEnd, 0, 1);
        // The length is read once, before the first Backspace, and End puts the cursor behind the
        // text; without both, part of the old row would stay in front of the typed one.
        for (auto n = sim.as<ui::TextBox>(box, 1)->text().size(); n > 0; --n) sim.key(box, ui::vbKeyBack, 0, 1);
        sim.type(box, text, 1);
    }
    void chooseSheet(const QString& name) { Simulator(host()).pick(QStringLiteral("cboInsertSheet"), name); }
    QString lastMessage() const {
        const auto& r = ui::User::instance().record();
        // Title and text are joined so that one comparison checks both; with no message shown yet
        // the result is an empty string.
        return r.isEmpty() ? QString() : r.last().title + QStringLiteral(": ") + r.last().text;
    }
    // The texts of a row of cells.
    QStringList rowTexts(const sheet::WorksheetRef& ws, int row, int columns = 12) {
        QStringList out;
        for (int c = 1; c <= columns; ++c) out << ws->Cells(row, c)->Value().toString().trimmed();
        return out;
    }
    bool shows(const sheet::WorksheetRef& ws, const QString& text) {
        // Looks through the first 30 rows and 20 columns and compares whole trimmed cells, so a
        // cell that merely contains the name within a longer text does not count as showing it.
        for (int r = 1; r <= 30; ++r)
            if (rowTexts(ws, r, 20).contains(text)) return true;
        return false;
    }
};

TEST_F(PivotCreationTest, ALocalCubeFilesTableShowsTheCubesValues) {
    walkTo(1);
    chooseLocalCube(fx.cubePath);
    // Finish is pressed on the cube page itself, so the table has to come out of the wizard's
    // defaults for the pages not visited.
    click(2);
    ASSERT_EQ(host().events.last(), QStringLiteral("result True"));
    sheet::WorkbookRef wb = app->ActiveWorkbook();
    ASSERT_NE(wb, nullptr);
    auto ws = std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveSheet());
    ASSERT_EQ(ws->PivotTables()->Count(), 1);
    sheet::PivotTableRef t = ws->PivotTables()->Item(1);
    EXPECT_EQ(t->Name(), QStringLiteral("Table Sales"));
    EXPECT_EQ(t->PivotCache()->Connection(),
              QStringLiteral("OLEDB;Provider=MSOLAP.2;Data Source=") + fx.cubePath +
                  QStringLiteral(";Initial Catalog=Sales;Client Cache Size=25;Auto Synch Period=10000"));
    // The default layout puts one dimension on the rows, one on the columns and another on the
    // page, with the measure as data.
    EXPECT_EQ(t->CubeFields()->Item(QStringLiteral("[Product]"))->Orientation(), sheet::xlRowField);
    EXPECT_EQ(t->CubeFields()->Item(QStringLiteral("[Region]"))->Orientation(), sheet::xlColumnField);
    EXPECT_EQ(t->CubeFields()->Item(QStringLiteral("[Accounts]"))->Orientation(), sheet::xlPageField);
    EXPECT_EQ(t->CubeFields()->Item(QStringLiteral("[Measures].[Amount]"))->Orientation(), sheet::xlDataField);
    // The result must be above zero, so that a table with nothing to compare cannot pass.
    EXPECT_GT(compareWithCube(ws, QStringLiteral("Product"), QStringLiteral("Region"), QStringLiteral("Amount")), 0);
    // The very hidden marker, once per workbook.
    auto marker = wb->Worksheets()->Item(QStringLiteral("Vantrel Pivot"));
    // A very hidden sheet is not offered in Excel's Unhide list, unlike one that is merely hidden.
    EXPECT_EQ(marker->Visible(), sheet::xlSheetVeryHidden);
}

TEST_F(PivotCreationTest, TheTableShowsOnlyTheTickedMembers) {
    // Italy and its cities are keyed Italy, Rome and Milan in the cube file and named Italia, Roma
    // and Milano: the application cube's model knows them by those names.
    for (const bool applicationCube : {false, true})
        for (const char* version : {"10.0", "9.0"}) {
            SCOPED_TRACE(std::string(applicationCube ? "application cube " : "cube file ") + version);
            app->setVersion(QString::fromLatin1(version));  // 9.0 hides through the cube field, later ones per level
            // Each round needs a newly loaded wizard, because the version, cube and ticks of the
            // round before would otherwise carry over.
            forms.unloadAll();
            pumpEvents();
            walkTo(1);
            if (applicationCube)
                chooseApplicationCube(QStringLiteral("Sales"));
            else
                chooseLocalCube(fx.cubePath);
            walkTo(5);
            // Which dimension stands on the rows is read from the wizard's own lists, as it may
            // differ between the two kinds of cube. Region's tree is then taken from place 1 if it
            // is on the rows and from place 2 otherwise.
            const QString rowDim = entries(QStringLiteral("lstCubeDetails"), 2).value(0);
            const QString colDim = entries(QStringLiteral("lstCubeDetails"), 3).value(0);
            MemberTreeDouble* region = tree(rowDim == QLatin1String("Region") ? 1 : 2, 0);
            ASSERT_NE(region, nullptr);
            if (applicationCube) {
                // Clearing France takes its cities along, and ticking Roma checks Italia as its
                // parent, so Milano stays unticked below a ticked Italia. The model members are
                // addressed by the names they show.
                region->tick({QStringLiteral("France")}, false);
                region->tick({QStringLiteral("Italia"), QStringLiteral("Roma")}, true);
                // The measures are cleared first so that Units is the single one left for the
                // table and for the comparison below.
                measuresTree()->clearAll();
                measuresTree()->tick({QStringLiteral("Units")}, true);
            } else {
                // The same two choices as in the branch above, made through the keyed names:
                // [Italy].[Rome] here is the member that the sheet shows as Roma.
                region->tickUnique(QStringLiteral("[Region].[France]"), false);
                region->tickUnique(QStringLiteral("[Region].[Italy].[Rome]"), true);
                measuresTree()->clearAll();
                measuresTree()->tickUnique(QStringLiteral("[Measures].[Units]"), true);
            }
            click(2);
            ASSERT_EQ(host().events.last(), QStringLiteral("result True"));
            auto ws = std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveSheet());
            EXPECT_TRUE(shows(ws, QStringLiteral("Italia")));
            EXPECT_TRUE(shows(ws, QStringLiteral("Roma")));  // Italy drilled
            // Milano checks the hiding within an opened parent, France the hiding of a whole top
            // member; the two sit at different levels, which the two versions hide in different
            // ways.
            EXPECT_FALSE(shows(ws, QStringLiteral("Milano")));
            EXPECT_FALSE(shows(ws, QStringLiteral("France")));
            EXPECT_GT(compareWithCube(ws, rowDim, colDim, QStringLiteral("Units")), 0);
            EXPECT_EQ(wizard()->xlVersion(), QString::fromLatin1(version) == QStringLiteral("9.0") ? 9 : 10);
        }
}

TEST_F(PivotCreationTest, TheLastPagesChoicesShapeTheTable) {
    sheet::WorkbookRef wb = app->Workbooks()->Add();
    auto sheets = wb->Worksheets();
    sheets->Item(1)->setName(QStringLiteral("Data"));
    sheets->Item(2)->setName(QStringLiteral("Hidden"));
    // Excel's value 0 for Visible means hidden, and the list on the last page must leave such a
    // sheet out.
    sheets->Item(2)->setVisible(Variant(int32_t(0)));
    sheets->Item(3)->setName(QStringLiteral("Report"));
    toLastPage();
    EXPECT_EQ(entries("cboInsertSheet", -1), QStringList({"New Sheet", "Data", "Report"}));
    Simulator sim(host());
    chooseSheet(QStringLiteral("Report"));
    sim.tick(QStringLiteral("chkRowSubs"), false);
    sim.tick(QStringLiteral("chkColumnsGrand"), false);
    // One line down raises the number of places to 3, which the number format "0.000" further down
    // has to show.
    sim.as<ui::VScrollBar>(QStringLiteral("dpscrllbr"))->userLines(1);  // down: one more place
    EXPECT_EQ(sim.as<ui::Label>(QStringLiteral("lblDps"))->caption(), QStringLiteral("3"));
    // Turning the option off disables the scroll bar, and turning it on again before Finish must
    // keep the 3 places already chosen.
    sim.tick(QStringLiteral("chkDps"), false);
    EXPECT_FALSE(sim.as<ui::VScrollBar>(QStringLiteral("dpscrllbr"))->enabled());
    sim.tick(QStringLiteral("chkDps"), true);
    click(2);
    ASSERT_EQ(host().events.last(), QStringLiteral("result True"));
    auto report = sheetNamed(QStringLiteral("Report"));
    ASSERT_EQ(report->PivotTables()->Count(), 1);
    sheet::PivotTableRef t = report->PivotTables()->Item(1);
    // The row grand total was not touched and stays on; the column grand total was switched off
    // above.
    EXPECT_TRUE(t->RowGrand());
    EXPECT_FALSE(t->ColumnGrand());
    for (const sheet::PivotFieldRef& f : t->DataFields()->list()) EXPECT_EQ(f->NumberFormat(), QStringLiteral("0.000"));
    for (const sheet::PivotFieldRef& f : t->PivotFields()->list()) {
        // Subtotals are judged for row and column fields alone; page, data and unused fields are
        // passed over.
        if (f->Orientation() != sheet::xlRowField && f->Orientation() != sheet::xlColumnField) continue;
        const Variant subtotals = f->Subtotals();
        const VariantArray& flags = subtotals.array();
        bool any = false;
        // Subtotals comes as an array of flags, one for each kind of subtotal, so a field has none
        // when all the flags are false. That is expected of the row fields, whose box was cleared,
        // while the column fields must have at least one set.
        for (int i = flags.lbound(); i <= flags.ubound(); ++i) any = any || flags.at(i).toBool();
        EXPECT_EQ(any, f->Orientation() != sheet::xlRowField) << f->Name().toStdString();
    }
    // The three sheets that were there plus the marker make four. A fifth would mean that the
    // table had been given a new sheet instead of going to Report.
    EXPECT_EQ(wb->Worksheets()->Count(), 4);  // the marker sheet only
}

TEST_F(PivotCreationTest, AServerCubeIsReachedByItsServerCatalogAndName) {
    // A server whose name holds a ";" (a service name of the person's service file).
    const olap::testing::OwnServer finance(QStringLiteral("Fin;ance"));
    // The cube file is published under the catalog Budgets, so catalog and cube have different
    // names and a mix-up of the two would show in the connection text below.
    olap::publishToServer(fx.cubePath, finance.name(), QStringLiteral("Budgets"), false);
    walkTo(1);
    QObject* selector = wizard()->cubeSelector();
    ui::lateLet(selector, QStringLiteral("selectionType"), Variant(int32_t(4)));
    // No server: its message even without a cube.
    user().answerMsgBox(ui::vbOK);
    // The answer is queued before the click, because the message box opens and closes within it.
    click(1);
    EXPECT_EQ(lastMessage(), QStringLiteral("Server Error: You are not connected to any server"));
    ui::lateLet(selector, QStringLiteral("serverName"), Variant(QStringLiteral("Fin;ance")));
    ui::lateLet(selector, QStringLiteral("catalogName"), Variant(QStringLiteral("Budgets")));
    // The provider name given here does not appear in the connection expected below, which names
    // MSOLAP.2. The cube's name goes into Location there and the catalog into Initial Catalog,
    // whereas a cube file's connection carries the cube's name in Initial Catalog.
    ui::lateLet(selector, QStringLiteral("providerName"), Variant(QStringLiteral("OLAP Provider 8.0")));
    ui::lateLet(selector, QStringLiteral("cubeName"), Variant(QStringLiteral("Sales")));
    click(2);
    ASSERT_EQ(host().events.last(), QStringLiteral("result True"));
    auto ws = std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveSheet());
    // The server name holds a ";": it is quoted so that it cannot add a property.
    EXPECT_EQ(ws->PivotTables()->Item(1)->PivotCache()->Connection(),
              QStringLiteral("OLEDB;Provider=MSOLAP.2;Location=Sales;Data Source=\"Fin;ance\";Initial Catalog=Budgets;"
                             "Client Cache Size=25;Auto Synch Period=10000"));
    EXPECT_GT(compareWithCube(ws, QStringLiteral("Product"), QStringLiteral("Region"), QStringLiteral("Amount")), 0);
}

TEST_F(PivotCreationTest, AnApplicationCubesTableReopensConnectedToItsCube) {
    walkTo(1);
    chooseApplicationCube(QStringLiteral("Sales"));
    walkTo(6);
    Simulator(host()).pick(QStringLiteral("cboAZ"), QStringLiteral("B"));
    setRow(QStringLiteral("3"));
    click(2);
    ASSERT_EQ(host().events.last(), QStringLiteral("result True"));
    sheet::WorkbookRef wb = app->ActiveWorkbook();
    auto ws = std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveSheet());
    sheet::PivotTableRef t = ws->PivotTables()->Item(1);
    EXPECT_EQ(t->PivotCache()->Connection(),
              QStringLiteral("OLEDB;Provider=MSOLAP.2;Data Source=") + fx.folder + QStringLiteral("/Sales.cub") +
                  QStringLiteral(";Initial Catalog=Sales;Client Cache Size=25;Auto Synch Period=10000"));
    // TableRange2 covers the page fields as well as the table body, so row 3 is where the whole
    // block begins, as typed.
    EXPECT_EQ(t->TableRange2()->Row(), 3);
    const QString rowDim = entries("lstCubeDetails", 2).value(0), colDim = entries("lstCubeDetails", 3).value(0);
    // The result is kept as the measure for the reopened table, which must compare equally well.
    const int shown = compareWithCube(ws, rowDim, colDim, QStringLiteral("Amount"));
    EXPECT_GT(shown, 0);

    const QString file = fx.folder + QStringLiteral("/Report.xlsx");
    // Both texts are copied before Close, since the sheet and the table they come from belong to
    // the workbook about to be closed.
    const QString sheetName = ws->Name(), connection = t->PivotCache()->Connection();
    wb->SaveAs(file);
    wb->Close(false);
    sheet::WorkbookRef again = app->Workbooks()->Open(file);
    auto reopened = std::dynamic_pointer_cast<sheet::Worksheet>(again->Worksheets()->Item(sheetName));
    ASSERT_EQ(reopened->PivotTables()->Count(), 1);
    sheet::PivotTableRef back = reopened->PivotTables()->Item(1);
    EXPECT_EQ(back->PivotCache()->Connection(), connection);
    EXPECT_EQ(again->Worksheets()->Item(QStringLiteral("Vantrel Pivot"))->Visible(), sheet::xlSheetVeryHidden);
    // The counter is read just before the redraw; its rise shows that the values compared next
    // were drawn from the cube and not left over from the saved file.
    const int opens = sheet::pivotHooks().cubeOpens;
    back->setManualUpdate(true);
    back->setManualUpdate(false);  // draws from the cube again
    EXPECT_GT(sheet::pivotHooks().cubeOpens, opens);
    EXPECT_EQ(compareWithCube(reopened, rowDim, colDim, QStringLiteral("Amount")), shown);
}

TEST_F(PivotCreationTest, ABadDestinationIsRefusedAndTheSheetKeptAsItWas) {
    sheet::WorkbookRef wb = app->Workbooks()->Add();
    auto data = std::dynamic_pointer_cast<sheet::Worksheet>(wb->Worksheets()->Item(1));
    // A value at A1 makes any damage to the sheet visible, both in the dumps compared below and at
    // the end of the test.
    data->Range(QStringLiteral("A1"))->setValue(Variant(QStringLiteral("kept")));
    toLastPage();
    const int sheets = wb->Worksheets()->Count();
    struct Case {
        QString row, sheetName, message;
        std::function<void()> prepare;
    };
    // The rows sit just outside the valid range: 0 lies below the first row and 65537 one past the
    // 65536 rows of the older Excel sheet, while "abc" is no number at all. The last case has a
    // good row, so that the protected sheet is what gets refused.
    const std::vector<Case> cases = {
        {"0", "New Sheet", "Invalid row: Invalid row specified for the row position", {}},
        {"65537", "New Sheet", "Invalid row: Invalid row specified for the row position", {}},
        {"abc", "New Sheet", "Invalid row: Invalid row specified for the row position", {}},
        {"1", data->Name(),
         "Protected sheet: The selected sheet is protected.\r\rTo build a PivotTable on this sheet you will first need to unprotect it.",
         [&] { data->Protect(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        // The preparation runs before the dump is taken, so that protecting the sheet does not
        // count as a change made by the wizard.
        if (c.prepare) c.prepare();
        const QString before = sheet::dumpWorkbook(*wb);
        setRow(c.row);
        chooseSheet(c.sheetName);
        user().answerMsgBox(ui::vbOK);
        click(2);
        EXPECT_EQ(lastMessage(), c.message);
        EXPECT_EQ(wb->Worksheets()->Count(), sheets);
        // The dump covers the workbook as a whole, so a half-built table or a stray marker sheet
        // would show here even where the sheet count agrees.
        EXPECT_EQ(sheet::dumpWorkbook(*wb), before);
        EXPECT_EQ(wizard()->currentStep(), 6);
        EXPECT_NE(host().events.last(), QStringLiteral("result True"));
    }
    EXPECT_EQ(data->Range(QStringLiteral("A1"))->Value().toString(), QStringLiteral("kept"));
    // A refused row is written back and selected for typing again.
    setRow(QStringLiteral("  12.5"));
    // The last case above left the sheet protected, and the build on it would be refused for that
    // reason.
    data->Unprotect();
    chooseSheet(data->Name());
    user().answerMsgBox(ui::vbOK);
    click(2);
    ASSERT_EQ(host().events.last(), QStringLiteral("result True"));
    // The typed "  12.5" is cut to its whole number, 12, and the box and the table's first row
    // must agree on it.
    EXPECT_EQ(Simulator(host()).as<ui::TextBox>(QStringLiteral("fraText"), 1)->text(), QStringLiteral("12"));
    EXPECT_EQ(data->PivotTables()->Item(1)->TableRange2()->Row(), 12);
    EXPECT_EQ(data->Range(QStringLiteral("A1"))->Value().toString(), QStringLiteral("kept"));
    // A second table on that worksheet is refused.
    click(2);
    EXPECT_EQ(lastMessage(), QStringLiteral("PivotTable exists: PivotTable already exists on this worksheet"));
    EXPECT_EQ(data->PivotTables()->Count(), 1);
}

TEST_F(PivotCreationTest, ACubeFileGoneOrLockedBuildsNothing) {
    walkTo(1);
    chooseApplicationCube(QStringLiteral("Sales"));
    walkTo(6);
    // Locked: the provider cannot open it when the table is made; the run ends without a table.
    sheet::pivotHooks().failCreatePivotTable = std::make_pair(1004, QStringLiteral("The file is in use"));
    click(2);
    EXPECT_EQ(wizard()->currentStep(), 6);
    EXPECT_NE(host().events.last(), QStringLiteral("result True"));
    // The failure has to be withdrawn first, so that the next attempt is stopped by the missing
    // file and not by this error.
    sheet::pivotHooks().failCreatePivotTable.reset();
    // Gone since the cube page: its message, and no workbook is touched.
    const int books = app->Workbooks()->Count();
    // There may be no active workbook at this point, which counts as 0 sheets both here and in the
    // comparison after the click.
    const int sheets = app->ActiveWorkbook() ? app->ActiveWorkbook()->Worksheets()->Count() : 0;
    deleteFile(fx.cubePath);
    user().answerMsgBox(ui::vbOK);
    click(2);
    EXPECT_EQ(lastMessage(), QStringLiteral("File Missing Error: Could not find the 'cub' file for this cube : \r\r") + fx.folder +
                                 QStringLiteral("/Sales.cub"));
    EXPECT_EQ(app->Workbooks()->Count(), books);
    EXPECT_EQ(app->ActiveWorkbook() ? app->ActiveWorkbook()->Worksheets()->Count() : 0, sheets);
}

TEST_F(PivotCreationTest, TheChartLandsBesideTheTable) {
    toLastPage();
    Simulator(host()).tick(QStringLiteral("chkDisplay"), true, 1);
    Simulator(host()).pick(QStringLiteral("cboAZ"), QStringLiteral("C"));
    setRow(QStringLiteral("4"));
    click(2);
    ASSERT_EQ(host().events.last(), QStringLiteral("result True"));
    auto ws = std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveSheet());
    ASSERT_EQ(ws->ChartObjects()->Count(), 1);
    sheet::ChartObjectRef chart = ws->ChartObjects()->Item(1);
    // The chart must hold the very same table object as its source, not just a table of the same
    // name.
    EXPECT_EQ(chart->Chart()->PivotSource(), ws->PivotTables()->Item(1));
}

TEST_F(PivotCreationTest, MemberNamesTheCubeRefusesAreRewrittenThenRebuiltFromCaptions) {
    // The application cube's model names Italy "Italia", which the cube does not take: the drilled
    // name as built is refused, then its form with key markers; the names rebuilt from captions
    // are taken, and the table is built.
    walkTo(1);
    chooseApplicationCube(QStringLiteral("Sales"));
    // Going to this step and clearing the record there keeps names tried on the way out of it,
    // leaving those that Finish tries.
    walkTo(5);
    sheet::pivotHooks().memberNames.clear();
    click(2);
    ASSERT_EQ(host().events.last(), QStringLiteral("result True"));
    const QStringList tried = sheet::pivotHooks().memberNames;
    const qsizetype built = tried.indexOf(QStringLiteral("[Region].[Italia]"));
    // Stops the test when the name was never tried, since the index would then be -1 and the slice
    // below would have no meaning. The failure prints the names that were tried.
    ASSERT_GE(built, 0) << tried.join(QStringLiteral(" | ")).toStdString();
    // The three tries must follow one another directly. With a single part after the dimension,
    // marking all later parts and marking the last one give the same text, [Region].&[Italia], so
    // there is no further marked form to try before the caption's name.
    EXPECT_EQ(tried.mid(built, 3), QStringList({QStringLiteral("[Region].[Italia]"), QStringLiteral("[Region].&[Italia]"),
                                                QStringLiteral("[Region].[Italy]")}));
    // Taken at once: no form of the caption's name is tried, nor is any name tried again.
    EXPECT_FALSE(tried.contains(QStringLiteral("[Region].&[Italy]")));
    EXPECT_EQ(tried.count(QStringLiteral("[Region].[Italia]")), 1);
}

}  // namespace
}  // namespace vt::pivotwizard::testing
