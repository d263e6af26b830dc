/*
 * Installs the error report first, then hands the control factory a function that adds the wizard
 * to the requesting host, so code naming only the ProgID can create it.
 */
#include "controls/VtPivotWizard/pivot_wizard.h"

#include "controls/VtPivotWizard/vm_pivot_wizard_ctrl.h"

#include "common/error_report.h"
#include "ui/factory.h"

namespace vt::pivotwizard {

void registerControls() {
    common::installErrorReport(deliverable());
    ui::registerProgId(kProgId, [](ui::ControlHost& host, const QString& name, ui::Geom g, ui::ControlBase* container,
                                   int index) -> ui::Control* {
        return host.add<VmPivotWizardCtrl>(name, g, container, index);
    });
}

}  // namespace vt::pivotwizard
