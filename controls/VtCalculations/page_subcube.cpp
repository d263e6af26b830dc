// The subcube page (13): one row per dimension of the cell's subcube; for the selected row a
// member set, and for it a member (member tree), a level (level tree or level list) or an MDX set
// expression. Every choice is written into the row's SubCubeDefinitionItem at once.

#include "vm_calculations_ctrl.h"

#include "calculations_private.h"

#include "model/calculated_cell.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "olap/mdx.h"
#include "ui/controls/basic.h"
#include "ui/controls/lists.h"
#include "ui/controls/listview.h"
#include "ui/controls/treeview.h"
#include "ui/msgbox.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace vt::calculations {

using namespace vt::ui;

namespace {

// Shows the hourglass and stops the tree from repainting for as long as the object lives. The
// destructor undoes both, so drawTree can return early at several points without leaving the
// window locked.
struct TreeDrawing {
    explicit TreeDrawing(TreeView* tree) {
        Screen::setMousePointer(vbHourglass);
        LockWindowUpdate(tree->hWnd());
    }
    ~TreeDrawing() {
        // Windows lets one window at a time be locked this way, and passing 0 releases it.
        LockWindowUpdate(0);
        Screen::setMousePointer(vbDefault);
    }
};

// The model's collections count from 1. A null dimension, or one without hierarchies, gives null,
// so callers can pass the result of rowDimension straight in and test once.
HierarchyRef firstHierarchy(const DimensionRef& d) { return d && d->hierarchyCount() >= 1 ? d->hierarchyAt(1) : nullptr; }

// The key is the letter K followed by the member's full path. The handlers get the path back with
// mid(1), so the prefix must stay exactly one character long.
QString nodeKey(const MemberRef& m) { return QStringLiteral("K") + m->fullPathI(); }

}  // namespace

// The row's text is the dimension name, and the same name is the key in the subcube definition.
// The result is null when no row is selected, no cell is being edited, or the cell has no such
// entry; the handlers below depend on that to do nothing.
SubCubeItemRef VmCalculationsCtrl::rowItem() const {
    ListItem* row = lstRules->selectedItem();
    if (!row || !pEditCell || !pEditCell->subCubeDefinition()) return nullptr;
    const SubCubeItemRef* item = pEditCell->subCubeDefinition()->find(row->text());
    return item ? *item : nullptr;
}

// The dimension comes from the cube of the edited cell, looked up by the row's text, and is null
// without a row, a cell or a cube.
DimensionRef VmCalculationsCtrl::rowDimension() const {
    ListItem* row = lstRules->selectedItem();
    const CubeRef cube = pEditCell ? pEditCell->theCube() : nullptr;
    return row && cube ? cube->dimensionByName(row->text()) : nullptr;
}

// Gives the text for the second column of a row. A missing member or level contributes an empty
// name rather than failing. With member Apples and level Item, the set that uses both reads
// "Descendants of Apples at Item level".
QString VmCalculationsCtrl::memberSetText(const SubCubeItemRef& item) {
    const MemberRef m = item->subCubeMember();
    const LevelRef l = item->subCubeLevel();
    const QString member = m ? m->name() : QString();
    const QString level = l ? l->name() : QString();
    switch (item->subCubeMemberSet()) {
    case ALL_MEMBERS: return QStringLiteral("All Members");
    case A_SINGLE_MEMBER: return member;
    case A_SINGLE_LEVEL: return QStringLiteral("Members at ") + level + QStringLiteral(" level");
    case DESCENDANTS_OF_A_MEMBER: return QStringLiteral("Descendants of ") + member;
    case DESCENDANTS_OF_A_MEMBER_AT_A_LEVEL:
        return QStringLiteral("Descendants of ") + member + QStringLiteral(" at ") + level + QStringLiteral(" level");
    case CUSTOM_MDX_EXPRESSION: return QStringLiteral("Custom MDX");
    default: return QString();
    }
}

