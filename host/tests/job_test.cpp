// The whole job in the real program, as a person does it, from an empty application: through the
// real add-in and every library, acting only through real input on the window (menus, clicks,
// keys, the real dialogs). Each step leaves a picture of the screen in the build's job-pictures
// folder, to be looked at. The steps a person takes are host/testing/program_steps.h's; what the
// job checks on the way stands here, phase by phase.

#include "addin/frm_briefing_book.h"
#include "addin/frm_open.h"
#include "addin/frm_velmora_model.h"
#include "addin/shell_context.h"
#include "host/sheetview.h"
#include "host/testing/pivot_figures.h"
#include "host/testing/program_steps.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "sheet/pivot.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "runtime/testing/qt_printers.h"
#include "runtime/testing/run_again.h"
#include "ui/controls/basic.h"
#include "ui/controls/flexgrid.h"
#include "ui/controls/treeview.h"
#include "ui/form.h"
#include "ui/msgbox.h"
#include "ui/testing/realinput.h"
#include "ui/testing/simulator.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

namespace vt::host {
namespace {

using ui::testing::Simulator;

// The value cells of the drilled pivot table: two years, four quarters, three months and the
// grand total, two measures each, for the two regions and the grand total.
constexpr int kTableCells = (2 + 4 + 3 + 1) * 2 * 3;

// One row of the sales files: a region, a month of the time dimension, and the two measures.
struct SaleRow {
    QString region, month;
    int sales, units;
};

// Writes rows as a CSV with a header line, the way a person's export looks.
void writeSales(const QString& path, const std::vector<SaleRow>& rows) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray text = "Region,Time,Sales,Units\r\n";
    for (const SaleRow& r : rows)
        text += QStringLiteral("%1,%2,%3,%4\r\n").arg(r.region, r.month).arg(r.sales).arg(r.units).toUtf8();
    ASSERT_EQ(f.write(text), text.size());
}

// The months of a year of the cube's time dimension, in the order the calendar made them.
QStringList monthsOf(const CubeRef& cube, const QString& year) {
    QStringList out;
    const HierarchyRef time = cube->dimensionByName(QStringLiteral("Time"))->hierarchyAt(1);
    for (int i = 1; i <= time->memberCount(); ++i) {
        const MemberRef m = time->memberAt(i);
        if (m->level()->name() == QLatin1String("Month") && m->parent() && m->parent()->parent() &&
            m->parent()->parent()->name().contains(year))
            out << m->name();
    }
    return out;
}

// Whether a month of the time dimension falls in a period shown in a table (itself, its quarter,
// its year, or the grand total).
bool within(const CubeRef& cube, const QString& month, const QString& period) {
    if (period == QLatin1String("Grand Total")) return true;
    const HierarchyRef time = cube->dimensionByName(QStringLiteral("Time"))->hierarchyAt(1);
    for (int i = 1; i <= time->memberCount(); ++i)
        if (time->memberAt(i)->name() == month)
            for (MemberRef m = time->memberAt(i); m; m = m->parent())
                if (m->name() == period) return true;
    return false;
}

// Children of members of a hierarchy, "parent>child,child" each.
QStringList childrenOf(const HierarchyRef& h, const QStringList& parents) {
    QStringList out;
    for (const QString& parent : parents) {
        QStringList names;
        for (int i = 1; i <= h->memberCount(); ++i) {
            const MemberRef m = h->memberAt(i);
            if (m->parent() && m->parent()->name() == parent) names << m->name();
        }
        out << parent + u'>' + names.join(u',');
    }
    return out;
}

using Expected = std::function<double(const QString& region, const QString& period, const QString& measure)>;
const QString kMeasure = QStringLiteral("Sales");  // the first measure, in the tables' row of measures

class JobTest : public test::ProgramSteps {
protected:
    JobTest() { picturesFolder = QStringLiteral(VT_JOB_PICTURES); }

    // What the test knows when the program ends, for its checks once the program has started
    // again as a new process: the sums it worked out (by region, period and measure), where a
    // committed value stands, the home and how many pictures were taken.
    struct Known {
        QString home;
        int pictures = 0;
        QPoint salesCell;
        QHash<QString, double> sums;

