// Loads and reports as a person makes them in the running program: a formatted report made beside
// the person's own figures, and a report whose labels carry blanks loaded through the report route.

#include "addin/frm_data_loading_profile.h"
#include "addin/shell_context.h"
#include "appstore/application_store.h"
#include "controls/VtDataImport/data_import.h"
#include "controls/VtDataImport/frm_data_range.h"
#include "controls/VtDataImport/profile_text.h"
#include "cubebuild/cub_file.h"
#include "host/sheetview.h"
#include "model/cube.h"
#include "model/testing/model_builders.h"
#include "outside/report_addin.h"
#include "outside/report_wizard.h"
#include "host/testing/running_program.h"
#include "sheet/addins.h"
#include "sheet/constants.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "runtime/testing/qt_printers.h"
#include "runtime/testing/test_env.h"
#include "ui/controls/basic.h"
#include "ui/controls/listview.h"
#include "ui/controls/treeview.h"
#include "ui/controls/lists.h"
#include "ui/form.h"
#include "ui/msgbox.h"
#include "ui/testing/pictures.h"
#include "ui/testing/realinput.h"
#include "ui/testing/simulator.h"
#include "ui/testing/stacking.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QWindow>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <functional>
#include <tuple>
#include <vector>

namespace vt::host {
namespace {

using ui::testing::Simulator;
using namespace vt::modeltest;

class LoadsTest : public test::RunningProgram {
protected:
    // A cube design of the application: Measures (Sales) and Region (France, Germany).
    void addCubeDesign(const QString& name) {
        auto cube = std::make_shared<Cube>();
        cube->setName(name);
        addTop(addLevel(addHierarchy(addDimension(cube, QStringLiteral("Measures"), DIMENSION_TYPE_MEASURES),
                                     QStringLiteral("Measures")),
                        QStringLiteral("MeasuresLevel")),
               QStringLiteral("Sales"));
        const LevelRef regions = addLevel(addHierarchy(addDimension(cube, QStringLiteral("Region")), QStringLiteral("Region")),
                                          QStringLiteral("Country"));
        for (const QString& country : {QStringLiteral("France"), QStringLiteral("Germany")}) addTop(regions, country);
        const QString file = applicationFile(name + QStringLiteral(".design"));
        cube->Save(file, false);
        applicationStore().addItem(storeFile(), name, file, 1);
        QFile::remove(file);
    }
    outside::frmReportWizard& reportWizard() {
        auto* addIn = dynamic_cast<outside::ReportAddIn*>(app->AddIns()->Item(outside::kReportAddInTitle)->implementation());
        if (!addIn) throw std::logic_error("the report add-in is not installed");
        return addIn->wizard();
    }
    static sheet::WorksheetRef firstSheet(const sheet::WorkbookRef& book) {
        return std::dynamic_pointer_cast<sheet::Worksheet>(book->Worksheets()->Item(1));
    }
    static QStringList sheetNames(const sheet::WorkbookRef& book) {
        QStringList names;
        for (int i = 1; i <= book->Worksheets()->Count(); ++i) names << book->Worksheets()->Item(i)->Name();
        return names;
    }
    // A picture of the screen, for a person to look at, in the build's folder of this test's pictures.
    void picture(const QString& step) {
        pumpEvents();
        const QString folder = QStringLiteral(VT_LOAD_PICTURES) + (ui::testing::windowManagerRuns() ? QStringLiteral("-openbox") : QString());
        QDir().mkpath(folder);
        EXPECT_TRUE(ui::testing::saveScreenPicture(folder + u'/' + step + QStringLiteral(".png")));
    }
    QStringList messages() {
        QStringList out;
        for (const ui::Prompt& p : user().prompts(ui::PromptKind::MessageBox)) out << p.text;
        user().clearRecord();
        return out;
    }
    // Builds the cube files of a design of the application, empty.
    void buildCube(const QString& name) {
        auto cube = std::make_shared<Cube>();
        const QString design = applicationFile(QStringLiteral("design.vtc"));
        ASSERT_TRUE(applicationStore().extractItem(storeFile(), name, design, 1));
        cube->load(design, false);
        QFile::remove(design);
        cubFile builder;
        builder.setTheCube(cube);
        builder.setTheMDB(applicationFile(name + QStringLiteral(".VTF")));
        builder.setTheCub(applicationFile(name + QStringLiteral(".CUB")));
        builder.setTheProvider(QStringLiteral("MSOLAP.2"));
        ASSERT_EQ(builder.execute(CREATE_MDB | INITIALIZE_FACT | MAKE_CUB), cuberrorsuccess) << builder.lastError().toStdString();
    }
    // A chain of hotels: Revenue and Nights; Time by year and month, the months named by their
    // number as the calendar names them; the hotels under their cities (Amsterdam first, with no
    // hotel of its own); the channel a booking came through. Built, without facts.
    void addHotels() {
        auto cube = std::make_shared<Cube>();
        cube->setName(QStringLiteral("Hotels"));
        const LevelRef measures = addLevel(
            addHierarchy(addDimension(cube, QStringLiteral("Measures"), DIMENSION_TYPE_MEASURES), QStringLiteral("Measures")),
            QStringLiteral("MeasuresLevel"));
        for (const char* m : {"Revenue", "Nights"}) addTop(measures, QLatin1String(m));
        const HierarchyRef time = addHierarchy(addDimension(cube, QStringLiteral("Time"), DIMENSION_TYPE_TIME), QStringLiteral("Time"));
        const MemberRef year = addTop(addLevel(time, QStringLiteral("Year")), QStringLiteral("2025"));
        addLevel(time, QStringLiteral("Month"));
        for (int month = 1; month <= 12; ++month) addChild(year, QString::number(month));
        const HierarchyRef hotels = addHierarchy(addDimension(cube, QStringLiteral("Hotel")), QStringLiteral("Hotel"));
        const LevelRef cities = addLevel(hotels, QStringLiteral("City"));
        addLevel(hotels, QStringLiteral("Hotel"));
        addTop(cities, QStringLiteral("Amsterdam"));
        addChild(addTop(cities, QStringLiteral("Berlin")), QStringLiteral("Spree"));
        const MemberRef paris = addTop(cities, QStringLiteral("Paris"));
        for (const char* h : {"Lutetia", "Rivoli"}) addChild(paris, QLatin1String(h));
        const LevelRef channels = addLevel(addHierarchy(addDimension(cube, QStringLiteral("Channel")), QStringLiteral("Channel")),
                                           QStringLiteral("Channel"));
        for (const char* c : {"Web", "Direct"}) addTop(channels, QLatin1String(c));
        const QString file = applicationFile(QStringLiteral("Hotels.design"));
        cube->Save(file, false);
        applicationStore().addItem(storeFile(), QStringLiteral("Hotels"), file, 1);
        QFile::remove(file);
        ASSERT_NO_FATAL_FAILURE(buildCube(QStringLiteral("Hotels")));
    }
    // The rows of "Fact" of a cube's fact database with a value, as "member|member|...=value".
    QStringList facts(const QString& cube, const QString& columns, const QString& measure) {
        sqlite3* db = nullptr;
        QStringList out;
        if (sqlite3_open_v2(QFile::encodeName(applicationFile(cube + QStringLiteral(".VTF"))).constData(), &db,
                            SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "no fact database";
            sqlite3_close(db);
            return out;
        }
        const QByteArray sql = QStringLiteral("SELECT %1, \"%2\" FROM Fact WHERE \"%2\" IS NOT NULL AND \"%2\" <> 0 ORDER BY 1, 2")
                                   .arg(columns, measure)
                                   .toUtf8();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db);
        const int n = sqlite3_column_count(st);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i + 1 < n; ++i) row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            out << row.join(u'|') + u'=' + QString::number(sqlite3_column_double(st, n - 1));
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }
    // The fill of a cell of a sheet: 0 for none.
    static int fillOf(const sheet::WorksheetRef& ws, const QString& cell) {
        const Variant v = ws->Range(cell)->Interior()->ColorIndex();
        return v.isNull() || v.toInt32() == sheet::xlNone ? 0 : v.toInt32();
    }
    ui::Form& loadForm() { return ui::forms(vtmain::deliverable()).get<vtmain::frmDataLoadingProfile>(); }
    // A member of a dimension picked in the member picker the wizard opens, and OK.
    void pickMemberWhenAsked(const QString& member) {
        user().onModal(QStringLiteral("frmPickSingleMember"), [this, member](ui::Form& f) {
            Simulator picker(f);
            const QString tree = QStringLiteral("VmDimEditCtrl1.trvMembers");
            picker.clickNode(tree, keyOf(picker.as<ui::TreeView>(tree), member));
            picker.click(QStringLiteral("cmdOk"));
        });
    }
    // The rows of the default member list of the report route's step 4, "dimension|member".
    static QStringList defaultRows(Simulator& wizard) {
        QStringList out;
        ui::ListItems& rows = wizard.as<ui::ListView>(QStringLiteral("lstDefaultMembers"))->listItems();
        for (int i = 1; i <= rows.count(); ++i) out << rows.item(i)->text() + u'|' + rows.item(i)->subItem(1);
        return out;
    }
    // Add Members on the analysed report: the cells selected on "Report Data", OK in the picker;
    // the rows the new members window lists ("dimension|caption|parent"), then OK there.
    QStringList addMembersAt(Simulator& wizard, const QString& cells) {
        auto& picker = ui::forms(dataimport::deliverable()).get<dataimport::frmDataRange>();
        wizard.click(QStringLiteral("cmdAddMembers"));
        EXPECT_TRUE(picker.visible());
        EXPECT_TRUE(atWindow().select(cells));
        pumpEvents();
        QStringList listed;
        user().onModal(QStringLiteral("frmNewMembers"), [&](ui::Form& f) {
            Simulator dialog(f);
            auto* rows = dialog.as<ui::ListView>(QStringLiteral("lstVwNewMembers"));
            for (int i = 1; i <= rows->listItems().count(); ++i)
                listed << rows->listItems().item(i)->text() + u'|' + rows->listItems().item(i)->subItem(1) + u'|' +
                              rows->listItems().item(i)->subItem(2);
            dialog.click(QStringLiteral("cmdOk"));
        });
        Simulator(picker).click(QStringLiteral("butOK"));
        return listed;
    }