void VmCalculationsCtrl::setupStep13() {
    trap(site(this), "Private Sub setupStep13()", [&] {
        // The cell got its name on the custom formula page; here it is shown, not changed.
        txtIndSubcube->setText(pEditCell ? pEditCell->name() : calcName);
        txtIndSubcube->setEnabled(false);
        cmbOperations->clear();
        // Name i lands at list index i - 1, and cmbOperations_Change takes that index as the
        // member set itself. The order of the names therefore has to match the values of the set
        // constants.
        for (int i = 1; i <= 6; ++i) cmbOperations->addItem(memberSetNames[i]);
        ListItems& rows = lstRules->listItems();
        rows.clear();
        trvView->setVisible(false);
        cmbLevels->setVisible(false);
        edtMDX->setVisible(false);
        // Without a definition the page stays with no rows and with the three editors hidden, and
        // postProcessStep13 refuses it.
        if (!pEditCell || !pEditCell->subCubeDefinition()) return;
        for (const SubCubeItemRef& item : *pEditCell->subCubeDefinition()) {
            const DimensionRef d = item->subCubeDimension();
            ListItem* row = rows.add(-1, QString(), d ? d->name() : QString());
            row->setSubItem(1, memberSetText(item));
        }
        if (rows.count() > 0) {
            // The click handler works on the list's selected row and not on its argument, so the
            // row has to be selected before the call.
            lstRules->setSelectedItem(rows.item(1));
            lstRules_ItemClick(rows.item(1));
        }
    });
}

void VmCalculationsCtrl::lstRules_ItemClick(ListItem* Item) {
    trap(site(this), "Private Sub lstRules_ItemClick(ByVal Item As MSComctlLib.ListItem)", [&] {
        const SubCubeItemRef item = rowItem();
        if (!item) return;
        const int set = item->subCubeMemberSet();
        if (set >= 0 && set < cmbOperations->listCount()) cmbOperations->setListIndex(set);
        // Called directly because the new row may use the same set as the row before it. The index
        // would then be unchanged, while the editors still have to be drawn for another dimension.
        cmbOperations_Change();
    });
}

void VmCalculationsCtrl::cmbOperations_Change() {
    // While a refused choice is being put back, the selection must not be treated as a new choice
    // by the user.
    if (restoringSet) return;
    trap(site(this), "Private Sub cmbOperations_Change()", [&] {
        const SubCubeItemRef item = rowItem();
        const DimensionRef dim = rowDimension();
        // The list index doubles as the value of the member set; see how setupStep13 fills the
        // list.
        const int set = cmbOperations->listIndex();
        if (!item || !dim || set < 0) return;
        const HierarchyRef h = firstHierarchy(dim);
        const bool needsMember = set == A_SINGLE_MEMBER || set == DESCENDANTS_OF_A_MEMBER || set == DESCENDANTS_OF_A_MEMBER_AT_A_LEVEL;
        const bool needsLevel = set == A_SINGLE_LEVEL || set == DESCENDANTS_OF_A_MEMBER_AT_A_LEVEL;
        // The first member and first level of the first hierarchy stand in when the item has none
        // yet. A choice made earlier is kept, so switching to another set and back does not lose
        // the member or level.
        const MemberRef defaultMember = h && h->memberCount() >= 1 ? h->memberAt(1) : nullptr;
        const LevelRef defaultLevel = h && h->levelCount() >= 1 ? h->levelAt(1) : nullptr;
        // A set the dimension cannot give is refused, and the row keeps the set it had.
        QString refusal;
        // Both tests run before anything is stored. If a set needs a member and a level and
        // neither can be had, the second test overwrites the first message, so the user sees one
        // refusal, about levels.
        if (needsMember && !item->subCubeMember() && !defaultMember) refusal = msg::dimensionWithoutMembers(dim->name());
        if (needsLevel && !item->subCubeLevel() && !defaultLevel) refusal = msg::dimensionWithoutLevels(dim->name());
        if (!refusal.isEmpty()) {
            refuse(refusal);
            // The flag covers just this one assignment. It must be cleared again at once, or later
            // choices in the list would be ignored.
            restoringSet = true;
            cmbOperations->setListIndex(item->subCubeMemberSet());
            restoringSet = false;
            return;
        }
        // From here on the item is changed. The set goes in first, then the missing defaults, so
        // that the text and the editors drawn below are based on a complete item.
        item->setSubCubeMemberSet(set);
        if (ListItem* row = lstRules->selectedItem()) row->setSubItem(1, cmbOperations->text());
        if (needsMember && !item->subCubeMember()) item->setSubCubeMember(defaultMember);
        if (needsLevel && !item->subCubeLevel()) item->setSubCubeLevel(defaultLevel);
        drawRules();
        // The three editors are hidden first, and the switch shows what the set needs. For all
        // members nothing is shown.
        cmbLevels->setVisible(false);
        trvView->setVisible(false);
        edtMDX->setVisible(false);
        // The tree finds a member by its full path, because the path is what its node keys hold,
        // while levels are found by name.
        const QString memberPath = item->subCubeMember() ? item->subCubeMember()->fullPathI() : QString();
        const QString levelName = item->subCubeLevel() ? item->subCubeLevel()->name() : QString();
        switch (set) {
        case A_SINGLE_MEMBER:
        case DESCENDANTS_OF_A_MEMBER: showMemberTree(memberPath); break;
        case A_SINGLE_LEVEL: showLevelTree(levelName); break;
        // Member and level are both chosen here. The tree is taken up by the members, so the
        // levels go into the drop-down list, unlike the single level set, which uses the tree for
        // its levels.
        case DESCENDANTS_OF_A_MEMBER_AT_A_LEVEL:
            showMemberTree(memberPath);
            showLevelCombo(levelName);
            break;
        case CUSTOM_MDX_EXPRESSION:
            showMDX();
            edtMDX->setText(item->subCubeMDX());
            break;
        default: break;
        }
        drawRules();
    });
}

