// The store tree: a dimension of the OLAP store library shown one level ahead of what is open,
// deeper members loaded through the members' children sets when a node opens, ticks kept in
// kCheckedMembers under the members' store node keys.

#include "controls/VtDimEdit/dim_edit_private.h"
#include "controls/VtDimEdit/vm_dim_edit_ctrl.h"

#include "olap/k_metadata.h"

#include <optional>

namespace vt::dimedit {
namespace {

// getNodeKey joins with this text and parseKey splits on it, so a change here changes both sides
// together.
const QString kSeparator = QStringLiteral("#?@%");

// A null pointer comes out as Nothing, so callers that test isNothing need no second check for an
// empty object.
template <class T>
Variant asVariant(const std::shared_ptr<T>& o) {
    return o ? Variant(o) : Variant::nothing();
}

// The parts of a store node key: hierarchy, level, then the names from the top member down.
struct KeyParts {
    QString hierarchy, level;
    QStringList path;
};

// Reverses getNodeKey: KGeography#?@%City#?@%France#?@%Paris gives hierarchy Geography, level City
// and the path France, Paris. Text without the leading K, or with fewer than three parts, gives
// nullopt, so a parsed path has at least one entry.
std::optional<KeyParts> parseKey(const QString& aKey) {
    const QStringList parts = aKey.mid(1).split(kSeparator);
    if (!aKey.startsWith(QLatin1Char('K')) || parts.size() < 3) return std::nullopt;
    return KeyParts{parts[0], parts[1], parts.mid(2)};
}

}  // namespace

// Climbs from the member to the top, putting each parent's name in front. aMem must not be null. A
// missing hierarchy or level leaves an empty part, which keeps the path starting at the third
// position for parseKey.
QString VmDimEditCtrl::getNodeKey(const olap::KMemberRef& aMem) const {
    QStringList names;
    for (olap::KMemberRef m = aMem; m; m = m->parent()) names.prepend(m->name());
    const olap::KHierarchyRef h = aMem->hierarchy();
    const olap::KLevelRef l = aMem->level();
    return QStringLiteral("K") + (h ? h->name() : QString()) + kSeparator + (l ? l->name() : QString()) + kSeparator +
           names.join(kSeparator);
}

// Walks down by name from the first level's members. The key's level part plays no role in the
// search. A name that isn't found at some step ends the walk with nullptr.
olap::KMemberRef VmDimEditCtrl::getMemberFromKey(const QString& aKey) const {
    const auto parts = parseKey(aKey);
    if (!parts || !theKDimension) return nullptr;
    const olap::KHierarchyRef h = theKDimension->hierarchy(parts->hierarchy);
    if (!h || h->levels().count() == 0) return nullptr;
    olap::KMemberRef m = h->levels().item(0)->members()->item(parts->path.value(0));
    // Starts at 1 because path entry 0 was already looked up among the top members.
    for (int i = 1; m && i < parts->path.size(); ++i) m = m->children()->item(parts->path[i]);
    return m;
}

// Looks up the last name alone, without comparing ancestors, so aMemSet must already be the set of
// siblings the key belongs to.
olap::KMemberRef VmDimEditCtrl::getMemberFromMemberSet(const QString& aKey, const olap::KMemberSetRef& aMemSet) const {
    const auto parts = parseKey(aKey);
    if (!parts || !aMemSet || parts->path.isEmpty()) return nullptr;
    return aMemSet->item(parts->path.last());
}

// A collection not yet created counts as nothing ticked, which lets removeKChecked dereference it
// after this test.
bool VmDimEditCtrl::KmemExists(const QString& aKey) const { return kCheckedMembers && kCheckedMembers->items.contains(aKey); }

// Nodes are known by address. The set has to be emptied whenever the nodes are, or a new node at a
// reused address would pass as already loaded.
bool VmDimEditCtrl::KNodeIsExpanded(ui::Node* aNode) const { return kExpandedNodes.contains(aNode); }

void VmDimEditCtrl::addKChecked(const olap::KMemberRef& m) {
    if (!kCheckedMembers) kCheckedMembers = std::make_shared<CollectionObject>();
    const QString key = getNodeKey(m);
    if (!KmemExists(key)) kCheckedMembers->items.add(Variant(m), key);
}

void VmDimEditCtrl::removeKChecked(const olap::KMemberRef& m) {
    const QString key = getNodeKey(m);
    if (KmemExists(key)) kCheckedMembers->items.remove(key);
}

// ----- the store dimension -----

Variant VmDimEditCtrl::kDimensionValue() const { return asVariant(theKDimension); }

void VmDimEditCtrl::setKDimensionValue(const Variant& v) {
    setKDimension(v.isObject() && !v.isNothing() ? v.objectAs<olap::KDimension>() : nullptr);
}

// Without a dimension the tree is emptied here; otherwise the hierarchy list is refilled and its
// first entry chosen. The selected member is dropped in both cases, since it came from the earlier
// dimension.
void VmDimEditCtrl::setKDimension(const olap::KDimensionRef& aDim) {
    trap(ctrlSite(this), "Public Property Set K_Dimension(ByVal aDim As KDimension)", [&] {
        cmbHierarchies->clear();
        kExpandedNodes.clear();
        theKDimension = aDim;
        if (!aDim) {
            trvKMembers->nodes().clear();
        } else {
            const auto hierarchies = aDim->hierarchies();
            // The list holds captions, not names, and drawKTree finds the hierarchy again by
            // comparing captions.
            for (int i = 0; i < hierarchies.count(); ++i) cmbHierarchies->addItem(hierarchies.item(i)->caption());
            if (cmbHierarchies->listCount() >= 1) cmbHierarchies->setListIndex(0);
        }
        theKSelectedMember.reset();
    });
}

Variant VmDimEditCtrl::kSelectedMemberValue() const { return asVariant(theKSelectedMember); }

void VmDimEditCtrl::setKSelectedMemberValue(const Variant& v) {
    theKSelectedMember = v.isObject() && !v.isNothing() ? v.objectAs<olap::KMember>() : nullptr;
}

// ----- drawing and expansion -----

ui::Node* VmDimEditCtrl::addKNode(ui::Node* parent, const olap::KMemberRef& m) {
    const QString key = getNodeKey(m);
    ui::Nodes& nodes = trvKMembers->nodes();
    // A node already drawn under this key is reused, so loading the same member twice adds no
    // duplicate.
    ui::Node* n = nodes.find(key);
    if (!n) {
        const int image = picture(m->levelDepth() + 1);
        n = nodes.add(parent, parent ? ui::tvwChild : ui::tvwLast, key, m->caption(), image, image);
    }
    // The tick is taken from kCheckedMembers for new and reused nodes alike, so ticks outlast a
    // redraw.
    n->setChecked(KmemExists(key));
    return n;
}

// Rebuilds the tree from nothing with two levels: the top members and their children. The early
// returns come after the clearing, so no hierarchy or no levels leaves an empty tree.
void VmDimEditCtrl::drawKTree() {
    trap(ctrlSite(this), "Private Sub drawKTree(memToSel As String)", [&] {
        WaitPointer wait;
        RedrawLock lock(trvKMembers->hWnd());
        selectedHier = cmbHierarchies->text();
        trvKMembers->nodes().clear();
        kExpandedNodes.clear();
        lblDimName->setCaption(theKDimension ? theKDimension->caption() : QString());
        if (selectedHier.isEmpty() || !theKDimension) return;
        const auto hierarchies = theKDimension->hierarchies();
        olap::KHierarchyRef h;
        // The loop stops at the first match, so of two hierarchies with the same caption the
        // earlier one is drawn.
        for (int i = 0; i < hierarchies.count() && !h; ++i)
            if (hierarchies.item(i)->caption() == selectedHier) h = hierarchies.item(i);
        if (!h || h->levels().count() == 0) return;
        const olap::KMemberSetRef top = h->levels().item(0)->members();
        for (const olap::KMemberRef& m : top->members()) {
            ui::Node* n = addKNode(nullptr, m);
            // Children are drawn at once so that a closed top node already shows it can be opened;
            // their own children wait for trvKMembers_Expand.
            const olap::KMemberSetRef children = m->children();
            for (const olap::KMemberRef& c : children->members())
                if (c) addKNode(n, c);
        }
    });
}

// Loads one level below the children that are already drawn. Opening France, with Paris and Lyon
// in place, adds the stores under Paris, so Paris can be opened in turn.
void VmDimEditCtrl::trvKMembers_Expand(ui::Node* Node) {
    trap(ctrlSite(this), "Private Sub trvKMembers_Expand(ByVal Node As MSComctlLib.Node)", [&] {
        if (KNodeIsExpanded(Node)) return;
        RedrawLock lock(trvKMembers->hWnd());
        WaitPointer wait;
        olap::KMemberSetRef siblings;
        bool fetched = false;
        for (ui::Node* c : std::vector<ui::Node*>(Node->childNodes())) {
            if (c->children() > 0) continue;
            // Children of one node are siblings, so a single walk from the top serves them all.
            // The flag is separate from the set so that a failed lookup isn't repeated for each
            // child.
            if (!fetched) {
                const olap::KMemberRef first = getMemberFromKey(c->key());
                siblings = first ? first->siblings() : nullptr;
                fetched = true;
            }
            const olap::KMemberRef m = getMemberFromMemberSet(c->key(), siblings);
            if (!m) continue;
            const olap::KMemberSetRef children = m->children();
            for (const olap::KMemberRef& g : children->members())
                if (g) addKNode(c, g);
        }
        // Marked last, so an exception during loading leaves the node unmarked and the next
        // opening tries again.
        kExpandedNodes.insert(Node);
    });
}

// ----- ticks -----

void VmDimEditCtrl::trvKMembers_NodeCheck(ui::Node* Node) {
    trap(ctrlSite(this), "Private Sub trvKMembers_NodeCheck(ByVal Node As MSComctlLib.Node)", [&] {
        // Outside parent select mode a tick changes nothing in kCheckedMembers. Within it, ticking
        // spreads up to the ancestors and unticking spreads down to the descendants.
        if (!parentSelectMode_) return;
        if (!kCheckedMembers) kCheckedMembers = std::make_shared<CollectionObject>();
        if (Node->checked()) {
            if (!KmemExists(Node->key()))
                if (const olap::KMemberRef m = getMemberFromKey(Node->key())) kCheckedMembers->items.add(Variant(m), Node->key());
            for (ui::Node* p = Node->parent(); p; p = p->parent()) {
                p->setChecked(true);
                // The call for each ancestor climbs again from there; the KmemExists test above
                // keeps such repeats from adding a member twice.
                trvKMembers_NodeCheck(p);
            }
        } else {
            checkKDescendents(Node, false);
            if (KmemExists(Node->key())) kCheckedMembers->items.remove(Node->key());
        }
    });
}

// Works on drawn nodes only. The handler is called directly after each change of tick, which
// brings kCheckedMembers into line with it.
void VmDimEditCtrl::checkKDescendents(ui::Node* aNode, bool check) {
    for (ui::Node* c : std::vector<ui::Node*>(aNode->childNodes())) {
        c->setChecked(check);
        trvKMembers_NodeCheck(c);
        checkKDescendents(c, check);
    }
}

// Walks the store's members rather than the nodes, so it also reaches members not drawn yet. It
// leaves aKMem itself and the ticks of drawn nodes alone; addKNode picks up the new state when it
// next handles a member.
void VmDimEditCtrl::getKDescendants(const olap::KMemberRef& aKMem, bool check) {
    const olap::KMemberSetRef children = aKMem->children();
    for (const olap::KMemberRef& c : children->members()) {
        if (!c) continue;
        check ? addKChecked(c) : removeKChecked(c);
        getKDescendants(c, check);
    }
}

// ----- the mouse -----

void VmDimEditCtrl::trvKMembers_MouseDown(int16_t Button, int16_t, float x, float y) {
    trap(ctrlSite(this), "Private Sub trvKMembers_MouseDown(Button As Integer, Shift As Integer, x As Single, y As Single)", [&] {
        ui::Node* n = trvKMembers->hitTest(x, y);
        trvKMembers->setSelectedItem(n);
        trvKMembers->setDropHighlight(n);
        // The test for a dimension also protects the dimensionType call that picks the menu.
        if (Button == ui::vbRightButton && trvKMembers->checkboxes() && theKDimension)
            form()->popupMenu(theKDimension->dimensionType() == 2 ? mnuMeasuresSelection.get() : mnuSelection.get());
    });
}

}  // namespace vt::dimedit
