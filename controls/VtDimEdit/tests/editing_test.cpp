// Adding, renaming, deleting and clearing members through the popup, the toolbar and the member
// dialog, with the dialog's checks.

#include "dim_edit_fixture.h"

#include "controls/VtDimEdit/frm_member.h"
#include "ui/controls/basic.h"

namespace vt::dimedit::test {
namespace {

// The dialog is modal, so its script has to be registered before the call that opens it; that call
// returns only when the dialog has closed.
class EditingTest : public DimEditTest {
protected:
    // Selects the whole name and types over it (an empty text deletes it), as a person does.
    static void retype(ui::testing::Simulator& s, const QString& text) { s.retype(QStringLiteral("edtMemberName"), text); }
    // Types each text into the open member dialog and presses OK, then closes it with Close.
    void scriptDialog(const QStringList& texts, bool close = true) {
        // The texts are captured by value because the handler runs after scriptDialog has
        // returned.
        user().onModal(QStringLiteral("frmMember"), [texts, close](ui::Form& f) {
            ui::testing::Simulator s(f);
            for (const QString& t : texts) {
                retype(s, t);
                if (!f.visible()) return;
                s.pressEnter(QStringLiteral("edtMemberName"));
                // An accepted rename closes the dialog, while adding keeps it open for the next
                // name. The script stops here rather than type into a closed form.
                if (!f.visible()) return;
            }
            if (close) s.click(QStringLiteral("butCancel"));
        });
    }
    // Titles are included, so Error and Warning boxes can be told apart in the expected text.
    QStringList messages() {
        QStringList r;
        for (const ui::Prompt& p : user().prompts(ui::PromptKind::MessageBox)) r << p.title + ": " + p.text;
        return r;
    }
};

TEST_F(EditingTest, AddingUnderTheSelectedMemberInOneVisit) {
    buildCube();
    show(region);
    press(QStringLiteral("Italy"));
    // Selecting Italy has itself been recorded, so the list is emptied to leave only what adding
    // causes.
    events.clear();
    // The slash can't stay in a name: Napoli/Sud is stored as Napoli_Sud and keeps the typed text
    // as its caption. The empty text adds nothing and raises no message.
    scriptDialog({"Milan", "Napoli/Sud", ""});
    ui::lateCall(control(), QStringLiteral("newMember"));
    EXPECT_EQ(childNames(member("Italy")), "Rome Milan Napoli_Sud");
    const MemberRef napoli = member("Napoli_Sud");
    EXPECT_EQ(napoli->caption(), "Napoli/Sud");
    EXPECT_EQ(napoli->level(), city);
    ASSERT_NE(node("Napoli_Sud"), nullptr);
    // The key is built from the cleaned name, while the node shows the caption.
    EXPECT_EQ(node("Napoli_Sud")->key(), "K[Geography].[Italy].[Napoli_Sud]");
    EXPECT_EQ(node("Napoli_Sud")->text(), "Napoli/Sud");
    EXPECT_EQ(node("Napoli_Sud")->parent(), node("Italy"));
    EXPECT_EQ(node("Napoli_Sud")->image(), 2);
    EXPECT_TRUE(node("Italy")->expanded());
    // refreshCube comes once, after the whole visit, not after each added member.
    EXPECT_EQ(events, QStringList({"memberAdded:Milan", "memberAdded:Napoli_Sud", "refreshCube"}));
    // The empty OK showed nothing.
    EXPECT_TRUE(messages().isEmpty());
    const ui::Prompt dialog = user().prompts(ui::PromptKind::ModalForm).last();
    EXPECT_EQ(dialog.title, "Add Member");
}

TEST_F(EditingTest, AddingTheSameTextTwiceIsRefusedAndTheModelKeepsOneMember) {
    buildCube();
    show(region);
    press(QStringLiteral("Italy"));
    // Milan clashes with the one just added, and ROME with Rome, since case is ignored. Two
    // refusals mean two message boxes, hence the two answers queued below.
    scriptDialog({"Milan", "Milan", "ROME"});
    user().answerMsgBox(ui::vbOK);
    user().answerMsgBox(ui::vbOK);
    ui::lateCall(control(), QStringLiteral("newMember"));
    EXPECT_EQ(childNames(member("Italy")), "Rome Milan");
    // The message quotes the typed text first and then the path of the existing member, so the
    // second one shows both ROME and Rome.
    EXPECT_EQ(messages(), QStringList({"Error: Name Milan is already used in DIMENSION:Region-HIERARCHY:Geography-LEVEL:City-MEMBER:Milan",
                                       "Error: Name ROME is already used in DIMENSION:Region-HIERARCHY:Geography-LEVEL:City-MEMBER:Rome"}));
    EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox).first().style, kPlain);
}

