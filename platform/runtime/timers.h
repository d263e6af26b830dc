#pragma once
// Timers. A timer has an interval in milliseconds and an enabled switch; interval 0 never fires.
// Ticks come only from the event pump (the program's event loop, or doEvents()), never inside the
// call that enables the timer. A handler that disables its own timer makes it one-shot. Enabling an
// enabled timer again restarts nothing; changing the interval of an enabled timer starts its
// count again. A tick is not delivered while the same timer's handler still runs.
//
// A timer is armed on the clock in use (clock.h): on the real clock it runs on a Qt timer.
//
//   vt::Timer autosave;
//   autosave.onTick = [&] { checkAutosave(); };
//   autosave.setInterval(1000);
//   autosave.setEnabled(true);

#include <functional>
#include <memory>

namespace vt {

class Timer {
public:
    Timer();
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    int interval() const { return interval_; }
    void setInterval(int milliseconds);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    std::function<void()> onTick;

    // While one lives, no timer ticks: a wait on something outside (waiting.h) lets the event loop
    // turn, and the program's own timers do not run in the middle of the operation that waits. A
    // tick due meanwhile is skipped; the next one comes after the interval.
    class HoldTicks {
    public:
        HoldTicks();
        ~HoldTicks();
        HoldTicks(const HoldTicks&) = delete;
        HoldTicks& operator=(const HoldTicks&) = delete;
    };
    static bool ticksHeld();

    // Re-arms the enabled timers on the clock now in use (setClock() calls it).
    static void clockChanged();

private:
    void start();
    void stop();
    bool tick();

    struct Impl;
    std::unique_ptr<Impl> impl_;
    int interval_ = 0;
    bool enabled_ = false;
    bool inHandler_ = false;
};

}  // namespace vt
