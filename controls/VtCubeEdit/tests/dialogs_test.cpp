// The add dialog (dimensions with their forced types, levels, the refusals) and the cube name
// dialog's check.

#include "cube_edit_fixture.h"

#include "controls/VtCubeEdit/frm_add_item.h"
#include "controls/VtCubeEdit/frm_cube_name.h"
#include "ui/controls/lists.h"
#include "ui/latebound.h"
#include "ui/windows.h"
#include "ui/testing/desktop_double.h"

#include <functional>

namespace vt::cubeedit::test {
namespace {

// Drives the add dialog through the control's late-bound newDimension, the entry a host would
// call. The dialog is modal, so expectations on the form belong inside the steps, while those on
// the cube and the tree come after addDimensions returns.
class DialogsTest : public CubeEditTest {
protected:
    // Opens the add dialog for dimensions and runs the steps on it, then closes it.
    void addDimensions(const std::function<void(ui::testing::Simulator&, frmAddItem&)>& steps) {
        // The handler must be registered before newDimension is called, since that call shows the
        // dialog and the steps run inside it. The lambda holds steps by reference, so it must not
        // run after addDimensions has returned. The closing click sits here so that the steps need
        // not end the dialog themselves.
        user().onModal("frmAddItem", [&](ui::Form& f) {
            ui::testing::Simulator s(f);
            steps(s, static_cast<frmAddItem&>(f));
            s.click("butClose");
        });
        ui::lateCall(control(), "newDimension");
    }
    // Reads the entries in list order from index 0, so a comparison checks both which types are
    // offered and the order they stand in.
    static QStringList typeList(frmAddItem& f) {
        QStringList r;
        for (int i = 0; i < f.cmbDimType->listCount(); ++i) r << f.cmbDimType->list(i);
        return r;
    }
};

// Adds three dimensions in one session of the dialog. Each OK stores one and sets the form up
// again from what the cube then holds: while the measures or the time dimension is missing, its
// type is preselected and the list is locked; after that the choice is open.
TEST_F(DialogsTest, AnEmptyCubeGetsItsMeasuresThenATimeDimensionThenAFreeChoice) {
    showCube();
    addDimensions([&](ui::testing::Simulator& s, frmAddItem& f) {
        EXPECT_EQ(f.caption(), "Add Dimension to Sales");
        EXPECT_EQ(f.lblItemName->caption(), "Dimension Name");
        EXPECT_FALSE(f.lblOther->visible());
        EXPECT_EQ(typeList(f), QStringList({"Category", "Measure", "Time", "Acting Measure"}));
        EXPECT_EQ(f.cmbDimType->text(), "Measure");
        EXPECT_EQ(f.edtItemName->text(), "Measures");
        EXPECT_FALSE(f.edtItemName->enabled());
        EXPECT_FALSE(f.cmbDimType->enabled());
        EXPECT_EQ(f.lblDim->caption(), "Every cube must have a measures dimension. The name is always fixed.");
        s.click("butOK");
        // The Measure entry disappears once the cube has its measures dimension, so a second one
        // cannot be picked. Time stays in the list, because a cube may have several.
        EXPECT_EQ(typeList(f), QStringList({"Category", "Time", "Acting Measure"}));
        EXPECT_EQ(f.cmbDimType->text(), "Time");
        EXPECT_EQ(f.edtItemName->text(), "Time");
        EXPECT_TRUE(f.edtItemName->enabled());
        EXPECT_FALSE(f.cmbDimType->enabled());
        EXPECT_EQ(f.lblDim->caption(), "Every cube must have at least one time dimension. Names are user defined.");
        s.click("butOK");
        EXPECT_EQ(f.cmbDimType->text(), "Category");
        EXPECT_EQ(f.edtItemName->text(), "");
        EXPECT_TRUE(f.edtItemName->enabled());
        EXPECT_TRUE(f.cmbDimType->enabled());
        // Acting Measure is not a stored dimension type: the checks below find an ordinary
        // category dimension with actingAsMeasures set.
        s.pick("cmbDimType", "Acting Measure");
        s.type("edtItemName", "Accounts");
        s.click("butOK");
        EXPECT_EQ(f.edtItemName->selLength(), 0);  // emptied, ready for the next name
    });
    ASSERT_EQ(cube->dimensionCount(), 3);
    EXPECT_EQ(cube->dimensionAt(1)->dimensionType(), DIMENSION_TYPE_MEASURES);
    EXPECT_EQ(cube->dimensionAt(2)->dimensionType(), DIMENSION_TYPE_TIME);
    const DimensionRef accounts = cube->dimensionByName("Accounts");
    EXPECT_EQ(accounts->dimensionType(), DIMENSION_TYPE_CATEGORY);
    EXPECT_TRUE(accounts->actingAsMeasures());
    // A new dimension arrives with one hierarchy and one level under default names, so it has a
    // complete path at once.
    EXPECT_EQ(accounts->hierarchyAt(1)->name(), "Hierarchy1");
    EXPECT_EQ(accounts->hierarchyAt(1)->levelAt(1)->name(), "Level1");
    EXPECT_EQ(treeLines(), QStringList({"Sales", "  Measures", "    Hierarchy1", "      Level1", "  Time", "    Hierarchy1",
                                        "      Level1", "  Accounts", "    Hierarchy1", "      Level1"}));
    // A key joins a prefix for the kind of node to the names on its path, without separators: KL,
    // Accounts, Hierarchy1 and Level1 give KLAccountsHierarchy1Level1. This tells apart the three
    // nodes that all show the text Level1.
    EXPECT_EQ(keyOf("Accounts"), "KDAccounts");
    EXPECT_EQ(node("Accounts")->child()->key(), "KHAccountsHierarchy1");
    EXPECT_EQ(node("Accounts")->child()->child()->key(), "KLAccountsHierarchy1Level1");
    EXPECT_EQ(node("Accounts")->child()->child()->image(), 4);
    EXPECT_TRUE(node("Accounts")->expanded());
    EXPECT_EQ(events.mid(0, 3), QStringList({"dimensionAdded:Measures", "hierarchyAdded:Hierarchy1", "levelAdded:Level1"}));
    // Each of the three dimensions raises one event for itself, one for its hierarchy and one for
    // its level: 3 x 3 = 9.
    EXPECT_EQ(events.size(), 9);
    // Acting as measures moves to the newest such dimension.
    addDimensions([&](ui::testing::Simulator& s, frmAddItem&) {
        s.pick("cmbDimType", "Acting Measure");
        s.type("edtItemName", "Ratios");
        s.click("butOK");
    });
    // The reference was fetched before Ratios existed, so this shows that adding Ratios cleared
    // the flag on the dimension already in the cube.
    EXPECT_FALSE(accounts->actingAsMeasures());
    EXPECT_TRUE(cube->dimensionByName("Ratios")->actingAsMeasures());
}

// The forced choice depends on whether a measures dimension exists, not on how many dimensions
// there are, so Product alone does not satisfy it. The steps never click OK; they only look at the
// state the dialog opens in.
TEST_F(DialogsTest, ACubeWhoseOnlyDimensionIsNotTheMeasuresStillGetsThemFirst) {
    auto product = std::make_shared<Dimension>();
    product->setName(QStringLiteral("Product"));
    cube->addDimension(product);
    showCube();
    addDimensions([&](ui::testing::Simulator&, frmAddItem& f) {
        EXPECT_EQ(f.cmbDimType->text(), "Measure");
        EXPECT_EQ(f.edtItemName->text(), "Measures");
        EXPECT_FALSE(f.edtItemName->enabled());
    });
}

TEST_F(DialogsTest, RefusedNamesLeaveTheModelAsItWas) {
    buildCube();
    showCube();
    // A null message stands for the forbidden-character text, which the loop builds. The first two
    // cases show that the search for a clash covers levels as well as dimensions and ignores case:
    // measures collides with Measures. The message gives the path to the item that holds the name.
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"Year", "Name Year already used in DIMENSION:Time-HIERARCHY:Period-LEVEL:Year"},
        {"measures", "Name measures already used in DIMENSION:Measures"},
        {"Sales\"", nullptr},
        {"a\u00A6b", nullptr},
    };
    addDimensions([&](ui::testing::Simulator& s, frmAddItem& f) {
        for (const auto& c : cases) {
            s.type("edtItemName", QString::fromUtf8(c.name));
            // The answer is queued before the click, because the message box opens and needs its
            // reply while the click is still being handled.
            user().answerMsgBox(ui::vbOK);
            s.click("butOK");
            const ui::Prompt& msg = user().record().last();
            EXPECT_EQ(msg.text, c.message ? QString::fromLatin1(c.message)
                                          : QStringLiteral("The name must not contain any of the following characters\r\n") +
                                                forbiddenNameCharacters())
                << c.name;
            EXPECT_EQ(msg.title, "Error");
            EXPECT_EQ(msg.style, kWarning);
            // A refused dimension name is emptied from the box, so the next case types into an
            // empty field.
            EXPECT_EQ(f.edtItemName->text(), "") << c.name;
        }
        // The vertical line is allowed.
        s.type("edtItemName", "Left|Right");
        s.click("butOK");
    });
    EXPECT_EQ(forbiddenNameCharacters().size(), 25);
    // Of the five names typed only the last is stored: three dimensions from buildCube plus
    // Left|Right make four.
    EXPECT_EQ(cube->dimensionCount(), 4);
    EXPECT_NE(cube->dimensionByName("Left|Right"), nullptr);
}

