// The pivot table wizard as a person reaches it: the add-in's New Pivot Table command opens it in
// the pivot table window, which shows each step's caption; Finish builds the table in the open
// spreadsheet and closes the window.

#include "addin/frm_pivot_report.h"
#include "addin/menus.h"
#include "addin/testing/commands_fixture.h"
#include "appstore/application_store.h"
#include "common/registry.h"
#include "controls/VtCubeSelector/cube_selector.h"
#include "controls/VtDimEdit/dim_edit.h"
#include "controls/VtHelp/help_library.h"
#include "controls/VtPivotWizard/pivot_wizard.h"
#include "controls/VtPivotWizard/vm_pivot_wizard_ctrl.h"
#include "controls/VtStoreLoad/store_load.h"
#include "model/cube.h"
#include "olap/ado_connection.h"
#include "olap/testing/fact_fixture.h"
#include "runtime/files.h"
#include "sheet/pivot.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "runtime/testing/test_env.h"
#include "ui/latebound.h"
#include "ui/testing/simulator.h"

namespace vt::vtmain::testing {
namespace {

using ui::testing::Simulator;

class AddinPivotTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        storeload::registerControls();
        cubeselector::registerControls();
        help::registerControls();
        dimedit::registerControls();  // the real member trees, as in the program
        pivotwizard::registerControls();
        common::fWriteValue(QStringLiteral("HKCU"), QStringLiteral("Software\\Vantrel\\Defaults"), QStringLiteral("ApplicationDir"),
                            QStringLiteral("S"), Variant(appDir));
        // The cube "Sales": its definition in the store, its cube file and fact database beside it.
        auto fx = olap::testing::FactFixture::create(QStringLiteral("pivot"));
        olap::Connection cn;
        cn.Open(fx.connectionString());
        cn.Close();
        copyFile(fx.cubePath, appFile(QStringLiteral("Sales.CUB")));
        copyFile(fx.database, appFile(QStringLiteral("Sales.VTF")));
        auto cube = std::make_shared<Cube>();
        cube->loadFromCube(false, fx.cubePath, QStringLiteral("MSOLAP.2"), QString(), QString());
        const QString archive = testkit::freshFolder(QStringLiteral("archive")) + QStringLiteral("/Sales.vtc");
        cube->Save(archive, false);
        applicationStore().addItem(shell().storeFile, QStringLiteral("Sales"), archive, 1);
    }
    frmPivotReport& pivotForm() { return ui::forms(deliverable()).get<frmPivotReport>(); }
    pivotwizard::VmPivotWizardCtrl* wizard() { return qobject_cast<pivotwizard::VmPivotWizardCtrl*>(pivotForm().VmPivotWizardCtrl1()); }
};

TEST_F(AddinPivotTest, NewPivotTableOpensTheWizardAndFinishBuildsTheTable) {
    clickMenu({"Vantrel", "New", "PivotTable"});
    ASSERT_TRUE(pivotForm().visible());
    ASSERT_NE(wizard(), nullptr);
    EXPECT_EQ(wizard()->application(), app);
    Simulator sim(pivotForm());
    sim.click(QStringLiteral("butCommand"), 1);
    EXPECT_EQ(pivotForm().caption(), QStringLiteral("PivotTable Wizard (Step 2 of 7)"));
    ui::lateLet(wizard()->cubeSelector(), QStringLiteral("cubeName"), Variant(QStringLiteral("Sales")));
    sim.click(QStringLiteral("butCommand"), 2);
    pumpEvents();
    EXPECT_FALSE(pivotForm().isLoaded());
    ASSERT_NE(app->ActiveWorkbook(), nullptr);
    auto ws = std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveSheet());
    ASSERT_NE(ws, nullptr);
    ASSERT_EQ(ws->PivotTables()->Count(), 1);
    EXPECT_EQ(ws->PivotTables()->Item(1)->Name(), QStringLiteral("Table Sales"));
    EXPECT_EQ(app->ActiveWorkbook()->Worksheets()->Item(QStringLiteral("Vantrel Pivot"))->Visible(), sheet::xlSheetVeryHidden);
}

}  // namespace
}  // namespace vt::vtmain::testing
