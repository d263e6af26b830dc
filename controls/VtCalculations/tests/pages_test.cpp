// The pages that make a cell from choices (growth, time series, ratio and differences, balance,
// variance, movement) driven by the simulated user: what each page offers, the cell it makes
// with its formula, condition and subcube, and what it refuses.

#include "calc_fixture.h"
#include "calculations_private.h"

#include "ui/controls/basic.h"
#include "ui/controls/lists.h"
#include "ui/controls/ranges.h"

namespace vt::calculations::test {
namespace {

// The tests open a page for one member, read what its lists and labels offer, change some choices
// and press Finish. The cell that comes back is then checked for its formula, its condition and
// its subcube, or the refusal message is checked instead. In the subcube lists each dimension has
// one entry: 0 for no restriction, 1 with a member, 2 with a level. Cells and changes to the cube
// carry over from step to step within a test, so default names count upwards and a deleted
// dimension stays gone.
class CalcPagesTest : public CalcTest {
protected:
    // Entries come back in list order, so comparing them checks the order as well as the content.
    // The default index of -1 is for a control that is not part of a control array.
    QStringList entries(const QString& name, int index = -1) {
        QStringList out;
        auto* c = ctl<ui::ComboBox>(name, index);
        for (int i = 0; i < c->listCount(); ++i) out << c->list(i);
        return out;
    }
    // The result is false for a control that is hidden and also for one that find() does not
    // return, so a false alone does not prove that the control exists.
    bool shown(const QString& name, int index = -1) {
        auto* c = qobject_cast<ui::Control*>(sim().find(name, index));
        return c && c->visible();
    }
    QString caption(const QString& name, int index = -1) { return ctl<ui::Label>(name, index)->caption(); }

    // A second time dimension, Fiscal, with the hierarchies Plan and Book (one level each).
    DimensionRef addFiscal() {
        const DimensionRef fiscal = addDimension("Fiscal", DIMENSION_TYPE_TIME);
        // The calls nest from the outside in: hierarchy, then level, then a top member. Each level
        // gets a member because pages that need a level's first member refuse an empty level.
        addTop(addLevel(addHierarchy(fiscal, "Plan"), "Period"), "P1");
        addTop(addLevel(addHierarchy(fiscal, "Book"), "Term"), "T1");
        return fiscal;
    }