TEST_F(EditingTest, ACleanedNameThatClashesGetsUnderscoresAtTheTopAndUnderItsParent) {
    buildCube();
    show(region);
    press(QStringLiteral("Italy"));
    // The three captions differ, so none is refused, but all clean to A_B. The second gets one
    // underscore added and the third two.
    scriptDialog({"A+B", "A-B", "A=B"});
    ui::lateCall(control(), QStringLiteral("newMember"));
    EXPECT_EQ(childNames(member("Italy")), "Rome A_B A_B_ A_B__");
    EXPECT_EQ(member("A_B_")->caption(), "A-B");
    // Nothing selected: at the top.
    ui::lateSet(control(), QStringLiteral("selectedMember"), Variant::nothing());
    scriptDialog({"Spain"});
    ui::lateCall(control(), QStringLiteral("addMember"), {Variant::nothing()});
    EXPECT_EQ(member("Spain")->level(), country);
    EXPECT_EQ(node("Spain")->image(), 1);
}

// Louvre sits on Store, the third and last level. Adding below it creates a fourth level even
// though the dimension isn't parent-child.
TEST_F(EditingTest, AChildOfTheLastLevelOpensANewLevel) {
    buildCube();
    show(region);
    press(QStringLiteral("Louvre"));
    scriptDialog({"Wing"});
    ui::lateCall(control(), QStringLiteral("newMember"));
    // An assertion that stops the test, because the next lines use the fourth level.
    ASSERT_EQ(geography->levelCount(), 4);
    EXPECT_EQ(geography->levelAt(4)->name(), "Level 4");
    EXPECT_EQ(member("Wing")->level(), geography->levelAt(4));
    EXPECT_EQ(node("Wing")->image(), 4);
}

// Amount is selected, yet Margin gets no parent, in the model or in the tree.
TEST_F(EditingTest, MeasuresAreAlwaysAddedAtTheTop) {
    buildCube();
    show(measures);
    press(QStringLiteral("Amount"));
    scriptDialog({"Margin"});
    ui::lateCall(control(), QStringLiteral("newMember"));
    EXPECT_EQ(member("Margin")->parent(), nullptr);
    EXPECT_EQ(node("Margin")->parent(), nullptr);
    EXPECT_EQ(node("Margin")->image(), 1);
}

TEST_F(EditingTest, EscapeClosesTheAddDialogAndKeepsWhatWasAdded) {
    buildCube();
    show(region);
    press(QStringLiteral("Italy"));
    events.clear();
    // Presses the OK button instead of Enter, so that both ways of confirming are covered between
    // the tests, and leaves with Escape instead of Close.
    user().onModal(QStringLiteral("frmMember"), [](ui::Form& f) {
        ui::testing::Simulator s(f);
        for (const char* name : {"Milan", "Turin"}) {
            retype(s, QLatin1String(name));
            s.click(QStringLiteral("butOK"));
        }
        s.pressEscape(QStringLiteral("edtMemberName"));
    });
    ui::lateCall(control(), QStringLiteral("newMember"));
    EXPECT_EQ(childNames(member("Italy")), "Rome Milan Turin");
    EXPECT_EQ(events, QStringList({"memberAdded:Milan", "memberAdded:Turin", "refreshCube"}));
    // The dialog must be unloaded, not merely hidden.
    EXPECT_FALSE(ui::forms(deliverable()).get<frmMember>().isLoaded());
}

