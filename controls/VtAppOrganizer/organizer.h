#pragma once
// VtAppOrganizer: the control library of the application organizer, VmAppOrganizerCtrl
// (vm_app_organizer_ctrl.h), with its windows frmOverwrite, frmCubeDocument and frmAudit.
//
// Hosts do not link the control's class: they create it by its ProgID through the control factory
// and reach it late-bound. The organizer hosts the cube documentation control (VtDocumentation) in
// frmCubeDocument and the form resizer (VtSizer) in frmAudit by ProgID, so the program registers
// those libraries too:
//
//   vt::organizer::registerControls();
//   auto* org = vt::ui::createControl(*this, vt::organizer::kProgId, "VmAppOrganizerCtrl1", {120, 720, 7380, 3375});
//   vt::ui::lateLet(org, "theXLApp", vt::Variant(app));
//   vt::ui::lateCall(org, "setApp", {storePath, QString()});   // the first type with items is shown
//   ... a toolbar button: vt::ui::lateCall(org, "backup");
//   if (vt::ui::lateGet(org, "cubeSelected").toBool()) vt::ui::lateCall(org, "documentSelectedCube");

#include "runtime/deliverable.h"

#include <QString>

namespace vt::organizer {

// The library's own context (project "VmAppOrganizer"): its error report and errorShown.
DeliverableContext& deliverable();

// The programmatic identifier of VmAppOrganizerCtrl.
inline const QString kProgId = QStringLiteral("VmAppOrganizer.VmAppOrganizerCtrl");

// Registers VmAppOrganizerCtrl with the control factory and gives the library its error report.
// Calling it again does no harm.
void registerControls();

}  // namespace vt::organizer