TEST_F(DialogsTest, MeasuresIsReservedForTheMeasuresDimension) {
    buildCube();
    // Renaming both the dimension and its hierarchy frees the word Measures in the cube. The
    // search for a clash then finds nothing, and only the rule on the reserved name can refuse it.
    measures->setName(QStringLiteral("Values"));
    measures->hierarchyAt(1)->setName(QStringLiteral("Values"));
    showCube();
    addDimensions([&](ui::testing::Simulator& s, frmAddItem& f) {
        // The measures dimension is recognised by its type and not its name: Measure is missing
        // from the list although the dimension is now called Values.
        EXPECT_EQ(typeList(f), QStringList({"Category", "Time", "Acting Measure"}));
        s.type("edtItemName", "measures");
        user().answerMsgBox(ui::vbOK);
        s.click("butOK");
        EXPECT_EQ(user().record().last().text, "'Measures' is a reserved name, please use another name.");
        EXPECT_EQ(f.edtItemName->text(), "");
    });
    EXPECT_EQ(cube->dimensionCount(), 3);
    // An empty name adds nothing and says nothing.
    const int prompts = static_cast<int>(user().record().size());
    addDimensions([&](ui::testing::Simulator& s, frmAddItem&) { s.click("butOK"); });
    EXPECT_EQ(user().record().size(), prompts + 1);  // the dialog itself
    EXPECT_EQ(cube->dimensionCount(), 3);
}

