// The commands of the popups: the cube and dimension popups with renaming the cube and deleting
// dimensions, and the rename, hierarchy and level commands.

#include "cube_edit_fixture.h"

#include "appstore/application_store.h"
#include "controls/VtCubeEdit/frm_cube_name.h"
#include "runtime/testing/test_env.h"
#include "ui/latebound.h"

#include <QFile>

namespace vt::cubeedit::test {
namespace {

using ui::lateGet;

// Each test scripts the user's answers first and triggers the command afterwards, because popups,
// input boxes and dialogs are answered while the triggering call is still running. The outcome is
// then read from the model, the tree, the record of prompts and the events list.
class CommandsTest : public CubeEditTest {
protected:
    // A store holding the cube item "Budget".
    QString storeWithBudget() {
        const QString folder = testkit::freshFolder(QStringLiteral("store"));
        const QString store = folder + QStringLiteral("/Vantrel.VTS");
        const QString item = folder + QStringLiteral("/item.bin");
        QFile f(item);
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning
        // void and this one returns the path.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("cube");
        // Closing flushes the buffered bytes to disk before addItem is given the path.
        f.close();
        applicationStore s;
        s.createStore(store);
        s.addItem(store, QStringLiteral("Budget"), item, 1);
        return store;
    }
    // The cube name dialog answers with a name.
    void nameDialogAnswers(const QString& name) {
        // The name is captured by value: the handler runs later, when the dialog opens, and by
        // then this function has returned.
        user().onModal("frmCubeName", [name](ui::Form& f) {
            ui::testing::Simulator s(f);
            retype(s, "edtCubeName", name);
            s.click("butOK");
        });
    }
    void addMember(const DimensionRef& d) {
        auto m = std::make_shared<Member>();
        m->setName(QStringLiteral("Only"));
        d->hierarchyAt(1)->levelAt(1)->addMember(m);
    }
};

// ----- cube and dimension popups -----

TEST_F(CommandsTest, TheCubePopupUsesTheCubesWordsAndNeedsADimensionForCalculationRules) {
    // The cube has no dimension yet, since buildCube has not run, so Calculation Rules is shown
    // disabled.
    showCube();
    rightPress("Sales", "");
    EXPECT_EQ(lastMenu(), QStringList({"Rename Cube", "Add Dimension", "(Calculation Rules)"}));
    // Fills the same Cube object the editor already holds; showCube then hands it over again so
    // that the tree is drawn with the new dimensions.
    buildCube();
    setKeyword(QStringLiteral("Dimension"), QStringLiteral("Axis"));
    setKeyword(QStringLiteral("Cube"), QStringLiteral("Model"));
    showCube();
    rightPress("Sales", "mnuCCalculationRules");
    EXPECT_EQ(lastMenu(), QStringList({"Rename Model", "Add Axis", "Calculation Rules"}));
    // A right press on the cube's own node adds no click event, so the command's event stands
    // alone.
    EXPECT_EQ(events, QStringList({"calculationRules"}));
}

// The popup is opened once per kind of dimension. Measures offers only Calculation Rules, Generate
// Calendar is open to Time alone, and Product shows that a dimension without members still offers
// Calculation Rules while other dimensions of the cube have some.
TEST_F(CommandsTest, TheDimensionPopupFollowsTheDimensionsType) {
    buildCube();
    auto extra = std::make_shared<Dimension>();  // a category dimension without members
    extra->setName(QStringLiteral("Product"));
    cube->addDimension(extra);
    showCube();
    const struct {
        const char* dimension;
        QStringList menu;
    } cases[] = {
        {"Measures", {"(Rename Dimension)", "(Delete Dimension)", "(Add Hierarchy)", "(Generate Calendar)", "Calculation Rules"}},
        {"Time", {"Rename Dimension", "Delete Dimension", "(Add Hierarchy)", "Generate Calendar", "Calculation Rules"}},
        {"Product", {"Rename Dimension", "Delete Dimension", "(Add Hierarchy)", "(Generate Calendar)", "Calculation Rules"}},
    };
    for (const auto& c : cases) {
        // Switched on by hand before each case; otherwise a button left off by the previous case
        // would pass the check below without the popup having done anything.
        button("DOWN")->setEnabled(true);
        user().dismissMenu();
        // The key is built here instead of looked up by text: "Measures" names both a dimension
        // and its hierarchy, and a lookup by text would return the hierarchy, the later node.
        sim().clickNode("trvCube", QStringLiteral("KD") + c.dimension, ui::vbRightButton);
        EXPECT_EQ(lastMenu(), c.menu) << c.dimension;
        // Showing the popup of any dimension but the measures turns "DOWN" off.
        EXPECT_EQ(button("DOWN")->enabled(), c.dimension == QLatin1String("Measures")) << c.dimension;
    }
    // Calculation Rules needs members somewhere in the cube.
    auto empty = std::make_shared<Cube>();
    // This cube holds nothing but the memberless Product, so the entry that was enabled for the
    // same dimension above is now disabled.
    empty->setName(QStringLiteral("Empty"));
    empty->addDimension(extra);
    ui::lateSet(control(), "theCube", Variant(empty));
    rightPress("Product", "");
    EXPECT_TRUE(lastMenu().contains("(Calculation Rules)"));
    // The dimension's Calculation Rules asks the host; the selection tells which item.
    showCube();
    // The earlier right presses have left their click events in the list.
    events.clear();
    rightPress("Region", "mnuDCalculationRules");
    // The popup is answered during the press, so the command's event comes before the click event
    // of the same press.
    EXPECT_EQ(events, QStringList({"calculationRules", "dimensionClicked:Region"}));
    EXPECT_EQ(lateGet(control(), "selectedType").toString(), "DIMENSION");
}

TEST_F(CommandsTest, RenamingTheCubeAsksTheStoreAsTheFormRequires) {
    buildCube();
    showCube();
    // The name check looks into the application selected here, so it has to be set before the
    // rename.
    ui::lateLet(control(), "selectedApp", storeWithBudget());
    // A new cube, through renameCube: a stored cube's name is refused.
    nameDialogAnswers("Budget");
    // Two answers are waiting: the dialog gives "Budget", then the refusal is acknowledged with
    // OK.
    user().answerMsgBox(ui::vbOK);
    ui::lateCall(control(), "renameCube");
    EXPECT_EQ(user().record().last().text, "Cube Budget already exists. Please, enter a different name.");
    EXPECT_EQ(user().record().last().title, "Error");
    EXPECT_EQ(user().record().last().style, kPlain);
    EXPECT_EQ(cube->name(), "Sales");
    // The cube still counts as new, so the refusal did not depend on its having been opened from
    // the store.
    EXPECT_FALSE(lateGet(control(), "pCubeOpened").toBool());
}

// Covers the three outcomes for an opened cube: another stored cube's name is refused, its own
// name in different case is accepted without a question, and an unused name is accepted.
TEST_F(CommandsTest, AnOpenedCubeMayNotTakeAnotherStoredCubesName) {
    buildCube();
    showCube();
    const QString store = storeWithBudget();
    {
        // The opened cube is itself stored, as "Sales".
        QFile f(testkit::freshFolder(QStringLiteral("item")) + QStringLiteral("/sales.bin"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("cube");
        f.close();
        applicationStore().addItem(store, QStringLiteral("Sales"), f.fileName(), 1);
    }
    ui::lateLet(control(), "selectedApp", store);
    // From here on the cube counts as opened from the store, which is what lets it keep its own
    // stored name below.
    ui::lateLet(control(), "cubeOpened", true);
    // Neither renameCube nor the menu item lets it take over "Budget".
    nameDialogAnswers("Budget");
    user().answerMsgBox(ui::vbOK);
    ui::lateCall(control(), "renameCube");
    EXPECT_EQ(user().record().last().text, "Cube Budget already exists. Please, enter a different name.");
    // Lower case on purpose: "budget" still collides with the stored "Budget", and the message
    // quotes the name as typed.
    nameDialogAnswers("budget");
    user().choose("mnuCubeRenameCube");
    user().answerMsgBox(ui::vbOK);
    press("Sales", ui::vbRightButton);
    EXPECT_EQ(user().record().last().text, "Cube budget already exists. Please, enter a different name.");
    EXPECT_EQ(cube->name(), "Sales");
    // Its own stored name in other letters is its own: the store is not asked, by either way.
    for (const bool menu : {false, true}) {
        // The first pass turns "Sales" into "SALES" through renameCube, the second turns it back
        // through the menu. Each pass changes only the case, so the stored name stays its own.
        const QString answer = menu ? QStringLiteral("Sales") : QStringLiteral("SALES");
        nameDialogAnswers(answer);
        // Counted before the command so that an unexpected message box would show up as one prompt
        // too many.
        const int prompts = static_cast<int>(user().record().size());
        if (menu) {
            user().choose("mnuCubeRenameCube");
            // The node is found by its current text, which the first pass changed to "SALES".
            press("SALES", ui::vbRightButton);
            EXPECT_EQ(user().record().size(), prompts + 2);  // the popup and the dialog
        } else {
            ui::lateCall(control(), "renameCube");
            EXPECT_EQ(user().record().size(), prompts + 1);  // the dialog only
        }
        EXPECT_EQ(cube->name(), answer);
    }
    // A name no stored cube has is taken after asking the store.
    nameDialogAnswers("Forecast");
    ui::lateCall(control(), "renameCube");
    EXPECT_EQ(cube->name(), "Forecast");
    // The cube is the root of the tree, so its text is the first line. The new name must also
    // reach the frame caption and the label's tooltip.
    EXPECT_EQ(treeLines().first(), "Forecast");
    EXPECT_EQ(editor()->fraCubeDisplay->caption(), "Forecast");
    EXPECT_EQ(editor()->lblCubeName->toolTipText(), "Forecast");
    EXPECT_EQ(lateGet(control(), "selectedType").toString(), "CUBE");
}

TEST_F(CommandsTest, RenamingTheCubeToItsOwnNameOrToNothingKeepsIt) {
    buildCube();
    showCube();
    for (const QString& answer : {QStringLiteral("Sales"), QString()}) {
        // A wrong tooltip is planted so that the check below proves it is written again even when
        // the name does not change.
        editor()->lblCubeName->setToolTipText(QStringLiteral("stale"));
        nameDialogAnswers(answer);
        ui::lateCall(control(), "renameCube");
        EXPECT_EQ(cube->name(), "Sales");
        EXPECT_EQ(editor()->lblCubeName->toolTipText(), "Sales");
    }
    // What the dialog let through, the editor's name check still refuses (none here: the dialog
    // checks the same characters), and Add Dimension opens the add dialog for a dimension.
    QString caption;
    // The caption is captured by reference and read after the dialog has closed, so it must be
    // declared before the handler and outlive it.
    user().onModal("frmAddItem", [&](ui::Form& f) {
        caption = f.caption();
        ui::testing::Simulator(f).click("butClose");
    });
    rightPress("Sales", "mnuCubeAddDimension");
    EXPECT_EQ(caption, "Add Dimension to Sales");
    ui::lateCall(control(), "newDimension");
    // Four modal forms: the name dialog twice from the loop, then the add dialog once from the
    // menu entry and once from newDimension.
    EXPECT_EQ(user().prompts(ui::PromptKind::ModalForm).size(), 4);
}

TEST_F(CommandsTest, CancellingTheNameDialogKeepsTheNameAndTellsTheHost) {
    buildCube();
    showCube();
    // Cancel by its button and by Escape, after typing a new name.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        user().onModal("frmCubeName", [escape](ui::Form& f) {
            ui::testing::Simulator s(f);
            // A new name is typed before leaving, so an unchanged cube shows that the typed text
            // was dropped and not merely that nothing was entered.
            retype(s, "edtCubeName", QStringLiteral("Forecast"));
            if (escape) s.pressEscape("edtCubeName");
            else s.click("butCancel");
        });
        ui::lateCall(control(), "renameCube");
        EXPECT_EQ(cube->name(), "Sales");
        EXPECT_TRUE(lateGet(control(), "renameCancelled").toBool());
        // The dialog must be unloaded by either way out, not just hidden, so that no typed text
        // survives in it.
        EXPECT_FALSE(ui::forms(deliverable()).get<frmCubeName>().isLoaded());
    }
    // A name given afterwards is taken, and the dialog counts as answered again.
    nameDialogAnswers(QStringLiteral("Forecast"));
    ui::lateCall(control(), "renameCube");
    EXPECT_EQ(cube->name(), "Forecast");
    // The flag describes the last dialog only; it has to fall back to false once a name is
    // accepted.
    EXPECT_FALSE(lateGet(control(), "renameCancelled").toBool());
}

// Runs through refusal, declined confirmation and confirmed deletion of the same dimension, then
// deletes another one from the toolbar. The steps build on each other, as the cube is not rebuilt
// in between.
TEST_F(CommandsTest, DeletingADimensionKeepsTheLastTimeDimension) {
    buildCube();
    showCube();
    user().choose("mnuDimensionDeleteDimension");
    user().answerMsgBox(ui::vbOK);
    press("Time", ui::vbRightButton);
    EXPECT_EQ(user().record().last().text,
              "Dimension: Time is the only time dimension defined in this model. Either modify the contents of this time "
              "dimension or create a new time dimension before deleting this one.");
    EXPECT_EQ(user().record().last().style, kPlain);
    EXPECT_EQ(cube->dimensionByName("Time"), time);
    // The refused deletion leaves the node in place, so the press still ends with its ordinary
    // click event.
    EXPECT_EQ(events, QStringList({"dimensionClicked:Time"}));

    // With a second time dimension in the cube, Time is no longer the only one, and the command
    // goes on to ask for confirmation.
    auto fiscal = std::make_shared<Dimension>();
    fiscal->setName(QStringLiteral("Fiscal"));
    fiscal->setDimensionType(DIMENSION_TYPE_TIME);
    cube->addDimension(fiscal);
    // Fiscal was added straight to the model, past the editor, so the tree has to be redrawn.
    ui::lateCall(control(), "drawCube", {QString()});
    events.clear();
    user().choose("mnuDimensionDeleteDimension");
    user().answerMsgBox(ui::vbNo);
    press("Time", ui::vbRightButton);
    EXPECT_EQ(user().record().last().text, "Really Delete Dimension Time");
    EXPECT_EQ(user().record().last().title, "Warning");
    EXPECT_EQ(user().record().last().style, kConfirm);
    // Measures, Time, Region and Fiscal: answering No removes nothing.
    EXPECT_EQ(cube->dimensionCount(), 4);
    EXPECT_EQ(events, QStringList({"dimensionClicked:Time"}));

    events.clear();
    user().choose("mnuDimensionDeleteDimension");
    user().answerMsgBox(ui::vbYes);
    press("Time", ui::vbRightButton);
    EXPECT_EQ(cube->dimensionByName("Time"), nullptr);
    EXPECT_EQ(events, QStringList({"refreshDim"}));  // no click for the deleted dimension
    EXPECT_EQ(lateGet(control(), "selectedType").toString(), "CUBE");
    // Two blanks mean depth one, the place of a dimension directly under the cube.
    EXPECT_FALSE(treeLines().contains("  Time"));

    // The toolbar's DELETE runs the same command.
    press("Region");
    // Drops the click of the press that selected Region, leaving only what the toolbar button
    // causes.
    events.clear();
    user().answerMsgBox(ui::vbYes);
    sim().clickToolButton("Toolbar", "DELETE");
    EXPECT_EQ(cube->dimensionByName("Region"), nullptr);
    EXPECT_EQ(events, QStringList({"refreshDim"}));
}

// ----- rename -----

TEST_F(CommandsTest, ARenameRefusesNamesInUseReservedOrWithForbiddenCharacters) {
    buildCube();
    showCube();
    // Names are compared without regard to case and across the whole cube: a level is refused
    // "paris" because a member has that name. An object's own name is refused as well, unlike in
    // renaming the cube. The message gives the path to the object that holds the name; a null
    // message marks the row with a forbidden character, the full stop in "Town.".
    const struct {
        const char* node;
        const char* entry;
        const char* answer;
        const char* message;
    } cases[] = {
        {"Region", "mnuDimensionRenameDimension", "Region", "Name Region already used in DIMENSION:Region"},
        {"Region", "mnuDimensionRenameDimension", "REGION", "Name REGION already used in DIMENSION:Region"},
        {"Region", "mnuDimensionRenameDimension", "measures", "Name measures already used in DIMENSION:Measures"},
        {"Geography", "mnuHierarchyRenameHierarchy", "Year", "Name Year already used in DIMENSION:Time-HIERARCHY:Period-LEVEL:Year"},
        {"City", "mnuLevelRenameLevel", "paris",
         "Name paris already used in DIMENSION:Region-HIERARCHY:Geography-LEVEL:City-MEMBER:Paris"},
        {"City", "mnuLevelRenameLevel", "Town.", nullptr},
    };
    for (const auto& c : cases) {
        user().choose(QLatin1String(c.entry));
        user().answerInputBox(QLatin1String(c.answer));
        user().answerMsgBox(ui::vbOK);
        press(QLatin1String(c.node), ui::vbRightButton);
        const ui::Prompt& msg = user().record().last();
        if (c.message) {
            EXPECT_EQ(msg.text, c.message);
        } else {
            // The expected text takes its characters from forbiddenNameCharacters, so the test
            // follows that list when it changes.
            EXPECT_EQ(msg.text, QStringLiteral("The name must not contain any of the following characters\r\n") +
                                    forbiddenNameCharacters());
        }
        EXPECT_EQ(msg.title, "Error");
        EXPECT_EQ(msg.style, kWarning);
    }
    EXPECT_EQ(region->name(), "Region");
    EXPECT_EQ(geography->name(), "Geography");
    EXPECT_EQ(city->name(), "City");
    // Without a dimension named so, "Measures" is reserved for the measures dimension.
    measures->setName(QStringLiteral("Values"));
    // The hierarchy is renamed along with its dimension; if it kept "Measures", the answer would
    // be refused as already used and the check for the reserved name would not be reached.
    measures->hierarchyAt(1)->setName(QStringLiteral("Values"));
    ui::lateCall(control(), "drawCube", {QString()});
    user().choose("mnuDimensionRenameDimension");
    user().answerInputBox("MEASURES");
    user().answerMsgBox(ui::vbOK);
    press("Region", ui::vbRightButton);
    EXPECT_EQ(user().record().last().text, "'Measures' is a reserved name, please use another name.");
    EXPECT_EQ(region->name(), "Region");
    // An empty answer (or Cancel) changes nothing and says nothing.
    const int prompts = static_cast<int>(user().record().size());
    user().choose("mnuDimensionRenameDimension");
    user().cancelDialog();
    press("Region", ui::vbRightButton);
    EXPECT_EQ(user().record().size(), prompts + 2);  // the popup and the input box
    EXPECT_EQ(region->name(), "Region");
}

TEST_F(CommandsTest, ARenameChangesTheModelAndRedrawsEveryKey) {
    buildCube();
    showCube();
    // The rows depend on their order, because a key is a prefix (KD, KH or KL) followed by the
    // names on the path. After Region becomes "Area" and Geography "Places", the level City
    // renamed to "Town" has the key KL + Area + Places + Town.
    const struct {
        const char* node;
        const char* entry;
        const char* prompt;
        const char* title;
        const char* answer;
        const char* key;
    } cases[] = {
        {"Region", "mnuDimensionRenameDimension", "Enter Dimension Name", "Rename Dimension", "Area", "KDArea"},
        {"Geography", "mnuHierarchyRenameHierarchy", "Enter Hierarchy Name", "Rename Hierarchy", "Places", "KHAreaPlaces"},
        {"City", "mnuLevelRenameLevel", "Enter Level Name", "Rename Level", "Town", "KLAreaPlacesTown"},
    };
    for (const auto& c : cases) {
        events.clear();
        user().choose(QLatin1String(c.entry));
        user().answerInputBox(QLatin1String(c.answer));
        press(QLatin1String(c.node), ui::vbRightButton);
        const ui::Prompt& asked = user().record().last();
        EXPECT_EQ(asked.kind, ui::PromptKind::InputBox);
        EXPECT_EQ(asked.text, c.prompt);
        EXPECT_EQ(asked.title, c.title);
        // The input box starts with the current name, which is also the text of the pressed node.
        EXPECT_EQ(asked.defaultText, c.node);
        EXPECT_EQ(lateGet(control(), "selectedNode").toString(), c.answer);
        EXPECT_EQ(keyOf(QLatin1String(c.answer)), c.key);
        EXPECT_EQ(events.size(), 1) << "only the click of the press";
    }
    // Comparing pointers shows that the objects were renamed in place and not replaced by new
    // ones.
    EXPECT_EQ(cube->dimensionByName("Area"), region);
    EXPECT_EQ(region->hierarchyByName("Places"), geography);
    EXPECT_EQ(geography->levelByName("Town"), city);
    // Country was never renamed itself, yet its key carries the new names of its dimension and
    // hierarchy.
    EXPECT_EQ(keyOf("Country"), "KLAreaPlacesCountry");
    // The old name is free again: a new dimension "Region" gets its own keys.
    user().onModal("frmAddItem", [](ui::Form& f) {
        ui::testing::Simulator s(f);
        s.type("edtItemName", "Region");
        s.click("butOK");
        s.click("butClose");
    });
    ui::lateCall(control(), "newDimension");
    EXPECT_EQ(keyOf("Region"), "KDRegion");
    EXPECT_NE(cube->dimensionByName("Region"), nullptr);
}

// ----- hierarchy and level popups -----

TEST_F(CommandsTest, TheHierarchyAndLevelPopupsFollowTheDimension) {
    buildCube();
    // Product gets a hierarchy with two levels but no members. Its hierarchy and level popups
    // therefore disable Calculation Rules although other dimensions have members: here the members
    // of the own dimension decide, not those of the cube.
    auto extra = std::make_shared<Dimension>();  // a category dimension without members
    extra->setName(QStringLiteral("Product"));
    cube->addDimension(extra);
    auto lines = std::make_shared<Hierarchy>();
    lines->setName(QStringLiteral("Lines"));
    extra->addHierarchy(lines);
    auto family = std::make_shared<level>();
    family->setName(QStringLiteral("Family"));
    lines->addLevel(family);
    auto item = std::make_shared<level>();
    item->setName(QStringLiteral("Item"));
    // Added after Family, so Item is the lowest level. Delete is offered for the lowest level
    // only, and for the measures level not even then.
    lines->addLevel(item);
    // The cube's word replaces "Level" in the captions of both popups, as in "Add Tier" and
    // "Delete Tier".
    setKeyword(QStringLiteral("Level"), QStringLiteral("Tier"));
    showCube();
    const struct {
        const char* node;
        QStringList menu;
    } cases[] = {
        {"Geography", {"Rename Hierarchy", "(Delete Hierarchy)", "Add Tier", "Calculation Rules"}},
        {"Period", {"Rename Hierarchy", "(Delete Hierarchy)", "Add Tier", "Calculation Rules"}},
        {"Lines", {"Rename Hierarchy", "(Delete Hierarchy)", "Add Tier", "(Calculation Rules)"}},
        {"Country", {"Rename Tier", "(Delete Tier)", "Define Properties", "Calculation Rules"}},
        {"City", {"Rename Tier", "Delete Tier", "Define Properties", "Calculation Rules"}},
        {"Item", {"Rename Tier", "Delete Tier", "Define Properties", "(Calculation Rules)"}},
        {"MeasuresLevel", {"Rename Tier", "(Delete Tier)", "(Define Properties)", "Calculation Rules"}},
    };
    for (const auto& c : cases) {
        rightPress(QLatin1String(c.node), "");
        EXPECT_EQ(lastMenu(), c.menu) << c.node;
    }
    // The measures hierarchy: no level can be added; Define Attributes is never shown.
    user().dismissMenu();
    // The key is KH followed by the dimension's and the hierarchy's name, which are both
    // "Measures".
    sim().clickNode("trvCube", "KHMeasuresMeasures", ui::vbRightButton);
    EXPECT_EQ(lastMenu(), QStringList({"Rename Hierarchy", "(Delete Hierarchy)", "(Add Tier)", "Calculation Rules"}));
    EXPECT_FALSE(editor()->mnuHierarchyDefineAttr->enabled());
    EXPECT_TRUE(editor()->mnuLevelDefineAttr->visible() == false);
}

TEST_F(CommandsTest, LevelCommandsAskTheHostOrDeleteTheLowestLevel) {
    buildCube();
    showCube();
    rightPress("Quarter", "mnuLCalculationRules");
    rightPress("Period", "mnuHCalculationRules");
    // Each command's event precedes the click of its own press, for a level as for a hierarchy.
    EXPECT_EQ(events, QStringList({"calculationRules", "levelClicked:Quarter", "calculationRules", "hierarchyClicked:Period"}));

    events.clear();
    user().choose("mnuLevelDeleteLevel");
    user().answerMsgBox(ui::vbNo);
    press("Quarter", ui::vbRightButton);
    // Answering No leaves both Year and Quarter.
    EXPECT_EQ(period->levelCount(), 2);
    user().choose("mnuLevelDeleteLevel");
    user().answerMsgBox(ui::vbYes);
    press("Quarter", ui::vbRightButton);
    const ui::Prompt& asked = user().record().last();
    EXPECT_EQ(asked.text,
              "Deleting a level will delete all its members and any data associated to them. Really delete Level? Quarter");
    EXPECT_EQ(asked.title, "Warning");
    EXPECT_EQ(asked.style, kConfirm);
    EXPECT_EQ(period->levelCount(), 1);
    EXPECT_EQ(period->levelAt(1), year);
    // The single click belongs to the declined deletion. The confirmed one raises levelDeleted
    // with the level and its dimension, and no click follows, since the pressed node is gone.
    EXPECT_EQ(events, QStringList({"levelClicked:Quarter", "levelDeleted:Quarter,Time"}));
    EXPECT_EQ(lateGet(control(), "selectedType").toString(), "CUBE");
    // With the selection back on the cube, UP, DOWN and DELETE are off while PROPERTIES and
    // ACTIONS stay on.
    EXPECT_EQ(buttons(), "00011");
}

TEST_F(CommandsTest, AddLevelOpensTheDialogUnderTheHierarchy) {
    buildCube();
    showCube();
    // OK adds the level but leaves the dialog open for further items, so it has to be closed
    // separately.
    user().onModal("frmAddItem", [](ui::Form& f) {
        ui::testing::Simulator s(f);
        s.type("edtItemName", "District");
        s.click("butOK");
        s.click("butClose");
    });
    rightPress("Geography", "mnuHierarchyAddLevel");
    ASSERT_EQ(geography->levelCount(), 3);
    // Positions start at 1 and a new level goes to the end, below Country and City.
    EXPECT_EQ(geography->levelAt(3)->name(), "District");
    EXPECT_EQ(keyOf("District"), "KLRegionGeographyDistrict");
    EXPECT_EQ(node("District")->image(), 6);
    EXPECT_EQ(node("District")->parent(), node("Geography"));
    // The dialog runs inside the popup command, so levelAdded is raised before the click of the
    // press that opened the popup.
    EXPECT_EQ(events, QStringList({"levelAdded:District", "hierarchyClicked:Geography"}));
}

}  // namespace
}  // namespace vt::cubeedit::test
