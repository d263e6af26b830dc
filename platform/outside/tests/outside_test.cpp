// The outside components as the add-in meets them: the report add-in through the spreadsheet's
// add-in list and Run, and the cube model wizard control created by ProgID and driven late-bound.

#include "outside/excel_cube_ctrl.h"
#include "outside/outside.h"
#include "outside/report_addin.h"
#include "registry/registry.h"
#include "sheet/application.h"
#include "sheet/commandbars.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "testkit/expect_error.h"
#include "testkit/qt_printers.h"
#include "testkit/test_env.h"
#include "ui/factory.h"
#include "ui/form.h"
#include "ui/latebound.h"
#include "ui/testing/ui_test.h"

#include <QDir>

namespace vt::outside {
namespace {

using namespace vt::sheet;

// Gives each test its own folder, home and application, so that settings and add-in entries of one
// test do not reach the next.
class OutsideTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        savedHome_ = qgetenv("VANTREL_HOME");
        folder = testkit::freshFolder(QStringLiteral("outside"));
        qputenv("VANTREL_HOME", (folder + "/home").toLocal8Bit());
        // Comes after the home has changed, so that registry files opened under the earlier one
        // are not used on.
        reg::closeAllHives();
        ApplicationOptions options;
        options.settingsFile = folder + "/sheethost.json";
        app = Application::create(options);
    }
    void TearDown() override {
        // The application goes first, while the test's home is still set, and the base class is
        // torn down last.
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

TEST_F(OutsideTest, TheReportAddInLoadsItsMenusRunsItsMacrosAndUnloads) {
    auto report = registerReportAddIn(*app);
    const QString file = installReportAddInFile(folder + "/System");
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(installReportAddInFile(folder + "/System"), file);  // an existing file stays

    auto entry = app->AddIns()->Add(file);
    EXPECT_EQ(entry->Title(), "Vantrel Tessivo");
    EXPECT_EQ(entry->Name(), "VtQuillfold.xla");
    // Being in the list is not enough: the macros cannot be run until the add-in is installed.
    EXPECT_EQ(testkit::errorNumberOf([&] { app->Run("setSelectedApp", {QStringLiteral("/a/Vantrel.VTS")}); }), 1004);

    // Installing loads the add-in, which puts its menu last on the first command bar, shows its
    // toolbar and leaves a startup entry with the quoted path of the file.
    entry->setInstalled(true);
    auto bar1 = app->CommandBars()->Item(1)->Controls();
    EXPECT_EQ(bar1->Item(bar1->Count())->Caption(), "&Report");
    EXPECT_TRUE(app->CommandBars()->Item("Select Background Dimension Member")->Visible());
    EXPECT_EQ(app->startupEntries().names(app->Version()), QStringList{"OPEN"});
    EXPECT_EQ(app->startupEntries().value(app->Version(), "OPEN"), "\"" + QDir::toNativeSeparators(file) + "\"");

    app->Run("setSelectedApp", {QStringLiteral("/a/Vantrel.VTS")});
    app->Run("Vtconnect");
    app->Run("SheetChange");
    // Three calls, although setSelectedApp was also tried before the add-in was installed: that
    // failed Run left no record.
    EXPECT_EQ(report->calls(), QStringList({"setSelectedApp(/a/Vantrel.VTS)", "Vtconnect()", "SheetChange()"}));
    EXPECT_EQ(report->selectedApp(), "/a/Vantrel.VTS");

    // A missing macro fails as Run does for an add-in that is not loaded; a failing one fails inside.
    report->setMissing("Vtconnect");
    EXPECT_EQ(testkit::errorNumberOf([&] { app->Run("Vtconnect"); }), 1004);
    // Cleared first, so that the next 1004 can come only from the failing macro.
    report->setMissing("Vtconnect", false);
    report->setFailing("SheetChange");
    EXPECT_EQ(testkit::errorNumberOf([&] { app->Run("SheetChange"); }), 1004);

    entry->setInstalled(false);
    // One load and one unload for the whole test: adding the file to the list did not count as a
    // load. Looking up the removed menu and toolbar then raises 5.
    EXPECT_EQ(report->loads(), 1);
    EXPECT_EQ(report->unloads(), 1);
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
    // does not matter. The first marker's name is built from the given one: "Sales" gives
    // "SalesConnection".
    EXPECT_EQ(names.mid(names.size() - 2), QStringList({"SalesConnection", "VtQuillfoldHidden"}));
    EXPECT_EQ(sheets->Item("VtQuillfoldHidden")->Visible(), xlSheetHidden);
}

// A form that hosts the cube model wizard control by ProgID, as the add-in's cube form does.
class frmCubeHost : public ui::Form {
public:
    explicit frmCubeHost(ui::FormSet* set) : Form(set, "frmCubeHost") {}
    // Null until build has created the control, which happens during load.
    ui::Control* cube = nullptr;

protected:
    void build() override {
        resizeClient(8310, 6480);
        cube = ui::createControl(*this, kExcelCubeProgId, "VmExcelCubeCtrl1", {0, 0, 8310, 6480});
    }
};

TEST_F(OutsideTest, TheCubeWizardControlRecordsItsHostsCallsAndRaisesItsEvents) {
    // An earlier test in the same process may have registered the ProgID. Without it the control's
    // creation fails and the 429 comes out of load.
    ui::unregisterProgId(kExcelCubeProgId);
    ui::FormSet forms;
    EXPECT_EQ(testkit::errorNumberOf([&] { forms.get<frmCubeHost>().load(); }), 429);
    // Clears away the half-loaded form, so that the load after registerControls starts afresh.
    forms.get<frmCubeHost>().unload();

    registerControls();
    auto& host = forms.get<frmCubeHost>();
    host.load();
    QObject* cube = host.cube;
    ASSERT_NE(cube, nullptr);
    QStringList events;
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
    // The application serves as the cube here: without an editor the control only needs some
    // object, whose type name it records.
    ui::lateSet(cube, "cubeModel", Variant(ObjectRef(app)));
    ui::lateLet(cube, "editorMode", true);
    ui::lateLet(cube, "startStep", 9);
    auto* ctrl = qobject_cast<VmExcelCubeCtrl*>(cube);
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(ctrl->calls(), QStringList({"storePath=/apps/a/Vantrel.VTS", "excelApplication=Application",
                                          "startWizard()", "openExisting=True", "cubeModel=Application",
                                          "editorMode=True", "startStep=9"}));
    EXPECT_EQ(ui::lateGet(cube, "startStep").toInt32(), 9);
    // This text appears only when no editor could be created, and names the step because
    // openExisting and a cube were both set.
    EXPECT_TRUE(ctrl->stepText().contains("start at step 9"));

    ctrl->raise("minimizeForm");
    ctrl->raise("restoreForm");
    ctrl->butFinish->userClick();
    ctrl->butCancel->userClick();
    // startWizard, openExisting, cubeModel and startStep each raise stepDescription, so the test
    // checks the first event and the last four and leaves the number between them open.
    EXPECT_EQ(events.first(), "step:Cube Wizard:1");
    EXPECT_EQ(events.mid(events.size() - 4), QStringList({"minimize", "restore", "result:True", "result:False"}));
    host.unload();
}

}  // namespace
}  // namespace vt::outside
