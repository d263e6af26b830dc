#include "ui/guarded_app.h"

#include <QDebug>

namespace vt::ui {
namespace {
std::exception_ptr g_escaped;
}

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        qWarning("an event handler let an error escape: %s", e.what());
        if (!g_escaped) g_escaped = std::current_exception();
    } catch (...) {
        qWarning("an event handler let an unknown error escape");
        if (!g_escaped) g_escaped = std::current_exception();
    }
    return true;
}

void rethrowEscapedError() {
    if (!g_escaped) return;
    std::exception_ptr e = g_escaped;
    g_escaped = nullptr;
    std::rethrow_exception(e);
}

}  // namespace vt::ui
