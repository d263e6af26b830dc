#pragma once
// VtDataEntry: the control library of the data entry wizard, VmDataEntryCtrl
// (vm_data_entry_ctrl.h), and the data entry workbook format (data_entry_workbook.h).
//
// Hosts do not link the control's class: they create it by its ProgID and reach it late-bound,
// as the add-in's frmDataEntrySheet does:
//
//   vt::dataentry::registerControls();
//   auto* w = vt::ui::createControl(*this, vt::dataentry::kProgId, "VmDataEntryCtrl1", {0, 0, 8415, 6495});
//   vt::ui::lateConnect(w, "stepDescription", ...);   // the caption of the host
//   vt::ui::lateConnect(w, "startDataEntry", ...);    // ignore the spreadsheet's events from here
//   vt::ui::lateConnect(w, "wizardResult", ...);      // True: the workbook is built and active
//   vt::ui::lateLet(w, "selectedApp", storePath);
//   vt::ui::lateLet(w, "theXLApp", vt::Variant(app));
//   vt::ui::lateCall(w, "begin");
//
// The wizard hosts the store item list (VtStoreLoad), the dimension editor (VtDimEdit), the
// vendor's member tree and, in its help window, the help panel (VtHelp), each by ProgID; a
// missing dimension editor or member tree is told on its page and the member steps then keep the
// members already chosen.

#include "olap/k_types.h"
#include "runtime/deliverable.h"

#include <QString>

namespace vt::dataentry {

// The library's own context (project "VmDataEntry"): its error report and errorShown.
DeliverableContext& deliverable();

// The programmatic identifier of VmDataEntryCtrl.
inline const QString kProgId = QStringLiteral("VmDataEntry.VmDataEntryCtrl");

// Registers VmDataEntryCtrl with the control factory and gives the library its error report.
// Calling it again does no harm.
void registerControls();

// The member of the hierarchy whose unique name or caption equals memName exactly, searching the
// levels from the top and each level's members in order; nothing when none does.
olap::KMemberRef findMember(const olap::KHierarchyRef& aHier, const QString& memName);

}  // namespace vt::dataentry
