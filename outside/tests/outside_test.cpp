// The outside components as the add-in meets them: the report add-in through the spreadsheet's
// add-in list and Run, and the cube model wizard control created by ProgID and driven late-bound.

#include "outside/excel_cube_ctrl.h"
#include "outside/outside.h"
#include "appstore/application_store.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "outside/report_addin.h"
#include "outside/testing/recorded_report.h"
#include "outside/report_wizard.h"
#include "sheet/range.h"
#include "registry/registry.h"
#include "sheet/application.h"
#include "sheet/commandbars.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "runtime/testing/expect_error.h"
#include "runtime/testing/qt_printers.h"
#include "runtime/testing/test_env.h"
#include "ui/factory.h"
#include "ui/form.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"
#include "ui/testing/ui_test.h"

#include <QDir>

namespace vt::outside {
namespace {

using namespace vt::sheet;

// Gives each test a fresh folder, a home directory inside it and an application of its own, so
// settings and registry entries of one test do not reach the next.
class OutsideTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        savedHome_ = qgetenv("VANTREL_HOME");
        folder = testkit::freshFolder(QStringLiteral("outside"));
        qputenv("VANTREL_HOME", (folder + "/home").toLocal8Bit());
        // Drops hives opened under the former home, so the test does not go on using them.
        reg::closeAllHives();
        ApplicationOptions options;
        options.settingsFile = folder + "/sheethost.json";
        app = Application::create(options);
    }
    void TearDown() override {
        // The application ends while the test's home is still set; the hives are closed before the
        // old home comes back.
        app.reset();
        reg::closeAllHives();
        qputenv("VANTREL_HOME", savedHome_);
        UiTest::TearDown();
    }
    QString folder;
    ApplicationRef app;

private:
    QByteArray savedHome_;
};

// Follows the add-in through its whole life: file made, added to the list, installed, macros run,
// uninstalled. The recording version is used so that the runs can be compared as text.
TEST_F(OutsideTest, TheReportAddInLoadsItsMenusRunsItsMacrosAndUnloads) {
    auto report = testing::registerRecordedReportAddIn(*app);
    const QString file = installReportAddInFile(folder + "/System");
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(installReportAddInFile(folder + "/System"), file);  // an existing file stays

    auto entry = app->AddIns()->Add(file);
    EXPECT_EQ(entry->Title(), "Vantrel Tessivo");
    EXPECT_EQ(entry->Name(), "VtQuillfold.xla");
    // Added to the list but not yet installed, so Run fails. The add-in itself is not reached,
    // which is why this run is missing from the calls compared below.
    EXPECT_EQ(testkit::errorNumberOf([&] { app->Run("setSelectedApp", {QStringLiteral("/a/Vantrel.VTS")}); }), 1004);

    entry->setInstalled(true);
    auto bar1 = app->CommandBars()->Item(1)->Controls();
    // The popup is added without a position and so is expected as the last control of the bar.
    EXPECT_EQ(bar1->Item(bar1->Count())->Caption(), "&Report");
    EXPECT_TRUE(app->CommandBars()->Item("Select Background Dimension Member")->Visible());
    EXPECT_EQ(app->startupEntries().names(app->Version()), QStringList{"OPEN"});
    // The start-up entry holds the file's path in quotes, with the platform's separators.
    EXPECT_EQ(app->startupEntries().value(app->Version(), "OPEN"), "\"" + QDir::toNativeSeparators(file) + "\"");

    app->Run("setSelectedApp", {QStringLiteral("/a/Vantrel.VTS")});
    // The report wizard comes up; an application without cubes is named as such.
    user().answerMsgBox(ui::vbOK);
    // The message box comes up inside this call, so its answer has to be given beforehand.
    app->Run("Vtconnect");
    ASSERT_EQ(user().record().size(), 1);
    // The test makes no store at this path. itemCount gives 0 for a missing store, so the wizard
    // speaks of an application without cubes.
    EXPECT_EQ(user().record()[0].text, "The application has no cube yet. Make one with New > Cube first.");
    // The wizard is shown before the message and stays open after it.
    EXPECT_TRUE(report->wizard().visible());
    ui::testing::Simulator(report->wizard()).click("butCancel");
    // Cancel unloads the form rather than just hiding it.
    EXPECT_FALSE(report->wizard().isLoaded());
    app->Run("SheetChange");
    EXPECT_EQ(report->calls(), QStringList({"setSelectedApp(/a/Vantrel.VTS)", "Vtconnect()", "SheetChange()"}));
    EXPECT_EQ(report->selectedApp(), "/a/Vantrel.VTS");

    // A macro the add-in does not have fails as Run does for an add-in that is not loaded.
    EXPECT_EQ(testkit::errorNumberOf([&] { app->Run("Vtdisconnect"); }), 1004);

    entry->setInstalled(false);
    EXPECT_EQ(report->loads(), 1);
    EXPECT_EQ(report->unloads(), 1);
    // Looking up a control or bar by a name that is gone raises 5, which shows that unload deleted
    // both.
    EXPECT_EQ(testkit::errorNumberOf([&] { app->CommandBars()->Item(1)->Controls()->Item("&Report"); }), 5);
    EXPECT_EQ(testkit::errorNumberOf([&] { app->CommandBars()->Item("Select Background Dimension Member"); }), 5);
    EXPECT_TRUE(app->startupEntries().names(app->Version()).isEmpty());
}

