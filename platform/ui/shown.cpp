/*
 * Passes each shown window to the watcher, when there is one.
 */
#include "ui/shown.h"

#include "runtime/watcher.h"

namespace vt::ui {

void windowShown(QWidget* window) {
    if (Watcher* w = watcher()) w->windowShown(window);
}

}  // namespace vt::ui
