// The wizard's frame: pages and buttons, Next, Back, Finish and Cancel, the default name and the
// name checks, the late-bound surface the hosts use and the help form.

#include "calc_fixture.h"
#include "calculations_private.h"

#include "controls/VtHelp/wizard_help.h"
#include "ui/controls/containers.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"

namespace vt::calculations::test {
namespace {

// Each test acts on the wizard control, by clicks and typing through the simulator or by
// late-bound properties, and then reads back the shown page, the cube's cells and the results
// list. A page is opened for one member, its controls are changed, and finish() hands back the new
// cell for checking, while expectRefusal() covers a Finish that is turned down. Cells stay in the
// cube for the length of a test, so later default names, name clashes and counts depend on the
// steps before them.
class CalcFlowTest : public CalcTest {
protected:
    struct Buttons {
        bool nextShown, nextEnabled, backShown, backEnabled;
        bool operator==(const Buttons&) const = default;
    };
    // Visible and enabled are read separately because a hidden button keeps its own enabled state,
    // and the tests check that too: after Next from the welcome page, Back is hidden yet enabled.
    Buttons buttons() {
        auto* next = ctl<ui::CommandButton>("butNext");
        auto* back = ctl<ui::CommandButton>("butBack");
        return {next->visible(), next->enabled(), back->visible(), back->enabled()};
    }
};

TEST_F(CalcFlowTest, AFreshWizardWelcomesAndFinishThereReportsNothing) {
    EXPECT_EQ(wizard()->shownPage(), 1);
    EXPECT_EQ(wizard()->currentName(), "Untitled");
    EXPECT_EQ(ctl<ui::Label>("fralabel", 0)->caption(), "Calculations Wizard");
    EXPECT_EQ((buttons()), (Buttons{true, true, true, false}));
    // Finish has nothing to make on the welcome page, so the click must neither add a result nor
    // leave page 1.
    sim().click("butFinish");
    EXPECT_TRUE(results.isEmpty());
    EXPECT_EQ(wizard()->shownPage(), 1);

    // Next leads to the growth page, set up at once, where Next and Back are hidden.
    ui::lateSet(control(), "selMember", Variant(result));
    ui::lateSet(control(), "theCube", Variant(cube));
    // The member and the cube are both set before Next, since the growth page builds its default
    // name on arrival: "Result" with the first free number gives "Result1".
    sim().click("butNext");
    EXPECT_EQ(wizard()->shownPage(), 2);
    EXPECT_EQ(ctl<ui::TextBox>("txtIndGrowth")->text(), "Result1");
    // Back is enabled here, though hidden, because the page was reached with Next. Opening page 2
    // directly leaves Back disabled, as the table in the next test expects.
    EXPECT_EQ((buttons()), (Buttons{false, true, false, true}));
}

TEST_F(CalcFlowTest, EveryPageShowsItsTitleAndItsButtons) {
    // The label index is a column of its own because it does not follow the page number
    // throughout: page 8 uses label 10, while pages 9 and 10 use labels 8 and 9. The leading blank
    // in the title of page 9 is part of the expected caption. The last row goes back to page 1, so
    // the welcome buttons must return after the other pages have hidden them.
    const struct {
        int page;
        const char* title;
        int titleLabel;
        Buttons buttons;
    } pages[] = {
        {2, "Growth Calculation", 2, {false, true, false, false}},
        {3, "Time Series Calculation", 3, {false, true, false, false}},
        {4, "Ratio Calculation", 4, {false, true, false, false}},
        {5, "Difference Calculation", 5, {false, true, false, false}},
        {6, "Percent of Difference", 6, {false, true, false, false}},
        {7, "Percent of Markup", 7, {false, true, false, false}},
        {8, "Custom Formula", 10, {true, true, true, false}},
        {9, " Balance Based Calculations", 8, {false, true, false, false}},
        {10, "Variance Calculations", 9, {false, true, false, false}},
        {11, "Movement Type Calculations", 11, {false, true, false, false}},
        {12, "Advanced Calculations - Allocations", 12, {false, true, false, false}},
        {1, "Calculations Wizard", 0, {true, true, true, false}},
    };
    for (const auto& p : pages) {
        open(p.page, result);
        EXPECT_EQ(wizard()->shownPage(), p.page);
        EXPECT_EQ(ui::lateGet(control(), "calcType").toInt32(), p.page);
        EXPECT_EQ(ctl<ui::Label>("fralabel", p.titleLabel)->caption(), p.title);
        EXPECT_EQ(buttons(), p.buttons) << p.page;
        for (int other = 1; other <= VmCalculationsCtrl::kPages; ++other)  // the pages behind stay out of sight
            EXPECT_EQ(ctl<ui::Frame>("fraStep", other)->visible(), other == p.page) << p.page << " " << other;
    }
    // Going through the pages is free of effects: without Finish or Cancel no result is reported
    // and no cell enters the cube.
    EXPECT_TRUE(results.isEmpty());
    EXPECT_EQ(cube->calculatedCellCount(), 0);
}

TEST_F(CalcFlowTest, TheDefaultNameIsTheMemberWithTheSmallestFreeNumber) {
    open(4, sales);
    // No cell has a name starting with "Sales" yet, so the number starts at 1.
    EXPECT_EQ(ctl<ui::TextBox>("txtIndRatio")->text(), "Sales1");
    EXPECT_EQ(wizard()->currentName(), "Sales1");

    addCell("Sales1", sales);
    addCell("Sales2", sales);
    addCell("Sales4", sales);
    // With 1, 2 and 4 taken the gap at 3 must be filled. Counting the cells and adding one would
    // give 4, which is taken, and going past the highest number would give 5.
    open(5, sales);
    EXPECT_EQ(ctl<ui::TextBox>("txtIndDiff")->text(), "Sales3");

    // Names compare without regard to letter case, as the cube's own list of cells does.
    addCell("sales3", sales);
    open(5, sales);
    // "sales3" now fills the gap, so 1 to 4 are all taken and 5 is the smallest free number.
    EXPECT_EQ(ctl<ui::TextBox>("txtIndDiff")->text(), "Sales5");
    // Finishing without touching the text box shows that the proposed name itself passes the name
    // checks.
    const CalculatedCellRef made = finish();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name(), "Sales5");
}

TEST_F(CalcFlowTest, FinishRefusesAnEmptyOrATakenNameAndKeepsThePage) {
    addCell("Margin", result);
    // The page is opened once for all the attempts below. Each refusal must leave it usable,
    // because the next name is typed into the same text box.
    open(4, result);
    retype("txtIndRatio", "");
    EXPECT_EQ(wizard()->currentName(), "");
    expectRefusal(msg::noName());
    retype("txtIndRatio", "margin");
    EXPECT_EQ(wizard()->currentName(), "margin");
    // The message quotes the name as typed, "margin", and not the spelling of the cell it clashes
    // with, "Margin".
    expectRefusal(msg::nameTaken("margin"));
    // A control character, as a paste brings it (typing cannot).
    sim().paste("txtIndRatio", "Net\tSales");
    expectRefusal(msg::unwritableName("Net\tSales"));

    retype("txtIndRatio", "Sales per cost");
    const CalculatedCellRef made = finish();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name(), "Sales per cost");
    // Cells are counted from 1, so the count is also the index of the last one. "Margin" is cell 1
    // and the new cell is appended as cell 2.
    EXPECT_EQ(cube->calculatedCellAt(cube->calculatedCellCount()), made);
}

