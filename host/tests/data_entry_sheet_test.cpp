// Data entry worksheets and the workbooks of an application as a new person makes them in the real
// program, on a cube of hotels: the members chosen on the wizard's pages are the ones on the sheet,
// the figures fit their columns, a sheet whose background stands at a parent member refuses a
// figure where it is typed, and Save As asks before it replaces a workbook.

#include "addin/frm_data_entry_sheet.h"
#include "addin/frm_open.h"
#include "addin/frm_pivot_report.h"
#include "addin/shell_context.h"
#include "appstore/application_store.h"
#include "cubebuild/cub_file.h"
#include "host/sheetview.h"
#include "model/cube.h"
#include "model/testing/model_builders.h"
#include "host/testing/running_program.h"
#include "sheet/commandbars.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "runtime/testing/qt_printers.h"
#include "runtime/testing/test_env.h"
#include "ui/controls/listview.h"
#include "ui/controls/treeview.h"
#include "ui/msgbox.h"
#include "ui/testing/realinput.h"
#include "ui/testing/simulator.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace vt::host {
namespace {

using ui::testing::Simulator;

class DataEntryWorkbookTest : public test::RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        startProgram();
        ASSERT_NO_FATAL_FAILURE(makeHotels());
    }

    // The cube Hotels of the application: Revenue by Time (2024, its quarters, their months 1 to
    // 12) and Hotel (Europe: Paris, Rome; America: Boston), with figures of six digits, built from
    // its fact database; its definition in the store.
    void makeHotels() {
        using namespace modeltest;
        auto cube = std::make_shared<Cube>();
        cube->setName(QStringLiteral("Hotels"));
        addTop(addLevel(addHierarchy(addDimension(cube, QStringLiteral("Measures"), DIMENSION_TYPE_MEASURES), QStringLiteral("Measures")),
                        QStringLiteral("MeasuresLevel")),
               QStringLiteral("Revenue"));
        const HierarchyRef time = addHierarchy(addDimension(cube, QStringLiteral("Time"), DIMENSION_TYPE_TIME), QStringLiteral("Time"));
        const MemberRef year = addTop(addLevel(time, QStringLiteral("Year")), QStringLiteral("2024"));
        addLevel(time, QStringLiteral("Quarter"));
        addLevel(time, QStringLiteral("Month"));
        for (int q = 1; q <= 4; ++q) {
            const MemberRef quarter = addChild(year, QStringLiteral("Q%1").arg(q));
            for (int m = 3 * q - 2; m <= 3 * q; ++m) addChild(quarter, QString::number(m));
        }
        const HierarchyRef hotels = addHierarchy(addDimension(cube, QStringLiteral("Hotel")), QStringLiteral("Hotel"));
        const MemberRef europe = addTop(addLevel(hotels, QStringLiteral("Region")), QStringLiteral("Europe"));
        addLevel(hotels, QStringLiteral("City"));
        addChild(europe, QStringLiteral("Paris"));
        addChild(europe, QStringLiteral("Rome"));
        addChild(addTop(hotels->levelAt(1), QStringLiteral("America")), QStringLiteral("Boston"));
        cubFile builder;
        builder.setTheCube(cube);
        builder.setTheMDB(applicationFile(QStringLiteral("Hotels.VTF")));
        builder.setTheCub(applicationFile(QStringLiteral("Hotels.CUB")));
        builder.setTheProvider(QStringLiteral("MSOLAP.2"));
        ASSERT_EQ(builder.execute(INITIALIZE_FACT | CREATE_MDB | CREATE_DATA_ENTRY_TABLE), cuberrorsuccess) << builder.lastError().toStdString();
        addFacts({"Paris|1|123456.75", "Rome|2|98765.5", "Paris|5|187654.25", "Boston|11|234567.25", "Rome|12|145678"});
        ASSERT_EQ(builder.execute(MAKE_CUB), cuberrorsuccess) << builder.lastError().toStdString();
        const QString definition = testkit::freshFolder(QStringLiteral("definition")) + QStringLiteral("/Hotels.vtc");
        cube->Save(definition, false);
        applicationStore().addItem(storeFile(), QStringLiteral("Hotels"), definition, vtmain::FTYPE_MODELS);
    }
    // Rows added to "Fact" as a load adds them ("Hotel|Month|Revenue").
    void addFacts(const QStringList& facts) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(applicationFile(QStringLiteral("Hotels.VTF"))).constData(), &db,
                                  SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        for (const QString& fact : facts) {
            const QStringList f = fact.split(u'|');
            const QByteArray sql = QStringLiteral("INSERT INTO \"Fact\" (\"Hotel\", \"Time\", \"Revenue\") VALUES ('%1', '%2', %3)")
                                       .arg(f[0], f[1], f[2])
                                       .toUtf8();
            EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sql.constData();
        }
        sqlite3_close(db);
    }

    static vtmain::frmDataEntrySheet& entryForm() { return ui::forms(vtmain::deliverable()).get<vtmain::frmDataEntrySheet>(); }

    // New > Data Entry Worksheet on the cube Hotels; `pages` runs on the wizard (from its layout
    // page on) before Finish.
    void newDataEntrySheet(const std::function<void(Simulator&)>& pages = {}) {
        ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "Data &Entry Worksheet"}));
        ASSERT_TRUE(entryForm().visible());
        Simulator wizard(entryForm());
        wizard.click(QStringLiteral("butNext"));
        wizard.clickItem(QStringLiteral("VmStoreLoadCtrl1.lstStore"), QStringLiteral("#1"));
        if (pages) {
            wizard.click(QStringLiteral("butNext"));
            pages(wizard);
        }
        wizard.click(QStringLiteral("butFinish"));
        pumpEvents();
        ASSERT_FALSE(entryForm().isLoaded());
        ASSERT_NE(grid(), nullptr);
        ASSERT_EQ(grid()->Name(), QStringLiteral("Data Entry"));
    }
    sheet::WorksheetRef grid() const { return std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveSheet()); }

    // The texts of the grid's column headers (the rows above the first figure), left to right.
    QStringList columnHeaders() const {
        QStringList out;
        const sheet::WorksheetRef ws = grid();
        for (int r = 1; r <= 6; ++r)
            for (int c = 2; c <= 30; ++c)
                if (ws->Cells(r, c)->Interior()->ColorIndex() == 36 && !ws->textAt(r, c).trimmed().isEmpty())
                    out << ws->textAt(r, c).trimmed();
        return out;
    }
    // The cell of the grid under a column header.
    QPoint figureUnder(const QString& header) const {
        const sheet::WorksheetRef ws = grid();
        for (int r = 1; r <= 6; ++r)
            for (int c = 2; c <= 30; ++c)
                if (ws->Cells(r, c)->Interior()->ColorIndex() == 36 && ws->textAt(r, c).trimmed() == header) return QPoint(c, r + 1);
        ADD_FAILURE() << "no column " << header.toStdString();
        return QPoint(2, 3);
    }
    // The cells whose text the sheet shows as "#" signs, as "B4" each.
    QStringList hashedCells() const {
        QStringList out;
        const sheet::WorksheetRef ws = grid();
        for (int r = 1; r <= 10; ++r)
            for (int c = 1; c <= 30; ++c)
                if (ws->textAt(r, c).startsWith(QLatin1Char('#'))) out << ws->Cells(r, c)->Address().remove(QLatin1Char('$'));
        return out;
    }
    // A figure typed into a cell of the grid, then Enter.
    void typeFigure(QPoint at, const QString& text) {
        ui::input::click(host->grid()->viewport(), cellPoint(at.y(), at.x()));
        ui::input::typeText(host.get(), text);
        ui::input::key(host.get(), Qt::Key_Return, {}, QStringLiteral("\r"));
        pumpEvents();
    }
    // The background member picked in its tree (a double click on the member's cell).
    void chooseBackground(const QString& parent, const QString& member) {
        user().onModal(QStringLiteral("frmDimTree"), [parent, member](ui::Form& f) {
            Simulator dialog(f);
            const QString tree = QStringLiteral("dimTree.tvwMembers");
            auto* members = dialog.as<ui::TreeView>(tree);
            dialog.expandNode(tree, keyOf(members, parent));
            dialog.clickNode(tree, keyOf(members, member));
            dialog.click(QStringLiteral("butOK"));
        });
        ui::input::doubleClick(host->grid()->viewport(), cellPoint(1, 2));
        pumpEvents();
        EXPECT_EQ(grid()->Cells(1, 2)->Value().toString(), member);
    }

    static QByteArray bytesOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The names of the store's items of a kind.
    QStringList storeItems(int32_t type) const {
        QStringList names;
        applicationStore store;
        for (int32_t i = 1; i <= store.itemCount(storeFile(), type); ++i) names << store.itemName(storeFile(), i, type);
        return names;
    }
};

