#pragma once
// The one way the program asks the person something: every message box, input box, file dialog,
// popup menu and modal form goes through the prompter. The program's own prompter shows the real
// Qt dialog or menu and waits for the person's answer; a modal form runs a nested event loop until
// it is hidden or unloaded.
//
// Another prompter can be put in its place (setPrompter), e.g. one that waits on no one because
// there is no one to ask; the program's own comes back with setPrompter(nullptr).

#include <QList>
#include <QPoint>
#include <QString>
#include <optional>

class QWidget;

namespace vt::ui {

class Form;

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

class Prompter {
public:
    virtual ~Prompter() = default;
    // A message box; returns 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No. An empty title
    // is shown as the current deliverable's project name.
    virtual int messageBox(const QString& text, int style, const QString& title) = 0;
    // An input box; the text, or "" on Cancel.
    virtual QString inputBox(const QString& prompt, const QString& title, const QString& defaultText) = 0;
    // A file dialog; the chosen path, or nothing on Cancel.
    virtual std::optional<QString> fileDialog(const FileRequest& request) = 0;
    // A popup menu of these entries at a point of a widget (global pointer position when anchor is
    // null); the chosen entry's name, or "" when dismissed.
    virtual QString popupMenu(const QList<MenuEntry>& entries, QWidget* anchor, QPoint at) = 0;
    // Runs a form that is being shown modally until it is hidden or unloaded.
    virtual void runModal(Form& form) = 0;
};

// The prompter in use.
Prompter& prompter();
// Puts a prompter in place of the one in use (not owned); nullptr: the program's own again.
void setPrompter(Prompter* p);

// Number of prompts (message boxes, dialogs, menus) being displayed now.
int openPrompts();

}  // namespace vt::ui
