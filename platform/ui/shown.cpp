#include "ui/shown.h"

namespace vt::ui {

// Nobody in the program looks (shown.h).
__attribute__((weak)) void windowShown(QWidget*) {}

}  // namespace vt::ui
