/*
 * Ties the shared scripted user and layout checker to GoogleTest for the length of one test, so
 * that the problems they report become failures of that test. SetUp clears what an earlier test
 * left in them, and TearDown unhooks both again.
 */
#include "ui/testing/ui_test.h"

#include "ui/event.h"
#include "ui/form.h"
#include "ui/testing/realinput.h"
#include "ui/screen.h"
#include "ui/testing/shown_hook.h"
#include "ui/testing/cursor_watch.h"
#include "ui/testing/layout_check.h"
#include "ui/windows.h"
#include "ui/testing/desktop_double.h"

#include <QCoreApplication>

namespace vt::ui::testing {

void UiTest::SetUp() {
    User& u = User::instance();
    u.reset();
    // The User constructor does this only once per process; a prompter put in its place since then
    // is replaced here.
    setPrompter(&u);
    u.setFailureHandler([](const QString& m) { ADD_FAILURE() << m.toStdString(); });
    // Every window shown passes the layout check; each problem fails the test once.
    LayoutCheck::instance().reset();
    LayoutCheck::instance().setReporter([](const QString& m) { ADD_FAILURE() << m.toStdString(); });
    setWindowShownHook([](QWidget* w) { LayoutCheck::instance().check(w); });
    LayoutCheck::instance().watch(true);
    clearWindowCallLog();
    clearPointerHistory();
    Activation::activateExternal();
}

void UiTest::TearDown() {
    User& u = User::instance();
    // Must come before reset(), which empties the script. The failure handler stays on through
    // pumpEvents(), so a late prompt still fails this test.
    EXPECT_EQ(u.pendingAnswers(), 0) << "scripted answers left unused";
    pumpEvents();
    u.setFailureHandler({});
    u.reset();
    setWindowShownHook({});
    LayoutCheck::instance().watch(false);
    LayoutCheck::instance().setReporter({});
    if (lockedWindow()) LockWindowUpdate(0);
}

void UiTest::pumpEvents() {
    input::settle();
    flushDeferred();
}

}  // namespace vt::ui::testing
