/*
 * Checks that a hierarchy keeps its chain of levels, its member list and the cube's calculated
 * cells in step while levels and members are added, renamed or deleted. The larger tests start
 * from a geography tree with the levels Continent, Country and City, where Europe holds France
 * (Paris, Lyon) and Germany (Berlin), and Asia has no children. After a change made through the
 * hierarchy, the same fact is read from several sides: the hierarchy's list, the level's list and
 * the parent's child list. A trap count of zero states that the calls before it raised no error on
 * the way.
 */
#include "model/testing/model_fixture.h"

namespace vt::modeltest {
namespace {

using HierarchyTest = ModelTest;

TEST_F(HierarchyTest, NewHierarchyIsEmpty) {
    auto h = std::make_shared<Hierarchy>();
    EXPECT_EQ(h->memberCount(), 0);
    EXPECT_EQ(h->levelCount(), 0);
    EXPECT_EQ(h->attachmentCount(), 0);
    EXPECT_EQ(h->oType(), "HIERARCHY");
    // Positions start at 1, so on an empty hierarchy 1 is just past the end: that yields null
    // without a trap.
    EXPECT_EQ(h->levelAt(1), nullptr);
    EXPECT_EQ(h->memberAt(1), nullptr);
    EXPECT_EQ(traps(), 0);
}

TEST_F(HierarchyTest, AddLevelChainsLevelsAndRefusesTakenNames) {
    auto h = std::make_shared<Hierarchy>();
    auto year = std::make_shared<level>();
    year->setName("Level 1");
    year->setOriginalName("Old");
    EXPECT_TRUE(h->addLevel(year));
    EXPECT_EQ(year->parent(), nullptr);
    EXPECT_EQ(year->Hierarchy(), h);
    EXPECT_TRUE(year->isNew());
    // Adding this level replaced "Old" with its present name, yet Month below keeps an empty
    // original name, so the copy is not made for every added level.
    EXPECT_EQ(year->originalName(), "Level 1");
    // Year has neither parent nor child, so it counts as an orphan. Once Month hangs below it, the
    // count falls to 0 for both.
    EXPECT_EQ(h->orphanLevelCount(), 1);

    auto month = std::make_shared<level>();
    month->setName("Month");
    EXPECT_TRUE(h->addLevel(month));
    EXPECT_EQ(month->parent(), year);
    EXPECT_EQ(year->childLevel(), month);
    EXPECT_EQ(month->originalName(), "");
    EXPECT_EQ(h->orphanLevelCount(), 0);

    auto same = std::make_shared<level>();
    same->setName("Level 1");
    // An identical name is refused quietly, while one that differs only in case is refused with a
    // DuplicateKey trap. The return value is therefore the sign to test, not the trap.
    EXPECT_FALSE(h->addLevel(same));
    EXPECT_EQ(traps(), 0);
    auto caseOnly = std::make_shared<level>();
    caseOnly->setName("level 1");
    EXPECT_FALSE(h->addLevel(caseOnly));
    EXPECT_EQ(lastTrapNumber(), err::DuplicateKey);
    EXPECT_EQ(h->levelCount(), 2);
    // A refused level must not stay linked below Month, or the chain would hold a level that the
    // hierarchy's list lacks.
    EXPECT_EQ(month->childLevel(), nullptr);
}

TEST_F(HierarchyTest, DeleteLevelCutsTheChainBelowIt) {
    Geo g = buildGeography();
    // Deleting the second of three levels takes City with it, leaving only Continent. The members
    // of both lost levels go too, from the hierarchy's list and from Europe's child list.
    g.h->deleteLevel(g.country);
    EXPECT_EQ(g.h->levelCount(), 1);
    EXPECT_EQ(g.continent->childLevel(), nullptr);
    EXPECT_EQ(namesOf(g.h->members()), QStringList({"Europe", "Asia"}));
    EXPECT_EQ(g.europe->childCount(), 0);
    EXPECT_EQ(g.country->memberCount(), 0);
    EXPECT_EQ(g.city->memberCount(), 0);
    EXPECT_EQ(traps(), 0);
}

TEST_F(HierarchyTest, DeleteMemberTakesItsSubtreeAndItsCellsEverywhere) {
    Geo g = buildGeography();
    auto cellFor = [&](const QString& name, const MemberRef& owner) {
        auto c = std::make_shared<CalculatedCell>();
        c->setTheCube(cube);
        c->setName(name);
        c->setBelongsToMember(owner);
        cube->addCalculatedCell(c);
    };
    cellFor("OnFrance", g.france);
    cellFor("OnLyon", g.lyon);
    cellFor("OnAsia", g.asia);
    // A cell without an owner must survive, because null matches no deleted member.
    cellFor("OnNobody", nullptr);

    // France takes Paris and Lyon along, so four of seven members stay. Lyon's cell goes although
    // Lyon was not named in the call, and the two remaining cells close up to positions 1 and 2.
    g.h->deleteMember(g.france);

    EXPECT_EQ(namesOf(g.h->members()), QStringList({"Europe", "Germany", "Berlin", "Asia"}));
    EXPECT_EQ(namesOf(g.country->members()), QStringList({"Germany"}));
    EXPECT_EQ(namesOf(g.city->members()), QStringList({"Berlin"}));
    EXPECT_EQ(namesOf(g.europe->childList()), QStringList({"Germany"}));
    ASSERT_EQ(cube->calculatedCellCount(), 2);
    EXPECT_EQ(cube->calculatedCellAt(1)->name(), "OnAsia");
    EXPECT_EQ(cube->calculatedCellAt(2)->name(), "OnNobody");
    EXPECT_EQ(traps(), 0);
}

TEST_F(HierarchyTest, DeleteMemberOutsideACubeNeedsNoCells) {
    // This dimension is not added to the cube, so the delete has to cope without a place to look
    // for cells.
    auto d = std::make_shared<Dimension>();
    HierarchyRef h = addHierarchy(d, "Loose");
    LevelRef top = addLevel(h, "Top");
    addLevel(h, "Below");
    MemberRef a = addTop(top, "A");
    addChild(a, "B");
    h->deleteMember(a);
    EXPECT_EQ(h->memberCount(), 0);
    EXPECT_EQ(traps(), 0);
}

TEST_F(HierarchyTest, FindsMembersByPathNameAndCaption) {
    Geo g = buildGeography();
    g.paris->setCaption("Paris");
    // Frankfurt gets the caption "PARIS" to show that the caption search ignores case and returns
    // several members, here in tree order.
    MemberRef other = addChild(g.germany, "Frankfurt", "PARIS");
    EXPECT_EQ(g.h->memberByName("[Geography].[Europe].[France]"), g.france);
    EXPECT_EQ(g.h->memberByName("[geography].[europe]"), g.europe);
    // memberByName ignores case but needs the whole path, whereas memberBySmallName takes the bare
    // name and respects case.
    EXPECT_EQ(g.h->memberByName("France"), nullptr);
    EXPECT_EQ(g.h->memberBySmallName("Europe"), g.europe);
    EXPECT_EQ(g.h->memberBySmallName("europe"), nullptr);
    const MemberCollection found = g.h->membersByCaption("paris");
    ASSERT_EQ(found.count(), 2);
    EXPECT_EQ(found.item(1), g.paris);
    EXPECT_EQ(found.item(2), other);
    EXPECT_EQ(g.h->levelByName("City"), g.city);
    EXPECT_EQ(g.h->levelByName("city"), nullptr);

    MemberCollection below;
    // Descendants come depth first, with France's cities before Germany, and Europe itself is left
    // out.
    g.h->getDescendants(g.europe, below);
    EXPECT_EQ(namesOf(below), QStringList({"France", "Paris", "Lyon", "Germany", "Berlin", "Frankfurt"}));
}

TEST_F(HierarchyTest, RenamingRefilesEveryMemberUnderItsNewPath) {
    Geo g = buildGeography();
    // The hierarchy's name is the first part of its members' paths, so this one change touches the
    // key of each member and the hierarchy's own key in the dimension.
    g.h->setName("Geo");
    EXPECT_EQ(g.h->memberByName("[Geo].[Europe]"), g.europe);
    EXPECT_EQ(g.h->memberByName("[Geography].[Europe]"), nullptr);
    EXPECT_EQ(keysOf(g.dim->hierarchies()), QStringList({"KGeo"}));
    // Levels and child lists follow, so the members can still be found and deleted there.
    EXPECT_EQ(g.city->memberByName("[Geo].[Europe].[France].[Lyon]"), g.lyon);
    EXPECT_EQ(g.france->childList().keyAt(2), "K[Geo].[Europe].[France].[Lyon]");
    g.h->deleteMember(g.france);
    EXPECT_EQ(namesOf(g.city->members()), QStringList({"Berlin"}));
    EXPECT_EQ(g.europe->childCount(), 1);
}

TEST_F(HierarchyTest, RenamedLevelKeepsItsPlaceAndATakenNameIsRefused) {
    Geo g = buildGeography();
    // The slash becomes an underscore before the level is filed, and the key is replaced in second
    // place instead of being appended.
    g.country->setName("Land/State");
    EXPECT_EQ(g.country->name(), "Land_State");
    EXPECT_EQ(keysOf(g.h->levels()), QStringList({"KContinent", "KLand_State", "KCity"}));

    // Level names clash without regard to case. City must keep both its name and its key after the
    // refusal.
    g.city->setName("CONTINENT");
    EXPECT_EQ(lastTrapNumber(), err::DuplicateKey);
    EXPECT_EQ(g.city->name(), "City");
    EXPECT_EQ(keysOf(g.h->levels()), QStringList({"KContinent", "KLand_State", "KCity"}));
}

TEST_F(HierarchyTest, ClearAllMembersEmptiesEveryLevel) {
    Geo g = buildGeography();
    g.h->clearAllMembers();
    EXPECT_EQ(g.h->memberCount(), 0);
    // Counts cannot be negative, so a sum of 0 proves that the three levels are empty. The levels
    // themselves remain.
    EXPECT_EQ(g.continent->memberCount() + g.country->memberCount() + g.city->memberCount(), 0);
    EXPECT_EQ(g.h->levelCount(), 3);
}

TEST_F(HierarchyTest, OrphanListNeedsCountingFirst) {
    auto h = std::make_shared<Hierarchy>();
    // Asked before orphanLevelCount has been called, this gives null and traps. Below, the count
    // comes first and the same position can be read.
    EXPECT_EQ(h->orphanLevelAt(1), nullptr);
    EXPECT_EQ(lastTrapNumber(), err::ObjectNotSet);
    LevelRef only = addLevel(h, "Only");
    EXPECT_EQ(h->orphanLevelCount(), 1);
    EXPECT_EQ(h->orphanLevelAt(1), only);
}

}  // namespace
}  // namespace vt::modeltest
