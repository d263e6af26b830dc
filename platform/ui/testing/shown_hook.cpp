#include "ui/testing/shown_hook.h"

#include "runtime/testing/watch_hub.h"

#include <QWidget>

namespace vt::ui {
namespace {

// The windows' part of the test programs' watcher.
class Shown : public Watcher {
public:
    void windowShown(QWidget* window) override {
        if (window && window->isVisible() && hook) hook(window);
    }
    std::function<void(QWidget*)> hook;
};

Shown& shown() {
    static Shown* s = new Shown;  // never destroyed, as the hub
    return *s;
}

}  // namespace

void setWindowShownHook(std::function<void(QWidget*)> h) {
    shown().hook = std::move(h);
    testkit::addWatcher(&shown());
}

}  // namespace vt::ui
