#pragma once
// VtPropertyEdit: the control library of the member property editor, VmPropertyEditCtrl
// (vm_property_edit_ctrl.h), with its new-property dialog frmNewProp, which hosts the input box
// of VtInput by its ProgID.
//
// Hosts create the editor by its ProgID and reach it late-bound:
//
//   vt::propertyedit::registerControls();
//   auto* ed = vt::ui::createControl(*this, vt::propertyedit::kProgId, "VmPropertyEditCtrl1", {0, 0, 5895, 5655});
//   vt::ui::lateSet(ed, "theLevel", vt::Variant(aLevel));   // draws the grid of the level
//   vt::ui::lateLet(ed, "enabled", false);                  // hides the grid, greys the buttons
//
// The editor changes the level's property definitions and the members' values in place; it never
// creates or frees levels or members.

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
