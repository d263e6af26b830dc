#pragma once
// The screen (size in twips, the application-wide mouse pointer), mouse pointer shapes and their
// history, and text measuring.

#include "ui/units.h"

#include <QCursor>
#include <QFont>
#include <QList>
#include <QString>

class QWidget;

namespace vt::ui {

class Screen {
public:
    // Width and height of the screen in twips (a configured size on the offscreen platform).
    static int width();
    static int height();
    // The application-wide pointer: 0 default, 11 hourglass.
    static int mousePointer();
    static void setMousePointer(int pointer);
    // Tests: fix the screen size in pixels (default on the offscreen platform: 1024 x 768).
    static void setSizePixels(int width, int height);
};

// One change of a mouse pointer: who (the screen, a form or a control name) and the new value.
struct PointerChange {
    QString target;
    int pointer;
};
void recordPointer(const QString& target, int pointer);
const QList<PointerChange>& pointerHistory();
void clearPointerHistory();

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
