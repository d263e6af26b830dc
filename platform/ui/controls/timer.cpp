/*
 * Passes each tick of a runtime timer on as the Timer event, and stops the timer at a tick that
 * finds the control detached.
 */
#include "ui/controls/timer.h"

namespace vt::ui {

TimerControl::TimerControl(Form* form, const QString& name, int index) : ControlBase(form, name, index) {
    timer_.onTick = [this] {
        if (detached()) {
            timer_.setEnabled(false);
            return;
        }
        Timer();
    };
}

void TimerControl::setInterval(int ms) { timer_.setInterval(std::max(0, ms)); }

void TimerControl::setEnabled(bool e) { timer_.setEnabled(e); }

}  // namespace vt::ui