        static QString key(const QString& region, const QString& period, const QString& measure) {
            return region + u'|' + period + u'|' + measure;
        }
        bool write(const QString& path) const {
            QJsonObject sumsObject;
            for (auto i = sums.constBegin(); i != sums.constEnd(); ++i) sumsObject.insert(i.key(), i.value());
            const QJsonObject o{{"home", home},
                                {"pictures", pictures},
                                {"salesCell", QJsonArray{salesCell.x(), salesCell.y()}},
                                {"sums", sumsObject}};
            QFile f(path);
            const QByteArray text = QJsonDocument(o).toJson();
            return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
        }
        bool read(const QString& path) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) return false;
            const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
            home = o.value("home").toString();
            pictures = o.value("pictures").toInt();
            const QJsonArray cell = o.value("salesCell").toArray();
            salesCell = QPoint(cell.at(0).toInt(), cell.at(1).toInt());
            const QJsonObject sumsObject = o.value("sums").toObject();
            for (auto i = sumsObject.constBegin(); i != sumsObject.constEnd(); ++i) sums.insert(i.key(), i.value().toDouble());
            return !home.isEmpty() && !sums.isEmpty();
        }
    };
    // The environment variable that names the file of what the test knows, in the new process.
    static constexpr const char* kStartedAgain = "VT_JOB_STARTED_AGAIN";

    // The phases of the job, in their order; each hands the next what it made.
    void designTheCube();
    void buildAndReopenTheCube();
    void loadTheSalesFiles();
    void loadTheReport();
    void makeAndDrillThePivotTable();
    void enterAndCommitValues();
    void refreshThePivotTable();
    void makeAndReadTheBriefingBook();
    void documentAndCloseTheWorkbooks();
    void backUpDeleteAndRestore();
    void exitAndStartAgain();

    // Runs this test again in a new process with what the test knows (startedAgain there); fails
    // the test when that process fails or ends without passing.
    void startAgain(const QString& knownFile) {
        const testkit::RunAgain again = testkit::runThisTestAgain({{QLatin1String(kStartedAgain), knownFile}}, 300000);
        ASSERT_TRUE(again.started) << again.output;
        ASSERT_TRUE(again.ended) << "the program started again did not end within 5 minutes:\n" << again.output;
        EXPECT_TRUE(again.passed()) << again.output;
    }
    // The part after the program's new start, in the new process.
    void startedAgain(const QString& knownFile);

    // The sum the test works out for a cell of the tables: the loaded rows of the region (a
    // country, its area or all) and the period, and the calculated cell's thousand in its month.
    double expected(const QString& region, const QString& period, const QString& measure) const {
        double sum = 0;
        for (const SaleRow& r : loaded) {
            // Italy, created by the report's load, joined France and Germany in Europe.
            const QString area = r.region == QLatin1String("Japan") ? QStringLiteral("Asia") : QStringLiteral("Europe");
            if ((region == QLatin1String("Grand Total") || region == area || region == r.region) && within(opened, r.month, period))
                sum += measure == QLatin1String("Sales") ? r.sales : r.units;
        }
        // The calculated cell changes its month's sales alone, not the periods above it.
        if (measure == QLatin1String("Sales") && period == calcMonth) sum += 1000;
        return sum;
    }
    Expected sums() const {
        return [this](const QString& region, const QString& period, const QString& measure) { return expected(region, period, measure); };
    }

    // What the phases made.
    CubeRef opened;                    // the cube as the store gives it back
    QString calcMonth;                 // the month of the calculated cell
    QStringList months2024, months2025;
    std::vector<SaleRow> first, second;  // the two exports of the sales file
    QString reportMonth;               // the month of the report's figures
    std::vector<SaleRow> loaded;       // every row loaded, once the report is in
    QString pivotBook;
    sheet::WorksheetRef pivotSheet, entrySheet;
    QPoint salesCell;                  // the committed Sales value of France on the entry sheet
};