    // A file of the folder "bookings" inside the application folder, its lines ended by CR LF.
    QString writeBookings(const QString& name, const QStringList& lines) {
        const QString folder = applicationFile(QStringLiteral("bookings"));
        QDir().mkpath(folder);
        const QString path = folder + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        return path;
    }
    static QByteArray bytesOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // New > Data Loading Profile on the file route: the cube Hotels, the file of "bookings" picked
    // on the input page, Next to the match step (6).
    void toMatchStep(const QString& file) {
        ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "Data &Loading Profile"}));
        ASSERT_TRUE(loadForm().visible());
        Simulator wizard(loadForm());
        wizard.click(QStringLiteral("butNext"));
        wizard.clickItem(QStringLiteral("VmStoreLoadCtrl1.lstStore"), QStringLiteral("#1"));
        wizard.choose(QStringLiteral("optnFromFile"));
        wizard.click(QStringLiteral("butNext"));
        wizard.openFolder(QStringLiteral("DirInput"), QStringLiteral("bookings"));
        wizard.pick(QStringLiteral("FileInput"), file);
        for (int step = 4; step <= 6; ++step) wizard.click(QStringLiteral("butNext"));
        ASSERT_EQ(loadForm().caption(), QStringLiteral("Data Load Wizard (Step 6 of 7)"));
    }

    // New > Formatted Report, the cube picked and Finish pressed.
    void makeReport(const QString& cube) {
        ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "&Formatted Report"}));
        ASSERT_TRUE(reportWizard().visible());
        Simulator wizard(reportWizard());
        wizard.pick(QStringLiteral("lstCubes"), cube);
        wizard.click(QStringLiteral("butFinish"));
    }
};