// Rewrites the selected row's text from the stored item, so it is called after the item has
// changed. A set outside the known range leaves the old text standing.
void VmCalculationsCtrl::drawRules() {
    trap(site(this), "Private Sub drawRules()", [&] {
        const SubCubeItemRef item = rowItem();
        ListItem* row = lstRules->selectedItem();
        if (!item || !row) return;
        const int set = item->subCubeMemberSet();
        if (set >= ALL_MEMBERS && set <= CUSTOM_MDX_EXPRESSION) row->setSubItem(1, memberSetText(item));
    });
}

void VmCalculationsCtrl::showMemberTree(const QString& selectMember) {
    trap(site(this), "Private Sub showMemberTree(Optional selectMember As String = \"\")", [&] {
        // Tag 1 marks the tree as holding members. It is set before drawing because trvView_Expand
        // tests it, and branches reopened during drawing load their nodes through that handler.
        trvView->setTag(QStringLiteral("1"));
        drawTree(selectMember);
        trvView->setVisible(true);
    });
}

// Draws the first two levels of the first hierarchy; deeper members are added by trvView_Expand
// when a branch opens. The dimension and hierarchy name are kept in fields because that handler
// looks members up through them.
void VmCalculationsCtrl::drawTree(const QString& selectMember) {
    trap(site(this), "Private Sub drawTree(Optional selectMember As String = \"\")", [&] {
        TreeView* tree = trvView;
        shownDimension = rowDimension();
        TreeDrawing drawing(tree);
        const HierarchyRef first = firstHierarchy(shownDimension);
        shownHierName = first ? first->name() : QString();
        tree->nodes().clear();
        // The set records which branches have had their grandchildren loaded. It has to be emptied
        // together with the nodes, or a redrawn tree would never load those branches again.
        expandedMembers.clear();
        if (shownHierName.isEmpty()) return;
        const HierarchyRef h = shownDimension->hierarchyByName(shownHierName);
        if (!h || h->levelCount() < 1) return;
        const LevelRef top = h->levelAt(1);
        for (int i = 1; i <= top->memberCount(); ++i) tree->nodes().add(nodeKey(top->memberAt(i)), top->memberAt(i)->caption());
        bool complete = true;
        if (h->levelCount() >= 2) {
            const LevelRef second = h->levelAt(2);
            for (int i = 1; i <= second->memberCount(); ++i) {
                const MemberRef m = second->memberAt(i);
                const MemberRef parent = m->parent();
                if (!parent) {
                    complete = false;  // drawing stops at a second-level member without a parent
                    break;
                }
                // A second-level member whose parent has no node in the tree is left out.
                if (Node* parentNode = tree->nodes().find(nodeKey(parent)))
                    tree->nodes().add(parentNode, tvwChild, nodeKey(m), m->caption());
            }
        }
        // After such a stop no branch is reopened and no member is selected; the nodes added so
        // far remain.
        if (!complete) return;
        // Branches the model remembers as open are opened again (loading their grandchildren).
        for (int i = 1; i <= tree->nodes().count(); ++i) {
            Node* node = tree->nodes().item(i);
            const MemberRef m = h->memberByName(node->key().mid(1));
            if (m && m->expanded() && !node->expanded()) node->setExpanded(true);
        }
        if (tree->nodes().count() > 0) tree->nodes().item(1)->ensureVisible();
        if (selectMember.isEmpty()) return;
        // The search covers the nodes present at this point. A member deeper than the loaded
        // branches is not found, and the tree then shows no selection for it.
        for (int i = 1; i <= tree->nodes().count(); ++i) {
            Node* node = tree->nodes().item(i);
            if (node->key().mid(1) == selectMember) {
                tree->setSelectedItem(node);
                break;
            }
        }
    });
}

