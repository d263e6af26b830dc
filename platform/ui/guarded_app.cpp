/*
 * Stops exceptions thrown by event handlers from unwinding into Qt's event loop. With a handler
 * set, notify() describes the failure at once and reports it through a posted call. With none, it
 * logs the error and keeps it until rethrowEscapedError() throws it to its caller. Setting a
 * handler later does not pass on an error already kept.
 */
#include "ui/guarded_app.h"

#include "runtime/waiting.h"
#include "ui/form.h"
#include "ui/wait_window.h"

#include <QDebug>
#include <QEvent>
#include <QMetaEnum>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace vt::ui {
namespace {
std::exception_ptr g_escaped;
std::function<void(const EscapedError&)> g_handler;

// An object by its name; one without a name by its class and the text it shows, if any.
QString nameOf(const QObject* object) {
    if (!object) return QStringLiteral("(none)");
    if (!object->objectName().isEmpty()) return object->objectName();
    const QString className = QString::fromLatin1(object->metaObject()->className());
    const QString text = object->property("text").toString();
    return text.isEmpty() ? className : QStringLiteral("%1 \"%2\"").arg(className, text);
}

QString eventName(const QEvent* event) {
    if (!event) return QStringLiteral("Unknown");
    const QMetaEnum types = QMetaEnum::fromType<QEvent::Type>();
    const char* key = types.valueToKey(event->type());
    // Types without an enum key, such as 1001, come out as their number.
    return key ? QString::fromLatin1(key) : QString::number(event->type());
}

}  // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) { useWaitWindow(); }

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    const EventDelivery delivering;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // The description is built here, while receiver and event still exist; the posted call
        // uses only the result.
        if (g_handler) {
            // Told once the failed event is over: the report may show a window and wait.
            postCall(this, [escaped = describeEscape(error, receiver, event)] {
                // The handler may have been cleared since the call was posted.
                if (g_handler) g_handler(escaped);
            });
        } else {
            try {
                // Rethrows the current exception just to sort it by type for the log.
                throw;
            } catch (const std::exception& e) {
                qWarning("an event handler let an error escape: %s", e.what());
            } catch (...) {
                qWarning("an event handler let an unknown error escape");
            }
            // The first error wins; later ones are only logged until it is collected.
            if (!g_escaped) g_escaped = error;
        }
    }
    return true;
}

void rethrowEscapedError() {
    if (!g_escaped) return;
    std::exception_ptr e = g_escaped;
    // Cleared before throwing, so each kept error is raised once.
    g_escaped = nullptr;
    std::rethrow_exception(e);
}

void setEscapedErrorHandler(std::function<void(const EscapedError&)> handler) { g_handler = std::move(handler); }

EscapedError describeEscape(std::exception_ptr error, QObject* receiver, const QEvent* event) {
    EscapedError out;
    out.error = std::move(error);
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    out.form = formOfWidget(widget);
    // A receiver inside frmName gives "frmName.frm"; other widgets go by their top-level window.
    if (out.form) out.moduleName = out.form->name() + QStringLiteral(".frm");
    else if (widget) out.moduleName = nameOf(widget->window());
    else out.moduleName = nameOf(receiver);
    out.procedure = eventName(event) + QStringLiteral(" event of ") + nameOf(receiver);
    return out;
}

}  // namespace vt::ui
