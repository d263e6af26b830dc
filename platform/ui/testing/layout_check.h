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
//
// Tests get it from the UiTest fixture: each window is checked when it is shown, after a user's
// resize and before each action of the simulated user; each problem fails the test once.

#include <QString>
#include <QStringList>
#include <QSet>
#include <functional>

class QWidget;

namespace vt::ui::testing {

// The problems of one window as it is drawn now.
QStringList layoutProblems(QWidget* window);

class LayoutCheck {
public:
    static LayoutCheck& instance();
    // Checks a window and reports the problems not reported before.
    void check(QWidget* window);
    // Where problems go (a test failure in the fixture); nothing checks without one.
    void setReporter(std::function<void(const QString&)> reporter) { reporter_ = std::move(reporter); }
    void reset() { reported_.clear(); }

private:
    std::function<void(const QString&)> reporter_;
    QSet<QString> reported_;
};

}  // namespace vt::ui::testing
