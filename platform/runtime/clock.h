#pragma once
// The clock: "now", seconds since midnight, waiting, timers and the event pump all go through one
// clock. The program runs on the real clock (the system's time, Qt's timers and event loop); another
// can be put in its place (setClock), e.g. one a test sets and advances
// (runtime/testing/manual_clock.h).
//
//   DateValue stamp = vt::now();                 // Now
//   double t = vt::secondsSinceMidnight();       // Timer
//   vt::sleepMs(1000);                           // Sleep: waits without processing events
//   vt::doEvents();                              // DoEvents (timers.h: ticks come only from here)
//

#include "runtime/variant.h"

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <memory>

namespace vt {

// A repeating timer armed on a clock: it ticks until it is destroyed.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
};

class Clock {
public:
    virtual ~Clock() = default;
    // The local date and time (a clock may move on after the read).
    virtual QDateTime localNow() = 0;
    // Waits without processing events.
    virtual void sleep(int milliseconds) = 0;
    // Runs once what is pending: posted events, due timer ticks, the toolkit's pending events.
    virtual void pumpEvents() = 0;
    // Arms a repeating timer of `milliseconds` on this clock's time: `tick` runs from the event pump
    // each time the interval has passed, and answers whether it took the tick (a timer whose
    // handler still runs does not; a clock that keeps its own time offers it again at the next pump).
    virtual std::unique_ptr<ClockTimer> startTimer(int milliseconds, std::function<bool()> tick) = 0;
};


// The clock in use (the real one unless another was put in its place).
Clock& clock();
void setClock(std::shared_ptr<Clock> clock);
// Back to the real clock.
void useRealClock();

// Now: the current date and time.
DateValue now();
// Timer: seconds since midnight, with fractions.
double secondsSinceMidnight();
// Sleep: waits without processing events.
void sleepMs(int milliseconds);
// DoEvents: lets pending events, due timer ticks and the toolkit's events be processed once.
void doEvents();

}  // namespace vt
