/*
 * Makes the input box creatable by ProgID, once its error report and hosted resizer are in place.
 */
#include "controls/VtInput/input_library.h"

#include "common/error_report.h"
#include "controls/VtInput/vm_input_ctrl.h"
#include "controls/VtSizer/sizer_library.h"
#include "ui/factory.h"

namespace vt::input {

void registerControls() {
    common::installErrorReport(deliverable());
    sizer::registerControls();
    // The lambda captures nothing, so it stays valid after this function returns.
    ui::registerProgId(kInputProgId, [](ui::ControlHost& host, const QString& name, ui::Geom g, ui::ControlBase* container,
                                        int index) -> ui::Control* { return host.add<VmInputCtrl>(name, g, container, index); });
}

}  // namespace vt::input
