/*
 * Connects the parser control to the control factory: registering installs error reporting and a
 * creator that adds a VmParserCtrl to the requesting host; unregistering withdraws only the
 * program identifier.
 */
#include "controls/VtParser/parser_library.h"

#include "controls/VtParser/vm_parser_ctrl.h"
#include "common/error_report.h"
#include "runtime/deliverable.h"
#include "ui/factory.h"

namespace vt::parser {

void DllRegisterServer() {
    common::installErrorReport(deliverable());
    ui::registerProgId(kProgId, [](ui::ControlHost& host, const QString& name, ui::Geom g, ui::ControlBase* container,
                                   int index) -> ui::Control* {
        return host.add<VmParserCtrl>(name, g, container, index);
    });
}

void DllUnregisterServer() { ui::unregisterProgId(kProgId); }

}  // namespace vt::parser
