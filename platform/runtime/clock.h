#pragma once
// The clock: "now", seconds since midnight, waiting and the event pump all read one injectable
// clock. The program runs on the real clock; tests install a manual one they set and advance.
//
//   DateValue stamp = vt::now();                 // Now
//   double t = vt::secondsSinceMidnight();       // Timer
//   vt::sleepMs(1000);                           // Sleep: waits without processing events
//   vt::doEvents();                              // DoEvents (timers.h: ticks come only from here)
//
// In a test:
//
//   vt::ManualClock& clock = vt::useManualClock(QDateTime(QDate(2026, 12, 12), QTime(23, 59, 58)));
//   clock.setAdvancePerRead(250);   // a polling loop on secondsSinceMidnight() moves on
//   clock.advance(5000);            // and timers due by then fire at the next doEvents()
//
// The test main puts the real clock back after every test.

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
    // True for the manual clock: timers are then driven by it rather than by the toolkit.
    virtual bool isManual() const { return false; }
};

class ManualClock : public Clock {
public:
    explicit ManualClock(const QDateTime& start);

    void set(const QDateTime& localTime);
    void advance(int64_t milliseconds);
    // Milliseconds added after every read of the time (0: none).
    void setAdvancePerRead(int64_t milliseconds) { perRead_ = milliseconds; }
    // Milliseconds added at the start of every event pump (0: none).
    void setAdvancePerPump(int64_t milliseconds) { perPump_ = milliseconds; }
    // The time without advancing.
    QDateTime peek() const;
    // Milliseconds since the clock's epoch, without advancing (timers count on it).
    int64_t elapsedMs() const { return ms_; }

    QDateTime localNow() override;
    void sleep(int milliseconds) override;  // advances the clock
    void pumpEvents() override;
    bool isManual() const override { return true; }

private:
    int64_t ms_ = 0;  // local time as milliseconds since 1 January 1970 (no zone, no daylight saving)
    int64_t perRead_ = 0;
    int64_t perPump_ = 0;
};

// The clock in use (the real one unless a test installed another).
Clock& clock();
void setClock(std::shared_ptr<Clock> clock);
// Installs and answers a manual clock starting at `start`.
ManualClock& useManualClock(const QDateTime& start);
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
