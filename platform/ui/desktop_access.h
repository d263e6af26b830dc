#pragma once
// What the program takes from the desktop around its windows and hands to it: the pointer's
// position, the logon name, a picture of the screen, an address opened by the desktop's handler.
// The window calls (windows.h) and the desktop services (desktop.h) go through it and tell it of
// each call they make. The program's own asks the system; another can be put in its place
// (setDesktopAccess), e.g. one that opens nothing.

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <cstdint>

class QUrl;

namespace vt::ui {

// A window call made (windows.h): its name, the handle and up to three arguments.
struct WindowCall {
    QString call;  // "SetWindowPos", "LockWindowUpdate", "SendMessageA", ...
    int32_t hwnd;
    int32_t a = 0, b = 0, c = 0;
};

// A desktop service called (desktop.h).
struct DesktopCall {
    QString call;  // "HtmlHelpA", "ShellExecuteA"
    QString path;  // the help file or the address
    int32_t command = 0;
    int32_t data = 0;
};

class DesktopAccess {
public:
    virtual ~DesktopAccess() = default;
    // The pointer position in pixels of the screen.
    virtual QPoint pointerPos();
    // The logon name ("" when it cannot be found).
    virtual QString logonName();
    // The screen's top-left `size` pixels; a blank picture of that size where the platform cannot
    // grab the screen; a null picture when the capture failed.
    virtual QImage captureScreen(QSize size);
    // Opens a document or address with the desktop's handler; false when it could not.
    virtual bool openAddress(const QUrl& url);
    // Told of each call as it is made.
    virtual void windowCalled(const WindowCall& call) {}
    virtual void desktopCalled(const DesktopCall& call) {}
};

// The access in use.
DesktopAccess& desktopAccess();
// Puts another access in place (not owned); nullptr: the program's own again.
void setDesktopAccess(DesktopAccess* access);

}  // namespace vt::ui
