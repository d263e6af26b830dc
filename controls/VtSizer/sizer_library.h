#pragma once
// The form resizer library VtSizer (type library VmSizer, "Vantrel Form Resizer"): one control,
// VmSizerCtrl (vm_sizer_ctrl.h). The library stands alone: it carries no copy of the common
// library and reports no errors.
//
//   vt::sizer::registerControls();   // once, before a host creates "VmSizer.VmSizerCtrl"

#include <QString>

namespace vt::sizer {

inline const QString kSizerProgId = QStringLiteral("VmSizer.VmSizerCtrl");

// Registers the library's control with the control factory (again is harmless).
void registerControls();

}  // namespace vt::sizer
