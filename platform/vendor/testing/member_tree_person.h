#pragma once
// A person at the vendor's member tree (vendor/dim_tree.h) on a shown form: opens the nodes above a
// member, which loads their children as it does for anyone who opens them, and clicks, ticks or
// right-clicks the member's node, all through the simulator (real input at the tree's window).
//
//   ui::testing::Simulator sim(form);
//   vendor::testing::MemberTreePerson tree(sim, "dimTree");     // the KDimTree control's name
//   tree.click("[Region].[South]");
//   tree.tickExactly({"[Product].[Veg].[Kale]", "[Product].[Fruit]"});

#include "olap/k_types.h"

#include <QString>
#include <QStringList>

namespace vt::ui::testing {
class Simulator;
}

namespace vt::vendor {
class KDimTree;
}

namespace vt::vendor::testing {

class MemberTreePerson {
public:
    MemberTreePerson(ui::testing::Simulator& sim, const QString& treeControl);

    // Opens the nodes above the member (its own node stays as it is); fails the test when the bound
    // dimension has no such member.
    void openTo(const QString& uniqueName);
    void click(const QString& uniqueName);
    void rightClick(const QString& uniqueName);
    void tick(const QString& uniqueName, bool on = true);
    // Ticks these members and clears every other ticked one.
    void tickExactly(const QStringList& uniqueNames);

private:
    KDimTree& tree() const;
    // The bound dimension's member of that unique name (whatever its letter case), or null.
    olap::KMemberRef member(const QString& uniqueName) const;
    QString nodes() const { return control_ + QStringLiteral(".tvwMembers"); }
    // The member's unique name as its node's key (the tree keeps the bound dimension's spelling).
    QString keyOf(const QString& uniqueName);

    ui::testing::Simulator& sim_;
    QString control_;
};

}  // namespace vt::vendor::testing
