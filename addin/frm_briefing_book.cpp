/*
 * Hosts the wizard control and fits the window to the step the wizard reports. build creates the
 * control and listens for its two events, Form_Load works out the two window styles, and
 * Form_Activate tells the wizard to begin. From then on stepDescription sets size, caption and
 * frame, and wizardResult unloads the form, which calls KillObjects on the wizard.
 */
#include "addin/frm_briefing_book.h"

#include "addin/shell_context.h"
#include "sheet/application.h"
#include "runtime/trap.h"
#include "ui/windows.h"

namespace vt::vtmain {

namespace {
constexpr int kBookStep = 3;
}

void frmBriefingBook::build() {
    setCaption(QStringLiteral("Briefing Book"));
    setBorderStyle(ui::vbFixedSingle);
    setMaxButton(false);
    resizeClient(8310, 6375);
    createHostedControl({0, 0, 8310, 6375});
    onToolEvent("stepDescription", [this](QList<Variant>& a) {
        // A missing or non-numeric step number becomes 0, which is not the book's step, so the
        // form takes its fixed size.
        VmBriefBookWizardCtrl1_stepDescription(a.value(0).toString(), a.value(1).isNumeric() ? a.value(1).toInt32() : 0);
    });
    onToolEvent("wizardResult", [this](QList<Variant>&) { VmBriefBookWizardCtrl1_wizardResult(); });
}

void frmBriefingBook::Form_Load() {
    trap({deliverable(), moduleName(), this}, "Private Sub Form_Load()", [&] {
        if (control()) letTool("ApplicationPath", shell().storeFile);
        const int32_t style = ui::GetWindowLongA(hWnd(), ui::GWL_STYLE);
        // Both styles come from the window's own style and differ in the thick frame and the
        // minimize and maximize boxes. They must be set before makeFormResizable first uses them,
        // as they start at 0.
        fixedStyle_ = style & ~ui::WS_THICKFRAME;
        sizableStyle_ = fixedStyle_ | ui::WS_THICKFRAME | ui::WS_MINIMIZEBOX | ui::WS_MAXIMIZEBOX;
        isSizable_ = false;
        centreOnScreen();
    });
}

void frmBriefingBook::Form_Activate() {
    trap({deliverable(), moduleName(), this}, "Private Sub Form_Activate()", [&] {
        if (deliverable().skipActivation()) return;
        if (dropWhenToolMissing()) return;
        callTool("begin");
    });
}

void frmBriefingBook::Form_Resize() {
    trap({deliverable(), moduleName(), this}, "Private Sub Form_Resize()", [&] {
        // A minimized window has next to no inside area, so the control keeps its last size.
        if (ui::GetWindowLongA(hWnd(), ui::GWL_STYLE) & ui::WS_MINIMIZE) return;
        ui::Control* c = control();
        if (!c) return;
        c->setHeight(scaleHeight() - c->top());
        // The inside width: the control's right edge stays within the frame.
        c->setWidth(scaleWidth());
    });
}

void frmBriefingBook::Form_Unload(int16_t& Cancel) {
    trap({deliverable(), moduleName(), this}, "Private Sub Form_Unload(Cancel As Integer)", [&] {
        if (control()) callTool("KillObjects");
    });
}

void frmBriefingBook::VmBriefBookWizardCtrl1_stepDescription(const QString& description, int stepNumber) {
    trap({deliverable(), moduleName(), this},
         "Private Sub VmBriefBookWizardCtrl1_stepDescription(ByVal description As String, ByVal stepNumber As Integer)",
         [&] {
             if (stepNumber == kBookStep) {
                 setWidth(10200);
                 setHeight(7500);
                 centreOnScreen();
             } else {
                 // The book's step allows maximizing, so the window is restored before its size is
                 // set.
                 ui::ShowWindow(hWnd(), ui::SW_SHOWNORMAL);
                 setWidth(8430);
                 setHeight(6720);
                 // isSizable_ still describes the previous step here, because makeFormResizable
                 // runs last. The form is therefore centred only when it comes back from the
                 // book's step, and otherwise stays where the person dragged it.
                 if (isSizable_) centreOnScreen();
             }
             setCaption(description);
             // Leaving the book's step gives the form its fixed frame back.
             makeFormResizable(stepNumber == kBookStep);
         });
}

void frmBriefingBook::VmBriefBookWizardCtrl1_wizardResult() {
    trap({deliverable(), moduleName(), this}, "Private Sub VmBriefBookWizardCtrl1_wizardResult(ByVal result As Boolean)",
         [&] { unload(); });
}

void frmBriefingBook::makeFormResizable(bool makeSizable) {
    if (makeSizable == isSizable_) return;
    // A new frame keeps the window's outer size (the inside gives or takes the frame's width).
    const int outerWidth = width(), outerHeight = height();
    if (makeSizable) {
        setBorderStyle(ui::vbSizable);
        // Written after setBorderStyle, so that the style worked out in Form_Load has the last
        // word.
        ui::SetWindowLongA(hWnd(), ui::GWL_STYLE, sizableStyle_);
        isSizable_ = true;
    } else {
        setBorderStyle(ui::vbFixedSingle);
        ui::SetWindowLongA(hWnd(), ui::GWL_STYLE, fixedStyle_);
        isSizable_ = false;
    }
    move(left(), top(), outerWidth, outerHeight);
    ui::DrawMenuBar(hWnd());
    ui::ShowWindow(hWnd(), ui::SW_SHOW);
    closingWindowCall();
}

}  // namespace vt::vtmain
