#pragma once
// VtStoreLoad: the control library of the store item list, VmStoreLoadCtrl (vm_store_load_ctrl.h),
// and the item type numbers of the application store (file_type.h).
//
// Hosts do not link the control's class: they create it by its ProgID through the control factory
// and reach it late-bound. The program (or a test) registers the library once:
//
//   vt::storeload::registerControls();
//   auto* list = vt::ui::createControl(*this, vt::storeload::kProgId, "VmStoreLoadCtrl1", {120, 120, 4335, 3390});
//   vt::ui::lateLet(list, "applicationFileName", storePath);
//   vt::ui::lateCall(list, "drawFiles", {vt::Variant(int32_t(vt::ftype_models))});
//   vt::ui::lateConnect(list, "itemClicked", [](QList<vt::Variant>& a) { ... a[0] is the item's name ... });

#include "runtime/deliverable.h"

#include <QString>

namespace vt::storeload {

// The library's own context (project "VmStoreLoad"): its error report and errorShown.
DeliverableContext& deliverable();

// The programmatic identifier of VmStoreLoadCtrl.
inline const QString kProgId = QStringLiteral("VmStoreLoad.VmStoreLoadCtrl");

// Registers VmStoreLoadCtrl with the control factory and gives the library its error report.
// Calling it again does no harm.
void registerControls();

}  // namespace vt::storeload
