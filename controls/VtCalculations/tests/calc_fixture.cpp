/*
 * Builds a small sales cube and runs the calculations control against it as a host program and a
 * user would. The control is created by its program id and reached by late-bound properties and
 * events, so the tests go through its public surface. SetUp fills the cube, shows the host form
 * and collects each wizardResult event in a shared list. A test then starts a page with open or
 * edit, works the controls, and ends with finish or expectRefusal, which compare that list before
 * and after the click on Finish.
 */
#include "calc_fixture.h"

#include "ui/factory.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"

namespace vt::calculations::test {

void frmCalcHost::build() {
    setCaption(QStringLiteral("Calculations"));
    resizeClient(7900, 5400);
    VmCalculationsCtrl1 = ui::createControl(*this, kProgId, QStringLiteral("VmCalculationsCtrl1"), {0, 0, 7815, 5295});
}

void frmCalculations::build() {
    setCaption(QStringLiteral("Calculations"));
    resizeClient(7900, 5400);
    VmCalculationsCtrl1 = ui::createControl(*this, kProgId, QStringLiteral("VmCalculationsCtrl1"), {0, 0, 7815, 5295});
    // Closes the form on any result, whatever arguments the event carries.
    ui::lateConnectId(VmCalculationsCtrl1, kEventWizardResult, [this](QList<Variant>&) { unload(); });
}

// The pages read the selected member and the cube while they are set up, so both go in before the
// calculation type. A cell to edit is passed last, and only if there is one.
void frmCalculations::Form_Activate() {
    ui::lateLetId(VmCalculationsCtrl1, kDispSelMember, popupMember ? Variant(popupMember) : Variant::nothing());
    ui::lateLetId(VmCalculationsCtrl1, kDispTheCube, popupCube ? Variant(popupCube) : Variant::nothing());
    ui::lateLetId(VmCalculationsCtrl1, kDispCalcType, calctype);
    if (ruleToEdit) ui::lateLetId(VmCalculationsCtrl1, kDispEditCell, Variant(ruleToEdit));
}

// Gives five measures, two years of four quarters with three months each (8 quarters, 24 months),
// two scenarios, and a product dimension with two hierarchies.
void CalcTest::buildSalesCube() {
    cube->setName(QStringLiteral("Sales"));
    measures = addDimension(QStringLiteral("Measures"), DIMENSION_TYPE_MEASURES);
    const LevelRef measureLevel = addLevel(addHierarchy(measures, QStringLiteral("Measures")), QStringLiteral("MeasuresLevel"));
    sales = addTop(measureLevel, QStringLiteral("Sales"));
    cost = addTop(measureLevel, QStringLiteral("Cost"));
    opening = addTop(measureLevel, QStringLiteral("Opening"));
    closing = addTop(measureLevel, QStringLiteral("Closing"));
    result = addTop(measureLevel, QStringLiteral("Result"));

    time = addDimension(QStringLiteral("Time"), DIMENSION_TYPE_TIME);
    calendar = addHierarchy(time, QStringLiteral("Calendar"));
    yearLevel = addLevel(calendar, QStringLiteral("Year"));
    quarterLevel = addLevel(calendar, QStringLiteral("Quarter"));
    monthLevel = addLevel(calendar, QStringLiteral("Month"));
    // The time series formula works from the level types, so names alone would not be enough.
    yearLevel->setLevelType(LEVEL_TYPE_YEAR);
    quarterLevel->setLevelType(LEVEL_TYPE_QUARTER);
    monthLevel->setLevelType(LEVEL_TYPE_MONTH);
    for (int y = 0; y < 2; ++y) {
        const MemberRef year = addTop(yearLevel, QString::number(2000 + y));
        for (int q = 1; q <= 4; ++q) {
            // The longer text carries the year, while "Q1" occurs under both years.
            const MemberRef quarter = addChild(year, QStringLiteral("Q%1 %2").arg(q).arg(2000 + y), QStringLiteral("Q%1").arg(q));
            // Months are numbered through the year: quarter 3, month 2 gives (3 - 1) * 3 + 2 = 8,
            // so "M8 2000".
            for (int m = 1; m <= 3; ++m) addChild(quarter, QStringLiteral("M%1 %2").arg((q - 1) * 3 + m).arg(2000 + y));
        }
    }

    scenario = addDimension(QStringLiteral("Scenario"));
    const LevelRef kinds = addLevel(addHierarchy(scenario, QStringLiteral("Scenario")), QStringLiteral("Kind"));
    actual = addTop(kinds, QStringLiteral("Actual"));
    budget = addTop(kinds, QStringLiteral("Budget"));

    product = addDimension(QStringLiteral("Product"));
    catalog = addHierarchy(product, QStringLiteral("Catalog"));
    const LevelRef category = addLevel(catalog, QStringLiteral("Category"));
    addLevel(catalog, QStringLiteral("Item"));
    fruit = addTop(category, QStringLiteral("Fruit"));
    // The two texts differ, so a result shows which of them was used.
    apples = addChild(fruit, QStringLiteral("Apples"), QStringLiteral("Green apples"));
    pears = addChild(fruit, QStringLiteral("Pears"));
    brand = addHierarchy(product, QStringLiteral("Brand"));
    cola = addTop(addLevel(brand, QStringLiteral("Brand")), QStringLiteral("Cola"));
}

void CalcTest::SetUp() {
    ModelTest::SetUp();
    // The controls are registered before the host is shown, because the host creates its control
    // by program id. The event is connected last, when the control exists.
    registerControls();
    buildSalesCube();
    host().show();
    ui::lateConnect(control(), QStringLiteral("wizardResult"), [this](QList<Variant>& a) {
        // The second argument may hold no object; the result is then recorded with a null cell.
        results.append({a[0].toBool(), a[1].isObject() ? a[1].objectAs<CalculatedCell>() : nullptr});
    });
}

void CalcTest::TearDown() {
    // Forms are unloaded while the cube and the rest of the model fixture still exist, so the base
    // class is torn down last.
    forms.unloadAll();
    for (ui::Form* f : ui::forms(deliverable()).forms())
        if (f->isLoaded()) f->unload();
    ModelTest::TearDown();
}

// A null member is passed as Nothing, which lets a test open a page without a selection.
void CalcTest::open(int page, const MemberRef& member) {
    ui::lateSet(control(), QStringLiteral("selMember"), member ? Variant(member) : Variant::nothing());
    ui::lateSet(control(), QStringLiteral("theCube"), Variant(cube));
    ui::lateLet(control(), QStringLiteral("calcType"), int16_t(page));
}

void CalcTest::edit(const CalculatedCellRef& cell) {
    ui::lateSet(control(), QStringLiteral("theCube"), Variant(cube));
    ui::lateSet(control(), QStringLiteral("editCell"), Variant(cell));
}

void CalcTest::retype(const QString& box, const QString& text) { sim().retype(box, text); }

// Clicks Finish and returns the new cell. The count must grow by exactly one; otherwise the test
// is marked as failed and null is returned, so callers should expect null. EXPECT is used because
// ASSERT cannot stand in a function that returns a value.
CalculatedCellRef CalcTest::finish() {
    const int before = static_cast<int>(results.size());
    sim().click(QStringLiteral("butFinish"));
    EXPECT_EQ(results.size(), before + 1) << "Finish raised no result";
    if (results.size() != before + 1) return nullptr;
    EXPECT_TRUE(results.last().first);
    EXPECT_TRUE(results.last().second);
    return results.last().second;
}

void CalcTest::expectRefusal(const QString& message) {
    const int before = static_cast<int>(results.size());
    const int cells = cube->calculatedCellCount();
    const int page = wizard()->shownPage();
    const int prompts = static_cast<int>(user().record().size());
    // The answer is queued before the click, since the message box opens while the click is being
    // handled.
    user().answerMsgBox(ui::vbOK);
    sim().click(QStringLiteral("butFinish"));
    // Stops here if there was not exactly one prompt, because the next lines read the last record.
    // The remaining checks show that the refusal left the results, the cell count and the page as
    // they were.
    ASSERT_EQ(user().record().size(), prompts + 1);
    EXPECT_EQ(user().record().last().text, message);
    EXPECT_EQ(user().record().last().title, "Error");
    EXPECT_EQ(user().record().last().style, kRefusalStyle);
    EXPECT_EQ(results.size(), before);
    EXPECT_EQ(cube->calculatedCellCount(), cells);
    EXPECT_EQ(wizard()->shownPage(), page);
}

// Adds a ready cell straight to the cube, without the wizard. The type and formula are fixed, so a
// test that cares about them has to set its own.
CalculatedCellRef CalcTest::addCell(const QString& name, const MemberRef& member) {
    auto cell = std::make_shared<CalculatedCell>();
    cell->setTheCube(cube);
    cell->setName(name);
    cell->setBelongsToMember(member);
    cell->setCalculationType(CALCTYPE_GROWTH);
    cell->setEnabled(true);
    cell->setSubCubeFormula(QStringLiteral("[Measures].[Sales]"));
    cube->addCalculatedCell(cell);
    cell->checkSubCube(member);
    return cell;
}

// Turns the subcube into one comparable text per dimension: name, "=", the number of the member
// set, then its member, level or MDX. The member or level a set needs must be present, since it is
// read without a test.
QStringList CalcTest::subcube(const CalculatedCellRef& cell) {
    QStringList out;
    for (const auto& item : *cell->subCubeDefinition()) {
        QString s = item->subCubeDimension()->name() + QLatin1Char('=') + QString::number(item->subCubeMemberSet());
        switch (item->subCubeMemberSet()) {
        case A_SINGLE_MEMBER:
        case DESCENDANTS_OF_A_MEMBER: s += QLatin1Char(' ') + item->subCubeMember()->name(); break;
        case A_SINGLE_LEVEL: s += QLatin1Char(' ') + item->subCubeLevel()->name(); break;
        case DESCENDANTS_OF_A_MEMBER_AT_A_LEVEL:
            // With both parts the text ends like "Apples@Item".
            s += QLatin1Char(' ') + item->subCubeMember()->name() + QLatin1Char('@') + item->subCubeLevel()->name();
            break;
        case CUSTOM_MDX_EXPRESSION: s += QLatin1Char(' ') + item->subCubeMDX(); break;
        default: break;
        }
        out << s;
    }
    return out;
}

}  // namespace vt::calculations::test
