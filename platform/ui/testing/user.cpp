#include "ui/testing/user.h"

#include "ui/form.h"
#include "ui/prompt_dialogs.h"
#include "ui/shown.h"
#include "ui/testing/realinput.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QDir>
#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <exception>

namespace vt::ui {
namespace {

// The file a save dialog takes for a typed name: the name with the dialog's extension when the
// typed file name has none.
QString withDefaultSuffix(const QString& typed, const QString& suffix) {
    if (suffix.isEmpty() || typed.section(QLatin1Char('/'), -1).contains(QLatin1Char('.'))) return typed;
    return typed + QLatin1Char('.') + suffix;
}

}  // namespace

QString promptKindName(PromptKind k) {
    switch (k) {
    case PromptKind::MessageBox: return QStringLiteral("message box");
    case PromptKind::InputBox: return QStringLiteral("input box");
    case PromptKind::OpenFile: return QStringLiteral("open file dialog");
    case PromptKind::SaveFile: return QStringLiteral("save file dialog");
    case PromptKind::PopupMenu: return QStringLiteral("popup menu");
    case PromptKind::ModalForm: return QStringLiteral("modal form");
    }
    return QString();
}

User::User() { setPrompter(this); }

User& User::instance() {
    static User u;
    return u;
}

void User::fail(const QString& what) {
    failures_.append(what);
    if (onFailure_)
        onFailure_(what);
    else
        qWarning("scripted user: %s", qPrintable(what));
}

std::optional<Answer> User::take(PromptKind kind, const Prompt& p) {
    const bool file = kind == PromptKind::OpenFile || kind == PromptKind::SaveFile;
    if (script_.empty()) {
        fail(QStringLiteral("unscripted %1: title \"%2\", text \"%3\"").arg(promptKindName(kind), p.title, p.text));
        return std::nullopt;
    }
    const Answer a = script_.front();
    const bool fileAnswer = a.kind == PromptKind::OpenFile || a.kind == PromptKind::SaveFile;
    const bool cancelFits = a.cancel && a.kind == PromptKind::InputBox && (kind == PromptKind::InputBox || file);
    if (a.kind != kind && !(file && fileAnswer) && !cancelFits) {
        fail(QStringLiteral("script expected a %1 but the code showed a %2: title \"%3\", text \"%4\"")
                 .arg(promptKindName(a.kind), promptKindName(kind), p.title, p.text));
        return std::nullopt;
    }
    script_.pop_front();
    return a;
}

namespace {

QPoint centreOf(QWidget* w) { return w->rect().center(); }

// The whole name enters the box at once, pasted with Ctrl+V from the clipboard (which then holds
// what it held before). Typed key by key, the text passes through each folder of the path, and
// Qt's dialog selects in its list each entry the text names on the way; an entry it does not drop
// again stays selected beside the file, and Open stays disabled.
void pasteInto(QLineEdit* edit, const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QString kept = clipboard->text();
    clipboard->setText(text);
    input::key(edit, Qt::Key_V, Qt::ControlModifier);
    input::settle();
    clipboard->setText(kept);
}

}  // namespace

void User::acceptPastedName(QFileDialog& dlg, QLineEdit* edit, QDialogButtonBox* buttons, const QString& title, const QString& path) {
    QPushButton* accept = nullptr;
    for (QAbstractButton* b : buttons ? buttons->buttons() : QList<QAbstractButton*>())
        if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) accept = qobject_cast<QPushButton*>(b);
    if (!accept) {
        fail(QStringLiteral("the file dialog \"%1\" has no Open or Save button").arg(title));
        return;
    }
    const auto closeCompletions = [edit] {
        QCompleter* completer = edit->completer();
        for (int i = 0; i < 20 && completer && completer->popup() && completer->popup()->isVisible(); ++i) {
            input::key(completer->popup(), Qt::Key_Escape);
            input::settle();
        }
    };
    // The hand goes to the button first, away from where the list opens under the box.
    input::mouseMove(accept, centreOf(accept));
    // The folder is read in the background: the list may open a moment after the last key, even
    // while the person reaches for the button; a completion it put into the box is typed over, and
    // a click the list swallowed is made again. What stood in the way last is told if all fails.
    QString why;
    for (int attempt = 0; attempt < 10 && dlg.isVisible(); ++attempt) {
        if (attempt > 0) input::waitFor([] { return false; }, 100);
        // After a click the dialog did not take, the name is entered again from the start: a click
        // into the box, everything in it selected and pasted over.
        if (edit->text() != path || attempt > 0) {
            closeCompletions();
            why = input::obstacle(edit, centreOf(edit));
            if (!why.isEmpty()) continue;
            input::click(edit, centreOf(edit));
            input::key(edit, Qt::Key_A, Qt::ControlModifier);
            pasteInto(edit, path);
        }
        input::waitFor([] { return false; }, 30);
        closeCompletions();
        if (edit->text() != path) {
            why = QStringLiteral("the name box held %1").arg(edit->text());
            continue;
        }
        // The dialog holds exactly the file named: nothing else is selected in its list.
        const QStringList held = dlg.selectedFiles();
        if (held.size() > 1) {
            why = QStringLiteral("the dialog held %1 besides the name").arg(held.join(QLatin1Char('|')));
            continue;
        }
        if (!input::waitFor([accept] { return accept->isEnabled(); }, 3000)) {
            // Whether the dialog refused a file that is there, and what it had taken instead.
            why = QStringLiteral("its button stayed disabled with the name box holding the name (%1; in %2, files %3)")
                      .arg(QFileInfo::exists(path) ? QStringLiteral("the file exists") : QStringLiteral("no such file"),
                           dlg.directory().absolutePath(), dlg.selectedFiles().join(QLatin1Char('|')));
            continue;
        }
        why = input::obstacle(accept, centreOf(accept));
        if (!why.isEmpty()) continue;
        input::click(accept, centreOf(accept));
        input::settle();
        why = QStringLiteral("the click on its button was not taken (in %1, files %2, text %3)").arg(dlg.directory().absolutePath(), dlg.selectedFiles().join(QLatin1Char('|')), edit->text());
    }
    if (dlg.isVisible() && dlg.result() != QDialog::Accepted && !press(accept, QStringLiteral("The button \"%1\" of the file dialog").arg(accept->text())))
        return;
    if (dlg.result() != QDialog::Accepted) fail(QStringLiteral("the file dialog \"%1\" did not take %2: %3").arg(title, path, why));
}