// The report stand-in lays its report out in the active workbook only when nothing of the person's
// is in it, else in a new workbook; a cube name too long for the marker sheet's name still gives
// a report; a report that cannot be made is told, and leaves nothing behind.
TEST_F(LoadsTest, AFormattedReportNeverTakesThePersonsCellsAndTellsWhatFails) {
    startProgram();
    addCubeDesign(QStringLiteral("Sales"));
    const QString longName = QStringLiteral("Quarterly Regional Plan");  // 23 characters
    addCubeDesign(longName);
    typeCell(1, 1, QStringLiteral("My figures"));
    typeCell(2, 2, QStringLiteral("42"));
    const sheet::WorkbookRef own = app->ActiveWorkbook();

    makeReport(QStringLiteral("Sales"));
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_FALSE(reportWizard().isLoaded());
    EXPECT_EQ(firstSheet(own)->Cells(1, 1)->Value().toString(), "My figures");
    EXPECT_EQ(firstSheet(own)->Cells(2, 2)->Value().toDouble(), 42.0);
    EXPECT_EQ(sheetNames(own).size(), 3);
    const sheet::WorkbookRef report = app->ActiveWorkbook();
    ASSERT_NE(report, own);
    EXPECT_EQ(firstSheet(report)->Cells(1, 1)->Value().toString(), "Sales Report");
    EXPECT_TRUE(sheetNames(report).contains("SalesConnection"));

    // The report is no empty workbook either: the next one goes into a workbook of its own.
    makeReport(longName);
    EXPECT_TRUE(messages().isEmpty());
    const sheet::WorkbookRef second = app->ActiveWorkbook();
    ASSERT_NE(second, report);
    EXPECT_EQ(firstSheet(second)->Cells(3, 2)->Value().toString(), longName);
    EXPECT_TRUE(sheetNames(second).contains("Quarterly Regional PlConnection")) << sheetNames(second).join('|').toStdString();
    EXPECT_EQ(firstSheet(report)->Cells(1, 1)->Value().toString(), "Sales Report");

    // An empty workbook whose structure the person protected cannot take the report's sheets.
    const sheet::WorkbookRef locked = app->Workbooks()->Add();
    locked->Protect(QString(), true);
    const QStringList before = sheetNames(locked);
    user().answerMsgBox(ui::vbOK);
    makeReport(QStringLiteral("Sales"));
    const QStringList shown = messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("The report of the cube 'Sales' could not be made:\r\r")) << shown[0].toStdString();
    EXPECT_TRUE(reportWizard().visible());
    EXPECT_EQ(sheetNames(locked), before);
    EXPECT_EQ(firstSheet(locked)->UsedRange()->Count(), 1);
    EXPECT_TRUE(firstSheet(locked)->Cells(1, 1)->Value().toString().isEmpty());
    Simulator(reportWizard()).click(QStringLiteral("butCancel"));
}