// The quarters unticked on the columns page take their months off the sheet; every figure fits
// its column; a figure that outgrows its column is widened to fit when the person turns Autofit on.
TEST_F(DataEntryWorkbookTest, TheSheetShowsTheChosenMembersAndFiguresThatFitTheirColumns) {
    newDataEntrySheet([](Simulator& wizard) {
        wizard.click(QStringLiteral("butNext"));  // the rows page
        wizard.click(QStringLiteral("butNext"));  // the columns page
        EXPECT_EQ(entryForm().caption(), QStringLiteral("Data Entry Wizard (Step 4 of 6)"));
        const QString name = QStringLiteral("VmDimEditCols.trvMembers");
        auto* tree = wizard.as<ui::TreeView>(name);
        wizard.expandNode(name, keyOf(tree, QStringLiteral("2024")));
        for (const char* quarter : {"Q1", "Q2", "Q3"}) wizard.tickNode(name, keyOf(tree, QLatin1String(quarter)), false);
    });
    EXPECT_EQ(newMessages(), QStringList());
    EXPECT_EQ(columnHeaders(), QStringList({"2024", "Q4", "10", "11", "12"}));
    EXPECT_EQ(hashedCells(), QStringList());

    // With Auto Update on, a figure for Paris in October of ten digits: it shows whole, and so do
    // the quarter and the year that grow with it.
    chooseBackground(QStringLiteral("Europe"), QStringLiteral("Paris"));
    ASSERT_TRUE(clickMenu({"Data Entry", "Enable Auto Update"}));
    const QPoint october = figureUnder(QStringLiteral("10")), quarter = figureUnder(QStringLiteral("Q4"));
    const QPoint year = figureUnder(QStringLiteral("2024"));
    typeFigure(october, QStringLiteral("1234567890.5"));
    EXPECT_EQ(newMessages(), QStringList());
    EXPECT_EQ(grid()->Cells(year.y(), year.x())->Value().toDouble(), 1234567890.5 + 123456.75 + 187654.25);
    EXPECT_EQ(grid()->textAt(october.y(), october.x()), QStringLiteral("1234567890.50"));
    EXPECT_EQ(hashedCells(), QStringList());
    // A smaller figure leaves the widths as they are; Enable Autofit fits them to it at once.
    typeFigure(october, QStringLiteral("10"));
    const double wide = grid()->columnWidth(quarter.x());
    ASSERT_TRUE(clickMenu({"Data Entry", "Enable Autofit"}));
    EXPECT_LT(grid()->columnWidth(quarter.x()), wide);
    EXPECT_LT(grid()->columnWidth(october.x()), wide);
    EXPECT_EQ(hashedCells(), QStringList());
    EXPECT_EQ(newMessages(), QStringList());
}

