/*
 * Puts up message boxes, input boxes, file dialogs, popup menus and modal forms, and either waits
 * for a person or plays a script against the same widgets. In scripted mode a dialog or menu takes
 * the front answer of one shared queue, is shown without blocking, is driven by simulated mouse
 * and keys, and its result is read back from the widget. Modal forms run a handler registered
 * under their name instead. Answers and handlers must therefore be set before the code that
 * prompts runs. Mismatches go through fail(), after which the prompt is closed as if dismissed,
 * and prompts are kept in a record for later inspection.
 */
#include "ui/user.h"

#include "ui/form.h"
#include "ui/realinput.h"
#include "ui/screen.h"
#include "ui/shown.h"
#include "runtime/error.h"

#include <QApplication>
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

// How many boxes, dialogs and popup menus are open now, nested ones included. runModal does not
// raise it, so modal forms are not counted.
int g_openPrompts = 0;

// Counts a prompt for as long as the object lives, so the number also drops on the early returns
// of the unscripted branches.
struct PromptOpen {
    PromptOpen() { ++g_openPrompts; }
    ~PromptOpen() { --g_openPrompts; }
};

// The buttons part of a style (0 OK, 1 OK Cancel, 2 Abort Retry Ignore, 3 Yes No Cancel, 4 Yes No,
// 5 Retry Cancel) and the answer a box gives when nobody answers it.
int negativeAnswer(int style) {
    // The low three bits hold the buttons part. Style 291 is 256 + 32 + 3, so 291 & 7 is 3 and the
    // answer is 2, Cancel. The unused values 6 and 7 count as a lone OK, as in boxButtons.
    switch (style & 7) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    case 3: return 2;
    case 4: return 7;
    case 5: return 2;
    default: return 1;
    }
}

QString shownText(QString t) {
    // The pairs go first: replacing lone carriage returns first would turn one "\r\n" into two
    // line breaks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QString shownTitle(const QString& title) { return title.isEmpty() ? currentProjectName() : title; }

// "text|pattern|text|pattern" to Qt's "text (p1 p2);;text (p)".
QString qtFilter(const QString& filter, int index, QString* selected) {
    // "Books|*.xls;*.xlt|All|*.*" becomes "Books (*.xls *.xlt);;All (*.*)". A last text without a
    // pattern is dropped by the loop condition.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // A description that already shows its patterns ("Workbooks (*.xls)") is shown as it is.
        const QString shown = parts[i].trimmed();
        if (shown.endsWith(QLatin1Char(')')) && shown.contains(QStringLiteral("(") + patterns + QLatin1Char(')')))
            out << shown;
        else
            out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    // The index counts from 1. Outside the list it leaves *selected as it was, which fileDialog
    // sees as an empty string.
    if (selected && index >= 1 && index <= out.size()) *selected = out[index - 1];
    return out.join(QLatin1String(";;"));
}

// The extension a save dialog adds to a name typed without one: the first pattern of the chosen
// filter when it names one ("Workbooks (*.xls)" gives "xls"; "All files (*)" none).
QString filterSuffix(const QString& qtFilterEntry) {
    // Searching from the end skips brackets in the description itself: "Books (old) (*.xls)" still
    // gives "xls".
    const qsizetype open = qtFilterEntry.lastIndexOf(QLatin1Char('('));
    const qsizetype close = qtFilterEntry.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open) return QString();
    // value(0) yields an empty string when the brackets hold nothing, and the next test then
    // rejects it.
    const QString first = qtFilterEntry.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
    if (!first.startsWith(QStringLiteral("*."))) return QString();
    const QString suffix = first.mid(2);
    // A suffix must be one plain extension: "*.*" leaves "*" and "*.tar.gz" leaves "tar.gz", and
    // both give none.
    for (const QChar c : suffix)
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[') || c == QLatin1Char('.')) return QString();
    return suffix;
}

// The file a save dialog takes for a typed name: the name with the dialog's extension when the
// typed file name has none.
QString withDefaultSuffix(const QString& typed, const QString& suffix) {
    // Just the part after the last slash is tested, so a dot in a folder does not count:
    // "/data.v2/report" with "xls" becomes "/data.v2/report.xls".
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

int openPrompts() { return g_openPrompts; }

User::User() {
    // Test processes run on the offscreen platform, where no one could answer a real dialog.
    scripted_ = qEnvironmentVariableIsSet("VANTREL_SCRIPTED_USER") ||
                QGuiApplication::platformName() == QLatin1String("offscreen");
}

User& User::instance() {
    static User u;
    return u;
}

// Notes the failure and returns, so the prompt that failed can still be closed. A failure callback
// replaces the log line; the text is kept in failures_ either way.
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
    // The answer is copied and stays in the queue until it is known to fit. After a mismatch it is
    // still at the front for the next prompt: a message box answer met by an input box waits for
    // the next message box.
    const Answer a = script_.front();
    // Open and save answers are interchangeable, because answerFile queues both as OpenFile.
    const bool fileAnswer = a.kind == PromptKind::OpenFile || a.kind == PromptKind::SaveFile;
    // cancelDialog queues its answer as an InputBox, so a cancel has to be let through for file
    // dialogs too. It does not fit message boxes or menus.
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

// Pairs a Qt button with the number messageBox returns for it.
struct BoxButton {
    QMessageBox::StandardButton qt;
    int vb;
};

// The buttons of a style, in their order.
QList<BoxButton> boxButtons(int style) {
    // The order matters, as the default button is picked by its index here. The list must also
    // contain what negativeAnswer gives for the same style, or setUpBox finds no button for
    // Escape.
    switch (style & 7) {
    case 1: return {{QMessageBox::Ok, 1}, {QMessageBox::Cancel, 2}};
    case 2: return {{QMessageBox::Abort, 3}, {QMessageBox::Retry, 4}, {QMessageBox::Ignore, 5}};
    case 3: return {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}, {QMessageBox::Cancel, 2}};
    case 4: return {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}};
    case 5: return {{QMessageBox::Retry, 4}, {QMessageBox::Cancel, 2}};
    default: return {{QMessageBox::Ok, 1}};
    }
}

