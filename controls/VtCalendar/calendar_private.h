#pragma once
// Shared by the control's sources: where its procedures report a trapped failure.

#include "calendar.h"

#include "runtime/trap.h"

namespace vt::calendar {

// The error path of the control's procedures: the library's report, the host form unloaded.
inline TrapSite site(ClosableOwner* owner) { return TrapSite{deliverable(), "VmCalendarCtrl", owner}; }

}  // namespace vt::calendar
