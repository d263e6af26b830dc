/*
 * Turns saved models into bytes that a test can compare, and bytes written by hand into files that
 * a test can load. Each file lives under one folder held by the fixture object, and the helpers
 * build on one another: a name becomes a path, a cube is saved to that path, and the file is read
 * back whole. The rich model is built in the inherited cube from the outside in, texts and
 * dimensions first, because its calculated cells point at members and levels made earlier. The
 * returned handles let a test reach those objects without looking them up.
 */
#pragma once
// The fixture of the archive tests: a folder for the files, reading and writing them whole, and a
// model that sets every archived field of every class to something other than its initial value.

#include "model/testing/model_fixture.h"

#include "model/archive.h"
#include "runtime/binaryfile.h"
#include "runtime/testing/test_env.h"

#include <QFile>
#include <string>

namespace vt::modeltest {

// Gives lowercase pairs split by spaces, so the bytes 2, 0, 9, 0 read "02 00 09 00". Expected
// values in the tests must be written the same way, and a mismatch prints as readable text.
inline std::string hex(const QByteArray& b) { return b.toHex(' ').toStdString(); }

// The helpers are protected because TEST_F derives a class from the fixture for each test.
class ArchiveTest : public ModelTest {
protected:
    // GoogleTest builds a new fixture object for each test, so this initializer runs once per
    // test.
    QString folder = testkit::freshFolder(QStringLiteral("archive"));

    // Only joins the text; the file need not exist, which lets a test ask for the path of a
    // missing one.
    QString fileNamed(const QString& name) const { return folder + QLatin1Char('/') + name; }
    QString writeFile(const QString& name, const QByteArray& bytes) const {
        const QString path = fileNamed(name);
        QFile f(path);
        // ADD_FAILURE records the failure without leaving the function. The fatal assertions
        // return void and would not compile here, so the path is returned even when the file could
        // not be opened.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) ADD_FAILURE() << "cannot write " << path.toStdString();
        f.write(bytes);
        // The destructor of f closes the file on return, so the bytes are flushed before the
        // caller opens the path.
        return path;
    }
    static QByteArray bytesOf(const QString& path) { return readBinaryFile(path); }

    // Saves a cube and answers the file's bytes.
    QByteArray saved(const CubeRef& c, const QString& name = QStringLiteral("saved.vtc")) {
        // A second call with the same name saves over the first file; give two names to keep both.
        // Tests also load "saved.vtc" by name after a call that relies on the default.
        const QString path = fileNamed(name);
        c->Save(path, false);
        return bytesOf(path);
    }

