// The cube file step: a model built into a fact database and a local cube file whose values are
// right at every level, and the outcomes of the step and its checks.

#include "common/registry.h"
#include "cubebuild/cub_file.h"
#include "cubebuild/cube_file_step.h"
#include "dao/dao.h"
#include "model/testing/model_fixture.h"
#include "olap/cube_data.h"
#include "olap/sqlite_db.h"
#include "registry/registry.h"
#include "registry/testing/fresh_registry.h"
#include "runtime/textfile.h"
#include "runtime/testing/test_env.h"
#include "ui/msgbox.h"

#include <QDir>
#include <QFile>
#include <optional>

using namespace vt;

namespace {

// Builds a small model of three dimensions and four measures into a fact database and a cube file,
// then compares the cube with the facts. The fixture holds the model and the paths; run() passes
// them to a cubFile together with option flags that choose the stages. Tests of values run the
// step once to make the tables, put rows in through addFacts() and run it again so that the cube
// takes them in. Tests of failures look at the result code, the error text and the files left
// behind. A FactRow is one fact row, whose measures may have no value.
struct FactRow {
    QString product, region, account;
    std::optional<double> amount, peak, units;
};

class CubeFileStepTest : public modeltest::ModelTest {
protected:
    QString folder, mdb, cub;
    DimensionRef product, region, accounts, measures;
    // Kept so that tests can add measures or change Margin, its fourth member.
    LevelRef measureLevel;

    void SetUp() override {
        ModelTest::SetUp();
        folder = testkit::freshFolder("cubefile");
        mdb = QDir(folder).filePath("Sales.VTF");
        cub = QDir(folder).filePath("Sales.CUB");
        cube->setName("Sales");

        product = addDimension("Product");
        product->setIsParentChild(false);
        LevelRef category = addLevel(addHierarchy(product, "Catalog"), "Category");
        addLevel(product->hierarchyAt(1), "Item");
        MemberRef fruit = addTop(category, "Fruit");
        addChild(fruit, "Apple");
        // Pear and Veg have captions that differ from their names: facts are keyed by name, while
        // the cube shows the caption.
        addChild(fruit, "Pear", "Pear caption");
        MemberRef veg = addTop(category, "Veg", "Vegetables");
        addChild(veg, "Leek");
        addChild(veg, "Kale");

        region = addDimension("Region");
        region->setIsParentChild(false);
        LevelRef country = addLevel(addHierarchy(region, "Area"), "Country");
        addLevel(region->hierarchyAt(1), "City");
        MemberRef italy = addTop(country, "Italy");
        addChild(italy, "Rome");
        addChild(italy, "Milan");
        addChild(addTop(country, "France"), "Paris");

        // Accounts keeps the parent-child setting it is created with, unlike Product and Region.
        // Facts may therefore sit on its parents too, such as Assets.
        accounts = addDimension("Accounts");
        LevelRef group = addLevel(addHierarchy(accounts, "Chart"), "Group");
        addLevel(accounts->hierarchyAt(1), "Account");
        MemberRef assets = addTop(group, "Assets");
        addChild(assets, "Cash");
        addChild(assets, "Bank");
        addChild(addTop(group, "Liabilities"), "Loans");

        measures = addDimension("Measures", DIMENSION_TYPE_MEASURES);
        measureLevel = addLevel(addHierarchy(measures, "Measures"), "MeasuresLevel");
        // Amount keeps the default function, which the totals test expects to be a sum; Peak takes
        // the maximum and Units counts values. Margin is calculated from Amount, so addFacts() has
        // no value for it.
        addTop(measureLevel, "Amount");
        addTop(measureLevel, "Peak")->setMeasureFunction(FUNCTION_MAX);
        addTop(measureLevel, "Units")->setMeasureFunction(FUNCTION_COUNT);
        addTop(measureLevel, "Margin")->setCommandExpression("[Measures].[Amount]*0.1");
    }

    void TearDown() override {
        // Reset here as well as in the test that sets it, since a fatal assertion there would
        // otherwise leave the keys read-only for later tests.
        vt::testkit::setMachineKeysReadOnly(false);
        ModelTest::TearDown();
    }

