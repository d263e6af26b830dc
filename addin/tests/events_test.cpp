// The spreadsheet's events as the add-in follows them: data entry sheets switched on and off, edits
// and double clicks passed on, the report add-in's menu, report workbooks handed the store, and
// the template markers that start the wizards.

#include "addin/data_entry.h"
#include "addin/registry_keys.h"
#include "addin/testing/protocol_double.h"
#include "addin/tests/shell_fixture.h"
#include "common/registry.h"
#include "outside/excel_cube_ctrl.h"
#include "outside/outside.h"
#include "sheet/commandbars.h"
#include "sheet/constants.h"
#include "sheet/range.h"
#include "sheet/testing/sheet_kit.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "runtime/testing/qt_printers.h"
#include "ui/factory.h"
#include "ui/form.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"
#include "ui/testing/user.h"

#include <QFile>

using vt::ui::testing::Simulator;

namespace vt::vtmain::testing {
namespace {

const char* const kCompleteBook = R"(
sheet Other
sheet 'Data Entry'
sheet 'Data Entry Details'
A1 Sales
sheet 'Data Entry Hidden'
sheet 'Data Entry Coordinates'
sheet 'Data Entry If'
sheet 'Data Entry Copy'
active Other
)";

class EventsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
    }
    void TearDown() override {
        ProtocolDouble::resetAll();
        ShellTest::TearDown();
    }
    bool reportMenuVisible() { return app->CommandBars()->Item(1)->Controls()->Item("&Report")->Visible(); }
    bool dataEntryMenuShown() {
        const auto bar = app->CommandBars()->Item(1)->Controls();
        for (int i = 1; i <= bar->Count(); ++i)
            if (bar->Item(i)->Caption() == QLatin1String("Data Entry")) return true;
        return false;
    }
    // A workbook file with these sheets, saved and closed (so that opening it raises WorkbookOpen).
    QString workbookFile(const QString& name, const QString& text) {
        auto wb = sheet::buildWorkbook(*app, text);
        const QString path = folder + "/" + name;
        wb->SaveAs(path);
        wb->Close(false);
        return path;
    }
    // The texts of the message boxes shown since the last call.
    QStringList messages() {
        QStringList texts;
        for (const auto& p : ui::User::instance().record()) texts << p.text;
        ui::User::instance().clearRecord();
        return texts;
    }
};

const QString kNoCube = "The cube that this data entry sheet is based on no longer exists";

TEST_F(EventsTest, ADataEntrySheetIsTakenIntoUseOnlyWhenItsWorkbookIsComplete) {
    connect();
    const DataEntryState& de = dataEntry();
    auto& user = ui::User::instance();
    host::testing::WindowUser& person = atWindow();

    // Complete, with a first cell in "Data Entry Details": taken into use (here refused, as the
    // store has no cube "Sales"; the sheet then stays out of data entry mode).
    sheet::buildWorkbook(*app, kCompleteBook);
    messages();
    user.answerMsgBox(ui::vbOK);
    ASSERT_TRUE(person.switchSheet("Data Entry"));
    EXPECT_EQ(messages(), QStringList({kNoCube}));
    EXPECT_FALSE(de.dataEntryActive);
    EXPECT_FALSE(dataEntryMenuShown());
    // What the person types there is not an edit of the cube.
    ASSERT_TRUE(person.typeCell("B2", "7"));
    EXPECT_TRUE(messages().isEmpty());

    // Complete with an empty first cell: the references are set, nothing is switched.
    ASSERT_TRUE(person.switchSheet("Data Entry Details"));
    ASSERT_TRUE(person.clear("A1"));
    ASSERT_TRUE(person.switchSheet("Other"));
    ASSERT_TRUE(person.switchSheet("Data Entry"));
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(de.detailSheet && de.copySheet);
    EXPECT_FALSE(de.dataEntryActive);

    // A support sheet missing, or the sheet named in other letters: not a data entry sheet.
    const struct {
        const char* text;
        const char* sheet;
    } others[] = {{"name Partial.xls\nsheet Other\nsheet 'Data Entry'\nsheet 'Data Entry Details'\nA1 x\nactive Other", "Data Entry"},
                  {"name Lower.xls\nsheet Other\nsheet 'data entry'\nactive Other", "data entry"}};
    for (const auto& o : others) {
        sheet::buildWorkbook(*app, o.text);
        ASSERT_TRUE(person.switchSheet(o.sheet));
        EXPECT_TRUE(messages().isEmpty()) << o.text;
        EXPECT_FALSE(de.dataEntryActive);
    }
}

TEST_F(EventsTest, TheReportMenuIsShownForTheReportAddInsWorkbooksOnly) {
    connect();
    loadReportAddIn();
    auto report = sheet::buildWorkbook(*app, "name Report.xls\nsheet 'Data Entry'\nsheet Data\nsheet VtQuillfoldHidden hidden\nactive Data");
    auto plain = sheet::buildWorkbook(*app, "name Plain.xls\nsheet A\nsheet B\nactive A");
    host::testing::WindowUser& person = atWindow();

    ASSERT_TRUE(person.switchWorkbook("Report.xls"));
    EXPECT_TRUE(reportMenuVisible());
    ASSERT_TRUE(person.switchWorkbook("Plain.xls"));
    EXPECT_FALSE(reportMenuVisible());
    EXPECT_FALSE(app->CommandBars()->Item("Select Background Dimension Member")->Visible());
    ASSERT_TRUE(person.switchWorkbook("Report.xls"));
    ASSERT_TRUE(person.switchSheet("Data Entry"));  // also a data entry sheet's name
    EXPECT_TRUE(reportMenuVisible());
    ASSERT_TRUE(person.switchWorkbook("Plain.xls"));
    ASSERT_TRUE(person.switchSheet("B"));
    EXPECT_FALSE(reportMenuVisible());
}

