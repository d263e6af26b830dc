#include "runtime/timers.h"

#include "runtime/clock.h"

#include <algorithm>
#include <vector>

namespace vt {

struct Timer::Impl {
    std::unique_ptr<ClockTimer> armed;  // on the clock in use, while enabled
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

namespace {

// Every enabled timer, so that a change of clock can re-arm them.
std::vector<Timer*>& armed() {
    static std::vector<Timer*> all;
    return all;
}

int& holds() {
    static int n = 0;
    return n;
}

}  // namespace

Timer::Timer() : impl_(std::make_unique<Impl>()) {}

Timer::~Timer() {
    *impl_->alive = false;
    stop();
}

void Timer::setInterval(int milliseconds) {
    milliseconds = std::max(0, milliseconds);
    if (milliseconds == interval_) return;
    interval_ = milliseconds;
    if (enabled_) {
        stop();
        start();
    }
}

void Timer::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled) start();
    else stop();
}

void Timer::start() {
    if (interval_ <= 0) return;
    auto& all = armed();
    if (std::find(all.begin(), all.end(), this) == all.end()) all.push_back(this);
    impl_->armed = clock().startTimer(interval_, [this] { return tick(); });
}

void Timer::stop() {
    auto& all = armed();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    impl_->armed.reset();
}

Timer::HoldTicks::HoldTicks() { ++holds(); }
Timer::HoldTicks::~HoldTicks() { --holds(); }
bool Timer::ticksHeld() { return holds() > 0; }

bool Timer::tick() {
    if (inHandler_) return false;
    if (!enabled_ || !onTick || ticksHeld()) return true;  // a held tick is skipped, not put off
    const std::shared_ptr<bool> alive = impl_->alive;
    const std::function<void()> handler = onTick;  // the handler may replace it, or destroy the timer
    inHandler_ = true;
    handler();
    if (*alive) inHandler_ = false;
    return true;
}

void Timer::clockChanged() {
    const std::vector<Timer*> snapshot = armed();
    for (Timer* t : snapshot) {
        t->stop();
        t->start();
    }
}

}  // namespace vt
