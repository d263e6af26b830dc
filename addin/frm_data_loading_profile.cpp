/*
 * Hosts the data load wizard in a fixed dialog and translates between form events and wizard
 * calls. Form_Activate passes the inputs and then calls Begin, so the properties are in place when
 * the wizard starts. From there the wizard's own events set the caption, move the window or end
 * the dialog. The form keeps no state of its own here; the lasting effect of a result is the
 * changesMade flag on theDLL.
 */
#include "addin/frm_data_loading_profile.h"

#include "sheet/application.h"
#include "addin/menus.h"
#include "addin/shell_context.h"
#include "runtime/trap.h"

namespace vt::vtmain {

void frmDataLoadingProfile::build() {
    setCaption(QStringLiteral("Data Load Wizard"));
    setBorderStyle(ui::vbFixedDialog);
    setMinButton(false);
    setMaxButton(false);
    resizeClient(8415, 6465);
    createHostedControl({0, 0, 8415, 6465});
    onToolEvent("stepDescription", [this](QList<Variant>& a) { VmDataImportCtrl1_stepDescription(a.value(0).toString()); });
    // The result value is dropped here, so true and false are handled alike.
    onToolEvent("wizardResult", [this](QList<Variant>&) { VmDataImportCtrl1_wizardResult(); });
    onToolEvent("FormMinimize", [this](QList<Variant>&) { VmDataImportCtrl1_FormMinimize(); });
    onToolEvent("RestoreForm", [this](QList<Variant>&) { VmDataImportCtrl1_RestoreForm(); });
}

void frmDataLoadingProfile::Form_Load() {
    trap({deliverable(), moduleName(), this}, "Private Sub Form_Load()", [&] { centreOnScreen(); });
}

void frmDataLoadingProfile::Form_Activate() {
    trap({deliverable(), moduleName(), this}, "Private Sub Form_Activate()", [&] {
        if (deliverable().skipActivation()) return;
        // Ends the activation when the tool is missing, before any property or method of it is
        // used.
        if (dropWhenToolMissing()) return;
        letTool("SelectedApp", shell().storeFile);
        letTool("XLApp", Variant(shell().excelApp));
        callTool("Begin");
        closingWindowCall();
    });
}

void frmDataLoadingProfile::Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) {
    trap({deliverable(), moduleName(), this}, "Private Sub Form_QueryUnload(Cancel As Integer, UnloadMode As Integer)", [&] {
        // Only the close box leads to DoCancel. The unload in the result handler arrives with a
        // different UnloadMode, so a wizard that has just reported its result is not cancelled as
        // well.
        if (UnloadMode == ui::vbFormControlMenu && control()) callTool("DoCancel");
    });
}

void frmDataLoadingProfile::VmDataImportCtrl1_stepDescription(const QString& description) {
    trap({deliverable(), moduleName(), this},
         "Private Sub VmDataImportCtrl1_stepDescription(ByVal description As String, ByVal stepNumber As Integer)",
         [&] { setCaption(description); });
}

void frmDataLoadingProfile::VmDataImportCtrl1_wizardResult() {
    trap({deliverable(), moduleName(), this}, "Private Sub VmDataImportCtrl1_wizardResult(ByVal Result As Boolean)", [&] {
        if (!theDLL) raiseError(err::ObjectNotSet);
        theDLL->changesMade = true;
        unload();
    });
}

void frmDataLoadingProfile::VmDataImportCtrl1_FormMinimize() {
    // The form stays loaded and the wizard keeps its state until RestoreForm brings the window
    // back.
    trap({deliverable(), moduleName(), this}, "Private Sub VmDataImportCtrl1_FormMinimize()", [&] { moveOffScreen(); });
}

void frmDataLoadingProfile::VmDataImportCtrl1_RestoreForm() {
    trap({deliverable(), moduleName(), this}, "Private Sub VmDataImportCtrl1_RestoreForm()", [&] { moveBackOnScreen(); });
}

}  // namespace vt::vtmain
