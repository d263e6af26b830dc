#pragma once
// The help library VtHelp (type library VmHelp, "Vantrel Help Control"): the help panel
// VmHelpCtrl (vm_help_ctrl.h) with its shared hot-tip window, and the help form that a wizard shows
// around the panel (wizard_help.h). The library carries its own copy of the common library.
//
//   vt::help::registerControls();   // once, before a host creates "VmHelp.VmHelpCtrl"

#include "runtime/deliverable.h"

#include <QString>

namespace vt::help {

inline const QString kHelpProgId = QStringLiteral("VmHelp.VmHelpCtrl");

// The library's own context: project name "VmHelp", its error report and errorShown.
DeliverableContext& deliverable();

// Registers the library's control with the control factory and gives the library its error report
// (again is harmless).
void registerControls();

}  // namespace vt::help
