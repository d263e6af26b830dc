#pragma once
// The OLAP vendor's controls: the dimension tree KDimTree ("KDimTreeCtrl.KDimTree", dim_tree.h)
// and the briefing book viewer KProClarity ("KProClarityCtrl.KProClarity", proclarity.h). No
// deliverable includes this layer: hosts create the controls by ProgID through the ui layer's
// control factory and call them late-bound by dispatch number.
//
// ----- Developer guide ---------------------------------------------------------------------------
// A program registers both once, as an installation would:
//
//     vt::vendor::registerControls();
//     auto* tree = vt::ui::createControl(form, "KDimTreeCtrl.KDimTree", "dimTree", {120, 120, 3735, 4935});
//     vt::ui::lateLetId(tree, 4, true);                         // multiSelect
//     vt::ui::lateCallId(tree, 5, {vt::Variant(axis), 0});     // bind(axis, position)
//     vt::ui::lateConnectId(tree, 1, [](QList<vt::Variant>& a) { a[2] = true; });  // no context menu
// ------------------------------------------------------------------------------------------------

namespace vt::vendor {

// Registers both ProgIDs with the control factory.
void registerControls();

}  // namespace vt::vendor
