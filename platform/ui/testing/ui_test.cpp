#include "ui/testing/ui_test.h"

#include "ui/event.h"
#include "ui/form.h"
#include "ui/screen.h"
#include "ui/windows.h"

#include <QCoreApplication>

namespace vt::ui::testing {

void UiTest::SetUp() {
    User& u = User::instance();
    u.reset();
    u.setScripted(true);
    u.setFailureHandler([](const QString& m) { ADD_FAILURE() << m.toStdString(); });
    setFixedTextMeasure(7);
    Screen::setSizePixels(1024, 768);
    clearWindowCallLog();
    clearPointerHistory();
    Activation::activateExternal();
}

void UiTest::TearDown() {
    User& u = User::instance();
    EXPECT_EQ(u.pendingAnswers(), 0) << "scripted answers left unused";
    pumpEvents();
    u.setFailureHandler({});
    u.reset();
    if (lockedWindow()) LockWindowUpdate(0);
}

void UiTest::pumpEvents() {
    QCoreApplication::processEvents();
    flushDeferred();
}

}  // namespace vt::ui::testing
