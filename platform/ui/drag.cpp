/*
 * Runs one manual drag at a time: begin stores the source and installs an application-wide event
 * filter, which turns mouse moves into over and a release into drop on the control under the
 * pointer. To choose between enter, over and leave, over compares the target with the last one;
 * drop and cancel clear both the source and that target. OLE drags are merely noted, in separate
 * variables that the manual drag does not touch.
 */
#include "ui/drag.h"

#include "ui/control.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>

namespace vt::ui {
namespace {

// These pointers turn null when their control is destroyed, so a drag ends by itself once its
// source is gone.
QPointer<Control> g_source;
QPointer<Control> g_lastTarget;
QPointer<Control> g_oleSource;
int32_t g_oleEffects = 0;
int g_oleCount = 0;

// In the program: follows the real mouse while a manual drag runs.
class DragFilter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (!g_source) return false;
        if (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(e);
            // One event is seen again for each widget it travels up to; it counts once.
            if (m->timestamp() == lastTime_ && e->type() == lastType_ && m->globalPosition() == lastPos_) return false;
            lastTime_ = m->timestamp();
            lastType_ = e->type();
            lastPos_ = m->globalPosition();
            const QPoint global = m->globalPosition().toPoint();
            QWidget* w = QApplication::widgetAt(global);
            Control* target = controlOf(w);
            const bool move = e->type() == QEvent::MouseMove;
            if (target && target->widget()) {
                const QPoint p = target->widget()->mapFromGlobal(global);
                if (move)
                    DragManager::over(target, toTwipsF(p.x()), toTwipsF(p.y()));
                else
                    DragManager::drop(target, toTwipsF(p.x()), toTwipsF(p.y()));
            }
            // The drag owns the pointer: no control gets MouseMove meanwhile (DragOver takes its
            // place), and the source list does not select what the pointer passes over.
            return move;
        }
        return false;
    }
    static float toTwipsF(int px) { return static_cast<float>(px * 15); }

private:
    quint64 lastTime_ = 0;
    QEvent::Type lastType_ = QEvent::None;
    QPointF lastPos_;
};

DragFilter* g_filter = nullptr;

void installFilter() {
    // Without an application object there is nothing to filter, and the next begin tries again.
    // Once installed, the filter stays and lets events pass while no drag runs.
    if (g_filter || !qApp) return;
    g_filter = new DragFilter;
    qApp->installEventFilter(g_filter);
}

void endDrag() {
    g_source = nullptr;
    g_lastTarget = nullptr;
}

}  // namespace

void DragManager::begin(Control* source) {
    g_source = source;
    g_lastTarget = nullptr;
    installFilter();
}

void DragManager::cancel(Control* source) {
    // A null source cancels whichever drag runs; a control that is not the source cannot end it.
    if (source && g_source != source) return;
    if (g_lastTarget && g_source) g_lastTarget->DragOver(g_source, 0, 0, vbLeave);
    endDrag();
}

bool DragManager::active() { return !g_source.isNull(); }
Control* DragManager::source() { return g_source; }

void DragManager::over(Control* target, float x, float y) {
    if (!g_source) return;
    // Moving from A to B gives A a leave and B an enter; only the next move over B gives an over.
    // A null target just leaves the old one.
    if (g_lastTarget != target) {
        if (g_lastTarget) g_lastTarget->DragOver(g_source, x, y, vbLeave);
        g_lastTarget = target;
        if (target) target->DragOver(g_source, x, y, vbEnter);
        return;
    }
    if (target) target->DragOver(g_source, x, y, vbOver);
}

void DragManager::drop(Control* target, float x, float y) {
    if (!g_source) return;
    QPointer<Control> src = g_source;
    // Cleared before the event, so a DragDrop handler sees no active drag and may begin a new one;
    // src keeps the source for the call.
    endDrag();
    if (target) target->DragDrop(src, x, y);
}

void DragManager::dropAtPointer() {
    if (!g_source) return;
    QWidget* w = QApplication::widgetAt(QCursor::pos());
    Control* target = controlOf(w);
    if (!target || !target->widget()) {
        endDrag();
        return;
    }
    const QPoint p = target->widget()->mapFromGlobal(QCursor::pos());
    drop(target, static_cast<float>(p.x() * 15), static_cast<float>(p.y() * 15));
}

void DragManager::noteOleDrag(Control* source, int32_t allowedEffects) {
    g_oleSource = source;
    g_oleEffects = allowedEffects;
    ++g_oleCount;
}

Control* DragManager::lastOleSource() { return g_oleSource; }
int32_t DragManager::lastOleEffects() { return g_oleEffects; }
int DragManager::oleDragCount() { return g_oleCount; }

}  // namespace vt::ui