TEST_F(OutsideTest, AReportWorkbookCarriesBothMarkerSheets) {
    auto wb = app->Workbooks()->Add();
    markReportWorkbook(*wb, "Sales");
    auto sheets = wb->Worksheets();
    QStringList names;
    for (int i = 1; i <= sheets->Count(); ++i) names << sheets->Item(i)->Name();
    // Only the last two names are compared, so the number of sheets a new workbook starts with
    // does not matter.
    EXPECT_EQ(names.mid(names.size() - 2), QStringList({"SalesConnection", "VtQuillfoldHidden"}));
    EXPECT_EQ(sheets->Item("VtQuillfoldHidden")->Visible(), xlSheetHidden);
}

// Takes the wizard from the store to the finished sheet: first Finish without a choice, then a
// report that works, then a stored design that cannot be loaded.
TEST_F(OutsideTest, TheReportWizardLaysOutAReportOfTheChosenCube) {
    // An application store with two cube designs.
    const QString store = folder + "/app/Vantrel.VTS";
    QDir().mkpath(folder + "/app");
    applicationStore().createStore(store);
    for (const QString& name : {QStringLiteral("Sales"), QStringLiteral("Budget")}) {
        auto cube = std::make_shared<Cube>();
        cube->setName(name);
        for (const QString& dimension : {QStringLiteral("Time"), QStringLiteral("Region")}) {
            auto d = std::make_shared<Dimension>();
            d->setName(dimension);
            cube->addDimension(d);
        }
        const QString file = folder + "/design.tmp";
        cube->Save(file, false);
        applicationStore().addItem(store, name, file, kCubeItemType);
        // addItem has copied the bytes into the store, so the file can go and its name be used
        // again for the next cube.
        QFile::remove(file);
    }
    auto report = registerReportAddIn(*app);
    app->AddIns()->Add(installReportAddInFile(folder + "/System"))->setInstalled(true);
    // This blank workbook is the active one, so the report is expected in it and not in a new one.
    auto book = app->Workbooks()->Add();

    app->Run("setSelectedApp", {store});
    app->Run("Vtconnect");
    frmReportWizard& wizard = report->wizard();
    ASSERT_TRUE(wizard.visible());
    EXPECT_EQ(wizard.caption(), "Formatted Report Wizard");
    ASSERT_EQ(wizard.lstCubes->listCount(), 2);
    // The list follows the order in which the cubes were added, not the alphabet: Sales comes
    // before Budget.
    EXPECT_EQ(wizard.lstCubes->list(0), "Sales");
    EXPECT_EQ(wizard.lstCubes->list(1), "Budget");

    // Finish before a cube is chosen: the person is told, the wizard stays.
    ui::testing::Simulator sim(wizard);
    user().answerMsgBox(ui::vbOK);
    sim.click("butFinish");
    ASSERT_EQ(user().record().size(), 1);
    EXPECT_EQ(user().record()[0].text, "Choose the cube the report shows.");
    EXPECT_TRUE(wizard.visible());

    sim.pick("lstCubes", "Budget");
    // The title is proposed by the list's click handler.
    EXPECT_EQ(wizard.txtTitle->text(), "Budget Report");
    sim.click("butFinish");
    EXPECT_FALSE(wizard.isLoaded());
    auto sheet = std::dynamic_pointer_cast<Worksheet>(book->Worksheets()->Item(1));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->Cells(1, 1)->Value().toString(), "Budget Report");
    EXPECT_EQ(sheet->Cells(3, 2)->Value().toString(), "Budget");
    // Dimensions start in row 6, under the headings in row 5, in the order the cube holds them.
    EXPECT_EQ(sheet->Cells(6, 1)->Value().toString(), "Time");
    EXPECT_EQ(sheet->Cells(7, 1)->Value().toString(), "Region");
    // Column 3 is not touched by the report, so its width serves as the one to compare with.
    EXPECT_GT(sheet->Cells(1, 1)->ColumnWidth().toDouble(), sheet->Cells(1, 3)->ColumnWidth().toDouble());  // the title fits
    // The workbook is one of the add-in's reports of that cube.
    EXPECT_EQ(book->Worksheets()->Item("BudgetConnection")->Name(), "BudgetConnection");
    EXPECT_EQ(book->Worksheets()->Item("VtQuillfoldHidden")->Visible(), xlSheetHidden);
    // Still only the message from the early Finish: a report that works says nothing.
    EXPECT_EQ(user().record().size(), 1);

    // A stored design that cannot be read is named; nothing is laid out.
    const QString junk = folder + "/junk.tmp";
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no cube design");
    f.close();
    // The store takes any bytes as content, so the junk is accepted here and fails only when the
    // wizard loads it as a cube.
    applicationStore().addItem(store, "Broken", junk, kCubeItemType);
    auto second = app->Workbooks()->Add();
    // setSelectedApp is not run again; the add-in keeps the path from the first time.
    app->Run("Vtconnect");
    sim.pick("lstCubes", "Broken");
    user().answerMsgBox(ui::vbOK);
    sim.click("butFinish");
    EXPECT_EQ(user().record().last().text, "The cube 'Broken' could not be read.");
    EXPECT_TRUE(wizard.visible());
    // The first workbook has the two marker sheets and this one does not, hence the difference of
    // two.
    EXPECT_EQ(second->Worksheets()->Count(), book->Worksheets()->Count() - 2);  // no marker sheets
    sim.click("butCancel");
}

