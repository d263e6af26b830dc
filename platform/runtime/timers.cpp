#include "runtime/timers.h"

#include "runtime/clock.h"

#include <QTimer>
#include <algorithm>
#include <vector>

namespace vt {

struct Timer::Impl {
    std::unique_ptr<QTimer> qtTimer;         // on the real clock
    bool onManual = false;                   // armed on the manual clock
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

Clock* manualClock() { return clock().isManual() ? &clock() : nullptr; }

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
    if (Clock* manual = manualClock()) {
        impl_->onManual = true;
        dueMs_ = manual->elapsedMs() + interval_;
        return;
    }
    if (!impl_->qtTimer) {
        impl_->qtTimer = std::make_unique<QTimer>();
        QObject::connect(impl_->qtTimer.get(), &QTimer::timeout, [this] { tick(); });
    }
    impl_->qtTimer->start(interval_);
}

void Timer::stop() {
    auto& all = armed();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    impl_->onManual = false;
    if (impl_->qtTimer) impl_->qtTimer->stop();
}

Timer::HoldTicks::HoldTicks() { ++holds(); }
Timer::HoldTicks::~HoldTicks() { --holds(); }
bool Timer::ticksHeld() { return holds() > 0; }

void Timer::tick() {
    if (inHandler_ || !enabled_ || !onTick || ticksHeld()) return;
    const std::shared_ptr<bool> alive = impl_->alive;
    const std::function<void()> handler = onTick;  // the handler may replace it, or destroy the timer
    inHandler_ = true;
    handler();
    if (*alive) inHandler_ = false;
}

void Timer::fireDueManualTimers() {
    Clock* manual = manualClock();
    if (!manual) return;
    const std::vector<Timer*> snapshot = armed();
    for (Timer* t : snapshot) {
        const auto& live = armed();
        if (std::find(live.begin(), live.end(), t) == live.end()) continue;  // stopped or destroyed meanwhile
        if (!t->impl_->onManual || t->inHandler_ || manual->elapsedMs() < t->dueMs_) continue;
        t->dueMs_ = manual->elapsedMs() + t->interval_;
        t->tick();
    }
}

void Timer::clockChanged() {
    const std::vector<Timer*> snapshot = armed();
    for (Timer* t : snapshot) {
        t->stop();
        t->start();
    }
}

}  // namespace vt