// The window the prompt belongs to and opens over: the modal one, else the one the person works in
// (a form or the spreadsheet window).
QWidget* promptOwner() {
    if (QWidget* m = QApplication::activeModalWidget()) return m;
    return workingWindow();
}

void setUpBox(QMessageBox& box, const QString& text, int style, const QString& title) {
    box.setWindowTitle(shownTitle(title));
    // With Qt's automatic format, text that looks like HTML would be rendered as markup instead of
    // shown literally.
    box.setTextFormat(Qt::PlainText);
    box.setText(shownText(text));
    // Bits 4 to 6 select the icon as one number, not as separate flags: 48 is Warning, not
    // Critical plus Question. Values without a branch, such as 0 or 80, set no icon.
    const int icon = style & 0x70;
    if (icon == 16)
        box.setIcon(QMessageBox::Critical);
    else if (icon == 32)
        box.setIcon(QMessageBox::Question);
    else if (icon == 48)
        box.setIcon(QMessageBox::Warning);
    else if (icon == 64 || icon == 112)
        box.setIcon(QMessageBox::Information);
    const QList<BoxButton> buttons = boxButtons(style);
    QMessageBox::StandardButtons set;
    for (auto& b : buttons) set |= b.qt;
    box.setStandardButtons(set);
    const int defIndex = (style >> 8) & 3;  // 0, 256, 512: first, second, third button
    // Style 260 is 256 + 4: the index is 1, so No is the default of a Yes No box. An index past
    // the last button sets no default.
    if (defIndex < buttons.size()) box.setDefaultButton(buttons[defIndex].qt);
    // The button that Escape and the close box give.
    const int negative = negativeAnswer(style);
    for (auto& b : buttons)
        if (b.vb == negative) box.setEscapeButton(b.qt);
    // Changing a window flag hides a widget that is already visible, so this has to happen before
    // the box is shown.
    if (style & 0x10000) box.setWindowFlag(Qt::WindowStaysOnTopHint);
}

