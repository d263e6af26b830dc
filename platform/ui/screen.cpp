/*
 * Answers questions about the display in the units and pointer numbers the program uses, and finds
 * the window a new dialog should open over. The current pointer number is kept in one variable
 * here; Qt's override cursor follows it, and watchers learn of a change through an event sent to
 * the application.
 */
#include "ui/screen.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace vt::ui {
namespace {

int g_pointer = 0;

bool offscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

QSize screenPixels() {
    if (offscreen() || !QGuiApplication::primaryScreen()) return {1024, 768};
    return QGuiApplication::primaryScreen()->geometry().size();
}

}  // namespace

int Screen::width() { return toTwips(screenPixels().width()); }
int Screen::height() { return toTwips(screenPixels().height()); }
int Screen::mousePointer() { return g_pointer; }

void Screen::setMousePointer(int pointer) {
    // Setting the same value again touches no cursor and sends no event.
    if (pointer == g_pointer) return;
    g_pointer = pointer;
    if (!qApp) return;
    // The previous override goes before the next is pushed, so these calls do not pile up on Qt's
    // cursor stack: 11 and then 0 pushes the wait cursor and pops it again.
    QApplication::restoreOverrideCursor();
    if (pointer != 0) QApplication::setOverrideCursor(cursorFor(pointer));
    QEvent changed(QEvent::CursorChange);
    QCoreApplication::sendEvent(qApp, &changed);
}


QCursor cursorFor(int pointer) {
    switch (pointer) {
    case 1: return Qt::ArrowCursor;
    case 2: return Qt::CrossCursor;
    case 3: return Qt::IBeamCursor;
    case 5: return Qt::SizeAllCursor;
    case 6: return Qt::SizeBDiagCursor;
    case 7: return Qt::SizeVerCursor;
    case 8: return Qt::SizeFDiagCursor;
    case 9: return Qt::SizeHorCursor;
    case 10: return Qt::UpArrowCursor;
    case 11: return Qt::WaitCursor;
    case 12: return Qt::ForbiddenCursor;
    case 13: return Qt::BusyCursor;
    case 14: return Qt::WhatsThisCursor;
    case 15: return Qt::SizeAllCursor;
    case 99: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
    }
}

int textPixelWidth(const QFont& font, const QString& text) {
    return QFontMetrics(font).horizontalAdvance(text);
}

int textPixelWidth(const QWidget* widget, const QString& text) {
    return textPixelWidth(widget ? widget->font() : QApplication::font(), text);
}


QWidget* workingWindow(const QWidget* except) {
    QWidget* active = QApplication::activeWindow();
    if (active && active != except && active->isVisible()) return active;
    QWidget* over = nullptr;
    int largest = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const int area = w->width() * w->height();
        const bool plain = w->windowType() == Qt::Window || w->windowType() == Qt::Dialog;
        // The area must be strictly larger, so a window without area is not taken and the first of
        // two equals wins: 800 x 600 (480000) beats 400 x 300 (120000).
        if (w != except && plain && w->isVisible() && area > largest) {
            over = w;
            largest = area;
        }
    }
    return over;
}

}  // namespace vt::ui
