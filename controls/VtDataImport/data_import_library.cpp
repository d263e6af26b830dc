/*
 * Installs the error report on the library's context, then gives the control factory a function
 * that adds the control to the host asking for it.
 */
#include "data_import.h"

#include "vm_data_import_ctrl.h"

#include "common/error_report.h"
#include "ui/factory.h"

namespace vt::dataimport {

void registerControls() {
    common::installErrorReport(deliverable());
    ui::registerProgId(kProgId, [](ui::ControlHost& host, const QString& name, ui::Geom g, ui::ControlBase* container,
                                   int index) -> ui::Control* {
        return host.add<VmDataImportCtrl>(name, g, container, index);
    });
}

}  // namespace vt::dataimport
