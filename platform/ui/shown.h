#pragma once
// Forms and the prompts' dialogs report here each window that has been shown (or reshaped) in front
// of the person. The program does nothing with it. The tests check the layout of every window shown:
// their library (ui/testing/shown_hook.cpp) defines windowShown again, and the linker takes that
// definition for every program that links it; the program's is a weak symbol for that reason.

class QWidget;

namespace vt::ui {

// Reports a window that is now on screen.
void windowShown(QWidget* window);

}  // namespace vt::ui
