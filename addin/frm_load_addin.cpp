/*
 * Shows a fixed caption and label as a wait notice, repainting the label on load and on
 * activation; it has no buttons and does not close itself.
 */
#include "addin/frm_load_addin.h"

#include "addin/shell_context.h"
#include "runtime/trap.h"

namespace vt::vtmain {

void frmLoadAddin::build() {
    setCaption(QStringLiteral("Please Wait..."));
    setBorderStyle(ui::vbFixedSingle);
    setMinButton(false);
    setMaxButton(false);
    setStartUpPosition(ui::vbStartUpOwner);
    // Wide enough for the title bar to show the whole caption beside its buttons.
    resizeClient(2925, 510);
    add(lblInfo, {120, 120, 2685, 255})->setCaption(QStringLiteral("Loading Formatted Report Wizard"));
}

void frmLoadAddin::Form_Load() {
    trap({deliverable(), "frmLoadAddin.frm", this}, "Private Sub Form_Load()", [&] { lblInfo->refresh(); });
}

void frmLoadAddin::Form_Activate() {
    trap({deliverable(), "frmLoadAddin.frm", this}, "Private Sub Form_Activate()", [&] {
        if (deliverable().skipActivation()) return;
        // refresh paints the label at once, so the text appears even if the program is too busy to
        // handle paint messages.
        lblInfo->refresh();
    });
}

}  // namespace vt::vtmain
