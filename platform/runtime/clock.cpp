#include "runtime/clock.h"

#include "runtime/dates.h"
#include "runtime/timers.h"

#include <QCoreApplication>
#include <QThread>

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
};

std::shared_ptr<Clock>& slot() {
    static std::shared_ptr<Clock> current = std::make_shared<RealClock>();
    return current;
}

int64_t naiveMs(const QDateTime& local) { return QDateTime(local.date(), local.time(), Qt::UTC).toMSecsSinceEpoch(); }

}  // namespace

ManualClock::ManualClock(const QDateTime& start) { set(start); }

void ManualClock::set(const QDateTime& localTime) { ms_ = naiveMs(localTime); }

void ManualClock::advance(int64_t milliseconds) { ms_ += milliseconds; }

QDateTime ManualClock::peek() const {
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms_, Qt::UTC);
    return QDateTime(t.date(), t.time());
}

QDateTime ManualClock::localNow() {
    const QDateTime t = peek();
    ms_ += perRead_;
    return t;
}

void ManualClock::sleep(int milliseconds) {
    if (milliseconds > 0) ms_ += milliseconds;
}

void ManualClock::pumpEvents() {
    ms_ += perPump_;
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    Timer::fireDueManualTimers();
}

Clock& clock() { return *slot(); }

void setClock(std::shared_ptr<Clock> clock) {
    slot() = clock ? std::move(clock) : std::make_shared<RealClock>();
    Timer::clockChanged();
}

ManualClock& useManualClock(const QDateTime& start) {
    auto manual = std::make_shared<ManualClock>(start);
    ManualClock& ref = *manual;
    setClock(std::move(manual));
    return ref;
}

void useRealClock() { setClock(nullptr); }

DateValue now() { return fromQDateTime(clock().localNow()); }

double secondsSinceMidnight() {
    const QTime t = clock().localNow().time();
    return t.msecsSinceStartOfDay() / 1000.0;
}

void sleepMs(int milliseconds) { clock().sleep(milliseconds); }

void doEvents() { clock().pumpEvents(); }

}  // namespace vt
