#pragma once
// The application object of the program and the tests. An error that escapes an event handler
// (a click, a key, a timer) does not travel through the toolkit: it is kept and raised again where
// the input was delivered (the simulated user's call in a test), or, once the program has named a
// receiver for such errors (setEscapedErrorHandler), handed to it after the event has been dealt
// with, so the person is told. Its thread waits on servers with the wait window (wait_window.h).

#include <QApplication>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>

namespace vt::ui {

class Form;

// An error that escaped an event handler, and where it happened.
struct EscapedError {
    std::exception_ptr error;
    // The module of the window that received the event: "<form>.frm" for a form's window, else
    // the name of the top-level window (its class name when it has none).
    QString moduleName;
    // "<event> event of <object>", e.g. "MouseButtonRelease event of butNext".
    QString procedure;
    // The form whose window received the event, if it was one.
    QPointer<Form> form;
};

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Raises the error an event handler let escape since the last call, if any.
void rethrowEscapedError();

// From now on an error that escapes an event handler goes to this receiver, called from the event
// loop once the event that failed has been dealt with; an empty function brings back keeping it
// for rethrowEscapedError().
void setEscapedErrorHandler(std::function<void(const EscapedError&)> handler);

// Where an event's receiver lives, as EscapedError names it.
EscapedError describeEscape(std::exception_ptr error, QObject* receiver, const QEvent* event);

}  // namespace vt::ui
