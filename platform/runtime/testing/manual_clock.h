#pragma once
// A clock a test sets and advances (runtime/clock.h). Its timers keep its time: a due timer ticks
// at the next event pump (doEvents), once per pump, and counts its next interval from then.
//
//   vt::ManualClock& clock = vt::useManualClock(QDateTime(QDate(2026, 12, 12), QTime(23, 59, 58)));
//   clock.setAdvancePerRead(250);   // a polling loop on secondsSinceMidnight() moves on
//   clock.advance(5000);            // and timers due by then fire at the next doEvents()
//
// The test main puts the real clock back after every test.

#include "runtime/clock.h"

#include <QDateTime>
#include <cstdint>
#include <memory>
#include <vector>

namespace vt {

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

    QDateTime localNow() override;
    void sleep(int milliseconds) override;  // advances the clock
    void pumpEvents() override;
    std::unique_ptr<ClockTimer> startTimer(int milliseconds, std::function<bool()> tick) override;

private:
    struct Schedule;
    class ManualTimer;
    using Schedules = std::vector<std::shared_ptr<Schedule>>;
    // Shared with the timers, which may outlive the clock (a clock put in place of this one re-arms them).
    std::shared_ptr<Schedules> schedules_ = std::make_shared<Schedules>();
    int64_t ms_ = 0;  // local time as milliseconds since 1 January 1970 (no zone, no daylight saving)
    int64_t perRead_ = 0;
    int64_t perPump_ = 0;
};

// Puts a manual clock starting at `start` in place and answers it.
ManualClock& useManualClock(const QDateTime& start);

}  // namespace vt