TEST_F(DialogsTest, LevelsAreAddedBelowTheLowestAndStayReadyForTheNext) {
    buildCube();
    // A member whose name differs from its caption: the cube-wide check sees only the caption.
    const MemberRef france = country->memberAt(1);
    france->setCaption(QStringLiteral("France"));
    france->setName(QStringLiteral("FR"));
    showCube();
    // Pins the pointer before the right press that records it. At 15 twips to the pixel, 100 and
    // 200 become the 1500 and 3000 that the dialog takes as its position.
    ui::setCursorPosForTests(QPoint(100, 200));
    user().onModal("frmAddItem", [&](ui::Form& form) {
        auto& f = static_cast<frmAddItem&>(form);
        ui::testing::Simulator s(f);
        EXPECT_EQ(f.caption(), "Add Level under Geography");
        EXPECT_EQ(f.lblItemName->caption(), "Level Name");
        EXPECT_FALSE(f.cmbDimType->visible());
        EXPECT_TRUE(f.lblOther->visible());
        EXPECT_EQ(f.imgHelp->top(), 600);
        EXPECT_EQ(f.left(), 1500);  // where the right press was
        EXPECT_EQ(f.top(), 3000);
        EXPECT_TRUE(ui::isTopmost(f.hWnd()));
        s.type("edtItemName", "Street");
        s.click("butOK");
        // Unlike a dimension name, an accepted level name stays in the box with its whole text
        // selected, six characters for Street, so typing the next one replaces it.
        EXPECT_EQ(f.edtItemName->text(), "Street");
        EXPECT_EQ(f.edtItemName->selLength(), 6);
        retype(s, "edtItemName", "FR");
        user().answerMsgBox(ui::vbOK);
        s.click("butOK");
        EXPECT_EQ(user().record().last().text, "The level name is already used as a member name");
        EXPECT_EQ(user().record().last().style, kWarning);
        // A refused level name also stays in the box for correction, where a refused dimension
        // name is emptied.
        EXPECT_EQ(f.edtItemName->text(), "FR");
        s.pressEscape("edtItemName");
    });
    // The menu choice is armed before the press, because the popup opens and takes its answer
    // inside that call.
    user().choose("mnuHierarchyAddLevel");
    press("Geography", ui::vbRightButton);
    ui::clearCursorPosForTests();
    // The pointer override is already cleared at this point, because a failing ASSERT leaves the
    // test and would carry it into later ones. Country, City and Street make three levels; FR was
    // never stored.
    ASSERT_EQ(geography->levelCount(), 3);
    EXPECT_EQ(geography->levelAt(3)->name(), "Street");
    EXPECT_EQ(keyOf("Street"), "KLRegionGeographyStreet");
    EXPECT_FALSE(ui::forms(deliverable()).get<frmAddItem>().isLoaded());
}