    // For tests that need the builder itself, to set debug mode beforehand or to read its error
    // afterwards.
    eCubFileErrors run(int options, cubFile& builder) {
        builder.setTheCube(cube);
        builder.setTheMDB(mdb);
        builder.setTheCub(cub);
        builder.setTheProvider("MSOLAP.2");
        return builder.execute(options);
    }
    eCubFileErrors run(int options) {
        cubFile builder;
        const eCubFileErrors result = run(options, builder);
        // The builder ends with this call, so its error text is copied out for the assertion
        // messages.
        lastError = builder.lastError();
        return result;
    }
    QString lastError;

    dao::DatabasePtr openFacts() { return dao::DBEngine::instance().Workspaces(0).OpenDatabase(mdb); }

    void addFacts(const std::vector<FactRow>& rows) {
        auto db = openFacts();
        auto rs = db->OpenRecordset("Fact");
        for (const FactRow& r : rows) {
            rs->AddNew();
            rs->setValue("Product", r.product);
            rs->setValue("Region", r.region);
            rs->setValue("Accounts", r.account);
            // A missing value is skipped rather than written as 0, because a written 0 would be
            // counted in Units and could become the maximum of Peak.
            if (r.amount) rs->setValue("Amount", *r.amount);
            if (r.peak) rs->setValue("Peak", *r.peak);
            if (r.units) rs->setValue("Units", *r.units);
            rs->Update();
        }
        rs->Close();
        db->Close();
    }

    // Gives the values as text in the order of the recordset, so a number 0 reads "0" and an empty
    // table gives an empty list.
    QStringList factColumn(const QString& table, const QString& field) {
        QStringList out;
        auto db = openFacts();
        auto rs = db->OpenRecordset(table);
        while (!rs->isEOF()) {
            out << rs->value(field).toString();
            rs->MoveNext();
        }
        rs->Close();
        db->Close();
        return out;
    }

    // The member and every member below it, by name.
    static QStringList subtreeNames(const MemberRef& m) {
        // Fruit gives Fruit, Apple, Pear; a leaf gives only itself.
        QStringList out{m->name()};
        for (int i = 1; i <= m->childCount(); ++i) out << subtreeNames(m->childAt(i));
        return out;
    }
    // The names go in as they stand, so they must hold no apostrophe. Fruit's subtree becomes
    // ('Fruit','Apple','Pear').
    static QString inList(const QStringList& names) {
        QStringList quoted;
        for (const QString& n : names) quoted << "'" + n + "'";
        return "(" + quoted.join(",") + ")";
    }
};

}  // namespace