bool User::press(QWidget* w, const QString& what) {
    const QString why = input::obstacle(w, centreOf(w));
    if (!why.isEmpty()) {
        fail(QStringLiteral("%1 cannot be clicked: it %2").arg(what, why));
        return false;
    }
    input::click(w, centreOf(w));
    return true;
}

int User::messageBox(const QString& text, int style, const QString& title) {
    FocusKeeper keep;
    Prompt p;
    p.kind = PromptKind::MessageBox;
    p.title = title;
    p.text = text;
    p.style = style;
    PromptOpen open;
    QMessageBox box(promptOwner());
    setUpMessageBox(box, text, style, title);
    auto a = take(PromptKind::MessageBox, p);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    input::settle();
    windowShown(&box);
    // What the person reads is the text the box shows.
    p.shown = box.text();
    if (a) {
        QAbstractButton* b = nullptr;
        for (auto& bb : boxButtons(style))
            if (bb.vb == a->button) b = box.button(bb.qt);
        if (!b)
            fail(QStringLiteral("the message box \"%1\" has no button for the answer %2").arg(text).arg(a->button));
        else
            press(b, QStringLiteral("The button \"%1\" of the message box").arg(b->text()));
    }
    if (box.isVisible()) {
        // Nobody answered: Escape, as a person who closes it.
        input::key(&box, Qt::Key_Escape);
        if (box.isVisible()) box.reject();
    }
    const int r = a ? messageBoxAnswer(box, style) : negativeAnswer(style);
    p.answer = QString::number(r);
    record_.append(p);
    return r;
}

