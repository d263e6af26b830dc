// Moving members among their siblings, and dragging them under other members or to the top, with
// the depth, parent-child, cycle and name rules, the drag start square and the scroll timer.

#include "dim_edit_fixture.h"

#include "ui/drag.h"
#include "ui/testing/realinput.h"
#include "ui/testing/desktop_double.h"

namespace vt::dimedit::test {
namespace {

class DragTest : public DimEditTest {
protected:
    // Drags a member's node onto another member's node, or onto empty space below the nodes.
    void dragTo(const QString& from, const QString& to) {
        reveal(from);
        if (!to.isEmpty()) reveal(to);
        sim().drag(QStringLiteral("trvMembers"), keyOf(from), QStringLiteral("trvMembers"), to.isEmpty() ? QString() : keyOf(to));
    }
    QStringList messages() {
        QStringList r;
        for (const ui::Prompt& p : user().prompts(ui::PromptKind::MessageBox)) r << p.text;
        return r;
    }
};

TEST_F(DragTest, MovingDownAndUpChangesTheSiblingOrderAndKeepsOpenBranches) {
    buildCube();
    show(region);
    reveal(QStringLiteral("Louvre"));
    press(QStringLiteral("Paris"));
    sim().clickToolButton(QStringLiteral("Toolbar"), QStringLiteral("DOWN"));
    EXPECT_EQ(childNames(member("France")), "Lyon Paris");
    EXPECT_EQ(treeLines(), QStringList({"France", "  Lyon", "  Paris", "    Louvre", "    Opera", "Italy", "  Rome"}));
    EXPECT_EQ(tree()->selectedItem(), node("Paris"));
    EXPECT_EQ(buttons(), "1011");
    sim().clickToolButton(QStringLiteral("Toolbar"), QStringLiteral("UP"));
    EXPECT_EQ(childNames(member("France")), "Paris Lyon");
    EXPECT_TRUE(node("Paris")->expanded());
    EXPECT_EQ(ui::lockedWindow(), 0);
}

TEST_F(DragTest, APressWithoutADimensionAsksForOne) {
    user().answerMsgBox(ui::vbOK);
    sim().clickNode(QStringLiteral("trvMembers"), QString(), ui::vbRightButton);
    EXPECT_EQ(messages(), QStringList({"Please, first define or select an item in the Cube window"}));
    EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox).first().style, kWarning);
    EXPECT_TRUE(user().prompts(ui::PromptKind::PopupMenu).isEmpty());
}

TEST_F(DragTest, MovingATopMemberReordersItsLevel) {
    buildCube();
    show(region);
    press(QStringLiteral("Italy"));
    sim().clickToolButton(QStringLiteral("Toolbar"), QStringLiteral("UP"));
    EXPECT_EQ(country->memberAt(1), member("Italy"));
    EXPECT_EQ(treeLines(), QStringList({"Italy", "  Rome", "France", "  Paris", "  Lyon"}));
}

// Whether a branch fits under a member is told by the depth of the branch pressed: a store (one
// level) goes under a city, the deepest place that holds it; a country with its cities and stores
// (three levels) goes under no member.
TEST_F(DragTest, APressMeasuresTheDepthOfTheBranch) {
    buildCube();
    show(region);
    dragTo(QStringLiteral("Louvre"), QStringLiteral("Rome"));
    EXPECT_EQ(childNames(member("Rome")), "Louvre");
    EXPECT_EQ(childNames(member("Paris")), "Opera");
    EXPECT_EQ(member("Louvre")->level(), store);
    EXPECT_EQ(tree()->selectedItem(), node("Louvre"));
    dragTo(QStringLiteral("France"), QStringLiteral("Italy"));
    EXPECT_EQ(childNames(member("Italy")), "Rome");
    EXPECT_EQ(member("France")->parent(), nullptr);
    EXPECT_EQ(childNames(member("France")), "Paris Lyon");
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(DragTest, ADragStartsOnlyOutsideTheStartSquare) {
    buildCube();
    show(region);
    const QPointF a = tree()->pointOf(node("Italy"));
    sim().mouseDown(QStringLiteral("trvMembers"), ui::vbLeftButton, a.x(), a.y());
    sim().mouseMove(QStringLiteral("trvMembers"), ui::vbLeftButton, a.x() + 75, a.y() - 75);
    EXPECT_FALSE(ui::DragManager::active());
    sim().mouseMove(QStringLiteral("trvMembers"), ui::vbLeftButton, a.x() + 90, a.y());  // the next pixel
    EXPECT_TRUE(ui::DragManager::active());
    ui::DragManager::cancel();
    // Once per press.
    sim().mouseMove(QStringLiteral("trvMembers"), ui::vbLeftButton, a.x() + 300, a.y());
    EXPECT_FALSE(ui::DragManager::active());
    sim().mouseUp(QStringLiteral("trvMembers"), ui::vbLeftButton, a.x(), a.y());

    // Read-only: an OLE drag, copying only.
    ui::lateLet(control(), QStringLiteral("readOnly"), true);
    const int before = ui::DragManager::oleDragCount();
    sim().mouseDown(QStringLiteral("trvMembers"), ui::vbLeftButton, a.x(), a.y());
    sim().mouseMove(QStringLiteral("trvMembers"), ui::vbLeftButton, a.x() + 200, a.y());
    EXPECT_FALSE(ui::DragManager::active());
    EXPECT_EQ(ui::DragManager::oleDragCount(), before + 1);
    EXPECT_EQ(ui::DragManager::lastOleEffects(), 1);
}

TEST_F(DragTest, ADropUnderAnotherMemberMovesTheBranch) {
    buildCube();
    show(region);
    dragTo(QStringLiteral("Lyon"), QStringLiteral("Italy"));
    EXPECT_EQ(childNames(member("Italy")), "Rome Lyon");
    EXPECT_EQ(member("Lyon")->level(), city);
    EXPECT_EQ(tree()->selectedItem(), node("Lyon"));
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(ui::lockedWindow(), 0);
}

TEST_F(DragTest, DropsThatWouldBreakTheHierarchyAreRefused) {
    buildCube();
    addChild(member("Italy"), QStringLiteral("Lyon"));  // a second Lyon, under Italy
    show(region);
    // Too deep in an ordinary dimension: nothing moves, no message.
    dragTo(QStringLiteral("Paris"), QStringLiteral("Rome"));
    EXPECT_EQ(childNames(member("France")), "Paris Lyon");
    EXPECT_EQ(tree()->selectedItem(), node("Rome"));
    // A name the target already has below it.
    user().answerMsgBox(ui::vbOK);
    const MemberRef italianLyon = geography->memberByName("[Geography].[Italy].[Lyon]");
    dragTo(QStringLiteral("Lyon"), QStringLiteral("Italy"));
    EXPECT_EQ(childNames(member("France")), "Paris Lyon");
    EXPECT_EQ(childNames(member("Italy")), "Rome Lyon");
    EXPECT_EQ(geography->memberByName("[Geography].[Italy].[Lyon]"), italianLyon);
    // A top member of that name exists already.
    addTop(country, QStringLiteral("Rome"));
    show(region);
    user().answerMsgBox(ui::vbOK);
    reveal(QStringLiteral("Italy"));
    sim().drag(QStringLiteral("trvMembers"), QStringLiteral("K[Geography].[Italy].[Rome]"), QStringLiteral("trvMembers"), QString());
    EXPECT_EQ(childNames(member("Italy")), "Rome Lyon");
    EXPECT_EQ(messages(), QStringList({"A Member with this name already exists", "A Member with this name already exists"}));
    EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox).first().style, kWarning);
}

