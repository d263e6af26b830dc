#pragma once
// Shared by the library's sources: where procedures report a trapped failure, the message box
// styles and titles of the editor, and the guards of its redraw lock and pointer.

#include "controls/VtDimEdit/dim_edit.h"

#include "runtime/trap.h"
#include "ui/msgbox.h"
#include "ui/screen.h"
#include "ui/units.h"
#include "ui/windows.h"

namespace vt::dimedit {

// The error path of the control's procedures: the library's report, the host form unloaded.
inline TrapSite ctrlSite(ClosableOwner* owner) { return TrapSite{deliverable(), "VmDimEditCtrl", owner}; }

// OK, no icon, system-modal, in front.
constexpr int kPlainStyle = ui::vbOKOnly + ui::vbSystemModal + ui::vbMsgBoxSetForeground;
// OK with the exclamation icon.
constexpr int kWarningStyle = ui::vbOKOnly + ui::vbExclamation + ui::vbSystemModal + ui::vbMsgBoxSetForeground;
// Yes and No, no icon.
constexpr int kConfirmStyle = ui::vbYesNo + ui::vbSystemModal + ui::vbMsgBoxSetForeground;

inline const QString kErrorTitle = QStringLiteral("Error");
inline const QString kWarningTitle = QStringLiteral("Warning");

// Suspends repainting of a window until the scope ends, whatever way it ends.
class RedrawLock {
public:
    explicit RedrawLock(int32_t hwnd) { ui::LockWindowUpdate(hwnd); }
    ~RedrawLock() { ui::LockWindowUpdate(0); }
    RedrawLock(const RedrawLock&) = delete;
    RedrawLock& operator=(const RedrawLock&) = delete;
};

// The wait pointer until the scope ends.
class WaitPointer {
public:
    WaitPointer() { ui::Screen::setMousePointer(ui::vbHourglass); }
    ~WaitPointer() { ui::Screen::setMousePointer(ui::vbDefault); }
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;
};

// Sets a flag for the scope and clears it at the end, also when the scope ends by an error.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

}  // namespace vt::dimedit
