// The builder's run: model preparation, the order of the steps and the results they give.

#include "builder_fixture.h"

#include "runtime/files.h"

#include <QFile>

namespace vt::makecubtest {
namespace {

// Drives the builder's execute with different option flags and checks the result code, the text of
// lastError and what the run leaves in the cube model and the fact database. Preparation of the
// model comes first, then the database steps, then the cube file step, and a refusal or failure
// ends the run at that point. Several tests call execute more than once, and the later calls work
// on the model and file that the earlier ones left. Because a run changes the model too, level
// counts, names and parent-child marks are checked as well as tables.
class ExecuteTest : public BuilderTest {};

TEST_F(ExecuteTest, ACubeWithoutMeasuresDimensionIsRefusedAndLeftAsItWas) {
    cube->deleteDimension(measures);
    const LevelRef emptyLevel = addLevel(catalog, QStringLiteral("Variety"));
    EXPECT_EQ(builder.execute(CREATE_MDB), cubErrorNoMeasureDimension);
    EXPECT_EQ(builder.lastError(), QStringLiteral("The cube has no measures dimension."));
    // Two levels plus the empty Variety. Preparation would have dropped Variety and left 2, so 3
    // shows that the refusal comes before any change to the model.
    EXPECT_EQ(catalog->levelCount(), 3);
    EXPECT_TRUE(time->isParentChild());
    EXPECT_FALSE(fileExists(mdb));
}

// Options 0 ask for no step, yet the preparation still runs, so its effect on the model can be
// seen without a database.
TEST_F(ExecuteTest, PreparationNamesTheMeasuresDimensionAndDropsEmptyLevels) {
    measures->setName(QStringLiteral("Figures"));
    addLevel(catalog, QStringLiteral("Variety"));
    addLevel(measures->hierarchyAt(1), QStringLiteral("Detail"));
    EXPECT_EQ(builder.execute(0), cuberrorsuccess);
    EXPECT_EQ(builder.lastError(), QString());
    EXPECT_EQ(measures->name(), QStringLiteral("Measures"));
    // Looking the dimension up by its new name must give the same object, so the rename has to
    // reach the cube's lookup too.
    EXPECT_EQ(cube->dimensionByName(QStringLiteral("Measures")), measures);
    EXPECT_EQ(catalog->levelCount(), 2);
    EXPECT_EQ(measures->hierarchyAt(1)->levelCount(), 1);
    EXPECT_FALSE(time->isParentChild());  // a time dimension is never built parent-child
    EXPECT_TRUE(region->isParentChild());
    EXPECT_FALSE(fileExists(mdb));  // no step asked for
}

TEST_F(ExecuteTest, AnotherDimensionNamedMeasuresStopsTheRunWithAMessage) {
    measures->setName(QStringLiteral("Figures"));
    // The clash is found without regard to case: MEASURES blocks Measures. The message quotes the
    // other dimension's own spelling.
    product->setName(QStringLiteral("MEASURES"));
    EXPECT_EQ(builder.execute(CREATE_MDB), cubErrorCannotCreateCub);
    EXPECT_EQ(builder.lastError(),
              QStringLiteral("The measures dimension cannot be named Measures: dimension MEASURES has that name."));
    EXPECT_EQ(measures->name(), QStringLiteral("Figures"));
    EXPECT_EQ(cube->dimensionCount(), 4);
}

// Parent-child dimensions built as regular for the run are parent-child again afterwards,
// whatever the result.
TEST_F(ExecuteTest, ParentChildMarksClearedForTheRunComeBack) {
    addHierarchy(region, QStringLiteral("Sales areas"));
    const LevelRef zone = addLevel(region->hierarchyAt(2), QStringLiteral("Zone"));
    addTop(zone, QStringLiteral("Hills"));  // the same base members as the first hierarchy
    addTop(zone, QStringLiteral("Coast"));
    const DimensionRef single = addDimension(QStringLiteral("Channel"), DIMENSION_TYPE_CATEGORY, true);
    addTop(addLevel(addHierarchy(single, QStringLiteral("Channel")), QStringLiteral("Kind")), QStringLiteral("Shop"));

    ASSERT_EQ(builder.execute(CREATE_MDB), cuberrorsuccess);
    // Both were built as regular tables: Region has two hierarchies, Channel one level only.
    EXPECT_EQ(fieldsOf(QStringLiteral("RegionRegion")).front(), QStringLiteral("Area_Code"));
    // A first field named after a level marks the regular layout. A parent-child table starts with
    // a plain Code field instead.
    EXPECT_EQ(fieldsOf(QStringLiteral("ChannelChannel")).front(), QStringLiteral("Kind_Code"));
    EXPECT_TRUE(region->isParentChild());
    EXPECT_TRUE(single->isParentChild());

    // Makes the database step fail, so that the two checks after the run cover the restoring of
    // the marks on the failing path.
    dao::testhooks::injectFailure(QStringLiteral("CreateDatabase"), dao::daoerr::CannotCreateFile);
    QFile::remove(mdb);
    EXPECT_EQ(builder.execute(CREATE_MDB), cubErrorInvalidMDB);
    EXPECT_TRUE(region->isParentChild());
    EXPECT_TRUE(single->isParentChild());
}

TEST_F(ExecuteTest, ParentChildDimensionsWithoutHierarchyOrLevelsStopTheRun) {
    const DimensionRef bare = addDimension(QStringLiteral("Channel"), DIMENSION_TYPE_CATEGORY, true);
    EXPECT_EQ(builder.execute(CREATE_MDB), cubErrorDimensionWithNoHierarchy);
    EXPECT_EQ(builder.lastError(), QStringLiteral("Dimension Channel has no hierarchy."));

    const HierarchyRef h = addHierarchy(bare, QStringLiteral("Channel"));
    addLevel(h, QStringLiteral("Kind"));  // no members: deleted by the preparation
    // Levels are counted after the preparation, so a hierarchy whose only level is empty counts as
    // having none.
    EXPECT_EQ(builder.execute(CREATE_MDB), cubErrorHierarchyWithNoLevel);
    // The dropped level does not come back when the run fails, unlike the parent-child marks.
    EXPECT_EQ(h->levelCount(), 0);
    EXPECT_FALSE(fileExists(mdb));
}

// INITIALIZE_FACT alone fails while there is no fact database, but combined with CREATE_MDB it
// succeeds from an empty start.
TEST_F(ExecuteTest, TheCubeFileStepRunsAfterTheDatabaseSteps) {
    EXPECT_EQ(builder.execute(INITIALIZE_FACT | CREATE_MDB | MAKE_CUB | CREATE_DATA_ENTRY_TABLE), cuberrorsuccess);
    EXPECT_EQ(builder.lastError(), QString());
    EXPECT_EQ(tables(), QStringList({"ProductCatalog", "TimeCalendar", "RegionRegion", "Fact", "deFact"}));
    EXPECT_TRUE(fileExists(builder.theCub()));
    // Options 60: the cube file step only.
    EXPECT_EQ(builder.execute(MAKE_CUB | CREATE_DATA_ENTRY_TABLE | RETAIN_DATA | UPDATE_CUBE), cuberrorsuccess);
    EXPECT_TRUE(builder.retainData());
    EXPECT_TRUE(builder.buildDataEntryTable());
}

TEST_F(ExecuteTest, AFailingDatabaseStepStopsTheRunWithItsText) {
    // The folder missing does not exist, so the database file cannot be created there.
    builder.setTheMDB(QDir(folder).filePath(QStringLiteral("missing/Sales.VTF")));
    EXPECT_EQ(builder.execute(INITIALIZE_FACT | CREATE_MDB | CREATE_DATA_ENTRY_TABLE), cubErrorInvalidMDB);
    EXPECT_EQ(builder.lastError(), QStringLiteral("Invalid Schema File"));

    // The data entry table held open by another handle cannot be replaced.
    builder.setTheMDB(mdb);
    ASSERT_EQ(builder.execute(CREATE_MDB | CREATE_DATA_ENTRY_TABLE), cuberrorsuccess);
    auto entry = dao::DBEngine::instance().Workspaces(0).OpenDatabase(mdb);
    auto held = entry->OpenRecordset(QStringLiteral("deFact"));
    // RETAIN_DATA keeps the file, so tables are replaced one by one inside it and the open
    // recordset on deFact blocks that one table.
    EXPECT_EQ(builder.execute(INITIALIZE_FACT | CREATE_MDB | CREATE_DATA_ENTRY_TABLE | RETAIN_DATA), cubErrorMDBLocked);
    EXPECT_EQ(builder.lastError(), QStringLiteral("Cannot Open Schema Exclusively"));
    // Fact and deFact kept their places while the hierarchy tables moved to the end: they had
    // already been deleted and made anew when deFact failed. The earlier work of a failed run is
    // not rolled back.
    EXPECT_EQ(tables(), QStringList({"Fact", "deFact", "ProductCatalog", "TimeCalendar", "RegionRegion"}));
    // Only the recordset is closed. The database handle stays open, and that does not hinder
    // replacing tables inside the file.
    held->Close();
    EXPECT_EQ(builder.execute(CREATE_MDB | CREATE_DATA_ENTRY_TABLE | RETAIN_DATA), cuberrorsuccess);
    EXPECT_EQ(builder.lastError(), QString());
}

// A trapped failure is reported and gives a failure result with its description, not success.
TEST_F(ExecuteTest, AFactDatabaseInUseCannotBeReplacedAndTheRunSaysWhy) {
    ASSERT_EQ(builder.execute(CREATE_MDB), cuberrorsuccess);
    auto entry = dao::DBEngine::instance().Workspaces(0).OpenDatabase(mdb);
    // The count belongs to a shared deliverable, so the test compares with the value before the
    // run instead of expecting a fixed number.
    const int trapsBefore = makecub::deliverable().trapCount();
    // Without RETAIN_DATA the whole file has to be replaced, so here an open database handle is
    // enough to make the run fail.
    EXPECT_EQ(builder.execute(INITIALIZE_FACT | CREATE_MDB), cubErrorCannotCreateCub);
    EXPECT_EQ(makecub::deliverable().trapCount(), trapsBefore + 1);
    EXPECT_EQ(makecub::deliverable().lastTrap()->number, err::PathFileAccessError);
    EXPECT_FALSE(builder.lastError().isEmpty());
    entry->Close();
}

TEST_F(ExecuteTest, FormerNamesAreForgottenOnceTheFactTableIsMadeAnew) {
    apples->setName(QStringLiteral("Red apples"));
    ASSERT_EQ(apples->nameBeforeRename(), QStringLiteral("Apples"));
    ASSERT_EQ(builder.execute(CREATE_MDB | RETAIN_DATA), cuberrorsuccess);
    EXPECT_EQ(apples->nameBeforeRename(), QStringLiteral("Apples"));  // "Fact" kept: still needed
    ASSERT_EQ(builder.execute(CREATE_MDB), cuberrorsuccess);
    // The new Fact is empty, so no row can still hold Apples and the former name has nothing left
    // to match.
    EXPECT_EQ(apples->nameBeforeRename(), QString());
}

}  // namespace
}  // namespace vt::makecubtest
