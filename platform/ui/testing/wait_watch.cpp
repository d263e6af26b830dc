/*
 * Observes windows while the code under test is still running. PaintCount filters one widget's
 * events to count its paints. WaitWatch polls from a timer, so it needs that code to run an event
 * loop; each beat looks for the wait window, notes its title and text and calls whileShown, from
 * which a test may call cancel().
 */
#include "ui/testing/wait_watch.h"

#include "ui/testing/layout_check.h"
#include "ui/testing/realinput.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace vt::ui::testing {

PaintCount::PaintCount(QWidget* widget) : widget_(widget) {
    if (widget) widget->installEventFilter(this);
}

PaintCount::~PaintCount() {
    if (widget_) widget_->removeEventFilter(this);
}

bool PaintCount::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget_ && event->type() == QEvent::Paint) {
        // The filter runs before the widget handles the event, so the text noted is the one about
        // to be drawn.
        ++count_;
        if (auto* label = qobject_cast<QLabel*>(widget_.data())) texts_ << label->text();
    }
    return false;
}

WaitWatch::WaitWatch() : timer_(new QTimer()) {
    QObject::connect(timer_, &QTimer::timeout, [this] { beat(); });
    timer_->start(20);
}

// The timer's lambda holds a bare this, so deleting the timer is what stops beats on a destroyed
// watch.
WaitWatch::~WaitWatch() { delete timer_; }

QWidget* WaitWatch::window() const {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmServerWait") && w->isVisible()) return w;
    return nullptr;
}

void WaitWatch::beat() {
    // whileShown can run events and let the timer fire again; that nested beat is dropped.
    if (inBeat_) return;
    QWidget* w = window();
    if (!w) return;
    inBeat_ = true;
    if (!shown_) {
        // A person reads it: nothing cut off, nothing overlapping.
        for (const QString& problem : layoutProblems(w)) ADD_FAILURE() << "the wait window: " << problem.toStdString();
    }
    shown_ = true;
    // What it says until the person cancels (it then says that it cancels).
    if (!cancelled_) {
        title_ = w->windowTitle();
        if (auto* label = w->findChild<QLabel*>(QStringLiteral("lblWhat"))) text_ = label->text();
    }
    // Runs on every beat until the cancel, not once per window.
    if (!cancelled_ && whileShown) whileShown(*this);
    inBeat_ = false;
}

void WaitWatch::cancel() {
    QWidget* w = window();
    auto* button = w ? w->findChild<QPushButton*>(QStringLiteral("butCancel")) : nullptr;
    if (!button) {
        ADD_FAILURE() << "no wait window to cancel";
        return;
    }
    if (const QString why = input::obstacle(button); !why.isEmpty()) {
        ADD_FAILURE() << "Cancel of the wait window cannot be clicked: " << why.toStdString();
        return;
    }
    // Set before the click, so a beat during it cannot overwrite the title and text noted earlier.
    cancelled_ = true;
    input::click(button, button->rect().center());
}

}  // namespace vt::ui::testing
