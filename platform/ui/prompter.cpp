/*
 * Shows each prompt as a real Qt dialog or menu, waits in a nested event loop for the person's
 * answer and turns it into the value the caller expects. Stack objects around the calls count a
 * prompt as open and, for the dialogs, give the focus back. Callers go through prompter(), which
 * prefers a replacement set with setPrompter() over the built-in one.
 */
#include "ui/prompter.h"

#include "ui/form.h"
#include "ui/prompt_dialogs.h"

#include <QCursor>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>

namespace vt::ui {
namespace {

// The real dialogs and menus, answered by the person.
class DialogPrompter : public Prompter {
public:
    int messageBox(const QString& text, int style, const QString& title) override {
        // Declared first, so destroyed last: the focus is noted before the box opens and restored
        // after it is gone.
        FocusKeeper keep;
        PromptOpen open;
        QMessageBox box(promptOwner());
        setUpMessageBox(box, text, style, title);
        box.exec();
        return messageBoxAnswer(box, style);
    }

    QString inputBox(const QString& prompt, const QString& title, const QString& defaultText) override {
        FocusKeeper keep;
        PromptOpen open;
        QInputDialog dlg(promptOwner());
        setUpInputBox(dlg, prompt, title, defaultText);
        return dlg.exec() == QDialog::Accepted ? dlg.textValue() : QString(QLatin1String(""));
    }

    std::optional<QString> fileDialog(const FileRequest& request) override {
        FocusKeeper keep;
        PromptOpen open;
        QStringList chosen;
        const auto dlg = makeFileDialog(request, true, chosen);
        if (dlg->exec() != QDialog::Accepted || chosen.isEmpty()) return std::nullopt;
        return chosen.constFirst();
    }

    QString popupMenu(const QList<MenuEntry>& entries, QWidget* anchor, QPoint at) override {
        PromptOpen open;
        QMenu root;
        QMap<QAction*, QString> names;
        buildPopupMenu(root, entries, names);
        QAction* chosen = root.exec(anchor ? anchor->mapToGlobal(at) : QCursor::pos());
        return chosen ? names.value(chosen) : QString();
    }

    void runModal(Form& form) override {
        QEventLoop loop;
        QObject::connect(&form, &Form::closedModal, &loop, &QEventLoop::quit);
        // Only closedModal ends the loop, so a form already hidden or unloaded must not enter it.
        if (form.isLoaded() && form.visible()) loop.exec();
    }
};

DialogPrompter g_dialogs;
Prompter* g_prompter = nullptr;

}  // namespace

Prompter& prompter() { return g_prompter ? *g_prompter : g_dialogs; }

void setPrompter(Prompter* p) { g_prompter = p; }

}  // namespace vt::ui
