// The spreadsheet's events as the add-in follows them: data entry sheets switched on and off, edits
// and double clicks passed on, the report add-in's menu, report workbooks handed the store, and
// the template markers that start the wizards.

#include "addin/data_entry.h"
#include "addin/registry_keys.h"
#include "addin/tests/protocol_double.h"
#include "addin/tests/shell_fixture.h"
#include "common/registry.h"
#include "outside/excel_cube_ctrl.h"
#include "outside/outside.h"
#include "sheet/commandbars.h"
#include "sheet/constants.h"
#include "sheet/range.h"
#include "sheet/testing.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "testkit/qt_printers.h"
#include "ui/factory.h"
#include "ui/form.h"

#include <QFile>

namespace vt::vtmain::testing {
namespace {

// A data entry support that records what the add-in asks of it.
class RecordingSupport : public DataEntrySupport {
public:
    void createDataEntryMenu(Menus& menus) override {
        calls << "create";
        DataEntrySupport::createDataEntryMenu(menus);
    }
    bool removeDataEntryMenu(Menus& menus) override {
        calls << "remove";
        if (!answerRemove) return false;
        return DataEntrySupport::removeDataEntryMenu(menus);
    }
    void dataValueChanged(const sheet::RangeRef& target) override { calls << "change " + target->Address(); }
    void sheetDoubleClicked(const sheet::RangeRef& target) override { calls << "double " + target->Address(); }
    QStringList calls;
    bool answerRemove = true;
};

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
        support = std::make_shared<RecordingSupport>();
        setDataEntrySupport(support);
    }
    void TearDown() override {
        setDataEntrySupport(nullptr);
        ProtocolDouble::resetAll();
        ShellTest::TearDown();
    }
    sheet::WorksheetRef sheetOf(const sheet::WorkbookRef& wb, const QString& name) {
        return std::static_pointer_cast<sheet::Worksheet>(wb->Worksheets()->Item(name));
    }
    bool reportMenuVisible() { return app->CommandBars()->Item(1)->Controls()->Item("&Report")->Visible(); }
    // A workbook file with these sheets, saved and closed (so that opening it raises WorkbookOpen).
    QString workbookFile(const QString& name, const QString& text) {
        auto wb = sheet::buildWorkbook(*app, text);
        const QString path = folder + "/" + name;
        wb->SaveAs(path);
        wb->Close(false);
        return path;
    }
    std::shared_ptr<RecordingSupport> support;
};

TEST_F(EventsTest, ADataEntrySheetGoesLiveOnlyWhenItsWorkbookIsComplete) {
    connect();
    DataEntryState& de = dataEntry();

    // Complete, with a first cell in "Data Entry Details": live.
    auto book = sheet::buildWorkbook(*app, kCompleteBook);
    de.deBusy = true;
    support->calls.clear();
    sheetOf(book, "Data Entry")->Activate();
    EXPECT_EQ(support->calls, QStringList({"create"}));
    EXPECT_EQ(de.deSheet, book->Worksheets()->Item("Data Entry"));
    EXPECT_FALSE(de.deBusy);
    EXPECT_TRUE(de.deActive);

    // Leaving it ends it.
    support->calls.clear();
    sheetOf(book, "Other")->Activate();
    EXPECT_EQ(support->calls, QStringList({"remove", "remove"}));  // its deactivation, then the decision
    EXPECT_FALSE(de.deActive);

    // Complete with an empty first cell: the references are set, nothing is switched.
    sheetOf(book, "Data Entry Details")->Range("A1")->setValue("");
    sheetOf(book, "Other")->Activate();
    support->calls.clear();
    sheetOf(book, "Data Entry")->Activate();
    EXPECT_TRUE(support->calls.isEmpty());
    EXPECT_TRUE(de.deDetailsSheet && de.deCopySheet);

    // A support sheet missing, or the sheet named in other letters: not a data entry sheet.
    for (const char* text : {"sheet Other\nsheet 'Data Entry'\nsheet 'Data Entry Details'\nA1 x\nactive Other",
                             "sheet Other\nsheet 'data entry'\nactive Other"}) {
        auto other = sheet::buildWorkbook(*app, text);
        support->calls.clear();
        other->Worksheets()->Item(2)->Activate();
        EXPECT_EQ(support->calls, QStringList({"remove"})) << text;
        EXPECT_FALSE(de.deActive);
    }
}

TEST_F(EventsTest, ActivationsArePassedOverWhileTheAddInWorksOrAWorkbookIsBuilt) {
    connect();
    auto book = sheet::buildWorkbook(*app, kCompleteBook);
    shell().ignoreEvents = true;
    support->calls.clear();
    sheetOf(book, "Data Entry")->Activate();
    sheetOf(book, "Other")->Activate();
    EXPECT_TRUE(support->calls.isEmpty());
    shell().ignoreEvents = false;

    dataEntry().deBuilding = true;
    sheetOf(book, "Data Entry")->Activate();
    EXPECT_TRUE(support->calls.isEmpty());
    EXPECT_FALSE(dataEntry().deActive);
}

