/*
 * Stands in for the desktop and the mail service in tests, recording calls and returning preset
 * answers. The free functions work on the single TestDesktop, whose constructor registers it as
 * the desktop access, so the first use of any of them also installs it. Its state lasts for the
 * whole process until a test clears it.
 */
#include "ui/testing/desktop_double.h"

#include <QFile>
#include <QUrl>

namespace vt::ui {

TestDesktop::TestDesktop() { setDesktopAccess(this); }

TestDesktop& TestDesktop::instance() {
    static TestDesktop d;
    return d;
}

QPoint TestDesktop::pointerPos() { return pointer ? *pointer : DesktopAccess::pointerPos(); }

// Only a null name falls back to the system's; an empty one that is not null is returned as set.
QString TestDesktop::logonName() { return userName.isNull() ? DesktopAccess::logonName() : userName; }

QImage TestDesktop::captureScreen(QSize size) { return captureFails ? QImage() : DesktopAccess::captureScreen(size); }

bool TestDesktop::openAddress(const QUrl& url) {
    opened.append(url);
    return true;
}

const QList<WindowCall>& windowCallLog() { return TestDesktop::instance().windowCalls; }
void clearWindowCallLog() { TestDesktop::instance().windowCalls.clear(); }
const QList<DesktopCall>& desktopCallLog() { return TestDesktop::instance().desktopCalls; }
void clearDesktopCallLog() { TestDesktop::instance().desktopCalls.clear(); }
void setCursorPosForTests(const QPoint& pixels) { TestDesktop::instance().pointer = pixels; }
void clearCursorPosForTests() { TestDesktop::instance().pointer.reset(); }
void setUserNameForTests(const QString& name) { TestDesktop::instance().userName = name; }
void setScreenCaptureFailsForTests(bool fails) { TestDesktop::instance().captureFails = fails; }

bool FakeMailService::signOn(const QString& userName) {
    ++signOns;
    lastUserName = userName;
    return !signOnFails;
}

bool FakeMailService::send(const MailMessage& message) {
    if (sendFails) return false;
    MailMessage m = message;
    QFile f(m.attachmentPath);
    // The bytes are read now, so they stay available if the file is deleted later. A file that
    // cannot be opened does not stop the message from being recorded.
    if (!m.attachmentPath.isEmpty() && f.open(QIODevice::ReadOnly)) m.attachmentBytes = f.readAll();
    sent.append(m);
    return true;
}

}  // namespace vt::ui
