// Loads and reports as a person makes them in the running program: a formatted report made beside
// the person's own figures, and a report whose labels carry blanks loaded through the report route.

#include "addin/frm_data_loading_profile.h"
#include "addin/shell_context.h"
#include "appstore/application_store.h"
#include "controls/VtDataImport/data_import.h"
#include "controls/VtDataImport/frm_data_range.h"
#include "cubebuild/cub_file.h"
#include "host/sheetview.h"
#include "model/cube.h"
#include "model/testing/model_builders.h"
#include "outside/report_addin.h"
#include "outside/report_wizard.h"
#include "host/testing/running_program.h"
#include "sheet/addins.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "runtime/testing/qt_printers.h"
#include "ui/controls/listview.h"
#include "ui/controls/lists.h"
#include "ui/form.h"
#include "ui/msgbox.h"
#include "ui/testing/realinput.h"
#include "ui/testing/simulator.h"

#include <QFile>
#include <sqlite3.h>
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
    QStringList messages() {
        QStringList out;
        for (const ui::Prompt& p : user().prompts(ui::PromptKind::MessageBox)) out << p.text;
        user().clearRecord();
        return out;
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

}  // namespace
}  // namespace vt::host
