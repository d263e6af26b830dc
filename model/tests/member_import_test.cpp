/*
 * Feeds small CSV files to a dimension and checks which members, levels and messages come out. A
 * line holds a member name and optionally its parent's name; without a parent the member goes to
 * the top, or below a member passed to the import. Levels are created as the depth requires,
 * except when importing under a chosen member on the last level. The error list ends with an empty
 * string even on success, so callers must not take a non-empty list for a failure. The return
 * value tells whether errors were reported.
 */
#include "model/testing/model_fixture.h"

#include "runtime/textfile.h"
#include "runtime/testing/test_env.h"

#include <QFile>

namespace vt::modeltest {
namespace {

// Starts with a hierarchy that has no levels, so that the import has to make them unless a test
// adds its own.
class MemberImportTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        dim = addDimension("Geography");
        h = addHierarchy(dim, "Geography");
        folder = testkit::freshFolder("import");
    }
    // Returns the full path, since tests pass it to the import and expect it quoted in some
    // messages.
    QString file(const QString& name, const QStringList& lines) {
        const QString path = folder + "/" + name;
        writeTextLines(path, lines);
        return path;
    }
    DimensionRef dim;
    HierarchyRef h;
    QString folder;
    QStringList errors;
};

TEST_F(MemberImportTest, BuildsTheLevelsTheLinesNeed) {
    // The order matters: a parent must exist by the time a line names it. Europe, France and Paris
    // then stand at depths 1, 2 and 3, which calls for three new levels.
    const QString path = file("world.csv", {"Europe", "France,Europe", "Paris,France"});
    // The flag is cleared first, so that finding it set later can only come from the import.
    cube->setChangesMade(false);
    EXPECT_TRUE(dim->importCSV(path, errors));
    EXPECT_EQ(errors, QStringList({""}));
    ASSERT_EQ(h->levelCount(), 3);
    EXPECT_EQ(h->levelAt(1)->name(), "Level 1");
    EXPECT_EQ(h->levelAt(3)->name(), "Level 3");
    MemberRef paris = h->memberByName("[Geography].[Europe].[France].[Paris]");
    ASSERT_NE(paris, nullptr);
    EXPECT_EQ(paris->level(), h->levelAt(3));
    EXPECT_TRUE(cube->changesMade());

    // The same file again: every line is refused, nothing is lost.
    EXPECT_FALSE(dim->importCSV(path, errors));
    // A repeated import gives one message per refused line and then the closing empty string.
    EXPECT_EQ(errors, QStringList({"Europe cannot be imported - member already exists",
                                   "France cannot be imported - member already exists",
                                   "Paris cannot be imported - member already exists", ""}));
    EXPECT_EQ(h->memberCount(), 3);
}

TEST_F(MemberImportTest, RefusesOrSkipsLinesThatCannotBePlaced) {
    // Traced in order: an empty parent means a top member; the blank line, the line with three
    // fields and the one without a name are skipped silently; Lyon names an unknown parent;
    // Sales/Net goes below Europe.
    const QString path = file("mixed.csv", {"Europe,", "", "a,b,c", ",Europe", "Lyon,Nowhere", "Sales/Net,Europe"});
    // One bad line makes the result false, but the good lines around it are still imported.
    EXPECT_FALSE(dim->importCSV(path, errors));
    EXPECT_EQ(errors, QStringList({"Lyon cannot be imported - Parent member Nowhere does not exist", ""}));
    EXPECT_EQ(namesOf(h->members()), QStringList({"Europe", "Sales_Net"}));
    // The name is cleaned for use in the path, while the caption keeps the text as it stood in the
    // file.
    EXPECT_EQ(h->memberByName("[Geography].[Europe].[Sales_Net]")->caption(), "Sales/Net");
    EXPECT_EQ(h->levelCount(), 2);
}

