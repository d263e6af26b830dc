#pragma once
// VtPivotWizard: the control library of the pivot table wizard, VmPivotWizardCtrl
// (vm_pivot_wizard_ctrl.h). Seven pages lead from a welcome page through the choice of a cube (of
// the application, a local cube file or a server cube), the layout of its dimensions and the
// choice of measures and members to an Excel pivot table over the cube, optionally with a chart.
//
// Hosts do not link the control's class: they create it by its ProgID and reach it late-bound.
// The wizard hosts the cube selector, the dimension editor ("VmDimEdit.VmDimEditCtrl", its member
// trees) and, in its help window, the help panel by ProgID, so the program registers those too:
//
//   vt::pivotwizard::registerControls();
//   auto* w = vt::ui::createControl(*this, vt::pivotwizard::kProgId, "VmPivotWizardCtrl1", {0, 0, 8370, 6465});
//   vt::ui::lateLet(w, "ApplicationPath", storePath);
//   vt::ui::lateLet(w, "xlApp", vt::Variant(app));           // a vt::sheet::Application
//   vt::ui::lateConnect(w, "wizardStep", [](QList<vt::Variant>& a) { ... caption a[0], step a[1] ... });
//   vt::ui::lateConnect(w, "PivotResult", [](QList<vt::Variant>& a) { ... close the host ... });
//   vt::ui::lateCall(w, "Begin");
//
// Member trees. Collections handed to and read from a member tree (CheckMembers, kSelectedMembers,
// MembersToBeHidden) travel late-bound as CollectionObjects (runtime/collection.h) of cube model
// Members or store KMembers; a Nothing or Empty value stands for an empty collection.

#include "runtime/deliverable.h"
#include "runtime/variant.h"

#include <QString>

namespace vt::pivotwizard {

// The library's own context (project "VmPivotWizard"): its error report and errorShown.
DeliverableContext& deliverable();

// The programmatic identifier of VmPivotWizardCtrl, and of the member tree it hosts.
inline const QString kProgId = QStringLiteral("VmPivotWizard.VmPivotWizardCtrl");
inline const QString kDimEditProgId = QStringLiteral("VmDimEdit.VmDimEditCtrl");

// Registers VmPivotWizardCtrl with the control factory and gives the library its error report.
// Calling it again does no harm.
void registerControls();

// The text of one of the wizard's foreseen conditions (codes 50001 to 50024), with ErrData put in
// where the text takes it; any other code gives `currentError`, the description of the run-time
// error being handled ("" when none is).
Variant General_Error_Trap(int32_t ErrCode, const QString& ErrData = QString(), const QString& currentError = QString());
QString messageText(int32_t ErrCode, const QString& ErrData = QString(), const QString& currentError = QString());

// Message box styles of the wizard: OK, system-modal, brought to the foreground, with an icon.
inline constexpr int kCriticalStyle = 0x11010;
inline constexpr int kExclamationStyle = 0x11030;
inline constexpr int kInformationStyle = 0x11040;

// Shows a message of the table in a box of the style under the title.
void showMessage(int32_t code, const QString& data, const QString& title, int style = kExclamationStyle);

}  // namespace vt::pivotwizard
