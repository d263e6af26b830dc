/*
 * Hands the control factory a creator that adds the wizard control to whichever host asks for its
 * ProgID, after installing the library's error report.
 */
#include "calculations.h"

#include "vm_calculations_ctrl.h"

#include "common/error_report.h"
#include "ui/factory.h"

namespace vt::calculations {

void registerControls() {
    common::installErrorReport(deliverable());
    ui::registerProgId(kProgId, [](ui::ControlHost& host, const QString& name, ui::Geom g, ui::ControlBase* container,
                                   int index) -> ui::Control* {
        return host.add<VmCalculationsCtrl>(name, g, container, index);
    });
}

}  // namespace vt::calculations
