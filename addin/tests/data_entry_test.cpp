// Data entry mode on a local cube: entering and leaving it, the grid drawn from the cube, edits
// checked, written back and tracked, and the commit with its audit trail.

#include "addin/data_entry_format.h"
#include "addin/tests/data_entry_fixture.h"
#include "appstore/application_store.h"
#include "sheet/application.h"
#include "sheet/commandbars.h"
#include "sheet/constants.h"
#include "sheet/testing.h"
#include "testkit/qt_printers.h"
#include "ui/user.h"

#include <gtest/gtest.h>

namespace vt::vtmain::testing {
namespace {

using ui::User;

QStringList captionsOf(const sheet::ControlRef& popup) {
    QStringList out;
    for (int i = 1; i <= popup->Controls()->Count(); ++i) out << popup->Controls()->Item(i)->Caption();
    return out;
}

class DataEntrySheetTest : public DataEntryTest {};

TEST_F(DataEntrySheetTest, ActivatingTheSheetConnectsDrawsAndShowsTheMenuLeavingItPutsSettingsBack) {
    app->setCalculation(sheet::xlCalculationManual);
    auto wb = makeWorkbook();
    auto grid = sheetOf(wb, "Data Entry");
    grid->Range("B5")->setValue(999);  // stale: the drawing puts the cube's value back
    enter(wb);
    EXPECT_TRUE(messages().isEmpty());
    ASSERT_TRUE(dataEntryMenu());
    EXPECT_EQ(captionsOf(dataEntryMenu()), QStringList({"Commit", "View Changes", "Enable Auto Update", "Enable Autofit",
                                                         "Enable Parent Changes"}));
    EXPECT_EQ(app->Calculation(), sheet::xlCalculationAutomatic);
    EXPECT_TRUE(dataEntry().dataEntryActive);

    // Region North in the background: Fruit 30 / 3, Apples 10 / 1, Pears 20 / 2, Carrots 30 / 3.
    EXPECT_EQ(grid->Range(gridCell("[Product].[Fruit]", "[Measures].[Amount]"))->Value().toDouble(), 30);
    EXPECT_EQ(grid->Range(gridCell("[Product].[Fruit].[Apples]", "[Measures].[Amount]"))->Value().toDouble(), 10);
    EXPECT_EQ(grid->Range(gridCell("[Product].[Veg].[Carrots]", "[Measures].[Units]"))->Value().toDouble(), 3);
    EXPECT_EQ(sheetOf(wb, "Data Entry Copy")->Range("B5")->Value().toDouble(), 10);
    // Parent cells in the parent colour, leaf cells white, the background member in blue.
    const int parentFill = grid->Range("B4")->Interior()->ColorIndex().toInt32();
    EXPECT_TRUE(parentFill == 35 || parentFill == 43) << parentFill;
    EXPECT_EQ(grid->Range("B5")->Interior()->ColorIndex().toInt32(), 2);
    EXPECT_EQ(grid->Range("B1")->Font()->ColorIndex().toInt32(), 5);

    // Activating it again builds no second menu.
    sheetOf(wb, "Sheet1")->Activate();
    enter(wb);
    int menusNamed = 0;
    for (int i = 1; i <= app->CommandBars()->Item(1)->Controls()->Count(); ++i)
        if (app->CommandBars()->Item(1)->Controls()->Item(i)->Caption() == "Data Entry") ++menusNamed;
    EXPECT_EQ(menusNamed, 1);

    sheetOf(wb, "Sheet1")->Activate();
    EXPECT_FALSE(dataEntryMenu());
    EXPECT_FALSE(dataEntry().dataEntryActive);
    EXPECT_EQ(app->Calculation(), sheet::xlCalculationManual);
    EXPECT_TRUE(messages().isEmpty());
}

}  // namespace
}  // namespace vt::vtmain::testing
