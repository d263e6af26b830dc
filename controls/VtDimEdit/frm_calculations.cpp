/*
 * Builds a fixed dialog around one control created at run time and feeds that control through
 * late-bound property sets. build creates the control and connects its result event; Form_Activate
 * then passes on the member, cube and start page and, when a rule is edited, the path and the
 * cell. The result event unloads the form, and Form_Unload drops the edit references. The public
 * fields must hold their values before the form is activated.
 */
#include "controls/VtDimEdit/frm_calculations.h"

#include "controls/VtDimEdit/dim_edit_private.h"

#include "model/calculated_cell.h"
#include "model/cube.h"
#include "model/member.h"

#include "ui/factory.h"
#include "ui/latebound.h"

namespace vt::dimedit {
namespace {

const char* const kModule = "frmCalculations";

template <class T>
Variant asVariant(const std::shared_ptr<T>& o) {
    // An empty pointer becomes the Nothing variant, not a variant that wraps a null pointer.
    return o ? Variant(o) : Variant::nothing();
}

}  // namespace

void frmCalculations::build() {
    setCaption(QStringLiteral("Calculations"));
    setBorderStyle(ui::vbFixedDialog);
    setMinButton(false);
    setMaxButton(false);
    setShowInTaskbar(false);
    resizeClient(7935, 5415);
    trap({deliverable(), kModule, this}, "Private Sub Form_Load()", [&] {
        VmCalculationsCtrl1 = ui::createControl(*this, kCalculationsProgId, QStringLiteral("VmCalculationsCtrl1"), {60, 60, 7815, 5295});
        ui::lateConnect(VmCalculationsCtrl1, QStringLiteral("wizardResult"),
                        [this](QList<Variant>&) { VmCalculationsCtrl1_wizardResult(); });
    });
}

void frmCalculations::Form_Activate() {
    trap({deliverable(), kModule, this}, "Private Sub Form_Activate()", [&] {
        if (deliverable().skipActivation()) return;
        ui::SetWindowPos(hWnd(), ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
        // The QPointer is null when the control was not created or has since been destroyed.
        if (!VmCalculationsCtrl1) return;
        const PopupTarget& target = popupTarget();
        ui::lateSet(VmCalculationsCtrl1, QStringLiteral("selMember"), asVariant(target.popupMember));
        // An edited rule brings its own cube, since the last right-clicked member may belong to
        // another one.
        ui::lateSet(VmCalculationsCtrl1, QStringLiteral("theCube"), asVariant(editRuleCell ? editRuleCube : target.popupCube));
        ui::lateLet(VmCalculationsCtrl1, QStringLiteral("calcType"), Variant(calctype));
        if (editRuleCell) {
            ui::lateLet(VmCalculationsCtrl1, QStringLiteral("selectedApp"), Variant(selectedApp));
            ui::lateSet(VmCalculationsCtrl1, QStringLiteral("editCell"), Variant(editRuleCell));
        }
    });
}

void frmCalculations::VmCalculationsCtrl1_wizardResult() {
    trap({deliverable(), kModule, this}, "Private Sub VmCalculationsCtrl1_wizardResult(result As Boolean, theCalculatedCell As CalculatedCell)",
         [&] { unload(); });
}

void frmCalculations::Form_Unload(int16_t&) {
    // While editRuleCell is set, Form_Activate takes the edit branches, so a later showing of the
    // same object must start without it.
    editRuleCell.reset();
    editRuleCube.reset();
}

}  // namespace vt::dimedit
