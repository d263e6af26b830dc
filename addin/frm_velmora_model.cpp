/*
 * Hosts the cube wizard control and starts it on load, so activating the window again does not
 * restart it. Events from the control then drive the form: the step text becomes the caption, two
 * requests move the window off the screen and back, and the result records a change in theDLL and
 * unloads. When the user closes the window, the control is asked first and can refuse.
 */
#include "addin/frm_velmora_model.h"

#include "sheet/application.h"
#include "addin/menus.h"
#include "addin/shell_context.h"
#include "runtime/trap.h"

namespace vt::vtmain {

void frmVelmoraModel::build() {
    setCaption(QStringLiteral("Cube Wizard"));
    setBorderStyle(ui::vbFixedSingle);
    setMaxButton(false);
    resizeClient(8310, 6480);
    createHostedControl({0, 0, 8310, 6480});
    onToolEvent("stepDescription", [this](QList<Variant>& a) { VmExcelCubeCtrl1_stepDescription(a.value(0).toString()); });
    onToolEvent("wizardResult", [this](QList<Variant>&) { VmExcelCubeCtrl1_wizardResult(); });
    onToolEvent("minimizeForm", [this](QList<Variant>&) { VmExcelCubeCtrl1_minimizeForm(); });
    onToolEvent("restoreForm", [this](QList<Variant>&) { VmExcelCubeCtrl1_restoreForm(); });
}

void frmVelmoraModel::Form_Load() {
    trap({deliverable(), moduleName(), this}, "Private Sub Form_Load()", [&] {
        centreOnScreen();
        if (!control()) return;  // the activation tells the user
        if (!theDLL) raiseError(err::ObjectNotSet);
        letTool("storePath", shell().storeFile);
        letTool("excelApplication", Variant(theDLL->xlApp));
        // Comes last, because the wizard is to start with the store path and the application
        // already set.
        callTool("startWizard");
    });
}

void frmVelmoraModel::Form_Activate() {
    trap({deliverable(), moduleName(), this}, "Private Sub Form_Activate()", [&] {
        if (deliverable().skipActivation()) return;
        // Deals with the missing control that Form_Load passed over in silence.
        if (dropWhenToolMissing()) return;
        closingWindowCall();
    });
}

void frmVelmoraModel::Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) {
    trap({deliverable(), moduleName(), this}, "Private Sub Form_QueryUnload(Cancel As Integer, UnloadMode As Integer)", [&] {
        // The form's own unloads (the result, the add-in's shutdown) ask nothing.
        if (UnloadMode == ui::vbFormCode || !control()) return;
        // A nonzero Cancel keeps the form open, so a false answer from the control stops the
        // close.
        if (!callTool("queryClose").toBool()) Cancel = 1;
    });
}

void frmVelmoraModel::VmExcelCubeCtrl1_stepDescription(const QString& description) {
    trap({deliverable(), moduleName(), this},
         "Private Sub VmExcelCubeCtrl1_stepDescription(ByVal description As String, ByVal stepNumber As Integer)",
         [&] { setCaption(description); });
}

void frmVelmoraModel::VmExcelCubeCtrl1_wizardResult() {
    trap({deliverable(), moduleName(), this}, "Private Sub VmExcelCubeCtrl1_wizardResult(ByVal result As Boolean)", [&] {
        if (!theDLL) raiseError(err::ObjectNotSet);
        // Set for either result, because the event's argument is not passed on to this handler. It
        // comes before the unload, so the mark is in place when the form goes.
        theDLL->changesMade = true;
        unload();
    });
}

void frmVelmoraModel::VmExcelCubeCtrl1_minimizeForm() {
    // The window is moved out of view and not minimized; it stays loaded, and the restoreForm
    // event brings it back.
    trap({deliverable(), moduleName(), this}, "Private Sub VmExcelCubeCtrl1_minimizeForm()", [&] { moveOffScreen(); });
}

void frmVelmoraModel::VmExcelCubeCtrl1_restoreForm() {
    trap({deliverable(), moduleName(), this}, "Private Sub VmExcelCubeCtrl1_restoreForm()", [&] { moveBackOnScreen(); });
}

}  // namespace vt::vtmain
