/*
 * Keeps time as one millisecond count that stands still until a test, a sleep, a read or a pump
 * moves it. startTimer puts a schedule into a list shared with the timer object it returns, and
 * pumpEvents goes through that list and runs what is due. Destroying the timer object takes its
 * schedule out again, so whoever wants ticks must keep that object.
 */
#include "runtime/testing/manual_clock.h"

#include <QCoreApplication>
#include <algorithm>
#include <memory>

namespace vt {
namespace {

// Reads the local date and time as if they were UTC, so each day has 86,400,000 ms and no clock
// change can skip or repeat an hour; peek turns the count back the same way.
int64_t naiveMs(const QDateTime& local) { return QDateTime(local.date(), local.time(), Qt::UTC).toMSecsSinceEpoch(); }

}  // namespace

struct ManualClock::Schedule {
    int interval;
    int64_t due;
    std::function<bool()> tick;
};

// Takes its schedule off the clock when the timer goes.
class ManualClock::ManualTimer : public ClockTimer {
public:
    ManualTimer(const std::shared_ptr<Schedules>& schedules, std::shared_ptr<Schedule> schedule)
        : schedules_(schedules), schedule_(std::move(schedule)) {}
    ~ManualTimer() override {
        // The lock gives null once the clock and its list are gone, and then there is nothing to
        // take out.
        if (const auto all = schedules_.lock()) all->erase(std::remove(all->begin(), all->end(), schedule_), all->end());
    }

private:
    std::weak_ptr<Schedules> schedules_;
    std::shared_ptr<Schedule> schedule_;
};

std::unique_ptr<ClockTimer> ManualClock::startTimer(int milliseconds, std::function<bool()> tick) {
    auto schedule = std::make_shared<Schedule>(Schedule{milliseconds, ms_ + milliseconds, std::move(tick)});
    schedules_->push_back(schedule);
    return std::make_unique<ManualTimer>(schedules_, std::move(schedule));
}

ManualClock::ManualClock(const QDateTime& start) { set(start); }

void ManualClock::set(const QDateTime& localTime) { ms_ = naiveMs(localTime); }

void ManualClock::advance(int64_t milliseconds) { ms_ += milliseconds; }

QDateTime ManualClock::peek() const {
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms_, Qt::UTC);
    return QDateTime(t.date(), t.time());
}

QDateTime ManualClock::localNow() {
    const QDateTime t = peek();
    // The step comes after the read: at 100 ms per read, two reads in a row differ by 100 and the
    // first still shows the time that was set.
    ms_ += perRead_;
    return t;
}

void ManualClock::sleep(int milliseconds) {
    if (milliseconds > 0) ms_ += milliseconds;
}

void ManualClock::pumpEvents() {
    ms_ += perPump_;
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The due timers tick; a timer stopped or destroyed by an earlier one's handler does not.
    const Schedules snapshot = *schedules_;
    for (const auto& s : snapshot) {
        if (std::find(schedules_->begin(), schedules_->end(), s) == schedules_->end() || ms_ < s->due) continue;
        const int64_t at = ms_;
        const std::function<bool()> tick = s->tick;
        // Counts from the time before the handler ran: a 1000 ms timer due at 1000 but pumped at
        // 5000 is next due at 6000. A tick that answers false leaves the due time alone and is
        // tried again at the next pump.
        if (tick()) s->due = at + s->interval;
    }
}

ManualClock& useManualClock(const QDateTime& start) {
    auto manual = std::make_shared<ManualClock>(start);
    ManualClock& ref = *manual;
    setClock(std::move(manual));
    return ref;
}

}  // namespace vt
