#pragma once
// The dialogs and menus of the prompts (ui/prompter.h), set up as the person sees them: the same
// for every prompter that shows them.

#include "ui/prompter.h"

#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class QAction;
class QFileDialog;
class QInputDialog;
class QMenu;

namespace vt::ui {

// Counts a prompt as open while it lives (openPrompts()).
class PromptOpen {
public:
    PromptOpen();
    ~PromptOpen();
    PromptOpen(const PromptOpen&) = delete;
    PromptOpen& operator=(const PromptOpen&) = delete;
};

// When a prompt closes, the person goes on where they were: the window they worked in is active
// again and the box they were typing in has the focus.
class FocusKeeper {
public:
    FocusKeeper();
    ~FocusKeeper();
    FocusKeeper(const FocusKeeper&) = delete;
    FocusKeeper& operator=(const FocusKeeper&) = delete;

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> focus_;
};

// The window a prompt belongs to and opens over: the modal one, else a window kept on top that is
// shown (it would cover the prompt otherwise), else the one the person works in (a form or the
// spreadsheet window).
QWidget* promptOwner();

// ----- message box
struct BoxButton {
    QMessageBox::StandardButton qt;
    int vb;
};
// The buttons of a style, in their order.
QList<BoxButton> boxButtons(int style);
// The answer a box gives when it is closed without a button (Escape, the close box).
int negativeAnswer(int style);
void setUpMessageBox(QMessageBox& box, const QString& text, int style, const QString& title);
// The answer of the button the box was closed with.
int messageBoxAnswer(QMessageBox& box, int style);

// ----- input box
void setUpInputBox(QInputDialog& dialog, const QString& prompt, const QString& title, const QString& defaultText);

// ----- file dialog
// The file dialog of a request, owned by promptOwner(); `native` lets the desktop's own dialog show
// where it has one. `chosen` receives what the dialog chose when it was accepted (its selection
// can change while it closes) and must outlive the dialog.
std::unique_ptr<QFileDialog> makeFileDialog(const FileRequest& request, bool native, QStringList& chosen);

// ----- popup menu
// Fills the menu with the entries; names maps each action to its entry's name.
void buildPopupMenu(QMenu& root, const QList<MenuEntry>& entries, QMap<QAction*, QString>& names);

}  // namespace vt::ui
