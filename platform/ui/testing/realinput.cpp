#include "ui/testing/realinput.h"

#include "ui/control.h"
#include "ui/form.h"
#include "ui/guarded_app.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QStyleHints>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <QWindow>

// The window system's entry points for input (exported by Qt GUI; the test library uses them too).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global, Qt::MouseButtons state,
                                      Qt::MouseButton button, QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods, const QString& text,
                                    bool autorep, ushort count);
QT_END_NAMESPACE

namespace vt::ui::input {
namespace {

int g_timestamp = 1000;
Qt::MouseButtons g_held;

int nextTimestamp(int step) {
    g_timestamp += step;
    return g_timestamp;
}

// Far enough apart that two clicks never make a double click.
int clickGap() { return QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50; }

QWindow* handleOf(QWidget* w) {
    QWidget* top = w->window();
    if (!top->windowHandle()) top->winId();
    return top->windowHandle();
}

// The windows shown and not activated since.
class ShownNotActivated : public QObject {
public:
    static bool holds(QWidget* w) {
        install();
        return instance().windows_.contains(w);
    }
    static void install() {
        if (installed_ || !qApp) return;
        installed_ = true;
        qApp->installEventFilter(&instance());
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if ((e->type() == QEvent::Show || e->type() == QEvent::WindowActivate) && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w->isWindow()) {
                windows_.removeIf([w](const QPointer<QWidget>& p) { return !p || p == w; });
                if (e->type() == QEvent::Show && !w->isActiveWindow()) windows_ << w;
            }
        }
        return false;
    }

private:
    static ShownNotActivated& instance() {
        static ShownNotActivated* filter = new ShownNotActivated;  // lives as long as the application
        return *filter;
    }
    static inline bool installed_ = false;
    QList<QPointer<QWidget>> windows_;
};

// A press in a window that is not the active one makes it the active window first, as a desktop
// does on a person's click; not under an open popup (the press closes it) nor behind a modal
// window (which stays the active one), nor for a window that never takes activation.
void activateOnPress(QWidget* top) {
    // With no window active (the offscreen platform activates none again after a popup closes,
    // where a desktop gives the window beneath it back its activation) the press is left as is.
    if (!QApplication::activeWindow() || QApplication::activeWindow() == top || QApplication::activePopupWidget()) return;
    const Qt::WindowType type = top->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen) return;
    if (top->testAttribute(Qt::WA_ShowWithoutActivating) || top->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)) return;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != top) return;
    activateWindow(top);
}

void deliverMouse(QWidget* w, QPoint local, Qt::MouseButton button, QEvent::Type type, Qt::KeyboardModifiers mods, int ts) {
    QWidget* top = w->window();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        QPointer<QWidget> guard(w);
        activateOnPress(top);
        if (!guard) return;
    }
    const QPoint inWindow = w->mapTo(top, local);
    const QPoint global = top->mapToGlobal(inWindow);
    if (QCursor::pos() != global) {
        QCursor::setPos(global);
        // On a real screen the pointer's own motion comes back from the window system: with no
        // button held, it is in before the input, which it would otherwise interrupt.
        if (g_held == Qt::NoButton && QGuiApplication::platformName() == QLatin1String("xcb")) QGuiApplication::sync();
    }
    if (QWindow* win = handleOf(w)) qt_handleMouseEvent(win, QPointF(inWindow), QPointF(global), g_held, button, type, mods, ts);
    settle();
}

bool clipsAt(const QWidget* a, QPoint p) { return !a->rect().contains(p); }

// Whether a window is owned by another (directly or through its owners): it stays above it.
bool ownedBy(const QWidget* w, const QWidget* owner) {
    for (const QWidget* o = w->parentWidget(); o; o = o->parentWidget())
        if (o->window() == owner) return true;
    return false;
}

// A window that lies above `top` at a point of the screen: one it owns, or one that stays on top
// of the others while `top` does not. (Popups and modal windows are obstacles of their own.)
const QWidget* windowOver(const QWidget* top, QPoint global) {
    const bool topStaysOnTop = top->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == top || !w->isVisible() || w->isMinimized() || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
            continue;
        if (!w->geometry().contains(global)) continue;
        if (ownedBy(w, top) || (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) && !topStaysOnTop && !ownedBy(top, w))) return w;
    }
    return nullptr;
}

}  // namespace

