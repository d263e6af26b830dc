// VmDimEditCtrl's interface: the dimension, hierarchy or level shown, the flags and borders, the
// selection read-back and the two call-backs of the member dialog.

#include "controls/VtDimEdit/vm_dim_edit_ctrl.h"

#include "controls/VtDimEdit/dim_edit_private.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "olap/k_metadata.h"

namespace vt::dimedit {
namespace {

// Carries the host's property writes and calls into the dimension editor and its results back.
// Whether the host hands over a dimension, a hierarchy or a level, the code works back to the
// owning dimension, refills the hierarchy combo and selects an entry there. theDimension and
// selectedHier together decide which hierarchy is shown, and shownHierarchy() resolves them for
// member lookup and selection read-back. Objects arrive as Variants, where anything but a real
// object becomes null, and leave through asVariant. Larger setters run inside trap under the
// signature of the property or method they serve.
template <class T>
std::shared_ptr<T> objectIn(const Variant& v) {
    return v.isObject() && !v.isNothing() ? v.objectAs<T>() : nullptr;
}

// Turns a null pointer into Nothing, so the host can test for a missing object instead of
// receiving a Variant around a null one.
template <class T>
Variant asVariant(const std::shared_ptr<T>& o) {
    return o ? Variant(o) : Variant::nothing();
}

}  // namespace

VmDimEditCtrl::~VmDimEditCtrl() = default;

// ----- small shared helpers -----

QString VmDimEditCtrl::nodeKey(const MemberRef& m) { return QStringLiteral("K") + m->fullPathI(); }

// Keeps the depth within the pictures 1 to 12: depth 0 gives 1, depth 5 gives 5 and depth 15 gives
// 12.
int VmDimEditCtrl::picture(int depth) { return depth < 1 ? 1 : depth > 12 ? 12 : depth; }

// Looks the hierarchy up anew on every call, so a stale selectedHier does no harm while
// theDimension is null. Callers must be ready for null.
HierarchyRef VmDimEditCtrl::shownHierarchy() const {
    return theDimension ? theDimension->hierarchyByName(selectedHier) : nullptr;
}

MemberRef VmDimEditCtrl::memberOf(const ui::Node* node) const {
    if (!node || node->key().isEmpty()) return nullptr;
    const HierarchyRef h = shownHierarchy();
    // Cutting the first character turns K[Geography].[France] into the path [Geography].[France].
    // The key is the only link from node to member, so after a rename or move the node needs its
    // new key or the lookup goes by the old path.
    return h ? h->memberByName(node->key().mid(1)) : nullptr;
}

// ----- public variables -----

Variant VmDimEditCtrl::pSelectedMemberValue() const { return asVariant(p_selectedMember); }
// Sets the variable alone. The tree selection does not move, in contrast to
// setSelectedMemberValue, which goes through setSelectedMember.
void VmDimEditCtrl::setPSelectedMemberValue(const Variant& v) { p_selectedMember = objectIn<Member>(v); }

// ----- the dimension, hierarchy or level shown -----

Variant VmDimEditCtrl::dimensionValue() const { return asVariant(theDimension); }
void VmDimEditCtrl::setDimensionValue(const Variant& v) { setDimension(objectIn<Dimension>(v)); }

// Hierarchies count from 1 and combo entries from 0, so hierarchy 1 becomes entry 0. It only
// appends and uses theDimension unchecked: callers clear the combo and rule out null first.
void VmDimEditCtrl::fillHierarchies() {
    for (int i = 1; i <= theDimension->hierarchyCount(); ++i) cmbHierarchies->addItem(theDimension->hierarchyAt(i)->name());
}

void VmDimEditCtrl::setDimension(const DimensionRef& aDim) {
    trap(ctrlSite(this), "Public Property Set Dimension(ByVal aDim As Dimension)", [&] {
        cmbHierarchies->clear();
        // Assigned before an entry is chosen in the combo, so that whatever reacts to the choice
        // already finds the new dimension.
        theDimension = aDim;
        if (!aDim) {
            trvMembers->nodes().clear();
        } else {
            fillHierarchies();
            if (cmbHierarchies->listCount() >= 1) {
                cmbHierarchies->setListIndex(0);
            } else {
                // A dimension without hierarchies shows no members, not those shown before.
                selectedHier.clear();
                trvMembers->nodes().clear();
            }
        }
        // Drops the tree's selected node and highlight. It leaves p_selectedMember alone, which is
        // why the code below assigns that variable itself.
        setSelectedMember(nullptr);
        if (aDim) {
            // Finds the first member of the top level. Each step checks the count before it asks
            // for item 1, so a dimension without hierarchies, levels or members ends with first
            // being null.
            const HierarchyRef h = aDim->hierarchyCount() >= 1 ? aDim->hierarchyAt(1) : nullptr;
            const LevelRef top = h && h->levelCount() >= 1 ? h->levelAt(1) : nullptr;
            const MemberRef first = top && top->memberCount() >= 1 ? top->memberAt(1) : nullptr;
            if (first) {
                // Stored before the event is raised, so a host that reads selectedMember in its
                // handler gets the new member.
                p_selectedMember = first;
                emit selectedMember(Variant(first));
                // The model has a member here, but the tree is asked separately, since item 1
                // exists only if something was drawn.
                if (trvMembers->nodes().count() >= 1) trvMembers->setSelectedItem(trvMembers->nodes().item(1));
                setShowZoom(true);
                updateMoveButtons();
                // Leaves only the lambda given to trap; the buttons have been updated just above.
                return;
            }
            p_selectedMember = nullptr;
        }
        updateMoveButtons();
    });
}

void VmDimEditCtrl::setHierarchyValue(const Variant& v) { setHierarchy(objectIn<Hierarchy>(v)); }

// Shows the dimension that owns the hierarchy: the combo lists all of its hierarchies and the one
// with the given name is chosen.
void VmDimEditCtrl::setHierarchy(const HierarchyRef& aHier) {
    trap(ctrlSite(this), "Public Property Set hierarchy(ByVal aHier As Hierarchy)", [&] {
        cmbHierarchies->clear();
        theDimension = aHier ? aHier->Dimension() : nullptr;
        if (!theDimension) return;
        fillHierarchies();
        if (cmbHierarchies->listCount() == 0) {
            selectedHier.clear();
            return;
        }
        bool matched = false;
        // The loop runs to the end, so among entries of equal name the last one stays chosen.
        for (int i = 0; i < cmbHierarchies->listCount(); ++i)
            if (cmbHierarchies->list(i) == aHier->name()) {
                cmbHierarchies->setListIndex(i);
                matched = true;
            }
        if (!matched) selectedHier = cmbHierarchies->list(0);
    });
}

void VmDimEditCtrl::setLevelValue(const Variant& v) { setLevel(objectIn<level>(v)); }

void VmDimEditCtrl::setLevel(const LevelRef& aLev) {
    trap(ctrlSite(this), "Public Property Set level(ByVal aLev As level)", [&] {
        cmbHierarchies->clear();
        // Climbs from level to hierarchy to dimension and passes null on at each step, so a null
        // level and a level without an owner both end at the return below.
        const HierarchyRef h = aLev ? aLev->Hierarchy() : nullptr;
        theDimension = h ? h->Dimension() : nullptr;
        if (!theDimension) return;
        fillHierarchies();
        if (cmbHierarchies->listCount() >= 1) cmbHierarchies->setListIndex(0);
    });
}

Variant VmDimEditCtrl::selectedhierarchy() {
    return trapResult<Variant>(ctrlSite(this), "Public Function selectedhierarchy() As Hierarchy", [&](Variant& result) {
        // Nothing is the answer unless a hierarchy is found: it stands when no dimension is shown
        // or the dimension has no hierarchies.
        result = Variant::nothing();
        if (!theDimension) return;
        HierarchyRef h = theDimension->hierarchyByName(selectedHier);
        // When no hierarchy has the remembered name, the first one is returned in its place.
        if (!h && theDimension->hierarchyCount() >= 1) h = theDimension->hierarchyAt(1);
        result = asVariant(h);
    });
}

// ----- flags -----

void VmDimEditCtrl::setEnabledValue(bool v) {
    trap(ctrlSite(this), "Public Property Let enabled(ByVal aValue As Boolean)", [&] {
        isEnabled = v;
        fraDimDisplay->setEnabled(v);
        Toolbar->setEnabled(v);
        cmbHierarchies->setEnabled(v);
        trvMembers->setEnabled(v);
        prg1->setEnabled(v);
        stbInfo->setEnabled(v);
    });
}

bool VmDimEditCtrl::hideCalculations() const { return !mnuMCalculationRules->visible(); }
void VmDimEditCtrl::setHideCalculations(bool v) { mnuMCalculationRules->setEnabled(!v); }
bool VmDimEditCtrl::hideAttributes() const { return !mnuMemberDefineAttr->visible(); }
void VmDimEditCtrl::setHideAttributes(bool v) { mnuMemberDefineAttr->setEnabled(!v); }

void VmDimEditCtrl::setReadOnly(bool v) {
    trap(ctrlSite(this), "Public Property Let readOnly(ByVal aValue As Boolean)", [&] {
        isReadOnly = v;
        Toolbar->setVisible(!v);
        // Mode 1 is automatic OLE dragging, the state oleDragAutomatic reports. A read-only tree
        // can thus still be a drag source, while an editable one stays in mode 0.
        trvMembers->setOleDragMode(v ? 1 : 0);
    });
}

// No flag of its own is kept: the check boxes of the tree in use are the state, so the answer can
// change when TreeType does.
bool VmDimEditCtrl::selectionMode() const { return treeInUse()->checkboxes(); }

void VmDimEditCtrl::setSelectionMode(bool v) {
    trap(ctrlSite(this), "Public Property Let selectionMode(ByVal aValue As Boolean)", [&] {
        ui::TreeView* t = treeInUse();
        t->setCheckboxes(v);
        // Ticking and automatic dragging exclude each other here. setReadOnly and
        // setOLEDragModeValue write the same property of the member tree, so whichever of the
        // three is called last decides.
        t->setOleDragMode(v ? 0 : 1);
    });
}

bool VmDimEditCtrl::oleDragAutomatic() const { return trvMembers->oleDragMode() == 1; }
void VmDimEditCtrl::setOLEDragModeValue(bool v) { trvMembers->setOleDragMode(v ? 1 : 0); }

void VmDimEditCtrl::setShowZoom(bool v) {
    zoomShown = v;
    Toolbar->button(QStringLiteral("ZOOM"))->setVisible(v);
}

void VmDimEditCtrl::setShowLevels(bool v) {
    levelsFlag = v;
    Toolbar->button(QStringLiteral("LEVEL"))->setVisible(v);
}

void VmDimEditCtrl::setEnableLevels(bool v) {
    levelsFlag = v;
    Toolbar->button(QStringLiteral("LEVEL"))->setEnabled(v);
}

void VmDimEditCtrl::setTreeType(short aType) {
    trap(ctrlSite(this), "Public Property Let TreeType(ByVal aType As eTreeType)", [&] {
        treeType = aType;
        // Each tree is visible for exactly one type, so the two are never shown together; a value
        // that is neither type hides both.
        trvMembers->setVisible(aType == TREE_VANTREL);
        trvKMembers->setVisible(aType == TREE_PROCLARITY);
        // A new collection is made instead of emptying the old one, so a collection object handed
        // out earlier keeps its members.
        kCheckedMembers = std::make_shared<CollectionObject>();
    });
}

// ----- selection read-back -----

Variant VmDimEditCtrl::selectedMemberValue() const { return asVariant(p_selectedMember); }
void VmDimEditCtrl::setSelectedMemberValue(const Variant& v) { setSelectedMember(objectIn<Member>(v)); }

// Builds the collection afresh on each call from the members' flags and not from the nodes, so
// selected members that were never drawn are included. It is created outside trap, so the caller
// gets a collection, possibly an empty one, even when there is no dimension.
CollectionRef VmDimEditCtrl::selectedMembers() {
    auto result = std::make_shared<CollectionObject>();
    trap(ctrlSite(this), "Public Property Get selectedMembers() As Collection", [&] {
        // Without a dimension shown nothing is selected.
        const HierarchyRef h = shownHierarchy();
        if (!h) return;
        // Each entry is stored under its node key, so a caller can find a member in the collection
        // by the key of its node.
        for (const MemberRef& m : h->members())
            if (m->selected()) result->items.add(Variant(m), nodeKey(m));
    });
    return result;
}

Variant VmDimEditCtrl::selectedMembersValue() { return Variant(selectedMembers()); }

Variant VmDimEditCtrl::kSelectedMembersValue() const { return asVariant(kCheckedMembers); }

// ----- the member dialog's call-backs -----

void VmDimEditCtrl::addMember(const Variant&) {
    // Goes the same way as a click on the Add Member menu entry, as newMember does.
    trap(ctrlSite(this), "Public Sub addMember(ByVal aMem As Member)", [&] { mnuAddMember_Click(); });
}

void VmDimEditCtrl::newMember() {
    trap(ctrlSite(this), "Public Sub newMember()", [&] { mnuAddMember_Click(); });
}

void VmDimEditCtrl::aMemberAdded(const Variant& theMember) {
    // Only passes the news on to the host as an event; neither model nor tree is changed here.
    trap(ctrlSite(this), "Public Sub aMemberAdded(ByVal theMember As Member)", [&] { emit memberAdded(theMember); });
}

void VmDimEditCtrl::aMemberRenamed(const QString& oldName, const Variant& newMember) {
    trap(ctrlSite(this), "Public Sub aMemberRenamed(ByVal oldName As String, ByVal newMember As Member)",
         [&] { emit memberRenamed(oldName, newMember); });
}

// ----- lifecycle -----

void VmDimEditCtrl::UserControl_Initialize() {
    trvMembers->setOleDragMode(0);
    isFreeForm = false;
    setEnabledValue(true);
    setShowZoom(true);
    setShowLevels(true);
    setEnableLevels(false);
    // Assigned directly and not through setTreeType, so the visibility of the trees and the store
    // selection are not touched at this point.
    treeType = TREE_VANTREL;
}

void VmDimEditCtrl::UserControl_InitProperties() {
    setShowBottomBorder(true);
    setShowTopBorder(true);
}

void VmDimEditCtrl::UserControl_Terminate() {
    // Releases the store dimension and forgets the remembered nodes. kExpandedNodes holds plain
    // pointers that do not keep nodes alive, so they must not be used once the trees are gone.
    theKDimension.reset();
    kExpandedNodes.clear();
}

}  // namespace vt::dimedit
