// The grid of the member property editor: what it shows for a level, typing values into it,
// adding properties through the new-property dialog and deleting them.

#include "property_edit_fixture.h"

#include "ui/latebound.h"
#include "ui/screen.h"

namespace vt::propertyedit::test {
namespace {

using ui::lateGet;

// Message styles of the editor.
constexpr int kPlain = 69632;    // OK, no icon
constexpr int kConfirm = 69636;  // Yes and No, no icon

class GridTest : public PropertyEditTest {};

// ----- drawing -----

TEST_F(GridTest, TheGridShowsAMemberARowAndAPropertyAColumn) {
    // Before the host hands a level over, the designed empty grid.
    EXPECT_EQ(grid()->rows(), 2);
    EXPECT_EQ(grid()->cols(), 2);
    spain->setPropertyValue(QStringLiteral("Currency"), QStringLiteral("Peseta, then the euro"));  // 21 characters
    showLevel(country);
    EXPECT_EQ(gridLines(), QStringList({"|Capital|Currency", "France|Paris|EUR", "Spain|Madrid|Peseta, then the euro"}));
    EXPECT_EQ(grid()->fixedRows(), 1);
    EXPECT_EQ(grid()->fixedCols(), 1);
    EXPECT_EQ(grid()->row(), 1);
    EXPECT_EQ(grid()->col(), 1);
    // Columns as wide as their widest text in the grid's font, never below 1000 twips.
    const int currencyWidth = ui::textPixelWidth(grid()->widget(), QStringLiteral("Peseta, then the euro")) * 15;
    ASSERT_GT(currencyWidth, 1000);
    EXPECT_EQ(grid()->colWidth(0), 1000);
    EXPECT_EQ(grid()->colWidth(1), 1000);
    EXPECT_EQ(grid()->colWidth(2), currencyWidth);
    EXPECT_EQ(lateGet(control(), "theLevel").objectAs<level>(), country);
    EXPECT_TRUE(lateGet(control(), "enabled").toBool());
}

TEST_F(GridTest, TheGridFollowsTheShapeOfTheLevel) {
    auto empty = std::make_shared<level>();  // properties, no members
    empty->setName(QStringLiteral("Street"));
    geography->addLevel(empty);
    addProperty(empty, QStringLiteral("Width"));
    const struct {
        LevelRef lev;
        QStringList lines;
        int fixedRows;
        bool enabled;
    } cases[] = {
        {country, {"|Capital|Currency", "France|Paris|EUR", "Spain|Madrid|"}, 1, true},
        {city, {}, 0, true},            // members without properties: no rows, no columns
        {empty, {"|Width"}, 0, true},  // properties without members: the header alone
        {nullptr, {}, 0, false},        // nothing: the editor is switched off
    };
    for (const auto& c : cases) {
        showLevel(c.lev);
        const QString name = c.lev ? c.lev->name() : QStringLiteral("nothing");
        if (c.lev) {
            EXPECT_EQ(gridLines(), c.lines) << name.toStdString();
            EXPECT_EQ(grid()->fixedRows(), c.fixedRows) << name.toStdString();
        }
        EXPECT_EQ(lateGet(control(), "enabled").toBool(), c.enabled) << name.toStdString();
        EXPECT_EQ(grid()->visible(), c.enabled) << name.toStdString();
        EXPECT_EQ(grid()->enabled(), c.enabled) << name.toStdString();
        EXPECT_EQ(editor()->butAdd->enabled(), c.enabled) << name.toStdString();
        EXPECT_EQ(editor()->butDelete->enabled(), c.enabled) << name.toStdString();
    }
    // The host switches a shown level's editor off and on again.
    showLevel(country);
    ui::lateLet(control(), "enabled", false);
    EXPECT_FALSE(grid()->visible());
    EXPECT_FALSE(editor()->butAdd->enabled());
    ui::lateLet(control(), "enabled", true);
    EXPECT_TRUE(grid()->visible());
    EXPECT_TRUE(editor()->butDelete->enabled());
}

TEST_F(GridTest, TheGridAndButtonsFollowTheControlsSize) {
    editor()->setWidth(7000);
    editor()->setHeight(4000);
    EXPECT_EQ(grid()->width(), 7000);
    EXPECT_EQ(grid()->height(), 3520);
    EXPECT_EQ(editor()->butAdd->top(), 3625);
    EXPECT_EQ(editor()->butDelete->top(), 3625);
    EXPECT_EQ(editor()->butDelete->left(), 1440);
}

// ----- typing -----

TEST_F(GridTest, TypingAppendsToTheCellAndTheMembersValue) {
    showLevel(country);
    goTo(2, 2);
    typeInGrid(QStringLiteral("EUR"));
    EXPECT_EQ(grid()->textMatrix(2, 2), "EUR");
    EXPECT_EQ(spain->getPropertyValue(QStringLiteral("Currency")), "EUR");
    keyInGrid(ui::vbKeyBack);
    EXPECT_EQ(grid()->textMatrix(2, 2), "EU");
    EXPECT_EQ(spain->getPropertyValue(QStringLiteral("Currency")), "EU");
    // Control characters other than Backspace and Enter are not typed: Escape, Ctrl+V.
    keyInGrid(ui::vbKeyEscape);
    keyInGrid('V', ui::vbCtrlMask);
    EXPECT_EQ(spain->getPropertyValue(QStringLiteral("Currency")), "EU");
    // Backspace empties the value and then does nothing more.
    keyInGrid(ui::vbKeyBack);
    keyInGrid(ui::vbKeyBack);
    keyInGrid(ui::vbKeyBack);
    EXPECT_EQ(grid()->textMatrix(2, 2), "");
    EXPECT_EQ(spain->getPropertyValue(QStringLiteral("Currency")), "");
    // The other cells and members are untouched.
    EXPECT_EQ(gridLines(), QStringList({"|Capital|Currency", "France|Paris|EUR", "Spain|Madrid|"}));
    EXPECT_EQ(france->getPropertyValue(QStringLiteral("Currency")), "EUR");
}

TEST_F(GridTest, EnterGoesDownTheColumnThenOnToTheNext) {
    showLevel(country);
    const struct {
        int row, col, toRow, toCol;
    } cases[] = {
        {1, 1, 2, 1},  // down
        {2, 1, 1, 2},  // the last row: the top of the next column
        {2, 2, 2, 2},  // the last cell: stays
    };
    for (const auto& c : cases) {
        goTo(c.row, c.col);
        keyInGrid(ui::vbKeyReturn);
        EXPECT_EQ(grid()->row(), c.toRow) << c.row << "," << c.col;
        EXPECT_EQ(grid()->col(), c.toCol) << c.row << "," << c.col;
    }
    EXPECT_EQ(france->getPropertyValue(QStringLiteral("Capital")), "Paris");
}

TEST_F(GridTest, ACellReachesTheMemberOfItsRowEvenWhenCaptionsAreEqual) {
    addProperty(city, QStringLiteral("Postcode"));
    const MemberRef paris = city->memberAt(1);
    const MemberRef lyon = city->memberAt(2);
    lyon->setCaption(QStringLiteral("Paris"));
    showLevel(city);
    EXPECT_EQ(gridLines(), QStringList({"|Postcode", "Paris|", "Paris|"}));
    goTo(2, 1);
    typeInGrid(QStringLiteral("69"));
    EXPECT_EQ(lyon->getPropertyValue(QStringLiteral("Postcode")), "69");
    EXPECT_EQ(paris->getPropertyValue(QStringLiteral("Postcode")), "");
}

TEST_F(GridTest, WithoutMembersTypingDoesNothing) {
    auto empty = std::make_shared<level>();
    empty->setName(QStringLiteral("Street"));
    geography->addLevel(empty);
    addProperty(empty, QStringLiteral("Width"));
    showLevel(empty);
    typeInGrid(QStringLiteral("12"));
    keyInGrid(ui::vbKeyBack);
    EXPECT_EQ(gridLines(), QStringList({"|Width"}));
}

// ----- adding -----

TEST_F(GridTest, AddPropertyAddsAColumnAndStaysOpenForTheNext) {
    showLevel(country);
    sim().click("butAdd");
    ui::Form& dlg = dialog();
    ASSERT_TRUE(dlg.visible());
    EXPECT_EQ(dlg.caption(), "New Property");
    ui::testing::Simulator s(dlg);
    EXPECT_EQ(s.as<ui::Label>("lblInput")->caption(), "Property Name");
    EXPECT_EQ(s.as<ui::Label>("lblInfo")->caption(), "Add A New Property");
    EXPECT_EQ(s.as<ui::TextBox>("txtInput")->text(), "New Property");

    enterName(QStringLiteral("Population"));
    ASSERT_EQ(country->propertyCount(), 3);
    EXPECT_EQ(gridLines().first(), "|Capital|Currency|Population");
    EXPECT_EQ(events, QStringList({"propertyAdded:Population"}));
    EXPECT_TRUE(dlg.visible());
    // A name the model cleans keeps the typed text as its caption.
    enterName(QStringLiteral("Area (km2)"));
    ASSERT_EQ(country->propertyCount(), 4);
    EXPECT_EQ(country->propertyAt(4)->caption(), "Area (km2)");
    EXPECT_EQ(gridLines().first(), "|Capital|Currency|Population|Area (km2)");
    // The new column takes values like the others; the dialog, centred on the editor, is dragged
    // aside off the cell first.
    s.moveTo(host().left() + host().width(), host().top());
    goTo(1, 4);
    typeInGrid(QStringLiteral("551"));
    EXPECT_EQ(france->getPropertyValue(country->propertyAt(4)->name()), "551");

    s.click("butClose");
    EXPECT_FALSE(dlg.isLoaded());
    EXPECT_EQ(events, QStringList({"propertyAdded:Population", "propertyAdded:Area (km2)"}));
}

TEST_F(GridTest, TheFirstPropertyOfALevelShowsItsMembers) {
    showLevel(city);
    EXPECT_EQ(grid()->cols(), 0);
    sim().click("butAdd");
    enterName(QStringLiteral("Postcode"));
    EXPECT_EQ(gridLines(), QStringList({"|Postcode", "Paris|", "Lyon|"}));
    EXPECT_EQ(grid()->colWidth(1), 1000);
    EXPECT_EQ(events, QStringList({"propertyAdded:Postcode"}));
}

TEST_F(GridTest, ANameInUseOrEmptyAddsNothing) {
    addProperty(city, QStringLiteral("Postcode"));
    addProperty(country, QStringLiteral("Area_km"));
    showLevel(country);
    sim().click("butAdd");
    const struct {
        const char* typed;
        bool told;
    } cases[] = {
        {"Capital", true},   // on the level
        {"CAPITAL", true},   // in other letters
        {"Postcode", true},  // on another level of the hierarchy
        {"Area-km", true},   // the name the model would store is taken
        {"", false},         // nothing typed
    };
    for (const auto& c : cases) {
        const int prompts = static_cast<int>(user().record().size());
        if (c.told) user().answerMsgBox(ui::vbOK);
        enterName(QLatin1String(c.typed));
        if (c.told) {
            ASSERT_EQ(user().record().size(), prompts + 1) << c.typed;
            const ui::Prompt& msg = user().record().last();
            EXPECT_EQ(msg.text, QLatin1String(c.typed) + QStringLiteral(" already exists as a property"));
            EXPECT_EQ(msg.title, "Error");
            EXPECT_EQ(msg.style, kPlain);
        } else {
            EXPECT_EQ(user().record().size(), prompts) << "nothing said";
        }
        EXPECT_EQ(country->propertyCount(), 3) << c.typed;
    }
    EXPECT_EQ(city->propertyCount(), 1);
    EXPECT_EQ(gridLines().first(), "|Capital|Currency|Area_km");
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(dialog().visible());
}

// ----- deleting -----

TEST_F(GridTest, DeleteAsksAndRemovesTheColumnsPropertyWithItsValues) {
    showLevel(country);
    goTo(2, 1);
    user().answerMsgBox(ui::vbNo);
    sim().click("butDelete");
    const ui::Prompt& asked = user().record().last();
    EXPECT_EQ(asked.text, "Really delete property Capital?");
    EXPECT_EQ(asked.title, "Warning");
    EXPECT_EQ(asked.style, kConfirm);
    EXPECT_EQ(country->propertyCount(), 2);
    EXPECT_EQ(grid()->row(), 2);  // the current row is restored after reading the header
    EXPECT_TRUE(events.isEmpty());

    user().answerMsgBox(ui::vbYes);
    sim().click("butDelete");
    ASSERT_EQ(country->propertyCount(), 1);
    EXPECT_EQ(country->propertyByName(QStringLiteral("Capital")), nullptr);
    EXPECT_EQ(france->getPropertyValue(QStringLiteral("Capital")), "");
    EXPECT_EQ(france->getPropertyValue(QStringLiteral("Currency")), "EUR");
    EXPECT_EQ(gridLines(), QStringList({"|Currency", "France|EUR", "Spain|"}));
    EXPECT_EQ(events, QStringList({"propertyDeleted"}));
}

TEST_F(GridTest, DeleteNeedsAColumnButNotAMember) {
    // A level without properties: nothing to delete, nothing asked.
    showLevel(city);
    const int prompts = static_cast<int>(user().record().size());
    sim().click("butDelete");
    EXPECT_EQ(user().record().size(), prompts);
    // A level with properties and no members: the current column goes.
    auto empty = std::make_shared<level>();
    empty->setName(QStringLiteral("Street"));
    geography->addLevel(empty);
    addProperty(empty, QStringLiteral("Width"));
    addProperty(empty, QStringLiteral("Surface"));
    showLevel(empty);
    goTo(0, 2);  // the header is the grid's only row: a click on "Surface"
    EXPECT_EQ(grid()->col(), 2);
    user().answerMsgBox(ui::vbYes);
    sim().click("butDelete");
    EXPECT_EQ(user().record().last().text, "Really delete property Surface?");
    EXPECT_EQ(gridLines(), QStringList({"|Width"}));
    EXPECT_EQ(events, QStringList({"propertyDeleted"}));
}

}  // namespace
}  // namespace vt::propertyedit::test