TEST_F(JobTest, FromAnEmptyApplicationToARestoredBackupAndAFreshStart) {
    // Run again as the program's new process (startAgain): the part after its new start.
    if (const QString known = qEnvironmentVariable(kStartedAgain); !known.isEmpty()) return startedAgain(known);

    startProgram();
    picture(QStringLiteral("started"));
    ASSERT_NO_FATAL_FAILURE(designTheCube());
    ASSERT_NO_FATAL_FAILURE(buildAndReopenTheCube());
    ASSERT_NO_FATAL_FAILURE(loadTheSalesFiles());
    ASSERT_NO_FATAL_FAILURE(loadTheReport());
    ASSERT_NO_FATAL_FAILURE(makeAndDrillThePivotTable());
    ASSERT_NO_FATAL_FAILURE(enterAndCommitValues());
    ASSERT_NO_FATAL_FAILURE(refreshThePivotTable());
    ASSERT_NO_FATAL_FAILURE(makeAndReadTheBriefingBook());
    ASSERT_NO_FATAL_FAILURE(documentAndCloseTheWorkbooks());
    ASSERT_NO_FATAL_FAILURE(backUpDeleteAndRestore());
    exitAndStartAgain();
}

// New Cube: three dimensions through the editor's button, their members through the Add Member
// button and the member popup, a property of the countries, a calendar and a calculated cell.
void JobTest::designTheCube() {
    ASSERT_NO_FATAL_FAILURE(newCube(QStringLiteral("Sales")));
    picture(QStringLiteral("new-cube"));
    // A click on the sheet beside the wizard leaves the wizard above it.
    ASSERT_TRUE(ui::input::obstacle(host->grid()->viewport(), cellPoint(1, 1)).isEmpty());
    ui::input::click(host->grid()->viewport(), cellPoint(1, 1));
    pumpEvents();
    EXPECT_EQ(QApplication::activeWindow(), host.get());
    picture(QStringLiteral("sheet-clicked"));
    cubeSim().switchTab(QStringLiteral("SSTab1"), 1);
    for (const char* dimension : {"Measures", "Time", "Region"}) addDimension(QLatin1String(dimension));
    const CubeRef cube = designedCube();
    ASSERT_NE(cube, nullptr);
    ASSERT_EQ(cube->dimensionCount(), 3);
    picture(QStringLiteral("dimensions"));

    addMembers(QStringLiteral("Measures"), {QStringLiteral("Sales"), QStringLiteral("Units")});
    addMembers(QStringLiteral("Region"), {QStringLiteral("Europe"), QStringLiteral("Asia")});
    addChildren(QStringLiteral("Europe"), {QStringLiteral("France"), QStringLiteral("Germany")});
    addChildren(QStringLiteral("Asia"), {QStringLiteral("Japan")});
    EXPECT_EQ(newMessages(), QStringList());
    picture(QStringLiteral("members"));
    const HierarchyRef region = cube->dimensionByName(QStringLiteral("Region"))->hierarchyAt(1);
    ASSERT_EQ(region->memberCount(), 5);
    EXPECT_EQ(childrenOf(region, {QStringLiteral("Europe"), QStringLiteral("Asia")}),
              QStringList({"Europe>France,Germany", "Asia>Japan"}));

    // A property of the countries, and its value for each of them.
    ASSERT_NO_FATAL_FAILURE(
        addProperty(QStringLiteral("Level 2"), QStringLiteral("Currency"), {QStringLiteral("EUR"), QStringLiteral("EUR"), QStringLiteral("JPY")}));
    EXPECT_EQ(newMessages(), QStringList());
    QStringList currencies;
    for (int i = 1; i <= region->memberCount(); ++i)
        if (region->memberAt(i)->parent())
            currencies << region->memberAt(i)->name() + u'=' + region->memberAt(i)->getPropertyValue(QStringLiteral("Currency"));
    EXPECT_EQ(currencies, QStringList({"France=EUR", "Germany=EUR", "Japan=JPY"}));

    // Time: two years by quarter and month, through the member list's Generate Calendar.
    ASSERT_NO_FATAL_FAILURE(generateCalendar(QStringLiteral("Time"), 2024, 2025));
    const HierarchyRef time = cube->dimensionByName(QStringLiteral("Time"))->hierarchyAt(1);
    EXPECT_EQ(time->levelCount(), 3);
    EXPECT_EQ(time->memberCount(), 2 + 8 + 24);
    EXPECT_EQ(newMessages().size(), 1);  // the calendar says what it made
    picture(QStringLiteral("calendar"));

    // A calculated cell: the sales of the last month of 2025 are the month's own plus a thousand.
    calcMonth = addCalculatedCell(QStringLiteral("Sales"), QStringLiteral("[Measures].[Sales] + 1000"), QStringLiteral("2025"));
    ASSERT_FALSE(calcMonth.isEmpty());
    EXPECT_EQ(newMessages(), QStringList());
}

