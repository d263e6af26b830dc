#include "ui/prompt_dialogs.h"

#include "ui/look.h"
#include "ui/screen.h"
#include "ui/shown.h"
#include "runtime/error.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMenu>
#include <QSpacerItem>

namespace vt::ui {
namespace {

int g_openPrompts = 0;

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
        // A description that already shows its patterns ("Workbooks (*.xls)") is shown as it is.
        const QString shown = parts[i].trimmed();
        if (shown.endsWith(QLatin1Char(')')) && shown.contains(QStringLiteral("(") + patterns + QLatin1Char(')')))
            out << shown;
        else
            out << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    if (selected && index >= 1 && index <= out.size()) *selected = out[index - 1];
    return out.join(QLatin1String(";;"));
}

}  // namespace

PromptOpen::PromptOpen() { ++g_openPrompts; }
PromptOpen::~PromptOpen() { --g_openPrompts; }

int openPrompts() { return g_openPrompts; }

FocusKeeper::FocusKeeper() : window_(QApplication::activeWindow()), focus_(QApplication::focusWidget()) {}

FocusKeeper::~FocusKeeper() {
    if (window_ && window_->isVisible()) {
        window_->activateWindow();
        if (focus_ && focus_->isVisible() && focus_->window() == window_) focus_->setFocus(Qt::ActiveWindowFocusReason);
    }
}

QWidget* promptOwner() {
    if (QWidget* m = QApplication::activeModalWidget()) return m;
    // A window kept on top (a dialog left open beside the one in use) would cover a prompt opened
    // over the window in use: the prompt opens over that window instead, which it then stays above,
    // where the person can answer it.
    QWidget* over = workingWindow();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const bool plain = w->windowType() == Qt::Window || w->windowType() == Qt::Dialog || w->windowType() == Qt::Tool;
        if (w != over && plain && w->isVisible() && !w->isMinimized() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return w;
    }
    return over;
}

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

QList<BoxButton> boxButtons(int style) {
    switch (style & 7) {
    case 1: return {{QMessageBox::Ok, 1}, {QMessageBox::Cancel, 2}};
    case 2: return {{QMessageBox::Abort, 3}, {QMessageBox::Retry, 4}, {QMessageBox::Ignore, 5}};
    case 3: return {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}, {QMessageBox::Cancel, 2}};
    case 4: return {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}};
    case 5: return {{QMessageBox::Retry, 4}, {QMessageBox::Cancel, 2}};
    default: return {{QMessageBox::Ok, 1}};
    }
}

void setUpMessageBox(QMessageBox& box, const QString& text, int style, const QString& title) {
    box.setWindowTitle(shownTitle(title));
    box.setTextFormat(Qt::PlainText);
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
    const QList<BoxButton> buttons = boxButtons(style);
    QMessageBox::StandardButtons set;
    for (auto& b : buttons) set |= b.qt;
    box.setStandardButtons(set);
    const int defIndex = (style >> 8) & 3;  // 0, 256, 512: first, second, third button
    if (defIndex < buttons.size()) box.setDefaultButton(buttons[defIndex].qt);
    // The button that Escape and the close box give.
    const int negative = negativeAnswer(style);
    for (auto& b : buttons)
        if (b.vb == negative) box.setEscapeButton(b.qt);
    if (style & 0x10000) box.setWindowFlag(Qt::WindowStaysOnTopHint);
    // A short text would make the box narrower than its title; the title bar would then cut it.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(titleBarWidth(box.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

int messageBoxAnswer(QMessageBox& box, int style) {
    const auto clicked = box.standardButton(box.clickedButton());
    for (auto& b : boxButtons(style))
        if (b.qt == clicked) return b.vb;
    return negativeAnswer(style);
}

void setUpInputBox(QInputDialog& dialog, const QString& prompt, const QString& title, const QString& defaultText) {
    dialog.setWindowTitle(shownTitle(title));
    dialog.setLabelText(shownText(prompt));
    dialog.setTextValue(defaultText);
    dialog.setInputMode(QInputDialog::TextInput);
    // A short prompt would make the box narrower than its title; the title bar would then cut it.
    dialog.minimumSizeHint();  // lays the dialog out, which it otherwise does only when shown
    if (auto* box = qobject_cast<QBoxLayout*>(dialog.layout()))
        box->addSpacerItem(new QSpacerItem(titleBarWidth(dialog.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
}

// The extension a save dialog adds to a name typed without one: the first pattern of the chosen
// filter when it names one ("Workbooks (*.xls)" gives "xls"; "All files (*)" none).
static QString filterSuffix(const QString& qtFilterEntry) {
    const qsizetype open = qtFilterEntry.lastIndexOf(QLatin1Char('('));
    const qsizetype close = qtFilterEntry.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open) return QString();
    const QString first = qtFilterEntry.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
    if (!first.startsWith(QStringLiteral("*."))) return QString();
    const QString suffix = first.mid(2);
    for (const QChar c : suffix)
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[') || c == QLatin1Char('.')) return QString();
    return suffix;
}

std::unique_ptr<QFileDialog> makeFileDialog(const FileRequest& request, bool native, QStringList& chosen) {
    QString selected;
    const QString filter = qtFilter(request.filter, request.filterIndex, &selected);
    // A name with its own folder (the file chosen the last time) opens in that folder; a bare name
    // or pattern opens in the starting folder.
    QString start = request.initDir;
    if (!request.fileName.isEmpty())
        start = start.isEmpty() || QDir::isAbsolutePath(request.fileName) ? request.fileName : start + QLatin1Char('/') + request.fileName;
    auto dlg = std::make_unique<QFileDialog>(promptOwner(), request.title, start, filter);
    dlg->setOption(QFileDialog::DontUseNativeDialog, !native);
    dlg->setOption(QFileDialog::DontConfirmOverwrite, true);
    // Never narrower than its title, which the title bar would then cut, however small it is made.
    dlg->setMinimumWidth(std::max(dlg->minimumSizeHint().width(), titleBarWidth(dlg->windowTitle())));
    dlg->setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg->setFileMode(!request.save && request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!selected.isEmpty()) dlg->selectNameFilter(selected);
    if (request.save) {
        // A name typed without an extension gets the chosen file type's.
        dlg->setDefaultSuffix(filterSuffix(dlg->selectedNameFilter()));
        QFileDialog* d = dlg.get();
        QObject::connect(d, &QFileDialog::filterSelected, d, [d](const QString& chosen) { d->setDefaultSuffix(filterSuffix(chosen)); });
    }
    if (!request.fileName.isEmpty()) dlg->selectFile(request.fileName);
    QObject::connect(dlg.get(), &QFileDialog::filesSelected, dlg.get(), [&chosen](const QStringList& files) { chosen = files; });
    return dlg;
}

void buildPopupMenu(QMenu& root, const QList<MenuEntry>& entries, QMap<QAction*, QString>& names) {
    QList<QMenu*> stack{&root};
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
}

}  // namespace vt::ui
