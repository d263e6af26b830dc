// The member tree: two generations drawn, one more per expansion, open branches kept in the
// model across redraws, selecting a member from outside, status texts and move buttons.

#include "dim_edit_fixture.h"

namespace vt::dimedit::test {
namespace {

class TreeTest : public DimEditTest {};

TEST_F(TreeTest, DrawingAddsTwoGenerationsAndExpansionOneMore) {
    buildCube();
    member("Lyon")->setCaption(QStringLiteral("Lyon (Rhône)"));
    show(region);
    EXPECT_EQ(node("Louvre"), nullptr);
    EXPECT_EQ(node("Lyon")->text(), "Lyon (Rhône)");
    EXPECT_EQ(node("France")->image(), 1);
    EXPECT_EQ(node("Paris")->selectedImage(), 2);
    EXPECT_EQ(node("France")->key(), "K[Geography].[France]");
    sim().expandNode(QStringLiteral("trvMembers"), keyOf("France"));
    EXPECT_EQ(treeLines(), QStringList({"France", "  Paris", "    Louvre", "    Opera", "  Lyon (Rhône)", "Italy", "  Rome"}));
    EXPECT_EQ(node("Opera")->image(), 3);
    EXPECT_TRUE(member("France")->expanded());
    EXPECT_EQ(editor()->prg1->max(), 2);
    EXPECT_EQ(editor()->prg1->value(), 0);
    // Closing and opening again adds nothing; the flag follows.
    const int count = tree()->nodes().count();
    sim().expandNode(QStringLiteral("trvMembers"), keyOf("France"), false);
    EXPECT_FALSE(member("France")->expanded());
    sim().expandNode(QStringLiteral("trvMembers"), keyOf("France"));
    EXPECT_EQ(tree()->nodes().count(), count);
}

TEST_F(TreeTest, OpenBranchesComeBackAfterARedrawDownToEveryOpenDepth) {
    buildCube();
    addChild(member("Louvre"), QStringLiteral("Wing"));  // a fourth depth: a new level
    show(region);
    sim().expandNode(QStringLiteral("trvMembers"), keyOf("France"));
    sim().expandNode(QStringLiteral("trvMembers"), keyOf("Paris"));
    // The host hands the dimension again: the tree is drawn afresh with the branches opened.
    ui::lateSet(control(), QStringLiteral("Dimension"), Variant::nothing());
    EXPECT_EQ(node("France"), nullptr);
    show(region);
    EXPECT_NE(node("Wing"), nullptr);
    EXPECT_TRUE(node("France")->expanded());
    EXPECT_TRUE(node("Paris")->expanded());
    EXPECT_FALSE(node("Louvre")->expanded());
    EXPECT_EQ(node("Wing")->image(), 4);
}

TEST_F(TreeTest, SelectingAMemberFromOutsideOpensItsBranch) {
    buildCube();
    show(region);
    events.clear();
    ui::lateSet(control(), QStringLiteral("selectedMember"), Variant(member("Opera")));
    ASSERT_NE(node("Opera"), nullptr);
    EXPECT_EQ(tree()->selectedItem(), node("Opera"));
    EXPECT_EQ(tree()->dropHighlight(), node("Opera"));
    EXPECT_TRUE(member("Paris")->expanded());
    EXPECT_TRUE(member("France")->expanded());
    EXPECT_TRUE(events.isEmpty());
    // The variable behind the property is not changed by the write.
    EXPECT_EQ(ui::lateGet(control(), QStringLiteral("p_selectedMember")).objectAs<Member>(), member("France"));
    ui::lateSet(control(), QStringLiteral("selectedMember"), Variant::nothing());
    EXPECT_EQ(tree()->selectedItem(), nullptr);
    EXPECT_EQ(tree()->dropHighlight(), nullptr);
    EXPECT_GT(tree()->nodes().count(), 0);
}

TEST_F(TreeTest, StatusTextsAndMoveButtonsFollowTheSelectedNode) {
    buildCube();
    show(region);
    press(QStringLiteral("France"));
    EXPECT_EQ(status(), "Level : Country|At Top Level|Children : 2");
    EXPECT_EQ(buttons(), "0111");
    press(QStringLiteral("Lyon"));
    EXPECT_EQ(status(), "Level : City|Parent : France|Children : 0");
    EXPECT_EQ(buttons(), "1011");
    press(QStringLiteral("Rome"));
    EXPECT_EQ(buttons(), "0011");  // an only child
    // Over empty space the panels are empty.
    sim().mouseMove(QStringLiteral("trvMembers"), 0, 100, static_cast<float>(tree()->height() - 300));
    EXPECT_EQ(status(), "||");
}

TEST_F(TreeTest, AClickOnANodeTellsTheHost) {
    buildCube();
    show(region);
    sim().expandNode(QStringLiteral("trvMembers"), keyOf("France"));
    events.clear();
    press(QStringLiteral("Paris"));
    // The press raises it, the click once more.
    EXPECT_EQ(events, QStringList({"selectedMember:Paris", "selectedMember:Paris"}));
    EXPECT_EQ(ui::lateGet(control(), QStringLiteral("selectedMember")).objectAs<Member>(), member("Paris"));
    EXPECT_EQ(ui::lateGet(control(), QStringLiteral("mouseButton")).toInt16(), 1);
}

TEST_F(TreeTest, AHierarchyWithoutLevelsGivesAnEmptyTree) {
    auto flat = addDimension(cube, QStringLiteral("Flat"), DIMENSION_TYPE_CATEGORY);
    addHierarchy(flat, QStringLiteral("Flat"));
    show(flat);
    EXPECT_EQ(tree()->nodes().count(), 0);
    EXPECT_EQ(ui::lockedWindow(), 0);
    EXPECT_EQ(ui::Screen::mousePointer(), ui::vbDefault);
}

}  // namespace
}  // namespace vt::dimedit::test
