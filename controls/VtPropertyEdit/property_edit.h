#pragma once
// VtPropertyEdit: the control library of the member property editor, VmPropertyEditCtrl
// (vm_property_edit_ctrl.h), with its new-property dialog frmNewProp, which hosts the input box
// of VtInput by its ProgID.
//
// Hosts create the editor by its ProgID and drive it late-bound, the model objects travelling in
// vt::Variant values:
//
//   vt::propertyedit::registerControls();                              // once (the host program does it)
//   auto* ed = vt::ui::createControl(*this, vt::propertyedit::kProgId, "VmPropertyEditCtrl1", {0, 0, 5895, 5655});
//   vt::ui::lateLet(ed, "enabled", true);                    // False hides the grid and greys the buttons
//   vt::ui::lateSet(ed, "theLevel", vt::Variant(aLevel));   // draws the grid of the level (nothing: switched off)
//   vt::ui::lateConnect(ed, "propertyAdded", [](QList<vt::Variant>& a) { ... a[0].objectAs<vt::Property>() ... });
//   vt::ui::lateConnect(ed, "propertyDeleted", [](QList<vt::Variant>&) { ... });
//   vt::ui::lateCall(ed, "drawLevel");                       // after the host changed the level itself
//
// The user then types values into the cells, adds properties through the button "Add Property"
// (the modeless dialog frmNewProp, which stays open for several names) and deletes the current
// column's property with "Delete Property". The editor changes the level's property definitions
// and the members' values in place; it never creates or frees levels or members. The edited level
// and the enabled flag are kept once for the whole library, as every instance shares them.

#include "model/model_types.h"
#include "runtime/deliverable.h"

#include <QPointer>
#include <QString>
#include <cstdint>

namespace vt::ui {
class FlexGrid;
}

namespace vt::propertyedit {

// The library's own context (project "VmPropertyEdit"): its error report and errorShown.
DeliverableContext& deliverable();

// The programmatic identifier of VmPropertyEditCtrl.
inline const QString kProgId = QStringLiteral("VmPropertyEdit.VmPropertyEditCtrl");

// Registers VmPropertyEditCtrl (and the input box its dialog hosts) with the control factory and
// gives the library its error report. Calling it again does no harm.
void registerControls();

// What the library keeps once for all its editors: the level edited, the enabled flag and the
// grid the new-property dialog sizes after an addition.
struct EditorState {
    LevelRef level;
    bool enabled = false;
    QPointer<ui::FlexGrid> dialogGrid;
};
EditorState& editorState();

// Sizes every column of the grid to its widest text, at least 1000 twips, then makes oldCol and
// oldRow the current cell where they lie inside the grid.
void autosizeGridColumns(ui::FlexGrid* theGrid, int32_t oldCol, int32_t oldRow);

}  // namespace vt::propertyedit
