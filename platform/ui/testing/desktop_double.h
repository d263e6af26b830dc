#pragma once
// The desktop of every test process (the test main puts it in place): it opens no address, keeps
// every window and desktop call, and gives the pointer position, logon name and screen capture a
// test sets. A mail service double records what is sent.

#include "ui/desktop.h"
#include "ui/desktop_access.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <optional>

namespace vt::ui {

class TestDesktop : public DesktopAccess {
public:
    // The one test desktop; the first call puts it in place.
    static TestDesktop& instance();

    QPoint pointerPos() override;
    QString logonName() override;
    QImage captureScreen(QSize size) override;
    bool openAddress(const QUrl& url) override;
    void windowCalled(const WindowCall& call) override { windowCalls.append(call); }
    void desktopCalled(const DesktopCall& call) override { desktopCalls.append(call); }

    QList<WindowCall> windowCalls;
    QList<DesktopCall> desktopCalls;
    QList<QUrl> opened;
    std::optional<QPoint> pointer;  // the system's pointer position when unset
    QString userName;               // the system's logon name when null
    bool captureFails = false;

private:
    TestDesktop();
};

// The calls made so far, and clearing them.
const QList<WindowCall>& windowCallLog();
void clearWindowCallLog();
const QList<DesktopCall>& desktopCallLog();
void clearDesktopCallLog();
// The pointer position and logon name the program gets, and a screen capture that fails.
void setCursorPosForTests(const QPoint& pixels);
void clearCursorPosForTests();
void setUserNameForTests(const QString& name);  // a null string: the system's again
void setScreenCaptureFailsForTests(bool fails);

// A mail service double: records messages (with the attachment's bytes) and fails on request.
class FakeMailService : public MailService {
public:
    bool signOnFails = false;
    bool sendFails = false;
    int signOns = 0;
    int signOffs = 0;
    QString lastUserName;
    QList<MailMessage> sent;
    bool signOn(const QString& userName) override;
    bool send(const MailMessage& message) override;
    void signOff() override { ++signOffs; }
};

}  // namespace vt::ui