// Loads one level ahead. The children of the opened member are already in the tree, so their own
// children are added now, which lets each child show that it can be opened. With years, quarters
// and months, opening a year adds the months below its quarters.
void VmCalculationsCtrl::trvView_Expand(Node* node) {
    trap(site(this), "Private Sub trvView_Expand(ByVal Node As MSComctlLib.Node)", [&] {
        if (trvView->tag().toInt() != 1 || !shownDimension) return;
        const HierarchyRef h = shownDimension->hierarchyByName(shownHierName);
        const MemberRef m = h ? h->memberByName(node->key().mid(1)) : nullptr;
        if (!m) return;
        // Remembered before the test for loaded branches, so that a branch closed and opened again
        // is stored as open although nothing is loaded the second time.
        m->setExpanded(true);
        if (nodeExpanded(m)) return;
        Screen::setMousePointer(vbHourglass);
        // Paths are recorded, not nodes, so the entry matches what nodeExpanded asks for.
        expandedMembers.insert(m->fullPathI());
        Nodes& nodes = trvView->nodes();
        for (int i = 1; i <= m->childCount(); ++i) {
            const MemberRef child = m->childAt(i);
            bool stop = false;
            for (int j = 1; j <= child->childCount(); ++j) {
                const MemberRef grandchild = child->childAt(j);
                // A grandchild without a parent ends the loading of the whole branch, not just of
                // this child.
                if (!grandchild->parent()) {
                    stop = true;
                    break;
                }
                // A node that cannot be added (its key is there already, its parent node is not) is passed over.
                ignoreErrors([&] { nodes.add(nodeKey(child), tvwChild, nodeKey(grandchild), grandchild->caption()); });
            }
            if (stop) break;
        }
        Screen::setMousePointer(vbDefault);
    });
}

// Clears the open mark in the model, so the next drawing leaves the branch closed. The path stays
// in expandedMembers because the loaded nodes are still in the tree.
void VmCalculationsCtrl::trvView_Collapse(Node* node) {
    trap(site(this), "Private Sub trvView_Collapse(ByVal Node As MSComctlLib.Node)", [&] {
        if (trvView->tag().toInt() != 1) return;
        const HierarchyRef h = firstHierarchy(rowDimension());
        if (const MemberRef m = h ? h->memberByName(node->key().mid(1)) : nullptr) m->setExpanded(false);
    });
}

bool VmCalculationsCtrl::nodeExpanded(const MemberRef& m) const { return expandedMembers.contains(m->fullPathI()); }

// Reuses the member tree's control for a flat list of levels. The nodes get no key, so a click is
// resolved by the node's text.
void VmCalculationsCtrl::showLevelTree(const QString& selectLevel) {
    trap(site(this), "Private Sub showLevelTree(Optional selectLevel As String = \"\")", [&] {
        TreeView* tree = trvView;
        tree->setVisible(true);
        tree->nodes().clear();
        if (const HierarchyRef h = firstHierarchy(rowDimension())) {
            for (int i = 1; i <= h->levelCount(); ++i) {
                Node* node = tree->nodes().add(QString(), h->levelAt(i)->name());
                if (!selectLevel.isEmpty() && h->levelAt(i)->name() == selectLevel) tree->setSelectedItem(node);
            }
        }
        // Any tag other than 1 makes trvView_NodeClick read the node as a level, and makes the
        // expand and collapse handlers return at once.
        tree->setTag(QStringLiteral("0"));
    });
}

