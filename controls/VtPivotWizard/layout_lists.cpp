// The layout page's four lists (Unselected, Background, Rows, Columns): entries dragged between
// them and moved up and down; and the decimal places setting of the last page.

#include "controls/VtPivotWizard/vm_pivot_wizard_ctrl.h"

#include "controls/VtPivotWizard/pivot_private.h"

#include "ui/controls/basic.h"
#include "ui/controls/lists.h"
#include "ui/controls/ranges.h"
#include "ui/drag.h"

namespace vt::pivotwizard {

using namespace vt::ui;

// A press only arms the drag; lstCubeDetails_MouseMove starts it, so a plain click still just
// selects an entry.
void VmPivotWizardCtrl::lstCubeDetails_MouseDown(int Index) {
    trap(site(this), "Private Sub lstCubeDetails_MouseDown(Index As Integer, Button As Integer, Shift As Integer, x As Single, y As Single)",
         [&] {
             listMouseDown_ = true;
             // Ends a drag still marked as running from an earlier press, so that a new one can
             // begin.
             if (listDragging_) {
                 listDragging_ = false;
                 lstCubeDetails(dragSourceList_)->drag(vbEndDrag);
             }
         });
}

void VmPivotWizardCtrl::lstCubeDetails_MouseMove(int Index) {
    trap(site(this), "Private Sub lstCubeDetails_MouseMove(Index As Integer, Button As Integer, Shift As Integer, x As Single, y As Single)",
         [&] {
             // Without the listDragging_ test each further move would begin the drag again.
             if (!listMouseDown_ || listDragging_ || Index < 0 || Index > 3) return;
             if (lstCubeDetails(Index)->listIndex() == -1) return;
             listDragging_ = true;
             // Remembered because the press or release that ends the drag may come from another
             // list; the drag is ended on the list that began it.
             dragSourceList_ = Index;
             lstCubeDetails(Index)->drag(vbBeginDrag);
         });
}

void VmPivotWizardCtrl::lstCubeDetails_MouseUp(int Index) {
    trap(site(this), "Private Sub lstCubeDetails_MouseUp(Index As Integer, Button As Integer, Shift As Integer, x As Single, y As Single)",
         [&] {
             listMouseDown_ = false;
             if (listDragging_) {
                 listDragging_ = false;
                 lstCubeDetails(dragSourceList_)->drag(vbEndDrag);
             }
         });
}

// Moves the source's selected entry to the end of the target. A drop on the same list, from
// another kind of control or without a selection changes nothing.
void VmPivotWizardCtrl::lstCubeDetails_DragDrop(int Index, Control* Source) {
    trap(site(this), "Private Sub lstCubeDetails_DragDrop(Index As Integer, Source As Control, x As Single, y As Single)", [&] {
        auto* source = qobject_cast<ListBox*>(Source);
        ListBox* target = lstCubeDetails(Index);
        if (!source || source == target || source->listIndex() < 0) return;
        // The measures dimension may not leave list 2; a message is shown and both lists stay as
        // they are.
        if (source == lstCubeDetails(2) && source->text() == measuresDimensionName_) {
            showMessage(50001, QString(), QStringLiteral("Measure Movement"));
            return;
        }
        // Index and text are read before the removal, which shifts the entries and the selection.
        const int old = source->listIndex();
        const QString text = source->list(old);
        source->removeItem(old);
        target->addItem(text);
        target->setFocus();
        target->setListIndex(target->listCount() - 1);
        // Selects the entry above the removed one: after entry 3 goes, entry 2 is selected; after
        // entry 0, the new first entry.
        if (source->listCount() > 0) source->setListIndex(old == 0 ? 0 : old - 1);
    });
}

// Index 0 moves the selected entry of the focused list up, 1 moves it down, by swapping texts with
// its neighbour. In A, B, C with B selected, up gives B, A, C.
void VmPivotWizardCtrl::butMovement_Click(int Index) {
    trap(site(this), "Private Sub butMovement_Click(Index As Integer)", [&] {
        ListBox* list = lstCubeDetails(focusedList_);
        const int i = list->listIndex();
        if (i == -1) return;
        const int n = list->listCount();
        if (n > 1) {
            // At either end this index lies outside the list; the condition below keeps it from
            // being used.
            const int other = Index == 0 ? i - 1 : i + 1;
            if ((Index == 0 && i > 0) || (Index == 1 && i < n - 1)) {
                const QString a = list->list(i);
                list->setList(i, list->list(other));
                list->setList(other, a);
                // The selection follows the moved entry, so repeated clicks carry it further.
                list->setListIndex(other);
            }
        }
        list->setFocus();
    });
}

// Shows the value without its sign: a scroll bar value of -2 reads "2".
void VmPivotWizardCtrl::dpscrllbr_Change() {
    trap(site(this), "Private Sub dpscrllbr_Change()", [&] { lblDps->setCaption(QString::number(std::abs(dpscrllbr->value()))); });
}

void VmPivotWizardCtrl::chkDps_Click() {
    trap(site(this), "Private Sub chkDps_Click()", [&] {
        // A check box value of 1 means checked; only then can the decimal places be set.
        const bool on = chkDps->value() == 1;
        dpscrllbr->setEnabled(on);
        lblDps->setEnabled(on);
    });
}

}  // namespace vt::pivotwizard
