// The editor's tree drawn from the cube, the selection queries and events, the toolbar's enabled
// states, the layout and borders, presses on the tree and hot-tip mode.

#include "cube_edit_fixture.h"

#include "ui/latebound.h"
#include <QFile>
#include <QFileInfo>
#include "ui/windows.h"
#include "ui/testing/desktop_double.h"

namespace vt::cubeedit::test {
namespace {

using ui::lateGet;

// Adds nothing to the fixture; a type of its own gives these tests their own suite name.
class TreeTest : public CubeEditTest {};

TEST_F(TreeTest, TheTreeShowsDimensionsHierarchiesAndLevelsExpandedWithTheCubeSelected) {
    buildCube();
    region->setReadOnly(true);
    quarter->setReadOnly(true);
    showCube();
    EXPECT_EQ(treeLines(), QStringList({"Sales", "  Measures", "    Measures", "      MeasuresLevel", "  Time", "    Period",
                                        "      Year", "      Quarter", "  Region", "    Geography", "      Country",
                                        "      City"}));
    // Keys are built as K plus the cube's name, KD plus the dimension, KH plus dimension and
    // hierarchy, and KL plus dimension, hierarchy and level. Period under Time thus becomes
    // KHTimePeriod.
    EXPECT_EQ(keyOf("Sales"), "KSales");
    EXPECT_EQ(keyOf("Region"), "KDRegion");
    EXPECT_EQ(keyOf("Period"), "KHTimePeriod");
    EXPECT_EQ(keyOf("Quarter"), "KLTimePeriodQuarter");
    // Pictures 1, 2 and 3 belong to the cube, the dimensions and the hierarchies. Levels go on
    // from 4 by depth, so Year gets 4 and Quarter, one deeper, gets 5.
    EXPECT_EQ(node("Sales")->image(), 1);
    EXPECT_EQ(node("Time")->image(), 2);
    EXPECT_EQ(node("Geography")->image(), 3);
    EXPECT_EQ(node("Year")->image(), 4);
    EXPECT_EQ(node("Quarter")->image(), 5);
    EXPECT_EQ(node("Quarter")->selectedImage(), 5);
    // Read-only items are red; what lies below keeps its own colour.
    EXPECT_EQ(node("Region")->foreColor(), 255u);
    EXPECT_EQ(node("Geography")->foreColor(), 0u);
    EXPECT_EQ(node("Quarter")->foreColor(), 255u);
    EXPECT_EQ(node("Year")->foreColor(), 0u);
    // The node collection counts from 1, so the loop runs up to and including count().
    for (int i = 1; i <= tree()->nodes().count(); ++i) EXPECT_TRUE(tree()->nodes().item(i)->expanded());
    EXPECT_EQ(lateGet(control(), "selectedNode").toString(), "Sales");
    EXPECT_EQ(lateGet(control(), "selectedType").toString(), "CUBE");
    // Compares object identity: the control hands back the very cube it was given, not an equal
    // one.
    EXPECT_EQ(lateGet(control(), "selectedItem").objectAs<Cube>(), cube);
    EXPECT_EQ(editor()->fraCubeDisplay->caption(), "Sales");
    EXPECT_EQ(editor()->lblCubeName->caption(), "Sales");
    EXPECT_EQ(editor()->lblCubeName->toolTipText(), "Sales");
    // Drawing selects the cube node but raises no event, so a host that sets the cube is not
    // called back for its own action.
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(ui::lockedWindow(), 0);  // the redraw lock is released
}

TEST_F(TreeTest, DeepLevelsShareTheLastPictureAndClashingKeysStayApart) {
    // A cube "DGeo" with a dimension "Geo" would give both nodes the key "KDGeo".
    cube->setName(QStringLiteral("DGeo"));
    // The cube node is created first and keeps the plain key; the dimension that would repeat it
    // gets the suffix ~2.
    auto geo = std::make_shared<Dimension>();
    geo->setName(QStringLiteral("Geo"));
    cube->addDimension(geo);
    auto h = std::make_shared<Hierarchy>();
    h->setName(QStringLiteral("H"));
    geo->addHierarchy(h);
    for (int i = 1; i <= 13; ++i) {
        auto l = std::make_shared<level>();
        l->setName(QStringLiteral("L%1").arg(i));
        h->addLevel(l);
    }
    showCube();
    EXPECT_EQ(keyOf("DGeo"), "KDGeo");
    EXPECT_EQ(keyOf("Geo"), "KDGeo~2");
    // Level n shows picture 3 + n, so L11 gets 14 and L12 gets 15. L13 would need 16 and stays at
    // 15, the last one.
    EXPECT_EQ(node("L11")->image(), 14);
    EXPECT_EQ(node("L12")->image(), 15);
    EXPECT_EQ(node("L13")->image(), 15);
}

TEST_F(TreeTest, DrawCubeSelectsTheLastNodeWithTheText) {
    buildCube();
    // A level named like its dimension: two nodes "Time".
    auto timeLevel = std::make_shared<level>();
    // A second hierarchy puts the level Time after the dimension Time in tree order, so the two
    // rules, first match and last match, would give different nodes.
    auto other = std::make_shared<Hierarchy>();
    other->setName(QStringLiteral("Calendar"));
    time->addHierarchy(other);
    timeLevel->setName(QStringLiteral("Time"));
    other->addLevel(timeLevel);
    showCube();
    // Empty text selects the cube node. For Time the expected type is LEVEL, which shows that the
    // later of the two matching nodes wins over the dimension.
    const struct {
        const char* text;
        const char* type;
        const char* key;
    } cases[] = {{"", "CUBE", "KSales"},
                 {"Region", "DIMENSION", "KDRegion"},
                 {"Geography", "HIERARCHY", "KHRegionGeography"},
                 {"Time", "LEVEL", "KLTimeCalendarTime"}};
    for (const auto& c : cases) {
        ui::lateCall(control(), "drawCube", {QString::fromLatin1(c.text)});
        EXPECT_EQ(lateGet(control(), "selectedType").toString(), c.type) << c.text;
        EXPECT_EQ(tree()->selectedItem()->key(), c.key) << c.text;
    }
    // The last case of the loop drew with Time, so that level must still be selected, and as the
    // same object.
    EXPECT_EQ(lateGet(control(), "selectedItem").objectAs<level>(), timeLevel);
    // The text the host reads back restores the selection after a redraw.
    ui::lateCall(control(), "drawCube", {QStringLiteral("Geography")});
    const QString kept = lateGet(control(), "selectedNode").toString();
    ui::lateCall(control(), "drawCube", {kept});
    EXPECT_EQ(lateGet(control(), "selectedItem").objectAs<Hierarchy>(), geography);
    // No node of that text: nothing is selected.
    sim().clickNode(QStringLiteral("trvCube"), QString());  // a press on empty space clears the selection
    // The selection has just been emptied by the press. Clearing the list here leaves only what
    // drawCube itself raises, which must be nothing.
    events.clear();
    ui::lateCall(control(), "drawCube", {QStringLiteral("Nowhere")});
    EXPECT_EQ(lateGet(control(), "selectedNode").toString(), "");
    EXPECT_EQ(lateGet(control(), "selectedType").toString(), "");
    EXPECT_TRUE(lateGet(control(), "selectedItem").isNothing());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(TreeTest, UpdateTreeRaisesTheClickOfTheSelectedKindAndSetsTheButtons) {
    buildCube();
    showCube();
    EXPECT_EQ(buttons(), "00011");
    // A null event means that updateTree raises nothing: the cube node has no click event. The
    // button strings show the effect of the kind and place of a node: City, the lowest level,
    // differs from Country above it, and the measures dimension and its level differ from their
    // counterparts elsewhere.
    const struct {
        const char* text;
        const char* event;
        const char* buttons;
    } cases[] = {
        {"Sales", nullptr, "00011"},
        {"Region", "dimensionClicked:Region", "00111"},
        {"Measures", "dimensionClicked:Measures", "00011"},  // the dimension; the hierarchy shares the text
        {"Geography", "hierarchyClicked:Geography", "00010"},
        {"Country", "levelClicked:Country", "00011"},        // not the lowest level
        {"City", "levelClicked:City", "00111"},
        {"MeasuresLevel", "levelClicked:MeasuresLevel", "00011"},
    };
    for (const auto& c : cases) {
        // The measures dimension and its hierarchy show the same text, so the dimension is fetched
        // by key.
        ui::Node* n = c.text == QLatin1String("Measures") ? tree()->nodes().find("KDMeasures") : node(c.text);
        sim().clickNode(QStringLiteral("trvCube"), n->key());
        // The click may raise events of its own; they are dropped so that only those of updateTree
        // are compared.
        events.clear();
        ui::lateCall(control(), "updateTree");
        EXPECT_EQ(events, c.event ? QStringList{c.event} : QStringList()) << c.text;
        EXPECT_EQ(buttons(), c.buttons) << c.text;
        EXPECT_EQ(tree()->dropHighlight(), n);
    }
    sim().clickNode(QStringLiteral("trvCube"), QString());
    events.clear();
    // Taken after the press on empty space, so the comparison isolates what updateTree does when
    // no node is selected.
    const QString before = buttons();
    ui::lateCall(control(), "updateTree");
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(buttons(), before);  // no selection: nothing updated
    EXPECT_EQ(tree()->dropHighlight(), nullptr);
}

TEST_F(TreeTest, SettingTheCubeNamesTheToolbarTipsWithTheCubesWordForMembers) {
    buildCube();
    // The word for members must be set before showCube, because the tips are written when the cube
    // is set.
    setKeyword(QStringLiteral("Member"), QStringLiteral("Item"));
    ui::lateLet(control(), "isTemplate", true);
    showCube();
    EXPECT_EQ(button("UP")->toolTipText(), "Move Item up");
    EXPECT_EQ(button("DOWN")->toolTipText(), "Move Item down");
    EXPECT_EQ(button("DELETE")->toolTipText(), "Delete Item");
    EXPECT_TRUE(lateGet(control(), "isTemplate").toBool());
}

// With no dimensions the button states are not worked out even though the cube node is selected:
// they keep 11111, where a filled cube gives 00011.
TEST_F(TreeTest, ACubeWithoutDimensionsShowsItsNodeAloneAndLeavesTheButtons) {
    showCube();
    EXPECT_EQ(treeLines(), QStringList({"Sales"}));
    EXPECT_EQ(lateGet(control(), "selectedType").toString(), "CUBE");
    EXPECT_EQ(buttons(), "11111");  // as created
    // The host adds a dimension itself: the tree is drawn again, nothing is raised.
    auto d = std::make_shared<Dimension>();
    d->setName(QStringLiteral("Product"));
    // Only the dimension is passed in; the check below finds the same object in the cube, so the
    // control stores it as well as drawing it.
    ui::lateCall(control(), "addDimension", {Variant(d)});
    EXPECT_EQ(treeLines(), QStringList({"Sales", "  Product"}));
    EXPECT_EQ(cube->dimensionByName("Product"), d);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(TreeTest, AnUnnamedCubeIsNamedAtOnce) {
    // An empty name and the placeholder Untitled are treated alike: both open the name dialog, and
    // both times it offers Untitled.
    for (const QString& start : {QString(), QStringLiteral("Untitled")}) {
        cube->setName(start);
        QString offered;
        // Setting the cube opens the dialog inside showCube, so the handler has to be in place
        // first.
        user().onModal("frmCubeName", [&](ui::Form& f) {
            ui::testing::Simulator s(f);
            offered = s.as<ui::TextBox>("edtCubeName")->text();
            retype(s, "edtCubeName", "Budget");
            s.click("butOK");
        });
        showCube();
        EXPECT_EQ(offered, "Untitled");
        EXPECT_EQ(cube->name(), "Budget");
        EXPECT_EQ(editor()->fraCubeDisplay->caption(), "Budget");
        EXPECT_EQ(editor()->lblCubeName->toolTipText(), "Budget");
        EXPECT_EQ(node("Budget")->key(), "KBudget");
        // The handler captures offered by reference, and that variable ends with this pass of the
        // loop. It is removed here so that it cannot run later against a dead variable.
        user().clearModalHandlers();
    }
}

// ----- layout -----

TEST_F(TreeTest, TheLayoutFollowsTheBordersAndKeepsTheMinimumSize) {
    // Until a host shows the borders, the frame fills their room and neither is drawn under it.
    EXPECT_EQ(editor()->fraCubeDisplay->top(), 120);
    EXPECT_FALSE(editor()->lblCubeName->visible());
    EXPECT_FALSE(editor()->imgFormIcon->visible());
    EXPECT_FALSE(editor()->stbInfo->visible());
    // With no borders the frame starts at 120 and is 5730 high. The top border moves it down by
    // 840 and takes the same from its height, giving 960 and 4890; the bottom border takes 240
    // more, giving 4650. The tree is 330 lower than the frame in each row: 4650 - 330 = 4320.
    const struct {
        bool top, bottom;
        int frameTop, frameHeight, treeHeight;
    } cases[] = {{true, true, 960, 4650, 4320},
                 {true, false, 960, 4890, 4560},
                 {false, true, 120, 5490, 5160},
                 {false, false, 120, 5730, 5400}};
    for (const auto& c : cases) {
        ui::lateLet(control(), "showTopBorder", c.top);
        ui::lateLet(control(), "showBottomBorder", c.bottom);
        EXPECT_EQ(editor()->fraCubeDisplay->top(), c.frameTop);
        EXPECT_EQ(editor()->fraCubeDisplay->height(), c.frameHeight);
        EXPECT_EQ(editor()->trvCube->height(), c.treeHeight);
        // The width does not depend on the borders: the control is 3735 wide, less 240 for the
        // margins. The tree takes 720 less than the frame, which leaves 2775.
        EXPECT_EQ(editor()->fraCubeDisplay->width(), 3495);
        EXPECT_EQ(editor()->trvCube->width(), 2775);
        EXPECT_EQ(editor()->Line1->x2(), 3600);
        EXPECT_EQ(editor()->Line2->x2(), 3600);
        EXPECT_EQ(editor()->Toolbar->top(), 400);
        EXPECT_EQ(editor()->lblCubeName->visible(), c.top);
        EXPECT_EQ(editor()->Line1->visible(), c.top);
        EXPECT_EQ(editor()->imgFormIcon->visible(), c.top);
        EXPECT_EQ(editor()->stbInfo->visible(), c.bottom);
        EXPECT_EQ(lateGet(control(), "showTopBorder").toBool(), c.top);
        EXPECT_EQ(lateGet(control(), "showBottomBorder").toBool(), c.bottom);
        EXPECT_FALSE(button("PROPERTIES")->visible());
    }
    ASSERT_EQ(editor()->stbInfo->panelCount(), 3);
    // The three panels share the control's width evenly: 3735 / 3 = 1245.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(editor()->stbInfo->panelWidth(i), 3735 / 3);
    // Both values lie below the minimum, so the control takes 2685 by 3255 instead. The last case
    // left both borders off, so the frame loses only the margins of 240 each way.
    editor()->move(0, 0, 2000, 3000);
    EXPECT_EQ(editor()->width(), 2685);
    EXPECT_EQ(editor()->height(), 3255);
    EXPECT_EQ(editor()->fraCubeDisplay->width(), 2685 - 240);
    EXPECT_EQ(editor()->fraCubeDisplay->height(), 3255 - 240);
}

TEST_F(TreeTest, ZoomFollowsItsPropertyAndRaisesZoomClicked) {
    EXPECT_FALSE(lateGet(control(), "enableZoom").toBool());
    // Zoom is off by default, so the property has to be set before the button can be clicked.
    ui::lateLet(control(), "enableZoom", true);
    EXPECT_TRUE(button("ZOOM")->enabled());
    sim().clickToolButton("Toolbar", "ZOOM");
    EXPECT_EQ(events, QStringList({"zoomClicked"}));
    ui::lateLet(control(), "enableZoom", false);
    EXPECT_FALSE(button("ZOOM")->enabled());
}

// ----- presses on the tree -----

TEST_F(TreeTest, ALeftPressSelectsAndAnnouncesWithoutAPopup) {
    buildCube();
    showCube();
    // Marker values that the left press must leave alone: only a right press records the pointer.
    rightClick() = RightClick{7, 9};
    press("City");
    EXPECT_EQ(events, QStringList({"levelClicked:City"}));
    EXPECT_EQ(lateGet(control(), "selectedItem").objectAs<level>(), city);
    EXPECT_EQ(buttons(), "00111");
    EXPECT_TRUE(user().prompts(ui::PromptKind::PopupMenu).isEmpty());
    EXPECT_EQ(rightClick().x, 7);
    EXPECT_EQ(rightClick().y, 9);
}

TEST_F(TreeTest, APressOnEmptySpaceClearsTheSelection) {
    buildCube();
    showCube();
    press("Region");
    events.clear();
    // Even a right press opens no popup here, since there is no node to open it for. It also drops
    // the highlight left by the press on Region.
    sim().clickNode(QStringLiteral("trvCube"), QString(), ui::vbRightButton);
    EXPECT_EQ(tree()->selectedItem(), nullptr);
    EXPECT_EQ(tree()->dropHighlight(), nullptr);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(user().prompts(ui::PromptKind::PopupMenu).isEmpty());
    // The press itself turns the buttons off; updateTree without a selection would have left them
    // as they were.
    EXPECT_EQ(buttons(), "00000");
}

TEST_F(TreeTest, ARightPressRecordsThePointerAndAnnouncesAfterThePopup) {
    buildCube();
    showCube();
    ui::setCursorPosForTests(QPoint(100, 200));
    // An empty command name picks nothing from the popup. The position is recorded all the same,
    // at 15 twips to the pixel: 100 and 200 give 1500 and 3000.
    rightPress("Sales", "");
    EXPECT_EQ(rightClick().x, 1500);
    EXPECT_EQ(rightClick().y, 3000);
    EXPECT_TRUE(events.isEmpty());
    // 3000 and -5000 pixels are 45000 and -75000 twips, outside the range -32768 to 32767. Each is
    // held at the nearest limit; wrapping round would place a dialog somewhere else.
    ui::setCursorPosForTests(QPoint(3000, -5000));  // beyond 16 bits of twips: kept at the limits
    rightPress("Time", "mnuDimensionCalendar");
    EXPECT_EQ(rightClick().x, 32767);
    EXPECT_EQ(rightClick().y, -32768);
    // The command of the popup runs first, then the selection is announced.
    EXPECT_EQ(events, QStringList({"calendarGeneration", "dimensionClicked:Time"}));
    ui::clearCursorPosForTests();
}

TEST_F(TreeTest, ShiftF10AndTheMenuKeyOpenThePopupOfTheSelectedNode) {
    constexpr int16_t kKeyF10 = 121, kKeyMenu = 93;
    buildCube();
    showCube();
    press("Time");
    events.clear();
    // The dismissal is queued before the key, because the popup opens and closes while the key is
    // being handled.
    user().dismissMenu();
    sim().key("trvCube", kKeyF10, ui::vbShiftMask);
    EXPECT_EQ(lastMenu(), QStringList({"Rename Dimension", "Delete Dimension", "(Add Hierarchy)", "Generate Calendar",
                                       "Calculation Rules"}));
    // The menu key opens the same popup; its command runs before the selection is announced.
    user().choose("mnuDimensionCalendar");
    sim().key("trvCube", kKeyMenu);
    // The first event comes from Shift+F10: dismissing the popup still announces the selection.
    // The other two come from the menu key, with the command ahead of the announcement.
    EXPECT_EQ(events, QStringList({"dimensionClicked:Time", "calendarGeneration", "dimensionClicked:Time"}));
    EXPECT_EQ(tree()->selectedItem(), node("Time"));
}

TEST_F(TreeTest, ALevelPopupOffersDefinePropertiesOutsideTheMeasures) {
    buildCube();
    showCube();
    // The parentheses mark an entry that is listed but not on offer. For City the same caption
    // appears without them, and its command can be chosen.
    rightPress("MeasuresLevel", "");
    EXPECT_TRUE(lastMenu().contains("(Define Properties)"));
    rightPress("City", "mnuLevelDefinedProperties");
    EXPECT_TRUE(lastMenu().contains("Define Properties"));
    // propertiesClicked names the whole path of dimension, hierarchy and level, because a level's
    // name alone does not say where it belongs. As with other popup commands, it comes before the
    // click event.
    EXPECT_EQ(events, QStringList({"levelClicked:MeasuresLevel", "propertiesClicked:Region,Geography,City", "levelClicked:City"}));
}

// Nothing in the editor turns "UP" or "DOWN" on: the person sees them grey on every node, and
// "ACTIONS", which a level leaves on, changes nothing when clicked.
TEST_F(TreeTest, UpDownAndActionsChangeNothing) {
    buildCube();
    showCube();
    for (const char* text : {"Region", "Geography", "City"}) {
        press(QLatin1String(text));
        EXPECT_FALSE(button("UP")->enabled()) << text;
        EXPECT_FALSE(button("DOWN")->enabled()) << text;
    }
    events.clear();
    const QStringList before = treeLines();
    // City was pressed last, and a level leaves this button on. Without that the click could do
    // nothing simply because the button was disabled, and the checks below would prove little.
    ASSERT_TRUE(button("ACTIONS")->enabled());
    sim().clickToolButton("Toolbar", "ACTIONS");
    EXPECT_EQ(treeLines(), before);
    EXPECT_EQ(period->levelCount(), 2);
    EXPECT_EQ(geography->levelCount(), 2);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(tree()->selectedItem(), node("City"));
}

TEST_F(TreeTest, DeleteOnTheToolbarRemovesTheLowestLevelAfterConfirmation) {
    buildCube();
    showCube();
    press("City");
    events.clear();
    // The first click is answered with No and must change neither the cube nor the event list;
    // only the second, answered with Yes, deletes.
    user().answerMsgBox(ui::vbNo);
    sim().clickToolButton("Toolbar", "DELETE");
    EXPECT_EQ(geography->levelCount(), 2);
    EXPECT_TRUE(events.isEmpty());
    user().answerMsgBox(ui::vbYes);
    sim().clickToolButton("Toolbar", "DELETE");
    const ui::Prompt& asked = user().record().last();
    EXPECT_EQ(asked.text, "Really delete City");
    EXPECT_EQ(asked.title, "Delete Level");
    EXPECT_EQ(asked.style, kConfirm);
    EXPECT_EQ(geography->levelCount(), 1);
    // The event carries the name of the deleted level and that of its dimension, since the level
    // can no longer be looked up in the cube.
    EXPECT_EQ(events, QStringList({"levelDeleted:City,Region"}));
    // The selected node is gone, so the redraw falls back to the cube node.
    EXPECT_EQ(lateGet(control(), "selectedType").toString(), "CUBE");
    EXPECT_FALSE(treeLines().contains("      City"));
}

TEST_F(TreeTest, DeleteOnTheToolbarRemovesAHierarchyItStillFinds) {
    buildCube();
    showCube();
    press("Geography");
    events.clear();
    // The button is off for hierarchies; a host may still turn it on.
    button("DELETE")->setEnabled(true);
    user().answerMsgBox(ui::vbYes);
    sim().clickToolButton("Toolbar", "DELETE");
    EXPECT_EQ(user().record().last().title, "Delete Hierarchy");
    EXPECT_EQ(user().record().last().text, "Really delete Geography");
    // Region is left without a hierarchy: the deletion does not insist on keeping the last one.
    EXPECT_EQ(region->hierarchyCount(), 0);
    EXPECT_EQ(events, QStringList({"hierarchyDeleted:Geography,Region"}));
    EXPECT_FALSE(treeLines().contains("    Geography"));
}

// ----- hot-tip mode -----

TEST_F(TreeTest, HotTipModeAsksForHelpOncePerPressBeforeActing) {
    buildCube();
    showCube();
    // The zoom button is off by default and is enabled first, so that its click goes through in
    // both halves of the test.
    ui::lateLet(control(), "enableZoom", true);
    ui::lateCall(control(), "hotTipSet");
    EXPECT_EQ(editor()->trvCube->mousePointer(), 14);
    EXPECT_EQ(editor()->Toolbar->mousePointer(), 14);
    press("Region");
    sim().clickToolButton("Toolbar", "ZOOM");
    // Each action is preceded by one request for help, 8001 for the tree and 8002 for the toolbar,
    // and then still takes place. A press on the tree asks only once.
    EXPECT_EQ(events, QStringList({"lookForHelp:8001", "dimensionClicked:Region", "lookForHelp:8002", "zoomClicked"}));
    // The host may call the tree's click handler itself.
    events.clear();
    // Called directly, the click handler only asks for help; selecting and announcing belong to
    // the press.
    ui::lateCall(control(), "trvCube_Click");
    EXPECT_EQ(events, QStringList({"lookForHelp:8001"}));
    // Leaving the mode stops the requests but not the actions, and the pointer goes back to 0.
    ui::lateCall(control(), "hotTipEnd");
    events.clear();
    press("Region");
    sim().clickToolButton("Toolbar", "ZOOM");
    ui::lateCall(control(), "trvCube_Click");
    EXPECT_EQ(events, QStringList({"dimensionClicked:Region", "zoomClicked"}));
    EXPECT_EQ(editor()->trvCube->mousePointer(), 0);
}

// These calls tell the host about something already added. They raise the event and leave the tree
// alone, so a host that changes the cube itself needs a redraw such as drawCube to see it.
TEST_F(TreeTest, TheAddNotificationsOnlyRaiseTheirEvents) {
    buildCube();
    showCube();
    const QStringList before = treeLines();
    ui::lateCall(control(), "dimAdded", {Variant(region)});
    ui::lateCall(control(), "hierAdded", {Variant(geography)});
    ui::lateCall(control(), "levAdded", {Variant(city)});
    EXPECT_EQ(events, QStringList({"dimensionAdded:Region", "hierarchyAdded:Geography", "levelAdded:City"}));
    EXPECT_EQ(treeLines(), before);
    const QString temp = ui::lateCall(control(), "getATempFileName").toString();
    EXPECT_TRUE(QFileInfo(temp).fileName().startsWith("vtt"));
    // The name may belong to a file already on disk, so it is removed; if there is none, remove
    // just returns false.
    QFile::remove(temp);
}

}  // namespace
}  // namespace vt::cubeedit::test
