/*
 * Hosts the help panel in a form and passes messages between it and a wizard, reaching both
 * late-bound. The wizard's number, step and control are stored before the form is shown, and
 * activation hands the two numbers on to the panel. Panel events come back as property writes on
 * the wizard, which is held weakly and so may be destroyed first.
 */
#include "controls/VtHelp/wizard_help.h"

#include "controls/VtHelp/help_library.h"
#include "runtime/trap.h"
#include "ui/factory.h"
#include "ui/latebound.h"

namespace vt::help {
namespace {
const char* const kModule = "frmHelp.frm";
// These two ids must match the dispid entries declared in VmHelpCtrl.
constexpr int32_t kTheWizard = 0x68030002;
constexpr int32_t kTheWStep = 0x68030001;
}  // namespace

DeliverableContext& frmHelp::library() { return library_ ? *library_ : deliverable(); }

void frmHelp::build() {
    setCaption(QStringLiteral("Vt Tessivo - Help"));
    setBorderStyle(ui::vbFixedSingle);
    setMinButton(false);
    setMaxButton(false);
    setStartUpPosition(ui::vbStartUpWindowsDefault);
    // The window holds the whole panel at its design size, centred in a window a little wider,
    // so that the title bar shows the whole caption beside its buttons.
    resizeClient(3195, 1800);
    // Must come before createControl, which looks the panel up by its ProgID.
    registerControls();
    // Left 60 centres the panel: (3195 - 3075) / 2.
    VmHelpCtrl1 = ui::createControl(*this, kHelpProgId, QStringLiteral("VmHelpCtrl1"), {60, 0, 3075, 1800});
    ui::lateConnect(VmHelpCtrl1, QStringLiteral("hotTipCalled"), [this](QList<Variant>&) { VmHelpCtrl1_hotTipCalled(); });
    ui::lateConnect(VmHelpCtrl1, QStringLiteral("wizardResult"), [this](QList<Variant>&) { VmHelpCtrl1_wizardResult(); });
}

void frmHelp::Form_Activate() {
    trap({library(), kModule, this}, "Private Sub Form_Activate()", [&] {
        if (library().skipActivation()) return;
        ui::lateLetId(VmHelpCtrl1, kTheWizard, wizard);
        ui::lateLetId(VmHelpCtrl1, kTheWStep, wstep);
    });
}

void frmHelp::Form_Unload(int16_t& Cancel) {
    // Covers the close box too, where no wizardResult has released the wizard. Cancel is left as
    // it came.
    trap({library(), kModule, this}, "Private Sub Form_Unload(Cancel As Integer)", [&] { theControl = nullptr; });
}

void frmHelp::VmHelpCtrl1_hotTipCalled() {
    trap({library(), kModule, this}, "Private Sub VmHelpCtrl1_hotTipCalled(ByVal wizard As Integer, ByVal step As Integer)",
         [&] {
             if (theControl) ui::lateLet(theControl, QStringLiteral("hotTipSet"), int16_t(1));
         });
}

void frmHelp::VmHelpCtrl1_wizardResult() {
    trap({library(), kModule, this}, "Private Sub VmHelpCtrl1_wizardResult(ByVal result As Boolean)", [&] {
        // A wizard that is gone already (its window was closed) has nothing left to end.
        if (theControl) ui::lateLet(theControl, QStringLiteral("hotTipEnd"), int16_t(1));
        // Released only after hotTipEnd is sent, which needs the pointer; Form_Unload clearing it
        // again does no harm.
        theControl = nullptr;
        unload();
    });
}

frmHelp& showWizardHelp(DeliverableContext& wizardLibrary, QObject* wizardControl) {
    auto& form = ui::forms(wizardLibrary).get<frmHelp>();
    // The library and the fields below are set before show, because Form_Activate reads them.
    form.setDeliverable(wizardLibrary);
    form.wizard = kWizardHelpNumber;
    form.wstep = kWizardHelpStep;
    form.theControl = wizardControl;
    form.show();
    return form;
}

}  // namespace vt::help