TEST_F(MemberImportTest, AChildNamedLikeATopMemberTakesNothingFromIt) {
    // The third line repeats a name but not a path: [Geography].[Paris] and
    // [Geography].[Europe].[Paris] are two members. Matching by bare name would refuse the line or
    // move the first Paris.
    const QString path = file("twins.csv", {"Paris", "Europe", "Paris,Europe"});
    EXPECT_TRUE(dim->importCSV(path, errors));
    MemberRef top = h->memberByName("[Geography].[Paris]");
    MemberRef child = h->memberByName("[Geography].[Europe].[Paris]");
    ASSERT_NE(top, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_NE(top, child);
    EXPECT_EQ(h->levelAt(1)->memberCount(), 2);
    EXPECT_EQ(h->levelAt(2)->memberCount(), 1);
    EXPECT_EQ(h->memberCount(), 3);
}

TEST_F(MemberImportTest, ImportsUnderAChosenMember) {
    LevelRef continent = addLevel(h, "Continent");
    addLevel(h, "Country");
    MemberRef europe = addTop(continent, "Europe");
    const QString path = file("countries.csv", {"France", "Spain"});
    // With a member given, lines of one field become its children instead of top members.
    EXPECT_TRUE(dim->importCSV(path, errors, europe));
    EXPECT_EQ(namesOf(europe->childList()), QStringList({"France", "Spain"}));
    EXPECT_EQ(h->levelAt(2)->memberCount(), 2);

    // Below the last level the import stops at the first one-field line.
    MemberRef france = europe->childAt(1);
    const QString deeper = file("cities.csv", {"Paris", "Lyon"});
    // France is on the last of two levels, so Paris has no level to go to. The message names the
    // file and appears once, because Lyon is not tried.
    EXPECT_FALSE(dim->importCSV(deeper, errors, france));
    EXPECT_EQ(errors, QStringList({deeper + " cannot be imported - No level exists", ""}));
    EXPECT_EQ(france->childCount(), 0);
}

// Lines end at CR LF and also at a lone LF (files made on Linux), mixed in one file, the last line
// with or without its end.
TEST_F(MemberImportTest, LinesEndAtCrLfOrALoneLf) {
    struct Case {
        const char* what;
        // Raw bytes keep the line ends exactly as spelled, without a text writer choosing its own.
        QByteArray bytes;
    };
    const Case cases[] = {
        {"CR LF", "Europe\r\nFrance,Europe\r\nParis,France\r\n"},
        {"LF", "Europe\nFrance,Europe\nParis,France\n"},
        {"mixed, no end on the last line", "Europe\nFrance,Europe\r\nParis,France"},
    };
    for (const Case& c : cases) {
        // A dimension per case keeps the same three names from being refused as already existing.
        auto d = std::make_shared<Dimension>();
        // The pointer difference is the case's index, giving "Geo 0", "Geo 1" and "Geo 2".
        d->setName(QStringLiteral("Geo %1").arg(&c - cases));
        cube->addDimension(d);
        const HierarchyRef gh = addHierarchy(d, d->name());
        const QString path = folder + "/lines.csv";
        QFile f(path);
        // The same path is used in each round, so leftovers of a longer earlier file must be cut
        // off.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        // Closing writes out buffered bytes before the import opens the file.
        f.close();
        EXPECT_TRUE(d->importCSV(path, errors)) << c.what;
        EXPECT_EQ(errors, QStringList({""})) << c.what;
        EXPECT_EQ(gh->memberCount(), 3) << c.what;
        const MemberRef paris = gh->memberByName("[" + d->name() + "].[Europe].[France].[Paris]");
        ASSERT_NE(paris, nullptr) << c.what;
        // A carriage return left on the line would show up in this caption.
        EXPECT_EQ(paris->caption(), "Paris") << c.what;
    }
}

TEST_F(MemberImportTest, AMissingFileTouchesNoMember) {
    const QString path = folder + "/absent.csv";
    EXPECT_FALSE(dim->importCSV(path, errors));
    EXPECT_EQ(errors, QStringList({path + " cannot be imported - the file does not exist", ""}));
    EXPECT_EQ(h->memberCount(), 0);
    // A missing file is an ordinary result reported through the list, not a trap.
    EXPECT_EQ(traps(), 0);
}

}  // namespace
}  // namespace vt::modeltest