// No cube is built and no dimension shown. The refusal comes before the member dialog, so no
// script for it is registered.
TEST_F(EditingTest, AddingWithoutADimensionIsRefused) {
    user().answerMsgBox(ui::vbOK);
    ui::lateCall(control(), QStringLiteral("newMember"));
    EXPECT_EQ(messages(), QStringList({"Error: No dimension has been selected. Please, select one and try again."}));
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(EditingTest, RenamingAMemberWithChildrenReKeysItsWholeBranch) {
    buildCube();
    show(region);
    press(QStringLiteral("Paris"));
    events.clear();
    // Close isn't pressed, because the accepted rename closes the dialog by itself. Both brackets
    // become underscores in the name, giving Paris _Centre_, while the caption keeps them.
    scriptDialog({"Paris (Centre)"}, false);
    rightPress(QStringLiteral("Paris"), QStringLiteral("mnuRenameMember"));
    const MemberRef paris = member("Paris _Centre_");
    EXPECT_EQ(paris->caption(), "Paris (Centre)");
    // The release of the right button goes to the popup, so no click of the tree follows.
    EXPECT_EQ(events, QStringList({"selectedMember:Paris", "memberRenamed:Paris,Paris _Centre_"}));
    ASSERT_NE(node("Paris _Centre_"), nullptr);
    EXPECT_EQ(node("Paris _Centre_")->text(), "Paris (Centre)");
    // The branch below is found under its new paths.
    sim().expandNode(QStringLiteral("trvMembers"), keyOf("Paris _Centre_"));
    // The lookup key comes from the model's new path, so finding Louvre shows that its node was
    // keyed again along with its parent's.
    EXPECT_NE(node("Louvre"), nullptr);
    EXPECT_EQ(node("Louvre")->key(), "K[Geography].[France].[Paris _Centre_].[Louvre]");
    EXPECT_EQ(user().prompts(ui::PromptKind::ModalForm).last().title, "Rename Member");
}

TEST_F(EditingTest, RenamingChecksNamesButNotAgainstTheMemberItself) {
    buildCube();
    show(region);
    press(QStringLiteral("Lyon"));
    // Another member's caption is refused; the dialog stays open with the warning shown.
    bool warningShown = false;
    // Capturing by reference works here because the handler runs during the right press further
    // down, while warningShown is still alive.
    user().onModal(QStringLiteral("frmMember"), [&](ui::Form& f) {
        ui::testing::Simulator s(f);
        retype(s, QStringLiteral("Paris"));
        s.click(QStringLiteral("butOK"));
        warningShown = s.as<ui::Label>(QStringLiteral("lblRenameWarning"))->visible() && f.visible();
        // LYON matches Lyon when case is ignored, so it is accepted only because the member being
        // renamed is left out of the comparison.
        retype(s, QStringLiteral("LYON"));
        s.click(QStringLiteral("butOK"));
    });
    // Both answers are queued ahead of the press: the menu entry that opens the dialog, and the OK
    // for the message about Paris.
    user().choose(QStringLiteral("mnuRenameMember"));
    user().answerMsgBox(ui::vbOK);
    press(QStringLiteral("Lyon"), ui::vbRightButton);
    EXPECT_TRUE(warningShown);
    EXPECT_EQ(messages(), QStringList({"Error: Name Paris is already used in DIMENSION:Region-HIERARCHY:Geography-LEVEL:City-MEMBER:Paris"}));
    EXPECT_EQ(member("LYON")->caption(), "LYON");
    EXPECT_EQ(node("LYON")->text(), "LYON");
}

TEST_F(EditingTest, RenamingToANameWhoseCleanedPathASiblingHoldsIsRefused) {
    buildCube();
    // St-Denis differs from this sibling's caption but cleans to the same name, so the refusal
    // comes from the check on names, with its own message.
    addChild(member("France"), QStringLiteral("St_Denis"));
    show(region);
    press(QStringLiteral("Lyon"));
    user().onModal(QStringLiteral("frmMember"), [](ui::Form& f) {
        ui::testing::Simulator s(f);
        retype(s, QStringLiteral("St-Denis"));
        s.click(QStringLiteral("butOK"));
        // The refused rename leaves the dialog open, so it has to be cancelled for the press to
        // return.
        s.click(QStringLiteral("butCancel"));
    });
    user().choose(QStringLiteral("mnuRenameMember"));
    user().answerMsgBox(ui::vbOK);
    press(QStringLiteral("Lyon"), ui::vbRightButton);
    EXPECT_EQ(messages(), QStringList({"Error: A Member with this name already exists"}));
    EXPECT_EQ(childNames(member("France")), "Paris Lyon St_Denis");
    EXPECT_EQ(member("Lyon")->caption(), "Lyon");
    // A refused rename must not be announced to the host, not even as a change from Lyon to
    // itself.
    EXPECT_FALSE(events.contains("memberRenamed:Lyon,Lyon"));
}

TEST_F(EditingTest, DeletingAsksWithTheRightQuestionAndTakesTheBranch) {
    buildCube();
    show(region);
    press(QStringLiteral("Rome"));
    // Answering No must leave Rome in place; the second deletion, answered Yes, goes through.
    user().answerMsgBox(ui::vbNo);
    sim().clickToolButton(QStringLiteral("Toolbar"), QStringLiteral("DELETE"));
    EXPECT_NE(member("Rome"), nullptr);
    press(QStringLiteral("France"));
    events.clear();
    user().answerMsgBox(ui::vbYes);
    sim().clickToolButton(QStringLiteral("Toolbar"), QStringLiteral("DELETE"));
    // The question mentions children only when there are some: Rome is a leaf, France has a
    // branch.
    EXPECT_EQ(messages(), QStringList({"Warning: Really Delete Rome?", "Warning: Really Delete France and its children?"}));
    EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox).first().style, kConfirm);
    EXPECT_EQ(treeLines(), QStringList({"Italy", "  Rome"}));
    // Of the seven members, France takes Paris, Louvre, Opera and Lyon with it, leaving Italy and
    // Rome.
    EXPECT_EQ(geography->memberCount(), 2);
    // One event stands for the whole branch and carries no argument.
    EXPECT_EQ(events, QStringList({"memberDeleted"}));
    EXPECT_EQ(editor()->currentMemberShown(), member("Italy"));
}

TEST_F(EditingTest, ClearAllKeepsTheLevels) {
    buildCube();
    ui::lateLet(control(), QStringLiteral("freeFormMode"), true);
    show(region);
    events.clear();
    // The menu choice and the Yes are queued before the right press that uses them both.
    user().choose(QStringLiteral("mnuClearAll"));
    user().answerMsgBox(ui::vbYes);
    press(QStringLiteral("France"), ui::vbRightButton);
    EXPECT_EQ(messages(), QStringList({"Warning: Are you sure you want to delete ALL members?"}));
    EXPECT_EQ(geography->memberCount(), 0);
    // Only the members go; Country, City and Store remain for new ones.
    EXPECT_EQ(geography->levelCount(), 3);
    EXPECT_EQ(tree()->nodes().count(), 0);
    // Only the press on the node told the host anything.
    EXPECT_EQ(events, QStringList({"selectedMember:France"}));
}

}  // namespace
}  // namespace vt::dimedit::test