// A sheet made with the wizard's defaults stands at the first hotel region, a parent member: a
// figure typed there is refused at once, with the reason, and the cell shows the cube's figure
// again.
TEST_F(DataEntryWorkbookTest, ASheetOnAParentMemberRefusesAFigureWhereItIsTyped) {
    newDataEntrySheet();
    EXPECT_EQ(grid()->Cells(1, 2)->Value().toString(), QStringLiteral("Europe"));
    const QPoint january = figureUnder(QStringLiteral("1"));
    const double before = grid()->Cells(january.y(), january.x())->Value().toDouble();
    EXPECT_EQ(before, 123456.75);
    user().answerMsgBox(ui::vbOK);
    typeFigure(january, QStringLiteral("700"));
    EXPECT_EQ(newMessages(),
              QStringList{QStringLiteral("Error: You cannot change values in this slice.  You have a parent member selected.")});
    EXPECT_EQ(grid()->Cells(january.y(), january.x())->Value().toDouble(), before);
}

// Save As onto a workbook that is there asks first, as the spreadsheet does: No chooses another
// name, Cancel keeps the file; Yes replaces it, and the application then lists the workbook once,
// as what it now is.
TEST_F(DataEntryWorkbookTest, SaveAsOntoAnotherWorkbookAsksAndTheApplicationListsItOnce) {
    const QString book = applicationFile(QStringLiteral("Hotels.xls"));
    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "&PivotTable"}));
    {
        auto& form = ui::forms(vtmain::deliverable()).get<vtmain::frmPivotReport>();
        ASSERT_TRUE(form.visible());
        Simulator wizard(form);
        wizard.click(QStringLiteral("butCommand"), 1);
        wizard.clickItem(QStringLiteral("VmStoreLoadCtrl1.lstStore"), QStringLiteral("#1"));
        wizard.click(QStringLiteral("butCommand"), 2);
        pumpEvents();
        ASSERT_FALSE(form.isLoaded());
    }
    user().answerFile(book);
    ASSERT_TRUE(clickMenu({"&File", "Save &As..."}));
    EXPECT_EQ(storeItems(vtmain::FTYPE_PIVOT_TABLES), QStringList{QStringLiteral("Hotels")});
    const QByteArray pivotBook = bytesOf(book);

    // While the pivot table's workbook is open, its name is refused.
    newDataEntrySheet();
    user().answerFile(book);
    user().answerMsgBox(ui::vbOK);
    user().cancelDialog();
    ASSERT_TRUE(clickMenu({"&File", "Save &As..."}));
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("Vantrel Sheets: You cannot save this workbook with the same name as another "
                                                        "open workbook. Choose a different name, or close the other workbook before saving.")});
    ASSERT_TRUE(atWindow().switchWorkbook(QStringLiteral("Hotels.xls")));
    ASSERT_TRUE(clickMenu({"&File", "&Close"}));
    EXPECT_EQ(grid()->Name(), QStringLiteral("Data Entry"));
    const QString question = QStringLiteral("A file named '%1' already exists in this location. Do you want to replace it?")
                                 .arg(QFileInfo(book).absoluteFilePath());
    // No: the dialog asks for a name again; Cancel there saves nothing.
    user().answerFile(book);
    user().answerMsgBox(ui::vbNo);
    user().cancelDialog();
    ASSERT_TRUE(clickMenu({"&File", "Save &As..."}));
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("Vantrel Sheets: ") + question});
    EXPECT_EQ(bytesOf(book), pivotBook);
    EXPECT_EQ(storeItems(vtmain::FTYPE_DATA_ENTRY), QStringList());
    // Cancel on the question saves nothing either.
    user().answerFile(book);
    user().answerMsgBox(ui::vbCancelButton);
    ASSERT_TRUE(clickMenu({"&File", "Save &As..."}));
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("Vantrel Sheets: ") + question});
    EXPECT_EQ(bytesOf(book), pivotBook);

    // Yes replaces the pivot table's workbook: Organize lists it under Data Entry Views only.
    user().answerFile(book);
    user().answerMsgBox(ui::vbYes);
    ASSERT_TRUE(clickMenu({"&File", "Save &As..."}));
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("Vantrel Sheets: ") + question});
    EXPECT_NE(bytesOf(book), pivotBook);
    QStringList listed;
    user().onModal(QStringLiteral("frmOrganize"), [&](ui::Form& f) {
        Simulator organizer(f);
        auto* types = organizer.as<ui::TreeView>(QStringLiteral("trvTypes"));
        for (int i = 1; i <= types->nodes().count(); ++i) {
            ui::Node* type = types->nodes().item(i);
            organizer.clickNode(QStringLiteral("trvTypes"), type->key());
            auto* items = organizer.as<ui::ListView>(QStringLiteral("lstItems"));
            for (int k = 1; k <= items->listItems().count(); ++k) listed << type->text() + u':' + items->listItems().item(k)->text();
        }
        organizer.click(QStringLiteral("butClose"));
    });
    ASSERT_TRUE(clickMenu({"Va&ntrel", "Organi&ze"}));
    EXPECT_EQ(listed.filter(QStringLiteral(":Hotels")), QStringList({QStringLiteral("Cubes:Hotels"), QStringLiteral("Data Entry Views:Hotels")}));
    EXPECT_EQ(storeItems(vtmain::FTYPE_PIVOT_TABLES), QStringList());
}

}  // namespace
}  // namespace vt::host
