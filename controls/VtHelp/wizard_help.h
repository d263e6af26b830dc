#pragma once
// The help form of a wizard: frmHelp, hosting one help panel VmHelpCtrl1 (created by ProgID and
// reached late-bound), shown modeless by the wizard's Help button. Each wizard library has its own
// frmHelp among its own forms, and the form runs under that library's error trap and errorShown.
//
// ----- Developer guide: a wizard's Help button --------------------------------------------------
// The wizard control declares two write-only 16-bit members that accept the value and do nothing
// else, and calls showWizardHelp from its Help button:
//
//     Q_INVOKABLE void hotTipSet(short) {}
//     Q_INVOKABLE void hotTipEnd(short) {}
//     void butHelp_Click(int Index) {
//         vt::trap({deliverable(), "VmDataImportCtrl.ctl", this}, "Private Sub butHelp_Click(Index As Integer)",
//                  [&] { vt::help::showWizardHelp(deliverable(), this); });
//     }
//
// Each activation of the form gives the panel the wizard's number and step (theWizard, then
// theWStep, by dispatch id). When the panel raises wizardResult (its Close button) the form sets
// the wizard's hotTipEnd to 1, lets go of the wizard and unloads; on hotTipCalled it would set
// hotTipSet to 1. Closing the window by its close box ends the help without hotTipEnd.
// ------------------------------------------------------------------------------------------------

#include "runtime/deliverable.h"
#include "ui/control.h"
#include "ui/form.h"

#include <QObject>
#include <QPointer>
#include <cstdint>

namespace vt::help {

class frmHelp : public ui::Form {
public:
    explicit frmHelp(ui::FormSet* set) : Form(set, QStringLiteral("frmHelp")) {}

    // The wizard library this form belongs to (its errorShown and error report).
    void setDeliverable(DeliverableContext& library) { library_ = &library; }

    int16_t wizard = 0;
    int16_t wstep = 0;
    QPointer<QObject> theControl;  // the wizard control that asked for help

    // The panel (created by ProgID at each load).
    QPointer<ui::Control> VmHelpCtrl1;

protected:
    void build() override;
    void Form_Activate() override;
    void Form_Unload(int16_t& Cancel) override;

private:
    void VmHelpCtrl1_hotTipCalled();
    void VmHelpCtrl1_wizardResult();
    DeliverableContext& library();

    DeliverableContext* library_ = nullptr;
};

// The number and step every wizard passes to its help.
constexpr int16_t kWizardHelpNumber = 5;
constexpr int16_t kWizardHelpStep = 1;

// The wizard's Help button: the library's frmHelp gets the wizard's number and step and the wizard
// control, and is shown modeless.
frmHelp& showWizardHelp(DeliverableContext& wizardLibrary, QObject* wizardControl);

}  // namespace vt::help