TEST_F(CalcFlowTest, NamesWithMarksAndBracketsAreTakenAsTyped) {
    // The cube's statements bracket every name, so these are ordinary names.
    const char* names[] = {"Margin %", "Sales-Cost", "Net.Sales", "Gross (EUR)", "Sales/Cost", "Net [2]", "Cost's share"};
    for (const char* typed : names) {
        const QString name = QString::fromUtf8(typed);
        open(4, result);
        retype("txtIndRatio", name);
        const CalculatedCellRef made = finish();
        ASSERT_TRUE(made) << typed;
        EXPECT_EQ(made->name(), name);
        // Looking the cell up with the typed text shows that the name is stored raw. The brackets
        // of "Net [2]" are not doubled in the name.
        EXPECT_EQ(cube->calculatedCellByName(name), made);
    }
    // The default name is the member's name as it stands.
    sales->setName(QStringLiteral("Sales-Net"));
    // The member's new name is picked up when the page opens, hyphen included, and only the number
    // is added.
    open(2, sales);
    EXPECT_EQ(ctl<ui::TextBox>("txtIndGrowth")->text(), "Sales-Net1");
    ASSERT_TRUE(finish());
    EXPECT_TRUE(cube->calculatedCellByName("Sales-Net1"));
}

TEST_F(CalcFlowTest, FinishReportsTheNewCellAndCancelReportsNothing) {
    open(5, result);
    const CalculatedCellRef made = finish();
    ASSERT_TRUE(made);
    EXPECT_EQ(cube->calculatedCellByName("Result1"), made);
    EXPECT_EQ(made->theCube(), cube);
    EXPECT_EQ(made->belongsToMember(), result);
    EXPECT_TRUE(made->enabled());
    EXPECT_EQ(made->solveOrder(), 0);
    EXPECT_FALSE(made->useCondition());

    open(4, result);
    sim().click("butCancel");
    // The first entry comes from Finish and the second from Cancel. The size is asserted before
    // last() is read. A cancelled run reports false together with an empty cell reference.
    ASSERT_EQ(results.size(), 2);
    EXPECT_FALSE(results.last().first);
    EXPECT_FALSE(results.last().second);
    // Cancel on the second page leaves the cube with just the cell made before it.
    EXPECT_EQ(cube->calculatedCellCount(), 1);
}