// Used beside the member tree when a set needs both choices. If the given level name is not in the
// list, nothing is selected.
void VmCalculationsCtrl::showLevelCombo(const QString& selectLevel) {
    trap(site(this), "Private Sub showLevelCombo(Optional selectLevel As String = \"\")", [&] {
        ComboBox* levels = cmbLevels;
        levels->setVisible(true);
        levels->clear();
        if (const HierarchyRef h = firstHierarchy(rowDimension()))
            for (int i = 1; i <= h->levelCount(); ++i) levels->addItem(h->levelAt(i)->name());
        if (selectLevel.isEmpty()) return;
        for (int i = 0; i < levels->listCount(); ++i)
            if (levels->list(i) == selectLevel) {
                levels->setListIndex(i);
                break;
            }
    });
}

void VmCalculationsCtrl::showMDX() {
    trap(site(this), "Private Sub showMDX()", [&] { edtMDX->setVisible(true); });
}

void VmCalculationsCtrl::trvView_NodeClick(Node* node) {
    trap(site(this), "Private Sub trvView_NodeClick(ByVal Node As MSComctlLib.Node)", [&] {
        const SubCubeItemRef item = rowItem();
        const HierarchyRef h = firstHierarchy(rowDimension());
        if (!item || !h) return;
        // The tag decides how the node is read: by the path in its key for a member, by its text
        // for a level. If the name leads to nothing in the first hierarchy, the item keeps what it
        // had.
        if (trvView->tag().toInt() == 1) {
            if (const MemberRef m = h->memberByName(node->key().mid(1))) item->setSubCubeMember(m);
        } else if (const LevelRef l = h->levelByName(node->text())) {
            item->setSubCubeLevel(l);
        }
        drawRules();
    });
}

void VmCalculationsCtrl::cmbLevels_Change() {
    trap(site(this), "Private Sub cmbLevels_Change()", [&] {
        const SubCubeItemRef item = rowItem();
        const HierarchyRef h = firstHierarchy(rowDimension());
        if (!item || !h) return;
        // Text that names no level of the first hierarchy leaves the stored level unchanged.
        if (const LevelRef l = h->levelByName(cmbLevels->text())) item->setSubCubeLevel(l);
        drawRules();
    });
}

void VmCalculationsCtrl::edtMDX_Change() {
    trap(site(this), "Private Sub edtMDX_Change()", [&] {
        // The text is stored as it is typed, so it may be incomplete for a while; it is checked
        // when the page is finished, in postProcessStep13.
        if (const SubCubeItemRef item = rowItem()) item->setSubCubeMDX(edtMDX->text());
    });
}

// Accepts the subcube in two passes. The first refuses on the first unreadable MDX set, and the
// second needs at least one dimension whose set is not all members. One dimension limited to a
// level is enough; if each is left at all members, the page is refused.
bool VmCalculationsCtrl::postProcessStep13() {
    return trapResult<bool>(site(this), "Private Function postProcessStep13() As Boolean", [&](bool& ok) {
        if (pEditCell && pEditCell->subCubeDefinition()) {
            // A typed member set the provider could not read would stop every build of the cube.
            for (const SubCubeItemRef& item : *pEditCell->subCubeDefinition()) {
                if (item->subCubeMemberSet() != CUSTOM_MDX_EXPRESSION) continue;
                const olap::MdxProblem problem = olap::findMdxProblem(item->subCubeMDX(), QStringLiteral("It"), true);
                // Position 0 means that no problem was found; any other value is passed on to the
                // message.
                if (problem.position == 0) continue;
                const DimensionRef d = item->subCubeDimension();
                refuse(msg::unreadableSet(d ? d->name() : QString(), problem.position, problem.message));
                calcDone = false;
                return;
            }
            for (const SubCubeItemRef& item : *pEditCell->subCubeDefinition()) {
                if (item->subCubeMemberSet() != ALL_MEMBERS) {
                    // The finished cell is handed on in doneCell together with calcDone; both
                    // refusals set calcDone to false instead.
                    calcDone = true;
                    doneCell = pEditCell;
                    ok = true;
                    return;
                }
            }
        }
        refuse(msg::allMembers());
        calcDone = false;
    });
}

}  // namespace vt::calculations
