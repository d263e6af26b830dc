#pragma once
// VtDimEdit: the control library of the dimension editor, VmDimEditCtrl (vm_dim_edit_ctrl.h),
// with its member dialog frmMember, its import error list frmLoadErrors and the form
// frmCalculations that hosts the calculations wizard.
//
// ----- Hosting the editor (late-bound, by ProgID) ----------------------------------------------
// Hosts do not link the control's class: the program registers the library once and a host form
// creates the editor by its ProgID, then reaches it only through its properties, methods and
// events by name. Model objects (Dimension, Hierarchy, level, Member) and store objects
// (olap::KDimension, olap::KMember) travel in vt::Variant values; collections travel as a
// CollectionObject (below).
//
//   vt::dimedit::registerControls();
//   auto* ed = vt::ui::createControl(*this, vt::dimedit::kProgId, "VmDimEditCtrl1", {0, 0, 4695, 5685});
//
//   // The freeform editor: edit a dimension.
//   vt::ui::lateLet(ed, "freeFormMode", true);
//   vt::ui::lateSet(ed, "Dimension", vt::Variant(dim));             // draws the first hierarchy
//   vt::ui::lateConnect(ed, "memberAdded", [](QList<vt::Variant>& a) { a[0].objectAs<vt::Member>(); });
//   vt::ui::lateSet(ed, "selectedMember", vt::Variant(member));     // opens its branch, selects it
//   vt::ui::lateCall(ed, "newMember");                              // the add dialog under it
//   auto m = vt::ui::lateGet(ed, "selectedMember").objectAs<vt::Member>();
//
//   // The pivot table and data entry wizards: let the user tick members.
//   vt::ui::lateLet(ed, "readOnly", true);
//   vt::ui::lateLet(ed, "selectionMode", true);
//   vt::ui::lateSet(ed, "Dimension", vt::Variant(dim));
//   vt::ui::lateCall(ed, "CheckMembers", {vt::Variant(preset)});     // preset: CollectionRef
//   auto ticked = vt::ui::lateGet(ed, "selectedMembers").objectAs<vt::dimedit::CollectionObject>();
//   auto hidden = vt::ui::lateCall(ed, "MembersToBeHidden").objectAs<vt::dimedit::CollectionObject>();
//
//   // Members of a store cube: the tree type first, then the flags, then the store dimension.
//   vt::ui::lateLet(ed, "TreeType", int16_t(vt::dimedit::TREE_PROCLARITY));
//   vt::ui::lateLet(ed, "selectionMode", true);
//   vt::ui::lateSet(ed, "K_Dimension", vt::Variant(kDimension));
//   auto kTicked = vt::ui::lateGet(ed, "kSelectedMembers").objectAs<vt::dimedit::CollectionObject>();
//
// Events arrive by name (or by number, 1 selectedMember ... 16 refreshCube). The editor never
// loads, saves or frees a cube; it changes the host's model in place.
// ------------------------------------------------------------------------------------------------

#include "runtime/collection.h"
#include "runtime/deliverable.h"
#include "runtime/variant.h"

#include "model/model_types.h"

#include <QString>
#include <memory>

namespace vt::dimedit {

// The library's own context (project "VmDimEdit"): its error report and errorShown.
DeliverableContext& deliverable();

// The programmatic identifier of VmDimEditCtrl.
inline const QString kProgId = QStringLiteral("VmDimEdit.VmDimEditCtrl");

// What the tree area shows.
enum eTreeType : int16_t {
    TREE_VANTREL = 0,     // the member tree over the cube model
    TREE_PROCLARITY = 1,  // the store tree over a dimension of the OLAP store library
};

// A collection crossing the late-bound interface (runtime/collection.h): ordered, 1-based, keys
// without regard to case; items are Variants holding members (vt::Member, or vt::olap::KMember for
// the store tree).
using CollectionObject = vt::CollectionObject;
using CollectionRef = std::shared_ptr<CollectionObject>;

// The member last right-clicked in any member tree of the library and its cube; one pair for all
// editors, read by frmCalculations when it hands them to the calculations wizard.
struct PopupTarget {
    MemberRef popupMember;
    CubeRef popupCube;
};
PopupTarget& popupTarget();

// Registers VmDimEditCtrl with the control factory and gives the library its error report.
// Calling it again does no harm.
void registerControls();

}  // namespace vt::dimedit
