#pragma once
// The clock: "now", seconds since midnight, waiting and the event pump all read one injectable
// clock. The program runs on the real clock; another can be put in its place (setClock), e.g. a
// manual one a test sets and advances (runtime/testing/manual_clock.h).
//
//   DateValue stamp = vt::now();                 // Now
//   double t = vt::secondsSinceMidnight();       // Timer
//   vt::sleepMs(1000);                           // Sleep: waits without processing events
//   vt::doEvents();                              // DoEvents (timers.h: ticks come only from here)
//

#include "runtime/variant.h"

#include <QDateTime>
#include <cstdint>
#include <memory>

namespace vt {

class Clock {
public:
    virtual ~Clock() = default;
    // The local date and time (a manual clock may advance after the read).
    virtual QDateTime localNow() = 0;
    // Waits without processing events.
    virtual void sleep(int milliseconds) = 0;
    // Runs once what is pending: posted events, due timer ticks, the toolkit's pending events.
    virtual void pumpEvents() = 0;
    // True for a manual clock: timers are then driven by it rather than by the toolkit, and tick
    // at an event pump once its milliseconds (elapsedMs) have passed their due time.
    virtual bool isManual() const { return false; }
    virtual int64_t elapsedMs() const { return 0; }
};


// The clock in use (the real one unless a test installed another).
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
