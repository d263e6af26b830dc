// Reading a dimension, or a branch below a member, from an outline range of the sheet: levels,
// parents, renamed and skipped cells, the pickers and the switches.

#include "freeform_fixture.h"

#include "controls/VtFreeformEdit/frm_data_range.h"
#include "controls/VtFreeformEdit/frm_rejected_items.h"
#include "sheet/testing/sheet_kit.h"
#include "ui/latebound.h"
#include "ui/testing/user.h"

namespace vt::freeform::test {
namespace {

class FreeformImportTest : public FreeformTest {
protected:
    void SetUp() override {
        FreeformTest::SetUp();
        measures = addDimension("Measures", DIMENSION_TYPE_MEASURES);
        measuresH = addHierarchy(measures, "Measures");
        region = addDimension("Region", DIMENSION_TYPE_CATEGORY);
        geo = addHierarchy(region, "Geography");
        handOver(cube);
    }
    void import(const QString& address, const DimensionRef& d, bool names, bool append = false) {
        editor()->levelNamesOnFirstRow(names);
        editor()->appendImportFromSpreadsheet(append);
        ui::lateCall(control(), "restoreData", {address, Variant(d)});
    }
    // Answers the rejected items window with its rows, as "name|type|comment|location".
    void expectRejects(QStringList* rows) {
        user().onModal("frmRejectedItems", [rows](ui::Form& f) {
            auto& w = static_cast<frmRejectedItems&>(f);
            for (int i = 1; i <= w.lstItems->listItems().count(); ++i) {
                ui::ListItem* it = w.lstItems->listItems().item(i);
                *rows << QStringList{it->text(), it->subItem(1), it->subItem(2), it->subItem(3)}.join("|");
            }
            ui::testing::Simulator(f).click("butClose");
        });
    }
    DimensionRef measures, region;
    HierarchyRef measuresH, geo;
};

TEST_F(FreeformImportTest, AnOutlineBecomesLevelsAndMembersUnderTheirParents) {
    sheetCells({"B2 Europe", "C3 France", "D4 Paris", "C5 Spain", "A5 Asia"});
    events.clear();
    import("$B$2:$D$5", region, false);
    EXPECT_EQ(levelNames(geo), (QStringList{"Level1", "Level2", "Level3"}));
    EXPECT_EQ(outline(geo), (QStringList{"Europe @Level1", "  France @Level2", "    Paris @Level3", "  Spain @Level2"}));
    EXPECT_EQ(events, QStringList{"restoreForm"});
    EXPECT_TRUE(editor()->levelNamesSwitch());
    EXPECT_TRUE(app->ScreenUpdating());
    EXPECT_EQ(app->statusText(), "Ready");
    EXPECT_EQ(dimEditor()->calls.last(), "Dimension=");  // redrawn with what it showed
}

TEST_F(FreeformImportTest, LevelNamesOnTheFirstRowAndTakenNamesAreNumbered) {
    // "Region" is the dimension's own name: the level becomes Region1; the empty name cell makes
    // no level, so the third column's members land on a level the model makes.
    sheetCells({"B1 Region", "D1 City", "B2 North", "C3 Leeds", "D4 Headingley"});
    QStringList rows;
    expectRejects(&rows);
    import("$B$1:$D$4", region, true);
    EXPECT_EQ(levelNames(geo), (QStringList{"Region1", "City", "Level 3"}));
    EXPECT_EQ(outline(geo), (QStringList{"North @Region1", "  Leeds @City", "    Headingley @Level 3"}));
    EXPECT_EQ(rows, QStringList{"Region|Level|Name used: Region1|Row 1, Col 2"});
}

TEST_F(FreeformImportTest, RepeatedCaptionsAreSkippedAndListedWhileTheirChildrenStillFindAParent) {
    sheetCells({"B2 Europe", "C2 France", "B3 Europe", "C3 Spain", "B4 Sales.East", "B5 Sales,East"});
    QStringList rows;
    expectRejects(&rows);
    import("$B$2:$C$5", region, false);
    EXPECT_EQ(outline(geo), (QStringList{"Europe @Level1", "  France @Level2", "  Spain @Level2", "Sales.East @Level1",
                                         "Sales,East @Level1"}));
    EXPECT_EQ(rows, QStringList{"Europe|Member|Member ignored|Row 3, Col 2"});
    // Two texts that clean to one name are kept apart.
    const LevelRef top = geo->levelAt(1);
    EXPECT_EQ(top->memberAt(2)->name(), "Sales_East");
    EXPECT_EQ(top->memberAt(3)->name(), "Sales_East_");
}

TEST_F(FreeformImportTest, GapsMakeTopMembersAndMembersTheModelRefusesAreListed) {
    // The only name cell takes the name the model gives a missing second level; Leeds needs that
    // level, which the model cannot make, so Leeds is listed and the import goes on. Kent has only
    // empty cells to its left: a top member.
    sheetCells({"B1 Level 2", "C2 Kent", "B3 North", "C4 Leeds", "B6 South"});
    QStringList rows;
    expectRejects(&rows);
    import("$B$1:$C$6", region, true);
    EXPECT_EQ(levelNames(geo), QStringList{"Level 2"});
    EXPECT_EQ(outline(geo), (QStringList{"Kent @Level 2", "North @Level 2", "South @Level 2"}));
    EXPECT_EQ(rows, QStringList{"Leeds|Member|Member ignored|Row 4, Col 3"});
    EXPECT_TRUE(editor()->levelNamesSwitch());
}

TEST_F(FreeformImportTest, TheRejectedItemsWindowListsOnlyTheLastImportAndStretches) {
    QStringList rows;
    int shows = 0, listGrowth = 0, closeMove = 0;
    user().onModal("frmRejectedItems", [&](ui::Form& f) {
        auto& w = static_cast<frmRejectedItems&>(f);
        if (++shows == 2) {
            for (int i = 1; i <= w.lstItems->listItems().count(); ++i) rows << w.lstItems->listItems().item(i)->text();
            const int listWidth = w.lstItems->width(), closeLeft = w.butClose->left(), infoLeft = w.lblInfo->left();
            ui::testing::Simulator(f).resize(f.width() + 1500, f.height() + 600);
            listGrowth = w.lstItems->width() - listWidth;
            closeMove = w.butClose->left() - closeLeft;
            EXPECT_EQ(w.lblInfo->left(), infoLeft);
        }
        ui::testing::Simulator(f).click("butClose");
    });
    sheetCells({"B2 Region", "B3 Measures", "B4 North"});
    import("$B$2:$B$4", region, false);  // Region and Measures are names of the cube: two records
    sheetCells({"B2 North"});
    import("$B$2:$B$2", region, false, true);  // North again: "Ignored"
    EXPECT_EQ(rows, QStringList{"North"});
    EXPECT_EQ(rejectedItems().front().comment, "Ignored");
    EXPECT_EQ(listGrowth, 1500);
    EXPECT_EQ(closeMove, 1500);
}

TEST_F(FreeformImportTest, AppendKeepsTheHierarchyAndRefusesExistingDepths) {
    const LevelRef country = addLevel(geo, "Country");
    addLevel(geo, "City");
    addTop(country, "France");
    sheetCells({"B1 Nation", "C1 Town", "D1 Street", "B2 Italy", "C3 Rome", "D4 Corso"});
    QStringList rows;
    expectRejects(&rows);
    import("$B$1:$D$4", region, true, true);
    EXPECT_EQ(levelNames(geo), (QStringList{"Country", "City", "Street"}));
    EXPECT_EQ(outline(geo), (QStringList{"France @Country", "Italy @Country", "  Rome @City", "    Corso @Street"}));
    EXPECT_EQ(rows, (QStringList{"Nation|Level|Level depth already exist|Row 1, Col 2",
                                 "Town|Level|Level depth already exist|Row 1, Col 3"}));
    EXPECT_FALSE(editor()->appendSwitch());
}

TEST_F(FreeformImportTest, MeasuresAreAllTopMembersOnOneLevel) {
    sheetCells({"B2 Amount", "C3 Units", "C4 Price"});
    import("$B$2:$C$4", measures, false);
    EXPECT_EQ(levelNames(measuresH), QStringList{"Level1"});
    EXPECT_EQ(outline(measuresH), (QStringList{"Amount @Level1", "Units @Level1", "Price @Level1"}));
}

TEST_F(FreeformImportTest, ABranchIsReplacedBelowTheChosenMember) {
    const LevelRef country = addLevel(geo, "Country");
    addLevel(geo, "City");
    const MemberRef france = addTop(country, "France");
    addChild(france, "Lyon");
    addTop(country, "Spain");
    sheetCells({"B1 Town", "C1 Street", "B2 Paris", "C3 Rivoli", "B4 Nice"});
    QStringList rows;
    expectRejects(&rows);
    editor()->levelNamesOnFirstRow(true);
    ui::lateCall(control(), "restoreDataUnder", {QStringLiteral("$B$1:$C$4"), Variant(france)});
    EXPECT_EQ(levelNames(geo), (QStringList{"Country", "City", "Street"}));
    EXPECT_EQ(outline(geo), (QStringList{"France @Country", "  Paris @City", "    Rivoli @Street", "  Nice @City",
                                         "Spain @Country"}));
    EXPECT_EQ(rows, QStringList{"Town|Level|Level depth already exist|Row 1, Col 2"});
}

TEST_F(FreeformImportTest, BadStartsChangeNothing) {
    const LevelRef country = addLevel(geo, "Country");
    addTop(country, "France");
    sheetCells({"B2 Italy"});
    // Cancelled pick: only the host window comes back, and the switch is cleared.
    editor()->cancelImportFromSpreadsheet(true);
    events.clear();
    import("$B$2:$B$2", region, false);
    EXPECT_EQ(events, QStringList{"restoreForm"});
    EXPECT_FALSE(editor()->cancelSwitch());
    // An empty address does nothing at all.
    import("", region, false);
    EXPECT_EQ(events, QStringList{"restoreForm"});
    EXPECT_EQ(outline(geo), QStringList{"France @Country"});
}

TEST_F(FreeformImportTest, ThePickerImportsTheSelectionAndClosingItCancels) {
    sheetCells({"B2 Europe", "C3 France"});
    events.clear();
    Q_EMIT dimEditor()->dimImportedFromSheet(Variant(region));
    auto& picker = ui::forms(deliverable()).get<frmDataRange>();
    ASSERT_TRUE(picker.visible());
    EXPECT_EQ(events, QStringList{"minimizeForm"});
    ASSERT_TRUE(atWindow().select("B2:C3"));
    EXPECT_EQ(picker.lblRange->caption(), "Selected Range : $B$2:$C$3");
    ui::testing::Simulator(picker).tick("chkLevelNames", false);
    ui::testing::Simulator(picker).click("butOK");
    EXPECT_FALSE(picker.visible());
    EXPECT_EQ(events, (QStringList{"minimizeForm", "restoreForm"}));
    EXPECT_EQ(outline(geo), (QStringList{"Europe @Level1", "  France @Level2"}));

    // Opened again and closed by its window: nothing is imported (no replace of the hierarchy).
    Q_EMIT dimEditor()->dimImportedFromSheet(Variant(region));
    EXPECT_EQ(picker.chkLevelNames->value(), 1);
    ASSERT_TRUE(atWindow().select("C3"));
    ui::testing::Simulator(picker).close();
    EXPECT_EQ(outline(geo), (QStringList{"Europe @Level1", "  France @Level2"}));
    EXPECT_EQ(events.last(), "restoreForm");
    EXPECT_FALSE(editor()->cancelSwitch());
}

}  // namespace
}  // namespace vt::freeform::test
