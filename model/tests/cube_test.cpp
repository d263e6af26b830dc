/*
 * Checks how a Cube keeps its dimensions, names, ranges, attachments, calculated cells and event
 * handlers consistent as they are added, renamed, looked up and deleted. The tests work on the
 * cube of the ModelTest fixture and fill it mainly through the fixture's helpers. Failures show up
 * in two ways: some calls return null or leave things as they are without a word, others also
 * record a trap, which the tests read through traps() and lastTrapNumber(). Building the model can
 * raise the change flag, so tests that look at it lower it first.
 */
#include "model/testing/model_fixture.h"

#include "runtime/testing/expect_error.h"

namespace vt::modeltest {
namespace {

using CubeTest = ModelTest;

TEST_F(CubeTest, NewCubeHasItsInitialState) {
    EXPECT_EQ(cube->fileVersion(), "1.9");
    EXPECT_EQ(cube->pCurrentVersion(), "1.9");
    EXPECT_TRUE(cube->useWizard());
    EXPECT_FALSE(cube->usedInEditor());
    EXPECT_EQ(cube->additionalBrandingCount(), 1);
    EXPECT_EQ(cube->keyword("Anything at all"), "Anything at all");
    EXPECT_EQ(cube->dimensionCount(), 0);
    EXPECT_EQ(cube->dimensionAt(1), nullptr);
    EXPECT_EQ(cube->verifyItemName("Sales"), "");
    EXPECT_EQ(cube->oType(), "CUBE");
    EXPECT_NE(cube->branding(), nullptr);
    EXPECT_EQ(traps(), 0);
}

TEST_F(CubeTest, KeywordTableHoldsOnePairInItsLastSlot) {
    cube->addKeyword("Dimension", "Region");
    EXPECT_EQ(cube->keyword("DIMENSION"), "Region");
    cube->addKeyword("Member", "Item");
    EXPECT_EQ(cube->keyword("member"), "Item");
    EXPECT_EQ(cube->keyword("Dimension"), "Dimension");
    cube->addAdditionalBranding("Slogan", "Cubes for all");
    EXPECT_EQ(cube->additionalBrandingCount(), 1);
}

TEST_F(CubeTest, NameIsStoredCleanedAndChangesAreFlagged) {
    cube->setChangesMade(false);
    cube->setName("Sales (Q1) - 2000");
    // Each parenthesis and the dash becomes one underscore while spaces stay, so the cleaned name
    // is as long as the one given.
    EXPECT_EQ(cube->name(), "Sales _Q1_ _ 2000");
    EXPECT_TRUE(cube->changesMade());

    // Plain fields leave the flag alone; the documentation setters set it.
    cube->setChangesMade(false);
    cube->setLastSaved("01/02/2003 04:05:06");
    cube->setDescription("Monthly sales");
    cube->setUsedInEditor(true);
    EXPECT_FALSE(model::changesMade());
    cube->setGuideLine("Fill in monthly");
    EXPECT_TRUE(model::changesMade());
}

TEST_F(CubeTest, AddingADimensionWhoseNameIsTakenChangesNothing) {
    DimensionRef measures = addDimension("Measures", DIMENSION_TYPE_MEASURES);
    measures->setActingAsMeasures(true);
    addDimension("Region");

    auto clash = std::make_shared<Dimension>();
    clash->setName("REGION");
    clash->setActingAsMeasures(true);
    cube->setChangesMade(false);
    // REGION equals Region when case is ignored, so the add is refused. The refusal has to come
    // before the acting role is handed over, or Measures would lose it for nothing.
    cube->addDimension(clash);

    EXPECT_EQ(cube->dimensionCount(), 2);
    EXPECT_EQ(clash->Cube(), nullptr);
    EXPECT_TRUE(measures->actingAsMeasures());  // the refused dimension takes nothing away
    EXPECT_EQ(cube->actingMeasureDimension(), measures);
    // The flag goes up even though nothing was added, and no trap is recorded, unlike a rename
    // onto a taken name.
    EXPECT_TRUE(cube->changesMade());
    EXPECT_EQ(traps(), 0);
}

TEST_F(CubeTest, AddingAnActingMeasuresDimensionClearsTheOthers) {
    DimensionRef first = addDimension("Amounts");
    first->setActingAsMeasures(true);
    auto second = std::make_shared<Dimension>();
    second->setName("Counts");
    second->setActingAsMeasures(true);
    // The second dimension took the role while it had no cube, so Amounts was not affected then;
    // joining the cube is what takes the role from it.
    cube->addDimension(second);
    EXPECT_FALSE(first->actingAsMeasures());
    EXPECT_EQ(cube->actingMeasureDimension(), second);
    EXPECT_EQ(second->Cube(), cube);
}

TEST_F(CubeTest, RenamedDimensionKeepsItsPlace) {
    for (const char* n : {"A", "B", "C", "D", "E"}) addDimension(n);
    // Re-keying by removal and adding at the end would shift positions, so a middle entry and the
    // first are renamed and each must stay in its old slot.
    cube->dimensionAt(3)->setName("Sales/Region");
    cube->dimensionAt(1)->setName("First");
    EXPECT_EQ(keysOf(cube->dimensions()), QStringList({"KFirst", "KB", "KSales_Region", "KD", "KE"}));
    EXPECT_EQ(cube->dimensionByName("sales_region"), cube->dimensionAt(3));
}

TEST_F(CubeTest, RenamingADimensionOntoATakenNameRemovesNothing) {
    addDimension("Time");
    DimensionRef region = addDimension("Region");
    region->setName("TIME");
    // The taken name is found ignoring case. Both the old name and the old key must survive the
    // refusal, otherwise the dimension could no longer be looked up.
    EXPECT_EQ(lastTrapNumber(), err::DuplicateKey);
    EXPECT_EQ(region->name(), "Region");
    EXPECT_EQ(keysOf(cube->dimensions()), QStringList({"KTime", "KRegion"}));
    EXPECT_EQ(cube->dimensionByName("Region"), region);
}

TEST_F(CubeTest, DeletingADimensionDeletesItsHierarchiesAndItsSubcubeItems) {
    DimensionRef time = addDimension("Time");
    Geo g = buildGeography();
    DimensionRef product = addDimension("Product");
    // With three hierarchies the deletion has to cope with a collection that shrinks under it: a
    // loop counting up could skip the second one.
    addHierarchy(g.dim, "Second");
    addHierarchy(g.dim, "Third");
    auto cell = std::make_shared<CalculatedCell>();
    cell->setTheCube(cube);
    cell->setName("Growth");
    cube->addCalculatedCell(cell);

    cube->deleteDimension(g.dim);

    EXPECT_EQ(cube->dimensionCount(), 2);
    EXPECT_EQ(g.dim->hierarchyCount(), 0);
    EXPECT_EQ(g.h->levelCount(), 0);
    EXPECT_EQ(g.h->memberCount(), 0);
    // Geography's item is gone from between its neighbours. The keys here are bare names, without
    // the K that the dimension collection puts in front.
    EXPECT_EQ(keysOf(*cell->subCubeDefinition()), QStringList({"Time", "Product"}));
    EXPECT_EQ(traps(), 0);
}

TEST_F(CubeTest, DeletingADimensionOfAnotherCubeTouchesNothing) {
    Geo g = buildGeography();
    auto other = std::make_shared<Cube>();
    other->deleteDimension(g.dim);
    EXPECT_EQ(lastTrapNumber(), err::InvalidProcedureCall);
    EXPECT_EQ(g.dim->hierarchyCount(), 1);
    EXPECT_EQ(g.h->memberCount(), 7);
}

TEST_F(CubeTest, ClearKeepsTheCellsWithEmptyDefinitions) {
    buildGeography();
    addDimension("Time");
    auto cell = std::make_shared<CalculatedCell>();
    cell->setName("Ratio");
    cell->setTheCube(cube);
    cube->addCalculatedCell(cell);
    cube->setName("Sales");
    cube->addAttachment("notes.txt");

    cube->clear();

    EXPECT_EQ(cube->dimensionCount(), 0);
    EXPECT_EQ(cube->name(), "");
    // The cell survives with no subcube items, since the dimensions they stood for are gone; the
    // attachment stays as well.
    EXPECT_EQ(cube->calculatedCellCount(), 1);
    EXPECT_EQ(cell->subCubeDefinition()->count(), 0);
    EXPECT_EQ(cube->attachmentCount(), 1);
}

TEST_F(CubeTest, DataRangesAndAttachments) {
    auto range = [](const QString& sheet, const QString& address) {
        auto r = std::make_shared<dataRange>();
        r->setTheSheet(sheet);
        r->setTheRange(address);
        return r;
    };
    cube->setDataRange(range("Jan", "A1:B2"));
    cube->setDataRange(range("Feb", "A1:C3"));
    auto replacement = range("Jan", "D4:E5");
    // A sheet has one range, and a new one for it goes to the end: Jan, Feb becomes Feb, Jan.
    // Sheet names are matched with case, so "jan" finds nothing.
    cube->setDataRange(replacement);
    ASSERT_EQ(cube->dataRangeCount(), 2);
    EXPECT_EQ(cube->dataRangeAt(1)->theSheet(), "Feb");
    EXPECT_EQ(cube->dataRangeAt(2), replacement);
    EXPECT_EQ(cube->dataRangeForSheet("Jan"), replacement);
    EXPECT_EQ(cube->dataRangeForSheet("jan"), nullptr);
    cube->deleteDataRange("Feb");
    EXPECT_EQ(cube->dataRangeCount(), 1);

    EXPECT_EQ(cube->dataRangeAt(5), nullptr);
    EXPECT_EQ(lastTrapNumber(), err::SubscriptOutOfRange);

    cube->addAttachment("a.txt");
    cube->addAttachment("A.txt");
    // The same name may be attached twice, and deleting removes the first exact match only: a, A,
    // a becomes A, a.
    cube->addAttachment("a.txt");
    cube->deleteAttachment("a.txt");
    EXPECT_EQ(cube->attachmentCount(), 2);
    EXPECT_EQ(cube->attachmentAt(1), "A.txt");
    EXPECT_EQ(cube->attachmentAt(2), "a.txt");
}

TEST_F(CubeTest, LooksUpDimensionsByKindAndPosition) {
    addDimension("Region");
    DimensionRef fiscal = addDimension("Fiscal", DIMENSION_TYPE_TIME);
    DimensionRef measures = addDimension("Measures", DIMENSION_TYPE_MEASURES);
    DimensionRef calendar = addDimension("Calendar", DIMENSION_TYPE_TIME);
    EXPECT_EQ(cube->measureDimension(), measures);
    EXPECT_EQ(cube->actingMeasureDimension(), measures);
    EXPECT_EQ(cube->timeDimensionCount(), 2);
    // Positions count time dimensions only: Fiscal is second in the cube but first here, Calendar
    // fourth but second.
    EXPECT_EQ(cube->timeDimensionAt(1), fiscal);
    EXPECT_EQ(cube->timeDimensionAt(2), calendar);
    EXPECT_EQ(cube->timeDimensionAt(3), nullptr);
    EXPECT_EQ(cube->dimensionByName("CALENDAR"), calendar);
    EXPECT_EQ(cube->dimensionAt(5), nullptr);
    EXPECT_EQ(traps(), 0);
    EXPECT_EQ(cube->dimensionAt(0), nullptr);
    EXPECT_EQ(lastTrapNumber(), err::SubscriptOutOfRange);
}

TEST_F(CubeTest, FindsMembersByPathAndCaptionOverAllDimensions) {
    Geo g = buildGeography();
    DimensionRef product = addDimension("Product");
    LevelRef family = addLevel(addHierarchy(product, "Product"), "Family");
    MemberRef paris = addTop(family, "Paris", "PARIS");
    g.paris->setCaption("Paris");

    EXPECT_EQ(cube->memberCount(), 8);
    EXPECT_EQ(cube->memberByName("[Geography].[Europe].[France].[Paris]"), g.paris);
    EXPECT_EQ(cube->memberByName("[Product].[Paris]"), paris);
    EXPECT_EQ(cube->memberByName("Paris"), nullptr);
    const MemberCollection found = cube->memberByCaption("paris");
    ASSERT_EQ(found.count(), 2);
    EXPECT_EQ(found.item(1), g.paris);
    EXPECT_EQ(found.item(2), paris);
}

TEST_F(CubeTest, VerifyItemNameReportsTheFirstUseInWalkingOrder) {
    Geo g = buildGeography();
    g.lyon->setCaption("Products");
    DimensionRef product = addDimension("Products");
    // The walk goes down through the first dimension to its members before it reaches the second,
    // so Lyon, whose caption is Products, is reported ahead of the dimension Products. The text
    // gives the member's name, not the caption that matched.
    EXPECT_EQ(cube->verifyItemName("products"), "DIMENSION:Geography-HIERARCHY:Geography-LEVEL:City-MEMBER:Lyon");
    EXPECT_EQ(cube->verifyItemName("COUNTRY"), "DIMENSION:Geography-HIERARCHY:Geography-LEVEL:Country");
    EXPECT_EQ(cube->verifyItemName("geography"), "DIMENSION:Geography");
    g.lyon->setCaption("Lyon");
    EXPECT_EQ(cube->verifyItemName("products"), "DIMENSION:Products");
    EXPECT_EQ(cube->verifyItemName("Nowhere"), "");
}

TEST_F(CubeTest, CreateFinishedEventReachesEveryHandler) {
    QStringList heard;
    const int first = cube->onCubFileCreateFinished([&](const CubeRef& c) { heard << "first:" + c->name(); });
    cube->onCubFileCreateFinished([&](const CubeRef& c) { heard << "second:" + c->name(); });
    cube->setName("Sales");
    cube->finishedCreateCUB();
    cube->removeHandler(first);
    cube->finishedCreateCUB();
    EXPECT_EQ(heard, QStringList({"first:Sales", "second:Sales", "second:Sales"}));
}

TEST_F(CubeTest, CubeIsFreedWhenItsLastHolderDropsIt) {
    Geo g = buildGeography();
    std::weak_ptr<Cube> weakCube = cube;
    std::weak_ptr<Member> weakParis = g.paris;
    // The local handles are dropped first so that the fixture's pointer is the cube's last holder.
    // A strong reference from a part back to its cube would form a cycle and keep both alive.
    g = Geo{};
    cube.reset();
    EXPECT_TRUE(weakCube.expired());
    EXPECT_TRUE(weakParis.expired());
}

}  // namespace
}  // namespace vt::modeltest
