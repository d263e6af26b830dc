#pragma once
// VtCubeSelector: the control library of the cube selector, VmCubeSelectorCtrl
// (vm_cube_selector_ctrl.h), and its selection types (selection_type.h).
//
// The selector hosts the store item list of VtStoreLoad by ProgID, so the program registers both
// libraries before a host creates the selector:
//
//   vt::storeload::registerControls();
//   vt::cubeselector::registerControls();
//   auto* selector = vt::ui::createControl(*this, vt::cubeselector::kProgId, "VmCubeSelectorCtrl1", {0, 0, 7935, 4695});
//   vt::ui::lateLet(selector, "SelectedApp", storePath);
//   ... when the user leaves the cube page:
//   if (vt::ui::lateGet(selector, "selectionType").toInt32() == vt::SELECTION_TYPE_SERVER) ...
//   QString cube = vt::ui::lateGet(selector, "cubeName").toString();

#include "runtime/deliverable.h"

#include <QString>

namespace vt::cubeselector {

// The library's own context (project "VmCubeSelector"): its error report and errorShown.
DeliverableContext& deliverable();

// The programmatic identifier of VmCubeSelectorCtrl.
inline const QString kProgId = QStringLiteral("VmCubeSelector.VmCubeSelectorCtrl");

// Registers VmCubeSelectorCtrl with the control factory and gives the library its error report.
// Calling it again does no harm.
void registerControls();

}  // namespace vt::cubeselector
