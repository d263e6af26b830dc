#pragma once
// VtCubeEdit: the control library of the cube structure editor, VmCubeEditCtrl
// (vm_cube_edit_ctrl.h), with its add dialog frmAddItem and its cube name dialog frmCubeName.
//
// Hosts do not link the control's class: they create it by its ProgID through the control factory
// and reach it late-bound, the model objects travelling in vt::Variant values:
//
//   vt::cubeedit::registerControls();
//   auto* ed = vt::ui::createControl(*this, vt::cubeedit::kProgId, "VmCubeEditCtrl1", {0, 0, 3735, 5970});
//   vt::ui::lateLet(ed, "selectedApp", storePath);
//   vt::ui::lateLet(ed, "cubeOpened", true);
//   vt::ui::lateSet(ed, "theCube", vt::Variant(cube));       // draws the tree (names an unnamed cube)
//   vt::ui::lateConnect(ed, "levelClicked", [](QList<vt::Variant>& a) { ... a[0].objectAs<vt::level>() ... });
//   QString kind = vt::ui::lateGet(ed, "selectedType").toString();   // "CUBE", "DIMENSION", ...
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
