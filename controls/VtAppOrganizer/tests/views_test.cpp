// The type tree and the item list: which types show, the default type, checks by item and by
// type kept across types, a fresh start at every setApp, and the hidden test face.

#include "controls/VtAppOrganizer/tests/organizer_fixture.h"

#include "ui/controls/basic.h"
#include "ui/latebound.h"

namespace vt::organizer::testing {
namespace {

TEST_F(OrganizerTest, AnEmptyStoreShowsNothingAndSelectsNothing) {
    VmAppOrganizerCtrl* o = open();
    EXPECT_TRUE(typeNodes().isEmpty());
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(o->cubeSelected());
    EXPECT_FALSE(o->auditSelected());
    EXPECT_EQ(o->tree()->selectedItem(), nullptr);
}

TEST_F(OrganizerTest, TypesWithItemsShowInTypeOrderAndTheDefaultTypeIsChosen) {
    addItem(QStringLiteral("Load"), kAuditType, "log");
    addItem(QStringLiteral("Q1"), kReports, "x");
    addItem(QStringLiteral("Base"), kTemplates, "t");
    addItem(QStringLiteral("Q2"), kReports, "x");
    open();
    EXPECT_EQ(typeNodes(), QStringList({"Templates", "Reports", "Audit Trails"}));
    EXPECT_EQ(listed(), QStringList({"Base"}));  // the first type when none is asked for
    open(QStringLiteral("Cubes"));                // a type without items: the first again
    EXPECT_EQ(listed(), QStringList({"Base"}));
    VmAppOrganizerCtrl* o = open(QStringLiteral("Audit Trails"));
    EXPECT_EQ(listed(), QStringList({"Load"}));
    EXPECT_TRUE(o->auditSelected());
    EXPECT_EQ(ui::lateGet(forms.get<frmOrgHost>().organizer, QStringLiteral("auditSelected")).toBool(), true);
    clickType(kReports);
    EXPECT_EQ(listed(), QStringList({"Q1", "Q2"}));
    EXPECT_FALSE(o->auditSelected());
}

TEST_F(OrganizerTest, ChecksFollowItemsAndTypesAndAreKeptAcrossTypesUntilTheNextSetApp) {
    addItem(QStringLiteral("Sales"), kCubesType, "c");
    addItem(QStringLiteral("Budget"), kCubesType, "c");
    addItem(QStringLiteral("Q1"), kReports, "r");
    addItem(QStringLiteral("Q2"), kReports, "r");
    VmAppOrganizerCtrl* o = open(QStringLiteral("Cubes"));
    // The first checked item checks its type; the last one cleared clears it.
    tickItem(QStringLiteral("Budget"));
    EXPECT_EQ(typeNodes(), QStringList({"*Cubes", "Reports"}));
    tickItem(QStringLiteral("Budget"), false);
    EXPECT_EQ(typeNodes(), QStringList({"Cubes", "Reports"}));
    EXPECT_TRUE(o->checkedKeys(kCubesType).isEmpty());
    // Checks in checking order; other types' checks are kept while the list changes.
    tickItem(QStringLiteral("Budget"));
    tickItem(QStringLiteral("Sales"));
    clickType(kReports);
    tickItem(QStringLiteral("Q2"));
    clickType(kCubesType);
    EXPECT_EQ(listed(), QStringList({"*Sales", "*Budget"}));
    EXPECT_EQ(o->checkedKeys(kCubesType), QStringList({"KBudget", "KSales"}));
    EXPECT_EQ(o->checkedKeys(kReports), QStringList({"KQ2"}));
    // A type's box clears all its items, and checks them all, each once.
    tickType(kReports, false);
    EXPECT_EQ(listed(), QStringList({"Q1", "Q2"}));
    EXPECT_TRUE(o->checkedKeys(kReports).isEmpty());
    tickType(kReports);
    EXPECT_EQ(listed(), QStringList({"*Q1", "*Q2"}));
    EXPECT_EQ(o->checkedKeys(kReports), QStringList({"KQ1", "KQ2"}));
    tickItem(QStringLiteral("Q1"), false);
    tickItem(QStringLiteral("Q1"));
    EXPECT_EQ(o->checkedKeys(kReports), QStringList({"KQ2", "KQ1"}));
    EXPECT_EQ(o->checkedKeys(kCubesType), QStringList({"KBudget", "KSales"}));
    // A new setApp forgets every check.
    open(QStringLiteral("Cubes"));
    EXPECT_EQ(listed(), QStringList({"Sales", "Budget"}));
    EXPECT_TRUE(o->checkedKeys(kCubesType).isEmpty());
}

TEST_F(OrganizerTest, TheTestFaceIsHiddenAndPackChangesNothing) {
    addItem(QStringLiteral("Only"), kTemplates, "t");
    open();
    for (int i = 1; i <= 11; ++i) EXPECT_FALSE(qobject_cast<ui::Control*>(sim().find(QStringLiteral("Command%1").arg(i)))->visible()) << i;
    EXPECT_EQ(qobject_cast<ui::CommandButton*>(sim().find(QStringLiteral("Command7")))->caption(), QStringLiteral("pack"));
    tickItem(QStringLiteral("Only"));
    call("pack");
    EXPECT_EQ(listed(), QStringList({"*Only"}));
    EXPECT_EQ(items(kTemplates), QStringList({"Only"}));
}

}  // namespace
}  // namespace vt::organizer::testing