TEST_F(CalcFlowTest, HostsReachTheMembersByDispatchNumber) {
    QList<bool> byNumber;
    // The handler keeps the first argument of every result event. Nothing in this test finishes a
    // page, so the list must end up holding the single false from Cancel.
    ASSERT_TRUE(ui::lateConnectId(control(), kEventWizardResult, [&](QList<Variant>& a) { byNumber << a[0].toBool(); }));
    EXPECT_EQ(ui::eventNameOf(control(), kEventStepDescription), "stepDescription");
    ui::lateLetId(control(), kDispSelectedApp, QStringLiteral("/apps/Sales"));
    EXPECT_EQ(ui::lateGetId(control(), kDispSelectedApp).toString(), "/apps/Sales");
    EXPECT_FALSE(ui::lateGetId(control(), kDispInEditRule).toBool());
    ui::lateLetId(control(), kDispSelMember, Variant(sales));
    ui::lateLetId(control(), kDispTheCube, Variant(cube));
    // The property takes the page number, which is one more than the option constant: the ratio
    // option gives page 4. Member and cube are already set when the page is chosen.
    ui::lateLetId(control(), kDispCalcType, int16_t(calcOptionsRatio + 1));
    EXPECT_EQ(ui::lateGetId(control(), kDispCalcType).toInt32(), 4);
    EXPECT_EQ(wizard()->shownPage(), 4);
    ui::lateLetId(control(), kDispHotTipSet, int16_t(1));
    ui::lateLetId(control(), kDispHotTipEnd, int16_t(1));

    // An edit: page 8 in edit mode. Nothing as the cell changes nothing; a member ends edit mode
    // and leaves the page.
    const CalculatedCellRef cell = addCell("Growth1", sales);
    ui::lateLetId(control(), kDispEditCell, Variant(cell));
    EXPECT_EQ(wizard()->shownPage(), 8);
    EXPECT_TRUE(wizard()->inEditMode());
    ui::lateLetId(control(), kDispEditCell, Variant::nothing());
    EXPECT_EQ(wizard()->editCell(), cell);
    EXPECT_TRUE(wizard()->inEditMode());
    ui::lateLetId(control(), kDispSelMember, Variant(result));
    EXPECT_FALSE(wizard()->inEditMode());
    EXPECT_EQ(wizard()->shownPage(), 8);
    EXPECT_FALSE(ui::lateGetId(control(), kDispInEditRule).toBool());  // editing proposes no name
    ui::lateLetId(control(), kDispCalcType, int16_t(calcOptionsCustom + 1));
    EXPECT_TRUE(ui::lateGetId(control(), kDispInEditRule).toBool());  // a new cell's name, proposed once
    // The existing cell is called "Growth1", which does not use up a number for "Result", so the
    // new name gets 1.
    EXPECT_EQ(wizard()->currentName(), "Result1");

    sim().click("butCancel");
    EXPECT_EQ(byNumber, QList<bool>{false});
}