// A report label with blanks around it names a member to create: Add Members makes the member of
// its text without the blanks, and the load finds that member for the label's figures (the member
// is never made with one text and looked up with another).
TEST_F(LoadsTest, AReportLabelWithBlanksAroundItLoadsUnderTheMemberItNames) {
    startProgram();
    addCubeDesign(QStringLiteral("Sales"));
    {
        auto cube = std::make_shared<Cube>();
        const QString design = applicationFile(QStringLiteral("design.vtc"));
        ASSERT_TRUE(applicationStore().extractItem(storeFile(), QStringLiteral("Sales"), design, 1));
        cube->load(design, false);
        QFile::remove(design);
        cubFile builder;
        builder.setTheCube(cube);
        builder.setTheMDB(applicationFile(QStringLiteral("Sales.VTF")));
        builder.setTheCub(applicationFile(QStringLiteral("Sales.CUB")));
        builder.setTheProvider(QStringLiteral("MSOLAP.2"));
        ASSERT_EQ(builder.execute(CREATE_MDB | INITIALIZE_FACT | MAKE_CUB), cuberrorsuccess) << builder.lastError().toStdString();
    }
    const std::vector<std::tuple<int, int, QString>> typed{
        {1, 2, QStringLiteral("Sales")}, {2, 1, QStringLiteral("France")},  {2, 2, QStringLiteral("10")},
        {3, 1, QStringLiteral("Germany")}, {3, 2, QStringLiteral("30")}, {4, 1, QStringLiteral(" Italy ")},
        {4, 2, QStringLiteral("20")}};
    for (const auto& [row, column, text] : typed) typeCell(row, column, text);
    ASSERT_EQ(firstSheet(app->ActiveWorkbook())->Cells(4, 1)->Value().toString(), " Italy ");

    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "Data &Loading Profile"}));
    ui::Form& load = ui::forms(vtmain::deliverable()).get<vtmain::frmDataLoadingProfile>();
    ASSERT_TRUE(load.visible());
    Simulator wizard(load);
    wizard.click(QStringLiteral("butNext"));
    wizard.clickItem(QStringLiteral("VmStoreLoadCtrl1.lstStore"), QStringLiteral("#1"));
    wizard.choose(QStringLiteral("optnFromReport"));
    for (int page = 3; page <= 5; ++page) wizard.click(QStringLiteral("butNext"));
    EXPECT_TRUE(messages().isEmpty());
    const auto analysed = std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveSheet());
    ASSERT_NE(analysed, nullptr);
    ASSERT_EQ(analysed->Name(), QStringLiteral("Report Data"));
    ASSERT_EQ(analysed->Cells(4, 1)->Value().toString(), " Italy ");

    auto& picker = ui::forms(dataimport::deliverable()).get<dataimport::frmDataRange>();
    wizard.click(QStringLiteral("cmdAddMembers"));
    ASSERT_TRUE(picker.visible());
    ui::input::click(host->grid()->viewport(), cellPoint(4, 1));
    pumpEvents();
    QStringList toCreate;
    user().onModal(QStringLiteral("frmNewMembers"), [&](ui::Form& f) {
        Simulator dialog(f);
        auto* rows = dialog.as<ui::ListView>(QStringLiteral("lstVwNewMembers"));
        for (int i = 1; i <= rows->listItems().count(); ++i)
            toCreate << rows->listItems().item(i)->text() + u'|' + rows->listItems().item(i)->subItem(1) + u'|' +
                            rows->listItems().item(i)->subItem(3);
        dialog.click(QStringLiteral("cmdOk"));
    });
    Simulator(picker).click(QStringLiteral("butOK"));
    EXPECT_EQ(toCreate, QStringList{QStringLiteral("Region|Italy|Italy")});
    wizard.click(QStringLiteral("butNext"));
    wizard.click(QStringLiteral("butRunReports"));
    EXPECT_TRUE(messages().isEmpty());
    wizard.click(QStringLiteral("butFinish"));

    // The figures of the label are in the facts under the member made, whose caption is the text.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(applicationFile(QStringLiteral("Sales.VTF"))).constData(), &db,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT Region, Sales FROM Fact WHERE Sales IS NOT NULL AND Sales <> 0 ORDER BY Region",
                                 -1, &st, nullptr),
              SQLITE_OK);
    QStringList facts;
    while (sqlite3_step(st) == SQLITE_ROW)
        facts << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + u'=' +
                     QString::number(sqlite3_column_double(st, 1));
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_EQ(facts, QStringList({QStringLiteral("France=10"), QStringLiteral("Germany=30"), QStringLiteral("Italy=20")}));
    auto stored = std::make_shared<Cube>();
    const QString design = applicationFile(QStringLiteral("stored.vtc"));
    ASSERT_TRUE(applicationStore().extractItem(storeFile(), QStringLiteral("Sales"), design, 1));
    stored->load(design, false);
    const MemberRef italy = stored->memberByName(QStringLiteral("[Region].[Italy]"));
    ASSERT_NE(italy, nullptr);
    EXPECT_EQ(italy->caption(), QStringLiteral("Italy"));
}