// Build Cube makes the cube file; Finish saves the design to the application, and Open > Cube
// lists it and opens it with everything designed.
void JobTest::buildAndReopenTheCube() {
    buildCube(QStringLiteral("Sales"));
    finishCube();
    EXPECT_EQ(storeItems(vtmain::FTYPE_MODELS), QStringList{QStringLiteral("Sales")});
    picture(QStringLiteral("cube-saved"));

    EXPECT_EQ(openFromStore({"Va&ntrel", "&Open", "&Cube"}, true), QStringList{QStringLiteral("Sales")});
    ASSERT_TRUE(cubeForm().visible());
    opened = designedCube();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->dimensionCount(), 3);
    EXPECT_EQ(opened->dimensionByName(QStringLiteral("Region"))->hierarchyAt(1)->memberCount(), 5);
    EXPECT_EQ(opened->calculatedCellCount(), 1);
    EXPECT_EQ(opened->dimensionByName(QStringLiteral("Region"))->hierarchyAt(1)->levelAt(2)->propertyCount(), 1);
    picture(QStringLiteral("cube-opened"));
    closeCube();
}

// The sales of 2024 exported into a folder of their own inside the application folder (twenty
// rows, no region and month twice) and loaded by a new profile; the next export (some of 2025)
// replaces the file and is loaded through the saved profile.
void JobTest::loadTheSalesFiles() {
    months2024 = monthsOf(opened, QStringLiteral("2024"));
    months2025 = monthsOf(opened, QStringLiteral("2025"));
    ASSERT_EQ(months2024.size(), 12);
    ASSERT_EQ(months2025.size(), 12);
    EXPECT_EQ(calcMonth, months2025.last());  // the node clicked was the last month of 2025
    const QStringList countries{QStringLiteral("France"), QStringLiteral("Germany"), QStringLiteral("Japan")};
    for (int i = 0; i < 20; ++i) first.push_back({countries[i % 3], months2024[((i / 3) * 5) % 12], 100 + 7 * i, 1 + i});
    for (int i = 0; i < 6; ++i) second.push_back({countries[i % 3], months2025[i * 2], 40 + 11 * i, 2 * i + 3});
    const QString dataFolder = applicationFile(QStringLiteral("sales-files"));
    const QString salesFile = dataFolder + QStringLiteral("/sales.csv");
    ASSERT_TRUE(QDir().mkpath(dataFolder));
    ASSERT_NO_FATAL_FAILURE(writeSales(salesFile, first));

    ASSERT_NO_FATAL_FAILURE(newFileLoadProfile(QStringLiteral("sales-files"), QStringLiteral("sales.csv"), QStringLiteral("Monthly sales")));
    EXPECT_EQ(storeItems(vtmain::FTYPE_DATA_LOADING), QStringList{QStringLiteral("Monthly sales")});
    picture(QStringLiteral("profile-saved"));

    ASSERT_NO_FATAL_FAILURE(writeSales(salesFile, second));
    ASSERT_NO_FATAL_FAILURE(loadWithProfileAgain(QStringLiteral("Monthly sales")));
}

// A formatted report typed into the empty workbook, the sales of a month of 2025 by country under
// a title, one country (Italy) the cube does not have yet: loaded by the report route, which
// creates Italy.
void JobTest::loadTheReport() {
    reportMonth = months2025[5];
    const std::vector<std::tuple<int, int, QString>> report{
        {1, 1, QStringLiteral("Sales report")}, {2, 1, reportMonth},       {3, 2, QStringLiteral("Sales")},
        {3, 3, QStringLiteral("Units")},        {4, 1, QStringLiteral("France")}, {4, 2, QStringLiteral("10")},
        {4, 3, QStringLiteral("1")},            {5, 1, QStringLiteral("Germany")}, {5, 2, QStringLiteral("30")},
        {5, 3, QStringLiteral("3")},            {6, 1, QStringLiteral("Italy")},  {6, 2, QStringLiteral("20")},
        {6, 3, QStringLiteral("2")}};
    for (const auto& [row, column, text] : report) typeCell(row, column, text);
    EXPECT_EQ(app->ActiveSheet()->Name(), QStringLiteral("Sheet1"));
    picture(QStringLiteral("report-typed"));
    ASSERT_NO_FATAL_FAILURE(loadReportAddingMember(QStringLiteral("Sheet1!$A$1:$C$6"), QStringLiteral("Region"), QStringLiteral("Italy")));

    loaded = first;
    loaded.insert(loaded.end(), second.begin(), second.end());
    loaded.push_back({QStringLiteral("France"), reportMonth, 10, 1});
    loaded.push_back({QStringLiteral("Germany"), reportMonth, 30, 3});
    loaded.push_back({QStringLiteral("Italy"), reportMonth, 20, 2});
}