TEST_F(CubeFileStepTest, ABuiltCubeHasTheFactTotalsAtEveryLevel) {
    ASSERT_EQ(run(CREATE_MDB | INITIALIZE_FACT | CREATE_DATA_ENTRY_TABLE | MAKE_CUB), cuberrorsuccess) << lastError.toStdString();
    EXPECT_TRUE(QFile::exists(cub));
    EXPECT_EQ(factColumn("Fact", "Product"), QStringList{"Apple"});  // the row the step adds to an empty "Fact"
    // The rows include missing values, two rows for Apple, Rome and Cash, and facts on the parents
    // Assets and Liabilities. The expected totals are read from the same table, so the row added
    // by the step counts on both sides.
    addFacts({
        {"Apple", "Rome", "Cash", 10, 3, 1},    {"Pear", "Milan", "Bank", 2.5, 7, {}},  {"Leek", "Paris", "Loans", -4, {}, 2},
        {"Apple", "Paris", "Cash", {}, 1, 5},   {"Leek", "Rome", "Assets", 6, 6, 6},    {"Pear", "Rome", "Liabilities", 1, 9, 1},
        {"Kale", "Milan", "Cash", 100, 2, {}},  {"Apple", "Rome", "Cash", 0.25, {}, 8},
    });
    // The cube from the first run lacks the new rows; MAKE_CUB alone rebuilds it and leaves the
    // tables as they are.
    ASSERT_EQ(run(MAKE_CUB), cuberrorsuccess) << lastError.toStdString();

    const auto built = olap::CubeData::load(cub);
    olap::SqliteDb db;
    // The expected totals come from plain SQL on the fact table, independent of the code that
    // fills the cube.
    ASSERT_TRUE(db.open(mdb, olap::SqliteDb::Mode::ReadOnly));
    const DimensionRef dims[] = {product, region, accounts};
    std::vector<std::vector<MemberRef>> members(3);
    for (int d = 0; d < 3; ++d) {
        members[d].push_back(nullptr);  // the dimension not given
        const HierarchyRef h = dims[d]->hierarchyAt(1);
        for (int i = 1; i <= h->memberCount(); ++i) members[d].push_back(h->memberAt(i));
    }
    int cells = 0;
    for (const MemberRef& p : members[0])
        for (const MemberRef& r : members[1])
            for (const MemberRef& a : members[2]) {
                std::vector<olap::CellMember> coordinate;
                // Lets the conditions be joined with AND even when no dimension is given, which is
                // the grand total.
                QStringList where{"1=1"};
                const MemberRef chosen[] = {p, r, a};
                for (int d = 0; d < 3; ++d) {
                    if (!chosen[d]) continue;
                    QStringList path;
                    // Walks up to the top and puts each parent in front, so Pear gives Fruit,
                    // Pear. These are names, not captions.
                    for (MemberRef m = chosen[d]; m; m = m->parent()) path.prepend(m->name());
                    const int h = built->hierarchyIndex(d, 0);
                    const int m = built->findMember(h, path);
                    // A negative index means that the path was not found, so the test stops before
                    // using it as a subscript.
                    ASSERT_GE(m, 0) << path.join("/").toStdString();
                    EXPECT_EQ(built->hierarchies[h].members[m].name, chosen[d]->caption());
                    // The condition that goes with the coordinate covers the member and its whole
                    // subtree: Assets takes the facts on Assets itself as well as those on Cash
                    // and Bank.
                    coordinate.push_back({h, m});
                    where << "\"" + dims[d]->name() + "\" IN " + inList(subtreeNames(chosen[d]));
                }
                olap::SqliteStatement s;
                s.prepare(db, ("SELECT SUM(Amount), MAX(Peak), COUNT(Units), COUNT(*) FROM Fact WHERE " + where.join(" AND ")).toUtf8(),
                          "expected");
                ASSERT_TRUE(s.step("expected"));
                // SUM and MAX are null both without rows and without values, but COUNT is 0 in
                // both cases. The row count tells them apart: no rows means an empty cell, rows
                // without a Units value mean a count of 0.
                const bool rows = s.integer(3) > 0;
                const std::optional<double> sum = s.isNull(0) ? std::nullopt : std::optional(s.number(0));
                const std::optional<double> peak = s.isNull(1) ? std::nullopt : std::optional(s.number(1));
                const std::optional<double> count = rows ? std::optional(s.number(2)) : std::nullopt;
                const std::string at = where.join(" AND ").toStdString();
                // The amounts added, such as 2.5 and 0.25, are exact in binary, so their sums do
                // not depend on the order of adding and can be compared for equality.
                EXPECT_EQ(built->value(coordinate, 0), sum) << at;
                EXPECT_EQ(built->value(coordinate, 1), peak) << at;
                EXPECT_EQ(built->value(coordinate, 2), count) << at;
                ++cells;
            }
    // Each dimension offers its members and the choice of none: 6 + 1 for Product, 5 + 1 for
    // Region and 5 + 1 for Accounts, which makes 252 cells.
    EXPECT_EQ(cells, 7 * 6 * 6);
    EXPECT_EQ(built->def.calculatedMembers.size(), 1u);
}