// While the person picks cells on the sheet (the report range at step 3, the new members at step
// 5), the wizard steps aside and the small range picker stands where the wizard stood, whole on the
// screen, the spreadsheet still shown beneath it; after the pick the wizard is back exactly where it
// was, the window the person works in. On a desktop with a window manager too (openbox.*).
TEST_F(LoadsTest, TheWizardStepsAsideForARangePickAndComesBackWhereItWas) {
    startProgram();
    addCubeDesign(QStringLiteral("Sales"));
    ASSERT_NO_FATAL_FAILURE(buildCube(QStringLiteral("Sales")));
    const std::vector<std::tuple<int, int, QString>> typed{{1, 2, QStringLiteral("Sales")}, {2, 1, QStringLiteral("France")},
                                                           {2, 2, QStringLiteral("10")},    {3, 1, QStringLiteral("Italy")},
                                                           {3, 2, QStringLiteral("20")}};
    for (const auto& [row, column, text] : typed) typeCell(row, column, text);

    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "Data &Loading Profile"}));
    ui::Form& load = loadForm();
    ASSERT_TRUE(load.visible());
    Simulator wizard(load);
    wizard.click(QStringLiteral("butNext"));
    wizard.clickItem(QStringLiteral("VmStoreLoadCtrl1.lstStore"), QStringLiteral("#1"));
    wizard.choose(QStringLiteral("optnFromReport"));
    wizard.click(QStringLiteral("butNext"));
    auto& picker = ui::forms(dataimport::deliverable()).get<dataimport::frmDataRange>();
    const QRect screen = host->screen()->geometry();

    // Where a window stands, frame and all, once the desktop has placed it.
    auto placeOf = [](QWidget* w) {
        ui::input::waitFor([w] { return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); });
        ui::input::settle();
        return w ? w->frameGeometry() : QRect();
    };
    // Where its content stands (the frame a desktop draws around a window shown again may differ).
    auto contentOf = [&](QWidget* w) {
        placeOf(w);
        return w ? QRect(w->mapToGlobal(QPoint(0, 0)), w->size()) : QRect();
    };
    const QRect wizardPlace = contentOf(load.window());
    ASSERT_TRUE(screen.contains(placeOf(load.window()))) << wizardPlace.x() << "," << wizardPlace.y();
    // One pick: the wizard aside while the picker is up, `pick` done in it, then the wizard back.
    auto pickWithTheWizardAside = [&](const char* what, const std::function<void()>& open, const std::function<void()>& pick) {
        SCOPED_TRACE(what);
        open();
        ASSERT_TRUE(picker.visible());
        const QRect pickerFrame = placeOf(picker.window());
        const QRect pickerPlace = contentOf(picker.window());
        EXPECT_FALSE(load.window()->isVisible());
        EXPECT_TRUE(load.visible());  // still loaded and shown to the program: it only stepped aside
        EXPECT_FALSE(host->isMinimized());
        EXPECT_TRUE(host->isVisible());
        EXPECT_TRUE(screen.contains(pickerFrame)) << pickerFrame.x() << "," << pickerFrame.y();
        // Where the wizard stood (a desktop may draw the small window's frame a pixel or two apart).
        EXPECT_LE((pickerPlace.topLeft() - wizardPlace.topLeft()).manhattanLength(), 8)
            << pickerPlace.x() << "," << pickerPlace.y() << " for " << wizardPlace.x() << "," << wizardPlace.y();
        EXPECT_LT(pickerPlace.height() * 3, wizardPlace.height());
        EXPECT_EQ(ui::testing::windowsOutOfPlace(), "");
        picture(QStringLiteral("range-pick-") + QString::fromLatin1(what).replace(u' ', u'-'));
        pick();
        EXPECT_FALSE(picker.visible());
        EXPECT_EQ(contentOf(load.window()), wizardPlace);
        EXPECT_EQ(ui::testing::windowsOutOfPlace(), "");
        if (ui::testing::windowManagerRuns())
            EXPECT_TRUE(ui::input::waitFor([&] { return QApplication::activeWindow() == load.window(); }));
    };
    pickWithTheWizardAside(
        "the report range", [&] { wizard.click(QStringLiteral("butGetRange")); },
        [&] {
            EXPECT_TRUE(atWindow().select(QStringLiteral("A1:B3")));
            pumpEvents();
            Simulator(picker).click(QStringLiteral("butOK"));
        });
    EXPECT_EQ(wizard.as<ui::TextBox>(QStringLiteral("txtReportRange"))->text().section(u'!', 1), QStringLiteral("$A$1:$B$3"));
    for (int page = 3; page <= 4; ++page) wizard.click(QStringLiteral("butNext"));
    ASSERT_EQ(load.caption(), QStringLiteral("Data Load Wizard (Step 5 of 6)"));
    picture(QStringLiteral("report-step-5"));
    QStringList listed;
    pickWithTheWizardAside(
        "the new members", [&] { wizard.click(QStringLiteral("cmdAddMembers")); },
        [&] {
            EXPECT_TRUE(atWindow().select(QStringLiteral("A3")));
            pumpEvents();
            user().onModal(QStringLiteral("frmNewMembers"), [&](ui::Form& f) {
                Simulator dialog(f);
                auto* rows = dialog.as<ui::ListView>(QStringLiteral("lstVwNewMembers"));
                for (int i = 1; i <= rows->listItems().count(); ++i) listed << rows->listItems().item(i)->subItem(1);
                dialog.click(QStringLiteral("cmdOk"));
            });
            Simulator(picker).click(QStringLiteral("butOK"));
        });
    EXPECT_EQ(listed, QStringList{QStringLiteral("Italy")});
    wizard.click(QStringLiteral("butNext"));
    wizard.click(QStringLiteral("butRunReports"));
    picture(QStringLiteral("report-step-6"));
    EXPECT_TRUE(messages().isEmpty());
}

