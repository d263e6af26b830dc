/*
 * Exercises a level alone and among its neighbours: filing members under their full path, looking
 * them up, defining properties, relinking the chain, and deletes that reach down the tree. A
 * member placed on a level also appears in the hierarchy, so counts are compared on both after a
 * change. The fixture's cube plays two parts: its changesMade flag records that something was
 * called, and it holds the calculated cells that must disappear with their members.
 */
#include "model/testing/model_fixture.h"

namespace vt::modeltest {
namespace {

using LevelTest = ModelTest;

TEST_F(LevelTest, NewLevelHasItsDefaults) {
    auto l = std::make_shared<level>();
    EXPECT_EQ(l->holeDefinition(), PARENT_NAME);
    EXPECT_EQ(l->rootValue(), ROOT_IF_PARENT_IS_BLANK);
    EXPECT_EQ(l->levelType(), LEVEL_TYPE_NONE);
    EXPECT_EQ(l->levelOptions(), 0);
    EXPECT_EQ(l->sortOption(), SORTBYNONE);
    EXPECT_EQ(l->oType(), "LEVEL");
    EXPECT_EQ(l->memberCount(), 0);
    // Depth counts from 1, so a level without a parent is already at 1.
    EXPECT_EQ(l->depth(), 1);
}

TEST_F(LevelTest, AddMemberFilesOnceUnderTheFullPath) {
    Geo g = buildGeography();
    const int before = g.h->memberCount();
    EXPECT_TRUE(g.continent->addMember(g.asia));  // already there: nothing changes
    EXPECT_EQ(g.continent->memberCount(), 2);
    EXPECT_EQ(g.h->memberCount(), before);

    MemberRef oceania = newMember("Oceania");
    // One call files the member on the level and in the hierarchy and sets its level and
    // dimension. It lands third, after Europe and Asia.
    EXPECT_TRUE(g.continent->addMember(oceania));
    EXPECT_EQ(oceania->level(), g.continent);
    EXPECT_EQ(oceania->Dimension(), g.dim);
    EXPECT_EQ(g.continent->members().keyAt(3), "K[Geography].[Oceania]");
    EXPECT_EQ(g.h->memberByName("[Geography].[Oceania]"), oceania);

    // Another member with a path already filed is refused and stays unplaced.
    MemberRef twin = newMember("ASIA");
    // "ASIA" gives the same path as "Asia" when case is ignored. Adding the same object again
    // returned true above, but a different object on a taken path returns false.
    EXPECT_FALSE(g.continent->addMember(twin));
    EXPECT_EQ(lastTrapNumber(), err::DuplicateKey);
    EXPECT_EQ(twin->level(), nullptr);
    EXPECT_EQ(g.continent->memberCount(), 3);
}

TEST_F(LevelTest, LooksMembersUpOnThisLevelOnly) {
    Geo g = buildGeography();
    // Lyon's caption is set first, yet Paris comes first in the result: the order is that of the
    // level, not of the captions.
    g.lyon->setCaption("JAN");
    g.paris->setCaption("Jan");
    EXPECT_EQ(g.city->memberByName("[Geography].[Europe].[France].[Paris]"), g.paris);
    EXPECT_EQ(g.continent->memberByName("[Geography].[Europe].[France].[Paris]"), nullptr);
    EXPECT_EQ(g.city->memberByName("[Geography].[Nowhere]"), nullptr);
    EXPECT_EQ(namesOf(g.city->membersByCaption("jan")), QStringList({"Paris", "Lyon"}));
    // City has three members, so 4 is past the end and gives a quiet null, while 0 is below the
    // range and traps. The trap count has to be read between the two calls.
    EXPECT_EQ(g.city->memberAt(4), nullptr);
    EXPECT_EQ(traps(), 0);
    EXPECT_EQ(g.city->memberAt(0), nullptr);
    EXPECT_EQ(lastTrapNumber(), err::SubscriptOutOfRange);
}

TEST_F(LevelTest, PropertiesAreKeyedByTheirFirstName) {
    auto l = std::make_shared<level>();
    auto colour = std::make_shared<Property>();
    colour->setName("Colour");
    colour->setCaption("Shade");
    l->addProperty(colour);
    auto again = std::make_shared<Property>();
    // Keys clash without regard to case, so this property is dropped without being tied to the
    // level. Lookups by name and caption, by contrast, respect case.
    again->setName("COLOUR");
    l->addProperty(again);
    EXPECT_EQ(l->propertyCount(), 1);
    EXPECT_EQ(colour->level(), l);
    EXPECT_EQ(again->level(), nullptr);
    EXPECT_EQ(l->propertyByName("Colour"), colour);
    EXPECT_EQ(l->propertyByName("colour"), nullptr);
    EXPECT_EQ(l->propertyByCaption("Shade"), colour);
    EXPECT_EQ(l->propertyByCaption("shade"), nullptr);
    EXPECT_EQ(l->propertyAt(2), nullptr);

    // A renamed property keeps its key but is found under its new name.
    colour->setName("Color");
    // The key dates from the moment of adding, so code that needs the present name must use
    // propertyByName and not the key.
    EXPECT_EQ(l->properties().keyAt(1), "KColour");
    EXPECT_EQ(l->propertyByName("Color"), colour);
}

TEST_F(LevelTest, DeletePropertyDropsTheMembersValues) {
    Geo g = buildGeography();
    auto mayor = std::make_shared<Property>();
    mayor->setName("Mayor");
    // The property is defined on the level before values are set, because a member ignores values
    // for properties its level lacks.
    g.city->addProperty(mayor);
    g.paris->setPropertyValue("Mayor", "A");
    g.lyon->setPropertyValue("Mayor", "B");
    g.city->deleteProperty(mayor);
    EXPECT_EQ(g.city->propertyCount(), 0);
    EXPECT_EQ(g.paris->getPropertyValue("Mayor"), "");
    // The entry itself is gone, not merely blanked, which the empty string read from Paris alone
    // would not show.
    EXPECT_EQ(g.lyon->propertyValues().count(), 0);
}

TEST_F(LevelTest, SortOptionGivesThePropertyOnlyWhenSortingByProperty) {
    auto l = std::make_shared<level>();
    l->setSortOption(SORTBYPROPERTY, "Order");
    QString property = "unset";
    // Asking for another option than SORTBYPROPERTY overwrites the caller's variable with an empty
    // string, so "unset" does not survive.
    l->getSortOption(SORTBYNAME, property);
    EXPECT_EQ(property, "");
    l->getSortOption(SORTBYPROPERTY, property);
    EXPECT_EQ(property, "Order");
    l->setSortOption(SORTBYKEY);
    // Now the level sorts by key, and asking for the property no longer gives the earlier "Order".
    l->getSortOption(SORTBYPROPERTY, property);
    EXPECT_EQ(property, "");
    EXPECT_EQ(l->sortOption(), SORTBYKEY);
}

TEST_F(LevelTest, ReparentingALevelRelinksBothChains) {
    auto h = std::make_shared<Hierarchy>();
    LevelRef a = addLevel(h, "A");
    LevelRef b = addLevel(h, "B");
    auto other = std::make_shared<Hierarchy>();
    LevelRef c = addLevel(other, "C");
    LevelRef d = addLevel(other, "D");

    // A level has one child level, so B pushes D out from below C. B also leaves A, takes over C's
    // hierarchy and stands at depth 2, while D is left without parent or child.
    b->setParent(c);

    EXPECT_EQ(a->childLevel(), nullptr);
    EXPECT_EQ(c->childLevel(), b);
    EXPECT_EQ(b->parent(), c);
    EXPECT_EQ(b->Hierarchy(), other);
    EXPECT_EQ(d->parent(), nullptr);
    EXPECT_EQ(d->childLevel(), nullptr);
    EXPECT_EQ(b->depth(), 2);
}

TEST_F(LevelTest, DeleteMemberRemovesTheSubtreeAndItsCells) {
    Geo g = buildGeography();
    auto cell = std::make_shared<CalculatedCell>();
    cell->setTheCube(cube);
    cell->setName("OnParis");
    cell->setBelongsToMember(g.paris);
    cube->addCalculatedCell(cell);

    // The cell belongs to Paris, two levels below the deleted member, so its removal shows that
    // the cleanup covers the whole subtree.
    g.continent->deleteMember(g.europe);
    EXPECT_EQ(namesOf(g.h->members()), QStringList({"Asia"}));
    EXPECT_EQ(g.country->memberCount(), 0);
    EXPECT_EQ(g.city->memberCount(), 0);
    EXPECT_EQ(cube->calculatedCellCount(), 0);
}

TEST_F(LevelTest, DeleteChildOfAnotherLevelChangesNothing) {
    Geo g = buildGeography();
    cube->setChangesMade(false);
    // Paris is on City, not on Continent, so the seven members stay, though the cube is still
    // marked as changed. Called on the right level, the same delete leaves six members and France
    // with only Lyon.
    g.continent->deleteChild(g.paris);
    EXPECT_EQ(g.h->memberCount(), 7);
    EXPECT_TRUE(cube->changesMade());
    g.city->deleteChild(g.paris);
    EXPECT_EQ(g.h->memberCount(), 6);
    EXPECT_EQ(g.france->childCount(), 1);
}

TEST_F(LevelTest, DeleteAllMembersEmptiesTheLevelsBelowToo) {
    Geo g = buildGeography();
    // Europe and Asia are the roots of the tree, so removing them leaves nothing for Country, City
    // or the hierarchy to hold.
    g.continent->deleteAllMembers();
    EXPECT_EQ(g.continent->memberCount(), 0);
    EXPECT_EQ(g.country->memberCount(), 0);
    EXPECT_EQ(g.city->memberCount(), 0);
    EXPECT_EQ(g.h->memberCount(), 0);
    EXPECT_EQ(traps(), 0);
}

}  // namespace
}  // namespace vt::modeltest
