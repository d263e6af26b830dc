/*
 * Makes the editor creatable by its ProgID: registration installs the error report on the
 * library's context, and that same context holds the single popup target which all editors share.
 */
#include "controls/VtDimEdit/dim_edit.h"

#include "controls/VtDimEdit/vm_dim_edit_ctrl.h"

#include "common/error_report.h"
#include "ui/factory.h"

namespace vt::dimedit {

void registerControls() {
    common::installErrorReport(deliverable());
    ui::registerProgId(kProgId, [](ui::ControlHost& host, const QString& name, ui::Geom g, ui::ControlBase* container,
                                   int index) -> ui::Control* {
        return host.add<VmDimEditCtrl>(name, g, container, index);
    });
}

PopupTarget& popupTarget() { return deliverable().singleton<PopupTarget>(); }

}  // namespace vt::dimedit
