/*
 * Asks the system, mostly through Qt, for the pointer, logon name and screen, opens addresses, and
 * hands callers either the replacement access or the built-in one.
 */
#include "ui/desktop_access.h"

#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QUrl>
#include <pwd.h>
#include <unistd.h>

namespace vt::ui {
namespace {

DesktopAccess g_system;
DesktopAccess* g_access = nullptr;

}  // namespace

QPoint DesktopAccess::pointerPos() { return QCursor::pos(); }

QString DesktopAccess::logonName() {
    // The password entry of the real user id comes first; the USER variable serves only when that
    // gives no name.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

QImage DesktopAccess::captureScreen(QSize size) {
    // The offscreen platform has no screen to grab.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            const QPixmap shot = s->grabWindow(0, 0, 0, size.width(), size.height());
            if (!shot.isNull()) return shot.toImage();
        }
    }
    QImage blank(size, QImage::Format_RGB32);
    blank.fill(Qt::white);
    return blank;
}

bool DesktopAccess::openAddress(const QUrl& url) { return QDesktopServices::openUrl(url); }

DesktopAccess& desktopAccess() { return g_access ? *g_access : g_system; }

// Only the pointer is kept, so pass nullptr before the object is destroyed.
void setDesktopAccess(DesktopAccess* access) { g_access = access; }

}  // namespace vt::ui
