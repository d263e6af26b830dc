// The data entry wizard as a person reaches it: the add-in's New Data Entry Worksheet command opens
// it in the data entry window; Finish builds the workbook, the window closes and the add-in takes
// the new workbook over as its data entry sheet.

#include "addin/data_entry.h"
#include "addin/frm_data_entry_sheet.h"
#include "addin/menus.h"
#include "addin/testing/commands_fixture.h"
#include "controls/VtDataEntry/data_entry.h"
#include "controls/VtDataEntry/tests/data_entry_fixture.h"
#include "controls/VtDataEntry/vm_data_entry_ctrl.h"
#include "controls/VtDimEdit/dim_edit.h"
#include "controls/VtHelp/help_library.h"
#include "controls/VtStoreLoad/store_load.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "ui/testing/simulator.h"
#include "vendor/vendor.h"
#include "runtime/testing/fresh_start.h"

namespace vt::vtmain::testing {
namespace {

using ui::testing::Simulator;

class AddinDataEntryTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        storeload::registerControls();
        help::registerControls();
        vendor::registerControls();
        dimedit::registerControls();  // the real member editors, as in the program
        dataentry::registerControls();
        dataentry::deliverable().setReporterProvider({});
        vt::freshStart(dataentry::deliverable());
        dataentry::testing::makeSalesApplication(std::make_shared<Cube>(), appDir);
    }
    void TearDown() override {
        EXPECT_FALSE(dataentry::deliverable().lastTrap())
            << dataentry::deliverable().lastTrap()->description.toStdString();
        CommandsTest::TearDown();
    }
    frmDataEntrySheet& form() { return ui::forms(deliverable()).get<frmDataEntrySheet>(); }
};

TEST_F(AddinDataEntryTest, NewDataEntryWorksheetOpensTheWizardAndTakesItsWorkbookOver) {
    clickMenu({"Vantrel", "New", "Data Entry Worksheet"});
    ASSERT_TRUE(form().visible());
    auto* wizard = qobject_cast<dataentry::VmDataEntryCtrl*>(form().VmDataEntryCtrl1());
    ASSERT_TRUE(wizard);
    EXPECT_EQ(form().caption(), QStringLiteral("Data Entry Wizard"));
    EXPECT_EQ(wizard->xlApp(), app);
    Simulator sim(form());
    sim.click(QStringLiteral("butNext"));
    EXPECT_EQ(form().caption(), QStringLiteral("Data Entry Wizard (Step 1 of 6)"));
    sim.click(QStringLiteral("butFinish"));
    pumpEvents();
    EXPECT_FALSE(form().isLoaded());
    EXPECT_TRUE(menus->changesMade);
    EXPECT_FALSE(shell().ignoreEvents);
    ASSERT_TRUE(dataEntry().deSheet);
    EXPECT_EQ(dataEntry().deSheet->Name(), QStringLiteral("Data Entry"));
    EXPECT_EQ(dataEntry().detailSheet->Visible(), 2);
    EXPECT_EQ(app->ActiveSheet()->Name(), QStringLiteral("Data Entry"));
}

}  // namespace
}  // namespace vt::vtmain::testing