    // The lists are expected in this order. Result is among them even when it is the member that
    // the cell is made for.
    const QStringList allMeasures{"Sales", "Cost", "Opening", "Closing", "Result"};
    const QStringList untouched{"Time=0", "Scenario=0", "Product=0"};
};

TEST_F(CalcPagesTest, GrowthOverTheOnlyTimeDimensionAsAPercentageOfThePreviousPeriod) {
    open(2, result);
    EXPECT_EQ(entries("cmbSCGrowthBased"), allMeasures);
    // With a single time dimension there is nothing to choose, so its name stands in a label and
    // the list is hidden. The same holds for its single hierarchy.
    EXPECT_FALSE(shown("cmbSCGrowthTime", 0));
    EXPECT_TRUE(shown("lblSCGrowthTime"));
    EXPECT_EQ(caption("lblSCGrowthTime"), "Time");
    EXPECT_FALSE(shown("cmbSCGrowthHier", 0));
    EXPECT_EQ(caption("lblSCGrowthHier"), "Calendar");
    // "Period" is not a level of the cube. It is put before the levels and stands for the previous
    // period, which gives Lag(1) in the formula.
    EXPECT_EQ(entries("cmbSCGrowthLevel", 0), QStringList({"Period", "Year", "Quarter", "Month"}));
    EXPECT_EQ(ctl<ui::ComboBox>("cmbSCGrowthLevel", 0)->text(), "Period");
    EXPECT_TRUE(ctl<ui::OptionButton>("badSCGrowthView", 0)->value());

    // Nothing has been changed, so this cell shows the defaults: the first measure, the previous
    // period and the percentage view.
    const CalculatedCellRef cell = finish();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->name(), "Result1");
    EXPECT_EQ(cell->calculationType(), CALCTYPE_GROWTH);
    EXPECT_EQ(cell->subCubeFormula(), "(([Time].CurrentMember, [Measures].[Sales]) - ([Time].CurrentMember.Lag(1),[Measures].[Sales]))/"
                                      "([Time].CurrentMember.Lag(1),[Measures].[Sales])");
    EXPECT_EQ(cell->subCubeCondition(), "[Time].currentMember.name<>[Time].currentMember.parent.firstChild");
    // The definition excludes the first member of each level, from the lowest level up: the month,
    // the quarter and the year.
    EXPECT_EQ(cell->subCubeConditionDefinition(), ":NOT:M1 2000:NOT:Q1 2000:NOT:2000");
    EXPECT_EQ(subcube(cell), QStringList({"Measures=1 Result", "Time=0", "Scenario=0", "Product=0"}));
}

TEST_F(CalcPagesTest, GrowthAgainstAParallelPeriodRestrictsTheTimeDimensionToThatLevel) {
    open(2, result);
    sim().pick("cmbSCGrowthBased", "Cost");
    sim().pick("cmbSCGrowthLevel", "Year", 0);
    // Option 1 is the absolute change. The formula is then a plain difference without a divisor,
    // and both condition texts stay empty.
    sim().choose("badSCGrowthView", 1);
    const CalculatedCellRef cell = finish();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->subCubeFormula(), "([Time].CurrentMember, [Measures].[Cost]) - (ParallelPeriod([Time].[Year],1),[Measures].[Cost])");
    EXPECT_EQ(cell->subCubeCondition(), "");
    EXPECT_EQ(cell->subCubeConditionDefinition(), "");
    // Choosing a real level also narrows the cell: Time is restricted to Year, where "Period" left
    // it open.
    EXPECT_EQ(subcube(cell), QStringList({"Measures=1 Result", "Time=2 Year", "Scenario=0", "Product=0"}));
}

TEST_F(CalcPagesTest, SeveralTimeDimensionsAreListedAndASingleHierarchyEmptiesTheHiddenList) {
    addFiscal();
    open(2, result);
    EXPECT_TRUE(shown("cmbSCGrowthTime", 0));
    EXPECT_FALSE(shown("lblSCGrowthTime"));
    EXPECT_EQ(entries("cmbSCGrowthTime", 0), QStringList({"Time", "Fiscal"}));
    EXPECT_EQ(caption("lblSCGrowthHier"), "Calendar");
    sim().pick("cmbSCGrowthTime", "Fiscal", 0);
    EXPECT_TRUE(shown("cmbSCGrowthHier", 0));
    EXPECT_EQ(entries("cmbSCGrowthHier", 0), QStringList({"Plan", "Book"}));
    sim().pick("cmbSCGrowthHier", "Book", 0);
    // The level list follows the chosen hierarchy: Book has the one level Term, and "Period" still
    // comes first.
    EXPECT_EQ(entries("cmbSCGrowthLevel", 0), QStringList({"Period", "Term"}));
    sim().pick("cmbSCGrowthTime", "Time", 0);
    EXPECT_FALSE(shown("cmbSCGrowthHier", 0));
    // The hierarchy list is hidden again for Time and must also be emptied, so that no entry of
    // Fiscal is left in it as a current choice.
    EXPECT_EQ(entries("cmbSCGrowthHier", 0), QStringList());
    EXPECT_EQ(entries("cmbSCGrowthLevel", 0), QStringList({"Period", "Year", "Quarter", "Month"}));
    sim().pick("cmbSCGrowthLevel", "Quarter", 0);
    sim().choose("badSCGrowthView", 1);
    const CalculatedCellRef cell = finish();
    ASSERT_TRUE(cell);
    // The level comes from Time, the dimension chosen last. Fiscal was chosen in between but stays
    // unrestricted.
    EXPECT_EQ(subcube(cell), QStringList({"Measures=1 Result", "Time=2 Quarter", "Scenario=0", "Product=0", "Fiscal=0"}));
}