int boxAnswer(QMessageBox& box, int style) {
    // A box closed without a button has no clicked button, which matches nothing in the list and
    // falls through to the negative answer.
    const auto clicked = box.standardButton(box.clickedButton());
    for (auto& b : boxButtons(style))
        if (b.qt == clicked) return b.vb;
    return negativeAnswer(style);
}

// The menu of popup entries; names maps each action to its entry's name.
void buildMenu(QMenu& root, const QList<MenuEntry>& entries, QMap<QAction*, QString>& names) {
    // stack[d] is the menu that takes entries of depth d. For File (0), Open (1), Quit (0): File
    // goes into the root, Open finds the stack too short and turns File into a sub-menu, and Quit
    // cuts the stack back to the root.
    QList<QMenu*> stack{&root};
    QAction* last = nullptr;
    for (const auto& e : entries) {
        while (stack.size() > e.depth + 1) stack.removeLast();
        if (stack.size() < e.depth + 1) {
            // The previous entry opens a sub-menu.
            if (!last) continue;
            // The parent makes the menu above own this one. popupMenu also climbs these parents to
            // find the way to an entry.
            auto* sub = new QMenu(last->text(), stack.last());
            last->setMenu(sub);
            stack.append(sub);
        }
        // A hidden entry gets no action and no place in names. Clearing last makes the deeper
        // entries that follow it be skipped as well, so a hidden sub-menu disappears as a whole.
        if (!e.visible) {
            last = nullptr;
            continue;
        }
        if (e.caption == QLatin1String("-")) {
            stack.last()->addSeparator();
            last = nullptr;
            continue;
        }
        last = stack.last()->addAction(e.caption);
        last->setEnabled(e.enabled);
        // Only ticked entries are made checkable, so the others do not show an empty check mark.
        last->setCheckable(e.checked);
        last->setChecked(e.checked);
        names.insert(last, e.name);
    }
}

QPoint centreOf(QWidget* w) { return w->rect().center(); }

// When a prompt closes, the person goes on where they were: the window they worked in is active
// again and the box they were typing in has the focus.
class FocusKeeper {
public:
    // Must be built before the prompt is shown, because showing it moves the active window and the
    // focus.
    FocusKeeper() : window_(QApplication::activeWindow()), focus_(QApplication::focusWidget()) {}
    ~FocusKeeper() {
        if (window_ && window_->isVisible()) {
            window_->activateWindow();
            // The box gets the focus back only if it still belongs to the remembered window; it
            // may have been hidden or moved to another one meanwhile.
            if (focus_ && focus_->isVisible() && focus_->window() == window_) focus_->setFocus(Qt::ActiveWindowFocusReason);
        }
    }

private:
    // QPointer turns null when its widget is destroyed, which can happen while the prompt is open.
    QPointer<QWidget> window_;
    QPointer<QWidget> focus_;
};

}  // namespace

void User::acceptTypedName(QFileDialog& dlg, QLineEdit* edit, QDialogButtonBox* buttons, const QString& title, const QString& path) {
    QPushButton* accept = nullptr;
    // The button is found by its role, as its label differs between opening and saving. Without a
    // button box the list is empty and the failure below is reported.
    for (QAbstractButton* b : buttons ? buttons->buttons() : QList<QAbstractButton*>())
        if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) accept = qobject_cast<QPushButton*>(b);
    if (!accept) {
        fail(QStringLiteral("the file dialog \"%1\" has no Open or Save button").arg(title));
        return;
    }
    // Escape goes to the list itself, since in the dialog it would cancel the whole dialog. The
    // count ends the loop if the list keeps coming back.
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
    // while the person reaches for the button; a completion it put into the box is typed over.
    for (int attempt = 0; attempt < 5 && dlg.isVisible(); ++attempt) {
        // Types only when the box differs from the wanted path. Ctrl+A selects the old content, so
        // the typed text replaces it instead of being added to it.
        if (edit->text() != path) {
            edit->setFocus(Qt::OtherFocusReason);
            input::key(edit, Qt::Key_A, Qt::ControlModifier);
            input::typeText(edit, path);
        }
        // The condition never holds, so this waits out its full limit and gives a late list time
        // to open before it is closed.
        input::waitFor([] { return false; }, 30);
        closeCompletions();
        // A completion may have changed the text during the wait; the next attempt types it again.
        // A covered button likewise leads to another attempt, but one that stays disabled ends the
        // loop.
        if (edit->text() != path) continue;
        if (!input::waitFor([accept] { return accept->isEnabled(); }, 500)) break;
        if (!input::obstacle(accept, centreOf(accept)).isEmpty()) continue;
        input::click(accept, centreOf(accept));
        input::settle();
    }
    // The attempts are used up and the dialog is still open. press() tries once more and, if
    // something is in the way, reports what it is.
    if (dlg.isVisible() && dlg.result() != QDialog::Accepted)
        press(accept, QStringLiteral("The button \"%1\" of the file dialog").arg(accept->text()));
}

