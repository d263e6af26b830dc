// The records of the cube archive: the worked example byte for byte, files of the older versions
// made by hand from the layout, and a model with every field set written and read back.

#include "archive_bytes.h"
#include "archive_fixture.h"

namespace vt::modeltest {
namespace {

using ArchiveLayoutTest = ArchiveTest;

// The 250 bytes of a cube named C with one dimension D, everything else at its initial value.
QByteArray workedExample() {
    ArchiveBytes b;
    b.raw32(1).int16(0).firstStoring();
    b.text("1.9").text("C").text("");
    for (int i = 0; i < 12; ++i) b.text("");                 // branding
    b.text("").text("").text("True").text("").text("");    // default logo and description, useWizard, guideLine, lastSaved
    b.int32(1).text("").text("");                          // keyword table
    b.int32(0);                                            // attachments
    b.int32(1).text("D").firstStoring();                   // dimensions
    b.text("D").boolean(false).boolean(false).boolean(true).int32(3).int32(8);
    for (int i = 0; i < 5; ++i) b.text("");                 // description .. guideLine
    b.boolean(false).int32(3).text("");                    // actingAsMeasures, membersWithData, excelRange
    b.int32(0).int32(0);                                   // attachments, hierarchies
    b.boolean(false).boolean(false).int32(0).int32(0);     // sheets, dimension ranges
    b.int32(0).int32(0).boolean(false);                    // calculated cells, data ranges, usedInEditor
    return b.bytes();
}

TEST_F(ArchiveLayoutTest, TheWorkedExampleIsWrittenByteForByte) {
    const QByteArray expected = workedExample();
    ASSERT_EQ(expected.size(), 250);
    // Landmarks of the layout: the cube's object record at offset 8, the dimension's at 133.
    EXPECT_EQ(hex(expected.mid(8, 6)), "03 00 0f 00 00 00");
    EXPECT_EQ(hex(expected.mid(133, 6)), "03 00 8c 00 00 00");

    cube->setName("C");
    auto d = std::make_shared<Dimension>();
    d->setName("D");
    cube->addDimension(d);
    EXPECT_EQ(hex(saved(cube)), hex(expected));
}

TEST_F(ArchiveLayoutTest, TheWorkedExampleReadsBackAsItsCube) {
    const QString path = writeFile("example.vtc", workedExample());
    cube->load(path, false);
    EXPECT_EQ(cube->name(), "C");
    EXPECT_EQ(cube->fileVersion(), "1.9");
    EXPECT_TRUE(cube->useWizard());
    EXPECT_FALSE(cube->usedInEditor());
    EXPECT_EQ(cube->description(), "");
    EXPECT_EQ(cube->keywordNames(), QStringList{QString()});
    EXPECT_EQ(cube->attachmentCount(), 0);
    EXPECT_EQ(cube->calculatedCellCount(), 0);
    EXPECT_EQ(cube->dataRangeCount(), 0);
    ASSERT_EQ(cube->dimensionCount(), 1);
    const DimensionRef d = cube->dimensionAt(1);
    EXPECT_EQ(d->name(), "D");
    EXPECT_EQ(d->Cube(), cube);
    EXPECT_TRUE(d->isParentChild());
    EXPECT_FALSE(d->readOnly());
    EXPECT_EQ(d->dimensionType(), DIMENSION_TYPE_CATEGORY);
    EXPECT_EQ(d->dimensionOptions(), ALLOWSIBLINGSWITHSAMENAME);
    EXPECT_EQ(d->membersWithData(), NON_LEAF_DATA_HIDDEN);
    EXPECT_EQ(d->hierarchyCount(), 0);
    EXPECT_EQ(cube->memberTotal(), 0);
    EXPECT_EQ(traps(), 0);
}

// A cube as another writer made it in the layout of one version: which of the gated items the
// file holds follows from the version.
struct OldLayout {
    const char* version;
    bool lastSaved;     // "1.9:"
    bool sheets;        // "1.6:1.7:1.8:1.9"
    bool ranges;        // "1.7:1.8:1.9:" (data ranges) and "1.7:1.8:1.9" (dimension ranges)
    bool usedInEditor;  // "1.8:1.9:"
};

QByteArray handMadeCube(const OldLayout& v) {
    ArchiveBytes b;
    b.raw32(1).int16(3).firstStoring();
    b.text(v.version).text("Sales").text("Monthly sales");
    b.text("").text("").text("Vantrel").text("Ann");
    for (int i = 4; i < 12; ++i) b.text("");
    b.text("logo.bmp").text("").text("False").text("");
    if (v.lastSaved) b.text("01/02/2003 04:05:06");
    b.int32(2).text("A").text("1").text("B").text("2");
    b.texts({"spec.doc"});

    b.int32(1).text("Geography").firstStoring();
    b.text("Geography").boolean(false).boolean(false).boolean(false).int32(3).int32(8);
    for (int i = 0; i < 5; ++i) b.text("");
    b.boolean(false).int32(3).text("").int32(0);
    b.int32(1).text("Geography").firstStoring();
    b.text("Geography").boolean(false).boolean(false);
    for (int i = 0; i < 5; ++i) b.text("");
    b.int32(0);
    b.int32(2);
    // Level Country with the property Capital and the member France.
    b.text("Country").firstStoring();
    b.text("Country").boolean(false).text("Country").boolean(false).boolean(false).int32(0).int32(0).int32(0).text("");
    b.int32(4).int32(1).text("").text("").text("").text("").text("").text("");
    b.int32(1).firstStoring();
    b.text("Capital").int32(1).boolean(false).text("Capital city").text("").text("").text("").int32(0);
    b.text("").int32(0);
    b.int32(1).text("France").firstStoring();
    b.text("France").text("").boolean(false).boolean(false).int32(1).int32(10).text("").text("#.#");
    b.text("").text("").text("").text("").int32(1).boolean(true).text("").int32(0);
    b.int32(1).text("Capital").text("Paris");
    // Level City: Paris under France, and Atlantis whose parent is in no level.
    b.text("City").firstStoring();
    b.text("City").boolean(false).text("").boolean(false).boolean(false).int32(0).int32(0).int32(0).text("");
    b.int32(4).int32(1).text("").text("").text("").text("").text("").text("");
    b.int32(0).text("Continent").int32(0);
    b.int32(2);
    for (const char* name : {"Paris", "Atlantis"}) {
        b.text(name).firstStoring();
        b.text(name).text("").boolean(false).boolean(false).int32(1).int32(10).text("").text("#.#");
        b.text("").text("").text("").text("").int32(0).boolean(false);
        b.text(QLatin1String(name) == QLatin1String("Paris") ? "[Geography].[France]" : "[Geography].[Nowhere]");
        b.int32(0).int32(0);
    }
    if (v.sheets) b.boolean(true).boolean(true).texts({"Sheet1"});
    if (v.ranges) b.int32(1).text("Sheet1").text("A1:A9");

    // Two calculated cells: one whose single member is not in the cube, one on the level City.
    b.int32(2);
    for (const char* name : {"Bad", "Good"}) {
        const bool good = QLatin1String(name) == QLatin1String("Good");
        b.firstStoring();
        b.text(name).text("").text("").text(good ? "1" : "").text("").boolean(false).text("").boolean(false);
        b.int32(good ? 2 : 1).int32(good ? 7 : 1).boolean(true).text("").boolean(false);
        b.int32(1).firstStoring();
        b.text("Geography").int32(good ? A_SINGLE_LEVEL : A_SINGLE_MEMBER).text(good ? "" : "[Geography].[Nowhere]");
        b.text(good ? "City" : "").text("");
        b.text(good ? "[Geography].[France]" : "");
    }
    if (v.ranges) b.int32(1).text("Data").text("B2:C3");
    if (v.usedInEditor) b.boolean(true);
    return b.bytes();
}

TEST_F(ArchiveLayoutTest, FilesOfEveryVersionAreReadWithTheItemsTheirVersionHas) {
    const OldLayout layouts[] = {
        {"1.9", true, true, true, true},   {"1.8", false, true, true, true}, {"1.7", false, true, true, false},
        {"1.6", false, true, false, false}, {"1.5", false, false, false, false},
        {"1.1", false, false, false, false}, {"2.0", false, false, false, false},
        {"", true, true, true, true},  // an empty version text passes every gate
    };
    for (const OldLayout& v : layouts) {
        SCOPED_TRACE(std::string("version ") + v.version);
        auto c = std::make_shared<Cube>();
        c->load(writeFile("old.vtc", handMadeCube(v)), false);
        EXPECT_EQ(traps(), 0);
        EXPECT_EQ(c->fileVersion(), "1.9");
        EXPECT_EQ(c->name(), "Sales");
        EXPECT_EQ(c->description(), "Monthly sales");
        EXPECT_EQ(c->branding()->companyName(), "Vantrel");
        EXPECT_EQ(c->branding()->author(), "Ann");
        EXPECT_EQ(c->defaultDimensionLogo(), "logo.bmp");
        EXPECT_FALSE(c->useWizard());
        EXPECT_EQ(c->lastSaved(), v.lastSaved ? "01/02/2003 04:05:06" : "");
        EXPECT_EQ(c->keywordNames(), (QStringList{"A", "B"}));
        EXPECT_EQ(c->keyword("b"), "2");
        EXPECT_EQ(c->attachmentAt(1), "spec.doc");
        EXPECT_EQ(c->memberTotal(), 3);

        const DimensionRef d = c->dimensionByName("Geography");
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(d->isParentChild());
        EXPECT_EQ(d->multipleSheets(), v.sheets);
        EXPECT_EQ(d->useSheetNames(), v.sheets);
        EXPECT_EQ(d->sheetList().count(), v.sheets ? 1 : 0);
        EXPECT_EQ(d->rangeAddress(), v.ranges ? "Sheet1!A1:A9" : "");

        const HierarchyRef h = d->hierarchyAt(1);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(h->levelCount(), 2);
        const LevelRef country = h->levelAt(1), city = h->levelAt(2);
        EXPECT_EQ(city->parent(), country);
        EXPECT_EQ(country->childLevel(), city);
        EXPECT_EQ(country->originalName(), "Country");
        EXPECT_EQ(country->holeDefinition(), PARENT_NAME);
        ASSERT_EQ(country->propertyCount(), 1);
        EXPECT_EQ(country->propertyAt(1)->caption(), "Capital city");
        EXPECT_EQ(country->propertyAt(1)->level(), country);

        const MemberRef france = c->memberByName("[Geography].[France]");
        const MemberRef paris = c->memberByName("[Geography].[France].[Paris]");
        const MemberRef atlantis = c->memberByName("[Geography].[Atlantis]");
        ASSERT_NE(france, nullptr);
        ASSERT_NE(paris, nullptr);
        ASSERT_NE(atlantis, nullptr);
        EXPECT_EQ(france->getPropertyValue("Capital"), "Paris");
        EXPECT_TRUE(france->inExcelReport());
        EXPECT_EQ(paris->parent(), france);
        EXPECT_EQ(paris->level(), city);
        EXPECT_EQ(france->childCount(), 1);
        EXPECT_EQ(atlantis->parent(), nullptr) << "a member whose parent is not in the dimension is a top member";
        EXPECT_EQ(h->memberCount(), 3);

        // The cell whose member is missing is left out; the other keeps its level and member.
        ASSERT_EQ(c->calculatedCellCount(), 1);
        const CalculatedCellRef good = c->calculatedCellAt(1);
        EXPECT_EQ(good->name(), "Good");
        EXPECT_EQ(good->solveOrder(), 2);
        EXPECT_EQ(good->belongsToMember(), france);
        EXPECT_EQ(good->subCubeDefinition()->item(QStringLiteral("Geography"))->subCubeLevel(), city);

        EXPECT_EQ(c->dataRangeCount(), v.ranges ? 1 : 0);
        EXPECT_EQ(c->usedInEditor(), v.usedInEditor);
        EXPECT_FALSE(model::changesMade());
    }
}

TEST_F(ArchiveLayoutTest, AModelWithEveryFieldSetReadsBackWhole) {
    const Rich r = buildRichCube();
    const QByteArray first = saved(cube, "first.vtc");

    auto read = std::make_shared<Cube>();
    read->load(fileNamed("first.vtc"), false);
    EXPECT_EQ(traps(), 0);
    // Everything the file holds comes back: the copy writes the same bytes.
    EXPECT_EQ(hex(saved(read, "second.vtc")), hex(first));

    // The links that are not stored are rebuilt.
    const DimensionRef geo = read->dimensionByName("Geography");
    ASSERT_NE(geo, nullptr);
    EXPECT_EQ(geo->Cube(), read);
    const HierarchyRef h = geo->hierarchyAt(1);
    EXPECT_EQ(h->Dimension(), geo);
    EXPECT_EQ(h->levelAt(3)->parent(), h->levelAt(2));
    EXPECT_EQ(h->levelAt(2)->Hierarchy(), h);
    const MemberRef berlin = read->memberByName("[Geography].[Europe].[Germany].[Berlin]");
    ASSERT_NE(berlin, nullptr);
    EXPECT_EQ(berlin->Dimension(), geo);
    EXPECT_EQ(berlin->level(), h->levelAt(3));
    EXPECT_EQ(berlin->parent()->parent()->name(), "Europe");
    EXPECT_EQ(berlin->parent()->getPropertyValue("Capital"), "Berlin");
    EXPECT_EQ(berlin->parent()->siblingPosition(), 2);
    EXPECT_EQ(read->memberByName("[Geography].[Europe].[France]")->caption(), "La France");
    EXPECT_TRUE(read->dimensionByName("Measures")->actingAsMeasures());
    EXPECT_EQ(read->branding()->phoneNumber(), QString::fromUtf8("t12 \u00e9\u20ac"));

    ASSERT_EQ(read->calculatedCellCount(), 2);
    const CalculatedCellRef growth = read->calculatedCellAt(1);
    EXPECT_EQ(growth->theCube(), read);
    EXPECT_EQ(growth->belongsToMember(), read->memberByName("[Measures].[Sales]"));
    const SubCubeItemRef item = growth->subCubeDefinition()->item(QStringLiteral("Geography"));
    EXPECT_EQ(item->calcCell(), growth);
    EXPECT_EQ(item->subCubeDimension(), geo);
    EXPECT_EQ(item->subCubeMember(), read->memberByName("[Geography].[Europe]"));
    EXPECT_EQ(item->subCubeLevel(), h->levelAt(3));
    // Cells read from an archive have no key, so they block no name.
    EXPECT_EQ(read->calculatedCells().keyAt(1), QString());

    // Not stored: the additional branding pairs and the application folder.
    EXPECT_EQ(read->additionalBrandingCategories(), QStringList{QString()});
    EXPECT_EQ(r.growth->name(), "Growth");
}

TEST_F(ArchiveLayoutTest, NamesAreReadAsStoredAndTheirOwnersFindThemUnderThem) {
    // A file whose dimension, hierarchy and level names were never cleaned: the model keeps them
    // as they stand and files each under the name it has, so that it can be deleted again.
    ArchiveBytes b;
    b.raw32(1).int16(0).firstStoring();
    b.text("1.9").text("C").text("");
    for (int i = 0; i < 12; ++i) b.text("");
    b.text("").text("").text("True").text("").text("");
    b.int32(1).text("").text("").int32(0);
    b.int32(1).text("Q-1").firstStoring();
    b.text("Q-1").boolean(false).boolean(false).boolean(true).int32(3).int32(8);
    for (int i = 0; i < 5; ++i) b.text("");
    b.boolean(false).int32(3).text("").int32(0);
    b.int32(1).text("H.1").firstStoring();
    b.text("H.1").boolean(false).boolean(false);
    for (int i = 0; i < 5; ++i) b.text("");
    b.int32(0).int32(0);
    b.boolean(false).boolean(false).int32(0).int32(0);
    b.int32(0).int32(0).boolean(false);
    cube->load(writeFile("raw.vtc", b.bytes()), false);
    const DimensionRef d = cube->dimensionByName("Q-1");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->hierarchyByName("H.1")->name(), "H.1");
    cube->clear();
    EXPECT_EQ(cube->dimensionCount(), 0);
    EXPECT_EQ(traps(), 0);
}

}  // namespace
}  // namespace vt::modeltest
