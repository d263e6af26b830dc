/*
 * Connects the control library to its host: installs the error report and registers a creator
 * under kProgId that adds a VmCalendarCtrl to the requesting host.
 */
#include "calendar.h"

#include "vm_calendar_ctrl.h"

#include "common/error_report.h"
#include "ui/factory.h"

namespace vt::calendar {

void registerControls() {
    common::installErrorReport(deliverable());
    ui::registerProgId(kProgId, [](ui::ControlHost& host, const QString& name, ui::Geom g, ui::ControlBase* container,
                                   int index) -> ui::Control* {
        return host.add<VmCalendarCtrl>(name, g, container, index);
    });
}

}  // namespace vt::calendar
