// Keeping "Fact" in line with the model: renamed members and measures, vanished measures,
// dimensions and members, and the row the cube needs at the least.

#include "builder_fixture.h"

#include <QFile>

namespace vt::makecubtest {
namespace {

// Tests the builder steps that adapt an existing Fact to a changed model: carrying renames into
// it, dropping what the model no longer has, and adding a row when no usable one is there. Setup
// makes the database first, so the tests change the model after the table exists, call a step
// directly and compare the fields and rows. Renames depend on the former name that a member or
// measure remembers. The last two tests check name lookups that need no database.
class FactMaintenanceTest : public BuilderTest {
protected:
    void SetUp() override {
        BuilderTest::SetUp();
        // A fatal failure here makes GoogleTest skip the test body, so no test goes on without its
        // Fact table.
        ASSERT_EQ(builder.execute(CREATE_MDB), cuberrorsuccess);
    }
};

TEST_F(FactMaintenanceTest, RenamedMembersAreCarriedIntoFact) {
    addFactRows({"Apples|M1 2000|Hills|1|1", "Pears|M1 2000|South|2|1", "Apples|M2 2000|Coast|3|1"});
    apples->setName(QStringLiteral("Red apples"));
    hills->setName(QStringLiteral("Highlands"));
    ASSERT_TRUE(builder.checkFactForRenamedMembers());
    EXPECT_EQ(factRows(), QStringList({"Red apples|M1 2000|Highlands|1|1", "Pears|M1 2000|South|2|1",
                                       "Red apples|M2 2000|Coast|3|1"}));
}

TEST_F(FactMaintenanceTest, NamesSwappedBetweenTwoMembersStaySwapped) {
    addFactRows({"Apples|M1 2000|Hills|1|1", "Pears|M1 2000|Hills|2|1"});
    // Apples and Pears exchanged their names (through a third name) since "Fact" was loaded.
    apples->setName(QStringLiteral("Tmp"));
    pears->setName(QStringLiteral("Apples"));
    apples->setName(QStringLiteral("Pears"));
    // Sets the former names to what the rows of Fact hold, whatever the detour through Tmp left in
    // them.
    apples->setNameBeforeRename(QStringLiteral("Apples"));
    pears->setNameBeforeRename(QStringLiteral("Pears"));
    ASSERT_TRUE(builder.checkFactForRenamedMembers());
    // Renaming one after the other would merge the two: Apples to Pears, then every Pears to
    // Apples. The amounts 1 and 2 show that each row followed its own member.
    EXPECT_EQ(factRows(), QStringList({"Pears|M1 2000|Hills|1|1", "Apples|M1 2000|Hills|2|1"}));
}

TEST_F(FactMaintenanceTest, ARenamedMeasureKeepsItsColumnUnderItsCaption) {
    addFactRows({"Apples|M1 2000|Hills|1|5"});
    units->setName(QStringLiteral("Pieces"));
    amount->setCaption(QStringLiteral("Amount $"));
    amount->setNameBeforeRename(QStringLiteral("Sales"));  // no column of that name: nothing to carry
    ASSERT_TRUE(builder.checkFactForRenamedMembers());
    // The column is found by the former name, so Units becomes Pieces. Amount has Sales as its
    // former name, which matches no column, so its column stays as it is despite the new caption.
    EXPECT_EQ(fieldsOf(QStringLiteral("Fact")), QStringList({"Product", "Time", "Region", "Amount", "Pieces"}));
    EXPECT_EQ(factRows(), QStringList({"Apples|M1 2000|Hills|1|5"}));
}

TEST_F(FactMaintenanceTest, RenamesWithAnEmptyFactChangeNothing) {
    apples->setName(QStringLiteral("Red apples"));
    // An empty Fact counts as success with nothing to do, whereas a missing database is a failure
    // with a text.
    ASSERT_TRUE(builder.checkFactForRenamedMembers());
    EXPECT_TRUE(factRows().isEmpty());
    QFile::remove(mdb);
    EXPECT_FALSE(builder.checkFactForRenamedMembers());  // no database: the step failed
    EXPECT_FALSE(builder.lastError().isEmpty());
}

TEST_F(FactMaintenanceTest, FixFactDropsWhatTheModelNoLongerHas) {
    // One gone member is enough to drop a row: the Pears row goes because of Coast, the Carrots
    // row because of Carrots.
    addFactRows({"Apples|M1 2000|Hills|1|1", "Green apples|M2 2000|North|2|2", "Pears|M1 2000|Coast|3|3",
                 "Carrots|M3 2000|Hills|4|4", "-|M4 2000|Hills|5|5", "Fruit|M5 2000|Northern region|6|6"});
    measureLevel->deleteMember(units);
    catalog->deleteMember(carrots);
    regions->deleteMember(coast);
    // Removes the whole Time column, so the months no longer matter to which rows stay.
    cube->deleteDimension(time);
    ASSERT_TRUE(builder.fixFact());
    EXPECT_EQ(fieldsOf(QStringLiteral("Fact")), QStringList({"Product", "Region", "Amount"}));
    // Members by name or caption stay, aggregate members too; an empty value names nothing gone.
    EXPECT_EQ(factRows(), QStringList({"Apples|Hills|1", "Green apples|North|2", "-|Hills|5",
                                       "Fruit|Northern region|6"}));
}

TEST_F(FactMaintenanceTest, AnEmptyFactGetsOneRowOfFirstLeavesOnce) {
    EXPECT_TRUE(builder.checkForRecordInFactTable());
    // The row takes the first leaf of each dimension, written by name, and 0 for each measure.
    EXPECT_EQ(factRows(), QStringList({"Apples|M1 2000|Hills|0|0"}));
    EXPECT_TRUE(builder.checkForRecordInFactTable());
    // The row added by the first call satisfies the second, so repeated calls do not pile up rows.
    EXPECT_EQ(factRows().size(), 1);
}

TEST_F(FactMaintenanceTest, OnlyRowsOfLeavesCount) {
    // Neither row counts: Fruit is an aggregate, and the other row has no region. The step
    // therefore adds a third.
    addFactRows({"Fruit|M1 2000|Hills|1|1", "Apples|M1 2000|-|2|2"});
    EXPECT_TRUE(builder.checkForRecordInFactTable());
    EXPECT_EQ(factRows().size(), 3);
    EXPECT_EQ(factRows().last(), QStringLiteral("Apples|M1 2000|Hills|0|0"));

    freshCube();
    ASSERT_EQ(builder.execute(CREATE_MDB), cuberrorsuccess);
    addFactRows({"Green apples|M1 2000|Coast|1|1"});  // a leaf's caption counts as well as its name
    EXPECT_TRUE(builder.checkForRecordInFactTable());
    EXPECT_EQ(factRows().size(), 1);
}

TEST_F(FactMaintenanceTest, WithoutDatabaseOrFactThereIsNoRecord) {
    QFile::remove(mdb);
    EXPECT_FALSE(builder.checkForRecordInFactTable());
    // The check must not create the database as a side effect of looking for it.
    EXPECT_FALSE(QFile::exists(mdb));
    ASSERT_EQ(builder.execute(CREATE_MDB | RETAIN_DATA), cuberrorsuccess);
    EXPECT_FALSE(builder.checkForRecordInFactTable());
}

TEST_F(FactMaintenanceTest, NameToCaptionComparesNamesExactly) {
    EXPECT_EQ(cubFile::nameToCaption(regions, QStringLiteral("North")), QStringLiteral("Northern region"));
    EXPECT_EQ(cubFile::nameToCaption(regions, QStringLiteral("north")), QString());
    // Only names are searched, so a caption finds nothing and gives an empty string, as an unknown
    // name does.
    EXPECT_EQ(cubFile::nameToCaption(regions, QStringLiteral("Northern region")), QString());
}

TEST_F(FactMaintenanceTest, MemberFromListMatchesNamesExactly) {
    MemberCollection list;
    list.add(pears);
    auto twin = std::make_shared<Member>();
    twin->setName(QStringLiteral("Pears"));
    // The list holds pears, a different object of the same name, yet the result is the member
    // passed in and not the one from the list.
    EXPECT_EQ(cubFile::getMemberFromList(list, twin), twin);
    twin->setName(QStringLiteral("pears"));
    EXPECT_EQ(cubFile::getMemberFromList(list, twin), nullptr);
}

}  // namespace
}  // namespace vt::makecubtest
