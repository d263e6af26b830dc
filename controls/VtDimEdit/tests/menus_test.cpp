// The member popups: which one a right click opens, the captions and states their builders set,
// the entries that raise events, and the calculations wizard hosted on frmCalculations.

#include "dim_edit_fixture.h"

#include "controls/VtCalculations/calculations.h"
#include "controls/VtDimEdit/frm_calculations.h"
#include "ui/controls/basic.h"

#include <QRegularExpression>

namespace vt::dimedit::test {
namespace {

// The tests press the right button or a menu key on the tree and compare the popup that opens, as
// lastMenu() lists it: a dash is a separator, and parentheses mark an entry that cannot be chosen.
// The mode flags, the shown dimension and the pressed node together decide the popup and its
// captions. Menus and message boxes are modal, so their answers are queued before the press that
// opens them.
class MenusTest : public DimEditTest {
protected:
    void freeForm() { ui::lateLet(control(), QStringLiteral("freeFormMode"), true); }
};

TEST_F(MenusTest, MemberPopupFollowsTheNodeAndItsLevel) {
    buildCube();
    show(region);
    rightPress(QStringLiteral("France"), QString());
    EXPECT_EQ(lastMenu(), QStringList({"Add new child for France", "Delete France", "Rename France"}));
    // Louvre lies on the last level, so nothing can be added below it here. In free-form mode the
    // same node does offer a new child.
    rightPress(QStringLiteral("Louvre"), QString());
    EXPECT_EQ(lastMenu(), QStringList({"(Add...)", "Delete Louvre", "Rename Louvre"}));
    // On empty space the first entry adds a member without a parent, and the two that need a node
    // are disabled.
    rightPress(QString(), QString());
    EXPECT_EQ(lastMenu(), QStringList({"Add new member", "(Delete...)", "(Rename...)"}));
    EXPECT_EQ(tree()->selectedItem(), nullptr);
    // The press on a node made it the member the calculations wizard would get.
    EXPECT_EQ(popupTarget().popupMember, member("Louvre"));
    EXPECT_EQ(popupTarget().popupCube, cube);
}

TEST_F(MenusTest, ShiftF10AndTheMenuKeyOpenThePopupOfTheSelectedNode) {
    constexpr int16_t kKeyF10 = 121, kKeyMenu = 93;
    buildCube();
    show(region);
    press(QStringLiteral("Paris"));
    // Drops the event of the mouse press, so that the final comparison counts just what the two
    // keys raise.
    events.clear();
    user().dismissMenu();
    sim().key(QStringLiteral("trvMembers"), kKeyF10, ui::vbShiftMask);
    EXPECT_EQ(lastMenu(), QStringList({"Add new child for Paris", "Delete Paris", "Rename Paris"}));
    // The menu key opens the same popup, and its entries act on that node.
    user().choose(QStringLiteral("mnuDeleteMember"));
    user().answerMsgBox(ui::vbNo);
    sim().key(QStringLiteral("trvMembers"), kKeyMenu);
    EXPECT_EQ(user().prompts(ui::PromptKind::PopupMenu).size(), 2);
    ASSERT_EQ(user().prompts(ui::PromptKind::MessageBox).size(), 1);
    EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox).last().text, "Really Delete Paris and its children?");
    EXPECT_EQ(tree()->selectedItem(), node("Paris"));
    // One event for each key, so opening the popup by keyboard reports the selected node again.
    // Answering No leaves Paris in place and adds no event.
    EXPECT_EQ(events, QStringList({"selectedMember:Paris", "selectedMember:Paris"}));
}

TEST_F(MenusTest, WhichPopupARightClickOpens) {
    buildCube();
    show(region);
    ui::lateLet(control(), QStringLiteral("readOnly"), true);
    press(QStringLiteral("France"), ui::vbRightButton);  // no popup: no prompt to answer
    EXPECT_TRUE(user().prompts(ui::PromptKind::PopupMenu).isEmpty());
    // The control is still read-only here, and free-form mode brings the popup back all the same.
    freeForm();
    rightPress(QStringLiteral("France"), QString());
    EXPECT_EQ(lastMenu().first(), "Add new child for France");
    // Selection mode takes precedence over the free-form mode that is still on. Within it, the
    // dimension decides: region offers the entries for one branch, measures those for the whole
    // list.
    ui::lateLet(control(), QStringLiteral("selectionMode"), true);
    rightPress(QStringLiteral("France"), QString());
    EXPECT_EQ(lastMenu(), QStringList({"Select", "Deselect"}));
    show(measures);
    rightPress(QStringLiteral("Amount"), QString());
    EXPECT_EQ(lastMenu(), QStringList({"Select All", "Select None"}));
}

