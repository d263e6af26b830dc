/*
 * Answers old-style window calls with Qt widgets. A process-wide table maps integer handles to
 * registered windows, and a reverse map finds the handle of a widget. A call looks its handle up
 * there and prefers the entry's own callbacks, falling back to plain widget behaviour. A close
 * message for a handle the table lacks goes over a local socket to the process listening under
 * that number; the host half at the end serves such requests from its event loop.
 */
#include "ui/windows.h"

#include "ui/desktop_access.h"
#include "runtime/error.h"
#include "runtime/waiting.h"

#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QWidget>

namespace vt::ui {
namespace {

// The entry keeps the raw widget pointer as given; the calls go through the QPointer, which turns
// null once the widget is gone. The style applies only while the entry has no style callbacks, and
// starts as 0x10C80000.
struct Registered {
    WindowEntry entry;
    QPointer<QWidget> widget;
    int32_t style = WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
};

// The tables live as long as the process: a window a library still holds when the process ends
// (its forms go with the library's context, after this file's statics) takes itself out of them.
QHash<int32_t, Registered>& table() {
    static auto* t = new QHash<int32_t, Registered>;
    return *t;
}
QHash<QWidget*, int32_t>& byWidget() {
    static auto* t = new QHash<QWidget*, int32_t>;
    return *t;
}
QHash<int32_t, bool>& topmost() {
    static auto* t = new QHash<int32_t, bool>;
    return *t;
}
int32_t g_next = 0x10010;
int32_t g_locked = 0;

void log(const char* call, int32_t hwnd, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
    desktopAccess().windowCalled({QString::fromLatin1(call), hwnd, a, b, c});
}

// The pointer leads into the hash, so it holds only until a window is registered or removed.
Registered* find(int32_t hwnd) {
    auto it = table().find(hwnd);
    if (it == table().end()) return nullptr;
    return &*it;
}

}  // namespace

int32_t WindowTable::registerWindow(const WindowEntry& entry, int32_t handle) {
    // Handles given by callers share the table with generated ones, so the loop steps over those
    // taken. Without clashes the first is 0x10010 and the next 0x10014.
    if (handle == 0) {
        while (table().contains(g_next)) g_next += 4;
        handle = g_next;
        g_next += 4;
    }
    Registered r;
    r.entry = entry;
    r.widget = entry.widget;
    table().insert(handle, r);
    if (entry.widget) {
        byWidget().insert(entry.widget, handle);
        // By the time destroyed is emitted the QPointer is already null and the object is no
        // longer a QWidget, so the captured pointer serves purely as a map key. Freeing the lock
        // here lets another window be locked afterwards.
        QObject::connect(entry.widget, &QObject::destroyed, [handle, w = entry.widget] {
            byWidget().remove(w);
            table().remove(handle);
            topmost().remove(handle);
            if (g_locked == handle) g_locked = 0;
        });
    }
    return handle;
}

// Repeated calls give the same handle; null gives 0. A top-level widget is entered under the form
// class, a child under its Qt class name, which is what FindWindowA compares.
int32_t WindowTable::handleOf(QWidget* widget) {
    if (!widget) return 0;
    auto it = byWidget().find(widget);
    if (it != byWidget().end()) return *it;
    WindowEntry e;
    e.widget = widget;
    e.windowClass = widget->isWindow() ? QStringLiteral("ThunderRT6FormDC") : QString::fromLatin1(widget->metaObject()->className());
    return registerWindow(e);
}

void WindowTable::unregisterWindow(int32_t handle) {
    auto* r = find(handle);
    if (!r) return;
    // Must come before the removal below, which ends the life of what r points to.
    if (r->widget) byWidget().remove(r->widget);
    table().remove(handle);
}

// Callers change the callbacks in place through this pointer; null means an unknown handle.
WindowEntry* WindowTable::entry(int32_t handle) {
    auto* r = find(handle);
    return r ? &r->entry : nullptr;
}

QWidget* WindowTable::widgetOf(int32_t handle) {
    auto* r = find(handle);
    return r ? r->widget.data() : nullptr;
}

int32_t SetWindowPos(int32_t hwnd, int32_t after, int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t flags) {
    log("SetWindowPos", hwnd, after, flags);
    auto* r = find(hwnd);
    if (!r) {
        setLastSystemError(1400);  // invalid window handle
        return 0;
    }
    // Position, size and stacking belong to the top-level window, even when the handle is that of
    // a child widget.
    QWidget* w = r->widget ? r->widget->window() : nullptr;
    if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        const bool top = after == HWND_TOPMOST;
        topmost()[hwnd] = top;
        if (w && w->testAttribute(Qt::WA_WState_Created) == false) {
            w->setWindowFlag(Qt::WindowStaysOnTopHint, top);
        } else if (w) {
            // Changing a window flag on a created window makes Qt hide it, so a visible one has to
            // be shown again.
            const bool vis = w->isVisible();
            w->setWindowFlag(Qt::WindowStaysOnTopHint, top);
            if (vis) w->show();
        }
    }
    // With flags of 3 (SWP_NOSIZE and SWP_NOMOVE) the geometry stays and just the stacking can
    // change.
    if (w && !(flags & SWP_NOMOVE)) w->move(x, y);
    if (w && !(flags & SWP_NOSIZE)) w->resize(cx, cy);
    return 1;
}