TEST_F(DragTest, InAParentChildDimensionADeepDropAddsLevelsAndACycleIsRefused) {
    buildCube();
    region->setIsParentChild(true);
    show(region);
    events.clear();
    dragTo(QStringLiteral("Paris"), QStringLiteral("Rome"));
    EXPECT_EQ(member("Paris")->parent(), member("Rome"));
    ASSERT_EQ(geography->levelCount(), 4);
    EXPECT_EQ(geography->levelAt(4)->name(), "Level 4");
    EXPECT_EQ(member("Louvre")->level(), geography->levelAt(4));
    EXPECT_EQ(events.filter("levelAddedByDrag"), QStringList({"levelAddedByDrag:nothing"}));
    // France onto its own grandchild.
    user().answerMsgBox(ui::vbOK);
    dragTo(QStringLiteral("Italy"), QStringLiteral("Paris"));
    EXPECT_EQ(messages(), QStringList({"You cannot drop this member here, it would introduce a cycle"}));
    EXPECT_EQ(member("Italy")->parent(), nullptr);
    EXPECT_EQ(member("Paris")->parent(), member("Rome"));
}

TEST_F(DragTest, ADropOnEmptySpaceMakesATopMember) {
    buildCube();
    show(region);
    dragTo(QStringLiteral("Paris"), QString());
    EXPECT_EQ(member("Paris")->parent(), nullptr);
    EXPECT_EQ(member("Paris")->level(), country);
    EXPECT_EQ(member("Louvre")->level(), city);
    EXPECT_EQ(treeLines(), QStringList({"France", "  Lyon", "Italy", "  Rome", "Paris", "  Louvre", "  Opera"}));
}

TEST_F(DragTest, MeasuresNeitherHighlightNorMove) {
    buildCube();
    show(measures);
    dragTo(QStringLiteral("Units"), QStringLiteral("Amount"));
    EXPECT_EQ(member("Units")->parent(), nullptr);
    EXPECT_FALSE(editor()->tmrScroll->enabled());
}

TEST_F(DragTest, DraggingNearAnEdgeScrollsTheTree) {
    buildCube();
    show(region);
    const QPointF a = tree()->pointOf(node("Italy"));
    const QPointF top = tree()->pointOf(node("France"));
    sim().mouseDown(QStringLiteral("trvMembers"), ui::vbLeftButton, a.x(), a.y());
    sim().mouseMove(QStringLiteral("trvMembers"), ui::vbLeftButton, a.x() + 200, a.y());
    sim().mouseMove(QStringLiteral("trvMembers"), ui::vbLeftButton, top.x(), top.y());
    EXPECT_TRUE(editor()->tmrScroll->enabled());
    EXPECT_EQ(tree()->dropHighlight(), node("France"));
    // The pointer rests near the top edge: the timer's next tick scrolls the tree up a line.
    ui::clearWindowCallLog();
    const bool scrolledUp = ui::input::waitFor([] {
        for (const ui::WindowCall& c : ui::windowCallLog())
            if (c.call == "SendMessageA" && c.a == ui::WM_VSCROLL && c.b == ui::SB_LINEUP) return true;
        return false;
    });
    EXPECT_TRUE(scrolledUp);
    // Over empty space: no highlight, no scrolling.
    sim().mouseMove(QStringLiteral("trvMembers"), ui::vbLeftButton, 100, 2000);
    EXPECT_EQ(tree()->dropHighlight(), nullptr);
    EXPECT_FALSE(editor()->tmrScroll->enabled());
    sim().mouseUp(QStringLiteral("trvMembers"), ui::vbLeftButton, 100, 2000);
}

}  // namespace
}  // namespace vt::dimedit::test
