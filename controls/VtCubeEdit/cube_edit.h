#pragma once
// VtCubeEdit: the control library of the cube structure editor, VmCubeEditCtrl
// (vm_cube_edit_ctrl.h), with its add dialog frmAddItem and its cube name dialog frmCubeName.
//
// Hosts do not link the control's class: they create it by its ProgID through the control factory
// and drive it late-bound, the model objects travelling in vt::Variant values. A host page does,
// in this order:
//
//   vt::cubeedit::registerControls();                                  // once (the host program does it)
//   auto* ed = vt::ui::createControl(*this, vt::cubeedit::kProgId, "VmCubeEditCtrl1", {0, 0, 3735, 5970});
//   vt::ui::lateLet(ed, "showBottomBorder", false);                    // status bar; header: showTopBorder
//   vt::ui::lateLet(ed, "enableZoom", true);                           // offers the ZOOM button
//   vt::ui::lateSet(ed, "theCube", vt::Variant(cube));   // draws the tree; an unnamed cube is named at once
//   vt::ui::lateLet(ed, "selectedApp", storePath);        // the store asked whether a cube name is taken
//   vt::ui::lateLet(ed, "cubeOpened", opened);            // True: the cube is stored under its present name
//   vt::ui::lateCall(ed, "drawCube", {QString()});
//
// What the user picks and asks for comes as events (arguments in the order given):
//   dimensionClicked(Dimension), hierarchyClicked(Hierarchy), levelClicked(level)   a node chosen
//   propertiesClicked(Dimension, Hierarchy, level)       Define Properties on a level
//   calculationRules(), calendarGeneration(), zoomClicked(), lookForHelp(int16 8001 tree / 8002 toolbar)
//   dimensionAdded / hierarchyAdded / levelAdded(object)  from the add dialog, nodes already drawn
//   refreshDim(), levelDeleted(name, Dimension), hierarchyDeleted(name, Dimension)   after a deletion
//   vt::ui::lateConnect(ed, "levelClicked", [](QList<vt::Variant>& a) { ... a[0].objectAs<vt::level>() ... });
//
// The host reads "selectedType" ("CUBE", "DIMENSION", "HIERARCHY", "LEVEL" or "") and
// "selectedItem" (the model object, or nothing) to learn what is picked. After changing the model
// itself it redraws keeping the selection: drawCube(lateGet(ed, "selectedNode")). Its own buttons
// call "newDimension" and "renameCube"; its help mode calls "hotTipSet" and "hotTipEnd".
//
// The control edits the host's cube in place through the model's own operations; it never frees
// the cube or anything in it.

#include "runtime/deliverable.h"

#include <QString>
#include <cstdint>

namespace vt::cubeedit {

// The library's own context (project "VmCubeEdit"): its error report and errorShown.
DeliverableContext& deliverable();

// The programmatic identifier of VmCubeEditCtrl.
inline const QString kProgId = QStringLiteral("VmCubeEdit.VmCubeEditCtrl");

// Registers VmCubeEditCtrl with the control factory and gives the library its error report.
// Calling it again does no harm.
void registerControls();

// The characters no dimension, hierarchy, level or cube name may hold, in the order the messages
// list them (the tenth is the broken bar U+00A6; the vertical line is allowed).
QString forbiddenNameCharacters();

// The character check of item names shared by the add dialog and the rename commands: True when
// the name holds none of the forbidden characters (an empty name passes); otherwise the user is
// told which characters are refused and the answer is False.
bool validateItemName(const QString& aName);

// Where the last right-button press on a tree node was, in twips of the screen; one pair for the
// whole library, both 0 until the first such press. The add dialog places itself there.
struct RightClick {
    int16_t x = 0;
    int16_t y = 0;
};
RightClick& rightClick();

}  // namespace vt::cubeedit
