#include "ui/testing/shown_hook.h"

#include "ui/shown.h"

#include <QWidget>

namespace vt::ui {
namespace {

std::function<void(QWidget*)>& hook() {
    static std::function<void(QWidget*)> h;
    return h;
}

}  // namespace

void setWindowShownHook(std::function<void(QWidget*)> h) { hook() = std::move(h); }

// In place of the program's, which does nothing (shown.h).
void windowShown(QWidget* window) {
    if (window && window->isVisible() && hook()) hook()(window);
}

}  // namespace vt::ui
