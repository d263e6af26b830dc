/*
 * Exercises calculated cells and the cube that holds them: which sub-cube item a cell has for each
 * dimension, how cells are keyed and looked up, and which cell covers a given set of members.
 * Tests build dimensions first and cells second, because a cell receives its items from the cube
 * it is given. From then on the cube's dimension changes reach the definitions of the cells added
 * to it. Refused calls are checked through recorded traps and unchanged state, not through
 * exceptions. The coverage tests then ask the cube about sets of members, one per dimension, with
 * small variations of the items.
 */
#include "model/testing/model_fixture.h"

namespace vt::modeltest {
namespace {

class CalculatedCellTest : public ModelTest {
protected:
    // The cube is set first, as that fills the definition with an item for each dimension present
    // at that moment. The cell is not added to the cube, so dimensions added later give it no
    // item.
    CalculatedCellRef newCell(const QString& name, bool enabled = true) {
        auto c = std::make_shared<CalculatedCell>();
        c->setTheCube(cube);
        c->setName(name);
        c->setEnabled(enabled);
        return c;
    }
    // Cells are enabled by default here, unlike a newly made CalculatedCell, since a disabled cell
    // does not count for isAffectedByCalcCells.
    CalculatedCellRef addCell(const QString& name, bool enabled = true) {
        CalculatedCellRef c = newCell(name, enabled);
        cube->addCalculatedCell(c);
        return c;
    }
    // Returns the item held by the cell's own definition, so setters called on the result change
    // what the cell covers. The key is the dimension's current name; after a rename the old one no
    // longer leads to the item.
    static SubCubeItemRef itemFor(const CalculatedCellRef& c, const QString& dimension) {
        return c->subCubeDefinition()->item(dimension);
    }
};

TEST_F(CalculatedCellTest, TheCubeGivesOneFullCoverageItemPerDimension) {
    auto fresh = std::make_shared<CalculatedCell>();
    EXPECT_FALSE(fresh->enabled());
    EXPECT_EQ(fresh->subCubeDefinition(), nullptr);

    for (const char* n : {"Time", "Region", "Measures"}) addDimension(n);
    // Cleared once the dimensions are in, so that the flag checked at the end must have been
    // raised after this point, by handing the cube to the cell.
    cube->setChangesMade(false);
    fresh->setTheCube(cube);
    ASSERT_NE(fresh->subCubeDefinition(), nullptr);
    EXPECT_EQ(keysOf(*fresh->subCubeDefinition()), QStringList({"Time", "Region", "Measures"}));
    for (const auto& item : *fresh->subCubeDefinition()) {
        EXPECT_EQ(item->subCubeMemberSet(), ALL_MEMBERS);
        EXPECT_EQ(item->calcCell(), fresh);
    }
    EXPECT_FALSE(fresh->anyErrors());
    EXPECT_TRUE(cube->changesMade());
}

TEST_F(CalculatedCellTest, CheckSubCubePinsTheMemberOfItsDimension) {
    addDimension("Time");
    Geo g = buildGeography();
    CalculatedCellRef c = newCell("Share");
    // The member leads to its dimension, and only that dimension's item is narrowed to the single
    // member; Time keeps its full coverage.
    c->checkSubCube(g.france);
    EXPECT_EQ(itemFor(c, "Time")->subCubeMemberSet(), ALL_MEMBERS);
    EXPECT_EQ(itemFor(c, "Geography")->subCubeMemberSet(), A_SINGLE_MEMBER);
    EXPECT_EQ(itemFor(c, "Geography")->subCubeMember(), g.france);

    // A member of a dimension the cell has no item for changes nothing (the cell is not in the
    // cube, so a dimension added now gives it no item).
    DimensionRef later = addDimension("Later");
    c->checkSubCube(addTop(addLevel(addHierarchy(later, "Later"), "L1"), "X"));
    EXPECT_EQ(c->subCubeDefinition()->count(), 2);
    EXPECT_EQ(itemFor(c, "Time")->subCubeMemberSet(), ALL_MEMBERS);
    EXPECT_EQ(traps(), 0);
}

TEST_F(CalculatedCellTest, AnyErrorsFindsIncompleteItems) {
    addDimension("Time");
    CalculatedCellRef c = newCell("Check");
    const SubCubeItemRef item = itemFor(c, "Time");
    struct Case {
        int32_t set;
        bool member, level, mdx;
        bool incomplete;
    };
    // Each row names a member set, which of member, level and expression are filled in, and
    // whether the item is then incomplete. A descendants item given only a level still lacks its
    // member, and one at a level needs both. The set 9 with nothing filled in counts as complete.
    const Case cases[] = {
        {ALL_MEMBERS, false, false, false, false},
        {A_SINGLE_MEMBER, false, false, false, true},
        {A_SINGLE_MEMBER, true, false, false, false},
        {A_SINGLE_LEVEL, false, false, false, true},
        {A_SINGLE_LEVEL, false, true, false, false},
        {DESCENDANTS_OF_A_MEMBER, false, true, false, true},
        {DESCENDANTS_OF_A_MEMBER_AT_A_LEVEL, true, false, false, true},
        {DESCENDANTS_OF_A_MEMBER_AT_A_LEVEL, true, true, false, false},
        {CUSTOM_MDX_EXPRESSION, false, false, false, true},
        {CUSTOM_MDX_EXPRESSION, false, false, true, false},
        {9, false, false, false, false},
    };
    // One item serves all rows, so each pass overwrites all four fields. A member left over from
    // an earlier row would make an incomplete item look complete.
    for (const Case& k : cases) {
        item->setSubCubeMemberSet(k.set);
        item->setSubCubeMember(k.member ? std::make_shared<Member>() : nullptr);
        item->setSubCubeLevel(k.level ? std::make_shared<level>() : nullptr);
        item->setSubCubeMDX(k.mdx ? "{[Time].[2000]}" : "");
        EXPECT_EQ(c->anyErrors(), k.incomplete) << "member set " << k.set;
    }
    // Before the cell has a cube the question cannot be answered.
    EXPECT_FALSE(std::make_shared<CalculatedCell>()->anyErrors());
    // The false result comes with a trap here, so false alone does not tell a complete cell from
    // one that could not be examined.
    EXPECT_EQ(lastTrapNumber(), err::ObjectNotSet);
}

TEST_F(CalculatedCellTest, CellsAreKeyedByTheNameTheyWereAddedUnder) {
    addDimension("Time");
    CalculatedCellRef growth = addCell("Growth");
    CalculatedCellRef clash = newCell("GROWTH");
    // Keys are compared without regard to letter case: GROWTH collides with Growth, and the second
    // cell is left out.
    cube->addCalculatedCell(clash);
    EXPECT_EQ(lastTrapNumber(), err::DuplicateKey);
    EXPECT_EQ(cube->calculatedCellCount(), 1);

    // Renaming changes what calculatedCellByName finds but not the key in the collection. The
    // lookup compares the current name exactly, so "trend" finds nothing, while the key "Growth"
    // goes on blocking new cells.
    growth->setName("Trend");
    EXPECT_EQ(cube->calculatedCellByName("Trend"), growth);
    EXPECT_EQ(cube->calculatedCellByName("trend"), nullptr);
    const int before = traps();
    cube->addCalculatedCell(newCell("growth"));  // the old name still blocks
    EXPECT_EQ(traps(), before + 1);
    cube->addCalculatedCell(newCell("Ratio"));
    EXPECT_EQ(cube->calculatedCellCount(), 2);

    // Deletion works although the cell's name, Trend, differs from its key, Growth. The cells
    // behind it move up, so Ratio is now at position 1 and position 2 is out of range.
    cube->deleteCalculatedCell(growth);
    EXPECT_EQ(cube->calculatedCellCount(), 1);
    EXPECT_EQ(cube->calculatedCellAt(1)->name(), "Ratio");
    EXPECT_EQ(cube->calculatedCellAt(2), nullptr);
    EXPECT_EQ(lastTrapNumber(), err::SubscriptOutOfRange);
}

TEST_F(CalculatedCellTest, LooksCellsUpBySolveOrderAndOwningMember) {
    DimensionRef measures = addDimension("Measures", DIMENSION_TYPE_MEASURES);
    LevelRef ml = addLevel(addHierarchy(measures, "Measures"), "MeasuresLevel");
    MemberRef sales = addTop(ml, "Sales");
    MemberRef cost = addTop(ml, "Cost");
    CalculatedCellRef a = addCell("A");
    CalculatedCellRef b = addCell("B");
    CalculatedCellRef c = addCell("C");
    // B and C share solve order 1, to show which of two equals is found.
    a->setSolveOrder(2);
    b->setSolveOrder(1);
    c->setSolveOrder(1);
    a->setBelongsToMember(sales);
    b->setBelongsToMember(cost);
    c->setBelongsToMember(sales);

    // The argument is matched against the solve order itself, not against a rank: 1 gives B, the
    // first cell added with that value, and 3 gives null although the cube holds three cells.
    EXPECT_EQ(cube->calculatedCellAtSolveOrderPos(1), b);
    EXPECT_EQ(cube->calculatedCellAtSolveOrderPos(3), nullptr);
    // The owner is given by its full path, compared with letter case, and the cells come back in
    // the order they were added.
    const CalculatedCellCollection forSales = cube->calculatedCellsForMember("[Measures].[Sales]");
    ASSERT_EQ(forSales.count(), 2);
    EXPECT_EQ(forSales.item(1), a);
    EXPECT_EQ(forSales.item(2), c);
    EXPECT_EQ(cube->calculatedCellsForMember("[measures].[Sales]").count(), 0);
}

TEST_F(CalculatedCellTest, DimensionChangesKeepEveryCellsDefinitionInStep) {
    addDimension("Time");
    addDimension("Region");
    CalculatedCellRef a = addCell("A");
    CalculatedCellRef b = addCell("B");
    // A value other than the initial one, so that the later check shows Region's item was kept and
    // not built anew when Time was deleted.
    itemFor(a, "Region")->setSubCubeMemberSet(A_SINGLE_LEVEL);

    DimensionRef product = addDimension("Product");
    EXPECT_EQ(keysOf(*a->subCubeDefinition()), QStringList({"Time", "Region", "Product"}));
    EXPECT_EQ(keysOf(*b->subCubeDefinition()), QStringList({"Time", "Region", "Product"}));
    EXPECT_EQ(itemFor(b, "Product")->subCubeMemberSet(), ALL_MEMBERS);

    cube->deleteDimension(cube->dimensionByName("Time"));
    EXPECT_EQ(keysOf(*a->subCubeDefinition()), QStringList({"Region", "Product"}));
    EXPECT_EQ(itemFor(a, "Region")->subCubeMemberSet(), A_SINGLE_LEVEL);
}

// A renamed dimension's item in every cell moves to the new name with it; a name taken in a cell
// refuses the rename and the addition of a dimension before anything changes.
TEST_F(CalculatedCellTest, ARenamedDimensionTakesItsItemsAlong) {
    DimensionRef time = addDimension("Time");
    addDimension("Region");
    CalculatedCellRef a = addCell("A");
    CalculatedCellRef b = addCell("B");
    itemFor(a, "Time")->setSubCubeMemberSet(A_SINGLE_LEVEL);

    // The item keeps its place in the list as well as its settings; only its key changes.
    time->setName("Period");
    EXPECT_EQ(keysOf(*a->subCubeDefinition()), QStringList({"Period", "Region"}));
    EXPECT_EQ(keysOf(*b->subCubeDefinition()), QStringList({"Period", "Region"}));
    EXPECT_EQ(itemFor(a, "Period")->subCubeMemberSet(), A_SINGLE_LEVEL);
    EXPECT_EQ(itemFor(a, "Period")->subCubeDimension(), time);
    time->setName("PERIOD");  // letter case only
    EXPECT_EQ(keysOf(*a->subCubeDefinition()), QStringList({"PERIOD", "Region"}));

    // The old name is free again: a new dimension under it gets its own item in every cell.
    DimensionRef again = addDimension("Time");
    EXPECT_EQ(traps(), 0);
    EXPECT_EQ(cube->dimensionCount(), 3);
    EXPECT_EQ(keysOf(*b->subCubeDefinition()), QStringList({"PERIOD", "Region", "Time"}));
    EXPECT_EQ(itemFor(b, "Time")->subCubeDimension(), again);

    // A cell that already has an item under the new name: refused, nothing moved or added.
    auto stray = std::make_shared<SubCubeDefinitionItem>();
    stray->setSubCubeDimension(std::make_shared<Dimension>());
    // Only cell A has the clashing key. The refusal must therefore come before any cell is
    // altered, which B's unchanged key list confirms after both the rename and the addition.
    a->subCubeDefinition()->add(stray, "Product");
    again->setName("Product");
    EXPECT_EQ(traps(), 1);
    EXPECT_EQ(library().lastTrap()->number, err::DuplicateKey);
    EXPECT_EQ(again->name(), "Time");
    EXPECT_EQ(cube->dimensionByName("Time"), again);
    EXPECT_EQ(keysOf(*b->subCubeDefinition()), QStringList({"PERIOD", "Region", "Time"}));

    auto product = std::make_shared<Dimension>();
    product->setName("Product");
    cube->addDimension(product);
    EXPECT_EQ(traps(), 2);
    EXPECT_EQ(cube->dimensionCount(), 3);
    EXPECT_EQ(product->Cube(), nullptr);
    EXPECT_EQ(keysOf(*b->subCubeDefinition()), QStringList({"PERIOD", "Region", "Time"}));
}

// Coverage of one data cell, given as one member per dimension.
class CoverageTest : public CalculatedCellTest {
protected:
    // Both years have a month named Jan, which lets the tests tell a comparison by name from one
    // by identity. Cells are added after this runs, so each has an item for Measures and one for
    // Time.
    void SetUp() override {
        CalculatedCellTest::SetUp();
        measures = addDimension("Measures", DIMENSION_TYPE_MEASURES);
        LevelRef ml = addLevel(addHierarchy(measures, "Measures"), "M");
        sales = addTop(ml, "Sales");
        cost = addTop(ml, "Cost");
        time = addDimension("Time", DIMENSION_TYPE_TIME);
        HierarchyRef th = addHierarchy(time, "Time");
        LevelRef year = addLevel(th, "Year");
        addLevel(th, "Month");
        y2001 = addTop(year, "2001");
        jan2001 = addChild(y2001, "Jan");
        y2002 = addTop(year, "2002");
        jan2002 = addChild(y2002, "Jan");
    }
    // Members are added without a key, in any order; coverage finds the right one by its
    // dimension.
    static MemberCollection set(std::initializer_list<MemberRef> members) {
        MemberCollection c;
        for (const auto& m : members) c.add(m);
        return c;
    }
    DimensionRef measures, time;
    MemberRef sales, cost, y2001, jan2001, y2002, jan2002;
};

TEST_F(CoverageTest, NoCellsCoverNothing) {
    EXPECT_FALSE(cube->isAffectedByCalcCells(set({sales, y2001})));
    EXPECT_EQ(cube->calculatedCellForCoords(set({sales, y2001})), nullptr);
}

TEST_F(CoverageTest, DisabledCellsCountOnlyForTheCoordinateLookup) {
    CalculatedCellRef off = addCell("Off", false);
    EXPECT_FALSE(cube->isAffectedByCalcCells(set({sales, y2001})));
    // The coordinate lookup returns the cell even though it is disabled, so its result does not
    // mean that the cell affects the data.
    EXPECT_EQ(cube->calculatedCellForCoords(set({sales, y2001})), off);
}

TEST_F(CoverageTest, SingleMemberItemCoversThatMemberWhateverTheOthers) {
    CalculatedCellRef c = addCell("OnSales");
    c->checkSubCube(sales);
    EXPECT_TRUE(cube->isAffectedByCalcCells(set({y2001, sales})));
    EXPECT_TRUE(cube->isAffectedByCalcCells(set({sales, jan2002})));
    EXPECT_FALSE(cube->isAffectedByCalcCells(set({cost, jan2002})));
}

TEST_F(CoverageTest, ExclusionMarkStopsTheSearch) {
    CalculatedCellRef first = addCell("First");
    first->checkSubCube(sales);
    // The text after the mark names the member to exclude. For Sales and 2002, First matches but
    // is excluded, and the search ends there: Second, which covers everything, is not reached. The
    // coordinate lookup ignores the mark and still returns First.
    first->setSubCubeConditionDefinition("IIF(:NOT:2002)");
    CalculatedCellRef second = addCell("Second");
    EXPECT_FALSE(cube->isAffectedByCalcCells(set({sales, y2002})));
    EXPECT_TRUE(cube->isAffectedByCalcCells(set({sales, y2001})));
    EXPECT_EQ(cube->calcCellAffecting(set({sales, y2001})), first);
    EXPECT_EQ(cube->calcCellAffecting(set({sales, y2002})), nullptr);
    EXPECT_EQ(cube->calculatedCellForCoords(set({sales, y2002})), first);
    EXPECT_EQ(second->name(), "Second");
}

TEST_F(CoverageTest, DescendantItemsCompareMembersByName) {
    CalculatedCellRef below = addCell("Below");
    itemFor(below, "Time")->setSubCubeMemberSet(DESCENDANTS_OF_A_MEMBER);
    itemFor(below, "Time")->setSubCubeMember(y2001);
    // The named member itself counts as covered, not just those below it.
    EXPECT_TRUE(cube->isAffectedByCalcCells(set({sales, y2001})));
    EXPECT_TRUE(cube->isAffectedByCalcCells(set({sales, jan2001})));
    EXPECT_TRUE(cube->isAffectedByCalcCells(set({sales, jan2002})));  // same name as a month below 2001
    EXPECT_FALSE(cube->isAffectedByCalcCells(set({sales, y2002})));

    // With a level added, 2001 drops out because it is on Year, while January of 2002 still
    // passes: it is on Month and shares its name with a month below 2001.
    itemFor(below, "Time")->setSubCubeMemberSet(DESCENDANTS_OF_A_MEMBER_AT_A_LEVEL);
    itemFor(below, "Time")->setSubCubeLevel(time->hierarchyAt(1)->levelByName("Month"));
    EXPECT_FALSE(cube->isAffectedByCalcCells(set({sales, y2001})));
    EXPECT_TRUE(cube->isAffectedByCalcCells(set({sales, jan2002})));

    // The item still holds 2001 and Month from before, and only the level matters for this set.
    itemFor(below, "Time")->setSubCubeMemberSet(A_SINGLE_LEVEL);
    EXPECT_TRUE(cube->isAffectedByCalcCells(set({sales, jan2001})));
    EXPECT_FALSE(cube->isAffectedByCalcCells(set({sales, y2001})));
}

TEST_F(CoverageTest, CustomExpressionsAndMissingDimensionsCoverNothing) {
    CalculatedCellRef custom = addCell("Custom");
    itemFor(custom, "Time")->setSubCubeMemberSet(CUSTOM_MDX_EXPRESSION);
    itemFor(custom, "Time")->setSubCubeMDX("{[Time].[2001]}");
    // The expression is not evaluated for coverage, so even the member it names is not covered.
    EXPECT_FALSE(cube->isAffectedByCalcCells(set({sales, y2001})));

    CalculatedCellRef all = addCell("All");
    EXPECT_FALSE(cube->isAffectedByCalcCells(set({sales})));  // no member of Time given
    // An uncovering cell does not end the search as an exclusion does: Custom is passed over and
    // All is found.
    EXPECT_TRUE(cube->isAffectedByCalcCells(set({sales, y2001})));
    EXPECT_EQ(all->name(), "All");
    EXPECT_EQ(traps(), 0);
}

TEST_F(CoverageTest, TheEarlierCellWinsWhateverTheSolveOrder) {
    CalculatedCellRef early = addCell("Early");
    // Early has the higher solve order, 9 against 1, yet is returned: the order of adding decides.
    early->setSolveOrder(9);
    CalculatedCellRef late = addCell("Late");
    late->setSolveOrder(1);
    EXPECT_EQ(cube->calculatedCellForCoords(set({cost, y2002})), early);
}

TEST_F(CoverageTest, AnIncompleteItemIsReported) {
    CalculatedCellRef broken = addCell("Broken");
    // The set asks for a member that is not filled in, so the coverage question records a trap and
    // answers false.
    itemFor(broken, "Measures")->setSubCubeMemberSet(A_SINGLE_MEMBER);
    EXPECT_FALSE(cube->isAffectedByCalcCells(set({sales, y2001})));
    EXPECT_EQ(lastTrapNumber(), err::ObjectNotSet);
}

}  // namespace
}  // namespace vt::modeltest
