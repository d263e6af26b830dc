#include "controls/VtPivotWizard/fm_wait.h"

#include "controls/VtPivotWizard/pivot_wizard.h"

#include "runtime/trap.h"
#include "ui/controls/containers.h"
#include "ui/controls/ranges.h"
#include "ui/windows.h"

namespace vt::pivotwizard {

void FmWait::build() {
    setCaption(QStringLiteral("Please wait Creating Pivot details ..."));
    setBorderStyle(ui::vbFixedDialog);
    // Wide enough for the title bar to show the whole caption beside its buttons.
    resizeClient(5055, 1020);
    ui::Frame* frame = add(frmWait, {60, 0, 4935, 975});
    add(PrgWait, {120, 360, 4695, 375}, frame);
}

void FmWait::Form_Activate() {
    trap({deliverable(), "FmWait", this}, "Private Sub Form_Activate()", [&] {
        if (deliverable().skipActivation()) return;
        ui::SetWindowPos(hWnd(), ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
    });
}

}  // namespace vt::pivotwizard
