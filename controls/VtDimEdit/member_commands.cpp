// The member editing commands: add and rename through frmMember, delete with the descendants,
// clear all members.

#include "controls/VtDimEdit/dim_edit_private.h"
#include "controls/VtDimEdit/frm_member.h"
#include "controls/VtDimEdit/vm_dim_edit_ctrl.h"

#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"

namespace vt::dimedit {

void VmDimEditCtrl::mnuAddMember_Click() {
    if (!theDimension) {
        ui::MsgBox(QStringLiteral("No dimension has been selected. Please, select one and try again."), kPlainStyle, kErrorTitle);
        return;
    }
    // The dialog reads these fields while it is shown, so all of them are set before show. Of the
    // two commands that use frmMember, this one sets renaming to false and passes a ready-made
    // name.
    auto& dialog = ui::forms(deliverable()).get<frmMember>();
    dialog.setCaption(QStringLiteral("Add Member"));
    dialog.memberName = QStringLiteral("New Member");
    dialog.theTree = trvMembers.get();
    dialog.theDimension = theDimension;
    dialog.selectedHier = selectedHier;
    dialog.renaming = false;
    dialog.theControl = this;
    dialog.show(ui::vbModal, form());
    // Esc merely hides the dialog, so it is unloaded here, which also clears its tree and control
    // pointers.
    dialog.unload();
    // Sent once after the dialog closes, however many members were added, even none.
    emit refreshCube();
}

void VmDimEditCtrl::mnuRenameMember_Click() {
    trap(ctrlSite(this), "Private Sub mnuRenameMember_Click()", [&] {
        ui::Node* node = trvMembers->selectedItem();
        if (!node) return;
        const MemberRef m = memberOf(node);
        if (!m) return;
        // A counted reference lets the code ask after the dialog whether the node was removed; the
        // raw pointer could be dangling by then.
        const ui::NodeRef keep = trvMembers->nodes().ref(node);
        auto& dialog = ui::forms(deliverable()).get<frmMember>();
        dialog.setCaption(QStringLiteral("Rename Member"));
        dialog.memberName = m->caption();
        dialog.theTree = trvMembers.get();
        dialog.theDimension = theDimension;
        dialog.selectedHier = selectedHier;
        dialog.renaming = true;
        dialog.theControl = this;
        dialog.show(ui::vbModal, form());
        // The model re-keys the member and everything below it; so do the nodes.
        if (!keep->removed()) rekeySubtree(keep.get(), m);
        dialog.unload();
    });
}

void VmDimEditCtrl::mnuDeleteMember_Click() {
    trap(ctrlSite(this), "Private Sub mnuDeleteMember_Click()", [&] { deleteMem(); });
}

void VmDimEditCtrl::deleteMem() {
    trap(ctrlSite(this), "Private Sub deleteMem()", [&] {
        ui::Node* node = trvMembers->selectedItem();
        if (!node) return;
        const MemberRef m = memberOf(node);
        if (!m) return;
        // The question is worded from the model's child count, so the user is told when
        // descendants go too.
        const QString question = QStringLiteral("Really Delete ") + node->text() +
                                 (m->childCount() > 0 ? QStringLiteral(" and its children?") : QStringLiteral("?"));
        if (ui::MsgBox(question, kConfirmStyle, kWarningTitle) == ui::vbYes) {
            // The model is changed first, then the tree, and memberDeleted goes out when both
            // agree.
            shownHierarchy()->deleteMember(m);
            trvMembers->nodes().remove(node);
            emit memberDeleted();
        }
        // The focus is set only when both the tree and its form are visible, since a hidden
        // control cannot take it.
        if (trvMembers->visible() && form() && form()->visible()) trvMembers->setFocus();
        // Removing the node can move the selection, so currentMember is read again before the move
        // buttons are updated.
        if (ui::Node* now = trvMembers->selectedItem()) currentMember = memberOf(now);
        updateMoveButtons();
    });
}

void VmDimEditCtrl::mnuClearAll_Click() {
    trap(ctrlSite(this), "Private Sub mnuClearAll_Click()", [&] {
        if (ui::MsgBox(QStringLiteral("Are you sure you want to delete ALL members?"), kConfirmStyle, kWarningTitle) == ui::vbYes) {
            if (const HierarchyRef h = shownHierarchy()) {
                // The count is taken once, before any level is emptied.
                const int levels = h->levelCount();
                for (int i = 1; i <= levels; ++i) h->levelAt(i)->deleteAllMembers();
            }
        }
        // The tree is redrawn after either answer, with no node key to select.
        drawTree(QString());
    });
}

}  // namespace vt::dimedit
