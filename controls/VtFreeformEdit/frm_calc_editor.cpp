/*
 * Hosts the calculations wizard on a topmost form and passes its outcome back to the freeform
 * editor. The wizard is created late bound in build, and on activation it gets the cube, then
 * either the rule to edit or the member and type for a new one. The wizard's end and the unloading
 * of the form both redraw the editor's rule tree; whichever comes first clears theEditor, so the
 * other finds nothing to redraw.
 */
#include "controls/VtFreeformEdit/frm_calc_editor.h"

#include "controls/VtFreeformEdit/freeform_private.h"
#include "controls/VtFreeformEdit/frm_zoom.h"
#include "controls/VtFreeformEdit/vm_freeform_edit_ctrl.h"
#include "model/calculated_cell.h"
#include "model/cube.h"
#include "model/member.h"
#include "ui/latebound.h"
#include "ui/windows.h"

namespace vt::freeform {
namespace {

const char* const kModule = "frmCalcEditor";

}  // namespace

void frmCalcEditor::build() {
    setCaption(QStringLiteral("Calculation Editor"));
    setBorderStyle(ui::vbFixedSingle);
    setMaxButton(false);
    resizeClient(7815, 5295);
    VmCalculationsCtrl1 = createOptional(*this, QStringLiteral("VmCalculations.VmCalculationsCtrl"),
                                         QStringLiteral("VmCalculationsCtrl1"), {0, 0, 7815, 5295});
    // Null when the wizard's library is not installed; the form then opens empty and Form_Activate
    // returns before it uses the control.
    if (VmCalculationsCtrl1)
        ui::lateConnect(VmCalculationsCtrl1, QStringLiteral("wizardResult"), [this](QList<Variant>& a) {
            const Variant cell = a.value(1);
            VmCalculationsCtrl1_wizardResult(a.value(0).toBool(), cell.isObject() ? cell.objectAs<CalculatedCell>() : nullptr);
        });
}

void frmCalcEditor::Form_Activate() {
    trap({deliverable(), kModule, this}, "Private Sub Form_Activate()", [&] {
        if (deliverable().skipActivation()) return;
        // The zero position and size are ignored because of SWP_NOMOVE and SWP_NOSIZE; only the
        // stacking order changes.
        ui::SetWindowPos(hWnd(), ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
        if (!VmCalculationsCtrl1 || !theCube) return;
        ui::lateSet(VmCalculationsCtrl1, QStringLiteral("theCube"), Variant(theCube));
        if (!editCell) {
            ui::lateSet(VmCalculationsCtrl1, QStringLiteral("selMember"),
                        selCalcMember ? Variant(selCalcMember) : Variant::nothing());
            ui::lateLet(VmCalculationsCtrl1, QStringLiteral("calcType"), calcType);
        } else {
            ui::lateSet(VmCalculationsCtrl1, QStringLiteral("selMember"), Variant::nothing());
            ui::lateSet(VmCalculationsCtrl1, QStringLiteral("editCell"), Variant(editCell));
        }
        editCell.reset();
    });
}

void frmCalcEditor::VmCalculationsCtrl1_wizardResult(bool, const CalculatedCellRef& theCalculatedCell) {
    trap({deliverable(), kModule, this},
         "Private Sub VmCalculationsCtrl1_wizardResult(ByVal result As Boolean, ByVal theCalculatedCell As CalculatedCell)",
         [&] {
             // The field is cleared before unload(), which leads to Form_Unload: with theEditor
             // still set, that would redraw once more with an empty name and lose the selection of
             // the rule just made.
             QPointer<VmFreeformEditCtrl> editor = theEditor;
             theEditor = nullptr;
             if (editor) editor->redrawCalcList(theCalculatedCell ? theCalculatedCell->name() : QString());
             unload();
         });
}

void frmCalcEditor::Form_Unload(int16_t&) {
    trap({deliverable(), kModule, this}, "Private Sub Form_Unload(Cancel As Integer)", [&] {
        QPointer<VmFreeformEditCtrl> editor = theEditor;
        theEditor = nullptr;
        // Reached only when the window closes before the wizard has reported a result.
        if (editor) editor->redrawCalcList(QString());
    });
}

}  // namespace vt::freeform
