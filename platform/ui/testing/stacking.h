#pragma once
// Which window is on top, as a person sees it. Every window the program shows beside its main
// window has an owner, the window it was opened from, shown. With a window manager (a real X
// screen with one running), the desktop stacks each window above its owner and the window the
// person is using (the active one) under none but the windows it owns.
//
//     EXPECT_EQ(windowsOutOfPlace(), "");     // after a step that could have hidden a window

#include <QList>
#include <QString>

class QWidget;

namespace vt::ui::testing {

// A window manager runs on the screen the program shows its windows on.
bool windowManagerRuns();

// The program's shown windows from the bottom to the top as the window manager stacks them;
// empty without one.
QList<QWidget*> stackingOrder();

// What is out of place among the windows shown now, one line each ("" when nothing is): a window
// beside a main window with no shown owner; with a window manager, a window under its owner, a
// window over the active one that the active one does not own, or no active window at all. With a window manager, waits up to
// `ms` milliseconds for it to settle.
QString windowsOutOfPlace(int ms = 3000);

}  // namespace vt::ui::testing
