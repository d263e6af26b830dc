/*
 * Turns a member's unique name into simulated input on the nodes of a KDimTree. Clicks, right
 * clicks and ticks first go through keyOf, which searches the bound dimension for the member,
 * opens the nodes above it and returns the dimension's own spelling as the node key. The control
 * and its binding are looked up again on each call, so the same object goes on working after the
 * tree is bound to another dimension.
 */
#include "vendor/testing/member_tree_person.h"

#include "olap/k_metadata.h"
#include "ui/testing/simulator.h"
#include "vendor/dim_tree.h"

#include <deque>
#include <gtest/gtest.h>
#include <vector>

namespace vt::vendor::testing {
namespace {

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

MemberTreePerson::MemberTreePerson(ui::testing::Simulator& sim, const QString& treeControl)
    : sim_(sim), control_(treeControl) {}

KDimTree& MemberTreePerson::tree() const { return *sim_.as<KDimTree>(control_); }

olap::KMemberRef MemberTreePerson::member(const QString& uniqueName) const {
    const olap::KAxisDimensionRef bound = tree().boundDimension();
    if (!bound) return nullptr;
    // Each member set held while its members are read (they live in it).
    const olap::KMemberSetRef roots = bound->dimension()->defaultHierarchy()->levels().item(0)->members();
    // Breadth first from the first level: a member that does not match puts its children at the
    // back of the queue.
    std::deque<olap::KMemberRef> queue(roots->members().begin(), roots->members().end());
    while (!queue.empty()) {
        const olap::KMemberRef m = queue.front();
        queue.pop_front();
        if (sameName(m->uniqueName(), uniqueName)) return m;
        const olap::KMemberSetRef children = m->children();
        for (const auto& c : children->members()) queue.push_back(c);
    }
    return nullptr;
}

void MemberTreePerson::openTo(const QString& uniqueName) {
    const olap::KMemberRef found = member(uniqueName);
    if (!found) {
        ADD_FAILURE() << control_.toStdString() << " has no member " << uniqueName.toStdString();
        return;
    }
    // Each parent goes in at the front, so the outermost is opened first; a deeper node is loaded
    // only once the node above it is open.
    std::vector<olap::KMemberRef> above;
    for (olap::KMemberRef a = found->parent(); a; a = a->parent()) above.insert(above.begin(), a);
    for (const auto& a : above) sim_.expandNode(nodes(), a->uniqueName());
}

QString MemberTreePerson::keyOf(const QString& uniqueName) {
    openTo(uniqueName);
    const olap::KMemberRef found = member(uniqueName);
    // openTo has already recorded the failure without ending the test, so the name is passed on as
    // given.
    return found ? found->uniqueName() : uniqueName;
}

void MemberTreePerson::click(const QString& uniqueName) { sim_.clickNode(nodes(), keyOf(uniqueName)); }

void MemberTreePerson::rightClick(const QString& uniqueName) {
    sim_.clickNode(nodes(), keyOf(uniqueName), ui::vbRightButton);
}

void MemberTreePerson::tick(const QString& uniqueName, bool on) { sim_.tickNode(nodes(), keyOf(uniqueName), on); }

void MemberTreePerson::tickExactly(const QStringList& uniqueNames) {
    // Unwanted members are cleared before the wanted ones are ticked; an empty list clears the
    // whole choice.
    for (const QString& u : tree().chosen()) {
        bool wanted = false;
        for (const QString& w : uniqueNames) wanted = wanted || sameName(w, u);
        if (!wanted) tick(u, false);
    }
    for (const QString& u : uniqueNames) tick(u, true);
}

}  // namespace vt::vendor::testing
