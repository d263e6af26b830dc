#pragma once
// The control library VtParser (type library VmParser, "Calculations Parser"): its context and its
// registration with the control factory.
//
//   vt::parser::DllRegisterServer();                       // once, when the library is installed
//   auto* c = vt::ui::createControl(form, vt::parser::kProgId, "VmParserCtrl1", {0, 0, 5295, 3495});
//
// Registering also gives the library its error report form (the common error path).

#include <QString>

namespace vt {
class DeliverableContext;
}

namespace vt::parser {

// The library's own context: project name "VmParser", error report slot and errorShown.
vt::DeliverableContext& deliverable();

// The programmatic identifier of VmParserCtrl: the library's project name and the class name.
inline const QString kProgId = QStringLiteral("VmParser.VmParserCtrl");

// Registers VmParserCtrl under kProgId with the control factory and installs the library's error
// report. Running it again changes nothing.
void DllRegisterServer();
// Removes the registration.
void DllUnregisterServer();

}  // namespace vt::parser
