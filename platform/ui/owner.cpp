/*
 * Keeps the owner of a window as the transient parent of its native window, with no table of its
 * own, so ownerOf() must search the top-level widgets for it. setOwner() refuses circles, which
 * lets owns() walk up the chain to its end. Its first use with an owner also installs an
 * application-wide filter that calls handOnOwned() whenever a window hides.
 */
#include "ui/owner.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace vt::ui {
namespace {

QWindow* handleOf(const QWidget* w) {
    if (!w) return nullptr;
    QWidget* top = w->window();
    // Called for its effect: winId() creates the native window, without which there is no handle
    // to set an owner on.
    if (!top->windowHandle()) top->winId();
    return top->windowHandle();
}

bool owns(const QWidget* owner, const QWidget* w) {
    for (const QWidget* o = ownerOf(w); o; o = ownerOf(o))
        if (o == owner) return true;
    return false;
}

// Any window that hides (a dialog closed, a form unloaded) hands on the windows it owned.
class HandOnWhenHidden : public QObject {
public:
    static void install() {
        static HandOnWhenHidden* filter = nullptr;
        // Without an application nothing is installed, and the next setOwner() tries again.
        if (filter || !qApp) return;
        filter = new HandOnWhenHidden;
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Hide && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w->isWindow()) handOnOwned(w);
        }
        // The event is only watched, so it goes on to its widget.
        return false;
    }
};

}  // namespace

QWidget* ownerOf(const QWidget* w) {
    if (!w || !w->windowHandle()) return nullptr;
    const QWindow* parent = w->windowHandle()->transientParent();
    if (!parent) return nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->windowHandle() == parent) return t;
    return nullptr;
}

QWidget* openerFor(const QWidget* w) {
    auto fits = [w](QWidget* o) {
        return o && o != w && o->isVisible() && !o->isMinimized() && o->windowType() != Qt::Popup &&
               o->windowType() != Qt::ToolTip && !owns(w, o);
    };
    if (QWidget* modal = QApplication::activeModalWidget(); fits(modal)) return modal;
    if (QWidget* active = QApplication::activeWindow(); fits(active)) return active;
    QWidget* largest = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets()) {
        const bool plain = t->windowType() == Qt::Window || t->windowType() == Qt::Dialog;
        // Compares areas: 800 by 600 (480000) wins over 1000 by 400 (400000).
        if (plain && fits(t) && (!largest || t->width() * t->height() > largest->width() * largest->height())) largest = t;
    }
    return largest;
}

void setOwner(QWidget* w, QWidget* owner) {
    if (!w) return;
    w = w->window();
    if (owner) owner = owner->window();
    // If A owns B, asking for B to own A leaves A without an owner.
    if (owner == w || (owner && owns(w, owner))) owner = nullptr;
    if (owner) HandOnWhenHidden::install();
    QWindow* handle = handleOf(w);
    if (handle) handle->setTransientParent(owner ? handleOf(owner) : nullptr);
}

void handOnOwned(QWidget* w) {
    if (!w || !w->windowHandle()) return;
    QWidget* heir = ownerOf(w);
    for (QWidget* t : QApplication::topLevelWidgets()) {
        if (t == w || !t->isVisible() || t->windowType() == Qt::Popup || ownerOf(t) != w) continue;
        QWidget* next = heir;
        if (!next || !next->isVisible()) {
            // Another window the person works in, but neither one going nor one it owns.
            next = openerFor(t);
            // The window may still be visible at this point, so openerFor() can return the very
            // one that is going.
            if (next == w) next = nullptr;
        }
        setOwner(t, next);
    }
}

}  // namespace vt::ui