bool User::press(QWidget* w, const QString& what) {
    // A simulated click could reach a widget that a person could not, so anything in the way is
    // reported and no click is sent. The prompt then stays open, and the calling method closes it.
    const QString why = input::obstacle(w, centreOf(w));
    if (!why.isEmpty()) {
        fail(QStringLiteral("%1 cannot be clicked: it %2").arg(what, why));
        return false;
    }
    input::click(w, centreOf(w));
    return true;
}

int User::messageBox(const QString& text, int style, const QString& title) {
    // Declared first so that it is destroyed last: the focus is restored after the box is gone.
    FocusKeeper keep;
    Prompt p;
    p.kind = PromptKind::MessageBox;
    p.title = title;
    p.text = text;
    p.style = style;
    PromptOpen open;
    QMessageBox box(promptOwner());
    setUpBox(box, text, style, title);
    if (!scripted_) {
        // Recorded before exec() blocks, so the entry exists while the box is open, but its answer
        // stays unset.
        record_.append(p);
        box.exec();
        return boxAnswer(box, style);
    }
    auto a = take(PromptKind::MessageBox, p);
    // exec() would make the box modal by itself; show() does not. Modality has to be set before
    // showing, as it does not take effect on a visible window.
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    input::settle();
    windowShown(&box);
    // What the person reads is the text the box shows.
    p.shown = box.text();
    if (a) {
        QAbstractButton* b = nullptr;
        // Translates the scripted number into this box's button: 6 clicks Yes in a Yes No box,
        // while 2 finds no button there and is a failure.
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
    // The result is what the box gave, not what the script asked for. If the click was blocked,
    // Escape closed the box and this is the negative answer.
    const int r = a ? boxAnswer(box, style) : negativeAnswer(style);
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
    dlg.setWindowTitle(shownTitle(title));
    dlg.setLabelText(shownText(prompt));
    dlg.setTextValue(defaultText);
    dlg.setInputMode(QInputDialog::TextInput);
    if (!scripted_) {
        record_.append(p);
        return dlg.exec() == QDialog::Accepted ? dlg.textValue() : QString(QLatin1String(""));
    }
    auto a = take(PromptKind::InputBox, p);
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.show();
    input::settle();
    windowShown(&dlg);
    // Looked up after show(), because QInputDialog may create its child widgets only when it is
    // shown.
    auto* buttons = dlg.findChild<QDialogButtonBox*>();
    auto* edit = dlg.findChild<QLineEdit*>();
    if (a && !a->cancel && edit && buttons) {
        // Select what the box holds, type over it, press OK.
        edit->setFocus(Qt::OtherFocusReason);
        input::key(edit, Qt::Key_A, Qt::ControlModifier);
        // Typing an empty text would send no key and leave the selected default in place, so
        // Delete clears it.
        if (a->text.isEmpty())
            input::key(edit, Qt::Key_Delete);
        else
            input::typeText(edit, a->text);
        press(buttons->button(QDialogButtonBox::Ok), QStringLiteral("The OK button of the input box"));
    } else if (buttons) {
        press(buttons->button(QDialogButtonBox::Cancel), QStringLiteral("The Cancel button of the input box"));
    }
    // Still open when a button was blocked or not found; rejecting it keeps the prompt from
    // outliving the call.
    if (dlg.isVisible()) dlg.reject();
    const bool ok = dlg.result() == QDialog::Accepted;
    const QString r = ok ? dlg.textValue() : QString(QLatin1String(""));
    // Only a scripted cancel is written as "cancel"; a prompt without a fitting answer records the
    // returned text.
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
    QString selected;
    const QString filter = qtFilter(request.filter, request.filterIndex, &selected);
    QString start = request.initDir;
    // Folder "/data" and name "a.xls" start at "/data/a.xls"; without a folder the name stands
    // alone.
    if (!request.fileName.isEmpty()) start = start.isEmpty() ? request.fileName : start + QLatin1Char('/') + request.fileName;
    QFileDialog dlg(promptOwner(), request.title, start, filter);
    // Simulated input and the child lookups below need Qt's own dialog, as a native one has no Qt
    // widgets inside.
    dlg.setOption(QFileDialog::DontUseNativeDialog, scripted_);
    // Applies to real use as well: a save may return the path of an existing file without a
    // question having been asked.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    dlg.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Anything but an open request with mustExist accepts a name that does not exist yet.
    dlg.setFileMode(!request.save && request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!selected.isEmpty()) dlg.selectNameFilter(selected);
    if (request.save) {
        // A name typed without an extension gets the chosen file type's.
        dlg.setDefaultSuffix(filterSuffix(dlg.selectedNameFilter()));
        QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg,
                         [&dlg](const QString& chosen) { dlg.setDefaultSuffix(filterSuffix(chosen)); });
    }
    if (!request.fileName.isEmpty()) dlg.selectFile(request.fileName);
    // What the dialog chose when it was accepted: its selection can change while it closes.
    QStringList chosen;
    QObject::connect(&dlg, &QFileDialog::filesSelected, &dlg, [&chosen](const QStringList& files) { chosen = files; });
    if (!scripted_) {
        record_.append(p);
        // Cancelling gives nullopt, never an empty path.
        if (dlg.exec() != QDialog::Accepted || chosen.isEmpty()) return std::nullopt;
        return chosen.constFirst();
    }
    auto a = take(p.kind, p);
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.show();
    input::settle();
    windowShown(&dlg);
    // These are the object names inside Qt's own file dialog, so the lookups depend on the
    // non-native option set above.
    auto* buttons = dlg.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    auto* edit = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    std::optional<QString> r;
    if (a && !a->cancel && edit) {
        // Checked before typing, because Qt's dialog answers a missing file with a message box of
        // its own, which nothing here would close.
        if (!request.save && request.mustExist && !QFileInfo::exists(a->text)) {
            fail(QStringLiteral("the Open dialog \"%1\" cannot choose %2: there is no such file").arg(request.title, a->text));
        } else {
            // The whole path typed into the file name box; the list of completions the box opens
            // (now or a moment later, as the folder is read) closed with Escape; then the dialog's
            // Open or Save button clicked. (Enter would go to the list and pick a completion.)
            acceptTypedName(dlg, edit, buttons, request.title, a->text);
            if (dlg.result() == QDialog::Accepted && !chosen.isEmpty()) {
                r = chosen.constFirst();
                // Makes both paths comparable: in folder /data, "a.xls" and "/data/./a.xls" both
                // become "/data/a.xls".
                const auto clean = [&dlg](const QString& path) {
                    return QDir::cleanPath(QFileInfo(path).isAbsolute() ? path : dlg.directory().filePath(path));
                };
                // The dialog may have added its suffix, so "report" is compared as "report.xls"
                // when the suffix is "xls". A difference is reported, but the dialog's choice is
                // still returned.
                const QString typed = request.save ? withDefaultSuffix(a->text, dlg.defaultSuffix()) : a->text;
                if (clean(*r) != clean(typed))
                    fail(QStringLiteral("the file dialog \"%1\" took %2 for %3").arg(request.title, *r, a->text));
            } else fail(QStringLiteral("the file dialog \"%1\" did not take %2").arg(request.title, a->text));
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
    buildMenu(root, entries, names);
    // The point is relative to the anchor. Without an anchor it is ignored and the menu opens at
    // the mouse pointer.
    const QPoint global = anchor ? anchor->mapToGlobal(at) : QCursor::pos();
    if (!scripted_) {
        record_.append(p);
        QAction* chosen = root.exec(global);
        return chosen ? names.value(chosen) : QString();
    }
    auto a = take(PromptKind::PopupMenu, p);
    QAction* chosen = nullptr;
    // The root menu also emits triggered for actions in its sub-menus, so one connection covers
    // all depths.
    QObject::connect(&root, &QMenu::triggered, &root, [&](QAction* act) { chosen = act; });
    root.popup(global);
    input::settle();
    windowShown(&root);
    if (a && !a->cancel) {
        // Searches the map backwards, from name to action, so entry names should be unique: a name
        // used twice finds just one of its actions.
        QAction* target = names.key(a->text, nullptr);
        bool listed = false;
        // buildMenu leaves hidden entries out of names, so the full list is needed to tell a wrong
        // name from a hidden entry.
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
            // Climbs from the entry to the root and puts each opener in front: for Open inside
            // File the path is File, Open.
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
                    // If the sub-menu does not open in time, the visibility test of the next step
                    // reports it.
                    input::waitFor([sub] { return sub->isVisible(); });
                    menu = sub;
                } else {
                    input::click(menu, c);
                }
            }
        }
    }
    // Reached with the menu open after a scripted dismissal or a failure; hide() covers the case
    // where Escape did not close it.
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
    // Recorded before the form runs, so its entry comes ahead of prompts raised from inside it.
    record_.append(p);
    if (scripted_) {
        auto it = modal_.find(form.name());
        if (it == modal_.end()) {
            fail(QStringLiteral("unscripted modal form %1 (\"%2\")").arg(form.name(), p.title));
            form.hide();
            return;
        }
        // A copy, because the handler may itself call onModal or reset, which change the map the
        // iterator points into.
        auto handler = *it;
        try {
            handler(form);
        } catch (const std::exception& e) {
            // A standard exception becomes a failure, so the code that opened the form goes on;
            // other exception types pass through.
            fail(QStringLiteral("the handler of modal form %1 failed: %2").arg(form.name(), QString::fromLocal8Bit(e.what())));
        }
        // The handler has to close the form. One left open is reported and hidden, as the caller
        // expects it to be gone on return.
        if (form.isLoaded() && form.visible()) {
            fail(QStringLiteral("the handler of modal form %1 left it open").arg(form.name()));
            form.hide();
        }
        return;
    }
    QEventLoop loop;
    QObject::connect(&form, &Form::closedModal, &loop, &QEventLoop::quit);
    // The form must already be showing. If it has closed by now, its signal has passed and the
    // loop would never be told to quit, so it is not started.
    if (form.isLoaded() && form.visible()) loop.exec();
}