TEST_F(CalcPagesTest, PagesOverTimeRefuseACubeWithoutTimeOrWithAnEmptyLevel) {
    // Day is added below Month and has no members, so it is now the lowest level and an empty one.
    addLevel(calendar, "Day");
    open(2, result);
    expectRefusal(msg::emptyLevel("Day"));
    sim().choose("badSCGrowthView", 1);  // an absolute change needs no member of each level
    ASSERT_TRUE(finish());

    open(9, result);
    expectRefusal(msg::emptyLevel("Day"));  // the opening balance starts at the lowest level's first member

    // The pages must still open without a time dimension. They show "Undefined" and refuse only
    // when Finish is pressed.
    cube->deleteDimension(time);
    for (int page : {2, 3, 9, 11}) {
        open(page, result);
        const QString label = page == 2 ? "lblSCGrowthTime" : page == 3 ? "lblSCTimeDim" : page == 9 ? "lblACBalTime" : "lblACMovTme";
        // The balance page's time label belongs to a control array and needs index 0. The other
        // three are single controls and take -1.
        EXPECT_EQ(caption(label, page == 9 ? 0 : -1), "Undefined") << page;
        expectRefusal(msg::noTimeDimension());
    }
}

TEST_F(CalcPagesTest, TimeSeriesToDateByThePeriodLevelOrOverTheLastPeriods) {
    open(3, result);
    EXPECT_EQ(entries("cmbSCTimeBased", 0), allMeasures);
    EXPECT_EQ(caption("lblSCTimeLowestLevel"), "Month");
    // The lowest level, Month, is shown in its own label and left out of the levels offered for a
    // running total.
    EXPECT_EQ(entries("cmbSCTimeLevel", 0), QStringList({"Year", "Quarter"}));
    EXPECT_EQ(caption("lblSCTimeNum"), "2");
    CalculatedCellRef cell = finish();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->calculationType(), CALCTYPE_TIME_SERIES);
    // YTD comes from the type of the chosen level, which is Year by default, and not from the
    // level's name.
    EXPECT_EQ(cell->subCubeFormula(), "Sum ( YTD(), [Measures].[Sales])");
    EXPECT_EQ(subcube(cell), QStringList({"Measures=1 Result", "Time=0", "Scenario=0", "Product=0"}));

    // Without a type the Quarter level can no longer give QTD(), so the formula below falls back
    // to PERIODSTODATE().
    quarterLevel->setLevelType(LEVEL_TYPE_NONE);
    open(3, result);
    sim().pick("cmbSCTimeLevel", "Quarter", 0);
    sim().pick("cmbSCTimeBased", "Opening", 0);
    sim().choose("radSCTimeBy", 1);
    cell = finish();
    ASSERT_TRUE(cell);
    // The first cell of this test already took "Result1".
    EXPECT_EQ(cell->name(), "Result2");
    EXPECT_EQ(cell->subCubeFormula(), "Avg ( PERIODSTODATE(), [Measures].[Opening])");

    // The options and the number of periods keep their settings for the life of the control.
    open(3, result);
    sim().choose("radSCTimePeriod", 1);
    // The number starts at 2, so ten steps up give 12, which has to reach LASTPERIODS.
    for (int i = 0; i < 10; ++i) sim().upDown("UpDown1", true);
    EXPECT_EQ(caption("lblSCTimeNum"), "12");
    cell = finish();
    ASSERT_TRUE(cell);
    // The average chosen for the cell before is still in force, since that option was not touched
    // again. The measure list was filled anew and is back at Sales.
    EXPECT_EQ(cell->subCubeFormula(), "Avg ( LASTPERIODS(12), [Measures].[Sales])");
}