// New > PivotTable on the cube, the layout the wizard proposes: regions down, years across.
// Drilled in the sheet (a double click on 2024 shows its quarters, Show Detail on the context
// menu of the first quarter its months), every value is the sum of the loaded rows it stands for.
// The workbook saved into the application folder, which lists it.
void JobTest::makeAndDrillThePivotTable() {
    pivotSheet = newPivotTable();
    const sheet::WorksheetRef& ws = pivotSheet;
    ASSERT_NE(ws, nullptr);
    ASSERT_EQ(ws->PivotTables()->Count(), 1);
    EXPECT_EQ(testing::periodsShown(ws, kMeasure), QStringList({QStringLiteral("2024"), QStringLiteral("2025"), QStringLiteral("Grand Total")}));

    ui::input::doubleClick(host->grid()->viewport(), pivotCellPoint(ws, QStringLiteral("2024")));
    pumpEvents();
    EXPECT_FALSE(host->grid()->editing());
    const QStringList quarters = testing::periodsShown(ws, kMeasure).mid(1, 4);
    ASSERT_EQ(quarters.size(), 4);
    EXPECT_EQ(testing::periodsShown(ws, kMeasure),
              QStringList(QStringLiteral("2024")) + quarters + QStringList({QStringLiteral("2025"), QStringLiteral("Grand Total")}));
    const QStringList drilledMonths = months2024.mid(0, 3);
    user().choose(QStringLiteral("mnuShowDetail"));
    ui::input::click(host->grid()->viewport(), pivotCellPoint(ws, quarters[0]), Qt::RightButton);
    pumpEvents();
    EXPECT_EQ(newMessages(), QStringList());
    picture(QStringLiteral("pivot-drilled"));
    EXPECT_EQ(testing::periodsShown(ws, kMeasure), QStringList({QStringLiteral("2024"), quarters[0]}) + drilledMonths + quarters.mid(1) +
                                                      QStringList({QStringLiteral("2025"), QStringLiteral("Grand Total")}));
    EXPECT_EQ(testing::checkTableSums(ws, kMeasure, sums()), kTableCells);

    pivotBook = applicationFile(QStringLiteral("Sales pivot.xls"));
    ASSERT_NO_FATAL_FAILURE(saveWorkbookAs(pivotBook));
    EXPECT_TRUE(QFileInfo::exists(pivotBook));
    EXPECT_EQ(storeItems(vtmain::FTYPE_PIVOT_TABLES), QStringList{QStringLiteral("Sales pivot")});
}

