#pragma once
// Shared by the control's sources: where its procedures report a trapped failure, and small helpers.

#include "controls/VtPivotWizard/pivot_wizard.h"

#include "olap/k_types.h"
#include "runtime/trap.h"

#include <QList>

namespace vt::pivotwizard {

inline TrapSite site(ClosableOwner* owner) { return TrapSite{deliverable(), "VmPivotWizardCtrl", owner}; }

inline constexpr const char* kDefaultsKey = "Software\\Vantrel\\Defaults";
inline constexpr const char* kShowWelcomeValue = "ShowPivotWizardStep1";

// The objects of a collection that travelled late-bound (a CollectionObject, an array of objects,
// a single object, or nothing).
QList<ObjectRef> objectList(const Variant& collection);
// A CollectionObject of the objects, as a collection travels late-bound.
Variant objectArray(const QList<ObjectRef>& objects);
// A new connection with the local cube file open, through the last provider of the library's list.
olap::KConnectionRef openCubeFile(const QString& path);

}  // namespace vt::pivotwizard