TEST_F(MenusTest, FreeFormPopupStates) {
    buildCube();
    // Generate Calendar is enabled for a dimension of this type, while region and measures show it
    // in parentheses.
    auto time = addDimension(cube, QStringLiteral("Time"), DIMENSION_TYPE_TIME);
    time->setIsParentChild(false);
    addTop(addLevel(addHierarchy(time, QStringLiteral("Period")), QStringLiteral("Year")), QStringLiteral("2024"));
    freeForm();
    show(region);
    // A node of the last level of an ordinary dimension.
    rightPress(QStringLiteral("Louvre"), QString());
    EXPECT_EQ(lastMenu(), QStringList({"Add new child for Louvre", "Delete Louvre", "Rename Louvre", "(Generate Calendar)",
                                       "Calculation Rules", "-", "Clear All Members", "-", "Import from spreadsheet",
                                       "Import from spreadsheet under Louvre", "Import CSV", "Import CSV under Louvre"}));
    // Empty space: the "under" entries keep the captions they had.
    rightPress(QString(), QString());
    EXPECT_EQ(lastMenu(), QStringList({"Add new member", "(Delete...)", "(Rename...)", "(Generate Calendar)",
                                       "(Calculation Rules)", "-", "Clear All Members", "-", "Import from spreadsheet",
                                       "(Import from spreadsheet under Louvre)", "Import CSV", "(Import CSV under Louvre)"}));
    show(measures);
    rightPress(QStringLiteral("Amount"), QString());
    EXPECT_EQ(lastMenu(), QStringList({"(Add...)", "Delete Amount", "Rename Amount", "(Generate Calendar)", "Calculation Rules",
                                       "-", "Clear All Members", "-", "Import from spreadsheet",
                                       "(Import from spreadsheet under)", "Import CSV", "(Import CSV under)"}));
    show(time);
    rightPress(QStringLiteral(""), QString());
    // Entries count from 0 here, so this is the fourth one.
    EXPECT_EQ(lastMenu().at(3), "Generate Calendar");
    auto bare = addDimension(cube, QStringLiteral("Bare"), DIMENSION_TYPE_CATEGORY);
    // The hierarchy has no level, so there is no place to put a member and the popup opens with
    // its entries disabled.
    addHierarchy(bare, QStringLiteral("Bare"));
    show(bare);
    rightPress(QString(), QString());
    EXPECT_EQ(lastMenu(), QStringList({"(Add...)", "(Delete...)", "(Rename...)", "(Generate Calendar)", "(Calculation Rules)",
                                       "-", "(Clear All Members)", "-", "(Import from spreadsheet)",
                                       "(Import from spreadsheet under)", "(Import CSV)", "(Import CSV under...)"}));
}

TEST_F(MenusTest, EntriesThatTellTheHost) {
    buildCube();
    freeForm();
    show(region);
    events.clear();
    rightPress(QStringLiteral("Paris"), QStringLiteral("mnuMCalculationRules"));
    // The entry for a branch passes on the pressed member, Paris. The plain entry passes on the
    // shown dimension, Region, although the press was on Paris too.
    rightPress(QStringLiteral("Paris"), QStringLiteral("mnuImportSpreadsheetUnder"));
    rightPress(QStringLiteral("Paris"), QStringLiteral("mnuImportSpreadsheet"));
    // The pattern drops whatever starts with selectedMember, which the presses themselves raise,
    // and keeps the events of the entries in their order.
    EXPECT_EQ(events.filter(QRegularExpression("^(?!selectedMember)")),
              QStringList({"calculationRules", "branchImportedFromSheet:Paris", "dimImportedFromSheet:Region"}));
}

TEST_F(MenusTest, TheCalculationsFormHandsTheWizardThePressedMemberAndClosesOnItsResult) {
    // The form hosts the wizard as a control, so the wizard's library has to be registered before
    // the form is created.
    calculations::registerControls();
    buildCube();
    show(measures);
    // Opens the popup without choosing an entry. The press is needed just to make Units the member
    // that the form hands on.
    rightPress(QStringLiteral("Units"), QString());
    auto& f = ui::forms(deliverable()).get<frmCalculations>();
    // Set before the form is shown, and expected to arrive in the wizard as its calcType.
    f.calctype = 2;
    Variant seenMember, seenCube;
    int seenPage = 0;
    // The values are read while the form is open, since the modal show() below returns after it
    // has closed.
    user().onModal(QStringLiteral("frmCalculations"), [&](ui::Form& form) {
        auto& calc = static_cast<frmCalculations&>(form);
        seenMember = ui::lateGet(calc.VmCalculationsCtrl1, QStringLiteral("selMember"));
        seenCube = ui::lateGet(calc.VmCalculationsCtrl1, QStringLiteral("theCube"));
        seenPage = ui::lateGet(calc.VmCalculationsCtrl1, QStringLiteral("calcType")).toInt16();
        ui::testing::Simulator(form).click(QStringLiteral("butCancel"));  // the wizard's own Cancel
    });
    f.show(ui::vbModal);
    EXPECT_EQ(seenMember.objectAs<Member>(), member("Units"));
    EXPECT_EQ(seenCube.objectAs<Cube>(), cube);
    EXPECT_EQ(seenPage, 2);
    EXPECT_FALSE(f.isLoaded());
    // Cancel ends the wizard without adding a calculated cell to the cube.
    EXPECT_EQ(cube->calculatedCellCount(), 0);
}

}  // namespace
}  // namespace vt::dimedit::test