// Handle 0 releases the lock. While one is held, a further request returns 0, even for the same
// window.
int32_t LockWindowUpdate(int32_t hwnd) {
    log("LockWindowUpdate", hwnd);
    if (hwnd == 0) {
        if (g_locked) {
            if (auto* w = WindowTable::widgetOf(g_locked)) w->setUpdatesEnabled(true);
        }
        g_locked = 0;
        return 1;
    }
    if (g_locked != 0) return 0;  // one lock for the whole process
    auto* r = find(hwnd);
    if (!r) {
        setLastSystemError(1400);
        return 0;
    }
    g_locked = hwnd;
    if (r->widget) r->widget->setUpdatesEnabled(false);
    return 1;
}

int32_t GetWindowLongA(int32_t hwnd, int32_t index) {
    log("GetWindowLongA", hwnd, index);
    auto* r = find(hwnd);
    if (!r || index != GWL_STYLE) {
        setLastSystemError(1400);
        return 0;
    }
    if (r->entry.getStyle) return r->entry.getStyle();
    return r->style;
}

int32_t SetWindowLongA(int32_t hwnd, int32_t index, int32_t value) {
    log("SetWindowLongA", hwnd, index, value);
    auto* r = find(hwnd);
    if (!r || index != GWL_STYLE) {
        setLastSystemError(1400);
        return 0;
    }
    // Read before the new value is stored, because the caller is owed the previous style.
    const int32_t old = r->entry.getStyle ? r->entry.getStyle() : r->style;
    if (r->entry.setStyle)
        r->entry.setStyle(value);
    else
        r->style = value;
    return old;
}

// Without a show callback the result tells whether the window was visible before, so 0 can also
// follow a successful show. With a callback it is 1.
int32_t ShowWindow(int32_t hwnd, int32_t cmdShow) {
    log("ShowWindow", hwnd, cmdShow);
    auto* r = find(hwnd);
    if (!r) return 0;
    if (r->entry.show) {
        r->entry.show(cmdShow);
        return 1;
    }
    QWidget* w = r->widget;
    if (!w) return 0;
    const bool was = w->isVisible();
    switch (cmdShow) {
    case SW_HIDE: w->hide(); break;
    case SW_SHOWNORMAL: w->showNormal(); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE: w->showMinimized(); break;
    case SW_SHOWMAXIMIZED: w->showMaximized(); break;
    default: w->show(); break;
    }
    return was ? 1 : 0;
}

int32_t DrawMenuBar(int32_t hwnd) {
    log("DrawMenuBar", hwnd);
    if (auto* w = WindowTable::widgetOf(hwnd)) {
        w->update();
        return 1;
    }
    return 0;
}

QPoint GetCursorPos() {
    const QPoint p = desktopAccess().pointerPos();
    log("GetCursorPos", 0, p.x(), p.y());
    return p;
}

// An empty class matches any window. A null name does too, but an empty, non-null name matches
// only windows without a caption. Hash order is unspecified, so among several matches the one
// returned is arbitrary.
int32_t FindWindowA(const QString& windowClass, const QString& windowName) {
    log("FindWindowA", 0);
    for (auto it = table().begin(); it != table().end(); ++it) {
        const WindowEntry& e = it->entry;
        if (!windowClass.isEmpty() && e.windowClass != windowClass) continue;
        if (!windowName.isNull()) {
            const QString text = e.text ? e.text() : (it->widget ? it->widget->windowTitle() : QString());
            if (text != windowName) continue;
        }
        return it.key();
    }
    return 0;
}

