/*
 * Checks a Dimension on its own and inside a cube: its defaults, its name and acting role, its
 * sheet ranges, its hierarchies and the members selected beneath them. The tree from the fixture's
 * buildGeography serves as the filled case, while loose dimensions made with make_shared show what
 * the setters do when there is no cube around them. A hierarchy name that is already taken leaves
 * the old state in place and records a trap, which the tests read right after the call.
 */
#include "model/testing/model_fixture.h"

namespace vt::modeltest {
namespace {

using DimensionTest = ModelTest;

TEST_F(DimensionTest, NewDimensionHasItsDefaults) {
    auto d = std::make_shared<Dimension>();
    EXPECT_EQ(d->hierarchyCount(), 0);
    EXPECT_EQ(d->memberCount(), 0);
    EXPECT_EQ(d->dimensionRangeCount(), 0);
    EXPECT_EQ(d->attachmentCount(), 0);
    EXPECT_TRUE(d->isParentChild());
    EXPECT_EQ(d->dimensionType(), DIMENSION_TYPE_CATEGORY);
    EXPECT_EQ(d->dimensionOptions(), ALLOWSIBLINGSWITHSAMENAME);
    EXPECT_EQ(d->membersWithData(), NON_LEAF_DATA_HIDDEN);
    EXPECT_EQ(d->oType(), "DIMENSION");
    EXPECT_EQ(d->rangeAddress(), "");
    EXPECT_EQ(d->Cube(), nullptr);
}

TEST_F(DimensionTest, NameIsCleanedAndRekeyedInItsCube) {
    DimensionRef d = addDimension("Region");
    addDimension("Time");
    d->setName("Sales/Region");
    EXPECT_EQ(d->name(), "Sales_Region");
    // The cleaned name gets a new key in the same place, ahead of KTime.
    EXPECT_EQ(keysOf(cube->dimensions()), QStringList({"KSales_Region", "KTime"}));

    // The same name again re-keys nothing, and a dimension outside a cube only changes its name.
    d->setName("Sales_Region");
    EXPECT_EQ(keysOf(cube->dimensions()), QStringList({"KSales_Region", "KTime"}));
    auto loose = std::make_shared<Dimension>();
    loose->setName("A.B");
    EXPECT_EQ(loose->name(), "A_B");
    EXPECT_EQ(traps(), 0);
}

TEST_F(DimensionTest, ActingAsMeasuresIsExclusiveWithinACube) {
    DimensionRef a = addDimension("A");
    DimensionRef b = addDimension("B");
    DimensionRef c = addDimension("C");
    a->setActingAsMeasures(true);
    b->setActingAsMeasures(true);
    EXPECT_FALSE(a->actingAsMeasures());
    EXPECT_TRUE(b->actingAsMeasures());
    b->setActingAsMeasures(false);
    c->setActingAsMeasures(false);
    EXPECT_FALSE(b->actingAsMeasures());

    auto loose = std::make_shared<Dimension>();
    // Without a cube there are no other dimensions to clear, and the flag is simply kept.
    loose->setActingAsMeasures(true);
    EXPECT_TRUE(loose->actingAsMeasures());
}

TEST_F(DimensionTest, DimensionRangesOnePerSheet) {
    DimensionRef d = addDimension("Region");
    auto range = [](const QString& sheet, const QString& address) {
        auto r = std::make_shared<dataRange>();
        r->setTheSheet(sheet);
        r->setTheRange(address);
        return r;
    };
    d->setDimensionRange(range("Sheet1", "A1:A20"));
    d->setDimensionRange(range("Sheet2", "B2:B9"));
    EXPECT_EQ(d->rangeAddress(), "Sheet1!A1:A20\r\nSheet2!B2:B9");
    auto again = range("Sheet1", "C1:C5");
    // Replacing the range of Sheet1 moves it behind Sheet2, and the address text, joined with CR
    // LF, follows that order.
    d->setDimensionRange(again);
    EXPECT_EQ(d->rangeAddress(), "Sheet2!B2:B9\r\nSheet1!C1:C5");
    EXPECT_EQ(d->dimensionRangeForSheet("Sheet1"), again);
    // Sheet names are matched with case, so "sheet2" deletes nothing and the count stays 2.
    d->deleteDimensionRange("sheet2");
    EXPECT_EQ(d->dimensionRangeCount(), 2);
    d->deleteDimensionRange("Sheet2");
    EXPECT_EQ(d->dimensionRangeCount(), 1);
    EXPECT_EQ(d->dimensionRangeAt(3), nullptr);
    EXPECT_EQ(lastTrapNumber(), err::SubscriptOutOfRange);
}

TEST_F(DimensionTest, HierarchiesAreFoundAndRefusedIgnoringCase) {
    DimensionRef d = addDimension("Time");
    HierarchyRef calendar = addHierarchy(d, "Time");
    EXPECT_EQ(d->hierarchyByName("time"), calendar);
    EXPECT_EQ(d->hierarchyAt(2), nullptr);
    EXPECT_EQ(traps(), 0);
    EXPECT_EQ(calendar->Dimension(), d);

    auto clash = std::make_shared<Hierarchy>();
    clash->setName("TIME");
    // Unlike adding a dimension to a cube, a taken hierarchy name records a trap. The refused
    // hierarchy must not point to the dimension, as it would then claim an owner that does not
    // list it.
    d->addHierarchy(clash);
    EXPECT_EQ(lastTrapNumber(), err::DuplicateKey);
    EXPECT_EQ(d->hierarchyCount(), 1);
    EXPECT_EQ(clash->Dimension(), nullptr);
}

TEST_F(DimensionTest, RenamedHierarchyKeepsItsPlaceAndATakenNameIsRefused) {
    DimensionRef d = addDimension("Time");
    addHierarchy(d, "Calendar");
    HierarchyRef fiscal = addHierarchy(d, "Fiscal");
    addHierarchy(d, "Weeks");
    fiscal->setName("Fiscal Year");
    EXPECT_EQ(keysOf(d->hierarchies()), QStringList({"KCalendar", "KFiscal Year", "KWeeks"}));

    fiscal->setName("weeks");
    EXPECT_EQ(lastTrapNumber(), err::DuplicateKey);
    EXPECT_EQ(fiscal->name(), "Fiscal Year");
    EXPECT_EQ(keysOf(d->hierarchies()), QStringList({"KCalendar", "KFiscal Year", "KWeeks"}));
}

TEST_F(DimensionTest, DeleteHierarchyEmptiesChainedAndUnchainedLevels) {
    Geo g = buildGeography();
    HierarchyRef loose = addHierarchy(g.dim, "Loose");
    for (const char* n : {"One", "Two", "Three"}) addLevel(loose, n);
    loose->levelAt(2)->setParent(nullptr);  // unchains Two from One
    loose->levelAt(3)->setParent(nullptr);  // and Three from Two
    // The top level has no parent and counts as an orphan too, so One, Two and Three make 3. A
    // deletion that only followed the chain down from the first level would miss the other two.
    ASSERT_EQ(loose->orphanLevelCount(), 3);

    g.dim->deleteHierarchy(loose);
    g.dim->deleteHierarchy(g.h);
    EXPECT_EQ(loose->levelCount(), 0);
    EXPECT_EQ(g.h->levelCount(), 0);
    EXPECT_EQ(g.h->memberCount(), 0);
    EXPECT_EQ(g.continent->memberCount(), 0);
    EXPECT_EQ(g.dim->hierarchyCount(), 0);
    EXPECT_EQ(traps(), 0);
}

TEST_F(DimensionTest, SelectionWalksEveryMemberInTreeOrder) {
    Geo g = buildGeography();
    HierarchyRef second = addHierarchy(g.dim, "Second");
    MemberRef other = addTop(addLevel(second, "Only"), "Other");
    EXPECT_EQ(g.dim->memberCount(), 8);

    // The marks are set in the order Asia, Berlin, Europe; the result follows the tree instead,
    // with a parent before its children and the first hierarchy before the second.
    g.asia->setSelected(true);
    g.berlin->setSelected(true);
    g.europe->setSelected(true);
    other->setSelected(true);
    g.paris->setInExcelReport(true);
    EXPECT_EQ(g.dim->selectedCount(), 4);
    EXPECT_EQ(g.dim->memberCountInExcelReport(), 1);
    const MemberCollection picked = g.dim->selectedMembers();
    EXPECT_EQ(namesOf(picked), QStringList({"Europe", "Berlin", "Asia", "Other"}));
    // Keys are a K and the full path, which starts with the hierarchy, so equal names in different
    // branches do not collide.
    EXPECT_EQ(picked.keyAt(2), "K[Geography].[Europe].[Germany].[Berlin]");

    g.dim->selectAllMembers();
    EXPECT_EQ(g.dim->selectedCount(), 8);
    g.dim->deselectAllMembers();
    EXPECT_EQ(g.dim->selectedMembers().count(), 0);

    // A hierarchy without levels offers nothing and is no failure.
    addHierarchy(g.dim, "Empty");
    g.paris->setSelected(true);
    EXPECT_EQ(namesOf(g.dim->selectedMembers()), QStringList({"Paris"}));
    EXPECT_EQ(traps(), 0);
}

TEST_F(DimensionTest, MemberByNameAsksEachHierarchy) {
    Geo g = buildGeography();
    HierarchyRef second = addHierarchy(g.dim, "Second");
    MemberRef other = addTop(addLevel(second, "Only"), "Europe");
    // Both hierarchies have a top member Europe, so the first part of the path, the hierarchy's
    // name, is what tells them apart.
    EXPECT_EQ(g.dim->memberByName("[Second].[Europe]"), other);
    EXPECT_EQ(g.dim->memberByName("[Geography].[Europe]"), g.europe);
    EXPECT_EQ(g.dim->memberByName("[Elsewhere].[Europe]"), nullptr);
}

TEST_F(DimensionTest, SettersFlagChangesAndPlainFieldsDoNot) {
    DimensionRef d = addDimension("Region");
    cube->setChangesMade(false);
    d->setMultipleSheets(true);
    d->setUseSheetNames(true);
    // The list is handed out and altered directly, and adding to it leaves the flag down.
    d->sheetList().add("Jan");
    d->deselectAllMembers();
    EXPECT_FALSE(model::changesMade());
    d->setHidden(true);
    EXPECT_TRUE(model::changesMade());
}

}  // namespace
}  // namespace vt::modeltest
