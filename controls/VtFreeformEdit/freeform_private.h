#pragma once
// Shared by the library's sources: where procedures report a trapped failure and the message box
// styles of the editor.

#include "controls/VtFreeformEdit/freeform_edit.h"

#include "runtime/trap.h"
#include "ui/msgbox.h"

namespace vt::freeform {

inline constexpr const char* kCtrlModule = "VmFreeformEditCtrl";
inline TrapSite ctrlSite(ClosableOwner* owner) { return TrapSite{deliverable(), kCtrlModule, owner}; }

constexpr int kFront = ui::vbSystemModal + ui::vbMsgBoxSetForeground;
constexpr int kPlainStyle = ui::vbOKOnly + kFront;
constexpr int kCriticalStyle = ui::vbOKOnly + ui::vbCritical + kFront;
constexpr int kWarningStyle = ui::vbOKOnly + ui::vbExclamation + kFront;
constexpr int kInfoStyle = ui::vbOKOnly + ui::vbInformation + kFront;
constexpr int kQuestionStyle = ui::vbYesNo + ui::vbQuestion + kFront;

inline const QString kErrorTitle = QStringLiteral("Error");

// The wait cursor of the library (the spreadsheet's and the forms').
void mouseWait();
void mouseNormal();

}  // namespace vt::freeform
