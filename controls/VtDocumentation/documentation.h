#pragma once
// VtDocumentation: the control library of the cube documentation control VmDocumentationCtrl
// (vm_documentation_ctrl.h), which writes one cube definition to a new worksheet "Cube
// Documentation" or to a text file.
//
//   vt::documentation::registerControls();
//   auto* doc = vt::ui::createControl(*this, vt::documentation::kProgId, "VmDocumentationCtrl1", {0, 0, 5175, 3255});
//   vt::ui::lateLet(doc, "selectedApp", storePath);
//   vt::ui::lateSet(doc, "theCube", vt::Variant(cube));
//   vt::ui::lateSet(doc, "theXLapp", vt::Variant(app));
//   vt::ui::lateConnect(doc, "wizardResult", [](QList<vt::Variant>& a) { ... close the window ... });

#include "runtime/deliverable.h"

#include <QString>

namespace vt::documentation {

// The library's own context (project "VmDocumentation"): its error report and errorShown.
DeliverableContext& deliverable();

inline const QString kProgId = QStringLiteral("VmDocumentation.VmDocumentationCtrl");

// Registers VmDocumentationCtrl with the control factory and gives the library its error report.
void registerControls();

}  // namespace vt::documentation
