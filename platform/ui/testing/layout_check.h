#pragma once
// The layout check of every window a test shows: what a person would find wrong in it.
//
// - A visible text cut off: a label, button, check box, option button, frame title, tab or text
//   box whose text (in its real font) does not fit the room its control gives it.
// - Two visible controls of one container that overlap (a control inside another is held by it,
//   which is not an overlap).
// - A visible control that reaches outside its container or the window.
// - A toolbar whose buttons do not all fit, so some sit in its overflow.
// - A list's column header whose text (with the room its style draws around it) is wider than
//   its column.
// - A menu narrower than its entries, an entry out of sight, a menu bar whose menus do not all fit.
// - Any of these in a window a person can resize, at its smallest size or enlarged.
//
// Tests get it from the UiTest fixture: every window the program shows (forms, prompts, the host
// window and its dialogs, the menus) is checked when it is shown, after a user's resize and before
// each action of the simulated user; once the events run after it first shows, a resizable
// window is also checked at its smallest size and enlarged. Each problem fails the test once.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <QStringList>
#include <QSet>
#include <functional>

namespace vt::ui::testing {

// The problems of one window as it is drawn now.
QStringList layoutProblems(QWidget* window);
// The problems of a window a person can resize, at its smallest size and enlarged; the window is
// back at its size afterwards. Nothing for a window of fixed size; no smallest size for a window
// that declares none.
QStringList sizeProblems(QWidget* window);

class LayoutCheck {
public:
    static LayoutCheck& instance();
    // Checks a window and reports the problems not reported before; with sizes, the first time
    // also at its smallest size and enlarged (as a person who resizes it a moment after it shows).
    void check(QWidget* window, bool withSizes = false);
    // Where problems go (a test failure in the fixture); nothing checks without one.
    void setReporter(std::function<void(const QString&)> reporter) { reporter_ = std::move(reporter); }
    // Checks every window once it is shown, as soon as the events run.
    void watch(bool on);
    // Whether windows are also checked at their smallest size and enlarged (on unless a test of
    // the order of a form's events turns it off: the check's resizes raise its Resize).
    void setResizing(bool on) { resizing_ = on; }
    void reset();

private:
    std::function<void(const QString&)> reporter_;
    QSet<QString> reported_;
    QList<QPointer<QWidget>> sized_;
    QObject* watcher_ = nullptr;
    QWidget* sizing_ = nullptr;
    bool resizing_ = true;
};

}  // namespace vt::ui::testing