TEST_F(EventsTest, OpeningAReportWorkbookHandsTheReportAddInTheStore) {
    connect();
    const QString path = workbookFile("Sales Report.xls", "sheet SalesConnection\nsheet 'Other Connection'\nsheet Data");

    // Not loaded and not loaded on demand: nothing happens, nothing is said.
    app->Workbooks()->Open(path)->Close(false);
    EXPECT_TRUE(report->calls().isEmpty());
    EXPECT_TRUE(user().record().isEmpty());

    // Loaded on demand: the add-in is loaded while the wait window shows, then runs.
    common::fWriteValue("HKCU", kPreferencesKey, "ReportOnDemand", "D", true);
    app->Workbooks()->Open(path)->Close(false);
    EXPECT_EQ(report->loads(), 1);
    EXPECT_TRUE(app->AddIns()->Item("Vantrel Tessivo")->Installed());
    EXPECT_EQ(report->calls(), QStringList({"setSelectedApp(" + shell().storeFile + ")",
                                            "setSelectedApp(" + shell().storeFile + ")"}));
    EXPECT_EQ(app->Cursor(), sheet::xlDefault);
    EXPECT_EQ(app->statusText(), "Ready");

    // Loaded: once, however many sheets end in "Connection".
    report->clearCalls();
    app->Workbooks()->Open(path);
    EXPECT_EQ(report->calls(), QStringList({"setSelectedApp(" + shell().storeFile + ")"}));
}

TEST_F(EventsTest, TemplateMarkersStartTheirWizards) {
    connect();
    host::testing::WindowUser& person = atWindow();

    // The pivot table marker, picked in File New: closed, and the wizard's form shown.
    ProtocolDouble::install(kPivotProtocol);
    const int books = app->Workbooks()->Count();
    ASSERT_TRUE(person.newFromTemplate("Vantrel", "4.Pivot Table.xlt"));
    EXPECT_EQ(app->Workbooks()->Count(), books);
    ui::Form* pivot = ui::forms(deliverable()).byName("frmPivotReport");
    ASSERT_NE(pivot, nullptr);
    EXPECT_TRUE(pivot->visible());
    EXPECT_TRUE(menus->changesMade);
    ASSERT_NE(ProtocolDouble::last(kPivotProtocol.progId), nullptr);
    EXPECT_TRUE(ProtocolDouble::last(kPivotProtocol.progId)->log().contains("call Begin()"));
    pivot->unload();

    // Any workbook named like a marker, in any letter case, with any four last characters.
    menus->changesMade = false;
    QFile(folder + "/4.PIVOT TABLE.XLS").open(QIODevice::WriteOnly);
    app->Workbooks()->Open(folder + "/4.PIVOT TABLE.XLS");
    EXPECT_EQ(app->Workbooks()->Count(), books);
    EXPECT_TRUE(ui::forms(deliverable()).byName("frmPivotReport")->visible());
    EXPECT_TRUE(menus->changesMade);

    // The cube marker: the cube model wizard control is given the store and started by its form.
    outside::registerControls();
    ASSERT_TRUE(person.newFromTemplate("Vantrel", "1.Cube.xlt"));
    ui::Form* cubeForm = ui::forms(deliverable()).byName("frmVelmoraModel");
    ASSERT_NE(cubeForm, nullptr);
    auto* cube = qobject_cast<outside::VmExcelCubeCtrl*>(cubeForm->control("VmExcelCubeCtrl1"));
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->storePath(), shell().storeFile);
    EXPECT_EQ(cube->excelApplication().toObject(), app);
    EXPECT_EQ(cubeForm->caption(), "Cube Wizard");  // the wizard started: its first step named the window
    cubeForm->unload();
    ui::unregisterProgId(outside::kExcelCubeProgId);

    // The formatted report marker runs the New Formatted Report command and stays open: the report
    // wizard comes up (telling that this application has no cube yet), and the person closes it.
    loadReportAddIn();
    user().clearRecord();
    user().answerMsgBox(ui::vbOK);
    ASSERT_TRUE(person.newFromTemplate("Vantrel", "5.Formatted Report.xlt"));
    EXPECT_EQ(report->calls(), QStringList({"setSelectedApp(" + shell().storeFile + ")", "Vtconnect()"}));
    EXPECT_EQ(app->ActiveWorkbook()->Name(), "5.Formatted Report.xlt");
    ASSERT_EQ(user().record().size(), 1);
    EXPECT_EQ(user().record()[0].title, "Formatted Report Wizard");
    ASSERT_TRUE(report->wizard().visible());
    Simulator(report->wizard()).click("butCancel");
    EXPECT_FALSE(report->wizard().isLoaded());
}

TEST_F(EventsTest, OnlyTheSixMarkerNamesCountAsTemplates) {
    connect();
    const struct {
        const char* name;
        bool ours;
    } names[] = {
        {"1.Cube.xlt", true},          {"4.pivot table.XLS", true}, {"6.Briefing Bookxxxx", true},
        {"2.Data Entry Worksheet", false}, {"7.Other.xlt", false},  {"ab", false},
        {"", false},
    };
    for (const auto& n : names) EXPECT_EQ(menus->IsOurTemplate(n.name), n.ours) << n.name;
    menus->templateNames.clear();
    EXPECT_FALSE(menus->IsOurTemplate("1.Cube.xlt"));
}

}  // namespace
}  // namespace vt::vtmain::testing
