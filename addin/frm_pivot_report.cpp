/*
 * Hosts the pivot wizard control over the whole client area and starts it on activation, not on
 * load. Two events come back from the control: the step text replaces the caption, and the result
 * unloads the form.
 */
#include "addin/frm_pivot_report.h"

#include "sheet/application.h"
#include "addin/menus.h"
#include "addin/shell_context.h"
#include "runtime/trap.h"

namespace vt::vtmain {

void frmPivotReport::build() {
    setCaption(QStringLiteral("Pivot Table Wizard"));
    setBorderStyle(ui::vbFixedDialog);
    setMinButton(false);
    setMaxButton(false);
    resizeClient(8370, 6465);
    createHostedControl({0, 0, 8370, 6465});
    // QList::value gives a default Variant if the event carries no argument, where an index would
    // be out of range.
    onToolEvent("wizardStep", [this](QList<Variant>& a) { VmPivotWizardCtrl1_wizardStep(a.value(0).toString()); });
    // The event's argument is not passed on, so the form closes whatever the result was.
    onToolEvent("PivotResult", [this](QList<Variant>&) { VmPivotWizardCtrl1_PivotResult(); });
}

void frmPivotReport::Form_Load() {
    trap({deliverable(), moduleName(), this}, "Private Sub Form_Load()", [&] { centreOnScreen(); });
}

void frmPivotReport::Form_Activate() {
    trap({deliverable(), moduleName(), this}, "Private Sub Form_Activate()", [&] {
        if (deliverable().skipActivation()) return;
        // Ends the activation before a missing control would be used below.
        if (dropWhenToolMissing()) return;
        // theDLL is dereferenced below, so a null pointer is turned into an error here first.
        if (!theDLL) raiseError(err::ObjectNotSet);
        letTool("ApplicationPath", shell().storeFile);
        letTool("xlApp", Variant(theDLL->xlApp));
        // Comes last, when the control has both the store path and the application.
        callTool("Begin");
    });
}

void frmPivotReport::VmPivotWizardCtrl1_wizardStep(const QString& stepDescription) {
    trap({deliverable(), moduleName(), this},
         "Private Sub VmPivotWizardCtrl1_wizardStep(ByVal stepDescription As String, ByVal stepNum As Integer)",
         [&] { setCaption(stepDescription); });
}

void frmPivotReport::VmPivotWizardCtrl1_PivotResult() {
    trap({deliverable(), moduleName(), this}, "Private Sub VmPivotWizardCtrl1_PivotResult(ByVal result As Boolean)",
         [&] { unload(); });
}

}  // namespace vt::vtmain
