#pragma once
// Shared by the library's sources: where procedures report a trapped failure, and the message
// box styles of the editor.

#include "controls/VtCubeEdit/cube_edit.h"

#include "runtime/trap.h"
#include "ui/msgbox.h"

namespace vt::cubeedit {

// The error path of the control's procedures: the library's report, the host form unloaded.
inline TrapSite ctrlSite(ClosableOwner* owner) { return TrapSite{deliverable(), "VmCubeEditCtrl", owner}; }

// A refusal: exclamation, OK, system-modal, in front.
constexpr int kWarningStyle = ui::vbOKOnly + ui::vbExclamation + ui::vbSystemModal + ui::vbMsgBoxSetForeground;
// A refusal without icon.
constexpr int kPlainStyle = ui::vbOKOnly + ui::vbSystemModal + ui::vbMsgBoxSetForeground;
// A confirmation: Yes and No, no icon.
constexpr int kConfirmStyle = ui::vbYesNo + ui::vbSystemModal + ui::vbMsgBoxSetForeground;

inline const QString kErrorTitle = QStringLiteral("Error");

}  // namespace vt::cubeedit