// A hotel report as a person types it: a title, a label row, the months across the top typed as
// the numbers the calendar names them by, one hotel the cube has and one it lacks. The person
// selects the report's cells and starts the report route: the wizard proposes the sheet's used
// range, and its range button takes the person's cells instead, leaving the title outside. The
// months are Time's members, not data; the hotel the cube lacks stays white until Add Members
// finds it and lists it under the city of the hotel beside it; the load writes every figure under
// its own hotel and month.
TEST_F(LoadsTest, AHotelReportFindsItsMonthsAndItsNewHotelUnderTheCityOfTheHotelBesideIt) {
    startProgram();
    ASSERT_NO_FATAL_FAILURE(addHotels());
    const std::vector<std::tuple<int, int, QString>> typed{
        {1, 1, QStringLiteral("Hotel revenue")}, {3, 1, QStringLiteral("Web / Revenue")},
        {4, 2, QStringLiteral("10")},            {4, 3, QStringLiteral("11")},
        {4, 4, QStringLiteral("12")},            {5, 1, QStringLiteral("Lutetia")},
        {5, 2, QStringLiteral("100")},           {5, 3, QStringLiteral("110")},
        {5, 4, QStringLiteral("120")},           {6, 1, QStringLiteral("Grand Nouveau")},
        {6, 2, QStringLiteral("50")},            {6, 3, QStringLiteral("60")},
        {6, 4, QStringLiteral("70")}};
    for (const auto& [row, column, text] : typed) typeCell(row, column, text);
    ASSERT_TRUE(atWindow().select(QStringLiteral("A3:D6")));

    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "Data &Loading Profile"}));
    ASSERT_TRUE(loadForm().visible());
    Simulator wizard(loadForm());
    wizard.click(QStringLiteral("butNext"));
    wizard.clickItem(QStringLiteral("VmStoreLoadCtrl1.lstStore"), QStringLiteral("#1"));
    wizard.choose(QStringLiteral("optnFromReport"));
    wizard.click(QStringLiteral("butNext"));
    // The report range step proposes the sheet's used range; the range button takes the cells the
    // person picks.
    auto* range = wizard.as<ui::TextBox>(QStringLiteral("txtReportRange"));
    EXPECT_EQ(range->text(), QStringLiteral("Sheet1!$A$1:$D$6"));
    auto& picker = ui::forms(dataimport::deliverable()).get<dataimport::frmDataRange>();
    wizard.click(QStringLiteral("butGetRange"));
    ASSERT_TRUE(picker.visible());
    ASSERT_TRUE(atWindow().select(QStringLiteral("A3:D6")));
    Simulator(picker).click(QStringLiteral("butOK"));
    EXPECT_EQ(range->text(), QStringLiteral("Sheet1!$A$3:$D$6"));

    // Step 4: only the dimensions the report does not show want a default member.
    wizard.click(QStringLiteral("butNext"));
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(defaultRows(wizard), QStringList({QStringLiteral("Measures|"), QStringLiteral("Channel|")}));
    const auto initial = std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveSheet());
    ASSERT_NE(initial, nullptr);
    EXPECT_EQ(initial->Name(), QStringLiteral("Initial Analysis"));
    EXPECT_EQ(fillOf(initial, QStringLiteral("A1")), 0);  // outside the range
    EXPECT_EQ(fillOf(initial, QStringLiteral("B4")), 36);
    EXPECT_EQ(fillOf(initial, QStringLiteral("B5")), 37);
    for (const char* member : {"Revenue", "Web"}) {
        wizard.clickItem(QStringLiteral("lstDefaultMembers"), QStringLiteral("#%1").arg(QLatin1String(member) == "Web" ? 2 : 1));
        pickMemberWhenAsked(QLatin1String(member));
        wizard.click(QStringLiteral("butDefaultMember"));
    }
    EXPECT_EQ(defaultRows(wizard), QStringList({QStringLiteral("Measures|Revenue"), QStringLiteral("Channel|Web")}));

    // Step 5: the hotel the cube lacks, the label and the title are not marked as members.
    wizard.click(QStringLiteral("butNext"));
    EXPECT_TRUE(messages().isEmpty());
    const auto analysed = std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveSheet());
    ASSERT_NE(analysed, nullptr);
    ASSERT_EQ(analysed->Name(), QStringLiteral("Report Data"));
    QStringList fills;
    for (const char* cell : {"A1", "A3", "B4", "C4", "D4", "A5", "A6"})
        fills << QLatin1String(cell) + u'=' + QString::number(fillOf(analysed, QLatin1String(cell)));
    EXPECT_EQ(fills, QStringList({"A1=0", "A3=0", "B4=36", "C4=36", "D4=36", "A5=36", "A6=0"}));

    EXPECT_EQ(addMembersAt(wizard, QStringLiteral("A6")), QStringList{QStringLiteral("Hotel|Grand Nouveau|Paris")});
    EXPECT_TRUE(messages().isEmpty());
    wizard.click(QStringLiteral("butNext"));
    wizard.click(QStringLiteral("butRunReports"));
    EXPECT_TRUE(messages().isEmpty());
    wizard.click(QStringLiteral("butFinish"));
    EXPECT_FALSE(loadForm().isLoaded());
    EXPECT_EQ(facts(QStringLiteral("Hotels"), QStringLiteral("Hotel, Time, Channel"), QStringLiteral("Revenue")),
              QStringList({"Grand Nouveau|10|Web=50", "Grand Nouveau|11|Web=60", "Grand Nouveau|12|Web=70", "Lutetia|10|Web=100",
                           "Lutetia|11|Web=110", "Lutetia|12|Web=120"}));
}

