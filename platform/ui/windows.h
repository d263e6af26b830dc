#pragma once
// Window handles and the window calls the system makes as system functions.
//
// Forms, user controls, tree views, list views and grids get a handle on first use of hWnd; the
// spreadsheet layer registers its host window (class "XLMAIN", handle = the host's process id, so
// that another process can reach it). The desktop access (desktop_access.h) is told of every call.
//
// Cross-process close: a host process calls HostLink::listen(handle, ...) and serves close requests
// on a local socket named after the handle; SendMessageA(handle, WM_CLOSE, 0, 0) from another
// process connects, sends the request and waits until the host has handled it.

#include <QList>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

namespace vt::ui {

constexpr int32_t HWND_TOPMOST = -1;
constexpr int32_t HWND_NOTOPMOST = -2;
constexpr int32_t SWP_NOSIZE = 1;
constexpr int32_t SWP_NOMOVE = 2;
constexpr int32_t GWL_STYLE = -16;
constexpr int32_t WS_MAXIMIZEBOX = 0x10000;
constexpr int32_t WS_MINIMIZEBOX = 0x20000;
constexpr int32_t WS_THICKFRAME = 0x40000;
constexpr int32_t WS_SYSMENU = 0x80000;
constexpr int32_t WS_CAPTION = 0xC00000;
constexpr int32_t WS_VISIBLE = 0x10000000;
constexpr int32_t WS_MINIMIZE = 0x20000000;
constexpr int32_t WS_MAXIMIZE = 0x01000000;
constexpr int32_t SW_HIDE = 0;
constexpr int32_t SW_SHOWNORMAL = 1;
constexpr int32_t SW_SHOWMINIMIZED = 2;
constexpr int32_t SW_SHOWMAXIMIZED = 3;
constexpr int32_t SW_SHOW = 5;
constexpr int32_t SW_MINIMIZE = 6;
constexpr int32_t WM_CLOSE = 0x10;
constexpr int32_t WM_VSCROLL = 0x115;
constexpr int32_t SB_LINEUP = 0;
constexpr int32_t SB_LINEDOWN = 1;

// What a registered window answers to.
struct WindowEntry {
    QWidget* widget = nullptr;
    QString windowClass;                                                  // "XLMAIN", "ThunderRT6FormDC", ...
    std::function<QString()> text;                                        // caption for FindWindowA
    std::function<int32_t(int32_t msg, int32_t wParam, int32_t lParam)> message;  // SendMessageA
    std::function<int32_t()> getStyle;                                    // GetWindowLongA(GWL_STYLE)
    std::function<void(int32_t)> setStyle;                                // SetWindowLongA(GWL_STYLE)
    std::function<void(int32_t)> show;                                    // ShowWindow
};

class WindowTable {
public:
    // The handle of a widget, registering it with default behaviour on first use.
    static int32_t handleOf(QWidget* widget);
    // Registers a window with its behaviour; a handle of 0 takes the next free one. Returns the
    // handle. The entry goes when the widget is destroyed (or by unregisterWindow).
    static int32_t registerWindow(const WindowEntry& entry, int32_t handle = 0);
    static void unregisterWindow(int32_t handle);
    // Adds behaviour to the entry of a handle (a tree view adds its scrolling).
    static WindowEntry* entry(int32_t handle);
    static QWidget* widgetOf(int32_t handle);
};

// The window calls. Results as the old functions give them (non-zero for success).
int32_t SetWindowPos(int32_t hwnd, int32_t hwndInsertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy,
                     int32_t flags);
int32_t LockWindowUpdate(int32_t hwnd);
int32_t GetWindowLongA(int32_t hwnd, int32_t index);
int32_t SetWindowLongA(int32_t hwnd, int32_t index, int32_t value);
int32_t ShowWindow(int32_t hwnd, int32_t cmdShow);
int32_t DrawMenuBar(int32_t hwnd);
// The pointer position in pixels of the screen.
QPoint GetCursorPos();
int32_t FindWindowA(const QString& windowClass, const QString& windowName);
int32_t SendMessageA(int32_t hwnd, int32_t msg, int32_t wParam, int32_t lParam);
// The logon name ("" when it cannot be found).
QString GetUserNameA();

// Whether a window is kept on top; the handle holding the redraw lock (0 when none).
bool isTopmost(int32_t hwnd);
int32_t lockedWindow();

// The host side of the cross-process close request.
class HostLink {
public:
    // Listens for requests addressed to handle; closeRequested runs in this process's event loop
    // (a request that comes while an operation waits on a server runs once that wait is over,
    // runtime/waiting.h) and the requester waits until it returns. path is what pathOf() answers (the host's program
    // path). Returns false when the socket cannot be opened.
    static bool listen(int32_t handle, std::function<void()> closeRequested, const QString& path = QString());
    static void stop();
    // From any process: whether a host listens for this handle, and the path it registered.
    static bool alive(int32_t handle);
    static QString pathOf(int32_t handle);
    // Sends a close request and waits until it is handled (or the host went away). Returns 1 when
    // a host took the request, 0 when nothing listens for the handle.
    static int32_t requestClose(int32_t handle);
    static QString socketName(int32_t handle);
};

}  // namespace vt::ui