// New > Data Entry Worksheet on the cube, the layout the wizard proposes. Values go to a country:
// France picked instead of Europe in the corner; two months France sold nothing in typed over and
// committed. The grid drawn again from the cube holds the sums with the two new values in every
// period of France, the quarters and years above the months among them.
void JobTest::enterAndCommitValues() {
    entrySheet = newDataEntrySheet();
    const sheet::WorksheetRef& es = entrySheet;
    ASSERT_NE(es, nullptr);
    EXPECT_EQ(es->Name(), QStringLiteral("Data Entry"));
    EXPECT_EQ(es->Cells(1, 2)->Value().toString(), QStringLiteral("Europe"));
    pickEntryMember(QStringLiteral("Europe"), QStringLiteral("France"));
    // The new slice is drawn with the first value cell current, and no editor is left open.
    EXPECT_FALSE(host->grid()->editing());
    EXPECT_EQ(es->Cells(1, 2)->Value().toString(), QStringLiteral("France"));
    EXPECT_EQ(newMessages(), QStringList());

    const auto cellOf = [&](const QString& measure, const QString& period) {
        for (int r = 1; r <= 20; ++r)
            if (es->Cells(r, 1)->Value().toString() == measure)
                for (int c = 2; c <= 40; ++c)
                    for (int h = 1; h < r; ++h)
                        if (es->Cells(h, c)->Value().toString() == period) return QPoint(c, r);
        ADD_FAILURE() << "no cell of " << measure.toStdString() << " " << period.toStdString();
        return QPoint(1, 1);
    };
    salesCell = cellOf(QStringLiteral("Sales"), months2024[2]);
    const QPoint unitsCell = cellOf(QStringLiteral("Units"), months2024[7]);
    // Months France sold nothing in.
    ASSERT_EQ(expected(QStringLiteral("France"), months2024[2], QStringLiteral("Sales")), 0);
    ASSERT_EQ(expected(QStringLiteral("France"), months2024[7], QStringLiteral("Units")), 0);
    EXPECT_EQ(unitsCell.y(), salesCell.y() + 1);  // the periods above the Sales row, Units below it
    typeCells({{salesCell, QStringLiteral("55")}, {unitsCell, QStringLiteral("7")}});
    EXPECT_EQ(es->Cells(salesCell.y(), salesCell.x())->Value().toDouble(), 55);
    EXPECT_EQ(es->Cells(unitsCell.y(), unitsCell.x())->Value().toDouble(), 7);
    EXPECT_EQ(newMessages(), QStringList());
    picture(QStringLiteral("entry-changed"));
    ASSERT_NO_FATAL_FAILURE(commitEntries());
    picture(QStringLiteral("entry-committed"));

    loaded.push_back({QStringLiteral("France"), months2024[2], 55, 0});
    loaded.push_back({QStringLiteral("France"), months2024[7], 0, 7});
    int periods = 0;
    for (int c = 2; !es->Cells(salesCell.y() - 1, c)->Value().toString().isEmpty(); ++c, ++periods) {
        const QString period = es->Cells(salesCell.y() - 1, c)->Value().toString();
        EXPECT_EQ(es->Cells(salesCell.y(), c)->Value().toDouble(), expected(QStringLiteral("France"), period, QStringLiteral("Sales")))
            << period.toStdString();
        EXPECT_EQ(es->Cells(unitsCell.y(), c)->Value().toDouble(), expected(QStringLiteral("France"), period, QStringLiteral("Units")))
            << period.toStdString();
    }
    EXPECT_EQ(periods, 2 + 8 + 24);
}

// The data entry workbook saved too. The pivot table's workbook brought to the front by its tab:
// Data > Refresh Data on a cell of the table shows the committed values. It is not saved again:
// its file keeps the figures from before the commit, which only the cube can bring up to date
// after the program's new start.
void JobTest::refreshThePivotTable() {
    ASSERT_NO_FATAL_FAILURE(saveWorkbookAs(applicationFile(QStringLiteral("Sales entry.xls"))));
    EXPECT_EQ(storeItems(vtmain::FTYPE_DATA_ENTRY), QStringList{QStringLiteral("Sales entry")});
    ASSERT_NO_FATAL_FAILURE(switchToWorkbook(QFileInfo(pivotBook).fileName()));
    ASSERT_EQ(app->ActiveSheet(), sheet::SheetRef(pivotSheet));
    ASSERT_NO_FATAL_FAILURE(refreshPivotTable(pivotSheet));
    EXPECT_EQ(testing::checkTableSums(pivotSheet, kMeasure, sums()), kTableCells);
    picture(QStringLiteral("pivot-refreshed"));
}