    // The Geography tree of the model fixture, and around it a measures dimension, member
    // properties, two calculated cells, and every archived field set.
    struct Rich {
        Geo geo;
        DimensionRef measures;
        HierarchyRef measuresHierarchy;
        LevelRef measuresLevel;
        MemberRef sales, cost;
        PropertyRef capital;
        CalculatedCellRef growth, share;
    };
    // Tests count what is built here: two measures and seven Geography members give a total of 9,
    // stored after the dimension count as "02 00 09 00". Adding a member, dimension or attachment
    // changes such expected values.
    Rich buildRichCube() {
        Rich r;
        cube->setName(QStringLiteral("Sales"));
        cube->setDescription(QStringLiteral("Monthly sales"));
        BrandingRef b = cube->branding();
        b->setTemplateDescription("t1");
        b->setCompanyLogo("t2");
        b->setCompanyName("t3");
        b->setAuthor("t4");
        b->setVersion("t5");
        b->setTDate("t6");
        b->setContact("t7");
        b->setProductLogo("t8");
        b->setProductName("t9");
        b->setWebAddress("t10");
        b->setEMail("t11");
        // The é exists in Latin-1 but the € does not, so this text shows whether characters beyond
        // that set survive the archive.
        b->setPhoneNumber(QString::fromUtf8("t12 \u00e9\u20ac"));
        cube->setDefaultDimensionLogo("dim.bmp");
        cube->setDefaultDimensionDescription("A dimension");
        cube->setUseWizard(false);
        cube->setGuideLine("Fill monthly");
        cube->setLastSaved("02/03/2004 05:06:07");
        cube->addKeyword("Dimension", "Region");
        cube->addAttachment("notes.doc");
        // The same name goes in twice on purpose: duplicates are kept, and the tests expect two
        // attachments after a load.
        cube->addAttachment("notes.doc");
        cube->addAdditionalBranding("Slogan", "Cubes for all");
        cube->setUsedInEditor(true);
        for (const char* sheet : {"Data", "More"}) {
            auto range = std::make_shared<dataRange>();
            range->setTheSheet(sheet);
            range->setTheRange("B2:C3");
            cube->setDataRange(range);
        }

        r.measures = addDimension("Measures", DIMENSION_TYPE_MEASURES);
        r.measures->setActingAsMeasures(true);
        r.measuresHierarchy = addHierarchy(r.measures, "Measures");
        r.measuresLevel = addLevel(r.measuresHierarchy, "MeasuresLevel");
        r.sales = addTop(r.measuresLevel, "Sales", "Sales value");
        r.cost = addTop(r.measuresLevel, "Cost");
        // Only Sales gets its measure fields set; Cost stays as addTop leaves it, so both kinds of
        // member are archived.
        r.sales->setMeasureFunction(FUNCTION_MAX);
        r.sales->setMeasureNumericType(DBTYPE_I4);
        r.sales->setFormat("0.00");
        r.sales->setCommandExpression("[Cost]*2");
        r.sales->setCommandExpressionDefinition("Cost times two");
        r.sales->setOrder(5);
        r.sales->setInExcelReport(true);
        r.sales->setReadOnly(true);
        r.sales->setHidden(true);
        r.sales->setDescription("What was sold");
        r.sales->setLogo("sales.bmp");
        r.sales->setGuideLine("Enter in thousands");
        r.sales->addAttachment("sales.doc");

        r.geo = buildGeography();
        // These references are aliases into r, which outlives them until the function returns.
        const DimensionRef& d = r.geo.dim;
        d->setReadOnly(true);
        d->setHidden(true);
        d->setIsParentChild(false);
        d->setDimensionOptions(UNIQUE_NAME | ALLOWSIBLINGSWITHSAMENAME);
        d->setDescription("Where");
        d->setLogo("geo.bmp");
        d->setDefaultHierarchyLogo("h.bmp");
        d->setDefaultHierarchyDescription("A hierarchy");
        d->setGuideLine("Places");
        d->setMembersWithData(LEAF_MEMBERS_ONLY);
        d->setExcelRange("A1:A20");
        d->addAttachment("map.doc");
        d->setMultipleSheets(true);
        d->setUseSheetNames(true);
        d->sheetList().add("Europe");
        d->sheetList().add("Asia");
        // Each call adds a range and keeps the earlier one. After a load the two read
        // "Europe!A1:A9", a line break, then "Asia!A1:A9", so the order of the sheets matters.
        for (const char* sheet : {"Europe", "Asia"}) {
            auto range = std::make_shared<dataRange>();
            range->setTheSheet(sheet);
            range->setTheRange("A1:A9");
            d->setDimensionRange(range);
        }
        const HierarchyRef& h = r.geo.h;
        h->setReadOnly(true);
        h->setHidden(true);
        h->setDescription("By continent");
        h->setLogo("h1.bmp");
        h->setDefaultLevelLogo("l.bmp");
        h->setDefaultLevelDescription("A level");
        h->setGuideLine("Top down");
        h->addAttachment("h.doc");
        const LevelRef& country = r.geo.country;
        country->setIsNew(false);
        country->setOriginalName("Land");
        country->setReadOnly(true);
        country->setHidden(true);
        country->setLevelType(LEVEL_TYPE_NONE + 3);
        country->setLevelOptions(UNIQUE_KEY);
        country->setHoleDefinition(BLANK_NAME);
        country->setRootValue(ROOT_IF_PARENT_IS_BLANK_OR_SELF_OR_MISSING);
        country->setCustomRollup("Sum");
        country->setDescription("Countries");
        country->setLogo("c.bmp");
        country->setDefaultMemberLogo("m.bmp");
        country->setDefaultMemberDescription("A country");
        country->setGuideLine("Sovereign states");
        country->addAttachment("c.doc");
        r.capital = std::make_shared<Property>();
        r.capital->setName("Capital");
        r.capital->setPropertyType(CAPTION_);
        r.capital->setHidden(true);
        r.capital->setCaption("Capital city");
        r.capital->setDescription("Seat of government");
        r.capital->setLogo("p.bmp");
        r.capital->setGuideLine("Official");
        r.capital->addAttachment("p.doc");
        // The property joins the level before the sort option and the member values below refer to
        // it by its name, "Capital".
        country->addProperty(r.capital);
        country->setSortOption(SORTBYPROPERTY, "Capital");
        // Berlin comes before Paris while France comes before Germany, so ordering by this
        // property and ordering by name give opposite results.
        r.geo.france->setPropertyValue("Capital", "Paris");
        r.geo.germany->setPropertyValue("Capital", "Berlin");
        // The caption differs from the name, and lookups still go by name: the path to Paris keeps
        // "[France]".
        r.geo.france->setCaption("La France");

        r.growth = std::make_shared<CalculatedCell>();
        r.growth->setTheCube(cube);
        r.growth->setName("Growth");
        r.growth->setSubCubeCondition("c");
        r.growth->setSubCubeConditionDefinition(":NOT:Asia");
        r.growth->setSubCubeFormula("[Sales]*1.1");
        r.growth->setSubCubeFormulaDefinition("Sales plus ten percent");
        r.growth->setUseExpression(true);
        r.growth->setDescription("Growth rule");
        r.growth->setUseCondition(true);
        r.growth->setSolveOrder(3);
        r.growth->setCalculationType(CALCTYPE_GROWTH);
        r.growth->setEnabled(true);
        r.growth->setTag("g");
        r.growth->setAutoGenerated(true);
        r.growth->setBelongsToMember(r.sales);
        r.growth->checkSubCube(r.sales);
        // No item is added here; it is asked for by dimension name, after both dimensions are in
        // the cube and the cell knows its cube. Keep that order. The settings below also follow
        // checkSubCube, so they are the last ones written.
        SubCubeItemRef geoItem = r.growth->subCubeDefinition()->item(QStringLiteral("Geography"));
        // This kind of set needs both a member and a level: here the descendants of Europe at the
        // city level, such as Paris.
        geoItem->setSubCubeMemberSet(DESCENDANTS_OF_A_MEMBER_AT_A_LEVEL);
        geoItem->setSubCubeMember(r.geo.europe);
        geoItem->setSubCubeLevel(r.geo.city);
        cube->addCalculatedCell(r.growth);

        r.share = std::make_shared<CalculatedCell>();
        r.share->setTheCube(cube);
        r.share->setName("Share");
        // Growth is enabled and Share is not, so both values of the flag pass through the archive.
        r.share->setEnabled(false);
        SubCubeItemRef mdxItem = r.share->subCubeDefinition()->item(QStringLiteral("Measures"));
        // The other form of an item: the set is given as MDX text, with no member or level chosen
        // here.
        mdxItem->setSubCubeMemberSet(CUSTOM_MDX_EXPRESSION);
        mdxItem->setSubCubeMDX("{[Sales]}");
        cube->addCalculatedCell(r.share);
        return r;
    }
};

}  // namespace vt::modeltest
