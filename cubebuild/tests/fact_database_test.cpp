// The fact database: its tables, their fields and rows, rebuilding with and without the loaded
// data, emptying "Fact", and names the database cannot take.

#include "builder_fixture.h"

#include "runtime/files.h"

namespace vt::makecubtest {
namespace {

using dao::testhooks::FieldSchema;

// Builds the fact database from the fixture's cube through execute, then reads the file back and
// compares tables, fields and rows with exact expected values. CREATE_MDB gives one table per
// hierarchy, regular or parent-child, and Fact; RETAIN_DATA keeps the file and its Fact and
// replaces only the other tables. Rows are compared as text with bars between the fields, where a
// dash stands for a field without a value. The later tests cover emptying Fact, the lookups and
// the names that end a run with a message.
class FactDatabaseTest : public BuilderTest {};

TEST_F(FactDatabaseTest, LayoutHasATablePerHierarchyThenFactAndDeFact) {
    ASSERT_EQ(builder.execute(CREATE_MDB | CREATE_DATA_ENTRY_TABLE), cuberrorsuccess);
    EXPECT_EQ(tables(), QStringList({"ProductCatalog", "TimeCalendar", "RegionRegion", "Fact", "deFact"}));
    const auto text = [](const char* n, int size = 0, bool zls = false) {
        return FieldSchema{QString::fromUtf8(n), dao::dbText, size, zls};
    };
    const auto number = [](const char* n, int type) { return FieldSchema{QString::fromUtf8(n), type, 0, false}; };
    // A table is named after the dimension and the hierarchy run together, as in Product and
    // Catalog. Regular tables have a _Code and a _Name field per level, then Order, then the
    // member properties. Fact has one text field per dimension and one number field per measure.
    // In deFact the measure is itself a text field, so a row there describes the change of a
    // single value.
    const std::vector<std::pair<QString, std::vector<FieldSchema>>> expected = {
        {"ProductCatalog",
         {text("Category_Code"), text("Category_Name"), text("Item_Code"), text("Item_Name"),
          number("Order", dao::dbInteger), text("Colour")}},
        {"TimeCalendar",
         {text("Year_Code"), text("Year_Name"), text("Quarter_Code"), text("Quarter_Name"), text("Month_Code"),
          text("Month_Name"), number("Order", dao::dbInteger)}},
        {"RegionRegion",
         {text("Code", 0, true), text("Name", 0, true), text("Parent", 0, true), number("Order", dao::dbInteger)}},
        {"Fact",
         {text("Product"), text("Time"), text("Region"), number("Amount", dao::dbDouble),
          number("Units", dao::dbDouble)}},
        {"deFact",
         {text("Measures"), text("Product"), text("Time"), text("Region"), number("Original Value", dao::dbDouble),
          number("New Value", dao::dbDouble), text("Comment", 255)}},
    };
    // Whole field lists are compared, so the order, type and size of the fields count as well as
    // their names.
    for (const auto& [table, fields] : expected)
        EXPECT_EQ(dao::testhooks::dumpTable(mdb, table).fields, fields) << table.toStdString();
    EXPECT_TRUE(factRows().isEmpty());
    EXPECT_TRUE(rowsOf(QStringLiteral("deFact")).isEmpty());
}

TEST_F(FactDatabaseTest, RegularTablesHoldOneRowPerLeafWithItsAncestors) {
    // Places start at 1, so the second member is the year 2001.
    const MemberRef year2001 = calendar->levelAt(1)->memberAt(2);
    addChild(year2001, QStringLiteral("Q5 2001"), QStringLiteral("Q5"));  // a leaf on the Quarter level
    ASSERT_EQ(builder.execute(CREATE_MDB), cuberrorsuccess);

    // The _Code field holds the member's name and the _Name field its caption: Apples has the
    // caption Green apples, while Pears shows the same text in both. Order numbers the leaves from
    // 1.
    EXPECT_EQ(rowsOf(QStringLiteral("ProductCatalog")),
              QStringList({"Fruit|Fruit|Apples|Green apples|1|green", "Fruit|Fruit|Pears|Pears|2|-",
                           "Veg|Veg|Carrots|Carrots|3|-"}));
    const QStringList timeRows = rowsOf(QStringLiteral("TimeCalendar"));
    // Two years of 12 months give 24 leaves, and Q5, which has no months, is the 25th.
    ASSERT_EQ(timeRows.size(), 25);
    EXPECT_EQ(timeRows[0], QStringLiteral("2000|2000|Q1 2000|Q1|M1 2000|M1 2000|1"));
    EXPECT_EQ(timeRows[5], QStringLiteral("2000|2000|Q2 2000|Q2|M6 2000|M6 2000|6"));
    EXPECT_EQ(timeRows[23], QStringLiteral("2001|2001|Q4 2001|Q4|M12 2001|M12 2001|24"));
    // A leaf above the lowest level still gets its row, with no value in the month fields. Order
    // runs on through the whole table and does not restart for each year.
    EXPECT_EQ(timeRows[24], QStringLiteral("2001|2001|Q5 2001|Q5|-|-|25"));
}

TEST_F(FactDatabaseTest, ParentChildTablesHoldEveryMemberWithItsParentAndPlace) {
    auto colour = std::make_shared<Property>();
    colour->setName(QStringLiteral("Manager"));
    // The property belongs to the second level only, but its field exists for the whole table, so
    // North and South have no value in it.
    regions->levelAt(2)->addProperty(colour);
    regions->levelAt(2)->memberAt(2)->setPropertyValue(QStringLiteral("Manager"), QStringLiteral("Ann"));
    ASSERT_EQ(builder.execute(CREATE_MDB), cuberrorsuccess);
    EXPECT_EQ(fieldsOf(QStringLiteral("RegionRegion")), QStringList({"Code", "Name", "Parent", "Order", "Manager"}));
    // Here each member has a row, parents included, with children directly after their parent.
    // Order is the place among siblings: North 1 and South 2 at the top, Hills 1 and Coast 2 under
    // North. Top members have an empty Parent.
    EXPECT_EQ(rowsOf(QStringLiteral("RegionRegion")),
              QStringList({"North|Northern region||1|-", "Hills|Hills|North|1|-", "Coast|Coast|North|2|Ann",
                           "South|South||2|-"}));
}

TEST_F(FactDatabaseTest, RetainingDataKeepsFactAndReplacesTheHierarchyTables) {
    ASSERT_EQ(builder.execute(CREATE_MDB), cuberrorsuccess);
    addFactRows({"Apples|M1 2000|Hills|10|1", "Carrots|M2 2000|South|20|2"});
    // A new leaf takes the product table from 3 rows to 4, which shows that the hierarchy table
    // was rebuilt while Fact was kept.
    addChild(fruit, QStringLiteral("Plums"));

    ASSERT_EQ(builder.execute(CREATE_MDB | RETAIN_DATA), cuberrorsuccess);
    EXPECT_EQ(factRows(), QStringList({"Apples|M1 2000|Hills|10|1", "Carrots|M2 2000|South|20|2"}));
    EXPECT_EQ(rowsOf(QStringLiteral("ProductCatalog")).size(), 4);

    ASSERT_EQ(builder.execute(CREATE_MDB), cuberrorsuccess);  // without: a new, empty file
    EXPECT_TRUE(factRows().isEmpty());
}

TEST_F(FactDatabaseTest, RetainingDataWithoutAFileMakesTheTablesButNoFact) {
    ASSERT_EQ(builder.execute(CREATE_MDB | CREATE_DATA_ENTRY_TABLE | RETAIN_DATA), cuberrorsuccess);
    // RETAIN_DATA leaves Fact out even when there is no earlier file to keep it from. Other tests
    // use this to get a database without Fact.
    EXPECT_EQ(tables(), QStringList({"ProductCatalog", "TimeCalendar", "RegionRegion", "deFact"}));
}

// Run alone, INITIALIZE_FACT creates nothing: it needs both the file and the table Fact, and the
// message tells which of them is missing.
TEST_F(FactDatabaseTest, InitializeEmptiesFactAndNamesWhatIsMissing) {
    EXPECT_EQ(builder.execute(INITIALIZE_FACT), cubErrorCannotCreateCub);
    EXPECT_EQ(builder.lastError(), QStringLiteral("The fact database %1 does not exist.").arg(mdb));

    ASSERT_EQ(builder.execute(CREATE_MDB | RETAIN_DATA), cuberrorsuccess);  // no "Fact"
    EXPECT_EQ(builder.execute(INITIALIZE_FACT), cubErrorCannotCreateCub);
    EXPECT_EQ(builder.lastError(), QStringLiteral("The fact database %1 has no table Fact.").arg(mdb));

    ASSERT_EQ(builder.execute(CREATE_MDB), cuberrorsuccess);
    EXPECT_EQ(builder.initializeFACT(), cuberrorsuccess);  // nothing to delete
    QStringList rows;
    // 40000 rows are more than a signed 16-bit counter can hold, whose limit is 32767.
    for (int i = 0; i < 40000; ++i) rows << QStringLiteral("Apples|M1 2000|Hills|%1|1").arg(i);
    addFactRows(rows);
    EXPECT_EQ(builder.execute(INITIALIZE_FACT), cuberrorsuccess);
    EXPECT_TRUE(factRows().isEmpty());
}

TEST_F(FactDatabaseTest, TableAndFieldLookupsFollowTheirOwnCaseRules) {
    ASSERT_EQ(builder.execute(CREATE_MDB), cuberrorsuccess);
    auto db = dao::DBEngine::instance().Workspaces(0).OpenDatabase(mdb);
    EXPECT_TRUE(cubFile::tableExists(*db, QStringLiteral("fact")));
    // Absent because the run did not ask for the data entry table. Case plays no part in this
    // result.
    EXPECT_FALSE(cubFile::tableExists(*db, QStringLiteral("deFact")));
    auto fact = db->TableDefs().Item(QStringLiteral("Fact"));
    EXPECT_TRUE(cubFile::fieldExists(*fact, QStringLiteral("Amount")));
    // Field names are compared exactly, while the table lookup above finds Fact under the name
    // fact.
    EXPECT_FALSE(cubFile::fieldExists(*fact, QStringLiteral("amount")));
}

// Names the database cannot take, and clashing names, end the step with a message that names them.
TEST_F(FactDatabaseTest, NamesTheDatabaseCannotTakeAreRefusedWithAMessage) {
    struct Case {
        const char* what;
        std::function<void()> change;
        QString message;
    };
    // The clash check on fields ignores case, so the caption amount collides with the measure
    // Amount. Order collides with the field that the hierarchy table always has.
    const std::vector<Case> cases = {
        {"measure caption with a bracket", [&] { units->setCaption(QStringLiteral("Units]")); },
         QStringLiteral("The name \"Units]\" cannot be used for a field of the table Fact of the fact database.")},
        {"two measures of one caption", [&] { units->setCaption(QStringLiteral("amount")); },
         QStringLiteral("The table Fact of the fact database would have two fields named amount.")},
        {"property named like a field",
         [&] {
             auto p = std::make_shared<Property>();
             p->setName(QStringLiteral("Order"));
             catalog->levelAt(1)->addProperty(p);
         },
         QStringLiteral("The table ProductCatalog of the fact database would have two fields named Order.")},
        {"two hierarchies, one table name",
         [&] {
             // ProductCat and alog run together give ProductCatalog, the same table name as
             // Product and Catalog, although neither part is equal.
             const DimensionRef d = addDimension(QStringLiteral("ProductCat"));
             addTop(addLevel(addHierarchy(d, QStringLiteral("alog")), QStringLiteral("L")), QStringLiteral("x"));
         },
         QStringLiteral("Two hierarchies would share the table ProductCatalog in the fact database: rename the "
                        "dimension or the hierarchy.")},
    };
    for (const auto& c : cases) {
        // Each case needs a new cube, or the change of the case before would still be there and
        // could decide the message. The changes read units and catalog when they are called, so
        // they act on the new cube.
        freshCube();
        c.change();
        EXPECT_EQ(builder.execute(INITIALIZE_FACT | CREATE_MDB), cubErrorCannotCreateCub) << c.what;
        EXPECT_EQ(builder.lastError(), c.message) << c.what;
        EXPECT_FALSE(tables().contains(QStringLiteral("Fact"))) << c.what;
    }
}

}  // namespace
}  // namespace vt::makecubtest
