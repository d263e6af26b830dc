#pragma once
// The tests' look at each window shown in front of the person (ui/shown.h): UiTest puts the layout
// check here for every test.

#include <functional>

class QWidget;

namespace vt::ui {

// What runs for each window shown; an empty function: nothing.
void setWindowShownHook(std::function<void(QWidget* window)> hook);

}  // namespace vt::ui
