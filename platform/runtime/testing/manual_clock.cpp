#include "runtime/testing/manual_clock.h"

#include "runtime/timers.h"

#include <QCoreApplication>
#include <memory>

namespace vt {
namespace {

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

ManualClock& useManualClock(const QDateTime& start) {
    auto manual = std::make_shared<ManualClock>(start);
    ManualClock& ref = *manual;
    setClock(std::move(manual));
    return ref;
}

}  // namespace vt