int32_t SendMessageA(int32_t hwnd, int32_t msg, int32_t wParam, int32_t lParam) {
    log("SendMessageA", hwnd, msg, wParam, lParam);
    if (auto* r = find(hwnd)) {
        // A registered handler takes over completely, including WM_CLOSE; the default close below
        // applies only without one.
        if (r->entry.message) return r->entry.message(msg, wParam, lParam);
        if (msg == WM_CLOSE && r->widget) r->widget->window()->close();
        return 0;
    }
    // Not a window of this process: a close request goes to the host that listens for the handle.
    if (msg == WM_CLOSE && hwnd != 0) return HostLink::requestClose(hwnd);
    return 0;
}

QString GetUserNameA() {
    const QString name = desktopAccess().logonName();
    if (name.isEmpty()) setLastSystemError(1332);
    return name;
}

bool isTopmost(int32_t hwnd) { return topmost().value(hwnd, false); }
int32_t lockedWindow() { return g_locked; }

// ----- cross-process close -----

namespace {
QLocalServer* g_server = nullptr;
// One host per process: a new listen() replaces both the callback and the path.
std::function<void()> g_onClose;
QString g_hostPath;

// Sends one request line and blocks until a reply line arrives. Empty means no connection within
// two seconds, or no answer in time; "GONE" means the host dropped the connection before replying.
// A negative timeout waits without limit.
QByteArray ask(int32_t handle, const QByteArray& request, int timeoutMs) {
    QLocalSocket s;
    s.connectToServer(HostLink::socketName(handle));
    if (!s.waitForConnected(2000)) return QByteArray();
    s.write(request);
    s.flush();
    QByteArray reply;
    while (!reply.contains('\n')) {
        if (!s.waitForReadyRead(timeoutMs)) {
            // The host went away while handling the request: that too is an answer.
            if (s.state() != QLocalSocket::ConnectedState) return reply.isEmpty() ? QByteArray("GONE\n") : reply;
            if (timeoutMs >= 0) break;
        }
        reply += s.readAll();
    }
    return reply;
}
}  // namespace

// A fixed place, not the temporary folder: the requester (the restarter) may run with another one.
QString HostLink::socketName(int32_t handle) { return QStringLiteral("/tmp/vantrel-host-%1-%2").arg(getuid()).arg(handle); }

bool HostLink::listen(int32_t handle, std::function<void()> closeRequested, const QString& path) {
    stop();
    g_onClose = std::move(closeRequested);
    g_hostPath = path;
    g_server = new QLocalServer;
    // Limits the socket to the same user; it takes effect only if set before listening.
    g_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A host that crashed leaves its socket file behind, and listening on that name would then
    // fail.
    QLocalServer::removeServer(socketName(handle));
    if (!g_server->listen(socketName(handle))) {
        delete g_server;
        g_server = nullptr;
        return false;
    }
    QObject::connect(g_server, &QLocalServer::newConnection, [] {
        while (QLocalSocket* s = g_server->nextPendingConnection()) {
            // Each connection frees itself when the requester disconnects.
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QLocalSocket::readyRead, s, [s] {
                const QByteArray line = s->readLine().trimmed();
                if (line == "CLOSE") {
                    // Not in the middle of an operation that waits on a server: after it (the
                    // requester waits for the answer meanwhile).
                    afterWaiting(g_server, [socket = QPointer<QLocalSocket>(s)] {
                        // The reply follows the callback, so the requester stays blocked until
                        // closing is done. Either side may drop the connection meanwhile, hence
                        // the check of the guarded pointer.
                        if (g_onClose) g_onClose();
                        if (socket && socket->state() == QLocalSocket::ConnectedState) {
                            socket->write("OK\n");
                            socket->flush();
                        }
                    });
                } else if (line == "PATH") {
                    s->write(g_hostPath.toUtf8() + "\n");
                    s->flush();
                } else {
                    // Anything else, "PING" included, gets this answer.
                    s->write("ALIVE\n");
                    s->flush();
                }
            });
        }
    });
    return true;
}

void HostLink::stop() {
    if (!g_server) return;
    g_server->close();
    delete g_server;
    g_server = nullptr;
}

// A host that drops the connection yields "GONE" and so does not count as alive.
bool HostLink::alive(int32_t handle) { return ask(handle, "PING\n", 5000).startsWith("ALIVE"); }

QString HostLink::pathOf(int32_t handle) {
    const QByteArray r = ask(handle, "PATH\n", 5000);
    if (r.isEmpty()) return QString();
    return QString::fromUtf8(r).trimmed();
}

int32_t HostLink::requestClose(int32_t handle) {
    // Closing may take as long as it needs, so there is no limit once connected. A host that exits
    // while closing gives "GONE", which counts as 1; only a failed connection gives 0.
    const QByteArray r = ask(handle, "CLOSE\n", -1);
    return r.isEmpty() ? 0 : 1;
}

}  // namespace vt::ui
