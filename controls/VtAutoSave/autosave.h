#pragma once
// VtAutoSave: the control library of the autosave control VtAutoSaveCtrl (vt_auto_save_ctrl.h),
// which saves a cube to "Autosave.vtc" in the application directory on a cadence in seconds.
//
//   vt::autosave::registerControls();
//   auto* saver = vt::ui::createControl(*this, vt::autosave::kProgId, "VtAutoSaveCtrl1", {0, 0, 675, 675});
//   vt::ui::lateSet(saver, "theCube", vt::Variant(cube));
//   vt::ui::lateLet(saver, "appPath", appDir + "/");    // the folder, ending with its separator
//   vt::ui::lateCall(saver, "resumeTime");
//   ... vt::ui::lateCall(saver, "pauseTimer") while the cube must not be written.

#include "runtime/deliverable.h"

#include <QString>

namespace vt::autosave {

// The library's own context (project "VmAutoSave"): its error report and errorShown.
DeliverableContext& deliverable();

inline const QString kProgId = QStringLiteral("VmAutoSave.VtAutoSaveCtrl");

// Registers VtAutoSaveCtrl with the control factory and gives the library its error report.
void registerControls();

}  // namespace vt::autosave
