/*
 * Registers the help panel under its ProgID, so a host can create it by name.
 */
#include "controls/VtHelp/help_library.h"

#include "common/error_report.h"
#include "controls/VtHelp/vm_help_ctrl.h"
#include "ui/factory.h"

namespace vt::help {

void registerControls() {
    // Ties error reports to this library's own context, not the host's.
    common::installErrorReport(deliverable());
    ui::registerProgId(kHelpProgId, [](ui::ControlHost& host, const QString& name, ui::Geom g, ui::ControlBase* container,
                                       int index) -> ui::Control* { return host.add<VmHelpCtrl>(name, g, container, index); });
}

}  // namespace vt::help
