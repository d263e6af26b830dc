// Opening a built cube through the store library: connection, catalogs, session, metadata, unique
// names, member look-ups and the lifetime of what the library hands out.

#include "library_fixture.h"
#include "olap/server_cube.h"
#include "runtime/heldfiles.h"
#include "olap/testing/injected_failures.h"
#include "olap/testing/pg_test_server.h"

#include <QDir>

using namespace vt;
using namespace vt::olap;
using namespace vt::olap::testing;

namespace {

// Opens cubes through KConnection, from a local file and from a server, and checks what the
// objects behind it answer. The usual path runs from the connection through its catalogs and a
// cube to a session, and from there through dimensions, hierarchies and levels to members.
// LibraryTest builds the cube file afresh before each test, under that test's name, so no test
// relies on another having run. Tests that need only a session call openSession, whose connection
// is a local variable there, so they also depend on sessions outliving it. Many checks compare
// references, not texts, because the same member must come back as the same object.
class SessionTest : public LibraryTest {};

TEST_F(SessionTest, LocalCubeListsItsMetadataWithUniqueNames) {
    auto cn = std::make_shared<KConnection>();
    // An ASSERT, since the items are dereferenced next. Providers are listed before anything is
    // opened, while catalogs stay empty until a cube or server is.
    ASSERT_EQ(cn->providers().count(), 2);
    EXPECT_EQ(cn->providers().item(0)->name(), "MSOLAP.1");
    EXPECT_EQ(cn->providers().item(0)->description(), "OLAP Provider 7.0");
    EXPECT_EQ(cn->providers().item(1)->id(), "MSOLAP.2");
    EXPECT_EQ(cn->providers().item(1)->description(), "OLAP Provider 8.0");
    EXPECT_EQ(cn->catalogs().count(), 0);

    // The file is found whatever the letter case of its name.
    cn->openLocalCube("MSOLAP.1", QDir(fx.folder).filePath("sales.cub"));
    ASSERT_EQ(cn->catalogs().count(), 1);
    const KCatalogRef catalog = cn->catalogs().item(0);
    EXPECT_EQ(catalog->name(), "Sales");
    ASSERT_EQ(catalog->cubes().count(), 1);
    const KCubeRef cube = catalog->cubes().item(0);
    EXPECT_EQ(cube->name(), "Sales");
    EXPECT_EQ(cube->displayName(), "Sales");
    EXPECT_EQ(cube->catalogName(), "Sales");
    EXPECT_EQ(cube->type(), "CUBE");
    EXPECT_GT(cube->dateUpdated().serial, 36526.0);  // after 2000

    const KSessionRef s = cube->session();
    EXPECT_EQ(s->cube(), cube);
    // The connection takes its current catalog from the cube whose session was opened.
    EXPECT_EQ(cn->catalogName(), "Sales");
    EXPECT_TRUE(s->writeEnabled());

    const KDimensions dims = s->dimensions();
    // The order matters as well as the names: the checks below reach the dimensions by index, 0
    // for the measures up to 3 for the accounts.
    EXPECT_EQ(uniqueNames(dims), QStringList({"[Measures]", "[Product]", "[Region]", "[Accounts]"}));
    EXPECT_EQ(dims.item(0)->dimensionType(), 2);
    EXPECT_EQ(dims.item("product"), dims.item(1));
    EXPECT_EQ(dims.item("[Region]"), dims.item(2));
    // An unknown dimension raises an error, whereas a member set answers null for a name it lacks,
    // as the look-up of "Rome" shows below.
    EXPECT_FALSE(errorText([&] { dims.item("[Nowhere]"); }).isEmpty());

    const KHierarchyRef product = dims.item(1)->defaultHierarchy();
    EXPECT_EQ(product->uniqueName(), "[Product]");
    EXPECT_EQ(uniqueNames(product->levels()), QStringList({"[Product].[Category]", "[Product].[Item]"}));
    EXPECT_EQ(product->levels().item(1)->number(), 1);
    EXPECT_EQ(uniqueNames(product->levels().item(0)->members()),
              QStringList({"[Product].[Fruit]", "[Product].[Veg]", "[Product].[Nuts]"}));
    // The Nuts category has no items, so it appears in the level above and adds nothing here.
    EXPECT_EQ(uniqueNames(product->levels().item(1)->members()),
              QStringList({"[Product].[Fruit].[Apple]", "[Product].[Fruit].[Pear]", "[Product].[Veg].[Leek]",
                           "[Product].[Veg].[Kale]"}));
    EXPECT_EQ(product->defaultMember()->uniqueName(), "[Product].[Fruit]");

    const KLevelRef country = dims.item(2)->hierarchies().item(0)->levels().item(0);
    // Names and unique names differ in this dimension: the unique name is built from the key, so
    // the member named Italia is [Region].[Italy].
    EXPECT_EQ(names(country->members()), QStringList({"Italia", "France"}));
    EXPECT_EQ(country->members()->item("italia")->uniqueName(), "[Region].[Italy]");
    EXPECT_EQ(country->members()->item("Rome"), nullptr);

    const KLevelRef measures = dims.item(0)->defaultHierarchy()->levels().item(0);
    EXPECT_EQ(measures->name(), "MeasuresLevel");
    const KMemberSetRef ms = measures->members();
    EXPECT_EQ(names(ms), QStringList({"Amount", "Low", "High", "Units", "Margin"}));
    EXPECT_EQ(ms->item(0)->memberType(), kMemberMeasure);
    EXPECT_EQ(ms->item(4)->memberType(), kMemberFormula);
    EXPECT_EQ(ms->item(4)->uniqueName(), "[Measures].[Margin]");
    // The session's measures leave out the calculated Margin: the level lists five members, this
    // collection four, and Units at index 3 is the last.
    EXPECT_EQ(s->measures().count(), 4);
    EXPECT_EQ(s->measures().item(3)->uniqueName(), "[Measures].[Units]");

    const KMemberRef pear = product->levels().item(1)->members()->item(1);
    EXPECT_EQ(pear->parent()->uniqueName(), "[Product].[Fruit]");
    // Depth counts from 0 at the top level, so an item below a category is at 1.
    EXPECT_EQ(pear->levelDepth(), 1);
    EXPECT_EQ(pear->level()->uniqueName(), "[Product].[Item]");
    // A member is among its own siblings.
    EXPECT_EQ(names(pear->siblings()), QStringList({"Apple", "Pear"}));
    EXPECT_EQ(pear->parent()->childCount(), 2);
    EXPECT_FALSE(pear->isParent());
    EXPECT_EQ(pear->dimension(), dims.item(1));
}

// A set of many members finds a name as a set of a few does: the first member of that name without
// regard to case, members added after the first look-up too, none for a name no member has.
TEST_F(SessionTest, AManyMemberSetFindsTheFirstMemberOfAName) {
    // Every member of the cube, as a session of its own lists them.
    const auto everyMember = [&] {
        std::vector<KMemberRef> all;
        // Each call opens a session of its own, so two calls give separate member objects for the
        // same cube.
        const KDimensions dims = openSession()->dimensions();
        for (int d = 0; d < dims.count(); ++d)
            for (const KHierarchyRef& h : dims.item(d)->hierarchies())
                for (const KLevelRef& l : h->levels()) {
                    // Kept in a variable so that begin and end below come from one and the same
                    // set.
                    const KMemberSetRef members = l->members();
                    all.insert(all.end(), members->members().begin(), members->members().end());
                }
        return all;
    };
    // Each name twice, the second time another session's member of it, among others in reverse.
    const std::vector<KMemberRef> all = everyMember(), again = everyMember();
    // With at least 17 members, the first 17 entries of the doubled list all exist and all come
    // from the first session.
    ASSERT_GT(all.size(), 16u);
    std::vector<KMemberRef> twice = all;
    twice.insert(twice.end(), again.rbegin(), again.rend());
    // If both sessions shared their member objects, returning the second of two equal names would
    // go unnoticed and the test would prove nothing.
    ASSERT_NE(all.front(), again.front());
    // The plain scan in order that gives the expected answer for a set's look-up.
    const auto firstNamed = [&](const std::vector<KMemberRef>& in, const QString& name) -> KMemberRef {
        for (const KMemberRef& m : in)
            if (m->name().compare(name, Qt::CaseInsensitive) == 0) return m;
        return nullptr;
    };
    // Asks for every name of the doubled list, even when the set holds only part of it. A name
    // found only outside that part must give null, so the smaller sets are tested for misses too.
    const auto expectAsScanned = [&](const KMemberSet& set, const std::vector<KMemberRef>& in) {
        for (const KMemberRef& m : twice)
            for (const QString& name : {m->name(), m->name().toUpper(), m->name().toLower()})
                EXPECT_EQ(set.item(name), firstNamed(in, name)) << name.toStdString() << " among " << in.size();
        EXPECT_EQ(set.item(QStringLiteral("Nowhere")), nullptr);
    };
    const KMemberSet whole(twice);
    expectAsScanned(whole, twice);
    // Looked up once among 17, then the others added.
    KMemberSet grown(std::vector<KMemberRef>(twice.begin(), twice.begin() + 17));
    expectAsScanned(grown, std::vector<KMemberRef>(twice.begin(), twice.begin() + 17));
    // Names that gave null among the first 17 must now be found, and names found before must keep
    // their first member although a second one of that name arrives.
    for (size_t i = 17; i < twice.size(); ++i) grown.add(twice[i]);
    expectAsScanned(grown, twice);
    // Cleared, a set of one member.
    grown.clear();
    grown.add(all.back());
    // Names found before the clearing must now give null, unless the one remaining member bears
    // them.
    expectAsScanned(grown, {all.back()});
}

// A parent in a parent-child hierarchy has an extra first child that stands for the parent itself.
// Indexed access and look-ups by name reach it, while the list and the count of children pass over
// it.
TEST_F(SessionTest, ParentChildParentsHaveAHiddenDataMember) {
    const KSessionRef s = openSession();
    const KHierarchyRef accounts = s->dimensions().item("Accounts")->defaultHierarchy();
    EXPECT_EQ(uniqueNames(accounts->levels()), QStringList({"[Accounts].[Group]", "[Accounts].[Account]"}));
    const KMemberRef assets = accounts->levels().item(0)->members()->item(0);
    EXPECT_EQ(assets->uniqueName(), "[Accounts].[Assets]");
    EXPECT_EQ(names(assets->children()), QStringList({"Cash", "Bank"}));
    EXPECT_EQ(assets->childCount(), 2);

    // Index 0 is the hidden member, so the visible children start at 1: Cash is first in
    // children() but memberAt(1).
    const KMemberRef data = assets->memberAt(0);
    EXPECT_EQ(data->caption(), "");
    EXPECT_EQ(data->uniqueName(), "[Accounts].[Assets].[Assets]");
    EXPECT_EQ(data->parent(), assets);
    EXPECT_EQ(assets->memberAt(1)->name(), "Cash");
    EXPECT_EQ(s->memberByName("[Accounts].[Assets].[Assets]"), data);
    EXPECT_EQ(s->memberByUniqueName("[Accounts].[Assets].[Cash]"), assets->memberAt(1));
}

struct Lookup {
    const char* text;
    const char* found;  // "" for nothing
};

TEST_F(SessionTest, MemberByNameResolvesEveryStoredForm) {
    const KSessionRef s = openSession();
    // In "[Region].[Roma]" the country level has only Italia and France, so the search goes on to
    // the next level and finds the member keyed Rome.
    const Lookup cases[] = {
        {"[Product].[Fruit].[Apple]", "[Product].[Fruit].[Apple]"},   // unique name
        {"[product].[FRUIT].[apple]", "[Product].[Fruit].[Apple]"},   // letter case
        {"[Product].&[Fruit].&[Apple]", "[Product].[Fruit].[Apple]"},  // key markers
        {"[Product].[Product].[Veg]", "[Product].[Veg]"},             // the hierarchy named
        {"[Product].[Item].[Pear]", "[Product].[Fruit].[Pear]"},      // level and member
        {"[Region].[Italia].[Roma]", "[Region].[Italy].[Rome]"},      // path by names
        {"[Region].[Roma]", "[Region].[Italy].[Rome]"},               // one segment, level by level
        {"[Amount]", "[Measures].[Amount]"},                          // a measure alone
        {"[Margin]", "[Measures].[Margin]"},
        {"[Paris]", "[Region].[France].[Paris]"},                     // any dimension
        {"[Region].&[Italia]", ""},                                   // a key segment matches keys only
        {"Apple", ""},                                                // no brackets
        {"[Product].[Fruit", ""},
        {"[Nowhere]", ""},
        {"", ""},
    };
    for (const Lookup& c : cases) {
        const KMemberRef m = s->memberByName(c.text);
        // A null member becomes an empty QString, which equals the "" of the cases that must find
        // nothing.
        EXPECT_EQ(m ? m->uniqueName() : QString(), QString(c.found)) << c.text;
    }
    // The stricter look-up takes the unique name alone; memberByName resolved this same text
    // above.
    EXPECT_EQ(s->memberByUniqueName("[Region].[Roma]"), nullptr);
    EXPECT_EQ(s->memberByName("[Product].[Fruit]"), s->memberByName("[product].[fruit]"));
}

// Drops the connection, then the session, then a member, and checks after each step whether the
// file is still held. The order is the point: each remaining object must keep the cube open by
// itself.
TEST_F(SessionTest, SessionOutlivesItsConnectionAndHoldsTheFile) {
    auto cn = std::make_shared<KConnection>();
    cn->openLocalCube("MSOLAP.2", fx.cubePath);
    EXPECT_TRUE(isHeld(fx.cubePath));
    KSessionRef s = cn->catalogs().item(0)->cubes().item(0)->session();
    cn.reset();
    EXPECT_TRUE(isHeld(fx.cubePath));
    KMemberRef rome = s->memberByName("[Region].[Italy].[Rome]");
    s.reset();
    // From here the member is the only reference left, and it must still reach its dimension,
    // hierarchy and levels.
    ASSERT_TRUE(isHeld(fx.cubePath));
    EXPECT_EQ(rome->dimension()->name(), "Region");
    EXPECT_EQ(rome->hierarchy()->dimension()->defaultHierarchy()->levels().count(), 2);
    // Nothing refers to the cube after this, so the file must be let go.
    rome.reset();
    EXPECT_FALSE(isHeld(fx.cubePath));
}

TEST_F(SessionTest, ConnectFailuresSayWhy) {
    auto cn = std::make_shared<KConnection>();
    // A name that is neither a cube file nor a host PostgreSQL answers on: libpq's reason.
    EXPECT_TRUE(errorText([&] { cn->connect("MSOLAP.2", "Nowhere", "", ""); })
                    .startsWith("The OLAP server 'Nowhere' cannot be reached: could not translate host name"));
    EXPECT_EQ(errorText([&] { cn->openLocalCube("SQLOLEDB", fx.cubePath); }), "Provider SQLOLEDB is not installed");
    EXPECT_EQ(errorText([&] { cn->openLocalCube("MSOLAP.2", fx.database); }),
              QString("The file %1 is not a cube file").arg(fx.database));
    EXPECT_FALSE(errorText([&] { cn->openLocalCube("MSOLAP.2", fx.folder + "/Missing.cub"); }).isEmpty());
    // The failed attempts leave no catalog behind on the connection.
    EXPECT_EQ(cn->catalogs().count(), 0);

    // The injected failure replaces the real outcome of connecting, and its text must reach the
    // caller unchanged. TearDown clears it, so it does not carry over to the next test.
    olap::injectFailure("connect", kErrFailure, "The server did not answer");
    EXPECT_EQ(errorText([&] { cn->connect("MSOLAP.2", "Anything", "", ""); }), "The server did not answer");
}

TEST_F(SessionTest, AServerListsItsCatalogsAndCubes) {
    OwnServer finance;
    // The last argument decides whether sessions on the published cube may write, as the two
    // writeEnabled checks below show. Budgets is published first but must be listed second, since
    // catalogs come in order of name.
    publishToServer(fx.cubePath, finance.name(), "Budgets", true);
    publishToServer(fx.cubePath, finance.name(), "Archive", false);

    auto cn = std::make_shared<KConnection>();
    cn->connect("MSOLAP.2", finance.name(), "", "");
    EXPECT_EQ(cn->serverName(), "Finance");
    QStringList catalogs;
    for (const KCatalogRef& c : cn->catalogs()) catalogs << c->name();
    EXPECT_EQ(catalogs, QStringList({"Archive", "Budgets"}));
    // Until a session is opened, the first catalog listed is the current one.
    EXPECT_EQ(cn->catalogName(), "Archive");

    const KCubeRef budgets = cn->catalogs().item(1)->cubes().item(0);
    EXPECT_EQ(budgets->name(), "Sales");
    EXPECT_EQ(budgets->catalogName(), "Budgets");
    EXPECT_TRUE(budgets->isServerCube());
    const KSessionRef s = budgets->session();
    // Opening the session moved the connection from Archive to Budgets. This is checked before the
    // Archive session is opened below.
    EXPECT_EQ(cn->catalogName(), "Budgets");
    EXPECT_TRUE(s->writeEnabled());
    EXPECT_FALSE(cn->catalogs().item(0)->cubes().item(0)->session()->writeEnabled());
    EXPECT_EQ(s->memberByName("[Region].[France].[Paris]")->name(), "Paris");

    // A connection string's catalog is the only one listed.
    auto one = std::make_shared<KConnection>();
    // The catalog is matched without regard to case, and its stored spelling is what comes back.
    one->connect("MSOLAP.2", "Data Source=Finance;Initial Catalog=budgets", "", "");
    ASSERT_EQ(one->catalogs().count(), 1);
    EXPECT_EQ(one->catalogs().item(0)->name(), "Budgets");

    // A cube file given as the server is a server of one catalog.
    auto local = std::make_shared<KConnection>();
    local->connect("MSOLAP.2", fx.cubePath, "", "");
    EXPECT_EQ(local->serverName(), fx.cubePath);
    EXPECT_EQ(local->catalogs().item(0)->cubes().item(0)->name(), "Sales");
    // Going through connect does not make it a server cube; the file behind it decides.
    EXPECT_FALSE(local->catalogs().item(0)->cubes().item(0)->isServerCube());
}

}  // namespace
