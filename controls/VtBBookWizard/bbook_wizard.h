#pragma once
// VtBBookWizard: the control library of the briefing book wizard, VmBriefBookWizardCtrl
// (vm_brief_book_wizard_ctrl.h). The wizard leads from a welcome page to a cube of the application
// and opens it in the briefing book viewer ("KProClarityCtrl.KProClarity"); every book the user
// saves there gets a pointer item (type 6) in the application store.
//
// Hosts do not link the control's class: they create it by its ProgID through the control factory
// and reach it late-bound. The wizard hosts the cube selector, the viewer and (in its help window)
// the help panel by ProgID, so the program registers those libraries too:
//
//   vt::bbookwizard::registerControls();
//   auto* w = vt::ui::createControl(*this, vt::bbookwizard::kProgId, "VmBriefBookWizardCtrl1", {0, 0, 8415, 6480});
//   vt::ui::lateLet(w, "ApplicationPath", storePath);
//   vt::ui::lateConnect(w, "stepDescription", [](QList<vt::Variant>& a) { ... caption a[0] ... });
//   vt::ui::lateConnect(w, "wizardResult", [](QList<vt::Variant>& a) { ... close the host ... });
//   vt::ui::lateCall(w, "loadBB", {bookPath});   // Open Briefing Book only, before begin
//   vt::ui::lateCall(w, "begin");
//   ... and when the host unloads: vt::ui::lateCall(w, "KillObjects");

#include "runtime/deliverable.h"

#include <QString>

namespace vt::bbookwizard {

// The library's own context (project "VmBriefBookWizard"): its error report and errorShown.
DeliverableContext& deliverable();

// The programmatic identifier of VmBriefBookWizardCtrl.
inline const QString kProgId = QStringLiteral("VmBriefBookWizard.VmBriefBookWizardCtrl");

// Registers VmBriefBookWizardCtrl with the control factory and gives the library its error report.
// Calling it again does no harm.
void registerControls();

// The library's message box: OK, exclamation, system-modal, brought to the foreground.
void Msg(const QString& title, const QString& prompt);

}  // namespace vt::bbookwizard
