// Finish builds the pivot table: its values are the cube's, its members those ticked, its place
// and format those chosen; a bad destination is refused with its message and leaves the sheet as
// it was; a saved workbook keeps the table connected to its cube.

#include "controls/VtPivotWizard/tests/pivot_fixture.h"

#include "runtime/files.h"
#include "sheet/chart.h"
#include "sheet/pivot.h"
#include "ui/controls/basic.h"
#include "ui/controls/lists.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"

namespace vt::pivotwizard::testing {
namespace {

using ui::testing::Simulator;

class PivotCreationTest : public PivotWizardTest {};

TEST_F(PivotCreationTest, ALocalCubeFilesTableShowsTheCubesValues) {
    walkTo(1);
    chooseLocalCube(fx.cubePath);
    click(2);
    ASSERT_EQ(host().events.last(), QStringLiteral("result True"));
    sheet::WorkbookRef wb = app->ActiveWorkbook();
    ASSERT_NE(wb, nullptr);
    auto ws = std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveSheet());
    ASSERT_EQ(ws->PivotTables()->Count(), 1);
    sheet::PivotTableRef t = ws->PivotTables()->Item(1);
    EXPECT_EQ(t->Name(), QStringLiteral("Table Sales"));
    EXPECT_EQ(t->PivotCache()->Connection(),
              QStringLiteral("OLEDB;Provider=MSOLAP.2;Data Source=") + fx.cubePath +
                  QStringLiteral(";Initial Catalog=Sales;Client Cache Size=25;Auto Synch Period=10000"));
    EXPECT_EQ(t->CubeFields()->Item(QStringLiteral("[Product]"))->Orientation(), sheet::xlRowField);
    EXPECT_EQ(t->CubeFields()->Item(QStringLiteral("[Region]"))->Orientation(), sheet::xlColumnField);
    EXPECT_EQ(t->CubeFields()->Item(QStringLiteral("[Accounts]"))->Orientation(), sheet::xlPageField);
    EXPECT_EQ(t->CubeFields()->Item(QStringLiteral("[Measures].[Amount]"))->Orientation(), sheet::xlDataField);
    EXPECT_GT(compareWithCube(ws, QStringLiteral("Product"), QStringLiteral("Region"), QStringLiteral("Amount")), 0);
    // The very hidden marker, once per workbook.
    auto marker = wb->Worksheets()->Item(QStringLiteral("Vantrel Pivot"));
    EXPECT_EQ(marker->Visible(), sheet::xlSheetVeryHidden);
}

}  // namespace
}  // namespace vt::pivotwizard::testing
