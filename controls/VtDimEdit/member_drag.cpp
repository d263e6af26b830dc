// The member tree's mouse: selection and popups on a press, drags (manual inside the editor, OLE
// out of a read-only one), drop highlighting and scrolling while dragging, drops that move a
// member under another one or to the top, and the up and down moves among siblings.

#include "controls/VtDimEdit/dim_edit_private.h"
#include "controls/VtDimEdit/vm_dim_edit_ctrl.h"

#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "runtime/clock.h"
#include "runtime/error.h"

#include <QSet>
#include <cmath>

namespace vt::dimedit {
namespace {

constexpr float kDragSquare = 75;   // twips the pointer may move before a drag starts
constexpr float kScrollEdge = 300;  // twips from an edge where dragging scrolls
constexpr int32_t kCopyEffect = 1;

}  // namespace

void VmDimEditCtrl::clearPendingDrag() {
    dragArmed = false;
    // trvMembers_MouseMove reads zero here as no press pending, so both fields are cleared
    // together.
    dragStartX = 0;
}

// ----- moves among siblings -----

void VmDimEditCtrl::moveDown() { moveMember(true); }
void VmDimEditCtrl::moveUp() { moveMember(false); }

// Moves the selected node one place among its siblings by removing it and adding it again beside
// its neighbour, then rebuilds the nodes below it from the model. Expansion is restored from the
// members' own flags, and the model's sibling position is changed to match.
void VmDimEditCtrl::moveMember(bool down) {
    trap(ctrlSite(this), down ? "Private Sub moveDown()" : "Private Sub moveUp()", [&] {
        RedrawLock lock(trvMembers->hWnd());
        ui::Node* N = trvMembers->selectedItem();
        if (!N) return;
        // The first sibling has no previous node and the last has no next one, so a move past
        // either end does nothing.
        ui::Node* S = down ? N->next() : N->previous();
        if (!S) return;
        const MemberRef M = memberOf(N);
        if (!M) return;
        // Keys, text and images are copied out now because removing N takes its subtree with it,
        // and these pointers must not be used afterwards.
        std::vector<ui::Node*> collected{N};
        getNodeDescendants(N, collected);
        QStringList keys;
        for (ui::Node* n : collected) keys << n->key();
        const QString key = N->key(), text = N->text();
        const int image = N->image(), selectedImage = N->selectedImage();
        ui::Nodes& nodes = trvMembers->nodes();
        nodes.remove(N);
        N = nodes.add(S, down ? ui::tvwNext : ui::tvwPrevious, key, text, image, selectedImage);
        N->setChecked(M->selected());
        // The children come from the model, not from the removed nodes.
        for (const MemberRef& c : M->children()) addMemberNode(N, c);
        // The old entries of the subtree are dropped from expandedMembers; what opens again below
        // depends on each member's expanded flag.
        for (const QString& k : keys)
            if (expandedMembers.contains(k)) expandedMembers.remove(k);
        // Depth first, so a node whose ancestors open again is back before its turn; a node
        // below a closed ancestor has not come back and is passed over.
        for (const QString& k : keys) {
            ui::Node* n = nodes.find(k);
            const MemberRef m = n ? memberOf(n) : nullptr;
            if (m && m->expanded()) n->setExpanded(true);
        }
        trvMembers->setSelectedItem(N);
        trvMembers->setDropHighlight(N);
        // A member at position 3 goes to 4 when moved down and to 2 when moved up.
        M->setSiblingPosition(M->siblingPosition() + (down ? 1 : -1));
        N->ensureVisible();
        updateMoveButtons();
    });
}

// ----- a press, a move, a release -----

void VmDimEditCtrl::trvMembers_MouseDown(int16_t Button, int16_t Shift, float x, float y) {
    trap(ctrlSite(this), "Private Sub trvMembers_MouseDown(Button As Integer, Shift As Integer, x As Single, y As Single)", [&] {
        tmrScroll->setEnabled(false);
        ui::Node* H = trvMembers->hitTest(x, y);
        if (!theDimension) {
            ui::MsgBox(QStringLiteral("Please, first define or select an item in the Cube window"), kWarningStyle, kErrorTitle);
            return;
        }
        const MemberRef M = memberOf(H);
        if (H && M) {
            emit selectedMember(Variant(M));
            p_selectedMember = M;
        }
        // A counted reference is kept because doEvents below can run other handlers that remove
        // the node; that is why removed() is tested before each use that follows.
        dragNode = H ? trvMembers->nodes().ref(H) : nullptr;
        lastMouseButton = Button;
        clearPendingDrag();
        doEvents();
        // The destructor restores the pointer on every way out of the handler, including an
        // exception.
        struct RestorePointer {
            ~RestorePointer() { ui::Screen::setMousePointer(ui::vbDefault); }
        } restore;
        if (Button == ui::vbLeftButton) {
            ui::Screen::setMousePointer(ui::vbHourglass);
            if (dragNode && !dragNode->removed()) {
                dragArmed = true;
                dragStartX = x;
                dragStartY = y;
                trvMembers->setSelectedItem(dragNode.get());
                trvMembers->setDropHighlight(dragNode.get());
                const MemberRef m = memberOf(dragNode.get());
                std::vector<MemberRef> descendants;
                getDescendants(m, descendants);
                QSet<QString> levelNames;
                for (const MemberRef& d : descendants)
                    if (const LevelRef l = d->level()) levelNames.insert(l->name());
                // Counts the levels the dragged subtree takes up: one for the member plus one per
                // distinct level name among its descendants. Descendants on Quarter and Month give
                // 1 + 2 = 3. The drag and drop handlers add the target's depth to this to see
                // whether the subtree fits.
                dragDepth = 1 + static_cast<int>(levelNames.size());
                currentMember = m;
                updateMoveButtons();
            }
        } else if (Button == ui::vbRightButton) {
            // A right press on empty space clears the selection, yet the popup chosen below can
            // still appear.
            if (!dragNode || dragNode->removed()) {
                trvMembers->setDropHighlight(nullptr);
                trvMembers->setSelectedItem(nullptr);
            } else {
                dragArmed = true;
                dragStartX = x;
                dragStartY = y;
                trvMembers->setSelectedItem(dragNode.get());
                trvMembers->setDropHighlight(dragNode.get());
                if (M) {
                    // This shared target is what frmCalculations reads on activation to hand its
                    // wizard a member and a cube.
                    popupTarget().popupMember = M;
                    const DimensionRef d = M->Dimension();
                    popupTarget().popupCube = d ? d->Cube() : nullptr;
                }
            }
            ui::Menu* popup = nullptr;
            // Selection mode takes precedence, then free form. A read-only editor that is in
            // neither gets no popup.
            if (selectionMode())
                popup = theDimension->dimensionType() == DIMENSION_TYPE_MEASURES ? mnuMeasuresSelection.get() : mnuSelection.get();
            else if (isFreeForm)
                popup = mnuMemberSFree;
            else if (!isReadOnly)
                popup = mnuMemberS;
            if (popup) form()->popupMenu(popup);
        }
    });
}

void VmDimEditCtrl::trvMembers_MouseMove(int16_t Button, int16_t Shift, float x, float y) {
    trap(ctrlSite(this), "Private Sub trvMembers_MouseMove(Button As Integer, Shift As Integer, x As Single, y As Single)", [&] {
        tmrScroll->setEnabled(false);
        // The information follows the pointer on every move, whether or not a button was pressed
        // first.
        updateInfo(trvMembers->hitTest(x, y));
        if (dragStartX == 0) return;
        // A press is pending but no button is down, so its release was not handled here; the
        // pending drag is dropped.
        if (Button == 0) {
            clearPendingDrag();
            trvMembers->drag(ui::vbCancel);
            return;
        }
        if (!dragArmed) trvMembers->drag(ui::vbCancel);
        // The bounds count as inside: after a press at x = 1000, 1075 starts nothing and 1076
        // starts a drag. Leaving the square on one axis is enough.
        const bool inside = std::fabs(x - dragStartX) <= kDragSquare && std::fabs(y - dragStartY) <= kDragSquare;
        if (!inside && dragArmed) {
            // Cleared before the drag begins, so one press starts at most one drag.
            clearPendingDrag();
            if (isReadOnly)
                trvMembers->oleDrag();
            else
                trvMembers->drag(ui::vbBeginDrag);
        }
    });
}

void VmDimEditCtrl::trvMembers_MouseUp(int16_t, int16_t, float, float) {
    tmrScroll->setEnabled(false);
    clearPendingDrag();
}

// With copy as the sole allowed effect, an OLE drop target cannot ask for a move that would take
// the member out of this tree.
void VmDimEditCtrl::trvMembers_OLEStartDrag(Variant&, int32_t& AllowedEffects) { AllowedEffects = kCopyEffect; }

// ----- dragging over the tree -----

void VmDimEditCtrl::trvMembers_DragOver(ui::Control*, float x, float y, int16_t) {
    trap(ctrlSite(this), "Private Sub trvMembers_DragOver(Source As Control, x As Single, y As Single, State As Integer)", [&] {
        if (!dragNode || !theDimension || theDimension->dimensionType() == DIMENSION_TYPE_MEASURES) return;
        // Scrolling stops on each drag event and starts again below only if the pointer is still
        // near an edge.
        tmrScroll->setEnabled(false);
        ui::Node* T = trvMembers->hitTest(x, y);
        if (!T) {
            trvMembers->setDropHighlight(nullptr);
            return;
        }
        const MemberRef TM = memberOf(T);
        const HierarchyRef h = shownHierarchy();
        // A subtree two levels deep over a target at depth 3 needs 2 + 3 = 5 levels, too many for
        // a hierarchy with 4. A parent-child dimension still highlights such a target, as
        // trvMembers_DragDrop accepts it.
        const bool tooDeep = TM && h && TM->level() && dragDepth + TM->level()->depth() > h->levelCount();
        trvMembers->setDropHighlight(tooDeep && !theDimension->isParentChild() ? nullptr : T);
        if (y < kScrollEdge) {
            scrollUp = true;
            tmrScroll->setEnabled(true);
        }
        // In a tree 3000 twips high this holds for y above 2700. In one so low that both edge
        // zones overlap, this later test wins and the tree scrolls down.
        if (trvMembers->height() < y + kScrollEdge) {
            scrollUp = false;
            tmrScroll->setEnabled(true);
        }
    });
}

void VmDimEditCtrl::tmrScroll_Timer() {
    // Each tick scrolls one line in the direction last set by trvMembers_DragOver and goes on
    // until a mouse or drag handler stops the timer.
    ui::SendMessageA(trvMembers->hWnd(), ui::WM_VSCROLL, scrollUp ? ui::SB_LINEUP : ui::SB_LINEDOWN, 0);
}

// ----- dropping -----

bool VmDimEditCtrl::okToDrop(const MemberRef& sourceMember, const MemberRef& targetMember) {
    MemberCollection descendants;
    // The hierarchy is reached through the source's level, so the source must be filed on one.
    sourceMember->level()->Hierarchy()->getDescendants(sourceMember, descendants);
    // Members are matched by full path. A drop onto the dragged node itself is turned away
    // earlier, by key, in trvMembers_DragDrop.
    const QString target = targetMember->fullPathI();
    for (const MemberRef& d : descendants)
        if (d->fullPathI() == target) {
            ui::MsgBox(QStringLiteral("You cannot drop this member here, it would introduce a cycle"), kWarningStyle, kErrorTitle);
            return false;
        }
    return true;
}

QString VmDimEditCtrl::nameClash(const MemberRef& sourceMember, const MemberRef& newParent) const {
    const HierarchyRef h = shownHierarchy();
    const QString base = newParent ? newParent->fullPathI() : QStringLiteral("[") + h->name() + QStringLiteral("]");
    // A source named Paris and a parent with the path [Geo].[France] look up
    // [Geo].[France].[Paris]. Finding the source itself, as when it is dropped on its present
    // parent, is no clash, and an empty result means the place is free.
    const MemberRef holder = h->memberByName(base + QStringLiteral(".[") + sourceMember->name() + QStringLiteral("]"));
    if (!holder || holder == sourceMember) return QString();
    return QStringLiteral("A Member with this name already exists");
}

void VmDimEditCtrl::trvMembers_DragDrop(ui::Control*, float x, float y) {
    trap(ctrlSite(this), "Private Sub trvMembers_DragDrop(Source As Control, x As Single, y As Single)", [&] {
        RedrawLock lock(trvMembers->hWnd());
        ui::Node* T = trvMembers->hitTest(x, y);
        if (!dragNode || dragNode->removed() || (T && T->key() == dragNode->key())) return;
        if (!theDimension || theDimension->dimensionType() == DIMENSION_TYPE_MEASURES) return;
        const MemberRef SM = memberOf(dragNode.get());
        if (!SM) return;
        // From here on every exit, early returns included, stops the scrolling and updates the
        // move buttons. Being declared after lock, finish runs before the redraw lock is released.
        struct Finish {
            VmDimEditCtrl* self;
            ~Finish() {
                self->tmrScroll->setEnabled(false);
                self->updateMoveButtons();
            }
        } finish{this};

        if (!T) {
            // Onto empty space: the member goes to the top.
            if (SM->parent()) {
                // The name is checked at the top before the parent is cleared, so a clash leaves
                // the model as it was. A member already at the top is just redrawn.
                const QString clash = nameClash(SM, nullptr);
                if (!clash.isEmpty()) {
                    ui::MsgBox(clash, kWarningStyle, kErrorTitle);
                    return;
                }
                SM->setParent(nullptr);
            }
            drawTree(QString());
            return;
        }

        const MemberRef TM = memberOf(T);
        const HierarchyRef h = shownHierarchy();
        if (!TM || !h) return;
        const int D = TM->level() ? TM->level()->depth() : 1;
        // The same depth rule as in trvMembers_DragOver. If it fails and the dimension is not
        // parent-child, the drop only selects and opens the target.
        const bool fits = dragDepth + D <= h->levelCount();
        bool moved = false;
        if (fits || theDimension->isParentChild()) {
            if (!okToDrop(SM, TM)) return;
            const QString clash = nameClash(SM, TM);
            if (!clash.isEmpty()) {
                ui::MsgBox(clash, kWarningStyle, kErrorTitle);
                return;
            }
            try {
                // The guard lives just for the setParent call and is gone before the catch block
                // runs, so the redraw there happens outside its scope.
                FlagScope guard(dropInProgress);
                SM->setParent(TM);
            } catch (const VtError& e) {
                ui::MsgBox(QStringLiteral("Untrapped error - ") + e.description(), kPlainStyle, kErrorTitle);
                drawTree(QString());
                return;
            }
            // The parent is read back from the model, so the redraw and the event below depend on
            // a move that really took place.
            moved = SM->parent() == TM;
            // Only a parent-child dimension gets here with a subtree that does not fit, so the
            // event marks a move beyond the levels counted before it.
            if (moved && !fits) emit levelAddedByDrag(Variant::nothing());
        }
        trvMembers->setSelectedItem(T);
        trvMembers->setDropHighlight(T);
        T->setExpanded(true);
        // The key is built after the move, so it belongs to the member's new place. T is used
        // before this redraw, not after it.
        if (moved) drawTree(nodeKey(SM));
    });
}

}  // namespace vt::dimedit
