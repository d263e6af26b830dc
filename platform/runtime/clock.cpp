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

}  // namespace

Clock& clock() { return *slot(); }

void setClock(std::shared_ptr<Clock> clock) {
    slot() = clock ? std::move(clock) : std::make_shared<RealClock>();
    Timer::clockChanged();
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