// New hotels between hotels of different cities, and one above the first: Add Members over the
// whole column lists each under the city of a hotel beside it (the one above where there is one),
// never under a city neither has.
TEST_F(LoadsTest, NewHotelsOfAReportGoUnderTheCityOfAHotelBesideThem) {
    startProgram();
    ASSERT_NO_FATAL_FAILURE(addHotels());
    const std::vector<std::tuple<int, int, QString>> typed{
        {1, 2, QStringLiteral("Revenue")},     {1, 3, QStringLiteral("Web")},   {2, 2, QStringLiteral("10")},
        {3, 1, QStringLiteral("Canal House")}, {3, 2, QStringLiteral("5")},     {4, 1, QStringLiteral("Lutetia")},
        {4, 2, QStringLiteral("100")},         {5, 1, QStringLiteral("Opera")}, {5, 2, QStringLiteral("50")},
        {6, 1, QStringLiteral("Spree")},       {6, 2, QStringLiteral("80")}};
    for (const auto& [row, column, text] : typed) typeCell(row, column, text);

    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "Data &Loading Profile"}));
    Simulator wizard(loadForm());
    wizard.click(QStringLiteral("butNext"));
    wizard.clickItem(QStringLiteral("VmStoreLoadCtrl1.lstStore"), QStringLiteral("#1"));
    wizard.choose(QStringLiteral("optnFromReport"));
    for (int page = 3; page <= 4; ++page) wizard.click(QStringLiteral("butNext"));
    // Revenue heads the column of figures; the channel stands apart and is every figure's.
    EXPECT_EQ(defaultRows(wizard), QStringList{QStringLiteral("Channel|Web")});
    wizard.click(QStringLiteral("butNext"));
    EXPECT_TRUE(messages().isEmpty());
    ASSERT_EQ(app->ActiveSheet()->Name(), QStringLiteral("Report Data"));

    EXPECT_EQ(addMembersAt(wizard, QStringLiteral("A3:A6")),
              QStringList({QStringLiteral("Hotel|Canal House|Paris"), QStringLiteral("Hotel|Opera|Paris")}));
    wizard.click(QStringLiteral("butNext"));
    wizard.click(QStringLiteral("butRunReports"));
    EXPECT_TRUE(messages().isEmpty());
    wizard.click(QStringLiteral("butFinish"));

    auto stored = std::make_shared<Cube>();
    const QString design = applicationFile(QStringLiteral("stored.vtc"));
    ASSERT_TRUE(applicationStore().extractItem(storeFile(), QStringLiteral("Hotels"), design, 1));
    stored->load(design, false);
    QStringList placed;
    for (const char* hotel : {"Canal House", "Opera"})
        for (const MemberRef& m : stored->memberByCaption(QLatin1String(hotel)))
            placed << QLatin1String(hotel) + u'>' + (m->parent() ? m->parent()->name() : QString());
    EXPECT_EQ(placed, QStringList({QStringLiteral("Canal House>Paris"), QStringLiteral("Opera>Paris")}));
    EXPECT_EQ(facts(QStringLiteral("Hotels"), QStringLiteral("Hotel"), QStringLiteral("Revenue")),
              QStringList({"Canal House=5", "Lutetia=100", "Opera=50", "Spree=80"}));
}

// The file being loaded is never its own error log: chosen with the browse button, or in the
// dialog a load opens for a log outside the application folder, it is refused and another is
// asked for; named by a profile (saved before this was refused), the profile opens with the
// application's own error log instead. The file keeps every byte, and its bad line goes to the log.
TEST_F(LoadsTest, TheFileBeingLoadedIsNeverItsOwnErrorLog) {
    startProgram();
    ASSERT_NO_FATAL_FAILURE(addHotels());
    const QString input = writeBookings(QStringLiteral("bookings.csv"), {QStringLiteral("Hotel,Time,Channel,Revenue"),
                                                                         QStringLiteral("Lutetia,10,Web,3"),
                                                                         QStringLiteral("Nowhere,10,Web,4")});
    const QByteArray original = bytesOf(input);
    const QString outside = testkit::freshFolder(QStringLiteral("elsewhere")) + QStringLiteral("/bookings.log");
    const QString log = applicationFile(QStringLiteral("bookings/errors.log"));
    const QString refusal = QStringLiteral("The error log file is the file being loaded :  \r\r") + input +
                            QStringLiteral("\r\rPlease select the error log file to use for this data load.");
    const auto openBookings = [&] {
        user().onModal(QStringLiteral("frmOpen"), [](ui::Form& f) {
            Simulator open(f);
            open.clickItem(QStringLiteral("lstStore"), QStringLiteral("#1"));
            open.click(QStringLiteral("butOpen"));
        });
        ASSERT_TRUE(clickMenu({"Va&ntrel", "&Open", "Data &Loading Profile"}));
        ASSERT_TRUE(loadForm().visible());
    };

    // The browse button: the file being loaded is refused, a log outside the folder taken.
    ASSERT_NO_FATAL_FAILURE(toMatchStep(QStringLiteral("bookings.csv")));
    {
        Simulator wizard(loadForm());
        wizard.click(QStringLiteral("butNext"));
        ASSERT_EQ(loadForm().caption(), QStringLiteral("Data Load Wizard (Step 7 of 7)"));
        user().answerFile(input);
        user().answerMsgBox(ui::vbOK);
        user().answerFile(outside);
        wizard.click(QStringLiteral("butBrowse"));
        EXPECT_EQ(messages(), QStringList{QStringLiteral("This file is the file being loaded and cannot be its error log. Please "
                                                         "select a different one.")});
        EXPECT_EQ(wizard.as<ui::TextBox>(QStringLiteral("edtErrorLog"))->text(), outside);
        wizard.pick(QStringLiteral("cmbError"), QStringLiteral("Stop on errors"));
        user().answerInputBox(QStringLiteral("Bookings"));
        user().answerMsgBox(ui::vbOK);
        wizard.click(QStringLiteral("butSave"));
        EXPECT_EQ(messages(), QStringList{QStringLiteral("Profile 'Bookings' has been saved.")});
        wizard.click(QStringLiteral("butCancel"));
        EXPECT_FALSE(loadForm().isLoaded());
    }

    // The profile's log outside the folder is asked about again; the file being loaded, picked in
    // that dialog, is refused as well.
    ASSERT_NO_FATAL_FAILURE(openBookings());
    {
        Simulator wizard(loadForm());
        user().answerMsgBox(ui::vbOK);
        user().answerFile(input);
        user().answerMsgBox(ui::vbOK);
        user().answerFile(log);
        wizard.click(QStringLiteral("butRun"));
        const QStringList said = messages();
        ASSERT_EQ(said.size(), 2);
        EXPECT_TRUE(said[0].startsWith(QStringLiteral("The error log file lies outside the application folder"))) << said[0].toStdString();
        EXPECT_EQ(said[1], refusal);
        EXPECT_EQ(bytesOf(input), original);
        EXPECT_TRUE(bytesOf(log).contains("Nowhere,10,Web,4"));
        EXPECT_EQ(facts(QStringLiteral("Hotels"), QStringLiteral("Hotel, Time, Channel"), QStringLiteral("Revenue")),
                  QStringList{QStringLiteral("Lutetia|10|Web=3")});
        wizard.click(QStringLiteral("butFinish"));
    }

    // A profile that names the file being loaded as its error log.
    const QString profileFile = testkit::freshFolder(QStringLiteral("profile")) + QStringLiteral("/Bookings");
    ASSERT_TRUE(applicationStore().extractItem(storeFile(), QStringLiteral("Bookings"), profileFile, 2));
    dataimport::ProfileInfo profile;
    ASSERT_EQ(dataimport::readProfile(bytesOf(profileFile), profile), dataimport::ProfileRead::Ok);
    profile.ERROR_LOG_NAME = input;
    {
        QFile f(profileFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dataimport::writeProfile(profile));
    }
    applicationStore().addItem(storeFile(), QStringLiteral("Bookings"), profileFile, 2);
    ASSERT_NO_FATAL_FAILURE(openBookings());
    Simulator wizard(loadForm());
    EXPECT_EQ(wizard.as<ui::TextBox>(QStringLiteral("edtErrorLog"))->text(), applicationFile(QStringLiteral("Error.log")));
    wizard.click(QStringLiteral("butRun"));
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(bytesOf(input), original);
    EXPECT_TRUE(bytesOf(applicationFile(QStringLiteral("Error.log"))).contains("Nowhere,10,Web,4"));
    wizard.click(QStringLiteral("butFinish"));
    EXPECT_FALSE(loadForm().isLoaded());
}

