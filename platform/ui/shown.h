#pragma once
// Who wants to know that a window has been shown (or reshaped) in front of the person: the tests'
// layout check. Forms and the prompts' dialogs report their windows here.

#include <functional>

class QWidget;

namespace vt::ui {

void setWindowShownHook(std::function<void(QWidget* window)> hook);
// Reports a window that is now on screen; does nothing without a hook.
void windowShown(QWidget* window);

}  // namespace vt::ui
