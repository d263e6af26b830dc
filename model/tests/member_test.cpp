/*
 * Follows a member through naming, moving, ordering and deleting, and checks that its paths stay
 * in agreement with the places that file it: the hierarchy, its level and its parent's child list.
 * Renames and moves change the paths of the whole subtree, so the tests also look at members below
 * the one that was changed. Operations that would clash or form a loop must trap and leave the
 * tree as it was, which is why the old state is checked again after a trap. Names are cleaned or
 * refused on the way in, with different rules for measures.
 */
#include "model/testing/model_fixture.h"

#include "ui/msgbox.h"

namespace vt::modeltest {
namespace {

// Q1 and Jan carry captions that differ from their names, so a path built from the wrong one is
// noticed. Feb is given none and answers with its name.
class MemberTest : public ModelTest {
protected:
    // Time / Time with the levels Year, Quarter, Month: 2000 > Q1 (Quarter 1) > Jan (January), Feb.
    void SetUp() override {
        ModelTest::SetUp();
        time = addDimension("Time", DIMENSION_TYPE_TIME);
        th = addHierarchy(time, "Time");
        year = addLevel(th, "Year");
        quarter = addLevel(th, "Quarter");
        month = addLevel(th, "Month");
        y2000 = addTop(year, "2000");
        q1 = addChild(y2000, "Q1", "Quarter 1");
        jan = addChild(q1, "Jan", "January");
        feb = addChild(q1, "Feb");
    }
    DimensionRef time;
    HierarchyRef th;
    LevelRef year, quarter, month;
    MemberRef y2000, q1, jan, feb;
};

TEST_F(MemberTest, NewMemberHasItsDefaults) {
    auto m = std::make_shared<Member>();
    m->setName("Alone");
    EXPECT_EQ(m->format(), "#.#");
    EXPECT_EQ(m->measureFunction(), FUNCTION_SUM);
    EXPECT_EQ(m->measureNumericType(), DBTYPE_R8);
    EXPECT_EQ(m->order(), 0);
    EXPECT_EQ(m->oType(), "MEMBER");
    EXPECT_EQ(m->childCount(), 0);
    EXPECT_EQ(m->caption(), "Alone");
    // Without a parent or hierarchy this path is just the bracketed name, while fullPath has to
    // ask the dimension and so traps here.
    EXPECT_EQ(m->fullPathI(), "[Alone]");
    EXPECT_EQ(m->fullPath(), "");  // no dimension to ask
    EXPECT_EQ(lastTrapNumber(), err::ObjectNotSet);
}

TEST_F(MemberTest, PathFormsWithOneAndTwoHierarchies) {
    EXPECT_EQ(jan->fullPathI(), "[Time].[2000].[Q1].[Jan]");
    // With a single hierarchy, fullPath leaves out the leading name that fullPathI carries.
    // fullCaption does the same but uses captions, and olapName gives the level and the member
    // without the ancestors between.
    EXPECT_EQ(jan->fullPath(), "[2000].[Q1].[Jan]");
    EXPECT_EQ(jan->fullCaption(), "[2000].[Quarter 1].[January]");
    EXPECT_EQ(jan->olapName(), "[Time].[Month].[Jan]");

    // A second hierarchy makes the short forms ambiguous, so fullPath, fullCaption and olapName
    // now name the hierarchy.
    HierarchyRef fiscal = addHierarchy(time, "Fiscal");
    LevelRef fy = addLevel(fiscal, "Year");
    addLevel(fiscal, "Quarter");
    LevelRef fm = addLevel(fiscal, "Month");
    // The same names as in the first hierarchy cause no clash, since paths start with the
    // hierarchy's name and are filed per hierarchy.
    MemberRef fjan = addChild(addChild(addTop(fy, "2000"), "Q1", "Quarter 1"), "Jan", "January");
    EXPECT_EQ(fjan->level(), fm);
    EXPECT_EQ(fjan->fullPathI(), "[Fiscal].[2000].[Q1].[Jan]");
    EXPECT_EQ(fjan->fullPath(), "[Fiscal].[2000].[Q1].[Jan]");
    EXPECT_EQ(fjan->fullCaption(), "[Fiscal].[2000].[Quarter 1].[January]");
    EXPECT_EQ(fjan->olapName(), "[Time].[Fiscal].[Month].[Jan]");
    // Jan itself was not touched, yet its path has grown: fullPath depends on the present number
    // of hierarchies, so a stored copy can go stale.
    EXPECT_EQ(jan->fullPath(), "[Time].[2000].[Q1].[Jan]");

    DimensionRef measures = addDimension("Measures", DIMENSION_TYPE_MEASURES);
    MemberRef sales = addTop(addLevel(addHierarchy(measures, "Measures"), "L"), "Sales");
    // For measures olapName drops the dimension and starts at the level.
    EXPECT_EQ(sales->olapName(), "[L].[Sales]");
}

TEST_F(MemberTest, NamesStandInBracketsAsTheyAre) {
    auto m = std::make_shared<Member>();
    m->setName("a]b");  // a member without a dimension keeps its name as given
    // The inner bracket is neither doubled nor escaped, so splitting a path at its brackets does
    // not reliably give back the names.
    EXPECT_EQ(m->fullPathI(), "[a]b]");
}

TEST_F(MemberTest, PropertyValuesFollowTheLevelsDefinitions) {
    auto days = std::make_shared<Property>();
    days->setName("Days");
    month->addProperty(days);
    // Month defines only "Days", so this value is dropped without a trap and reads back as an
    // empty string.
    jan->setPropertyValue("Weekdays", "22");
    EXPECT_EQ(jan->getPropertyValue("Weekdays"), "");
    jan->setPropertyValue("Days", "31");
    // Setting a value again replaces the first one, so a single entry remains.
    jan->setPropertyValue("Days", "30");
    EXPECT_EQ(jan->getPropertyValue("Days"), "30");
    EXPECT_EQ(jan->propertyValues().count(), 1);
    EXPECT_EQ(jan->getPropertyValue("days"), "");
    jan->deletePropertyValue("Days");
    EXPECT_EQ(jan->propertyValues().count(), 0);
}

TEST_F(MemberTest, ChildrenByPositionAndCaption) {
    EXPECT_EQ(q1->childByCaption("January"), jan);
    // Child captions respect case, unlike membersByCaption on levels and hierarchies.
    EXPECT_EQ(q1->childByCaption("january"), nullptr);
    EXPECT_EQ(q1->childByCaption("Feb"), feb);
    EXPECT_EQ(q1->childAt(2), feb);
    EXPECT_EQ(q1->childAt(3), nullptr);
    cube->setChangesMade(false);
    // The year is Q1's parent, not its child, so nothing is removed; the cube is marked as changed
    // all the same.
    q1->deleteChild(y2000);
    EXPECT_EQ(q1->childCount(), 2);
    EXPECT_TRUE(cube->changesMade());
}

TEST_F(MemberTest, RenamingAMeasureRemovesSingleQuotesWithAMessage) {
    DimensionRef measures = addDimension("Measures", DIMENSION_TYPE_MEASURES);
    HierarchyRef mh = addHierarchy(measures, "Measures");
    LevelRef ml = addLevel(mh, "L");
    MemberRef m = addTop(ml, "Brien");
    // The answer is queued before the rename, because the rename itself opens the message box.
    user().answerMsgBox(ui::vbOK);
    m->setName("O'Brien");
    // An assertion that stops the test here protects the reads of the first record below.
    ASSERT_EQ(user().record().size(), 1);
    EXPECT_EQ(user().record()[0].title, "Error");
    EXPECT_EQ(user().record()[0].text,
              "single quotes cannot be used as part of a measure name - they have been removed");
    EXPECT_EQ(user().record()[0].style, ui::vbOKOnly + ui::vbExclamation + ui::vbSystemModal + ui::vbMsgBoxSetForeground);
    EXPECT_EQ(m->name(), "OBrien");
    // The member is filed under the cleaned name, on its level and in the hierarchy, so lookups
    // must use "OBrien".
    EXPECT_EQ(ml->memberByName("[Measures].[OBrien]"), m);
    EXPECT_EQ(mh->memberByName("[Measures].[OBrien]"), m);
    // In other dimensions a slash would turn into an underscore.
    m->setName("Net/Gross");  // measures keep their other characters
    EXPECT_EQ(m->name(), "Net/Gross");
}

TEST_F(MemberTest, RenamingRefilesTheMemberAndEveryMemberBelowIt) {
    // The hyphen becomes an underscore, so the paths below hold "Q_1" and not the text passed in.
    q1->setName("Q-1");
    EXPECT_EQ(q1->name(), "Q_1");
    EXPECT_EQ(q1->nameBeforeRename(), "Q1");
    EXPECT_EQ(quarter->memberByName("[Time].[2000].[Q_1]"), q1);
    EXPECT_EQ(th->memberByName("[Time].[2000].[Q_1]"), q1);
    EXPECT_EQ(y2000->childList().keyAt(1), "K[Time].[2000].[Q_1]");
    // The months below follow: their paths, level keys, index keys and child-list keys agree.
    EXPECT_EQ(jan->fullPathI(), "[Time].[2000].[Q_1].[Jan]");
    EXPECT_EQ(month->memberByName("[Time].[2000].[Q_1].[Jan]"), jan);
    EXPECT_EQ(th->memberByName("[Time].[2000].[Q_1].[Feb]"), feb);
    // The old path must find nothing, or a new member could not take the name.
    EXPECT_EQ(th->memberByName("[Time].[2000].[Q1].[Feb]"), nullptr);
    EXPECT_EQ(q1->childList().keyAt(2), "K[Time].[2000].[Q_1].[Feb]");
    // Positions are kept.
    EXPECT_EQ(namesOf(th->members()), QStringList({"2000", "Q_1", "Jan", "Feb"}));

    q1->setName("First");
    EXPECT_EQ(q1->nameBeforeRename(), "Q1");  // the name before the first rename is kept

    // Deleting the renamed member takes its months with it.
    th->deleteMember(q1);
    EXPECT_EQ(th->memberCount(), 1);
    EXPECT_EQ(month->memberCount(), 0);
    EXPECT_EQ(traps(), 0);
}

TEST_F(MemberTest, RenamingOntoASiblingsNameRemovesNothing) {
    // Compared without case this is Feb's path. The clash has to be found before Jan's old entries
    // are removed, or Jan would be lost from its lists.
    jan->setName("FEB");
    EXPECT_EQ(lastTrapNumber(), err::DuplicateKey);
    EXPECT_EQ(jan->name(), "Jan");
    EXPECT_EQ(namesOf(month->members()), QStringList({"Jan", "Feb"}));
    EXPECT_EQ(month->memberByName("[Time].[2000].[Q1].[Jan]"), jan);
    EXPECT_EQ(q1->childCount(), 2);

    // A change of letter case only is no clash.
    jan->setName("JAN");
    EXPECT_EQ(jan->name(), "JAN");
    EXPECT_EQ(month->members().keyAt(1), "K[Time].[2000].[Q1].[JAN]");
}

TEST_F(MemberTest, ANewMemberGivenAParentLandsOnTheLevelBelowIt) {
    auto d = addDimension("Flat");
    HierarchyRef h = addHierarchy(d, "Flat");
    LevelRef top = addLevel(h, "Top");
    MemberRef parent = addTop(top, "2000");
    // The hierarchy has one level, so a child at depth 2 needs another, which is made and named
    // after its position.
    MemberRef child = addChild(parent, "Q1");
    ASSERT_EQ(h->levelCount(), 2);
    EXPECT_EQ(h->levelAt(2)->name(), "Level 2");
    EXPECT_EQ(child->level(), h->levelAt(2));
    EXPECT_EQ(child->Dimension(), d);
    EXPECT_EQ(h->memberByName("[Flat].[2000].[Q1]"), child);
    EXPECT_EQ(parent->childList().keyAt(1), "K[Flat].[2000].[Q1]");
}

TEST_F(MemberTest, MovingASubtreeDeeperAddsTheLevelsItNeeds) {
    // 2001 > H1 > M1 > D1 moves below Q1 (depth 2): H1 on 3, M1 on 4, D1 on 5.
    MemberRef y2001 = addTop(year, "2001");
    MemberRef h1 = addChild(y2001, "H1");
    MemberRef m1 = addChild(h1, "M1");
    MemberRef d1 = addChild(m1, "D1");
    // Three levels come from the set-up; the fourth was made when D1 was added at depth 4.
    ASSERT_EQ(th->levelCount(), 4);

    // The moved member and its descendants go one level deeper, and only D1 lacks a level there,
    // so one is added.
    h1->setParent(q1);

    EXPECT_EQ(th->levelCount(), 5);
    EXPECT_EQ(th->levelAt(5)->name(), "Level 5");
    EXPECT_EQ(h1->level(), month);
    EXPECT_EQ(m1->level(), th->levelAt(4));
    EXPECT_EQ(d1->level(), th->levelAt(5));
    EXPECT_EQ(y2001->childCount(), 0);
    // Jan and Feb come first, so H1 is appended as the third child.
    EXPECT_EQ(q1->childAt(3), h1);
    EXPECT_EQ(th->memberByName("[Time].[2000].[Q1].[H1].[M1].[D1]"), d1);
    EXPECT_EQ(m1->childList().keyAt(1), "K[Time].[2000].[Q1].[H1].[M1].[D1]");
    EXPECT_EQ(th->memberByName("[Time].[2001].[H1]"), nullptr);
    EXPECT_EQ(traps(), 0);
}

TEST_F(MemberTest, MovingToTheTopAndBackToTheSameParent) {
    // A null parent means the top: Feb goes to the first level, and its path shrinks to the
    // hierarchy's name and its own.
    feb->setParent(nullptr);
    EXPECT_EQ(feb->parent(), nullptr);
    EXPECT_EQ(feb->level(), year);
    EXPECT_EQ(q1->childCount(), 1);
    EXPECT_EQ(th->memberByName("[Time].[Feb]"), feb);

    // The same parent again puts the member last among its siblings and on its level.
    MemberRef mar = addChild(q1, "Mar");
    // Giving the parent a member already has is not without effect: Jan is taken out and appended,
    // so Mar moves up to position 1.
    jan->setParent(q1);
    EXPECT_EQ(namesOf(q1->childList()), QStringList({"Mar", "Jan"}));
    EXPECT_EQ(namesOf(month->members()), QStringList({"Mar", "Jan"}));
    EXPECT_EQ(mar->siblingPosition(), 1);
}

TEST_F(MemberTest, ATopMemberGivenAParentRemembersItsFormerPaths) {
    MemberRef y2001 = addTop(year, "2001");
    MemberRef h1 = addChild(y2001, "H1");
    y2001->setParent(y2000);
    // The tag keeps the path from before the move, for the moved member and for its child, while
    // fullPathI already gives the new one.
    EXPECT_EQ(y2001->tag(), "[Time].[2001]");
    EXPECT_EQ(h1->tag(), "[Time].[2001].[H1]");
    EXPECT_EQ(y2001->level(), quarter);
    EXPECT_EQ(h1->level(), month);
    EXPECT_EQ(h1->fullPathI(), "[Time].[2000].[2001].[H1]");
    EXPECT_EQ(y2001->childList().keyAt(1), "K[Time].[2000].[2001].[H1]");
}

TEST_F(MemberTest, AMoveThatCannotCompleteMovesNothing) {
    MemberRef q2 = addChild(y2000, "Q2");
    MemberRef otherJan = addChild(q2, "Jan");
    // The new parent already has a child of that name.
    otherJan->setParent(q1);
    EXPECT_EQ(lastTrapNumber(), err::DuplicateKey);
    EXPECT_EQ(otherJan->parent(), q2);
    EXPECT_EQ(otherJan->level(), month);
    EXPECT_EQ(th->memberByName("[Time].[2000].[Q2].[Jan]"), otherJan);

    // Below itself.
    q1->setParent(jan);
    EXPECT_EQ(lastTrapNumber(), err::InvalidProcedureCall);
    EXPECT_EQ(q1->parent(), y2000);

    // A level the move needs cannot be added because its name is taken: below the three levels
    // stands a fourth named "Level 5", and moving a below Jan needs depths 4, 5 and 6.
    LevelRef misnamed = addLevel(th, "Level 5");
    MemberRef a = addChild(addTop(year, "2001"), "a");
    MemberRef c = addChild(addChild(a, "b"), "c");
    // Confirms the start of the example: a, b and c stand at depths 2, 3 and 4.
    ASSERT_EQ(c->level(), misnamed);
    // Below Jan, b would need a fifth level, whose name "Level 5" is taken. The refusal has to
    // come before a member is moved, so the old parent, path and level count still hold.
    a->setParent(jan);
    EXPECT_EQ(lastTrapNumber(), err::DuplicateKey);
    EXPECT_EQ(a->parent()->name(), "2001");
    EXPECT_EQ(c->level(), misnamed);
    EXPECT_EQ(th->memberByName("[Time].[2001].[a].[b].[c]"), c);
    EXPECT_EQ(th->levelCount(), 4);
}

TEST_F(MemberTest, SiblingPositionCountsAmongSiblings) {
    MemberRef mar = addChild(q1, "Mar");
    MemberRef q2 = addChild(y2000, "Q2");
    MemberRef apr = addChild(q2, "Apr");
    // Jan and Feb precede it, so Mar is third.
    EXPECT_EQ(mar->siblingPosition(), 3);
    EXPECT_EQ(apr->siblingPosition(), 1);  // among Q2's children, not the level's members
    MemberRef y2001 = addTop(year, "2001");
    // A top member has no parent whose list could be used, so it is counted among the members of
    // its level.
    EXPECT_EQ(y2001->siblingPosition(), 2);

    // Both lists are reordered: Mar passes Jan and Feb in Q1's children and on the level, while
    // Apr, under another parent, stays last.
    mar->setSiblingPosition(1);
    EXPECT_EQ(namesOf(q1->childList()), QStringList({"Mar", "Jan", "Feb"}));
    EXPECT_EQ(namesOf(month->members()), QStringList({"Mar", "Jan", "Feb", "Apr"}));
    EXPECT_EQ(month->memberByName("[Time].[2000].[Q1].[Mar]"), mar);

    cube->setChangesMade(false);
    // Q1 has three children, so only 1 to 3 are valid. 0 and 4 are ignored and do not even mark
    // the cube as changed.
    mar->setSiblingPosition(0);
    mar->setSiblingPosition(4);
    EXPECT_EQ(namesOf(q1->childList()), QStringList({"Mar", "Jan", "Feb"}));
    EXPECT_FALSE(cube->changesMade());

    // For top members the order of the level itself is what changes.
    y2001->setSiblingPosition(1);
    EXPECT_EQ(namesOf(year->members()), QStringList({"2001", "2000"}));
}

TEST_F(MemberTest, RemoveFromListComparesFullPaths) {
    MemberCollection list;
    list.add(jan);
    list.add(feb);
    // Jan is only the object the call is made on. The path decides what leaves the list, so Feb
    // goes and Jan stays.
    jan->removeFromList(list, "[Time].[2000].[Q1].[Feb]");
    EXPECT_EQ(namesOf(list), QStringList({"Jan"}));
    // A bare name equals no full path, so the one remaining entry is kept.
    jan->removeFromList(list, "Jan");
    EXPECT_EQ(list.count(), 1);
}

}  // namespace
}  // namespace vt::modeltest