TEST_F(CalcPagesTest, TimeSeriesOfAMemberOfAnotherDimensionListsThatDimension) {
    // A hierarchy of one level: the level shows as a label and as the lowest level.
    const DimensionRef fiscal = addFiscal();
    // Hierarchies are counted from 1, so this removes Book and leaves Plan with its single level.
    fiscal->deleteHierarchy(fiscal->hierarchyAt(2));
    open(3, actual);
    // The list shows the members of the dimension that the cell's member belongs to, here
    // Scenario, and not the measures.
    EXPECT_EQ(entries("cmbSCTimeBased", 0), QStringList({"Actual", "Budget"}));
    sim().pick("cmbSCTime", "Fiscal", 0);
    EXPECT_EQ(caption("lblSCTimeHier"), "Plan");
    EXPECT_TRUE(shown("lblSCTimeLevel"));
    EXPECT_EQ(caption("lblSCTimeLevel"), "Period");
    EXPECT_EQ(caption("lblSCTimeLowestLevel"), "Period");
    sim().pick("cmbSCTimeBased", "Budget", 0);
    const CalculatedCellRef cell = finish();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->subCubeFormula(), "Sum ( PERIODSTODATE(), [Scenario].[Budget])");
    // Only Actual, the member the cell is made for, restricts the subcube. Budget and Fiscal are
    // choices for the formula and leave their dimensions open.
    EXPECT_EQ(subcube(cell), QStringList({"Measures=0", "Time=0", "Scenario=1 Actual", "Product=0", "Fiscal=0"}));
}

TEST_F(CalcPagesTest, TwoMeasurePagesWriteTheirFormulaAndType) {
    // Only the caption is changed, so the lists and formulas below show that these pages work with
    // captions rather than member names.
    cost->setCaption("Cost of goods");
    // Each page has two lists in one control array. Index 0 is the left side of the formula and
    // index 1 the right. The percent pages differ in the divisor: page 6 divides by the left
    // measure and page 7 by the right one.
    const struct {
        int page;
        const char* lists;
        const char* formula;
        int32_t type;
    } pages[] = {
        {4, "cmbSCRatio", "[Measures].[Sales] / [Measures].[Cost of goods]", CALCTYPE_RATIO},
        {5, "cmbSCDiff", "[Measures].[Sales] - [Measures].[Cost of goods]", CALCTYPE_DIFFERENCE},
        {6, "cmbSCPDiff", "([Measures].[Sales] - [Measures].[Cost of goods]) / [Measures].[Sales]", CALCTYPE_PERCENT_DIFFERENCE},
        {7, "cmbSCPMarkup", "([Measures].[Sales] - [Measures].[Cost of goods]) / [Measures].[Cost of goods]", CALCTYPE_PERCENT_MARKUP},
    };
    for (const auto& p : pages) {
        open(p.page, result);
        const QStringList listed{"Sales", "Cost of goods", "Opening", "Closing", "Result"};
        EXPECT_EQ(entries(p.lists, 0), listed);
        EXPECT_EQ(entries(p.lists, 1), listed);
        // Both lists start at the first measure, so the second has to be changed to get two
        // different operands.
        EXPECT_EQ(ctl<ui::ComboBox>(p.lists, 1)->text(), "Sales");
        sim().pick(p.lists, "Cost of goods", 1);
        const CalculatedCellRef cell = finish();
        ASSERT_TRUE(cell) << p.page;
        EXPECT_EQ(cell->subCubeFormula(), p.formula);
        EXPECT_EQ(cell->calculationType(), p.type);
        EXPECT_EQ(cell->subCubeCondition(), "");
        EXPECT_EQ(subcube(cell), QStringList({"Measures=1 Result", "Time=0", "Scenario=0", "Product=0"}));
    }
}

