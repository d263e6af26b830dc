#pragma once
// Real input for the simulated user: mouse and key events enter at the top-level window through
// the window system layer, as a person's do, and Qt's own dispatch decides who gets them (the
// widget on top at that point, the focus widget for keys, the modal window that blocks the rest).
//
// Before acting, obstacle() says what would keep a person from doing it: a widget with no size,
// hidden, disabled, clipped by its container or the window, covered by another widget or by a
// window that stays above its own (one it owns, or one kept on top), in a
// toolbar's overflow, or behind a modal window or an open popup.
//
//     if (QString why = input::obstacle(button, centre); !why.isEmpty()) fail(why);
//     input::click(button, centre);
//     input::typeText(window, "Sales");

#include <QPoint>
#include <QString>
#include <Qt>
#include <functional>

class QWidget;

namespace vt::ui::input {

// A readable name of a widget for messages: "frmName.butOK", or its class and text.
QString describe(const QWidget* w);

// What keeps a person from reaching `w` at `local` (pixels in w), or "" when nothing does.
QString obstacle(const QWidget* w, QPoint local);
// The same for the middle of the widget.
QString obstacle(const QWidget* w);

// Mouse input at a point of a widget (pixels in w). The pointer moves there first.
void mousePress(QWidget* w, QPoint local, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {});
void mouseRelease(QWidget* w, QPoint local, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {});
void mouseMove(QWidget* w, QPoint local, Qt::MouseButtons held = {}, Qt::KeyboardModifiers mods = {});
void click(QWidget* w, QPoint local, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {});
void doubleClick(QWidget* w, QPoint local, Qt::KeyboardModifiers mods = {});
// A quick click: the release already waits in the window system when the program first looks at
// its events after the press (inside a handler of the press that lets pending events run, too).
void quickClick(QWidget* w, QPoint local, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {});

// A key pressed and released in the top-level window of `w` (it goes to that window's focus
// widget). The window is made the active one first, as a person's typing needs.
void key(QWidget* w, int qtKey, Qt::KeyboardModifiers mods = {}, const QString& text = QString());
// Types text key by key; "\n" is Enter, "\t" is Tab.
void typeText(QWidget* w, const QString& text);

// Makes the top-level window of `w` the active window (a person clicking its title bar).
void activateWindow(QWidget* w);

// Runs the events the input caused (window system events, posted events).
void settle();

// Runs events until `ready` holds (a popup has opened, a window has shown); false when it does
// not hold within `ms` milliseconds of real time.
bool waitFor(const std::function<bool()>& ready, int ms = 3000);

}  // namespace vt::ui::input
