/*
 * Gives each test a freshly built cube and a builder already pointed at it, at a fact database
 * path and at a cube file path in a new folder. Setup only prepares the model and the paths; it
 * does not run the builder, so a test has to create the database before it adds or reads rows.
 * Rows go in and come out as text cells joined by a bar, with a dash for Null, so expected tables
 * can be written as plain string lists.
 */
#pragma once
// The fixture of the builder's tests (on the model's own test fixture): a small cube (Measures with Amount, Units and the
// calculated Margin; Product by Category and Item with the property Colour; Time by Year, Quarter
// and Month; the parent-child Region), a fact database path in a fresh folder, and readers of the
// database's tables.

#include "cubebuild/cub_file.h"
#include "dao/dao.h"
#include "dao/testing/dao_kit.h"
#include "model/testing/model_fixture.h"
#include "runtime/testing/test_env.h"

#include <QDir>
#include <QStringList>

namespace vt::makecubtest {

class BuilderTest : public vt::modeltest::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        freshCube();
    }
    void TearDown() override {
        // Injected failures are cleared here so that one test's failure cannot strike in the next.
        dao::testhooks::clearInjectedFailures();
        ModelTest::TearDown();
    }

    // A new cube, a new builder and a new folder for the fact database.
    void freshCube() {
        cube = std::make_shared<Cube>();
        // Assigning a new builder drops whatever an earlier run left in it, such as its last
        // error, when a test calls freshCube again.
        builder = cubFile();
        folder = testkit::freshFolder(QStringLiteral("cube"));
        mdb = QDir(folder).filePath(QStringLiteral("Sales.VTF"));
        // The model is filled after the new cube is in place and before the builder receives it,
        // so the builder starts with the complete cube.
        buildCube();
        builder.setTheCube(cube);
        builder.setTheMDB(mdb);
        builder.setTheCub(QDir(folder).filePath(QStringLiteral("Sales.CUB")));
        builder.setTheProvider(QStringLiteral("MSOLAP.2"));
    }

    // Hides the base fixture's function of the same name to add the parent-child flag, which is
    // set on every dimension made here, false included.
    DimensionRef addDimension(const QString& name, int32_t type = DIMENSION_TYPE_CATEGORY, bool parentChild = false) {
        DimensionRef d = ModelTest::addDimension(name, type);
        d->setIsParentChild(parentChild);
        return d;
    }

    void buildCube() {
        measures = addDimension(QStringLiteral("Measures"), DIMENSION_TYPE_MEASURES);
        measureLevel = addLevel(addHierarchy(measures, QStringLiteral("Measures")), QStringLiteral("MeasuresLevel"));
        amount = addTop(measureLevel, QStringLiteral("Amount"));
        units = addTop(measureLevel, QStringLiteral("Units"));
        margin = addTop(measureLevel, QStringLiteral("Margin"));
        // The command expression keeps Margin out of storedMeasures, so Amount and Units are the
        // two measures with a column in "Fact".
        margin->setCommandExpression(QStringLiteral("[Measures].[Amount] / [Measures].[Units]"));

        product = addDimension(QStringLiteral("Product"));
        catalog = addHierarchy(product, QStringLiteral("Catalog"));
        addLevel(catalog, QStringLiteral("Category"));
        const LevelRef item = addLevel(catalog, QStringLiteral("Item"));
        auto colour = std::make_shared<Property>();
        colour->setName(QStringLiteral("Colour"));
        item->addProperty(colour);
        fruit = addTop(catalog->levelAt(1), QStringLiteral("Fruit"));
        apples = addChild(fruit, QStringLiteral("Apples"), QStringLiteral("Green apples"));
        apples->setPropertyValue(QStringLiteral("Colour"), QStringLiteral("green"));
        pears = addChild(fruit, QStringLiteral("Pears"));
        // Pears gets an empty Colour while Carrots below gets none at all, so the cube holds a
        // filled, an empty and an unset property value.
        pears->setPropertyValue(QStringLiteral("Colour"), QString());
        const MemberRef veg = addTop(catalog->levelAt(1), QStringLiteral("Veg"));
        carrots = addChild(veg, QStringLiteral("Carrots"));

        // Time is flagged parent-child as Region is, although its members fill three regular
        // levels.
        time = addDimension(QStringLiteral("Time"), DIMENSION_TYPE_TIME, true);
        calendar = addHierarchy(time, QStringLiteral("Calendar"));
        addLevel(calendar, QStringLiteral("Year"));
        addLevel(calendar, QStringLiteral("Quarter"));
        addLevel(calendar, QStringLiteral("Month"));
        // Two years of four quarters with three months each give 24 months, the leaves of this
        // hierarchy.
        for (int y = 0; y < 2; ++y) {
            const MemberRef year = addTop(calendar->levelAt(1), QString::number(2000 + y));
            for (int q = 1; q <= 4; ++q) {
                // The first text carries the year and is unique, as in "Q1 2000" and "Q1 2001";
                // the second, "Q1", repeats under both years.
                const MemberRef quarter =
                    addChild(year, QStringLiteral("Q%1 %2").arg(q).arg(2000 + y), QStringLiteral("Q%1").arg(q));
                for (int m = 1; m <= 3; ++m)
                    addChild(quarter, QStringLiteral("M%1 %2").arg((q - 1) * 3 + m).arg(2000 + y));
            }
        }

        region = addDimension(QStringLiteral("Region"), DIMENSION_TYPE_CATEGORY, true);
        regions = addHierarchy(region, QStringLiteral("Region"));
        addLevel(regions, QStringLiteral("Area"));
        addLevel(regions, QStringLiteral("District"));
        north = addTop(regions->levelAt(1), QStringLiteral("North"), QStringLiteral("Northern region"));
        hills = addChild(north, QStringLiteral("Hills"));
        coast = addChild(north, QStringLiteral("Coast"));
        // South has no children, so this hierarchy has a leaf on its first level beside the leaves
        // Hills and Coast on the second.
        south = addTop(regions->levelAt(1), QStringLiteral("South"));
    }

    // Rows of "Fact", each as Product|Time|Region|Amount|Units.
    QStringList factRows() const { return rowsOf(QStringLiteral("Fact")); }
    QStringList rowsOf(const QString& table) const {
        QStringList rows;
        for (const auto& row : dao::testhooks::dumpTable(mdb, table).rows) {
            QStringList cells;
            // The dash keeps Null apart from an empty text, which gives an empty cell. It is the
            // same sign addFactRows reads, so rows can be compared in the form they were added.
            for (const auto& v : row) cells << (v.isNull() ? QStringLiteral("-") : v.toString());
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
    QStringList fieldsOf(const QString& table) const {
        QStringList names;
        for (const auto& f : dao::testhooks::dumpTable(mdb, table).fields) names << f.name;
        return names;
    }
    QStringList tables() const {
        QStringList names;
        for (const auto& t : dao::testhooks::tableNames(mdb)) names << t;
        return names;
    }
    // Appends rows to "Fact": each "Product|Time|Region|Amount|Units" ("-" for Null).
    void addFactRows(const QStringList& rows) const {
        auto& ws = dao::DBEngine::instance().Workspaces(0);
        auto db = ws.OpenDatabase(mdb);
        auto rs = db->OpenRecordset(QStringLiteral("Fact"));
        // One transaction spans the loop, so the rows are committed together and before the
        // database is closed.
        ws.BeginTrans();
        for (const QString& row : rows) {
            const QStringList cells = row.split(QLatin1Char('|'));
            rs->AddNew();
            for (int i = 0; i < cells.size(); ++i) {
                // Cells are matched to fields by position, so their order must be that of the
                // table. In "Apples|M1 2000|North|-|5" the cell at index 3 is skipped, which
                // leaves Amount unset, and Units receives the text "5".
                if (cells[i] != QLatin1String("-")) rs->Fields().Item(i)->setValue(cells[i]);
            }
            rs->Update();
        }
        ws.CommitTrans();
        db->Close();
    }

    // buildCube assigns these handles anew on each freshCube; a copy a test took earlier still
    // refers to the previous cube.
    DimensionRef measures, product, time, region;
    HierarchyRef catalog, calendar, regions;
    LevelRef measureLevel;
    MemberRef amount, units, margin, fruit, apples, pears, carrots, north, hills, coast, south;
    cubFile builder;
    QString folder;
    QString mdb;
};

}  // namespace vt::makecubtest