TEST_F(DialogsTest, ThirteenLevelsShowTheLastPicture) {
    auto d = std::make_shared<Dimension>();
    d->setName(QStringLiteral("Deep"));
    cube->addDimension(d);
    auto h = std::make_shared<Hierarchy>();
    h->setName(QStringLiteral("H"));
    d->addHierarchy(h);
    for (int i = 1; i <= 11; ++i) {
        auto l = std::make_shared<level>();
        l->setName(QStringLiteral("L%1").arg(i));
        h->addLevel(l);
    }
    showCube();
    press("H");
    user().onModal("frmAddItem", [&](ui::Form& f) {
        ui::testing::Simulator s(f);
        s.type("edtItemName", "L12");
        s.click("butOK");
        retype(s, "edtItemName", "L13");
        s.click("butOK");
        s.close();
    });
    user().choose("mnuHierarchyAddLevel");
    press("H", ui::vbRightButton);
    EXPECT_EQ(h->levelCount(), 13);
    // A level at depth n shows picture 3 + n up to 15: L12 gets 15, and L13, which would need 16,
    // shares it.
    EXPECT_EQ(node("L12")->image(), 15);
    EXPECT_EQ(node("L13")->image(), 15);
}

// ----- the cube name dialog -----

TEST_F(DialogsTest, TheCubeNameCheckRefusesLongReservedAndForbiddenNames) {
    auto& f = ui::forms(deliverable()).get<frmCubeName>();
    const QString forbidden = QStringLiteral("The cube name must not contain any of the following characters\r\n") +
                              forbiddenNameCharacters();
    // Length is tested first: the 25 dots are forbidden characters too, yet they get the length
    // message, while 24 letters pass. The reserved word is compared as a whole and without case,
    // so UnTitled is refused and Untitled Budget passes. A tab has a message of its own, and an
    // empty name is accepted.
    const struct {
        QString name;
        QString message;  // empty: accepted
    } cases[] = {
        {QString(24, QLatin1Char('a')), {}},
        {QString(25, QLatin1Char('.')), "The cube name must be shorter that 24 characters."},
        {"untitled", "Please give this cube a meaningful name"},
        {"UnTitled", "Please give this cube a meaningful name"},
        {"Untitled Budget", {}},
        {"Left|Right", {}},
        {QStringLiteral("a") + QChar(0x00A6), forbidden},
        {"a[b", forbidden},
        {"a.b", forbidden},
        {"a\"b", forbidden},
        {"a\tb", "The cube name must not contain control characters."},
        {"", {}},
    };
    for (const auto& c : cases) {
        const int prompts = static_cast<int>(user().record().size());
        // An answer is queued only where a message is expected, so none is left over for a later
        // case.
        if (!c.message.isEmpty()) user().answerMsgBox(ui::vbOK);
        const bool accepted = f.validateCubeName(c.name);
        EXPECT_EQ(accepted, c.message.isEmpty()) << c.name.toStdString();
        if (!accepted) {
            // This must hold before last() is read, or the checks below could look at the prompt
            // of an earlier case.
            ASSERT_EQ(user().record().size(), prompts + 1);
            EXPECT_EQ(user().record().last().text, c.message);
            EXPECT_EQ(user().record().last().title, "Error");
            EXPECT_EQ(user().record().last().style, kWarning);
        }
    }
    // The check was called directly on a form that was never run as a dialog, so no closing step
    // unloads it and the test does so itself.
    f.unload();
}

TEST_F(DialogsTest, TheCubeNameDialogStaysOpenUntilTheNameIsAccepted) {
    buildCube();
    showCube();
    user().onModal("frmCubeName", [&](ui::Form& form) {
        auto& f = static_cast<frmCubeName&>(form);
        ui::testing::Simulator s(f);
        EXPECT_EQ(f.caption(), "New Cube");
        EXPECT_EQ(f.edtCubeName->text(), "Sales");
        // All five characters of Sales are selected, so the typing below replaces the old name
        // instead of adding to it.
        EXPECT_EQ(f.edtCubeName->selLength(), 5);
        EXPECT_TRUE(ui::isTopmost(f.hWnd()));
        s.type("edtCubeName", "Untitled");
        user().answerMsgBox(ui::vbOK);
        s.pressEnter("edtCubeName");
        // Enter acts as OK here. The refusal leaves both the form and the typed name in place,
        // which is why the next name goes in through retype.
        EXPECT_TRUE(f.visible());
        EXPECT_EQ(f.edtCubeName->text(), "Untitled");
        retype(s, "edtCubeName", "Forecast");
        s.pressEnter("edtCubeName");
    });
    user().choose("mnuCubeRenameCube");
    // Everything happens inside this one call: the popup opens, the armed command runs, and the
    // dialog handler types the names. Both must therefore be registered beforehand.
    press("Sales", ui::vbRightButton);
    EXPECT_EQ(cube->name(), "Forecast");
    EXPECT_FALSE(ui::forms(deliverable()).get<frmCubeName>().isLoaded());
}

}  // namespace
}  // namespace vt::cubeedit::test
