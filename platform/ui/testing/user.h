#pragma once
// The scripted user: the prompter of every test process (the test main puts it in place). Each
// prompt (ui/prompter.h) is shown as the same real dialog or menu the program shows and answered
// from the test's script through real input (the button clicked, the text typed, the menu entry
// clicked), and recorded.
//
// ----- Scripting the user in a test --------------------------------------------------------------
//
//     auto& user = vt::ui::User::instance();
//     user.answerMsgBox(vbYes);                  // the next prompt is a message box; answer Yes
//     user.answerInputBox("Sales");              // then an input box; type "Sales", press OK
//     user.answerFile("/tmp/x/cube.cub");        // then a file dialog; choose this path
//     user.cancelDialog();                       // then a file or input dialog; press Cancel
//     user.choose("mnuMemberAdd");               // then a popup menu; choose this entry
//     user.onModal("frmMember", [&](vt::ui::Form& f) {   // whenever frmMember is shown modally
//         Simulator(f).type("txtName", "Q1");
//         Simulator(f).click("butOK");           // must end by hiding or unloading the form
//     });
//     ... run the code ...
//     ASSERT_EQ(user.record().size(), 2);
//     EXPECT_EQ(user.record()[0].text, "Really delete Q1");
//     EXPECT_EQ(user.record()[0].style, 69668);
//
// A prompt with no script entry fails the test with its recorded text (the UiTest fixture of
// platform/ui/testing turns failures into test failures and checks the script is used up); a
// modal handler that returns without closing its form fails the test instead of hanging.
// ------------------------------------------------------------------------------------------------

#include "ui/prompter.h"

#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

class QDialogButtonBox;
class QFileDialog;
class QLineEdit;
class QWidget;

namespace vt::ui {

enum class PromptKind { MessageBox, InputBox, OpenFile, SaveFile, PopupMenu, ModalForm };
QString promptKindName(PromptKind k);

// What was asked of the user.
struct Prompt {
    PromptKind kind = PromptKind::MessageBox;
    QString title;
    QString text;         // message or prompt text
    int style = 0;        // message box style value
    QString defaultText;  // input box default
    QString filter;       // file dialog
    QString initDir;
    QString fileName;
    QList<MenuEntry> menu;  // popup menu entries
    QString formName;       // modal form
    QString answer;         // what the script answered ("6", a text, a path, an entry name, "cancel")
    QString shown;          // the text the real dialog showed (line breaks as drawn)
};

// The answer to one scripted prompt.
struct Answer {
    PromptKind kind;
    int button = 0;
    QString text;
    bool cancel = false;
};

class User : public Prompter {
public:
    // The one scripted user; the first call puts it in place as the prompter.
    static User& instance();

    // ----- the prompts (an empty message box title is recorded as given) -----
    int messageBox(const QString& text, int style, const QString& title) override;
    QString inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    std::optional<QString> fileDialog(const FileRequest& request) override;
    QString popupMenu(const QList<MenuEntry>& entries, QWidget* anchor, QPoint at) override;
    void runModal(Form& form) override;

    // ----- the script (tests) -----
    void answerMsgBox(int button);
    void answerInputBox(const QString& text);
    void answerFile(const QString& path);
    void cancelDialog();  // Cancel of the next input box or file dialog
    void choose(const QString& entryName);
    void dismissMenu();
    void expect(const Answer& a) { script_.push_back(a); }
    // The handler for a form shown modally; it must hide or unload the form.
    void onModal(const QString& formName, std::function<void(Form&)> handler);
    void clearModalHandlers() { modal_.clear(); }
    int pendingAnswers() const { return static_cast<int>(script_.size()); }

    const QList<Prompt>& record() const { return record_; }
    // The prompts of one kind.
    QList<Prompt> prompts(PromptKind kind) const;
    void clearRecord() { record_.clear(); }

    // Failures of the script (a prompt nobody answered, a handler that left its form open).
    const QStringList& failures() const { return failures_; }
    void setFailureHandler(std::function<void(const QString&)> h) { onFailure_ = std::move(h); }
    // Clears script, handlers, record and failures.
    void reset();

private:
    User();
    std::optional<Answer> take(PromptKind kind, const Prompt& p);
    // Clicks a button of a dialog as a person; fails when it cannot be reached.
    bool press(QWidget* w, const QString& what);
    // Pastes a path into a file dialog's name box, closes the box's list of completions and, once
    // the dialog holds exactly that file, clicks the Open or Save button.
    void acceptPastedName(QFileDialog& dlg, QLineEdit* edit, QDialogButtonBox* buttons, const QString& title, const QString& path);
    void fail(const QString& what);

    std::deque<Answer> script_;
    QMap<QString, std::function<void(Form&)>> modal_;
    QList<Prompt> record_;
    QStringList failures_;
    std::function<void(const QString&)> onFailure_;
};

}  // namespace vt::ui
