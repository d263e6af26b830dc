// Message boxes and input boxes through the scripted user, with the record asserted.

#include "ui/controls/basic.h"
#include "ui/form.h"
#include "ui/msgbox.h"
#include "ui/testing/realinput.h"
#include "ui/testing/simulator.h"
#include "ui/testing/ui_test.h"
#include "runtime/error.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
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

// The lists of completions that open under a box. One that opens under the pointer highlights the
// entry there (its last), as a hand resting on it does.
class CompletionLists : public QObject {
public:
    int opened = 0;
    QRect place;  // where the last one opened

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* list = qobject_cast<QAbstractItemView*>(o);
        if (e->type() != QEvent::Show || !list || list->windowType() != Qt::Popup) return false;
        ++opened;
        place = list->geometry();
        if (place.contains(QCursor::pos()))
            QTimer::singleShot(0, list, [list] {
                if (list->isVisible() && list->model()->rowCount() > 0) list->setCurrentIndex(list->model()->index(list->model()->rowCount() - 1, 0));
            });
        return false;
    }
};

TEST_F(PromptsTest, AFileDialogTakesTheTypedPathWhateverTheNameBoxsCompletionListDoes) {
    // A folder of backups whose names begin alike: the name box offers them as the path is typed.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"backup.zip", "backup.zip.old", "backup 2.zip", "budget.cub"}) {
        QFile f(QDir(dir.path()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    struct Case {
        bool save;
        const char* name;
    };
    const Case cases[] = {{false, "backup.zip"}, {false, "backup.zip.old"}, {false, "budget.cub"}, {true, "backup.zip.new"}, {true, "b.zip"}};
    CompletionLists lists;
    qApp->installEventFilter(&lists);
    // Each twice: the second time the dialog knows the folder already and lists at once.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            const QString path = QDir(dir.path()).filePath(QString::fromLatin1(c.name));
            // The person's hand rests where the list opened the time before.
            if (lists.place.isValid()) QCursor::setPos(lists.place.center());
            user().answerFile(path);
            FileRequest r;
            r.save = c.save;
            r.title = c.save ? QStringLiteral("Save Backup") : QStringLiteral("Restore");
            r.filter = QStringLiteral("All files (*.*)|*.*");
            r.initDir = dir.path();
            r.mustExist = !c.save;
            EXPECT_EQ(user().fileDialog(r).value_or(QStringLiteral("(cancelled)")), path) << c.name << " in round " << round;
        }
    qApp->removeEventFilter(&lists);
    // The answers were given over the lists the box opened.
    EXPECT_GT(lists.opened, 0);
}

}  // namespace
