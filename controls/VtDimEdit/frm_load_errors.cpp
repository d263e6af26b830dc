/*
 * Lays out a fixed dialog with an information line, a file label, an error list and a Close
 * button, and raises it above other windows on activation; build leaves the file label and the
 * list empty, so the opener fills these public controls.
 */
#include "controls/VtDimEdit/frm_load_errors.h"

#include "controls/VtDimEdit/dim_edit_private.h"

namespace vt::dimedit {

void frmLoadErrors::build() {
    setCaption(QStringLiteral("Import Errors"));
    setBorderStyle(ui::vbFixedDialog);
    setMinButton(false);
    setMaxButton(false);
    setShowInTaskbar(false);
    resizeClient(5550, 4095);
    add(lblInfo, {120, 120, 5295, 255})
        ->setCaption(QStringLiteral("The following errors where produced while importing the file :"));
    add(lblFile, {120, 480, 5295, 255})->setPathEllipsis(true);
    add(lstErrors, {120, 840, 5295, 2595});
    add(butOK, {4200, 3600, 1215, 375})->setCaption(QStringLiteral("Close"));
    butOK->Click = [this] { trap({deliverable(), "frmLoadErrors", this}, "Private Sub butOK_Click()", [&] { unload(); }); };
}

void frmLoadErrors::Form_Activate() {
    trap({deliverable(), "frmLoadErrors", this}, "Private Sub Form_Activate()", [&] {
        if (deliverable().skipActivation()) return;
        // SWP_NOMOVE and SWP_NOSIZE make Windows ignore the four zeros, so just the stacking order
        // changes.
        ui::SetWindowPos(hWnd(), ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
    });
}

}  // namespace vt::dimedit