// The queue is shared by all kinds, so answers must be added in the order in which the prompts
// will appear.
void User::answerMsgBox(int button) { script_.push_back({PromptKind::MessageBox, button, QString(), false}); }
void User::answerInputBox(const QString& text) { script_.push_back({PromptKind::InputBox, 0, text, false}); }
void User::answerFile(const QString& path) { script_.push_back({PromptKind::OpenFile, 0, path, false}); }
void User::cancelDialog() { script_.push_back({PromptKind::InputBox, 0, QString(), true}); }
void User::choose(const QString& entryName) { script_.push_back({PromptKind::PopupMenu, 0, entryName, false}); }
void User::dismissMenu() { script_.push_back({PromptKind::PopupMenu, 0, QString(), true}); }

// A second handler for the same form replaces the first. Unlike a queued answer it is not used up,
// and serves each later showing until reset().
void User::onModal(const QString& formName, std::function<void(Form&)> handler) { modal_.insert(formName, std::move(handler)); }

QList<Prompt> User::prompts(PromptKind kind) const {
    QList<Prompt> r;
    // The order is that of recording: scripted dialogs and menus enter when they close, modal
    // forms when they open.
    for (const auto& p : record_)
        if (p.kind == kind) r.append(p);
    return r;
}

// Answers still queued are dropped without a failure. The scripted mode and the failure callback
// stay as they are.
void User::reset() {
    script_.clear();
    modal_.clear();
    record_.clear();
    failures_.clear();
}

}  // namespace vt::ui