// A form that hosts the cube model wizard control by ProgID, as the add-in's cube form does.
class frmCubeHost : public ui::Form {
public:
    explicit frmCubeHost(ui::FormSet* set) : Form(set, "frmCubeHost") {}
    // Null until build has made the control.
    ui::Control* cube = nullptr;

protected:
    void build() override {
        resizeClient(8310, 6480);
        // Raises 429 when the ProgID is not registered, and load passes that error on.
        cube = ui::createControl(*this, kExcelCubeProgId, "VmExcelCubeCtrl1", {0, 0, 8310, 6480});
    }
};

// Drives the control as a host without its type would, through names and Variants, and then checks
// the outcome through the typed class.
TEST_F(OutsideTest, TheCubeWizardControlRecordsItsHostsCallsAndRaisesItsEvents) {
    // Takes the registration away first, so the failing load can be seen whatever ran before.
    ui::unregisterProgId(kExcelCubeProgId);
    ui::FormSet forms;
    EXPECT_EQ(testkit::errorNumberOf([&] { forms.get<frmCubeHost>().load(); }), 429);
    // Clears the form whose load failed, so the next load runs build again, now with the ProgID
    // registered.
    forms.get<frmCubeHost>().unload();

    registerControls();
    auto& host = forms.get<frmCubeHost>();
    host.load();
    QObject* cube = host.cube;
    ASSERT_NE(cube, nullptr);
    QStringList events;
    // The handlers write into one list, so the order between different events can be checked too.
    ui::lateConnect(cube, "stepDescription",
                    [&](QList<Variant>& a) { events << "step:" + a[0].toString() + ":" + a[1].toString(); });
    ui::lateConnect(cube, "wizardResult", [&](QList<Variant>& a) { events << "result:" + a[0].toString(); });
    ui::lateConnect(cube, "minimizeForm", [&](QList<Variant>&) { events << "minimize"; });
    ui::lateConnect(cube, "restoreForm", [&](QList<Variant>&) { events << "restore"; });

    // As the form's load and then Open Cube drive it: the later members arrive after the start.
    ui::lateLet(cube, "storePath", QStringLiteral("/apps/a/Vantrel.VTS"));
    ui::lateSet(cube, "excelApplication", Variant(ObjectRef(app)));
    ui::lateCall(cube, "startWizard");
    ui::lateLet(cube, "openExisting", true);
    // The application serves here as a ready object; the test only checks that the same one comes
    // back.
    ui::lateSet(cube, "cubeModel", Variant(ObjectRef(app)));
    ui::lateLet(cube, "editorMode", true);
    ui::lateLet(cube, "startStep", 9);
    // From here the typed control is read, to see what the late-bound calls left in it.
    auto* ctrl = qobject_cast<VmExcelCubeCtrl*>(cube);
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(ctrl->storePath(), "/apps/a/Vantrel.VTS");
    EXPECT_EQ(ctrl->excelApplication().toObject(), ObjectRef(app));
    EXPECT_TRUE(ctrl->openExisting());
    EXPECT_EQ(ctrl->cubeModel().toObject(), ObjectRef(app));
    EXPECT_TRUE(ctrl->editorMode());
    EXPECT_EQ(ui::lateGet(cube, "startStep").toInt32(), 9);
    EXPECT_TRUE(ctrl->stepText().contains("start at step 9"));

    ctrl->butFinish->userClick();
    ctrl->butCancel->userClick();
    // Only the first event and the last two are compared, which leaves room for others in between.
    EXPECT_EQ(events.first(), "step:Cube Wizard:1");
    // Finish reports True and Cancel False, in the order of the clicks.
    EXPECT_EQ(events.mid(events.size() - 2), QStringList({"result:True", "result:False"}));
    host.unload();
}

}  // namespace
}  // namespace vt::outside