// A briefing book of the cube: a page added and the book saved in the viewer, Finish; Open >
// Briefing Book lists it and opens it again. Region, chosen in the viewer's list of dimensions,
// stands in the background with one member ticked; each figure of the page's grid is the test's
// sum for that member, the column's period and the row's measure.
void JobTest::makeAndReadTheBriefingBook() {
    ASSERT_NO_FATAL_FAILURE(newBriefingBook(applicationFile(QStringLiteral("Review.ka3"))));
    EXPECT_EQ(openFromStore({"Va&ntrel", "&Open", "&Briefing Book"}, true), QStringList{QStringLiteral("Review")});
    auto& bookForm = addinForms().get<vtmain::frmBriefingBook>();
    ASSERT_TRUE(bookForm.visible());
    picture(QStringLiteral("book-opened"));
    {
        Simulator book(bookForm);
        book.pick(QStringLiteral("cboDimension"), QStringLiteral("Region"));
        EXPECT_TRUE(book.as<ui::OptionButton>(QStringLiteral("optnAxis"), 0)->value());
        auto* members = book.as<ui::TreeView>(QStringLiteral("tvwMembers"));
        QStringList ticked;
        for (int i = 1; i <= members->nodes().count(); ++i)
            if (members->nodes().item(i)->checked()) ticked << members->nodes().item(i)->text();
        ASSERT_EQ(ticked.size(), 1) << ticked.join(u',').toStdString();
        picture(QStringLiteral("book-background"));
        auto* page = book.as<ui::FlexGrid>(QStringLiteral("grdPage"));
        int figures = 0;
        for (int r = page->fixedRows(); r < page->rows(); ++r)
            for (int c = page->fixedCols(); c < page->cols(); ++c, ++figures) {
                const QString measure = page->textMatrix(r, page->fixedCols() - 1);
                const QString period = page->textMatrix(page->fixedRows() - 1, c);
                EXPECT_EQ(page->textMatrix(r, c).toDouble(), expected(ticked[0], period, measure))
                    << ticked[0].toStdString() << " " << period.toStdString() << " " << measure.toStdString();
            }
        EXPECT_GT(figures, 0);
    }
    Simulator(bookForm).click(QStringLiteral("butFinish"));
    pumpEvents();
    EXPECT_FALSE(bookForm.isLoaded());
    EXPECT_EQ(newMessages(), QStringList());
}

// Organize: the cube documented on a sheet of the spreadsheet. Then the workbooks closed (the
// documentation without saving), which lets go of the cube.
void JobTest::documentAndCloseTheWorkbooks() {
    ASSERT_NO_FATAL_FAILURE(documentCube(QStringLiteral("Sales")));
    EXPECT_EQ(app->ActiveSheet()->Name(), QStringLiteral("Cube Documentation"));
    EXPECT_EQ(app->Cells(1, 2)->Value().toString(), QStringLiteral("Sales"));
    picture(QStringLiteral("documented"));
    ASSERT_NO_FATAL_FAILURE(closeAllWorkbooks());
    picture(QStringLiteral("workbooks-closed"));
}

// Organize: the cube backed up into an archive, deleted, and restored from the archive.
void JobTest::backUpDeleteAndRestore() {
    const QString archive = folder + QStringLiteral("/backups/Sales backup.vtb");
    const auto [afterDelete, afterRestore] = backUpDeleteAndRestoreCubes(archive);
    EXPECT_TRUE(QFileInfo::exists(archive));
    EXPECT_EQ(afterDelete, QStringList());
    EXPECT_EQ(afterRestore, QStringList{QStringLiteral("Sales")});
    EXPECT_TRUE(QFileInfo::exists(applicationFile(QStringLiteral("Sales.CUB"))));
}

// The program ended with File > Exit. What is left of it in this process goes as it would go with
// the process, and the program starts again as a new process: this test program, run again on the
// same home with what the test knows, which starts the program as its own start does and carries
// on from there (startedAgain).
void JobTest::exitAndStartAgain() {
    ASSERT_TRUE(clickMenu({"&File", "E&xit"}));
    EXPECT_TRUE(host->hasClosed());
    host.reset();
    vtmain::shell() = vtmain::ShellState();
    Known known;
    known.home = folder + QStringLiteral("/home");
    known.pictures = picturesTaken;
    known.salesCell = salesCell;
    const QStringList regions{QStringLiteral("Grand Total"), QStringLiteral("Europe"), QStringLiteral("Asia"), QStringLiteral("France"),
                              QStringLiteral("Germany"), QStringLiteral("Japan"), QStringLiteral("Italy")};
    QStringList allPeriods{QStringLiteral("Grand Total")};
    const HierarchyRef periodsOpened = opened->dimensionByName(QStringLiteral("Time"))->hierarchyAt(1);
    for (int i = 1; i <= periodsOpened->memberCount(); ++i) allPeriods << periodsOpened->memberAt(i)->name();
    for (const QString& r : regions)
        for (const QString& p : allPeriods)
            for (const char* m : {"Sales", "Units"}) known.sums.insert(Known::key(r, p, QLatin1String(m)), expected(r, p, QLatin1String(m)));
    const QString knownFile = folder + QStringLiteral("/known.json");
    ASSERT_TRUE(known.write(knownFile));
    startAgain(knownFile);
}