TEST_F(CalcPagesTest, ThePercentPagesShowTheirDivisorAndRefuseATypedMeasure) {
    open(6, result);
    EXPECT_EQ(caption("lblSCPDiff4"), "Sales");
    sim().pick("cmbSCPDiff", "Cost", 1);
    // Page 6 divides by the first measure, so a change in the second list must leave this label
    // alone.
    EXPECT_EQ(caption("lblSCPDiff4"), "Sales");
    sim().pick("cmbSCPDiff", "Opening", 0);
    EXPECT_EQ(caption("lblSCPDiff4"), "Opening");

    open(7, result);
    EXPECT_EQ(caption("lblSCPMarkup4"), "Sales");
    sim().pick("cmbSCPMarkup", "Closing", 0);
    // On page 7 it is the other way round: the divisor is the second measure, and the first list
    // has no effect on the label.
    EXPECT_EQ(caption("lblSCPMarkup4"), "Sales");
    sim().pick("cmbSCPMarkup", "Cost", 1);
    EXPECT_EQ(caption("lblSCPMarkup4"), "Cost");
    sim().retype("cmbSCPMarkup", "Turnover", 0);
    EXPECT_EQ(ctl<ui::ComboBox>("cmbSCPMarkup", 0)->listIndex(), -1);  // a typed name no entry has
    expectRefusal(msg::noMeasure());
}

TEST_F(CalcPagesTest, MeasureListsHoldTheFirstLevelOnly) {
    const LevelRef detail = addLevel(measures->hierarchyAt(1), "Detail");
    // The child lands on the new second level and must therefore not appear in the lists below.
    addChild(sales, "Sales abroad");
    open(4, result);
    EXPECT_EQ(entries("cmbSCRatio", 0), allMeasures);
    EXPECT_TRUE(finish());

    // Without members there is nothing to choose and Finish says so.
    detail->deleteAllMembers();
    // The detail level was emptied first, so no child is left behind when the members of the first
    // level go.
    measures->hierarchyAt(1)->levelAt(1)->deleteAllMembers();
    // One page of each sort that takes a measure is tried: a two-measure page, the balance page
    // and the movement page.
    for (int page : {4, 9, 11}) {
        open(page, result);
        expectRefusal(msg::noMeasure());
    }
}

TEST_F(CalcPagesTest, OpeningAndClosingBalances) {
    open(9, result);
    EXPECT_EQ(caption("lblACBalTime", 0), "Time");
    EXPECT_EQ(caption("lblACBalHier", 0), "Calendar");
    EXPECT_EQ(entries("cmbACBalMeasures", 0), allMeasures);
    sim().pick("cmbACBalMeasures", "Opening", 0);
    sim().pick("cmbACBalMeasures", "Closing", 1);
    CalculatedCellRef cell = finish();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->calculationType(), CALCTYPE_BALANCE);
    // Above the month level the formula takes Opening at the first child. On a month it takes
    // Closing of the month before.
    EXPECT_EQ(cell->subCubeFormula(), "IIF([Time].currentMember.level.name<>\"Month\",([Measures].[Opening],[Time].currentMember.firstChild),"
                                      "([Measures].[Closing],[Time].currentMember.PrevMember))");
    EXPECT_EQ(cell->subCubeCondition(), "[Time].currentMember.name<>\"M1 2000\"");
    // The very first month has no month before it to take a closing value from, so it alone is
    // excluded.
    EXPECT_EQ(cell->subCubeConditionDefinition(), ":NOT:M1 2000");

    open(9, result);
    EXPECT_TRUE(ctl<ui::OptionButton>("radACBalance1", 0)->value());
    // The lists were filled again when the page opened, so both measures are Sales in the formula
    // below. Only the choice of closing balance differs from the defaults.
    sim().choose("radACBalance1", 1);
    cell = finish();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->subCubeFormula(), "IIF([Time].currentMember.level.name<>\"Month\",([Measures].[Sales],[Time].currentMember.lastChild),"
                                      "([Measures].[Sales],[Time].currentMember.PrevMember))");
    EXPECT_EQ(cell->subCubeCondition(), "[Time].currentMember.level.name<>\"Month\"");
    QString every;
    // The closing balance leaves out the whole lowest level, so the expected definition names each
    // month in level order. It is built from the cube, with members counted from 1.
    for (int i = 1; i <= monthLevel->memberCount(); ++i) every += ":NOT:" + monthLevel->memberAt(i)->name();
    EXPECT_EQ(cell->subCubeConditionDefinition(), every);
    EXPECT_EQ(subcube(cell), QStringList({"Measures=1 Result", "Time=0", "Scenario=0", "Product=0"}));
}