// A dimension given by a field of the file and by a "Default to" rule (the file names its channel
// twice; the default chosen for the channel takes the place of the first field's rule only):
// loaded again and again in overwrite mode, the figure stays the file's, in one row under the
// file's channel. The cube's
// files keep their names, letter case and all.
TEST_F(LoadsTest, OverwritingThroughAFieldAndADefaultOfOneDimensionOverwrites) {
    startProgram();
    ASSERT_NO_FATAL_FAILURE(addHotels());
    writeBookings(QStringLiteral("channels.csv"),
                  {QStringLiteral("Hotel,Time,Channel,Channel,Revenue"), QStringLiteral("Lutetia,10,Direct,Direct,3")});
    ASSERT_NO_FATAL_FAILURE(toMatchStep(QStringLiteral("channels.csv")));
    Simulator wizard(loadForm());
    auto* cubeFields = wizard.as<ui::ListView>(QStringLiteral("lstCubeFields"));
    int channel = 0;
    for (int i = 1; i <= cubeFields->listItems().count(); ++i)
        if (cubeFields->listItems().item(i)->text() == QLatin1String("Channel")) channel = i;
    ASSERT_GT(channel, 0);
    pickMemberWhenAsked(QStringLiteral("Web"));
    user().choose(QStringLiteral("mnuSetDefault"));
    wizard.clickItem(QStringLiteral("lstCubeFields"), QStringLiteral("#%1").arg(channel), ui::vbRightButton);
    QStringList rules;
    ui::ListItems& rows = wizard.as<ui::ListView>(QStringLiteral("lstRules"))->listItems();
    for (int i = 1; i <= rows.count(); ++i)
        rules << rows.item(i)->text() + u'|' + rows.item(i)->subItem(1) + u'|' + rows.item(i)->subItem(2) + u'|' +
                     rows.item(i)->subItem(3);
    EXPECT_EQ(rules, QStringList({"Hotel|Load into|Hotel|", "Time|Load into|Time|", "Channel|Load into|Channel|",
                                  "Revenue|Load into|Revenue|", "|Default to|Channel|Web"}));
    wizard.click(QStringLiteral("butNext"));
    EXPECT_TRUE(wizard.as<ui::OptionButton>(QStringLiteral("radOverwrite"))->value());
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        wizard.click(QStringLiteral("butRun"));
        EXPECT_TRUE(messages().isEmpty());
        EXPECT_EQ(facts(QStringLiteral("Hotels"), QStringLiteral("Hotel, Time, Channel"), QStringLiteral("Revenue")),
                  QStringList{QStringLiteral("Lutetia|10|Direct=3")});
    }
    // The cube's files keep the names they have.
    EXPECT_EQ(QDir(QFileInfo(storeFile()).path()).entryList({QStringLiteral("Hotels.*")}, QDir::Files),
              QStringList({QStringLiteral("Hotels.CUB"), QStringLiteral("Hotels.VTF")}));
    user().answerMsgBox(ui::vbNo);
    wizard.click(QStringLiteral("butFinish"));
    EXPECT_FALSE(loadForm().isLoaded());
}

}  // namespace
}  // namespace vt::host
