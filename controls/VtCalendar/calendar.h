#pragma once
// VtCalendar: the control library of the calendar generator, VmCalendarCtrl (vm_calendar_ctrl.h),
// which generates a cube's time dimension again: one hierarchy of Year, Quarter, Month, Week and
// Day levels with their member properties and all members of a date range.
//
// Hosts do not link the control's class: they create it by its ProgID through the control factory
// and reach it late-bound. The program (or a test) registers the library once:
//
//   vt::calendar::registerControls();
//   auto* cal = vt::ui::createControl(*this, vt::calendar::kProgId, "VmCalendarCtrl1", {0, 0, 6300, 3990});
//   vt::ui::lateSet(cal, "theCube", vt::Variant(cube));
//   vt::ui::lateSet(cal, "theTimeDimension", vt::Variant(cube->timeDimensionAt(1)));
//   vt::ui::lateConnect(cal, "wizardResult", [](QList<vt::Variant>& a) { ... a[0].toBool() ... });

#include "runtime/deliverable.h"

#include <QString>

namespace vt::calendar {

// The library's own context (project "VmCalendar"): its error report and errorShown.
DeliverableContext& deliverable();

// The programmatic identifier of VmCalendarCtrl.
inline const QString kProgId = QStringLiteral("VmCalendar.VmCalendarCtrl");

// Registers VmCalendarCtrl with the control factory and gives the library its error report.
// Calling it again does no harm.
void registerControls();

}  // namespace vt::calendar
