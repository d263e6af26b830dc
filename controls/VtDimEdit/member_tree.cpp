// The member tree: drawing two generations, lazy loading of one generation more per expansion,
// the expanded state kept in the model, selecting a member from outside, the status texts and
// the move buttons.

#include "controls/VtDimEdit/dim_edit_private.h"
#include "controls/VtDimEdit/vm_dim_edit_ctrl.h"

#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"

namespace vt::dimedit {

// Shows the dimension's members as a tree that is filled on demand. drawTree rebuilds it with top
// members and their children, and each expansion adds the grandchildren, so an open node's
// children already have their own child nodes. Three things must agree: the nodes, the expanded
// flag on each member, and expandedMembers, which lists the branches already loaded. Redraws
// reopen branches from the flags, and saveExpanded with expandNodes carries the open state across
// an import. The remaining methods collect descendants, renew keys, select a member from outside
// and update the toolbar and status texts.
ui::Node* VmDimEditCtrl::addMemberNode(ui::Node* parent, const MemberRef& m) {
    const LevelRef l = m->level();
    // A member without a level gets the picture for depth 1.
    const int image = picture(l ? l->depth() : 1);
    ui::Node* n = trvMembers->nodes().add(parent, parent ? ui::tvwChild : ui::tvwLast, nodeKey(m), m->caption(), image, image);
    // The check box comes from the model, so a node loaded late or redrawn shows a selection made
    // before it existed.
    n->setChecked(m->selected());
    return n;
}

void VmDimEditCtrl::drawTree(const QString& memToSel) {
    trap(ctrlSite(this), "Private Sub drawTree(memToSel As String)", [&] {
        WaitPointer wait;
        RedrawLock lock(trvMembers->hWnd());
        selectedHier = cmbHierarchies->text();
        ui::Nodes& nodes = trvMembers->nodes();
        nodes.clear();
        // Has to be emptied together with the nodes. trvMembers_Expand returns early for an open
        // member listed here, so an old entry could keep a fresh node's grandchildren from being
        // loaded.
        expandedMembers = MemberCollection();
        lblDimName->setCaption(theDimension ? theDimension->name() : QString());
        ui::Node* toSelect = nullptr;
        if (!selectedHier.isEmpty()) {
            const HierarchyRef h = shownHierarchy();
            const LevelRef top = h && h->levelCount() >= 1 ? h->levelAt(1) : nullptr;
            if (!top) return;
            for (const MemberRef& m : top->members()) {
                ui::Node* n = addMemberNode(nullptr, m);
                // The second generation is added at once, so that a top member with children can
                // be expanded at all.
                for (const MemberRef& c : m->children()) addMemberNode(n, c);
            }
            if (nodes.count() >= 1) {
                trvMembers->setSelectedItem(nodes.item(1));
                currentMember = memberOf(nodes.item(1));
                // The walk sees the nodes that restored expansions add.
                for (int i = 1; i <= nodes.count(); ++i) {
                    ui::Node* n = nodes.item(i);
                    // memToSel is compared with the whole node key, so callers pass a key and not
                    // a caption. An empty string leaves the first node selected.
                    if (!memToSel.isEmpty() && n->key() == memToSel) toSelect = n;
                    const MemberRef m = memberOf(n);
                    if (m && m->expanded()) n->setExpanded(true);
                }
            }
        }
        if (toSelect) {
            toSelect->ensureVisible();
            trvMembers->setSelectedItem(toSelect);
        } else if (nodes.count() >= 1) {
            nodes.item(1)->ensureVisible();
        }
    });
}

bool VmDimEditCtrl::nodeExpanded(const MemberRef& aMem) {
    const QString key = nodeKey(aMem);
    const MemberRef* listed = expandedMembers.find(key);
    // A matching key is not enough: the listed member must also have the same full path. A branch
    // that was loaded once but is closed now gives false as well.
    if (!listed || (*listed)->fullPathI() != aMem->fullPathI()) return false;
    const ui::Node* n = trvMembers->nodes().find(key);
    return n && n->expanded();
}

void VmDimEditCtrl::trvMembers_Expand(ui::Node* Node) {
    trap(ctrlSite(this), "Private Sub trvMembers_Expand(ByVal Node As MSComctlLib.Node)", [&] {
        // Expansions during a drop neither change the model flag nor load nodes.
        if (dropInProgress) return;
        const MemberRef m = memberOf(Node);
        if (!m) return;
        // Set before the early return, so the flag is right for a branch that is already loaded
        // too.
        m->setExpanded(true);
        if (nodeExpanded(m)) return;
        int grandchildren = 0;
        for (const MemberRef& c : m->children()) grandchildren += c->childCount();
        // The bar counts grandchildren. Two children with 2 and 3 children give a maximum of 5,
        // and done runs from 1 to 5. With no grandchildren the old maximum stays, because 0 is no
        // usable maximum and the loop below makes no step.
        if (grandchildren != 0) prg1->setMax(grandchildren);
        prg1->setValue(0);
        WaitPointer wait;
        const QString key = nodeKey(m);
        if (!expandedMembers.contains(key)) expandedMembers.add(m, key);
        ui::Nodes& nodes = trvMembers->nodes();
        int done = 0;
        for (const MemberRef& c : m->children()) {
            ui::Node* childNode = nodes.find(nodeKey(c));
            for (const MemberRef& g : c->children()) {
                // A node that cannot be added (its key is there already) is passed over.
                if (childNode && !nodes.find(nodeKey(g))) addMemberNode(childNode, g);
                // Counts passed-over grandchildren too, so the bar still reaches its maximum.
                prg1->setValue(++done);
            }
        }
        prg1->setValue(0);
    });
}

void VmDimEditCtrl::trvMembers_Collapse(ui::Node* Node) {
    trap(ctrlSite(this), "Private Sub trvMembers_Collapse(ByVal Node As MSComctlLib.Node)", [&] {
        // Only the flag is cleared. The loaded nodes and the entry in expandedMembers stay for the
        // next expansion.
        if (const MemberRef m = memberOf(Node)) m->setExpanded(false);
    });
}

void VmDimEditCtrl::trvMembers_Click() {
    trap(ctrlSite(this), "Private Sub trvMembers_Click()", [&] {
        if (ui::Node* n = trvMembers->selectedItem())
            if (const MemberRef m = memberOf(n)) {
                setShowZoom(true);
                emit selectedMember(Variant(m));
            }
        clearPendingDrag();
    });
}

// Appends each child followed directly by its own subtree and leaves out theMem itself. If A has
// the children B and C, and B has the child D, the list gets B, D, C. Existing entries in dList
// are kept.
void VmDimEditCtrl::getDescendants(const MemberRef& theMem, std::vector<MemberRef>& dList) {
    if (!theMem) return;
    for (const MemberRef& c : theMem->children()) {
        dList.push_back(c);
        getDescendants(c, dList);
    }
}

// Same order as getDescendants, but it follows nodes, so members whose nodes are not loaded yet do
// not appear.
void VmDimEditCtrl::getNodeDescendants(ui::Node* theNode, std::vector<ui::Node*>& nList) {
    if (!theNode) return;
    for (ui::Node* c : theNode->childNodes()) {
        nList.push_back(c);
        getNodeDescendants(c, nList);
    }
}

void VmDimEditCtrl::rekeySubtree(ui::Node* node, const MemberRef& m) {
    node->setKey(nodeKey(m));
    // The child nodes are in the order of the member's children.
    const std::vector<ui::Node*> children = node->childNodes();
    // Nodes are counted from 0 and members from 1, so children[0] belongs to childAt(1). The loop
    // stops at the shorter list, which covers branches whose nodes are not loaded.
    for (size_t i = 0; i < children.size() && static_cast<int>(i) < m->childCount(); ++i)
        rekeySubtree(children[i], m->childAt(static_cast<int>(i) + 1));
}

bool VmDimEditCtrl::saveExpanded(QStringList& nodeNames, std::vector<bool>& expanded) {
    return trapResult<bool>(ctrlSite(this), "Private Function saveExpanded(nodeNames() As String, expanded() As Boolean) As Boolean",
                            [&](bool& result) {
                                // With nothing expanded the caller's lists stay untouched and the
                                // result is not set to true, so importCSV skips the restore.
                                if (expandedMembers.count() < 1) return;
                                nodeNames.clear();
                                expanded.clear();
                                // Fills both lists in step: entry i of expanded belongs to entry i
                                // of nodeNames.
                                for (const MemberRef& m : expandedMembers) {
                                    const QString path = m->fullPathI();
                                    const ui::Node* n = trvMembers->nodes().find(QStringLiteral("K") + path);
                                    // A member whose node is gone is remembered as closed.
                                    nodeNames << path;
                                    expanded.push_back(n && n->expanded());
                                }
                                result = true;
                            });
}

void VmDimEditCtrl::expandNodes(const QStringList& nodeNames, const std::vector<bool>& expanded) {
    trap(ctrlSite(this), "Private Sub expandNodes(nodeNames() As String, expanded() As Boolean)", [&] {
        // The order of the list matters, because opening one branch can add the nodes that later
        // entries look up.
        for (int i = 0; i < nodeNames.size() && i < static_cast<int>(expanded.size()); ++i) {
            if (!expanded[static_cast<size_t>(i)]) continue;
            // A branch below a closed ancestor has no node after the redraw: passed over.
            if (ui::Node* n = trvMembers->nodes().find(QStringLiteral("K") + nodeNames[i])) n->setExpanded(true);
        }
    });
}

void VmDimEditCtrl::setSelectedMember(const MemberRef& aMem) {
    trap(ctrlSite(this), "Public Property Set selectedMember(ByVal aMem As Member)", [&] {
        if (!aMem) {
            trvMembers->setSelectedItem(nullptr);
            trvMembers->setDropHighlight(nullptr);
            return;
        }
        // Marks the member and every ancestor as expanded. drawTree opens nodes by these flags,
        // and this is what loads the branch down to aMem.
        for (MemberRef m = aMem; m; m = m->parent()) m->setExpanded(true);
        drawTree(QString());
        ui::Node* n = trvMembers->nodes().find(nodeKey(aMem));
        // If the member is not in the drawn hierarchy, the selection made by drawTree stays.
        if (!n) return;
        trvMembers->setSelectedItem(n);
        trvMembers->setDropHighlight(n);
    });
}

void VmDimEditCtrl::updateMoveButtons() {
    trap(ctrlSite(this), "Private Sub updateMoveButtons()", [&] {
        ui::Node* n = trvMembers->selectedItem();
        ui::ToolButton* up = Toolbar->button(QStringLiteral("UP"));
        ui::ToolButton* down = Toolbar->button(QStringLiteral("DOWN"));
        ui::ToolButton* del = Toolbar->button(QStringLiteral("DELETE"));
        ui::ToolButton* zoom = Toolbar->button(QStringLiteral("ZOOM"));
        if (!n) {
            for (ui::ToolButton* b : {up, down, del, zoom}) b->setEnabled(false);
            return;
        }
        // previous and next are siblings, so the first node under a parent cannot move up and the
        // last cannot move down.
        up->setEnabled(n->previous() != nullptr);
        down->setEnabled(n->next() != nullptr);
        del->setEnabled(true);
        zoom->setEnabled(true);
        updateInfo(n);
    });
}

void VmDimEditCtrl::updateInfo(ui::Node* nod) {
    trap(ctrlSite(this), "Private Sub updateInfo(nod As MSComctlLib.Node)", [&] {
        if (!nod) {
            for (int i = 1; i <= 3; ++i) stbInfo->setPanelText(i, QString());
            return;
        }
        const MemberRef m = memberOf(nod);
        // Dots tell a node without a member apart from no node at all, which blanks the panels.
        if (!m) {
            for (int i = 1; i <= 3; ++i) stbInfo->setPanelText(i, QStringLiteral("."));
            return;
        }
        const LevelRef l = m->level();
        const MemberRef parent = m->parent();
        stbInfo->setPanelText(1, QStringLiteral("Level : ") + (l ? l->name() : QString()));
        stbInfo->setPanelText(2, parent ? QStringLiteral("Parent : ") + parent->caption() : QStringLiteral("At Top Level"));
        stbInfo->setPanelText(3, QStringLiteral("Children : ") + QString::number(m->childCount()));
    });
}

}  // namespace vt::dimedit