QString User::inputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    FocusKeeper keep;
    Prompt p;
    p.kind = PromptKind::InputBox;
    p.title = title;
    p.text = prompt;
    p.defaultText = defaultText;
    PromptOpen open;
    QInputDialog dlg(promptOwner());
    setUpInputBox(dlg, prompt, title, defaultText);
    auto a = take(PromptKind::InputBox, p);
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.show();
    input::settle();
    windowShown(&dlg);
    auto* buttons = dlg.findChild<QDialogButtonBox*>();
    auto* edit = dlg.findChild<QLineEdit*>();
    if (a && !a->cancel && edit && buttons) {
        // Select what the box holds, type over it, press OK.
        edit->setFocus(Qt::OtherFocusReason);
        input::key(edit, Qt::Key_A, Qt::ControlModifier);
        if (a->text.isEmpty())
            input::key(edit, Qt::Key_Delete);
        else
            input::typeText(edit, a->text);
        press(buttons->button(QDialogButtonBox::Ok), QStringLiteral("The OK button of the input box"));
    } else if (buttons) {
        press(buttons->button(QDialogButtonBox::Cancel), QStringLiteral("The Cancel button of the input box"));
    }
    if (dlg.isVisible()) dlg.reject();
    const bool ok = dlg.result() == QDialog::Accepted;
    const QString r = ok ? dlg.textValue() : QString(QLatin1String(""));
    p.answer = (a && a->cancel) ? QStringLiteral("cancel") : r;
    record_.append(p);
    return r;
}

std::optional<QString> User::fileDialog(const FileRequest& request) {
    FocusKeeper keep;
    Prompt p;
    p.kind = request.save ? PromptKind::SaveFile : PromptKind::OpenFile;
    p.title = request.title;
    p.filter = request.filter;
    p.initDir = request.initDir;
    p.fileName = request.fileName;
    PromptOpen open;
    QStringList chosen;
    const auto dialog = makeFileDialog(request, false, chosen);
    QFileDialog& dlg = *dialog;
    auto a = take(p.kind, p);
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.show();
    input::settle();
    windowShown(&dlg);
    auto* buttons = dlg.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    auto* edit = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    std::optional<QString> r;
    if (a && !a->cancel && edit) {
        if (!request.save && request.mustExist && !QFileInfo::exists(a->text)) {
            fail(QStringLiteral("the Open dialog \"%1\" cannot choose %2: there is no such file").arg(request.title, a->text));
        } else {
            // The whole path pasted into the file name box; the list of completions the box opens
            // (now or a moment later, as the folder is read) closed with Escape; then the dialog's
            // Open or Save button clicked. (Enter would go to the list and pick a completion.)
            acceptPastedName(dlg, edit, buttons, request.title, a->text);
            if (dlg.result() == QDialog::Accepted && !chosen.isEmpty()) {
                r = chosen.constFirst();
                const auto clean = [&dlg](const QString& path) {
                    return QDir::cleanPath(QFileInfo(path).isAbsolute() ? path : dlg.directory().filePath(path));
                };
                const QString typed = request.save ? withDefaultSuffix(a->text, dlg.defaultSuffix()) : a->text;
                if (clean(*r) != clean(typed))
                    fail(QStringLiteral("the file dialog \"%1\" took %2 for %3").arg(request.title, *r, a->text));
            } else if (dlg.result() == QDialog::Accepted) {
                fail(QStringLiteral("the file dialog \"%1\" closed without a file for %2").arg(request.title, a->text));
            }
        }
    }
    if (dlg.isVisible() && buttons) press(buttons->button(QDialogButtonBox::Cancel), QStringLiteral("The Cancel button of the file dialog"));
    if (dlg.isVisible()) dlg.reject();
    p.answer = r ? *r : QStringLiteral("cancel");
    record_.append(p);
    return r;
}

