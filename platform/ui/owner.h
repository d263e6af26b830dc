#pragma once
// Owned windows: a form, wizard or dialog stays above the window it was opened from, on a desktop
// with a window manager (which keeps a window above its owner: the transient parent of its native
// window) as on one without. A window that goes away hands the windows it owned to its own owner,
// so that none is left to fall behind the main window.
//
//     setOwner(window, openerFor(window));   // before the window is first shown
//     ...
//     handOnOwned(window);                    // before it is hidden or destroyed

class QWidget;

namespace vt::ui {

// The window a new window `w` is opened from: the modal window up now, else the active window,
// else (a desktop without a window manager makes none active) the largest shown window. Never `w`
// itself, a window that `w` owns (directly or further down) nor a minimized one (whose owned
// windows a desktop minimizes with it); nullptr when there is none.
QWidget* openerFor(const QWidget* w);

// Makes `owner` the owner of the top-level window `w` (nullptr: no owner). An owner that `w` owns
// itself, directly or further down, is refused (w keeps no owner). Set before `w` is shown: a
// window manager reads it when the window is mapped.
void setOwner(QWidget* w, QWidget* owner);

// The owner of the top-level window `w`, or nullptr.
QWidget* ownerOf(const QWidget* w);

// The windows shown now that `w` owns are handed to w's own owner (or, without one, to the window
// the person works in), as `w` is about to hide or go.
void handOnOwned(QWidget* w);

}  // namespace vt::ui