QString describe(const QWidget* w) {
    if (!w) return QStringLiteral("(nothing)");
    if (Control* c = controlOf(const_cast<QWidget*>(w))) {
        QString n = c->name();
        if (c->index() >= 0) n += QStringLiteral("(%1)").arg(c->index());
        const QString owner = c->form() ? c->form()->name() : QString();
        QString inner;
        if (c->widget() != w) {
            if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
                inner = QStringLiteral(" button \"%1\"").arg(b->text());
            else if (!w->objectName().isEmpty() && w->objectName() != n)
                inner = QStringLiteral(" part %1").arg(w->objectName());
        }
        return (owner.isEmpty() ? n : owner + QLatin1Char('.') + n) + inner;
    }
    QString what = QString::fromLatin1(w->metaObject()->className());
    if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        what += QStringLiteral(" \"%1\"").arg(b->text());
    else if (auto* l = qobject_cast<const QLabel*>(w); l && !l->text().isEmpty())
        what += QStringLiteral(" \"%1\"").arg(l->text().left(40));
    else if (!w->objectName().isEmpty())
        what += QLatin1Char(' ') + w->objectName();
    const QWidget* top = w->window();
    if (top && top != w && !top->windowTitle().isEmpty()) what += QStringLiteral(" in \"%1\"").arg(top->windowTitle());
    return what;
}

QString obstacle(const QWidget* w) { return w ? obstacle(w, w->rect().center()) : QStringLiteral("does not exist"); }

QString obstacle(const QWidget* w, QPoint local) {
    if (!w) return QStringLiteral("does not exist");
    const QWidget* top = w->window();
    if (!top->isVisible()) return QStringLiteral("is on a window that is not shown");
    if (!w->isVisible()) {
        if (auto* bar = qobject_cast<const QToolBar*>(w->parentWidget()); bar && bar->isVisible()) {
            for (QAction* a : bar->actions())
                if (bar->widgetForAction(a) == w && a->isVisible())
                    return QStringLiteral("is in the toolbar's overflow, out of sight");
        }
        return QStringLiteral("is hidden");
    }
    if (w->width() <= 0 || w->height() <= 0) return QStringLiteral("has no size");
    if (!w->isEnabled()) return QStringLiteral("is disabled");
    if (!w->rect().contains(local)) return QStringLiteral("has no point (%1, %2) inside it").arg(local.x()).arg(local.y());
    // Every container up to the window shows that point.
    QPoint p = local;
    for (const QWidget* a = w; a != top; a = a->parentWidget()) {
        p = a->mapToParent(p);
        const QWidget* parent = a->parentWidget();
        if (!parent) break;
        if (clipsAt(parent, p))
            return QStringLiteral("is cut off by %1 at that point").arg(parent == top ? QStringLiteral("the window") : describe(parent));
    }
    // Nothing else is drawn over it there.
    const QWidget* hit = top->childAt(p);
    if (!hit) hit = top;
    if (hit != w && !w->isAncestorOf(hit)) return QStringLiteral("is covered by %1").arg(describe(hit));
    // Nor does another window lie over it there.
    if (const QWidget* over = windowOver(top, top->mapToGlobal(p)))
        return QStringLiteral("is covered by the window \"%1\"").arg(over->windowTitle().isEmpty() ? describe(over) : over->windowTitle());
    if (QWidget* popup = QApplication::activePopupWidget(); popup && popup != top)
        return QStringLiteral("is behind an open popup (%1)").arg(describe(popup));
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != top) {
        bool inside = false;
        for (const QWidget* o = top; o && !inside; o = o->parentWidget()) inside = o == modal;
        if (!inside) return QStringLiteral("is behind the modal window \"%1\"").arg(modal->windowTitle());
    }
    return QString();
}

void settle() {
    ShownNotActivated::install();
    QCoreApplication::processEvents();
    // What the window system's events posted in turn (the form that follows an activation).
    QCoreApplication::sendPostedEvents();
    rethrowEscapedError();
    // On a real screen, a window just shown is on it (mapped and exposed: a request to activate
    // it made before is sent only then) before the person goes on.
    const bool realScreen = QGuiApplication::platformName() == QLatin1String("xcb");
    if (realScreen) {
        auto onScreen = [] {
            for (QWidget* t : QApplication::topLevelWidgets())
                if (t->isVisible() && t->windowHandle() && !t->windowHandle()->isExposed() && !t->isMinimized()) return false;
            return true;
        };
        if (!onScreen()) waitFor(onScreen, 1000);
    }
    // A form just shown is the active window before the person goes on: a window manager answers
    // an activation in its own time.
    Form* f = Activation::current();
    if (QPointer<QWidget> current = f && f->isLoaded() ? f->window() : nullptr;
        current && current->isVisible() && ShownNotActivated::holds(current) && !QApplication::activeModalWidget() &&
        !QApplication::activePopupWidget()) {
        waitFor([&current] { return !current || QApplication::activeWindow() == current; }, 1000);
        QCoreApplication::sendPostedEvents();
    }
    rethrowEscapedError();
}

