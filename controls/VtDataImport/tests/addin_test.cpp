// The add-in's New and Open Data Loading Profile commands open the real wizard in the add-in's
// host form, and a user walks it to the load step.

#include "import_fixture.h"

#include "cube_probe.h"

#include "profile_text.h"

#include "addin/frm_data_loading_profile.h"
#include "addin/frm_open.h"
#include "addin/testing/commands_fixture.h"
#include "appstore/application_store.h"
#include "controls/VtCubeSelector/cube_selector.h"
#include "controls/VtHelp/help_library.h"
#include "controls/VtStoreLoad/store_load.h"
#include "ui/controls/basic.h"
#include "ui/controls/listview.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"
#include "runtime/testing/fresh_start.h"

#include <QFile>

namespace vt::vtmain::testing {
namespace {

using ui::testing::Simulator;

// Each test starts with the Sales cube and a small input file in place, and with the controls of
// the wizard's pages registered before a form needs them.
class DataLoadCommandTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        storeload::registerControls();
        cubeselector::registerControls();
        help::registerControls();
        dataimport::registerControls();
        dataimport::deliverable().setReporterProvider({});
        vt::freshStart(dataimport::deliverable());
        dataimport::test::installSalesCube(shell().storeFile);
        QFile f(appFile("sales.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A heading row and two records; the first test reads both values back from the cube, 3
        // for Apples in North and 4 for Pears in South.
        f.write("product,Region,Sales\r\nApples,North,3\r\nPears,South,4\r\n");
    }
    void TearDown() override {
        // The base closes down first, so an error trapped while it does so is counted too.
        CommandsTest::TearDown();
        EXPECT_EQ(dataimport::deliverable().trapCount(), 0);
    }
    frmDataLoadingProfile& form() { return ui::forms(deliverable()).get<frmDataLoadingProfile>(); }
};

// Only the route and the file are chosen; the later steps are passed with what the wizard
// proposes. The headings must therefore find their places in the cube without help, product in
// lower case among them.
TEST_F(DataLoadCommandTest, NewCommandLoadsAFileIntoTheRebuiltCube) {
    clickMenu({"Vantrel", "New", "Data Loading Profile"});
    frmDataLoadingProfile& f = form();
    ASSERT_TRUE(f.visible());
    ASSERT_NE(f.VmDataImportCtrl1(), nullptr);
    EXPECT_EQ(f.caption(), "Data Load Wizard (Step 1 of 6)");
    Simulator sim(f);
    sim.click("butNext");
    EXPECT_EQ(f.caption(), "Data Load Wizard (Step 2 of 6)");
    sim.choose("optnFromFile");
    sim.click("butNext");
    // The file route has one step more than the report route, so the total in the caption goes
    // from 6 to 7 once it is chosen.
    EXPECT_EQ(f.caption(), "Data Load Wizard (Step 3 of 7)");
    sim.pick("FileInput", "sales.csv");
    sim.click("butNext");
    EXPECT_EQ(f.caption(), "Data Load Wizard (Step 4 of 7)");
    sim.click("butNext");
    EXPECT_EQ(f.caption(), "Data Load Wizard (Step 5 of 7)");
    sim.click("butNext");
    EXPECT_EQ(f.caption(), "Data Load Wizard (Step 6 of 7)");
    sim.click("butNext");
    EXPECT_EQ(f.caption(), "Data Load Wizard (Step 7 of 7)");
    sim.click("butRun");
    EXPECT_TRUE(user().prompts(ui::PromptKind::MessageBox).isEmpty());
    const QString cub = appFile("Sales.cub");
    // Read from the cube file through a connection of its own, so the test does not rest on the
    // wizard's state.
    EXPECT_EQ(dataimport::test::cubeValue(cub, "Sales", "Apples", "North"), 3.0);
    EXPECT_EQ(dataimport::test::cubeValue(cub, "Sales", "Pears", "South"), 4.0);

    // Finish (without saving a profile) closes the wizard and the form goes.
    user().answerMsgBox(ui::vbNo);
    // The question about saving comes up inside this click, so its answer is queued beforehand.
    sim.click("butFinish");
    EXPECT_FALSE(f.isLoaded());
    EXPECT_TRUE(menus->changesMade);
}

// A stored profile takes the wizard straight to its last step; going back one step shows that its
// rules were applied.
TEST_F(DataLoadCommandTest, OpenCommandAppliesTheChosenProfile) {
    dataimport::ProfileInfo p;
    p.VTC_NAME = "Sales";
    p.IMPORT_FILE = appFile("sales.csv");
    p.DO_ERROR_LOG = 1;
    p.ERROR_LOG_NAME = appFile("Error.log");
    p.DO_AUDIT_LOG = "1";
    p.OVERWRITE_DATA = true;
    p.PROCESS_ALL = 1;
    p.SEPERATORS = ",";
    p.TEXT_QUALIFIER = "\"";
    p.HEADER_ROW = true;
    p.START_ROW = 1;
    // Sales goes to Units, a name the heading does not share, so the check below can tell the
    // profile's rule from a match by name.
    p.rules = {{"product", "Product", "Load into", ""}, {"Region", "Region", "Load into", ""}, {"Sales", "Units", "Load into", ""}};
    addStoreItem("Daily", FTYPE_DATA_LOADING, dataimport::writeProfile(p));
    // Set up before the menu click because frmOpen is modal and would hold that click until it
    // closes.
    user().onModal(QStringLiteral("frmOpen"), [](ui::Form& f) {
        Simulator sim(f);
        sim.clickItem(QStringLiteral("lstStore"), QStringLiteral("#1"));
        sim.click(QStringLiteral("butOpen"));
    });
    clickMenu({"Vantrel", "Open", "Data Loading Profile"});
    frmDataLoadingProfile& f = form();
    ASSERT_TRUE(f.visible());
    EXPECT_EQ(f.caption(), "Data Load Wizard (Step 7 of 7)");
    Simulator sim(f);
    EXPECT_FALSE(sim.as<ui::CommandButton>("butNext")->enabled());
    EXPECT_TRUE(sim.as<ui::CommandButton>("butBack")->enabled());
    sim.click("butBack");
    EXPECT_EQ(f.caption(), "Data Load Wizard (Step 6 of 7)");
    auto* rules = sim.as<ui::ListView>("lstRules");
    ASSERT_EQ(rules->listItems().count(), 3);
    EXPECT_EQ(rules->listItems().item(3)->subItem(2), "Units");
    sim.click("butCancel");
    EXPECT_FALSE(f.isLoaded());
}

}  // namespace
}  // namespace vt::vtmain::testing