TEST_F(CalcFlowTest, ACellHandedOverBeforeTheCubeIsEditedInItsOwnCube) {
    forms.unloadAll();
    pumpEvents();
    host().show();
    const CalculatedCellRef cell = addCell("Growth1", sales);
    // theCube has not been set on this newly shown host, so the control has to take the cube from
    // the cell.
    ui::lateLetId(control(), kDispEditCell, Variant(cell));
    EXPECT_EQ(wizard()->shownPage(), 8);
    EXPECT_EQ(wizard()->theCube(), cube);
    EXPECT_FALSE(deliverable().lastTrap());
}

TEST_F(CalcFlowTest, TheDimensionEditorsFormStartsThePageAtEachActivationAndGoesWithTheResult) {
    auto& form = forms.get<frmCalculations>();
    // The form's fields are filled before show(), because activation reads them to choose and set
    // up the page. The difference option plus one is page 5.
    form.calctype = calcOptionsDifference + 1;
    form.popupMember = result;
    form.popupCube = cube;
    form.show();
    ui::testing::Simulator user(form);
    auto* wiz = qobject_cast<VmCalculationsCtrl*>(form.VmCalculationsCtrl1.data());
    ASSERT_TRUE(wiz);
    EXPECT_EQ(wiz->shownPage(), 5);
    EXPECT_EQ(user.as<ui::TextBox>("txtIndDiff")->text(), "Result1");
    // Only the second list is changed. The first keeps its default, Sales, which becomes the left
    // side of the difference.
    user.pick("cmbSCDiff", "Cost", 1);
    user.click("butFinish");
    EXPECT_FALSE(form.isLoaded());
    ASSERT_EQ(cube->calculatedCellCount(), 1);
    EXPECT_EQ(cube->calculatedCellAt(1)->subCubeFormula(), "[Measures].[Sales] - [Measures].[Cost]");

    // "Edit Existing Rule": the page first, then the cell, which the custom formula page edits.
    form.calctype = calcOptionsCustom + 1;
    form.ruleToEdit = cube->calculatedCellAt(1);
    form.show();
    // Finish unloaded the form, so the control is looked up again after the second show() instead
    // of reusing the earlier pointer.
    wiz = qobject_cast<VmCalculationsCtrl*>(form.VmCalculationsCtrl1.data());
    EXPECT_TRUE(wiz->inEditMode());
    EXPECT_EQ(ui::testing::Simulator(form).as<ui::TextBox>("txtSCCustom2")->text(), "[Measures].[Sales] - [Measures].[Cost]");
    // The two pad clicks together append "*2" to the text. No parentheses are added, so in the
    // saved formula the factor applies to Cost alone.
    ui::testing::Simulator(form).click("butPad", 2);
    ui::testing::Simulator(form).click("butPad", 12);
    ui::testing::Simulator(form).click("butFinish");
    EXPECT_FALSE(form.isLoaded());
    EXPECT_EQ(cube->calculatedCellAt(1)->subCubeFormula(), "[Measures].[Sales] - [Measures].[Cost]*2");
    // Editing changes the first cell in place and also its type: what the difference page made is
    // a custom formula from now on.
    EXPECT_EQ(cube->calculatedCellAt(1)->calculationType(), CALCTYPE_CUSTOM_FORMULA);
}

TEST_F(CalcFlowTest, TheHelpButtonShowsTheLibrarysHelpFormUntilItsPanelCloses) {
    sim().click("butHelp", 0);
    // The second click comes while the help form is already showing, and one close must still be
    // enough to unload it.
    sim().click("butHelp", 0);
    auto& help = ui::forms(deliverable()).get<help::frmHelp>();
    ASSERT_TRUE(help.isLoaded());
    EXPECT_TRUE(help.visible());
    EXPECT_EQ(help.wizard, 5);
    // The step matches the welcome page, which is page 1. The wizard number is checked twice, on
    // the form and on the help control inside it, because the form has to pass it on.
    EXPECT_EQ(help.wstep, 1);
    EXPECT_EQ(help.theControl, control());
    EXPECT_EQ(ui::lateGet(help.VmHelpCtrl1, "theWizard").toInt32(), 5);
    ui::testing::Simulator(help).click("btClose");
    EXPECT_FALSE(help.isLoaded());
    // Closing the help must not take the wizard's host with it or count as a result.
    EXPECT_TRUE(host().isLoaded());
    EXPECT_TRUE(results.isEmpty());
}

}  // namespace
}  // namespace vt::calculations::test
