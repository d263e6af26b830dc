#include "ui/testing/pictures.h"

#include "ui/testing/stacking.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace vt::ui::testing {

QImage screenPicture() {
    // On a desktop with a window manager, the screen itself: its title bars and its stacking.
    if (windowManagerRuns())
        if (QScreen* screen = QGuiApplication::primaryScreen()) return screen->grabWindow(0).toImage();
    QList<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isMinimized() && w->width() > 0 && w->height() > 0) shown << w;
    // Back to front: the main window when it is not the active one (the forms it opened float over
    // it), ordinary windows, then modal ones, then the active window, then popups.
    auto rank = [](QWidget* w) {
        if (w == QApplication::activePopupWidget() || w->windowType() == Qt::Popup) return 3;
        if (w == QApplication::activeWindow()) return 2;
        if (w->isModal()) return 1;
        if (qobject_cast<QMainWindow*>(w)) return -1;
        return 0;
    };
    std::stable_sort(shown.begin(), shown.end(), [&](QWidget* a, QWidget* b) { return rank(a) < rank(b); });
    // What the screen shows: a window moved off it is not seen.
    QRect all(0, 0, 1024, 768);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) all |= screen->geometry();
    QImage picture(all.size(), QImage::Format_RGB32);
    picture.fill(QColor(58, 110, 165));
    QPainter p(&picture);
    for (QWidget* w : shown) {
        const QPoint at = w->geometry().topLeft() - all.topLeft();
        // A thin frame stands for the window's border and title bar.
        if (w->windowType() != Qt::Popup) {
            const QRect frame(at - QPoint(1, 19), w->size() + QSize(2, 20));
            p.fillRect(frame, QColor(10, 36, 106));
            p.setPen(Qt::white);
            p.drawText(frame.adjusted(4, 2, -4, 0), Qt::AlignLeft | Qt::AlignTop, w->windowTitle());
        }
        p.drawPixmap(at, w->grab());
    }
    return picture;
}

bool saveScreenPicture(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    return screenPicture().save(path, "PNG");
}

}  // namespace vt::ui::testing
