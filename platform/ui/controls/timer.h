#pragma once
// The timer control: Interval (ms; 0 never fires), Enabled and the Timer event, on the runtime's
// timers, so ticks come only from the event pump (never inside the call that enables it). It has
// no Visible and no place (reading them late-bound fails with 438).

#include "ui/control.h"
#include "runtime/timers.h"

namespace vt::ui {

class TimerControl : public ControlBase {
    Q_OBJECT
    Q_PROPERTY(int Interval READ interval WRITE setInterval)
    Q_PROPERTY(bool Enabled READ enabled WRITE setEnabled)
public:
    TimerControl(Form* form, const QString& name, int index = -1);
    int interval() const { return timer_.interval(); }
    void setInterval(int ms);
    bool enabled() const { return timer_.isEnabled(); }
    void setEnabled(bool e);

    Event<> Timer{this};

private:
    vt::Timer timer_;
};

}  // namespace vt::ui