TEST_F(CalcPagesTest, BalanceOverOneOfSeveralHierarchies) {
    addFiscal();
    open(9, result);
    EXPECT_TRUE(shown("cmbACBalTime", 0));
    sim().pick("cmbACBalTime", "Fiscal", 0);
    EXPECT_EQ(entries("cmbACBalHier", 0), QStringList({"Plan", "Book"}));
    sim().pick("cmbACBalHier", "Book", 0);
    const CalculatedCellRef cell = finish();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->subCubeFormula(), "IIF([Fiscal].currentMember.level.name<>\"Term\",([Measures].[Sales],[Fiscal].currentMember.firstChild),"
                                      "([Measures].[Sales],[Fiscal].currentMember.PrevMember))");
    // Term is the lowest level of Book, and T1 is its first member. Neither text mentions the
    // hierarchy, only [Fiscal].
    EXPECT_EQ(cell->subCubeCondition(), "[Fiscal].currentMember.name<>\"T1\"");
}

TEST_F(CalcPagesTest, VarianceBetweenTwoMembersOfTheMembersDimension) {
    open(10, apples);
    // Only the dimension of the cell's own member is offered, so a variance stays within Product
    // here.
    EXPECT_EQ(entries("cmbACVarDim"), QStringList{"Product"});
    const QStringList members{"Fruit", "Green apples", "Pears"};  // the first hierarchy, level by level
    EXPECT_EQ(entries("cmbACVarValue1"), members);
    EXPECT_EQ(entries("cmbACVarValue2"), members);
    sim().pick("cmbACVarValue2", "Green apples");
    CalculatedCellRef cell = finish();
    ASSERT_TRUE(cell);
    // The default name uses the member's name, Apples, while the lists and the formula use its
    // caption, "Green apples".
    EXPECT_EQ(cell->name(), "Apples1");
    EXPECT_EQ(cell->calculationType(), CALCTYPE_VARIANCE);
    EXPECT_EQ(cell->subCubeFormula(), "[Product].[Fruit] - [Product].[Green apples]");
    EXPECT_EQ(subcube(cell), QStringList({"Measures=0", "Time=0", "Scenario=0", "Product=1 Apples"}));

    open(10, budget);
    sim().pick("cmbACVarValue1", "Actual");
    sim().pick("cmbACVarValue2", "Budget");
    cell = finish();
    ASSERT_TRUE(cell);
    // The first value is the one subtracted from: Actual minus Budget.
    EXPECT_EQ(cell->subCubeFormula(), "[Scenario].[Actual] - [Scenario].[Budget]");
}

TEST_F(CalcPagesTest, MovementTakesTheMeasureAgainstThePreviousMemberOfTheChosenLevel) {
    open(11, result);
    EXPECT_EQ(caption("lblACMovTme"), "Time");
    EXPECT_EQ(caption("lblACMovHier"), "Calendar");
    EXPECT_FALSE(shown("lblACMovLevel"));
    // Unlike the growth page, this list has no "Period" entry, so one of the levels is chosen from
    // the start, Year by default.
    EXPECT_EQ(entries("cmbACMovLevel"), QStringList({"Year", "Quarter", "Month"}));
    EXPECT_EQ(ctl<ui::ComboBox>("cmbACMovLevel")->text(), "Year");
    sim().pick("cmbACMovLevel", "Month");
    sim().pick("cmbACMovMeasures", "Closing");
    const CalculatedCellRef cell = finish();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->calculationType(), CALCTYPE_MOVEMENT);
    EXPECT_EQ(cell->subCubeFormula(), "([Time].CurrentMember, [Measures].[Closing]) - ([Time].CurrentMember.PrevMember, [Measures].[Closing])");
    EXPECT_EQ(cell->subCubeCondition(), "");
    // The chosen level restricts Time to Month. It appears only here, because the formula itself
    // just says PrevMember.
    EXPECT_EQ(subcube(cell), QStringList({"Measures=1 Result", "Time=2 Month", "Scenario=0", "Product=0"}));
}

}  // namespace
}  // namespace vt::calculations::test