QString User::popupMenu(const QList<MenuEntry>& entries, QWidget* anchor, QPoint at) {
    Prompt p;
    p.kind = PromptKind::PopupMenu;
    p.menu = entries;
    PromptOpen open;
    QMenu root;
    QMap<QAction*, QString> names;
    buildPopupMenu(root, entries, names);
    const QPoint global = anchor ? anchor->mapToGlobal(at) : QCursor::pos();
    auto a = take(PromptKind::PopupMenu, p);
    QAction* chosen = nullptr;
    QObject::connect(&root, &QMenu::triggered, &root, [&](QAction* act) { chosen = act; });
    root.popup(global);
    input::settle();
    windowShown(&root);
    if (a && !a->cancel) {
        QAction* target = names.key(a->text, nullptr);
        bool listed = false;
        for (const auto& e : entries)
            if (e.name == a->text) listed = true;
        if (!listed)
            fail(QStringLiteral("popup menu has no entry %1").arg(a->text));
        else if (!target)
            fail(QStringLiteral("popup menu entry %1 cannot be chosen: it is hidden").arg(a->text));
        else if (!target->isEnabled())
            fail(QStringLiteral("popup menu entry %1 cannot be chosen: it is disabled").arg(a->text));
        else {
            // Open the sub-menus on the way to the entry, then click it.
            QList<QAction*> path{target};
            for (QMenu* m = qobject_cast<QMenu*>(target->parent()); m && m != &root; m = qobject_cast<QMenu*>(m->parent()))
                path.prepend(m->menuAction());
            QMenu* menu = &root;
            for (QAction* step : path) {
                if (!menu->isVisible()) {
                    fail(QStringLiteral("popup menu entry %1 cannot be reached: its menu did not open").arg(a->text));
                    break;
                }
                const QPoint c = menu->actionGeometry(step).center();
                input::mouseMove(menu, c);
                if (step->menu()) {
                    input::mousePress(menu, c);
                    input::mouseRelease(menu, c);
                    QMenu* sub = step->menu();
                    input::waitFor([sub] { return sub->isVisible(); });
                    menu = sub;
                } else {
                    input::click(menu, c);
                }
            }
        }
    }
    if (root.isVisible()) {
        input::key(&root, Qt::Key_Escape);
        root.hide();
    }
    const QString r = chosen ? names.value(chosen) : QString();
    p.answer = r.isEmpty() ? QStringLiteral("dismiss") : r;
    record_.append(p);
    return r;
}

void User::runModal(Form& form) {
    Prompt p;
    p.kind = PromptKind::ModalForm;
    p.formName = form.name();
    p.title = form.caption();
    record_.append(p);
    auto it = modal_.find(form.name());
    if (it == modal_.end()) {
        fail(QStringLiteral("unscripted modal form %1 (\"%2\")").arg(form.name(), p.title));
        form.hide();
        return;
    }
    auto handler = *it;
    try {
        handler(form);
    } catch (const std::exception& e) {
        fail(QStringLiteral("the handler of modal form %1 failed: %2").arg(form.name(), QString::fromLocal8Bit(e.what())));
    }
    if (form.isLoaded() && form.visible()) {
        fail(QStringLiteral("the handler of modal form %1 left it open").arg(form.name()));
        form.hide();
    }
}

void User::answerMsgBox(int button) { script_.push_back({PromptKind::MessageBox, button, QString(), false}); }
void User::answerInputBox(const QString& text) { script_.push_back({PromptKind::InputBox, 0, text, false}); }
void User::answerFile(const QString& path) { script_.push_back({PromptKind::OpenFile, 0, path, false}); }
void User::cancelDialog() { script_.push_back({PromptKind::InputBox, 0, QString(), true}); }
void User::choose(const QString& entryName) { script_.push_back({PromptKind::PopupMenu, 0, entryName, false}); }
void User::dismissMenu() { script_.push_back({PromptKind::PopupMenu, 0, QString(), true}); }

void User::onModal(const QString& formName, std::function<void(Form&)> handler) { modal_.insert(formName, std::move(handler)); }

QList<Prompt> User::prompts(PromptKind kind) const {
    QList<Prompt> r;
    for (const auto& p : record_)
        if (p.kind == kind) r.append(p);
    return r;
}

void User::reset() {
    script_.clear();
    modal_.clear();
    record_.clear();
    failures_.clear();
}

}  // namespace vt::ui
