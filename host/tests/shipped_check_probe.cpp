// A program that holds the test machinery the shipped program must not: the check of the shipped
// program (scripts/check-shipped) is run on it and must find each kind. It is never run.

#include "sheet/testing/sheet_kit.h"
#include "ui/testing/desktop_double.h"
#include "ui/testing/layout_check.h"
#include "ui/testing/realinput.h"
#include "ui/testing/simulator.h"
#include "ui/testing/user.h"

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
    return 1;
}
