#pragma once
// VtFreeformEdit: the control library of the freeform cube editor, VmFreeformEditCtrl
// (vm_freeform_edit_ctrl.h), a two-page editor over a cube that its host owns. Page 1 is a tab
// control hosting the cube structure editor and the dimension editor (with detail tabs for
// attributes, the calendar generator, member properties and calculation rules); page 2 builds the
// cube: it saves the design into the application store and makes the fact database and the local
// cube file beside the store.
//
// Hosts do not link the control's class: they create it by its ProgID and drive it late-bound.
// The order of the settings matters, as handing over the cube reads the others:
//
//   vt::freeform::registerControls();                                   // once (the host program does it)
//   auto* ed = vt::ui::createControl(*this, vt::freeform::kProgId, "VmFreeformEditCtrl1", {0, 0, 9000, 6600});
//   vt::ui::lateLet(ed, "selectedApp", storePath);       // the store file; the cube files go beside it
//   vt::ui::lateSet(ed, "theXLApp", vt::Variant(xlApp));  // the spreadsheet the outline imports read
//   vt::ui::lateLet(ed, "isTemplate", false);
//   vt::ui::lateLet(ed, "cubeOpened", opened);            // True: a cube of the store being edited again
//   vt::ui::lateLet(ed, "goingBack", int16_t(0));
//   vt::ui::lateSet(ed, "theCube", vt::Variant(cube));    // never Nothing; a new cube gets a free name
//   vt::ui::lateLet(ed, "theStep", int16_t(2));           // 1 the editor, any other value the build page
//   bool ok = vt::ui::lateCall(ed, "validateDims").toBool();   // before showing the build page
//   bool built = vt::ui::lateGet(ed, "isCubeBuilt").toBool();
//
// Events for the host: disableButtons(Boolean) (True while a detail tab is open: the host's own
// wizard buttons are off), minimizeForm() and restoreForm() (around picking an outline range in
// the spreadsheet), lookForHelp(int16 tag).
//
// The dimension editor ("VmDimEdit.VmDimEditCtrl") is hosted when it is installed; without it the
// tab "Cube Definition" shows the cube editor alone.

#include "runtime/deliverable.h"

#include <QString>
#include <memory>
#include <vector>

namespace vt::sheet {
class Application;
}

namespace vt::freeform {

// The library's own context (project "VmFreeFormEdit"): its error report and errorShown.
DeliverableContext& deliverable();

// The programmatic identifier of VmFreeformEditCtrl.
inline const QString kProgId = QStringLiteral("VmFreeFormEdit.VmFreeformEditCtrl");
// The hosted editors.
inline const QString kDimEditProgId = QStringLiteral("VmDimEdit.VmDimEditCtrl");

// Registers VmFreeformEditCtrl (and the editors it hosts that this program links) with the control
// factory and gives the library its error report. Calling it again does no harm.
void registerControls();

// One cell an outline import renamed or skipped.
struct rejectedItem {
    QString itemName;  // the cell's text as it stood
    QString itemType;  // "Level" or "Member"
    QString comment;   // "Name used: ...", "Level depth already exist", "Member ignored", "Ignored"
    QString location;  // "Row 12, Col 3"
};
// The records of the last outline import, shared by the control and the rejected items window.
std::vector<rejectedItem>& rejectedItems();

// The spreadsheet application the library works with (set through theXLApp).
std::shared_ptr<sheet::Application>& excelApp();

}  // namespace vt::freeform