void JobTest::startedAgain(const QString& knownFile) {
    Known known;
    ASSERT_TRUE(known.read(knownFile)) << knownFile.toStdString();
    home.reset();
    home = std::make_unique<test::FreshHome>(known.home);
    picturesTaken = known.pictures;
    const auto expected = [&known](const QString& region, const QString& period, const QString& measure) {
        const auto sum = known.sums.constFind(Known::key(region, period, measure));
        if (sum != known.sums.constEnd()) return *sum;
        ADD_FAILURE() << "the test worked out no sum for " << region.toStdString() << " " << period.toStdString() << " "
                      << measure.toStdString();
        return std::nan("");
    };

    // The cube, the profile and the workbooks are there.
    startProgram();
    EXPECT_EQ(startPrompts.size(), 0);  // no first start again
    picture(QStringLiteral("started-again"));
    for (const auto& [kind, item] : std::vector<std::pair<QStringList, QString>>{
             {{"Va&ntrel", "&Open", "&Cube"}, QStringLiteral("Sales")},
             {{"Va&ntrel", "&Open", "Data &Loading Profile"}, QStringLiteral("Monthly sales")},
             {{"Va&ntrel", "&Open", "&Briefing Book"}, QStringLiteral("Review")},
             {{"Va&ntrel", "&Open", "&PivotTable"}, QStringLiteral("Sales pivot")},
             {{"Va&ntrel", "&Open", "Data &Entry Worksheet"}, QStringLiteral("Sales entry")}}) {
        SCOPED_TRACE(kind.join(u'>').toStdString());
        EXPECT_EQ(openFromStore(kind, false), QStringList{item});
    }
    EXPECT_EQ(newMessages(), QStringList());

    // The pivot table's workbook opened from the list shows the figures it was saved with, from
    // before the data entry's commit; refreshed (Data > Refresh Data on a cell of the table), it
    // shows the restored cube's: every figure the test worked out, the commit's among them. The
    // data entry workbook opens on its sheet with the committed values.
    EXPECT_EQ(openFromStore({"Va&ntrel", "&Open", "&PivotTable"}, true), QStringList{QStringLiteral("Sales pivot")});
    const auto reopened = std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveSheet());
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(reopened->PivotTables()->Count(), 1);
    picture(QStringLiteral("pivot-reopened"));
    {
        int before = 0;
        for (const testing::TableFigure& f : testing::tableFigures(reopened, kMeasure))
            if (f.value != expected(f.member, f.period, f.measure)) ++before;
        EXPECT_GT(before, 0) << "the saved table already shows the committed values";
    }
    ASSERT_NO_FATAL_FAILURE(refreshPivotTable(reopened));
    EXPECT_EQ(testing::checkTableSums(reopened, kMeasure, expected), kTableCells);
    {
        // Every figure shows in full: the refreshed table's columns fit it.
        const sheet::RangeRef table = reopened->PivotTables()->Item(1)->TableRange2();
        for (int r = 1; r <= table->Rows()->Count(); ++r)
            for (int c = 1; c <= table->Columns()->Count(); ++c)
                EXPECT_FALSE(table->Cells(r, c)->Text().toString().startsWith(u'#')) << table->Cells(r, c)->Address().toStdString();
    }
    picture(QStringLiteral("pivot-restored-refreshed"));
    EXPECT_EQ(openFromStore({"Va&ntrel", "&Open", "Data &Entry Worksheet"}, true), QStringList{QStringLiteral("Sales entry")});
    const auto entryAgain = std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveSheet());
    ASSERT_NE(entryAgain, nullptr);
    EXPECT_EQ(entryAgain->Name(), QStringLiteral("Data Entry"));
    EXPECT_EQ(entryAgain->Cells(known.salesCell.y(), known.salesCell.x())->Value().toDouble(), 55);
    picture(QStringLiteral("entry-reopened"));
    EXPECT_EQ(newMessages(), QStringList());
}

}  // namespace
}  // namespace vt::host
