// The custom formula page: the member tree of the chosen dimension and hierarchy, references and
// keypad characters appended to the formula, a new custom formula cell, the edit of an existing
// cell of any kind, and the way on to the subcube page and back.

#include "calc_fixture.h"
#include "calculations_private.h"

#include "ui/controls/basic.h"
#include "ui/msgbox.h"
#include "ui/controls/lists.h"
#include "ui/controls/treeview.h"

namespace vt::calculations::test {
namespace {

// Drives page 8 of the wizard as a user would and compares the controls, the cells in the cube and
// the message boxes with what each action should leave behind. A new cell starts with open(8,
// result), an existing one with edit(cell); Finish, Next and Cancel then decide whether a cell is
// made, updated or taken out. The helpers read the live controls on each call, so a test can look
// at the formula between two actions. Node clicks and keypad presses append to the formula, so the
// expected text grows in the order of the actions.
class CalcCustomTest : public CalcTest {
protected:
    ui::TreeView* tree() { return ctl<ui::TreeView>("tvwSCCustom"); }
    QString formula() { return ctl<ui::TextBox>("txtSCCustom2")->text(); }
    // Nodes are addressed by this key and not by their text, so a test clicks the member it holds
    // whatever the tree shows for it.
    static QString key(const MemberRef& m) { return "K" + m->fullPathI(); }
    // The tree as "text(image)" lines, each indented by its depth.
    QStringList treeLines() {
        QStringList out;
        // The lambda calls itself, so it needs a named std::function captured by reference; auto
        // could not be used inside its own initializer.
        std::function<void(ui::Node*, int)> walk = [&](ui::Node* n, int depth) {
            out << QString(depth * 2, ' ') + n->text() + "(" + QString::number(n->image()) + ")";
            for (ui::Node* c : n->childNodes()) walk(c, depth + 1);
        };
        // The node collection is flat and counts from 1, with children among the roots. Only nodes
        // without a parent start a walk; otherwise Green apples would be listed once under Fruit
        // and again as a line of its own.
        for (int i = 1; i <= tree()->nodes().count(); ++i)
            if (!tree()->nodes().item(i)->parent()) walk(tree()->nodes().item(i), 0);
        return out;
    }
};

TEST_F(CalcCustomTest, ReferencesAndKeysBuildTheFormulaOfANewCell) {
    open(8, result);
    EXPECT_EQ(ctl<ui::TextBox>("txtIndCustom")->text(), "Result1");
    EXPECT_EQ(ctl<ui::ComboBox>("cmbSCCustom")->text(), "Measures");
    EXPECT_FALSE(ctl<ui::ComboBox>("cmbSCHierarchies")->visible());
    EXPECT_EQ(treeLines(), QStringList({"Sales(1)", "Cost(1)", "Opening(1)", "Closing(1)", "Result(1)"}));
    EXPECT_EQ(tree()->selectedItem()->text(), "Sales");

    // Sales is already the selected node when the page opens, yet clicking it must still add its
    // reference.
    sim().clickNode("tvwSCCustom", key(sales));
    sim().click("butPad", 3);
    sim().clickNode("tvwSCCustom", key(cost));
    // A reference brings its own leading space and a keypad character brings none, which is why
    // the expected text has a space after the minus but none around the "*".
    for (int k : {2, 11, 16, 12}) sim().click("butPad", k);  // "*", "1", ".", "2"
    EXPECT_EQ(formula(), " [Measures].[Sales]- [Measures].[Cost]*1.2");

    const CalculatedCellRef cell = finish();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->name(), "Result1");
    EXPECT_EQ(cell->calculationType(), CALCTYPE_CUSTOM_FORMULA);
    EXPECT_EQ(cell->subCubeFormula(), " [Measures].[Sales]- [Measures].[Cost]*1.2");
    EXPECT_EQ(cell->subCubeCondition(), "");
    // Only the dimension of the member the wizard was opened on is narrowed, here Measures to
    // Result; the other three keep the item 0.
    EXPECT_EQ(subcube(cell), QStringList({"Measures=1 Result", "Time=0", "Scenario=0", "Product=0"}));
}

// The hierarchy list and the hierarchy part of a reference go together: Product has two
// hierarchies and gets both, Time has one and gets neither. Switching the dimension or hierarchy
// refills the tree but leaves the formula alone, so the later checks look only at its end.
TEST_F(CalcCustomTest, ADimensionWithHierarchiesNamesTheHierarchyInItsReferences) {
    open(8, result);
    sim().pick("cmbSCCustom", "Product");
    auto* hierarchies = ctl<ui::ComboBox>("cmbSCHierarchies");
    ASSERT_TRUE(hierarchies->visible());
    EXPECT_EQ(hierarchies->text(), "Catalog");
    EXPECT_EQ(treeLines(), QStringList({"Fruit(1)", "  Green apples(2)", "  Pears(2)"}));
    // An expand or collapse adds nothing; the next click on a node does.
    sim().expandNode("tvwSCCustom", key(fruit));
    EXPECT_EQ(formula(), "");
    sim().clickNode("tvwSCCustom", key(apples));
    EXPECT_EQ(formula(), " [Product].[Catalog].[Green apples]");
    sim().expandNode("tvwSCCustom", key(fruit), false);
    sim().expandNode("tvwSCCustom", key(fruit));
    EXPECT_EQ(formula(), " [Product].[Catalog].[Green apples]");
    sim().clickNode("tvwSCCustom", key(pears));
    EXPECT_EQ(formula(), " [Product].[Catalog].[Green apples] [Product].[Catalog].[Pears]");

    sim().pick("cmbSCHierarchies", "Brand");
    EXPECT_EQ(treeLines(), QStringList({"Cola(1)"}));
    sim().clickNode("tvwSCCustom", key(cola));
    EXPECT_TRUE(formula().endsWith(" [Product].[Brand].[Cola]"));

    // The time dimension's one hierarchy: no list, no hierarchy part; icons by level depth.
    sim().pick("cmbSCCustom", "Time");
    EXPECT_FALSE(hierarchies->visible());
    const QStringList lines = treeLines();
    // Two years, eight quarters and 24 months make 34 lines; the first three show one branch going
    // down, with the image number rising by one per level.
    EXPECT_EQ(lines.size(), 2 + 8 + 24);
    EXPECT_EQ(lines.mid(0, 3), QStringList({"2000(1)", "  Q1(2)", "    M1 2000(3)"}));
    sim().expandNode("tvwSCCustom", "K" + calendar->memberByName("[Calendar].[2000]")->fullPathI());
    sim().clickNode("tvwSCCustom", "K" + calendar->memberByName("[Calendar].[2000].[Q1 2000]")->fullPathI());
    // The reference carries the text the tree shows, Q1, although the member is looked up by the
    // longer path ending in Q1 2000.
    EXPECT_TRUE(formula().endsWith(" [Time].[Q1]"));
}

TEST_F(CalcCustomTest, ComingBackInCreateModeKeepsWhatTheUserTyped) {
    open(8, result);
    retype("txtIndCustom", "Net");
    sim().type("txtSCCustom2", "[Measures].[Sales]");
    // The second open hands over the same member and page again. Filling in the defaults a second
    // time would put Result1 back and lose the typed formula.
    open(8, result);
    EXPECT_EQ(ctl<ui::TextBox>("txtIndCustom")->text(), "Net");
    EXPECT_EQ(formula(), "[Measures].[Sales]");
    EXPECT_EQ(wizard()->currentName(), "Net");
}

TEST_F(CalcCustomTest, EditingACellOfAnotherKindTurnsItIntoACustomFormula) {
    // The cell starts as a growth cell whose formula is [Measures].[Sales]. Its condition and
    // subcube are set or noted before the edit, because Finish may change only the kind and the
    // formula.
    const CalculatedCellRef growth = addCell("Growth1", sales);
    growth->setSubCubeCondition("[Time].currentMember.name<>\"x\"");
    const QStringList before = subcube(growth);
    edit(growth);
    EXPECT_EQ(wizard()->shownPage(), 8);
    auto* name = ctl<ui::TextBox>("txtIndCustom");
    EXPECT_EQ(name->text(), "Growth1");
    // An existing cell keeps its name on this page, so the box is locked; the keypad then extends
    // the stored formula and does not start a new one.
    EXPECT_FALSE(name->enabled());
    EXPECT_EQ(formula(), "[Measures].[Sales]");
    EXPECT_EQ(ctl<ui::ComboBox>("cmbSCCustom")->text(), "Measures");  // the dimension of the cell's member
    for (int k : {2, 12}) sim().click("butPad", k);

    // Finish must hand back the same object, not a copy with the same name, and the count of 1
    // shows that nothing was added beside it.
    EXPECT_EQ(finish(), growth);
    EXPECT_EQ(cube->calculatedCellCount(), 1);
    EXPECT_EQ(growth->calculationType(), CALCTYPE_CUSTOM_FORMULA);
    EXPECT_EQ(growth->subCubeFormula(), "[Measures].[Sales]*2");
    EXPECT_EQ(growth->name(), "Growth1");
    EXPECT_EQ(growth->subCubeCondition(), "[Time].currentMember.name<>\"x\"");
    EXPECT_EQ(subcube(growth), before);
    EXPECT_FALSE(wizard()->inEditMode());
}

TEST_F(CalcCustomTest, NextMakesTheCellAndGoingBackUpdatesIt) {
    open(8, result);
    sim().type("txtSCCustom2", "[Measures].[Sales] * 2");
    sim().click("butNext");
    EXPECT_EQ(wizard()->shownPage(), 13);
    ASSERT_EQ(cube->calculatedCellCount(), 1);
    const CalculatedCellRef cell = cube->calculatedCellAt(1);
    EXPECT_EQ(cell->name(), "Result1");
    // Next puts the cell into the cube at once and remembers it as the edit cell, but this is not
    // edit mode: the name stays open to change, and the wizard still treats the cell as new.
    EXPECT_EQ(wizard()->editCell(), cell);
    EXPECT_FALSE(wizard()->inEditMode());

    sim().click("butBack");
    EXPECT_EQ(wizard()->shownPage(), 8);
    EXPECT_EQ(formula(), "[Measures].[Sales] * 2");
    // Typing adds to the end of the text while retype replaces it, so the formula becomes
    // "[Measures].[Sales] * 2 + 1" and the name just "Doubled". The second Next must carry both
    // over to the cell made by the first.
    sim().type("txtSCCustom2", " + 1");
    retype("txtIndCustom", "Doubled");
    sim().click("butNext");
    ASSERT_EQ(cube->calculatedCellCount(), 1);
    EXPECT_EQ(cube->calculatedCellByName("Doubled"), cell);
    EXPECT_EQ(cell->subCubeFormula(), "[Measures].[Sales] * 2 + 1");
    EXPECT_EQ(ctl<ui::TextBox>("txtIndSubcube")->text(), "Doubled");

    EXPECT_EQ(finish(), cell);
    EXPECT_EQ(cube->calculatedCellCount(), 1);
}

TEST_F(CalcCustomTest, NextRefusesATakenNameAndCancelTakesTheNewCellOutAgain) {
    addCell("Taken", sales);
    open(8, result);
    sim().type("txtSCCustom2", "[Measures].[Sales]");
    // Differs from the existing name in case alone, so the comparison has to ignore case.
    retype("txtIndCustom", "TAKEN");
    // The answer is queued before the click because the box opens and closes within it.
    user().answerMsgBox(ui::vbOK);
    sim().click("butNext");
    EXPECT_EQ(user().record().last().text, msg::nameTaken("TAKEN"));
    EXPECT_EQ(wizard()->shownPage(), 8);
    EXPECT_EQ(cube->calculatedCellCount(), 1);

    retype("txtIndCustom", "Fresh");
    sim().click("butNext");
    EXPECT_EQ(wizard()->shownPage(), 13);
    EXPECT_EQ(cube->calculatedCellCount(), 2);
    // Cancel removes just the cell this run made: the count goes from 2 back to 1, and the one
    // made beforehand stays.
    sim().click("butCancel");
    ASSERT_EQ(results.size(), 1);
    EXPECT_FALSE(results.last().first);
    EXPECT_EQ(cube->calculatedCellCount(), 1);
    EXPECT_FALSE(cube->calculatedCellByName("Fresh"));
}

TEST_F(CalcCustomTest, AFormulaTheProviderCannotReadIsQuestionedAtItsPositionAndKeptOnlyOnYes) {
    // The second button is the default, so pressing Enter without reading answers No and keeps the
    // doubtful formula out.
    constexpr int kQuestionStyle = ui::vbYesNo + ui::vbExclamation + ui::vbDefaultButton2 + ui::vbSystemModal + ui::vbMsgBoxSetForeground;
    // A new cell: No goes back to the page with nothing made; Yes makes the cell with the formula as typed.
    open(8, result);
    sim().type("txtSCCustom2", "[Measures].[Sales] 3");
    user().answerMsgBox(ui::vbNo);
    sim().click("butNext");
    ASSERT_EQ(user().record().size(), 1);
    // Positions count from 1: "[Measures].[Sales]" takes 18 characters and the space is the 19th,
    // so the 3 stands at 20.
    EXPECT_TRUE(user().record().last().text.startsWith("The formula cannot be read at position 20. It has a syntax error near '3'."))
        << user().record().last().text.toStdString();
    EXPECT_EQ(user().record().last().title, "Warning");
    EXPECT_EQ(user().record().last().style, kQuestionStyle);
    EXPECT_EQ(wizard()->shownPage(), 8);
    EXPECT_EQ(cube->calculatedCellCount(), 0);
    user().answerMsgBox(ui::vbYes);
    sim().click("butNext");
    EXPECT_EQ(wizard()->shownPage(), 13);
    ASSERT_EQ(cube->calculatedCellCount(), 1);
    EXPECT_EQ(cube->calculatedCellAt(1)->subCubeFormula(), "[Measures].[Sales] 3");
    sim().click("butCancel");

    // Editing, with the keypad's "%", which is no operator: No keeps the cell as it was, Yes
    // stores the formula.
    const CalculatedCellRef growth = addCell("Growth1", sales);
    edit(growth);
    sim().click("butPad", 0);
    // Two questions were recorded in the first half; clearing them lets the size check below count
    // this one alone.
    user().clearRecord();
    user().answerMsgBox(ui::vbNo);
    sim().click("butFinish");
    ASSERT_EQ(user().record().size(), 1);
    EXPECT_EQ(user().record().last().text, msg::unreadableFormula(19, "It uses '%', which is not an operator"));
    EXPECT_TRUE(user().record().last().text.startsWith("The formula cannot be read at position 19. It uses '%', which is not an operator."));
    EXPECT_EQ(growth->subCubeFormula(), "[Measures].[Sales]");
    EXPECT_EQ(growth->calculationType(), CALCTYPE_GROWTH);
    // No must leave the edit going, so that the same formula can be sent again and accepted with
    // Yes.
    EXPECT_TRUE(wizard()->inEditMode());
    EXPECT_EQ(wizard()->shownPage(), 8);
    user().answerMsgBox(ui::vbYes);
    EXPECT_EQ(finish(), growth);
    EXPECT_EQ(growth->subCubeFormula(), "[Measures].[Sales]%");
    EXPECT_EQ(growth->calculationType(), CALCTYPE_CUSTOM_FORMULA);
}

}  // namespace
}  // namespace vt::calculations::test
