// Message boxes and input boxes through the scripted user, with the record asserted.

#include "ui/controls/basic.h"
#include "ui/form.h"
#include "ui/msgbox.h"
#include "ui/testing/realinput.h"
#include "ui/testing/simulator.h"
#include "ui/testing/ui_test.h"
#include "runtime/error.h"

#include <QGuiApplication>
#include <QWindow>

using namespace vt::ui;

namespace {

class PromptsTest : public vt::ui::testing::UiTest {};

TEST_F(PromptsTest, MessageBoxesAnswerFromTheScriptAndRecordTextTitleAndStyle) {
    struct Case {
        int style;
        int answer;
    };
    const Case cases[] = {{69636, vbYes}, {69636, vbNo}, {69665, vbCancelButton}, {69667, vbCancelButton}, {69696, vbOK}};
    for (const auto& c : cases) user().answerMsgBox(c.answer);
    for (const auto& c : cases) EXPECT_EQ(MsgBox("Really delete\rQ1\r\nnow\n", c.style, "Warning"), c.answer);
    ASSERT_EQ(user().record().size(), 5);
    const Prompt& p = user().record()[2];
    EXPECT_EQ(p.kind, PromptKind::MessageBox);
    EXPECT_EQ(p.text, "Really delete\rQ1\r\nnow\n");  // line ends kept exactly
    EXPECT_EQ(p.title, "Warning");
    EXPECT_EQ(p.style, 69665);
    EXPECT_EQ(p.answer, "2");
    // The box showed each of CR, LF and CR LF as one line break.
    EXPECT_EQ(p.shown, "Really delete\nQ1\nnow\n");
}

// A form with a box whose text is checked as it is typed.
class frmTyping : public Form {
public:
    explicit frmTyping(FormSet* set) : Form(set, "frmTyping") {}
    Ctl<TextBox> txtCode{this, "txtCode"};
    Ctl<CommandButton> butOK{this, "butOK"};

protected:
    void build() override {
        setCaption("Code");
        resizeClient(3600, 1200);
        add(txtCode, {120, 120, 3000, 315});
        add(butOK, {2280, 600, 1215, 375})->setCaption("OK");
        txtCode->Change = [this] {
            if (txtCode->text().endsWith('!')) MsgBox("No marks in a code, please.", 69680, "Error");
        };
    }
};

TEST_F(PromptsTest, AfterABoxTheKeysGoOnToTheBoxThePersonWasTypingIn) {
    FormSet forms("VtPromptsTest");
    auto& f = forms.get<frmTyping>();
    f.show();
    user().answerMsgBox(vbOK);
    vt::ui::testing::Simulator(f).type("txtCode", "ab!");
    ASSERT_EQ(user().record().size(), 1);
    // The person types on without clicking anywhere: the keys reach the window that is active now.
    QWindow* active = QGuiApplication::focusWindow();
    ASSERT_TRUE(active);
    EXPECT_EQ(active, f.window()->windowHandle());
    vt::ui::input::typeText(f.window(), QStringLiteral("cd"));
    EXPECT_EQ(f.txtCode->text(), "ab!cd");
    f.unload();
}

TEST_F(PromptsTest, InputBoxGivesTheTextOrEmptyOnCancel) {
    user().answerInputBox("Sales 2");
    user().cancelDialog();
    EXPECT_EQ(InputBox("Please enter a new name", "Duplicate ", "Sales"), "Sales 2");
    const QString cancelled = InputBox("Comment:", "Edit Data Change Comment", "old");
    EXPECT_TRUE(cancelled.isEmpty());
    ASSERT_EQ(user().prompts(PromptKind::InputBox).size(), 2);
    EXPECT_EQ(user().record()[0].defaultText, "Sales");
    EXPECT_EQ(user().record()[1].title, "Edit Data Change Comment");
    EXPECT_EQ(user().record()[1].answer, "cancel");
}

TEST_F(PromptsTest, AnUnscriptedOrMismatchedPromptIsAFailureWithItsText) {
    QStringList failures;
    user().setFailureHandler([&](const QString& m) { failures << m; });
    EXPECT_EQ(MsgBox("Nobody answers", vbYesNo, "Error"), vbNo);  // the negative answer
    user().answerInputBox("x");
    EXPECT_EQ(MsgBox("Wrong kind", vbOKCancel), vbCancelButton);
    ASSERT_EQ(failures.size(), 2);
    EXPECT_TRUE(failures[0].contains("Nobody answers"));
    EXPECT_TRUE(failures[1].contains("input box"));
    user().reset();
}

}  // namespace