bool waitFor(const std::function<bool()>& ready, int ms) {
    QElapsedTimer t;
    t.start();
    while (!ready()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void activateWindow(QWidget* w) {
    QPointer<QWidget> top = w->window();
    settle();  // the activations asked for before come first
    if (!top || QApplication::activeWindow() == top) return;
    auto active = [&top] { return !top || QApplication::activeWindow() == top; };
    for (int attempt = 0; attempt < 3 && top; ++attempt) {
        if (!active()) top->activateWindow();
        // A window manager answers in its own time, and may still answer a request made before
        // (a window just shown asks once more when it is mapped): the window must stay active.
        waitFor(active, 2000);
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !waitFor([&active] { return !active(); }, 100)) break;
    }
    settle();
}

void mousePress(QWidget* w, QPoint local, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
    g_held |= button;
    deliverMouse(w, local, button, QEvent::MouseButtonPress, mods, nextTimestamp(clickGap()));
}

void mouseRelease(QWidget* w, QPoint local, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
    g_held &= ~Qt::MouseButtons(button);
    deliverMouse(w, local, button, QEvent::MouseButtonRelease, mods, nextTimestamp(1));
}

void mouseMove(QWidget* w, QPoint local, Qt::MouseButtons held, Qt::KeyboardModifiers mods) {
    const Qt::MouseButtons before = g_held;
    g_held = held;
    deliverMouse(w, local, Qt::NoButton, QEvent::MouseMove, mods, nextTimestamp(1));
    g_held = before & held;
}

void click(QWidget* w, QPoint local, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
    QPointer<QWidget> guard(w);
    mouseMove(w, local, {}, mods);
    if (!guard) return;
    mousePress(w, local, button, mods);
    if (!guard) {
        g_held &= ~Qt::MouseButtons(button);
        return;
    }
    mouseRelease(w, local, button, mods);
}

void quickClick(QWidget* w, QPoint local, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
    QPointer<QWidget> guard(w);
    mouseMove(w, local, {}, mods);
    if (!guard) return;
    // The release is already waiting when the program first looks at its events after the press.
    QTimer::singleShot(0, w, [w, local, button, mods] { mouseRelease(w, local, button, mods); });
    g_held |= button;
    deliverMouse(w, local, button, QEvent::MouseButtonPress, mods, nextTimestamp(clickGap()));
    if (!guard) g_held &= ~Qt::MouseButtons(button);
}

void doubleClick(QWidget* w, QPoint local, Qt::KeyboardModifiers mods) {
    QPointer<QWidget> guard(w);
    mouseMove(w, local, {}, mods);
    const int start = nextTimestamp(clickGap());
    const int steps[] = {0, 1, 2, 3};
    const QEvent::Type types[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                                  QEvent::MouseButtonRelease};
    for (int i = 0; i < 4 && guard; ++i) {
        if (types[i] == QEvent::MouseButtonPress)
            g_held |= Qt::LeftButton;
        else
            g_held &= ~Qt::MouseButtons(Qt::LeftButton);
        deliverMouse(w, local, Qt::LeftButton, types[i], mods, start + steps[i]);
    }
    g_held &= ~Qt::MouseButtons(Qt::LeftButton);
    nextTimestamp(4);
}

void key(QWidget* w, int qtKey, Qt::KeyboardModifiers mods, const QString& text) {
    QPointer<QWidget> top = w->window();
    activateWindow(top);
    QWindow* win = handleOf(top);
    if (!win) return;
    qt_handleKeyEvent(win, QEvent::KeyPress, qtKey, mods, text, false, 1);
    settle();
    if (!top) return;
    win = handleOf(top);
    if (win) qt_handleKeyEvent(win, QEvent::KeyRelease, qtKey, mods, text, false, 1);
    settle();
}

void typeText(QWidget* w, const QString& text) {
    QPointer<QWidget> guard(w);
    for (int i = 0; i < text.size() && guard; ++i) {
        const QChar ch = text[i];
        if (ch == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) continue;
        if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
            key(w, Qt::Key_Return, {}, QStringLiteral("\r"));
            continue;
        }
        if (ch == QLatin1Char('\t')) {
            key(w, Qt::Key_Tab, {}, QStringLiteral("\t"));
            continue;
        }
        QString t(ch);
        if (ch.isHighSurrogate() && i + 1 < text.size()) t += text[++i];
        int k = Qt::Key_unknown;
        Qt::KeyboardModifiers mods;
        const char16_t u = ch.unicode();
        if (u >= 'a' && u <= 'z')
            k = Qt::Key_A + (u - 'a');
        else if (u >= 'A' && u <= 'Z')
            k = Qt::Key_A + (u - 'A'), mods = Qt::ShiftModifier;
        else if (u >= 0x20 && u < 0x7f)
            k = u;
        key(w, k, mods, t);
    }
}

}  // namespace vt::ui::input
