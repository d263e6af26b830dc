#pragma once
// The application object of the program and the tests. An error that escapes an event handler
// (a click, a key, a timer) does not travel through the toolkit: it is kept and raised again where
// the input was delivered (the simulated user's call in a test), or logged in the program.

#include <QApplication>
#include <exception>

namespace vt::ui {

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Raises the error an event handler let escape since the last call, if any.
void rethrowEscapedError();

}  // namespace vt::ui
