#include "ui/user.h"

#include "ui/form.h"
#include "runtime/error.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace vt::ui {
namespace {

int g_openPrompts = 0;

struct PromptOpen {
    PromptOpen() { ++g_openPrompts; }
    ~PromptOpen() { --g_openPrompts; }
};

// The buttons part of a style (0 OK, 1 OK Cancel, 2 Abort Retry Ignore, 3 Yes No Cancel, 4 Yes No,
// 5 Retry Cancel) and the answer a box gives when nobody answers it.
int negativeAnswer(int style) {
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
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QString shownTitle(const QString& title) { return title.isEmpty() ? currentProjectName() : title; }

// "text|pattern|text|pattern" to Qt's "text (p1 p2);;text (p)".
QString qtFilter(const QString& filter, int index, QString* selected) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    if (selected && index >= 1 && index <= out.size()) *selected = out[index - 1];
    return out.join(QLatin1String(";;"));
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

int User::messageBox(const QString& text, int style, const QString& title) {
    Prompt p;
    p.kind = PromptKind::MessageBox;
    p.title = title;
    p.text = text;
    p.style = style;
    if (scripted_) {
        auto a = take(PromptKind::MessageBox, p);
        const int r = a ? a->button : negativeAnswer(style);
        p.answer = QString::number(r);
        record_.append(p);
        return r;
    }
    record_.append(p);
    PromptOpen open;
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(shownTitle(title));
    box.setText(shownText(text));
    const int icon = style & 0x70;
    if (icon == 16)
        box.setIcon(QMessageBox::Critical);
    else if (icon == 32)
        box.setIcon(QMessageBox::Question);
    else if (icon == 48)
        box.setIcon(QMessageBox::Warning);
    else if (icon == 64 || icon == 112)
        box.setIcon(QMessageBox::Information);
    struct B {
        QMessageBox::StandardButton qt;
        int vb;
    };
    QList<B> buttons;
    switch (style & 7) {
    case 1: buttons = {{QMessageBox::Ok, 1}, {QMessageBox::Cancel, 2}}; break;
    case 2: buttons = {{QMessageBox::Abort, 3}, {QMessageBox::Retry, 4}, {QMessageBox::Ignore, 5}}; break;
    case 3: buttons = {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}, {QMessageBox::Cancel, 2}}; break;
    case 4: buttons = {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}}; break;
    case 5: buttons = {{QMessageBox::Retry, 4}, {QMessageBox::Cancel, 2}}; break;
    default: buttons = {{QMessageBox::Ok, 1}}; break;
    }
    QMessageBox::StandardButtons set;
    for (auto& b : buttons) set |= b.qt;
    box.setStandardButtons(set);
    const int defIndex = (style >> 8) & 3;  // 0, 256, 512: first, second, third button
    if (defIndex < buttons.size()) box.setDefaultButton(buttons[defIndex].qt);
    if (style & 0x10000) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (auto& b : buttons)
        if (b.qt == clicked) return b.vb;
    return negativeAnswer(style);
}

QString User::inputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    Prompt p;
    p.kind = PromptKind::InputBox;
    p.title = title;
    p.text = prompt;
    p.defaultText = defaultText;
    if (scripted_) {
        auto a = take(PromptKind::InputBox, p);
        const QString r = (a && !a->cancel) ? a->text : QString(QLatin1String(""));
        p.answer = (a && a->cancel) ? QStringLiteral("cancel") : r;
        record_.append(p);
        return r;
    }
    record_.append(p);
    PromptOpen open;
    bool ok = false;
    const QString r = QInputDialog::getText(QApplication::activeWindow(), shownTitle(title), shownText(prompt),
                                            QLineEdit::Normal, defaultText, &ok);
    return ok ? r : QString(QLatin1String(""));
}

std::optional<QString> User::fileDialog(const FileRequest& request) {
    Prompt p;
    p.kind = request.save ? PromptKind::SaveFile : PromptKind::OpenFile;
    p.title = request.title;
    p.filter = request.filter;
    p.initDir = request.initDir;
    p.fileName = request.fileName;
    if (scripted_) {
        auto a = take(p.kind, p);
        std::optional<QString> r;
        if (a && !a->cancel) r = a->text;
        p.answer = r ? *r : QStringLiteral("cancel");
        record_.append(p);
        return r;
    }
    record_.append(p);
    PromptOpen open;
    QString selected;
    const QString filter = qtFilter(request.filter, request.filterIndex, &selected);
    QString start = request.initDir;
    if (!request.fileName.isEmpty()) start = start.isEmpty() ? request.fileName : start + QLatin1Char('/') + request.fileName;
    const QString r = request.save
                          ? QFileDialog::getSaveFileName(QApplication::activeWindow(), request.title, start, filter, &selected)
                          : QFileDialog::getOpenFileName(QApplication::activeWindow(), request.title, start, filter, &selected);
    if (r.isEmpty()) return std::nullopt;
    return r;
}

QString User::popupMenu(const QList<MenuEntry>& entries, QWidget* anchor, QPoint at) {
    Prompt p;
    p.kind = PromptKind::PopupMenu;
    p.menu = entries;
    if (scripted_) {
        auto a = take(PromptKind::PopupMenu, p);
        QString r;
        if (a && !a->cancel) {
            bool found = false;
            for (const auto& e : entries)
                if (e.name == a->text) {
                    found = true;
                    if (!e.visible || !e.enabled || e.caption == QLatin1String("-"))
                        fail(QStringLiteral("popup menu entry %1 cannot be chosen (hidden, disabled or a separator)").arg(e.name));
                    else
                        r = e.name;
                }
            if (!found) fail(QStringLiteral("popup menu has no entry %1").arg(a->text));
        }
        p.answer = r.isEmpty() ? QStringLiteral("dismiss") : r;
        record_.append(p);
        return r;
    }
    record_.append(p);
    PromptOpen open;
    QMenu root;
    QList<QMenu*> stack{&root};
    QMap<QAction*, QString> names;
    QAction* last = nullptr;
    for (const auto& e : entries) {
        while (stack.size() > e.depth + 1) stack.removeLast();
        if (stack.size() < e.depth + 1) {
            // The previous entry opens a sub-menu.
            if (!last) continue;
            auto* sub = new QMenu(last->text(), stack.last());
            last->setMenu(sub);
            stack.append(sub);
        }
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
        last->setCheckable(e.checked);
        last->setChecked(e.checked);
        names.insert(last, e.name);
    }
    const QPoint global = anchor ? anchor->mapToGlobal(at) : QCursor::pos();
    QAction* chosen = root.exec(global);
    return chosen ? names.value(chosen) : QString();
}

void User::runModal(Form& form) {
    Prompt p;
    p.kind = PromptKind::ModalForm;
    p.formName = form.name();
    p.title = form.caption();
    record_.append(p);
    if (scripted_) {
        auto it = modal_.find(form.name());
        if (it == modal_.end()) {
            fail(QStringLiteral("unscripted modal form %1 (\"%2\")").arg(form.name(), p.title));
            form.hide();
            return;
        }
        auto handler = *it;
        handler(form);
        if (form.isLoaded() && form.visible()) {
            fail(QStringLiteral("the handler of modal form %1 left it open").arg(form.name()));
            form.hide();
        }
        return;
    }
    QEventLoop loop;
    QObject::connect(&form, &Form::closedModal, &loop, &QEventLoop::quit);
    if (form.isLoaded() && form.visible()) loop.exec();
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
