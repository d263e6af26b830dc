#pragma once
// VtDataImport: the control library of the data load wizard, VmDataImportCtrl
// (vm_data_import_ctrl.h), with its forms: the log viewers (frmViewAudit, frmViewError), the
// progress window (frmProgress) and the member picker (frmPickSingleMember).
//
// Hosts do not link the control's class: they create it by its ProgID and drive it late-bound
// (addin/wizard_host.h). The wizard itself hosts the cube selector (VtCubeSelector), the help panel
// (VtHelp) and, in its member picker, the dimension editor, all by ProgID, so the program registers
// those libraries too:
//
//   vt::dataimport::registerControls();
//   auto* w = vt::ui::createControl(form, vt::dataimport::kProgId, "VmDataImportCtrl1", {0, 0, 8415, 6465});
//   vt::ui::lateLet(w, "SelectedApp", storePath);
//   vt::ui::lateLet(w, "XLApp", vt::Variant(app));
//   vt::ui::lateCall(w, "Begin");

#include "runtime/deliverable.h"

#include <QString>

namespace vt::dataimport {

// The library's own context (project "VmDataImport"): its error report, errorShown and forms.
DeliverableContext& deliverable();

// The programmatic identifier of VmDataImportCtrl.
inline const QString kProgId = QStringLiteral("VmDataImport.VmDataImportCtrl");

// Registers VmDataImportCtrl with the control factory and gives the library its error report.
// Calling it again does no harm.
void registerControls();

}  // namespace vt::dataimport
