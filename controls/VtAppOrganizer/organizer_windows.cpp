/*
 * Builds two windows around controls created by ProgID and reached late-bound. The cube window is
 * filled by its documentation control and unloads when that control reports a result. The audit
 * window gets its text from the caller, goes topmost on load, gives itself to the resizer on
 * activation and passes every resize on to it. Handlers run inside trap, with the form as the
 * owner.
 */
#include "controls/VtAppOrganizer/organizer_windows.h"

#include "controls/VtAppOrganizer/organizer.h"

#include "runtime/trap.h"
#include "ui/controls/basic.h"
#include "ui/controls/richtext.h"
#include "ui/factory.h"
#include "ui/latebound.h"
#include "ui/windows.h"

namespace vt::organizer {

using namespace vt::ui;

namespace {
const QString kSizerProgId = QStringLiteral("VmSizer.VmSizerCtrl");
}

// ----- frmCubeDocument -----

void frmCubeDocument::build() {
    setCaption(QStringLiteral("Cube Documentation"));
    setBorderStyle(vbFixedDialog);
    setMaxButton(false);
    setMinButton(false);
    resizeClient(5175, 3255);
    VmDocumentationCtrl1 = createControl(*this, kDocumentationProgId, QStringLiteral("VmDocumentationCtrl1"), {0, 0, 5175, 3255});
    // The event's arguments are ignored: whatever the result, the window closes.
    lateConnect(VmDocumentationCtrl1, QStringLiteral("wizardResult"), [this](QList<Variant>&) { VmDocumentationCtrl1_wizardResult(); });
}

void frmCubeDocument::VmDocumentationCtrl1_wizardResult() {
    trap({deliverable(), "frmCubeDocument", this}, "Private Sub VmDocumentationCtrl1_wizardResult(ByVal result As Boolean)",
         [&] { unload(); });
}

// ----- frmAudit -----

void frmAudit::build() {
    setCaption(QStringLiteral("View Audit Trail"));
    resizeClient(10125, 7665);
    RichTextBox* text = add(lblAudit, {0, 0, 10095, 7095});
    text->setTag(QStringLiteral("trlb"));
    // Locked, so the trail can be read but not edited.
    text->setLocked(true);
    CommandButton* close = add(butClose, {8760, 7200, 1335, 375});
    close->setCaption(QStringLiteral("Close"));
    close->setTag(QStringLiteral("rb"));
    // Enter closes the window.
    close->setDefault(true);
    VmSizerCtrl1 = createControl(*this, kSizerProgId, QStringLiteral("VmSizerCtrl1"), {0, 0, 450, 450});
    close->Click = [this] {
        trap({deliverable(), "frmAudit", this}, "Private Sub butClose_Click()", [&] { unload(); });
    };
    text->KeyDown = [](int16_t&, int16_t) {};
}

void frmAudit::Form_Load() {
    trap({deliverable(), "frmAudit", this}, "Private Sub Form_Load()",
         [&] { SetWindowPos(hWnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); });
}

void frmAudit::Form_Activate() {
    trap({deliverable(), "frmAudit", this}, "Private Sub Form_Activate()", [&] {
        // When activation is to be skipped, the resizer is not given the form this time.
        if (deliverable().skipActivation()) return;
        // The resizer receives the form itself, from which it can reach the controls.
        lateSet(VmSizerCtrl1, QStringLiteral("theControls"), fromQObject(this));
    });
}

void frmAudit::Form_Resize() {
    trap({deliverable(), "frmAudit", this}, "Private Sub Form_Resize()", [&] { lateCall(VmSizerCtrl1, QStringLiteral("doResize")); });
}

}  // namespace vt::organizer
