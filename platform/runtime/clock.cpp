/*
 * Routes time reads, waits, event pumping and timer creation to one replaceable Clock kept in
 * slot(). The free functions ask clock() at each call, so a clock installed by setClock serves
 * from the next call on. The slot starts with a RealClock and gets a fresh one when setClock
 * receives null.
 */
#include "runtime/clock.h"

#include "runtime/dates.h"
#include "runtime/timers.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace vt {

namespace {

class RealClock : public Clock {
public:
    QDateTime localNow() override { return QDateTime::currentDateTime(); }
    void sleep(int milliseconds) override {
        if (milliseconds > 0) QThread::msleep(static_cast<unsigned long>(milliseconds));
    }
    void pumpEvents() override {
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    std::unique_ptr<ClockTimer> startTimer(int milliseconds, std::function<bool()> tick) override {
        return std::make_unique<QtClockTimer>(milliseconds, std::move(tick));
    }

private:
    // A Qt timer: its ticks come from the event loop. One that goes while its own tick runs (the
    // handler stopped its timer) stops at once and is deleted once back in the event loop.
    class QtClockTimer : public ClockTimer {
    public:
        QtClockTimer(int milliseconds, std::function<bool()> tick) : timer_(std::make_unique<QTimer>()) {
            // The lambda shares ownership of the flag because tick() may destroy this object
            // before the flag is reset.
            QObject::connect(timer_.get(), &QTimer::timeout, [ticking = ticking_, tick = std::move(tick)] {
                *ticking = true;
                tick();
                *ticking = false;
            });
            timer_->start(milliseconds);
        }
        ~QtClockTimer() override {
            if (!*ticking_) return;
            timer_->stop();
            // Released from the unique_ptr, which would otherwise delete the QTimer inside its own
            // timeout signal.
            timer_.release()->deleteLater();
        }

    private:
        std::shared_ptr<bool> ticking_ = std::make_shared<bool>(false);
        std::unique_ptr<QTimer> timer_;
    };
};

std::shared_ptr<Clock>& slot() {
    static std::shared_ptr<Clock> current = std::make_shared<RealClock>();
    return current;
}

}  // namespace

// The reference is good only while the slot or another owner keeps that clock, so don't hold it
// across setClock.
Clock& clock() { return *slot(); }

void setClock(std::shared_ptr<Clock> clock) {
    slot() = clock ? std::move(clock) : std::make_shared<RealClock>();
    Timer::clockChanged();
}

void useRealClock() { setClock(nullptr); }

DateValue now() { return fromQDateTime(clock().localNow()); }

// Falls back to 0 at midnight, so a difference taken across midnight comes out negative.
double secondsSinceMidnight() {
    const QTime t = clock().localNow().time();
    return t.msecsSinceStartOfDay() / 1000.0;
}

void sleepMs(int milliseconds) { clock().sleep(milliseconds); }

void doEvents() { clock().pumpEvents(); }

}  // namespace vt