TEST_F(CubeFileStepTest, TheStepPointsTheDataSourceAtTheDatabaseAndWritesTheDebugFile) {
    cubFile builder;
    builder.setDebugMode(true);
    ASSERT_EQ(run(CREATE_MDB | MAKE_CUB, builder), cuberrorsuccess) << builder.lastError().toStdString();
    Variant dbq;
    // The provider string names only the data source Vantrel, so the database it reads is decided
    // by this registry value.
    ASSERT_EQ(common::fReadValue("HKLM", "Software\\ODBC\\ODBC.INI\\Vantrel", "DBQ", "S", "", dbq), 0);
    EXPECT_EQ(dbq.toString(), mdb);

    QFile debug(makecub::debugFilePath());
    ASSERT_TRUE(debug.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(debug.readAll());
    EXPECT_TRUE(text.startsWith("PROVIDER=MSOLAP.2;DATA SOURCE=" + cub + ";SOURCE_DSN=Vantrel;\r\n\r\nCREATECUBE = \"CREATE CUBE [Sales] (\r\n"))
        << text.toStdString();
    // The file ends with the last join of the query, which shows that the whole text was written
    // and not just its start.
    EXPECT_TRUE(text.endsWith("   [AccountsChart].[Code]=[Fact].[Accounts];\r\n")) << text.toStdString();
    EXPECT_EQ(makecub::debugFilePath(), QDir(QString::fromLocal8Bit(qgetenv("TMPDIR"))).filePath("DDL.txt"));
}

TEST_F(CubeFileStepTest, AProviderFailureGivesItsDescription) {
    // Members count from 1 in the order they were added, so this is Margin.
    measureLevel->memberAt(4)->setCommandExpression("[Measures].[Amount] % 10");
    cubFile builder;
    builder.setDebugMode(true);
    // Removes a file that an earlier run may have left, so that finding one below proves this run
    // wrote it.
    QFile::remove(makecub::debugFilePath());
    EXPECT_EQ(run(CREATE_MDB | MAKE_CUB, builder), cubErrorFailMakeCube);
    EXPECT_EQ(builder.lastError(), "The calculated member 'Margin' uses '%', which is not an operator");
    EXPECT_FALSE(QFile::exists(cub));
    EXPECT_TRUE(QFile::exists(makecub::debugFilePath()));  // written before the provider ran
}

TEST_F(CubeFileStepTest, WithoutAFactDatabase) {
    // The two runs differ only in whether a file stands at the cube path: without one the cube
    // counts as not created, with one the missing fact table is reported.
    EXPECT_EQ(run(MAKE_CUB), cubErrorCubNotCreated);
    EXPECT_EQ(lastError, "Cube file failed to be created - possibly caused by invalid calculation rules");
    {
        QFile old(cub);
        // An empty file is enough, and the end of the block closes it before the step runs.
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(run(MAKE_CUB), cubErrorNoFactTable);
    EXPECT_EQ(lastError, "No Fact Table");
}

TEST_F(CubeFileStepTest, TheSchemaCheckAddsColumnsForNewMeasuresAndDimensions) {
    ASSERT_EQ(run(CREATE_MDB | CREATE_DATA_ENTRY_TABLE | MAKE_CUB), cuberrorsuccess) << lastError.toStdString();
    addFacts({{"Pear", "Milan", "Bank", 1, 1, 1}});
    {
        auto db = openFacts();
        auto rs = db->OpenRecordset("deFact");
        rs->AddNew();
        rs->setValue("Product", "Pear");
        rs->setValue("New Value", 5.0);
        rs->Update();
        rs->Close();
        // Give "deFact" the column the new dimension will need.
        auto changes = db->TableDefs().Item("deFact");
        // The new column has no value in the existing row, so the step has to fill it although the
        // column is already there.
        changes->Fields().Append(changes->CreateField("Scenario", dao::dbText));
        db->Close();
    }
    addTop(measureLevel, "Cost");
    DimensionRef scenario = addDimension("Scenario");
    scenario->setIsParentChild(false);
    HierarchyRef kind = addHierarchy(scenario, "Kind");
    // Plans is a parent and Budget its first leaf; the leaf is what existing fact rows are given
    // for the new dimension.
    MemberRef plans = addTop(addLevel(kind, "Group"), "Plans");
    addLevel(kind, "Kind");
    addChild(plans, "Budget");
    addChild(plans, "Forecast");

    ASSERT_EQ(run(CREATE_MDB | RETAIN_DATA | MAKE_CUB), cuberrorsuccess) << lastError.toStdString();
    // Both rows, the one added by the step and the Pear row, get 0 for the new measure and Budget
    // for the new dimension.
    EXPECT_EQ(factColumn("Fact", "Cost"), QStringList({"0", "0"}));
    EXPECT_EQ(factColumn("Fact", "Scenario"), QStringList({"Budget", "Budget"}));
    EXPECT_EQ(factColumn("deFact", "Scenario"), QStringList{"Budget"});
}

TEST_F(CubeFileStepTest, AMissingFactTableIsMadeAnewBesideTheOtherTables) {
    ASSERT_EQ(run(CREATE_MDB | CREATE_DATA_ENTRY_TABLE | MAKE_CUB), cuberrorsuccess) << lastError.toStdString();
    {
        auto db = openFacts();
        auto rs = db->OpenRecordset("deFact");
        rs->AddNew();
        rs->setValue("Product", "Pear");
        rs->Update();
        rs->Close();
        // Only "Fact" goes, so the next run finds a database that lacks one table but still has
        // rows in "deFact".
        db->TableDefs().Delete("Fact");
        db->Close();
    }
    // Without CREATE_MDB the existing database is kept. "Fact" comes back with only the starting
    // row, and the "deFact" row survives.
    ASSERT_EQ(run(RETAIN_DATA | MAKE_CUB), cuberrorsuccess) << lastError.toStdString();
    EXPECT_EQ(factColumn("deFact", "Product"), QStringList{"Pear"});
    EXPECT_EQ(factColumn("Fact", "Product"), QStringList{"Apple"});
}

TEST_F(CubeFileStepTest, HierarchiesWithDifferentBaseMembersStopTheBuild) {
    DimensionRef time = addDimension("Time");
    time->setIsParentChild(false);
    LevelRef calendar = addLevel(addHierarchy(time, "Calendar"), "Month");
    addTop(calendar, "Jan");
    addTop(calendar, "Feb");
    LevelRef fiscal = addLevel(addHierarchy(time, "Fiscal"), "Month");
    addTop(fiscal, "Feb");
    addTop(fiscal, "Jan");
    // Mar is the one real difference from the calendar, since Jan and Feb are in both and merely
    // stand in another order.
    addTop(fiscal, "Mar");

    user().answerMsgBox(ui::vbOK);
    // No option is set and no database exists yet, so this result comes from the check of the
    // model alone.
    EXPECT_EQ(run(0), cubErrorInvalidHierarchyDimension);
    ASSERT_EQ(user().record().size(), 1);
    EXPECT_EQ(user().record()[0].title, "Cube error");
    EXPECT_EQ(user().record()[0].style, 69680);
    EXPECT_EQ(user().record()[0].text, "Dimension Time has more that one hierarchy and the base level members are not the same.\r\n"
                                       "The cube cannot be built until this has been corrected");

    // With Mar gone the check passes although the order still differs, so the base members are
    // compared without regard to order. No second message appears.
    fiscal->deleteMember(fiscal->memberAt(3));
    EXPECT_EQ(run(0), cuberrorsuccess);
    EXPECT_EQ(user().record().size(), 1);
}

TEST_F(CubeFileStepTest, FailuresThatWouldHaveLookedLikeSuccess) {
    // The data source cannot be written: the provider would read another cube's database.
    ASSERT_EQ(run(CREATE_MDB | MAKE_CUB), cuberrorsuccess) << lastError.toStdString();
    // The cube file of the first run is still there, so its mere presence could not reveal that
    // this run failed.
    vt::testkit::setMachineKeysReadOnly(true);
    EXPECT_EQ(run(MAKE_CUB), cubErrorFailMakeCube);
    EXPECT_EQ(lastError, "The data source Vantrel cannot be pointed at the fact database " + mdb + " (registry status 5).");
    vt::testkit::setMachineKeysReadOnly(false);

    // The debug file cannot be written.
    QFile::remove(makecub::debugFilePath());
    // A folder at the path of the debug file prevents a file from being opened there for writing.
    ASSERT_TRUE(QDir().mkpath(makecub::debugFilePath()));
    // The old cube goes first, so that the last check shows that no new one was made.
    QFile::remove(cub);
    cubFile builder;
    builder.setDebugMode(true);
    EXPECT_EQ(run(MAKE_CUB, builder), cubErrorFailMakeCube);
    EXPECT_FALSE(builder.lastError().isEmpty());
    EXPECT_FALSE(QFile::exists(cub));
    // The folder has to go, or later tests could not write their debug files.
    QDir(makecub::debugFilePath()).removeRecursively();
}

namespace {

// The Amount of a member of the built cube, found by its path of names from the top.
std::optional<double> builtAmount(const QString& cubePath, int dimension, const QStringList& path) {
    const auto built = olap::CubeData::load(cubePath);
    // Dimensions count from 0 in the order they were added, whatever their names: 0 is Product and
    // 1 is Region.
    const int h = built->hierarchyIndex(dimension, 0);
    const int m = built->findMember(h, path);
    if (m < 0) return -1e300;  // no such member: never an expected value
    const std::vector<olap::CellMember> at{{h, m}};
    return built->value(at, 0);
}

}  // namespace

TEST_F(CubeFileStepTest, RenamedDimensionsKeepTheirFacts) {
    ASSERT_EQ(run(CREATE_MDB | INITIALIZE_FACT | CREATE_DATA_ENTRY_TABLE | MAKE_CUB), cuberrorsuccess) << lastError.toStdString();
    addFacts({{"Apple", "Rome", "Cash", 1, {}, {}}, {"Pear", "Milan", "Bank", 20, {}, {}}, {"Kale", "Paris", "Loans", 300, {}, {}}});
    // Read before any renaming; later comparisons cover the order of the rows as well as the
    // values.
    const QStringList cities = factColumn("Fact", "Region"), items = factColumn("Fact", "Product");

    // Only the model is renamed here. The column is still called Region until the next run carries
    // it over.
    region->setName("Area");
    ASSERT_EQ(run(CREATE_MDB | CREATE_DATA_ENTRY_TABLE | RETAIN_DATA | MAKE_CUB), cuberrorsuccess) << lastError.toStdString();
    EXPECT_EQ(factColumn("Fact", "Area"), cities);
    EXPECT_EQ(builtAmount(cub, 1, {"Italy", "Milan"}), 20);
    EXPECT_EQ(builtAmount(cub, 1, {"France"}), 300);

    // Two dimensions swap their names (through a third): each column follows its dimension.
    product->setName("Spare");
    // Each name must be free before it is taken: Product moves aside to Spare, Region, by now
    // called Area, becomes Product, and Spare then becomes Area.
    region->setName("Product");
    product->setName("Area");
    ASSERT_EQ(run(CREATE_MDB | RETAIN_DATA | MAKE_CUB), cuberrorsuccess) << lastError.toStdString();
    EXPECT_EQ(factColumn("Fact", "Area"), items);
    EXPECT_EQ(factColumn("Fact", "Product"), cities);
    // Dimension 0 is still the one with the items, now named Area, so Veg has Kale's 300. Italy in
    // dimension 1 has 1 from Rome and 20 from Milan, which makes 21.
    EXPECT_EQ(builtAmount(cub, 0, {"Veg"}), 300);
    EXPECT_EQ(builtAmount(cub, 1, {"Italy"}), 21);
    EXPECT_EQ(product->nameBeforeRename(), QString());  // carried: not carried again
}

TEST_F(CubeFileStepTest, TheCubeFileStepWithoutACubeIsRefused) {
    cubFile builder;
    builder.setTheMDB(mdb);
    builder.setTheCub(cub);
    builder.setTheProvider("MSOLAP.2");
    // Everything but the cube has been set, so the missing cube is the only reason left for the
    // refusal.
    EXPECT_EQ(builder.execute(MAKE_CUB), cubErrorFailMakeCube);
    EXPECT_EQ(builder.lastError(), "There is no cube to build the cube file from.");
    EXPECT_TRUE(user().record().empty());  // a refusal, not an error report
}

TEST_F(CubeFileStepTest, FactsOnALeafAboveTheLowestLevelAreInTheCube) {
    addTop(product->hierarchyAt(1)->levelAt(1), "Nuts");  // a category without items
    ASSERT_EQ(run(CREATE_MDB | INITIALIZE_FACT | CREATE_DATA_ENTRY_TABLE | MAKE_CUB), cuberrorsuccess) << lastError.toStdString();
    addFacts({{"Nuts", "Rome", "Cash", 7, {}, {}}, {"Leek", "Rome", "Cash", 5, {}, {}}});
    ASSERT_EQ(run(MAKE_CUB), cuberrorsuccess) << lastError.toStdString();
    // The path ends at the category because Nuts has no item below it. Both facts are for Rome, so
    // Italy totals 7 + 5 = 12.
    EXPECT_EQ(builtAmount(cub, 0, {"Nuts"}), 7);
    EXPECT_EQ(builtAmount(cub, 0, {"Veg", "Leek"}), 5);
    EXPECT_EQ(builtAmount(cub, 1, {"Italy"}), 12);
}

TEST_F(CubeFileStepTest, ARepeatedFactKeyStopsTheBuildBeforeTheDatabaseIsTouched) {
    struct Case {
        const char* dimension;
        QString parent, leaf;
    };
    const Case cases[] = {
        {"Product", "Veg", "Apple"},         // a regular hierarchy: two leaves of one name
        {"Accounts", "Liabilities", "cash"},  // parent-child: keys compare without regard to case
    };
    ASSERT_EQ(run(CREATE_MDB | INITIALIZE_FACT | CREATE_DATA_ENTRY_TABLE | MAKE_CUB), cuberrorsuccess) << lastError.toStdString();
    addFacts({{"Pear", "Rome", "Bank", 4, {}, {}}});
    // Holds the starting row and the Pear row; a recreated table would have lost the second.
    const QStringList facts = factColumn("Fact", "Product");
    for (const Case& c : cases) {
        const DimensionRef d = cube->dimensionByName(c.dimension);
        // Apple already stands under Fruit, and Cash under Assets, so each addition repeats a key
        // below another parent.
        const MemberRef added = addChild(d->hierarchyAt(1)->memberBySmallName(c.parent), c.leaf);
        user().answerMsgBox(ui::vbOK);
        const int before = user().record().size();
        // These options would recreate the database, so unchanged facts show that the keys are
        // checked first.
        EXPECT_EQ(run(CREATE_MDB | INITIALIZE_FACT | CREATE_DATA_ENTRY_TABLE | MAKE_CUB), cubErrorInvalidHierarchyDimension) << c.dimension;
        ASSERT_EQ(user().record().size(), before + 1);
        EXPECT_EQ(user().record().back().text,
                  QString("Dimension %1: the member key '%2' occurs more than once, so the fact rows for it cannot be placed\r\n"
                          "The cube cannot be built until this has been corrected")
                      .arg(c.dimension, c.leaf));
        EXPECT_EQ(factColumn("Fact", "Product"), facts);  // the database was not recreated
        // Taken out again, so that the next case has only its own repeated key and the last build
        // can succeed.
        d->hierarchyAt(1)->deleteMember(added);
    }
    EXPECT_EQ(run(MAKE_CUB), cuberrorsuccess) << lastError.toStdString();
}

TEST_F(CubeFileStepTest, ACubePathWithABlankAtItsEndIsBuiltThere) {
    const QString blankEnded = cub + " ";
    cubFile builder;
    builder.setTheCube(cube);
    builder.setTheMDB(mdb);
    builder.setTheCub(blankEnded);
    builder.setTheProvider("MSOLAP.2");
    ASSERT_EQ(builder.execute(CREATE_MDB | INITIALIZE_FACT | MAKE_CUB), cuberrorsuccess) << builder.lastError().toStdString();
    // The blank has to survive the provider string as part of the file name; a trimmed path would
    // have made the file checked next.
    EXPECT_TRUE(QFile::exists(blankEnded));
    EXPECT_FALSE(QFile::exists(cub));
}
