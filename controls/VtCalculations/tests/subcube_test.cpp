// The subcube page: one row per dimension of the cell, the member sets with their editors (member
// tree, level tree, level list, MDX box), the defaults, the member tree's loading on expansion,
// and the check that the subcube is not every member of every dimension.

#include "calc_fixture.h"
#include "calculations_private.h"

#include "ui/controls/basic.h"
#include "ui/msgbox.h"
#include "ui/controls/lists.h"
#include "ui/controls/listview.h"
#include "ui/controls/treeview.h"

namespace vt::calculations::test {
namespace {

// Drives the wizard with simulated input to the subcube page and compares the rows on screen with
// what the cell stores. Tests start with toSubcube(), which makes a cell on the custom formula
// page, except the last, which opens a cell already in the cube. row() selects a dimension and
// set() then picks its member set, so the order of the two matters. finish() or expectRefusal()
// shows whether the wizard accepts the result.
class CalcSubcubeTest : public CalcTest {
protected:
    // A new custom formula cell for Result, and the subcube page for it.
    CalculatedCellRef toSubcube() {
        // Next runs the finishing routine of page 8 and moves on only when that accepts, so the
        // formula is typed first.
        open(8, result);
        sim().type("txtSCCustom2", "[Measures].[Sales] * 2");
        sim().click("butNext");
        EXPECT_EQ(wizard()->shownPage(), 13);
        // The cell exists before Finish, so a test can look into it while the page is still open.
        return wizard()->editCell();
    }
    ui::ListView* rules() { return ctl<ui::ListView>("lstRules"); }
    ui::TreeView* tree() { return ctl<ui::TreeView>("trvView"); }
    // The rows as "dimension: member set column".
    QStringList rows() {
        QStringList out;
        // List items count from 1 but the returned list from 0: the second row, Time, is
        // rows().at(1).
        for (int i = 1; i <= rules()->listItems().count(); ++i) {
            ui::ListItem* r = rules()->listItems().item(i);
            out << r->text() + ": " + r->subItem(1);
        }
        return out;
    }
    void row(const QString& dimension) {
        for (int i = 1; i <= rules()->listItems().count(); ++i)
            if (rules()->listItems().item(i)->text() == dimension) {
                sim().clickItem("lstRules", "#" + QString::number(i));
                return;
            }
        // ADD_FAILURE does not stop the test, so the steps that follow would act on the row
        // selected before.
        ADD_FAILURE() << "no row " << dimension.toStdString();
    }
    // Acts on the selected row. Right after toSubcube() that is Measures; for another dimension
    // call row() first.
    void set(const QString& entry) { sim().pick("cmbOperations", entry); }
    QStringList nodeTexts() {
        QStringList out;
        for (int i = 1; i <= tree()->nodes().count(); ++i) out << tree()->nodes().item(i)->text();
        return out;
    }
    // Builds the key the page gives a member's node, so a test can address nodes without knowing
    // their position.
    static QString key(const MemberRef& m) { return "K" + m->fullPathI(); }
    MemberRef timeMember(const QString& path) { return calendar->memberByName("[Calendar]." + path); }
};

TEST_F(CalcSubcubeTest, TheNewCellShowsItsMemberAndFinishReportsIt) {
    const CalculatedCellRef cell = toSubcube();
    ASSERT_TRUE(cell);
    auto* name = ctl<ui::TextBox>("txtIndSubcube");
    EXPECT_EQ(name->text(), "Result1");
    EXPECT_FALSE(name->enabled());
    // Making the cell narrows the dimension of Result to Result itself, while the other dimensions
    // start unrestricted.
    EXPECT_EQ(rows(), QStringList({"Measures: Result", "Time: All Members", "Scenario: All Members", "Product: All Members"}));
    EXPECT_EQ(rules()->selectedItem()->text(), "Measures");
    QStringList sets;
    for (int i = 0; i < ctl<ui::ComboBox>("cmbOperations")->listCount(); ++i) sets << ctl<ui::ComboBox>("cmbOperations")->list(i);
    EXPECT_EQ(sets, QStringList({"All Members", "A Single Member", "A Single Level", "Descendants of a member",
                                 "Descendants of a member at a level", "Custom MDX expression"}));
    EXPECT_EQ(ctl<ui::ComboBox>("cmbOperations")->text(), "A Single Member");
    EXPECT_TRUE(tree()->visible());
    EXPECT_EQ(tree()->selectedItem()->text(), "Result");
    EXPECT_FALSE(ctl<ui::TextBox>("edtMDX")->visible());
    EXPECT_FALSE(ctl<ui::ComboBox>("cmbLevels")->visible());
    // The references are compared, so Finish has to report the very object the page was editing,
    // not an equal copy.
    EXPECT_EQ(finish(), cell);
}

TEST_F(CalcSubcubeTest, ASubcubeOfAllMembersIsRefusedUntilOneRowNarrowsIt) {
    const CalculatedCellRef cell = toSubcube();
    set("All Members");
    EXPECT_FALSE(tree()->visible());
    EXPECT_EQ(rows().at(0), "Measures: All Members");
    // Measures was the only narrowed row, so now all four say All Members and Finish must refuse.
    expectRefusal(msg::allMembers());

    // A level by default the top one; a click on a level node (they have no key) chooses another.
    row("Time");
    set("A Single Level");
    EXPECT_EQ(nodeTexts(), QStringList({"Year", "Quarter", "Month"}));
    EXPECT_EQ(tree()->selectedItem()->text(), "Year");
    EXPECT_EQ(rows().at(1), "Time: Members at Year level");
    // Nodes count from 1, so item 3 is Month. It is pressed directly because clickNode() looks
    // nodes up by key.
    tree()->userPressNode(tree()->nodes().item(3));
    EXPECT_EQ(rows().at(1), "Time: Members at Month level");
    EXPECT_EQ(finish(), cell);
    // The number is the entry's place in cmbOperations counted from 0: 0 is All Members and 2 is A
    // Single Level, followed by the level. Time alone is narrowed, and that is enough for Finish.
    EXPECT_EQ(subcube(cell), QStringList({"Measures=0", "Time=2 Month", "Scenario=0", "Product=0"}));
}

TEST_F(CalcSubcubeTest, EachSetShowsItsEditorAndKeepsWhatWasChosenBefore) {
    const CalculatedCellRef cell = toSubcube();
    row("Scenario");
    EXPECT_EQ(ctl<ui::ComboBox>("cmbOperations")->text(), "All Members");
    set("A Single Member");
    EXPECT_EQ(nodeTexts(), QStringList({"Actual", "Budget"}));
    EXPECT_EQ(tree()->selectedItem()->text(), "Actual");  // the first member by default
    sim().clickNode("trvView", key(budget));
    EXPECT_EQ(rows().at(2), "Scenario: Budget");
    set("All Members");
    set("A Single Member");
    // All Members hides the member but does not forget it, so the tree comes back with Budget and
    // not with the default, Actual.
    EXPECT_EQ(tree()->selectedItem()->text(), "Budget");
    set("Descendants of a member");
    // The member carries over between the sets that need one.
    EXPECT_EQ(rows().at(2), "Scenario: Descendants of Budget");

    row("Time");
    set("Descendants of a member at a level");
    auto* levels = ctl<ui::ComboBox>("cmbLevels");
    EXPECT_TRUE(tree()->visible());
    EXPECT_TRUE(levels->visible());
    EXPECT_EQ(levels->text(), "Year");
    // Nothing was chosen for Time yet, so both defaults show: the first member, 2000, and the top
    // level, Year.
    EXPECT_EQ(rows().at(1), "Time: Descendants of 2000 at Year level");
    sim().pick("cmbLevels", "Month");
    EXPECT_EQ(rows().at(1), "Time: Descendants of 2000 at Month level");

    row("Product");
    set("Custom MDX expression");
    auto* mdx = ctl<ui::TextBox>("edtMDX");
    EXPECT_TRUE(mdx->visible());
    EXPECT_FALSE(tree()->visible());
    EXPECT_EQ(mdx->text(), "");
    sim().type("edtMDX", "{[Product].[Fruit]}");
    const SubCubeItemRef product = *cell->subCubeDefinition()->find("Product");
    // The text reaches the cell while it is typed, without waiting for Finish.
    EXPECT_EQ(product->subCubeMDX(), "{[Product].[Fruit]}");
    EXPECT_EQ(rows().at(3), "Product: Custom MDX");

    // Showing a row again shows what it stores.
    row("Time");
    // The same combo box and MDX box serve every row, so selecting a row has to refill them from
    // its item.
    EXPECT_EQ(levels->text(), "Month");
    row("Product");
    EXPECT_EQ(mdx->text(), "{[Product].[Fruit]}");
    EXPECT_EQ(finish(), cell);
    // For set 4 the text holds both parts, the member before the @ and the level after it.
    EXPECT_EQ(subcube(cell), QStringList({"Measures=1 Result", "Time=4 2000@Month", "Scenario=3 Budget", "Product=5 {[Product].[Fruit]}"}));
}

TEST_F(CalcSubcubeTest, TheMemberTreeLoadsGrandchildrenWhenABranchOpens) {
    toSubcube();
    row("Time");
    set("A Single Member");
    const MemberRef y2000 = timeMember("[2000]");
    // Two years with four quarters each are loaded at once, so each year can be opened; months are
    // not loaded yet.
    EXPECT_EQ(tree()->nodes().count(), 2 + 8);  // years and quarters
    sim().expandNode("trvView", key(y2000));
    // Opening 2000 adds the three months of each of its four quarters, 12 nodes. The quarters of
    // the other year stay without theirs.
    EXPECT_EQ(tree()->nodes().count(), 2 + 8 + 12);
    EXPECT_TRUE(y2000->expanded());
    sim().expandNode("trvView", key(y2000), false);
    EXPECT_FALSE(y2000->expanded());
    sim().expandNode("trvView", key(y2000));
    // Closing and opening again must not add the months a second time, which would give 34 nodes.
    EXPECT_EQ(tree()->nodes().count(), 2 + 8 + 12);  // loaded once

    const MemberRef march = timeMember("[2000].[Q1 2000].[M3 2000]");
    sim().expandNode("trvView", key(timeMember("[2000].[Q1 2000]")));
    sim().clickNode("trvView", key(march));
    EXPECT_EQ(rows().at(1), "Time: M3 2000");
    // Drawn again, the open branch is loaded and the month selected.
    row("Scenario");
    row("Time");
    // Still 22 nodes: opening the first quarter added none, and the redraw loads months only under
    // the open year.
    EXPECT_EQ(tree()->nodes().count(), 2 + 8 + 12);
    ASSERT_TRUE(tree()->selectedItem());
    EXPECT_EQ(tree()->selectedItem()->key(), key(march));
    // With its branch closed the month is not among the nodes and nothing is selected.
    sim().expandNode("trvView", key(y2000), false);
    row("Scenario");
    row("Time");
    // The redraw follows the closed state of 2000, which leaves the two years and eight quarters.
    EXPECT_EQ(tree()->nodes().count(), 2 + 8);
    EXPECT_FALSE(tree()->selectedItem());
}

TEST_F(CalcSubcubeTest, ASetThatTheDimensionCannotGiveIsRefused) {
    // Added before the cell is made, so that its subcube gets a fifth row. Region has a level but
    // no members.
    const DimensionRef empty = addDimension("Region");
    addLevel(addHierarchy(empty, "Region"), "Area");
    const CalculatedCellRef cell = toSubcube();
    row("Region");
    // The answer is set up first, because the message box opens while the entry is being picked.
    user().answerMsgBox(ui::vbOK);
    set("A Single Member");
    EXPECT_EQ(user().record().last().text, msg::dimensionWithoutMembers("Region"));
    // The refused choice is taken back in the combo box as well as in the row.
    EXPECT_EQ(ctl<ui::ComboBox>("cmbOperations")->text(), "All Members");
    EXPECT_EQ(rows().at(4), "Region: All Members");
    set("A Single Level");  // the level exists
    EXPECT_EQ(rows().at(4), "Region: Members at Area level");
    EXPECT_EQ(subcube(cell).at(4), "Region=2 Area");
}

TEST_F(CalcSubcubeTest, ATypedSetTheProviderCannotReadIsRefusedAtItsPosition) {
    const CalculatedCellRef cell = toSubcube();
    row("Product");
    set("Custom MDX expression");
    sim().type("edtMDX", "{[Product].[Cola]");
    // The text has 17 characters: the brace, 9 for [Product], the dot and 6 for [Cola]. Positions
    // count from 1, so 18 is just past the end, where the closing brace is missing.
    expectRefusal(msg::unreadableSet("Product", 18, "It has a syntax error at its end"));
    // Typing adds to the text in the box, so the single brace completes the set and Finish accepts
    // it.
    sim().type("edtMDX", "}");
    EXPECT_EQ(finish(), cell);
    EXPECT_EQ(subcube(cell).at(3), "Product=5 {[Product].[Cola]}");
}

TEST_F(CalcSubcubeTest, EditingACellShowsItsStoredSubcube) {
    const CalculatedCellRef cell = addCell("Stored", result);
    (*cell->subCubeDefinition()->find("Time"))->setSubCubeMemberSet(A_SINGLE_LEVEL);
    (*cell->subCubeDefinition()->find("Time"))->setSubCubeLevel(quarterLevel);
    (*cell->subCubeDefinition()->find("Product"))->setSubCubeMemberSet(CUSTOM_MDX_EXPRESSION);
    (*cell->subCubeDefinition()->find("Product"))->setSubCubeMDX("{[Product].[Cola]}");
    edit(cell);
    sim().click("butNext");
    EXPECT_EQ(wizard()->shownPage(), 13);
    EXPECT_EQ(ctl<ui::TextBox>("txtIndSubcube")->text(), "Stored");
    EXPECT_EQ(rows(), QStringList({"Measures: Result", "Time: Members at Quarter level", "Scenario: All Members", "Product: Custom MDX"}));
    row("Time");
    EXPECT_EQ(tree()->selectedItem()->text(), "Quarter");
    row("Product");
    EXPECT_EQ(ctl<ui::TextBox>("edtMDX")->text(), "{[Product].[Cola]}");
    sim().click("butBack");
    EXPECT_EQ(wizard()->shownPage(), 8);
    // Finish also works from page 8 after going back, and reports the cell that was opened.
    EXPECT_EQ(finish(), cell);
    // Editing changes the stored cell in place; a count of 2 would mean that Finish had added a
    // copy.
    EXPECT_EQ(cube->calculatedCellCount(), 1);
}

}  // namespace
}  // namespace vt::calculations::test
