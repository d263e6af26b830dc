#pragma once
// The scripted user: every message box, input box, file dialog, popup menu and modal form goes
// through this one service.
//
// In the program it shows the real Qt dialog or menu, and a modal form runs a nested event loop
// until it is hidden or unloaded. In tests (scripted mode, on in every test process) each prompt
// is shown as the same real dialog or menu and answered from the test's script through real input
// (the button clicked, the text typed, the menu entry clicked), and recorded.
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

class Form;

enum class PromptKind { MessageBox, InputBox, OpenFile, SaveFile, PopupMenu, ModalForm };
QString promptKindName(PromptKind k);

// One entry of a popup menu as shown (after its builder ran).
struct MenuEntry {
    QString name;     // the menu control's name, with "(i)" for an array element
    QString caption;  // "-" for a separator
    bool enabled = true;
    bool visible = true;
    bool checked = false;
    int depth = 0;  // 0 for the entries of the popped-up menu, 1 for their sub-entries, ...
};

// A file dialog request.
struct FileRequest {
    bool save = false;
    QString title;
    QString filter;  // "text|pattern|text|pattern"
    int filterIndex = 1;
    QString initDir;
    QString fileName;
    // An Open dialog that takes only a file that exists (otherwise a new name may be typed, as in
    // the old dialog without that flag).
    bool mustExist = false;
};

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

class User {
public:
    static User& instance();

    // Scripted mode (tests) or real dialogs (program). Processes on the offscreen platform (the
    // tests) and those with VANTREL_SCRIPTED_USER set start scripted.
    bool scripted() const { return scripted_; }
    void setScripted(bool on) { scripted_ = on; }

    // ----- the service -----
    // A message box; returns 1 OK, 2 Cancel, 6 Yes, 7 No. An empty title is recorded as given and
    // shown as the current deliverable's project name.
    int messageBox(const QString& text, int style, const QString& title);
    // An input box; the text, or "" on Cancel.
    QString inputBox(const QString& prompt, const QString& title, const QString& defaultText);
    // A file dialog; the chosen path, or nothing on Cancel.
    std::optional<QString> fileDialog(const FileRequest& request);
    // A popup menu of these entries at a point of a widget (global pointer position when anchor is
    // null); the chosen entry's name, or "" when dismissed.
    QString popupMenu(const QList<MenuEntry>& entries, QWidget* anchor, QPoint at);
    // Runs a form that is being shown modally until it is hidden or unloaded.
    void runModal(Form& form);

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
    // Types a path into a file dialog's name box, closes the box's list of completions and clicks
    // the Open or Save button.
    void acceptTypedName(QFileDialog& dlg, QLineEdit* edit, QDialogButtonBox* buttons, const QString& title, const QString& path);
    void fail(const QString& what);

    bool scripted_ = false;
    std::deque<Answer> script_;
    QMap<QString, std::function<void(Form&)>> modal_;
    QList<Prompt> record_;
    QStringList failures_;
    std::function<void(const QString&)> onFailure_;
};

// Number of prompts (message boxes, dialogs, menus) being displayed now in the program.
int openPrompts();

}  // namespace vt::ui
