/*
 * Makes the cube selector available to hosts by its ProgID: the registered function adds a new
 * control to the requesting host, after the library's error report is installed.
 */
#include "controls/VtCubeSelector/cube_selector.h"

#include "common/error_report.h"
#include "controls/VtCubeSelector/vm_cube_selector_ctrl.h"
#include "ui/factory.h"

namespace vt::cubeselector {

void registerControls() {
    common::installErrorReport(deliverable());
    ui::registerProgId(kProgId, [](ui::ControlHost& host, const QString& name, ui::Geom g, ui::ControlBase* container,
                                   int index) -> ui::Control* {
        return host.add<VmCubeSelectorCtrl>(name, g, container, index);
    });
}

}  // namespace vt::cubeselector
