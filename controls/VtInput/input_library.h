#pragma once
// The input box library VtInput (type library VmInput, "Vantrel Input Control"): one control,
// VmInputCtrl (vm_input_ctrl.h), which hosts a form resizer of VtSizer. The library carries its own
// copy of the common library.
//
//   vt::input::registerControls();   // once, before a host creates "VmInput.VmInputCtrl"

#include "runtime/deliverable.h"

#include <QString>

namespace vt::input {

inline const QString kInputProgId = QStringLiteral("VmInput.VmInputCtrl");

// The library's own context: project name "VmInput", its error report and errorShown.
DeliverableContext& deliverable();

// Registers the library's control (and the resizer it hosts) with the control factory and gives the
// library its error report (again is harmless).
void registerControls();

}  // namespace vt::input
