#pragma once
// Forms and the prompts' dialogs report here each window that has been shown (or reshaped) in front
// of the person. It goes to the tests' watcher, which checks the layout of every window shown
// (runtime/watcher.h: the program has none).

class QWidget;

namespace vt::ui {

// Reports a window that is now on screen.
void windowShown(QWidget* window);

}  // namespace vt::ui
