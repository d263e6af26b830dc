#include "runtime/clock.h"
#include "runtime/dates.h"
#include "runtime/timers.h"

#include "runtime/testing/qt_printers.h"
#include "runtime/testing/manual_clock.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace vt;

namespace {
QDateTime at(int h, int m, int s, int ms = 0) { return QDateTime(QDate(2026, 12, 12), QTime(h, m, s, ms)); }
}  // namespace

TEST(Clock, ManualClockDrivesNowTimerAndSleep) {
    ManualClock& clock = useManualClock(at(13, 5, 9, 500));
    EXPECT_NEAR(now().serial, dateSerial(2026, 12, 12).serial + timeSerial(13, 5, 9).serial + 0.5 / 86400, 1e-9);
    EXPECT_DOUBLE_EQ(secondsSinceMidnight(), 13 * 3600 + 5 * 60 + 9.5);

    sleepMs(1000);
    sleepMs(1000);
    EXPECT_DOUBLE_EQ(secondsSinceMidnight(), 13 * 3600 + 5 * 60 + 11.5);

    // A polling loop that waits for the time to pass ends when each read moves the clock on.
    clock.setAdvancePerRead(100);
    const double start = secondsSinceMidnight();
    int reads = 0;
    while (secondsSinceMidnight() < start + 1) ++reads;
    EXPECT_EQ(reads, 9);

    // Across midnight the seconds start again from 0 and the date moves on.
    clock.setAdvancePerRead(0);
    clock.set(at(23, 59, 59));
    clock.advance(2000);
    EXPECT_DOUBLE_EQ(secondsSinceMidnight(), 1.0);
    EXPECT_EQ(dayOf(now()), 13);

    // Advancing per pump.
    clock.setAdvancePerPump(250);
    doEvents();
    doEvents();
    EXPECT_DOUBLE_EQ(secondsSinceMidnight(), 1.5);
}

TEST(Timers, TicksComeOnlyFromThePumpWhenDue) {
    ManualClock& clock = useManualClock(at(9, 0, 0));
    Timer timer;
    int ticks = 0;
    timer.onTick = [&] { ++ticks; };
    timer.setInterval(1000);
    timer.setEnabled(true);
    clock.advance(5000);
    EXPECT_EQ(ticks, 0);  // never inside the call, nor without a pump
    doEvents();
    EXPECT_EQ(ticks, 1);  // one tick per pump, however late
    doEvents();
    EXPECT_EQ(ticks, 1);  // the next interval counts from the tick
    clock.advance(999);
    doEvents();
    EXPECT_EQ(ticks, 1);
    clock.advance(1);
    doEvents();
    EXPECT_EQ(ticks, 2);

    // Enabling again restarts nothing; a new interval starts the count again.
    clock.advance(600);
    timer.setEnabled(true);
    clock.advance(400);
    doEvents();
    EXPECT_EQ(ticks, 3);
    clock.advance(600);
    timer.setInterval(500);
    clock.advance(400);
    doEvents();
    EXPECT_EQ(ticks, 3);
    clock.advance(100);
    doEvents();
    EXPECT_EQ(ticks, 4);

    // Interval 0 never fires; disabled never fires.
    timer.setInterval(0);
    clock.advance(10000);
    doEvents();
    timer.setInterval(10);
    timer.setEnabled(false);
    clock.advance(10000);
    doEvents();
    EXPECT_EQ(ticks, 4);
}

TEST(Timers, HandlersMakeOneShotsPumpAgainAndMayDestroyTheirTimer) {
    ManualClock& clock = useManualClock(at(9, 0, 0));
    clock.setAdvancePerPump(1);

    Timer oneShot;  // the report timer: 1 ms, disabled by its own handler
    int fired = 0;
    oneShot.onTick = [&] {
        ++fired;
        oneShot.setEnabled(false);
    };
    oneShot.setInterval(1);
    oneShot.setEnabled(true);
    for (int i = 0; i < 5; ++i) doEvents();
    EXPECT_EQ(fired, 1);

    Timer nested;  // a handler that pumps does not receive its own tick again
    int depth = 0, maxDepth = 0;
    nested.onTick = [&] {
        maxDepth = std::max(maxDepth, ++depth);
        clock.advance(100);
        doEvents();
        --depth;
    };
    nested.setInterval(10);
    nested.setEnabled(true);
    clock.advance(10);
    doEvents();
    EXPECT_EQ(maxDepth, 1);
    nested.setEnabled(false);

    auto owned = std::make_unique<Timer>();  // a handler that destroys its timer
    int ownedTicks = 0;
    owned->onTick = [&] {
        ++ownedTicks;
        owned.reset();
    };
    owned->setInterval(5);
    owned->setEnabled(true);
    clock.advance(5);
    doEvents();
    doEvents();
    EXPECT_EQ(ownedTicks, 1);
    EXPECT_EQ(owned, nullptr);
}

TEST(Timers, RealClockTimersRunOnTheEventLoop) {
    Timer timer;
    int ticks = 0;
    timer.onTick = [&] { ++ticks; };
    timer.setInterval(5);
    timer.setEnabled(true);
    EXPECT_EQ(ticks, 0);
    QElapsedTimer waited;
    waited.start();
    while (ticks == 0 && waited.elapsed() < 5000) doEvents();
    EXPECT_GE(ticks, 1);

    // A timer enabled on the real clock moves to a manual clock installed later.
    timer.setEnabled(false);
    timer.setEnabled(true);
    ManualClock& clock = useManualClock(at(9, 0, 0));
    const int before = ticks;
    doEvents();
    EXPECT_EQ(ticks, before);
    clock.advance(5);
    doEvents();
    EXPECT_EQ(ticks, before + 1);
}
