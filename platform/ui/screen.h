#pragma once
// The screen (size in twips, the application-wide mouse pointer), mouse pointer shapes and text
// measuring.

#include "ui/units.h"

#include <QCursor>
#include <QFont>
#include <QList>
#include <QString>

class QWidget;

namespace vt::ui {

class Screen {
public:
    // Width and height of the screen in twips (on the offscreen platform, which has no screen of
    // its own: 1024 x 768 pixels).
    static int width();
    static int height();
    // The application-wide pointer: 0 default, 11 hourglass. A change is shown as the application's
    // override cursor, and the application is sent a QEvent::CursorChange, as a widget is when its
    // cursor changes.
    static int mousePointer();
    static void setMousePointer(int pointer);
};

// The window the person works in, for a new dialog to open over: the active window, else (a
// desktop without a window manager makes none active) the largest visible one; never `except`.
QWidget* workingWindow(const QWidget* except = nullptr);

// The cursor shape for a pointer value (0 default, 11 hourglass, 14 arrow with question mark,
// 99 the custom hand).
QCursor cursorFor(int pointer);

// Width in pixels of a text in a widget's font.
int textPixelWidth(const QWidget* widget, const QString& text);
int textPixelWidth(const QFont& font, const QString& text);

}  // namespace vt::ui
