#include "tools/VtQuillfold/vt_quillfold_d.h"

#include "runtime/clock.h"
#include "tools/VtQuillfold/form1.h"
#include "runtime/testing/expect_error.h"
#include "ui/factory.h"
#include "ui/latebound.h"
#include "ui/testing/ui_test.h"
#include "runtime/testing/manual_clock.h"

#include <QDateTime>
#include <QMetaClassInfo>
#include <gtest/gtest.h>

namespace vt::quillfold {
namespace {

class QuillfoldTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        clock = &useManualClock(QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
    }
    // Lets a millisecond pass and the event loop run once.
    void tick() {
        clock->advance(1);
        doEvents();
    }
    static Form1& form() { return ui::forms(deliverable()).get<Form1>(); }
    ManualClock* clock = nullptr;
};

TEST_F(QuillfoldTest, TimeUpComesFromTheLoopOncePerStart) {
    auto timer = createVtQuillfoldD();
    EXPECT_TRUE(form().isLoaded());
    EXPECT_FALSE(form().visible());
    int raised = 0;
    QObject::connect(timer.get(), &VtQuillfoldD::timeUp, [&] { ++raised; });

    timer->start();
    timer->start();  // again before the tick: still one timeUp
    EXPECT_EQ(raised, 0);
    tick();
    EXPECT_EQ(raised, 1);
    tick();
    EXPECT_EQ(raised, 1);

    timer->ok();  // at once, without the loop
    EXPECT_EQ(raised, 2);
}

TEST_F(QuillfoldTest, TheTickCallsBackTheLastStarterAndAnyReleaseUnloadsTheForm) {
    auto a = createVtQuillfoldD();
    auto b = createVtQuillfoldD();
    int raisedA = 0, raisedB = 0;
    QObject::connect(a.get(), &VtQuillfoldD::timeUp, [&] { ++raisedA; });
    QObject::connect(b.get(), &VtQuillfoldD::timeUp, [&] { ++raisedB; });
    a->start();
    b->start();
    tick();
    EXPECT_EQ(raisedA, 0);
    EXPECT_EQ(raisedB, 1);

    a.reset();
    EXPECT_FALSE(form().isLoaded());
    b->start();  // touching the form loads it again
    tick();
    EXPECT_EQ(raisedB, 2);
}

TEST_F(QuillfoldTest, TheReportAddInCreatesItByProgIdAndReachesItLateBound) {
    ui::unregisterClassProgId(kProgId);
    EXPECT_EQ(testkit::errorNumberOf([] { ui::createObject(kProgId); }), 429);
    registerClasses();
    registerClasses();  // again: no harm
    // ProgIDs compare without regard to letter case.
    std::shared_ptr<QObject> timer = ui::createObject(kProgId.toUpper());
    ASSERT_TRUE(timer);
    EXPECT_TRUE(qobject_cast<VtQuillfoldD*>(timer.get()));
    EXPECT_TRUE(form().isLoaded());
    int raised = 0;
    ASSERT_TRUE(ui::lateConnectId(timer.get(), 1, [&](QList<Variant>&) { ++raised; }));
    ui::lateCall(timer.get(), QStringLiteral("start"));
    EXPECT_EQ(raised, 0);
    tick();
    EXPECT_EQ(raised, 1);
    ui::lateCall(timer.get(), QStringLiteral("ok"));
    EXPECT_EQ(raised, 2);
    timer.reset();  // the last holder lets go: the object goes with its form
    EXPECT_FALSE(form().isLoaded());
}

}  // namespace
}  // namespace vt::quillfold