TEST_F(EventsTest, TheReportMenuIsShownForTheReportAddInsWorkbooksOnly) {
    connect();
    loadReportAddIn();
    auto report = sheet::buildWorkbook(*app, "name Report.xls\nsheet 'Data Entry'\nsheet Data\nsheet VtQuillfoldHidden hidden\nactive Data");
    auto plain = sheet::buildWorkbook(*app, "name Plain.xls\nsheet A\nsheet B\nactive A");
    sheet::Person person(app);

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

TEST_F(EventsTest, EditsAndDoubleClicksReachOnlyALiveDataEntrySheet) {
    connect();
    auto book = sheet::buildWorkbook(*app, kCompleteBook);
    auto other = sheetOf(book, "Other");
    DataEntryState& de = dataEntry();
    sheet::Person person(app);
    const struct {
        bool active, busy, command, ignore, passed;
    } cases[] = {
        {true, false, true, false, true},  {false, false, true, false, false}, {true, true, true, false, false},
        {true, false, false, false, false}, {true, false, true, true, false},
    };
    for (const auto& c : cases) {
        de.deActive = c.active;
        de.deBusy = c.busy;
        de.deCommand = c.command ? ObjectRef(app) : nullptr;
        shell().ignoreEvents = c.ignore;
        support->calls.clear();
        other->Range("B2")->setValue("7");
        EXPECT_EQ(support->calls, c.passed ? QStringList{"change $B$2"} : QStringList{})
            << c.active << c.busy << c.command << c.ignore;
    }
    shell().ignoreEvents = false;

    // A double click needs a live sheet only, with or without its cube connection.
    de.deActive = true;
    de.deCommand = nullptr;
    support->calls.clear();
    person.doubleClick("C3");
    EXPECT_EQ(support->calls, QStringList({"double $C$3"}));
    de.deActive = false;
    support->calls.clear();
    person.doubleClick("C3");
    EXPECT_TRUE(support->calls.isEmpty());
}

TEST_F(EventsTest, AWorkbookWithADataEntrySheetClosesUnlessTheUserGoesBackToIt) {
    connect();
    auto book = sheet::buildWorkbook(*app, "name Entry.xls\n" + QString(kCompleteBook));
    book->setSaved(true);
    support->answerRemove = false;  // "Cancel": back to the data entry sheet
    support->calls.clear();
    book->Close();
    EXPECT_EQ(support->calls, QStringList({"remove"}));
    EXPECT_TRUE(book->alive());

    support->answerRemove = true;
    book->Close();
    EXPECT_FALSE(book->alive());

    // Deactivating such a workbook ends its data entry too, also while the add-in works (which
    // passes over the activations); deactivating another workbook does not.
    auto second = sheet::buildWorkbook(*app, "name Second.xls\n" + QString(kCompleteBook));
    auto plain = app->Workbooks()->Add();
    shell().ignoreEvents = true;
    support->calls.clear();
    second->Activate();
    EXPECT_TRUE(support->calls.isEmpty());
    plain->Activate();
    EXPECT_EQ(support->calls, QStringList({"remove"}));
    shell().ignoreEvents = false;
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
    const QString markers = templatesDir + "/Vantrel/";
    sheet::Person person(app);

    // The pivot table marker, picked in File New: closed, and the wizard's form shown.
    ProtocolDouble::install(kPivotProtocol);
    const int books = app->Workbooks()->Count();
    ASSERT_TRUE(person.fileNewFromTemplate(markers + "4.Pivot Table.xlt"));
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
    ASSERT_TRUE(person.fileNewFromTemplate(markers + "1.Cube.xlt"));
    ui::Form* cubeForm = ui::forms(deliverable()).byName("frmVelmoraModel");
    ASSERT_NE(cubeForm, nullptr);
    auto* cube = qobject_cast<outside::VmExcelCubeCtrl*>(cubeForm->control("VmExcelCubeCtrl1"));
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->calls().mid(0, 3), QStringList({"storePath=" + shell().storeFile, "excelApplication=Application",
                                                    "startWizard()"}));
    cubeForm->unload();
    ui::unregisterProgId(outside::kExcelCubeProgId);

    // The formatted report marker runs the New Formatted Report command and stays open.
    loadReportAddIn();
    ASSERT_TRUE(person.fileNewFromTemplate(markers + "5.Formatted Report.xlt"));
    EXPECT_EQ(report->calls(), QStringList({"setSelectedApp(" + shell().storeFile + ")", "Vtconnect()"}));
    EXPECT_EQ(app->ActiveWorkbook()->Name(), "5.Formatted Report.xlt");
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
