// The editor as a host places and drives it: created by ProgID, the dimension, hierarchy or level
// handed over late-bound, the flags, the borders and the layout.

#include "dim_edit_fixture.h"

#include "ui/factory.h"

namespace vt::dimedit::test {
namespace {

using ui::lateGet;
using ui::lateLet;
using ui::lateSet;

// The tests set properties of the control by name, as a late-bound host would, and read the
// outcome from the child controls reached through editor(). Most build the sample cube with
// buildCube(), hand a dimension over with show(), and compare the tree lines, the button states
// and the recorded events. The events list keeps growing during a test, so a test that cares about
// one action clears it just before that action.
class FrameTest : public DimEditTest {};

TEST_F(FrameTest, TheHostProgramListsTheLibraryByItsProgId) {
    EXPECT_TRUE(ui::isProgIdRegistered(QStringLiteral("VmDimEdit.VmDimEditCtrl")));
    EXPECT_NE(editor(), nullptr);
    EXPECT_TRUE(ui::hasMember(control(), QStringLiteral("MembersToBeHidden")));
}

TEST_F(FrameTest, ShowingADimensionDrawsItsFirstHierarchyAndSelectsItsFirstMember) {
    buildCube();
    auto second = addHierarchy(region, QStringLiteral("Sales Areas"));
    addTop(addLevel(second, QStringLiteral("Area")), QStringLiteral("North"));
    // Turned off beforehand, so that the True read after show() proves the display of members set
    // it and not a default.
    lateLet(control(), QStringLiteral("showZoom"), false);
    show(region);
    EXPECT_EQ(editor()->cmbHierarchies->listCount(), 2);
    EXPECT_EQ(editor()->cmbHierarchies->text(), "Geography");
    // Two spaces mark one step of depth. Louvre, a child of Paris, is not among the lines right
    // after the dimension is shown.
    EXPECT_EQ(treeLines(), QStringList({"France", "  Paris", "  Lyon", "Italy", "  Rome"}));
    // The whole list is compared, so this also fixes the order: the hierarchy is announced before
    // its first member, and neither comes twice.
    EXPECT_EQ(events, QStringList({"hierarchySelected:Geography", "selectedMember:France"}));
    EXPECT_EQ(lateGet(control(), QStringLiteral("selectedMember")).objectAs<Member>(), member("France"));
    EXPECT_EQ(lateGet(control(), QStringLiteral("Dimension")).objectAs<Dimension>(), region);
    EXPECT_EQ(tree()->selectedItem(), node("France"));
    // Showing members brings the zoom button back.
    EXPECT_TRUE(lateGet(control(), QStringLiteral("showZoom")).toBool());
    EXPECT_EQ(buttons(), "0111");
    EXPECT_EQ(editor()->lblDimName->caption(), "Region");
    // Zero means that no window is left locked once the drawing is over.
    EXPECT_EQ(ui::lockedWindow(), 0);
}

TEST_F(FrameTest, NothingOrAnEmptyDimensionShowsAnEmptyTree) {
    buildCube();
    show(region);
    // The list is next compared after the empty dimension has been shown, so that check also
    // proves that assigning Nothing raises no event.
    events.clear();
    lateSet(control(), QStringLiteral("Dimension"), Variant::nothing());
    EXPECT_EQ(tree()->nodes().count(), 0);
    EXPECT_EQ(editor()->cmbHierarchies->listCount(), 0);
    EXPECT_EQ(buttons(), "0000");
    // The last selected member stays.
    EXPECT_EQ(lateGet(control(), QStringLiteral("selectedMember")).objectAs<Member>(), member("France"));

    auto empty = addDimension(cube, QStringLiteral("Empty"), DIMENSION_TYPE_CATEGORY);
    // This dimension has a hierarchy and a level but no member. The hierarchy is therefore
    // announced, no member event follows, and selectedMember becomes Nothing, unlike after
    // assigning Nothing above.
    addLevel(addHierarchy(empty, QStringLiteral("Empty")), QStringLiteral("Nothing"));
    show(empty);
    EXPECT_EQ(tree()->nodes().count(), 0);
    EXPECT_TRUE(lateGet(control(), QStringLiteral("selectedMember")).isNothing());
    EXPECT_EQ(events, QStringList({"hierarchySelected:Empty"}));
    // Without any hierarchy nothing of the dimension shown before stays.
    show(region);
    show(addDimension(cube, QStringLiteral("Bare"), DIMENSION_TYPE_CATEGORY));
    EXPECT_EQ(tree()->nodes().count(), 0);
    EXPECT_EQ(buttons(), "0000");
}

TEST_F(FrameTest, AHierarchyOrALevelChoosesWhatIsShown) {
    buildCube();
    auto second = addHierarchy(region, QStringLiteral("Sales Areas"));
    auto area = addLevel(second, QStringLiteral("Area"));
    addTop(area, QStringLiteral("North"));
    // No dimension has been handed over in this test. The hierarchy alone is enough to fill the
    // tree, but it selects no member.
    lateSet(control(), QStringLiteral("hierarchy"), Variant(second));
    EXPECT_EQ(treeLines(), QStringList({"North"}));
    EXPECT_EQ(lateGet(control(), QStringLiteral("selectedMember")).isNothing(), true);
    EXPECT_EQ(ui::lateCall(control(), QStringLiteral("selectedhierarchy")).objectAs<Hierarchy>(), second);
    // A level of the second hierarchy shows the first one.
    lateSet(control(), QStringLiteral("level"), Variant(area));
    EXPECT_EQ(editor()->cmbHierarchies->text(), "Geography");
    EXPECT_EQ(treeLines().first(), "France");
    // Choosing in the box redraws and tells the host.
    events.clear();
    sim().pick(QStringLiteral("cmbHierarchies"), QStringLiteral("Sales Areas"));
    EXPECT_EQ(treeLines(), QStringList({"North"}));
    // A choice in the box raises the hierarchy event alone, while show() in the first test also
    // reports a selected member.
    EXPECT_EQ(events, QStringList({"hierarchySelected:Sales Areas"}));
}

TEST_F(FrameTest, FlagsReadBackAsTheyWork) {
    EXPECT_TRUE(lateGet(control(), QStringLiteral("showTopBorder")).toBool());
    EXPECT_TRUE(lateGet(control(), QStringLiteral("showBottomBorder")).toBool());
    // One flag behind both level properties: visible but disabled.
    lateLet(control(), QStringLiteral("showLevels"), true);
    lateLet(control(), QStringLiteral("enableLevels"), false);
    EXPECT_TRUE(editor()->Toolbar->button("LEVEL")->visible());
    EXPECT_FALSE(editor()->Toolbar->button("LEVEL")->enabled());
    // True was written to showLevels, but the later False for enableLevels went to the same flag,
    // so False comes back.
    EXPECT_FALSE(lateGet(control(), QStringLiteral("showLevels")).toBool());
    EXPECT_EQ(editor()->Toolbar->button("LEVEL")->toolTipText(), "Collective Names");
    lateLet(control(), QStringLiteral("hideCalculations"), true);
    lateLet(control(), QStringLiteral("hideAttributes"), false);
    EXPECT_FALSE(lateGet(control(), QStringLiteral("hideCalculations")).toBool());
    EXPECT_TRUE(lateGet(control(), QStringLiteral("hideAttributes")).toBool());
    // readOnly hides the toolbar and drags out of the tree by OLE; selection mode turns it back.
    lateLet(control(), QStringLiteral("readOnly"), true);
    EXPECT_FALSE(editor()->Toolbar->visible());
    EXPECT_EQ(tree()->oleDragMode(), 1);
    // Set while readOnly is still on, so the drag mode falling from 1 to 0 shows that the later
    // setting wins. SetOLEDragMode then raises it to 1 again.
    lateLet(control(), QStringLiteral("selectionMode"), true);
    EXPECT_TRUE(tree()->checkboxes());
    EXPECT_EQ(tree()->oleDragMode(), 0);
    lateLet(control(), QStringLiteral("SetOLEDragMode"), true);
    EXPECT_EQ(tree()->oleDragMode(), 1);
    // One flag reaches both the tree and the hierarchy box.
    lateLet(control(), QStringLiteral("enabled"), false);
    EXPECT_FALSE(tree()->enabled());
    EXPECT_FALSE(editor()->cmbHierarchies->enabled());
    EXPECT_FALSE(lateGet(control(), QStringLiteral("enabled")).toBool());
}

TEST_F(FrameTest, TheLayoutFollowsTheBordersAndKeepsAMinimumSize) {
    struct Case {
        bool top, bottom;
        int frameTop, frameHeight, progressTop;
    };
    const int H = 6000;
    // The top border takes 840 from the frame (top 960 instead of 120) and the bottom border 240.
    // With both, the frame runs from 960 for 4455 and ends at 5415, which is 105 above the
    // progress bar at 5520. That gap of 105 is the same in the four cases.
    for (const Case& c : {Case{true, true, 960, H - 1545, H - 480}, Case{true, false, 960, H - 1305, H - 240},
                          Case{false, true, 120, H - 705, H - 480}, Case{false, false, 120, H - 465, H - 240}}) {
        lateLet(control(), QStringLiteral("showTopBorder"), c.top);
        lateLet(control(), QStringLiteral("showBottomBorder"), c.bottom);
        // The move comes after both flags, so the positions read below belong to the finished
        // combination.
        editor()->move(0, 0, 5000, H);
        EXPECT_EQ(editor()->fraDimDisplay->top(), c.frameTop) << c.top << c.bottom;
        EXPECT_EQ(editor()->fraDimDisplay->height(), c.frameHeight) << c.top << c.bottom;
        EXPECT_EQ(editor()->prg1->top(), c.progressTop) << c.top << c.bottom;
        // With both borders the tree is 4455 - 720 = 3735 high. Its width does not depend on the
        // borders.
        EXPECT_EQ(tree()->height(), c.frameHeight - 720);
        EXPECT_EQ(tree()->width(), 5000 - 960);
        EXPECT_EQ(editor()->Line1->x2(), 5000 - 135);
        // The dimension's name stays inside the control, ending with the frame below it.
        EXPECT_EQ(editor()->lblDimName->left() + editor()->lblDimName->width(), 5000 - 120);
        EXPECT_EQ(editor()->lblDimName->visible(), c.top);
        EXPECT_EQ(editor()->stbInfo->visible(), c.bottom);
    }
    // Both sizes asked for lie below the minimum, so each is raised on its own: 1000 to 2010 and
    // 900 to 2000.
    editor()->move(0, 0, 1000, 900);
    EXPECT_EQ(editor()->width(), 2010);
    EXPECT_EQ(editor()->height(), 2000);
}

TEST_F(FrameTest, SelectedMembersListsTheTickedMembersOfTheShownHierarchy) {
    buildCube();
    show(region);
    // With nothing ticked the host still gets a collection object, an empty one, and can count it
    // without a test for Nothing.
    EXPECT_EQ(lateGet(control(), QStringLiteral("selectedMembers")).objectAs<CollectionObject>()->items.count(), 0);
    // Rome is ticked before France, yet France comes first in the result: the order is that of the
    // hierarchy, not of the ticking.
    member("Rome")->setSelected(true);
    member("France")->setSelected(true);
    member("Amount")->setSelected(true);  // another dimension
    const auto picked = lateGet(control(), QStringLiteral("selectedMembers")).objectAs<CollectionObject>();
    ASSERT_EQ(picked->items.count(), 2);
    EXPECT_EQ(picked->items.item(1).objectAs<Member>(), member("France"));
    EXPECT_EQ(picked->items.item(2).objectAs<Member>(), member("Rome"));
    // Positions count from 1, and each entry checked here can also be told by its key, the one its
    // tree node uses.
    EXPECT_EQ(picked->items.keyAt(2), keyOf("Rome"));
}

TEST_F(FrameTest, ToolbarButtonsRaiseTheirEvents) {
    // The LEVEL button is disabled while this flag is False, so it is switched on before the
    // click.
    lateLet(control(), QStringLiteral("enableLevels"), true);
    buildCube();
    show(region);
    events.clear();
    sim().clickToolButton(QStringLiteral("Toolbar"), QStringLiteral("ZOOM"));
    sim().clickToolButton(QStringLiteral("Toolbar"), QStringLiteral("LEVEL"));
    EXPECT_EQ(events, QStringList({"zoomClicked", "levelClicked"}));
}

}  // namespace
}  // namespace vt::dimedit::test
