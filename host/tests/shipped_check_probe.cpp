// A program that holds the test machinery the shipped programs must not: the check of the shipped
// programs (scripts/check-shipped) is run on it and must find each kind. It is never run.

#include "host/testing/inline_double.h"
#include "runtime/testing/expect_error.h"
#include "runtime/testing/manual_clock.h"
#include "runtime/testing/point_watch.h"
#include "sheet/testing/sheet_kit.h"
#include "ui/testing/desktop_double.h"
#include "ui/testing/layout_check.h"
#include "ui/testing/realinput.h"
#include "ui/testing/simulator.h"
#include "ui/testing/user.h"

#include <QTest>

int main(int argc, char** argv) {
    volatile bool run = false;  // never: the calls only make the linker take in what they use
    if (!run) return 0;
    vt::sheet::ScriptedPrompts prompts;
    prompts.messageBox(QString::fromLatin1(argv[0]), 0, QString());
    vt::sheet::RecordingAddIn addIn(QStringLiteral("Probe"), {});
    addIn.hasMacro(QStringLiteral("Run"));
    vt::ui::User::instance().answerMsgBox(1);
    vt::ui::input::settle();
    vt::ui::Form* form = nullptr;
    vt::ui::testing::Simulator(*form).click(QStringLiteral("butOK"));
    vt::ui::setCursorPosForTests(QPoint(1, 1));
    vt::ui::testing::LayoutCheck::instance();
    // A template instance of a test header, local to this program, and an inline member of a
    // double: symbols the program defines itself rather than takes from a test library.
    const int number = vt::testkit::errorNumberOf([] {});
    vt::ManualClock clock(QDateTime::currentDateTime());
    clock.setAdvancePerRead(number);
    // The tests' watch on the points where the program tells of its work.
    vt::testkit::watchPoints(nullptr);
    // A double of a testing header, inline in a namespace the program shares.
    const vt::olap::InlineServerDouble server(QString::fromLatin1(argv[0]));
    if (server.answer(QStringLiteral("?")).isEmpty()) return 2;
    // A test framework's shared library.
    QTest::qSleep(0);
    return 1;
}
