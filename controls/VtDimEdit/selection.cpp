// Selection mode: the check boxes of the tree in use, their meaning (the members' `selected`
// flags on the member tree, kCheckedMembers on the store tree), the propagation of
// parentSelectMode, the ten selection commands, CheckMembers and MembersToBeHidden.

#include "controls/VtDimEdit/dim_edit_private.h"
#include "controls/VtDimEdit/vm_dim_edit_ctrl.h"

#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "olap/k_metadata.h"

#include <optional>

namespace vt::dimedit {

// Keeps check boxes and the selection behind them in step for whichever tree is in use. On the
// member tree the selection is a flag on each member; on the store tree it is a collection changed
// through addKChecked and removeKChecked. Commands change that data first, which reaches members
// that have no node yet, and then set the boxes of loaded nodes and call the tree's check handler.
// CheckMembers presets a selection from a list, and MembersToBeHidden reads the boxes back as the
// topmost unchecked members.
ui::TreeView* VmDimEditCtrl::treeInUse() const { return treeType == TREE_PROCLARITY ? trvKMembers.get() : trvMembers.get(); }

// ----- the member tree's check handling -----

void VmDimEditCtrl::trvMembers_NodeCheck(ui::Node* Node) {
    trap(ctrlSite(this), "Private Sub trvMembers_NodeCheck(ByVal Node As MSComctlLib.Node)", [&] {
        const MemberRef m = memberOf(Node);
        if (!m) return;
        m->setSelected(Node->checked());
        // Without parentSelectMode_ a check concerns this one member only.
        if (!parentSelectMode_) return;
        if (Node->checked()) {
            ui::Node* pn = Node->parent();
            // Checking a member selects all its ancestors. Members and nodes climb side by side,
            // and the boxes are set directly without calling this handler again, since the loop
            // already covers the whole chain.
            for (MemberRef p = m->parent(); p; p = p->parent()) {
                p->setSelected(true);
                if (pn) {
                    pn->setChecked(true);
                    pn = pn->parent();
                }
            }
        } else {
            // A member may not stay selected below a cleared one, so clearing goes down through
            // the loaded nodes.
            checkDescendants(Node, false);
        }
    });
}

void VmDimEditCtrl::checkDescendants(ui::Node* aNod, bool check) {
    // Walks a copy of the child list. The recursion ends at nodes without children.
    for (ui::Node* c : std::vector<ui::Node*>(aNod->childNodes())) {
        c->setChecked(check);
        trvMembers_NodeCheck(c);
        if (const MemberRef m = memberOf(c)) m->setSelected(check);
        checkDescendants(c, check);
    }
}

// ----- the ten commands -----

void VmDimEditCtrl::selectionCommand(SelectWhat what, bool select, bool measures) {
    trap(ctrlSite(this), "Private Sub mnuSelection_Click()", [&] {
        std::optional<WaitPointer> wait;
        if (!measures) wait.emplace();
        ui::Node* node = treeInUse()->selectedItem();
        if (!node) return;
        // The store tree resolves its member from the node key inside storeSelection, while the
        // member tree gets it passed in.
        if (treeType == TREE_PROCLARITY)
            storeSelection(what, select, node);
        else
            modelSelection(what, select, node, memberOf(node));
    });
}

void VmDimEditCtrl::modelSelection(SelectWhat what, bool select, ui::Node* node, const MemberRef& m) {
    if (!m) return;
    ui::Nodes& nodes = trvMembers->nodes();
    // Setting the box and calling the handler belong together: the handler writes the member's
    // flag and applies parentSelectMode_.
    auto mark = [&](ui::Node* n) {
        n->setChecked(select);
        trvMembers_NodeCheck(n);
    };
    switch (what) {
    case SelectWhat::Children:
        // The flags are set through the model first, then the boxes of the child nodes follow.
        for (const MemberRef& c : m->children()) c->setSelected(select);
        for (ui::Node* c : std::vector<ui::Node*>(node->childNodes())) mark(c);
        break;
    case SelectWhat::Siblings: {
        const MemberRef parent = m->parent();
        const HierarchyRef h = shownHierarchy();
        if (parent) {
            // Clearing below a parent is left to the node loop at the end of this case, which
            // resets the flag of each sibling node.
            if (select)
                for (const MemberRef& c : parent->children()) c->setSelected(true);
        } else if (h && h->levelCount() >= 1) {
            for (const MemberRef& t : h->levelAt(1)->members()) t->setSelected(select);
        }
        const std::vector<ui::Node*> siblings =
            node->parent() ? node->parent()->childNodes() : std::vector<ui::Node*>{};
        std::vector<ui::Node*> targets = siblings;
        // Top nodes have no parent to ask for its children, so they are picked from all nodes as
        // those without a parent. They are gathered first and marked afterwards.
        if (!node->parent())
            for (int i = 1; i <= nodes.count(); ++i)
                if (!nodes.item(i)->parent()) targets.push_back(nodes.item(i));
        for (ui::Node* n : targets) {
            mark(n);
            if (!select)
                if (const MemberRef sm = memberOf(n)) sm->setSelected(false);
        }
        break;
    }
    case SelectWhat::Descendants: {
        MemberCollection descendants;
        m->level()->Hierarchy()->getDescendants(m, descendants);
        // The hierarchy supplies descendants at every depth, including those whose nodes are not
        // loaded; checkDescendants then updates the boxes that exist.
        for (const MemberRef& d : descendants) d->setSelected(select);
        checkDescendants(node, select);
        break;
    }
    // On the member tree both commands cover the level of the selected member.
    case SelectWhat::AtThisLevel:
    case SelectWhat::All: {
        const LevelRef l = m->level();
        if (!l) return;
        for (const MemberRef& x : l->members()) x->setSelected(select);
        for (int i = 1; i <= nodes.count(); ++i) {
            ui::Node* n = nodes.item(i);
            const MemberRef nm = memberOf(n);
            // Nodes are matched by level name, not by comparing level objects.
            if (nm && nm->level() && nm->level()->name() == l->name()) mark(n);
        }
        break;
    }
    }
}

void VmDimEditCtrl::storeSelection(SelectWhat what, bool select, ui::Node* node) {
    ui::Nodes& nodes = trvKMembers->nodes();
    auto mark = [&](ui::Node* n, bool on) {
        n->setChecked(on);
        trvKMembers_NodeCheck(n);
    };
    // Updates the checked collection from a set of store members. A missing set is ignored, so the
    // calls below need no check of their own.
    auto change = [&](const olap::KMemberSetRef& set) {
        if (!set) return;
        for (const olap::KMemberRef& x : set->members()) select ? addKChecked(x) : removeKChecked(x);
    };
    // Handled before the key lookup because it needs no particular member: it marks every loaded
    // node. The All case in the switch is therefore never reached with work to do.
    if (what == SelectWhat::All) {
        for (int i = 1; i <= nodes.count(); ++i) mark(nodes.item(i), select);
        return;
    }
    const olap::KMemberRef m = getMemberFromKey(node->key());
    if (!m) return;
    switch (what) {
    case SelectWhat::Children:
        change(m->children());
        for (ui::Node* c : std::vector<ui::Node*>(node->childNodes())) mark(c, select);
        break;
    case SelectWhat::Siblings: {
        change(m->siblings());
        std::vector<ui::Node*> siblings;
        // The siblings are gathered before the first is marked, so the walk along next() does not
        // depend on what the handler does.
        for (ui::Node* s = node->firstSibling(); s; s = s->next()) siblings.push_back(s);
        for (ui::Node* s : siblings) mark(s, select);
        break;
    }
    case SelectWhat::Descendants:
        getKDescendants(m, select);
        checkKDescendents(node, select);
        break;
    case SelectWhat::AtThisLevel: {
        change(m->level() ? m->level()->members() : nullptr);
        for (int i = 1; i <= nodes.count(); ++i) {
            ui::Node* n = nodes.item(i);
            // change has already run, so this is the new state. Selecting checks the nodes now
            // held, clearing unchecks those no longer held, and the other nodes are left alone.
            const bool held = KmemExists(n->key());
            if (select && held) mark(n, true);
            if (!select && !held) mark(n, false);
        }
        break;
    }
    case SelectWhat::All: break;
    }
}

// ----- presetting and reading the selection -----

void VmDimEditCtrl::CheckMembers(const Variant& mems, bool uncheck, bool showFirstNode) {
    trap(ctrlSite(this), "Public Sub CheckMembers(mems As Collection, Optional uncheck As Boolean, Optional showFirstNode As Boolean)",
         [&] {
             // Anything but a collection object gives an empty list. No member is touched then,
             // but showFirstNode still takes effect.
             const CollectionRef list = mems.isObject() && !mems.isNothing() ? mems.objectAs<CollectionObject>() : nullptr;
             if (list && treeType != TREE_PROCLARITY) {
                 ui::Nodes& nodes = trvMembers->nodes();
                 for (const Variant& item : list->items) {
                     const MemberRef m = item.isObject() && !item.isNothing() ? item.objectAs<Member>() : nullptr;
                     if (!m) continue;
                     // The node of that very member object.
                     ui::Node* n = m->level() ? nodes.find(nodeKey(m)) : nullptr;
                     // A key can also match the node of a different member object, hence the
                     // comparison. Members without a drawn node are skipped and their flag stays
                     // as it was.
                     if (!n || memberOf(n) != m) continue;
                     m->setSelected(!uncheck);
                     // The handler runs only when the box really changes, while the flag above is
                     // set in either case.
                     if (uncheck && n->checked()) {
                         n->setChecked(false);
                         trvMembers_NodeCheck(n);
                     } else if (!uncheck && !n->checked()) {
                         n->setChecked(true);
                         n->ensureVisible();
                         trvMembers_NodeCheck(n);
                     }
                 }
             } else if (list) {
                 // The whole list goes into the collection first, whether or not a member has a
                 // node; a single pass over the nodes then brings the boxes in line.
                 for (const Variant& item : list->items) {
                     const olap::KMemberRef m = item.isObject() && !item.isNothing() ? item.objectAs<olap::KMember>() : nullptr;
                     if (!m) continue;
                     uncheck ? removeKChecked(m) : addKChecked(m);
                 }
                 ui::Nodes& nodes = trvKMembers->nodes();
                 for (int i = 1; i <= nodes.count(); ++i) {
                     ui::Node* n = nodes.item(i);
                     const bool held = KmemExists(n->key());
                     if (!uncheck && held) {
                         n->setChecked(true);
                         n->ensureVisible();
                         trvKMembers_NodeCheck(n);
                     } else if (uncheck && !held) {
                         n->setChecked(false);
                         trvKMembers_NodeCheck(n);
                     }
                 }
             }
             // Comes last so that it overrides the scrolling done by ensureVisible above.
             if (showFirstNode && trvMembers->nodes().count() >= 1) trvMembers->nodes().item(1)->ensureVisible();
         });
}

void VmDimEditCtrl::addChildrenToHiddenCollection(ui::Node* parentNode, Collection& memsCollection) {
    olap::KMemberSetRef siblings;
    bool fetched = false;
    for (ui::Node* c : parentNode->childNodes()) {
        // A checked child is not hidden itself, but its children are searched. An unchecked child
        // is added and its subtree is not entered. With B unchecked above D, and C checked, the
        // result holds B and whatever is unchecked below C, but not D.
        if (c->checked()) {
            addChildrenToHiddenCollection(c, memsCollection);
        } else if (treeType != TREE_PROCLARITY) {
            if (const MemberRef m = memberOf(c)) memsCollection.add(Variant(m));
        } else {
            // The sibling set is fetched once per parent, at the first unchecked child, and serves
            // the others by key. The separate flag keeps an empty result from being fetched again.
            if (!fetched) {
                const olap::KMemberRef first = getMemberFromKey(c->key());
                siblings = first ? first->siblings() : nullptr;
                fetched = true;
            }
            if (const olap::KMemberRef m = siblings ? getMemberFromMemberSet(c->key(), siblings) : nullptr)
                memsCollection.add(Variant(m));
        }
    }
}

Variant VmDimEditCtrl::MembersToBeHidden() {
    // Created outside the trapped body, so an empty tree gives an empty collection and not an
    // empty reference.
    auto result = std::make_shared<CollectionObject>();
    trap(ctrlSite(this), "Public Function MembersToBeHidden() As Collection", [&] {
        ui::Nodes& nodes = treeInUse()->nodes();
        // A tree without nodes hides nothing.
        if (nodes.count() == 0) return;
        // Starts from the first sibling because item 1 of the collection need not stand first in
        // the top row; next() then covers the whole row.
        for (ui::Node* n = nodes.item(1)->firstSibling(); n; n = n->next()) {
            if (n->checked()) {
                addChildrenToHiddenCollection(n, result->items);
            } else if (treeType != TREE_PROCLARITY) {
                if (const MemberRef m = memberOf(n)) result->items.add(Variant(m));
            } else if (const olap::KMemberRef m = getMemberFromKey(n->key())) {
                result->items.add(Variant(m));
            }
        }
    });
    return Variant(result);
}

}  // namespace vt::dimedit
