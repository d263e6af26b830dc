// Selection mode on the member tree: ticks and the members' flags, parentSelectMode, the
// selection commands, CheckMembers and MembersToBeHidden.

#include "dim_edit_fixture.h"

namespace vt::dimedit::test {
namespace {

// Checks that selection mode keeps two records in step: the selected flags of the model's members
// and the check boxes of the tree's nodes. The fixture turns check boxes on before the region
// dimension is shown and reveals Louvre, so the branch down to the third generation is already
// drawn. Tests then act as a user (ticks, popup commands) or as a host (late-bound calls), and
// compare selected(), which reads the flags, with ticked(), which reads the boxes. Expected lists
// follow the model's order, parents before their children: France, Paris, Louvre, Opera, Lyon,
// Italy, Rome.
class SelectionTest : public DimEditTest {
protected:
    void SetUp() override {
        DimEditTest::SetUp();
        buildCube();
        ui::lateLet(control(), QStringLiteral("selectionMode"), true);
        show(region);
        reveal(QStringLiteral("Louvre"));
    }
    // A person opens the branches above a member before ticking it.
    void tick(const QString& name, bool on) {
        // The tree draws only two generations at first, so a node such as Louvre does not exist,
        // and cannot be ticked, until France has been expanded.
        reveal(name);
        sim().tickNode(QStringLiteral("trvMembers"), keyOf(name), on);
    }
    QStringList selected() {
        QStringList r;
        for (const MemberRef& m : geography->members())
            if (m->selected()) r << m->name();
        return r;
    }
    QStringList ticked() {
        QStringList r;
        // Nodes count from 1. Only drawn nodes are visited, so a flag on a member without a node
        // shows up in selected() but not here.
        for (int i = 1; i <= tree()->nodes().count(); ++i)
            if (tree()->nodes().item(i)->checked()) r << tree()->nodes().item(i)->text();
        return r;
    }
    static QStringList names(const Variant& v) {
        QStringList r;
        for (const Variant& i : v.objectAs<CollectionObject>()->items) r << i.objectAs<Member>()->name();
        return r;
    }
    void command(const QString& name, const QString& entry) { rightPress(name, entry); }
    void setParentSelect(bool on) { ui::lateLet(control(), QStringLiteral("parentSelectMode"), on); }
};

TEST_F(SelectionTest, TicksFollowParentSelectMode) {
    tick(QStringLiteral("Louvre"), true);
    EXPECT_EQ(selected(), QStringList({"Louvre"}));
    tick(QStringLiteral("Louvre"), false);
    EXPECT_TRUE(selected().isEmpty());
    setParentSelect(true);
    tick(QStringLiteral("Louvre"), true);
    // With the mode on, the tick climbs: Louvre brings Paris, and Paris brings France.
    EXPECT_EQ(selected(), QStringList({"France", "Paris", "Louvre"}));
    EXPECT_EQ(ticked(), QStringList({"France", "Paris", "Louvre"}));
    // Unticking works downwards: clearing France also clears Paris and Louvre, so three flags go
    // with one click.
    tick(QStringLiteral("France"), false);
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_TRUE(ticked().isEmpty());
    // The host reads the ticks back.
    tick(QStringLiteral("Rome"), true);
    EXPECT_EQ(names(ui::lateGet(control(), QStringLiteral("selectedMembers"))), QStringList({"Italy", "Rome"}));
}

TEST_F(SelectionTest, SelectAndDeselectCommands) {
    command(QStringLiteral("France"), QStringLiteral("mnuSelectionSelectChildren"));
    // The member the command is opened on is not part of its children, so France stays clear.
    EXPECT_EQ(selected(), QStringList({"Paris", "Lyon"}));
    command(QStringLiteral("France"), QStringLiteral("mnuSelectionSelectDescendants"));
    // Commands add to the selection: Paris and Lyon were set already, Louvre and Opera join them.
    EXPECT_EQ(selected(), QStringList({"Paris", "Louvre", "Opera", "Lyon"}));
    command(QStringLiteral("Paris"), QStringLiteral("mnuSelectionDeselectDescendants"));
    EXPECT_EQ(selected(), QStringList({"Paris", "Lyon"}));
    command(QStringLiteral("Italy"), QStringLiteral("mnuSelectionSelectSiblings"));
    // Siblings include the member itself: Italy was clear before and is set together with France.
    EXPECT_EQ(selected(), QStringList({"France", "Paris", "Lyon", "Italy"}));
    EXPECT_EQ(ticked(), QStringList({"France", "Paris", "Lyon", "Italy"}));
    command(QStringLiteral("Lyon"), QStringLiteral("mnuSelectionDeselectAtThisLevel"));
    // The level is that of Lyon, so Paris goes as well, while France and Italy one level higher
    // stay.
    EXPECT_EQ(selected(), QStringList({"France", "Italy"}));
    EXPECT_EQ(ticked(), QStringList({"France", "Italy"}));
    command(QStringLiteral("Rome"), QStringLiteral("mnuSelectionSelectAtThisLevel"));
    // A level reaches across parents: from Rome the command also sets Paris and Lyon under France.
    EXPECT_EQ(selected(), QStringList({"France", "Paris", "Lyon", "Italy", "Rome"}));
}

TEST_F(SelectionTest, WithParentSelectModeChildrenAlsoTickTheirAncestors) {
    setParentSelect(true);
    command(QStringLiteral("Paris"), QStringLiteral("mnuSelectionSelectChildren"));
    EXPECT_EQ(selected(), QStringList({"France", "Paris", "Louvre", "Opera"}));
}

TEST_F(SelectionTest, CheckMembersPresetsTicksByObject) {
    auto list = std::make_shared<CollectionObject>();
    list->items.add(Variant(member("Opera")));
    list->items.add(Variant(member("Rome")));
    // This member has Lyon's name but is a different object. Lyon staying clear below shows that
    // the match is made by identity.
    auto lookalike = std::make_shared<Member>();
    lookalike->setName(QStringLiteral("Lyon"));
    list->items.add(Variant(lookalike));
    ui::lateCall(control(), QStringLiteral("CheckMembers"), {Variant(list)});
    EXPECT_EQ(selected(), QStringList({"Opera", "Rome"}));
    EXPECT_TRUE(node("Rome")->checked());
    EXPECT_TRUE(node("Italy")->expanded());  // made visible
    // Unchecking a member whose box is clear still clears its flag.
    member("Lyon")->setSelected(true);
    auto clear = std::make_shared<CollectionObject>();
    clear->items.add(Variant(member("Lyon")));
    clear->items.add(Variant(member("Rome")));
    // The second argument turns the call into an unchecking one. Opera is not in the list and
    // keeps its flag.
    ui::lateCall(control(), QStringLiteral("CheckMembers"), {Variant(clear), true, true});
    EXPECT_EQ(selected(), QStringList({"Opera"}));
    EXPECT_FALSE(node("Rome")->checked());
}

TEST_F(SelectionTest, MembersToBeHiddenListsTheUntickedBranches) {
    // With nothing ticked the top members stand for their whole branches, so Paris or Rome are not
    // listed separately.
    EXPECT_EQ(names(ui::lateCall(control(), QStringLiteral("MembersToBeHidden"))), QStringList({"France", "Italy"}));
    // parentSelectMode is off here, so every ancestor has to be ticked by itself.
    for (const char* n : {"France", "Paris", "Louvre", "Italy"}) tick(QLatin1String(n), true);
    // Lyon and Opera are unticked below ticked ones; Rome below the ticked Italy.
    EXPECT_EQ(names(ui::lateCall(control(), QStringLiteral("MembersToBeHidden"))), QStringList({"Opera", "Lyon", "Rome"}));
    // An empty tree hides nothing.
    auto empty = addDimension(cube, QStringLiteral("Empty"), DIMENSION_TYPE_CATEGORY);
    // The hierarchy has a level but no member, which gives a tree without nodes.
    addLevel(addHierarchy(empty, QStringLiteral("Empty")), QStringLiteral("Nothing"));
    show(empty);
    EXPECT_TRUE(names(ui::lateCall(control(), QStringLiteral("MembersToBeHidden"))).isEmpty());
    EXPECT_EQ(deliverable().trapCount(), 0);
}

}  // namespace
}  // namespace vt::dimedit::test
