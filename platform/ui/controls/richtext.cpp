/*
 * Wraps a plain text editor whose lines end in a single LF, while callers read CR LF. Files and
 * assigned text both go through setText, which normalizes the line ends on the way in.
 */
#include "ui/controls/richtext.h"

#include "runtime/error.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextCursor>

namespace vt::ui {

RichTextBox::RichTextBox(Form* form, const QString& name, int index) : Control(form, name, index) {
    edit_ = new QPlainTextEdit;
    setWidget(edit_);
    QObject::connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
        if (!updating_) Change();
    });
}

void RichTextBox::loadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) raiseError(err::PathFileAccessError);
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString t = utf8.decode(bytes);
    // Bytes that are not valid UTF-8 are read again as Latin-1, where each byte maps to a
    // character.
    if (utf8.hasError()) t = QString::fromLatin1(bytes);
    setText(t);
}

QString RichTextBox::text() const { return edit_->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")); }

void RichTextBox::setText(const QString& t) {
    QString shown = t;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Equal text is not set again, so the cursor stays and no Change is raised.
    if (shown == edit_->toPlainText()) return;
    edit_->setPlainText(shown);
}

int RichTextBox::selStart() const { return edit_->textCursor().position(); }

void RichTextBox::setSelStart(int s) {
    QTextCursor c = edit_->textCursor();
    // Positions count a line break as one character, so a length taken from text() can lie past
    // the end and is clamped to it.
    c.setPosition(std::clamp(s, 0, static_cast<int>(edit_->toPlainText().size())));
    edit_->setTextCursor(c);
    edit_->ensureCursorVisible();
}

void RichTextBox::setLocked(bool l) { edit_->setReadOnly(l); }

}  // namespace vt::ui
