/*
 * Wraps the basic Qt input and display widgets in controls that keep their own state and raise
 * their own events. The control's fields are the reference: setters store a value, copy it to the
 * widget and then raise Change or Click, while signals from the widget are led back to those
 * fields. A flag or a signal blocker keeps such copies from coming back as user input. The user
 * and key methods drive the same state from code, so simulated and real input end in the same
 * events. Text is held with CR LF line ends and converted for the Qt widgets that use a bare LF.
 */
#include "ui/controls/basic.h"

#include "ui/form.h"

#include <algorithm>

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>

namespace vt::ui {

// ----- Label -----

Label::Label(Form* form, const QString& name, int index) : Control(form, name, index) {
    label_ = new QLabel;
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setWordWrap(true);
    setWidget(label_);
}

void Label::setCaption(const QString& c) {
    caption_ = c;
    showCaption();
}

namespace {

// A path shortened to `room` pixels: its start and its last component with an ellipsis between,
// else (a file name too long by itself) the file name cut at its end.
QString fittedPath(const QFontMetrics& metrics, const QString& path, int room) {
    // A label without a width yet gives no room to fit into, so the path is returned whole.
    if (room <= 0 || metrics.horizontalAdvance(path) <= room) return path;
    const QChar ellipsis(0x2026);
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    // The name keeps its leading separator: "C:\data\list.txt" has its cut at 7 and the name
    // "\list.txt", so a candidate reads "C:\dat…\list.txt".
    const QString name = cut < 0 ? path : path.mid(cut);
    // Drops one character of the start per step, so the first candidate that fits is the one that
    // keeps the most. At least one leading character stays; without a separator, or with only one
    // at position 0, the loop does not run and the name itself is cut.
    for (qsizetype keep = cut; keep > 0; --keep) {
        const QString candidate = path.left(keep) + ellipsis + name;
        if (metrics.horizontalAdvance(candidate) <= room) return candidate;
    }
    return metrics.elidedText(QString(ellipsis) + name, Qt::ElideRight, room);
}

}  // namespace

// Works on a copy, so caption() returns the text as it was set, with its line ends and full path.
void Label::showCaption() {
    QString shown = caption_;
    // The pairs must go first: replacing lone CRs first would turn each CR LF into two line
    // breaks.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (pathEllipsis_) {
        const QString fitted = fittedPath(label_->fontMetrics(), shown, label_->contentsRect().width());
        // The tool tip holds the full path only while it is shortened; once it fits, the control's
        // own tip returns.
        label_->setToolTip(fitted == shown ? toolTipText() : shown);
        shown = fitted;
    }
    label_->setText(shown);
}

void Label::setPathEllipsis(bool on) {
    pathEllipsis_ = on;
    label_->setWordWrap(!on);
    // Restored here because showCaption leaves the tool tip alone when the mode is off.
    if (!on) label_->setToolTip(toolTipText());
    showCaption();
}

void Label::sizeChanged() {
    // The room for the path is the label's width, so each size change needs a new fit.
    if (pathEllipsis_) showCaption();
}

void Label::setBackColor(OleColor c) {
    backColor_ = c;
    QPalette p = label_->palette();
    p.setColor(QPalette::Window, toQColor(c));
    // A QLabel does not paint its background by default; without this the palette colour would not
    // show.
    label_->setAutoFillBackground(true);
    label_->setPalette(p);
}

void Label::setForeColor(OleColor c) {
    foreColor_ = c;
    QPalette p = label_->palette();
    p.setColor(QPalette::WindowText, toQColor(c));
    label_->setPalette(p);
}

void Label::setAlignment(int a) {
    // Any value other than 1 or 2 means left. The text stays at the top in every case.
    label_->setAlignment((a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
}

void Label::setFontSize(int points) {
    QFont f = label_->font();
    f.setPointSize(points);
    label_->setFont(f);
    // A new size changes how wide the text runs, so a shortened path must be measured again. The
    // same holds for bold, but not for underline.
    showCaption();
}

void Label::setFontBold(bool b) {
    QFont f = label_->font();
    f.setBold(b);
    label_->setFont(f);
    showCaption();
}

void Label::setFontUnderline(bool b) {
    QFont f = label_->font();
    f.setUnderline(b);
    label_->setFont(f);
}

void Label::setWordWrap(bool w) { label_->setWordWrap(w); }

// ----- TextBox -----

TextBox::TextBox(Form* form, const QString& name, int index) : Control(form, name, index) { buildWidget(); }

// Creates the widget that suits multiLine_ and fills it from the fields, so text survives a switch
// between the two kinds. Afterwards exactly one of line_ and plain_ is set, and other methods test
// these to learn which one is in use.
void TextBox::buildWidget() {
    QWidget* w;
    if (multiLine_) {
        plain_ = new QPlainTextEdit;
        line_ = nullptr;
        plain_->setPlainText(QString(text_).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        plain_->setReadOnly(locked_);
        plain_->setVerticalScrollBarPolicy((scrollBars_ & 2) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
        // Bit 1 of scrollBars_ turns wrapping off, so long lines run on and can be scrolled
        // sideways; bit 2 keeps the vertical bar shown. The value 3 does both.
        plain_->setLineWrapMode((scrollBars_ & 1) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        // Connected after the text is filled in, so building the widget does not raise Change.
        QObject::connect(plain_, &QPlainTextEdit::textChanged, this, [this] { widgetTextChanged(); });
        w = plain_;
    } else {
        line_ = new QLineEdit;
        plain_ = nullptr;
        line_->setText(text_);
        line_->setReadOnly(locked_);
        if (!passwordChar_.isEmpty()) line_->setEchoMode(QLineEdit::Password);
        if (maxLength_ > 0) line_->setMaxLength(maxLength_);
        QObject::connect(line_, &QLineEdit::textChanged, this, [this] { widgetTextChanged(); });
        w = line_;
    }
    if (widget())
        replaceWidget(w);
    else
        setWidget(w);
}

// Takes over an edit made in the widget itself. Changes written by setTextWithCaret are ignored
// through updating_, as that method raises Change itself.
void TextBox::widgetTextChanged() {
    if (updating_) return;
    QString t = line_ ? line_->text() : plain_->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    // Compared after the line ends are converted, so a signal that brings no real difference
    // raises no event.
    if (t == text_) return;
    text_ = t;
    if (line_) {
        selStart_ = line_->cursorPosition();
        selLength_ = 0;
    }
    Change();
}

void TextBox::setText(const QString& t) { setTextWithCaret(t, 0); }

void TextBox::setTextWithCaret(const QString& t, int caret) {
    // Setting the same text raises no Change, which also ends a loop when a Change handler writes
    // the text back.
    if (t == text_) return;
    // Text that is too long is cut here, whereas insertAtSelection refuses it as a whole.
    text_ = maxLength_ > 0 ? t.left(maxLength_) : t;
    {
        updating_ = true;
        if (line_) line_->setText(text_);
        if (plain_) plain_->setPlainText(QString(text_).replace(QLatin1String("\r\n"), QLatin1String("\n")));
        updating_ = false;
    }
    selStart_ = std::clamp(caret, 0, static_cast<int>(text_.size()));
    selLength_ = 0;
    if (line_ && caret) line_->setCursorPosition(selStart_);
    // Raised last, when text, widget and caret are settled, so a handler reads the new state and
    // may change it again.
    Change();
}

// Limited on reading as well, so a stored position can never point past the end of the text.
int TextBox::selStart() const { return std::min<int>(selStart_, text_.size()); }

// Also clears the selection, so a caller that selects a range must set the start first and the
// length second.
void TextBox::setSelStart(int s) {
    selStart_ = std::clamp(s, 0, static_cast<int>(text_.size()));
    selLength_ = 0;
    if (line_) line_->setCursorPosition(selStart_);
}

// Limited to what follows the start: in a text of 10 characters with start 7, a stored length of 5
// reads as 3.
int TextBox::selLength() const { return std::min<int>(selLength_, text_.size() - selStart()); }

void TextBox::setSelLength(int n) {
    selLength_ = std::clamp(n, 0, static_cast<int>(text_.size()) - selStart());
    if (line_) line_->setSelection(selStart_, selLength_);
    if (plain_) {
        QTextCursor c = plain_->textCursor();
        c.setPosition(selStart_);
        c.setPosition(selStart_ + selLength_, QTextCursor::KeepAnchor);
        plain_->setTextCursor(c);
    }
}

QString TextBox::selText() const { return text_.mid(selStart(), selLength()); }

void TextBox::setSelText(const QString& t) { insertAtSelection(t); }

// The one path for typed, deleted and pasted-in text: it replaces the selection, or inserts at the
// caret when nothing is selected. An empty string deletes the selection.
void TextBox::insertAtSelection(const QString& t) {
    const int s = selStart();
    QString next = text_;
    next.replace(s, selLength(), t);
    // With a maximum of 5 and "abcd" in the box, inserting "xy" would give 6 characters, so
    // nothing changes and no event is raised.
    if (maxLength_ > 0 && next.size() > maxLength_) return;
    if (next == text_) {  // no change: only the caret moves
        selStart_ = s + static_cast<int>(t.size());
        selLength_ = 0;
        if (line_) line_->setCursorPosition(selStart_);
        return;
    }
    // The caret is after the new text when Change runs, so a handler's own selection stays.
    setTextWithCaret(next, s + static_cast<int>(t.size()));
}

void TextBox::setMultiLine(bool m) {
    if (m == multiLine_) return;
    multiLine_ = m;
    // Single and multiple lines need different Qt widget classes, so the widget is replaced rather
    // than reconfigured.
    buildWidget();
}

void TextBox::setScrollBars(int s) {
    scrollBars_ = s;
    if (plain_) {
        plain_->setVerticalScrollBarPolicy((s & 2) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
        plain_->setLineWrapMode((s & 1) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    }
}

void TextBox::setPasswordChar(const QString& c) {
    // Only the first character is kept, and it serves as a switch: the widget draws its own mask
    // sign. text() still returns the real text.
    passwordChar_ = c.left(1);
    if (line_) line_->setEchoMode(passwordChar_.isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
}

void TextBox::setMaxLength(int n) {
    maxLength_ = std::max(0, n);
    // Zero means no limit for this control, while a QLineEdit always has one, so it gets its
    // default of 32767 back.
    if (line_) line_->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}

void TextBox::setLocked(bool l) {
    locked_ = l;
    if (line_) line_->setReadOnly(l);
    if (plain_) plain_->setReadOnly(l);
}

void TextBox::setAlignment(int a) {
    if (line_) line_->setAlignment(a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
}

void TextBox::setBackColor(OleColor c) {
    QWidget* w = widget();
    QPalette p = w->palette();
    // Edit fields paint their background with the Base role, unlike the label, which uses Window.
    p.setColor(QPalette::Base, toQColor(c));
    w->setPalette(p);
}

// Applies a key to the text. A character takes precedence over the key code, so the editing keys
// below work only when ch is null.
void TextBox::keyAction(int16_t keyCode, int16_t shift, QChar ch) {
    if (locked_) return;
    if (!ch.isNull()) {
        insertAtSelection(QString(ch));
        return;
    }
    if (keyCode == vbKeyBack) {
        if (selLength() > 0) {
            insertAtSelection(QString());
        } else if (selStart() > 0) {
            // Without a selection, the character before the caret is selected and then deleted:
            // "abc" with the caret at 3 selects position 2 and becomes "ab" with the caret at 2.
            const int s = selStart();
            selStart_ = s - 1;
            selLength_ = 1;
            insertAtSelection(QString());
        }
    } else if (keyCode == vbKeyReturn && multiLine_) {
        insertAtSelection(QStringLiteral("\r\n"));
    } else if (keyCode == vbKeyDelete) {
        // At the end of the text there is nothing to select, so the insert finds no change and
        // raises no event.
        if (selLength() == 0) selLength_ = selStart() < text_.size() ? 1 : 0;
        insertAtSelection(QString());
    } else if (keyCode == vbKeyHome) {
        setSelStart(0);
    } else if (keyCode == vbKeyEnd) {
        setSelStart(static_cast<int>(text_.size()));
    }
}

void TextBox::userType(const QString& text) {
    for (QChar ch : text) {
        // Skipped so that a CR LF pair presses Return once, through its LF.
        if (ch == QLatin1Char('\r')) continue;
        if (ch == QLatin1Char('\n')) {
            userKey(vbKeyReturn, 0);
            continue;
        }
        // Letters use the code of their capital: "a" gives 65 without Shift, "A" gives 65 with
        // Shift. A character such as "é" has no code below 128 and is sent as 255.
        const int16_t code = static_cast<int16_t>(ch.toUpper().unicode() < 128 ? ch.toUpper().unicode() : 0);
        userKey(code ? code : 255, ch.isUpper() ? vbShiftMask : 0, ch);
    }
}

// ----- CommandButton -----

CommandButton::CommandButton(Form* form, const QString& name, int index) : Control(form, name, index) {
    button_ = new QPushButton;
    // Qt makes buttons in a dialog auto-default, which would move the default as the focus moves;
    // here the form is told which button it is.
    button_->setAutoDefault(false);
    setWidget(button_);
    QObject::connect(button_, &QPushButton::clicked, this, [this] { Click(); });
}

void CommandButton::setCaption(const QString& c) {
    caption_ = c;
    button_->setText(c);
}

void CommandButton::setDefault(bool d) {
    default_ = d;
    button_->setDefault(d);
    // The flag is stored before the form is told, so the form finds this button already in its new
    // state.
    if (form()) form()->setDefaultButton(this, d);
}

void CommandButton::setCancel(bool c) {
    cancel_ = c;
    if (form()) form()->setCancelButton(this, c);
}

// Resets the flag and the look without calling the form, so it can be used while the form is
// changing its default button without starting setDefault again.
void CommandButton::clearDefaultFlag() {
    default_ = false;
    button_->setDefault(false);
}

void CommandButton::clearCancelFlag() { cancel_ = false; }

void CommandButton::setStyle(int s) { button_->setFlat(false), button_->setProperty("graphical", s == 1); }

void CommandButton::setPicture(const QPixmap& p) {
    button_->setIcon(QIcon(p));
    // Without this Qt would shrink a larger picture to the style's default icon size.
    button_->setIconSize(p.size());
}

bool CommandButton::realKeyAction(int16_t keyCode, int16_t, QChar) {
    // Space is left to QPushButton, which turns it into a clicked signal and so into Click;
    // handling it here too would risk a second one.
    if (keyCode != vbKeyReturn) return false;
    Click();
    return true;
}

void CommandButton::keyAction(int16_t keyCode, int16_t, QChar ch) {
    if (keyCode == vbKeyReturn || ch == QLatin1Char(' ')) Click();
}

// ----- CheckBox -----

CheckBox::CheckBox(Form* form, const QString& name, int index) : Control(form, name, index) {
    box_ = new QCheckBox;
    box_->setTristate(false);
    setWidget(box_);
    // Qt emits clicked for user action but not for setCheckState, so apply does not lead back
    // here.
    QObject::connect(box_, &QCheckBox::clicked, this, [this] {
        // The real box toggled itself; take its state through the one path.
        setValue(value_ == 1 ? 0 : 1);
        apply();
    });
}

void CheckBox::apply() {
    QSignalBlocker b(box_);
    box_->setCheckState(value_ == 1 ? Qt::Checked : value_ == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

void CheckBox::setValue(int v) {
    // Values outside the range are pulled to its ends, so 7 becomes 2. The comparison comes after
    // that, and setting 7 on a greyed box raises nothing.
    v = std::clamp(v, 0, 2);
    if (v == value_) return;
    value_ = v;
    apply();
    Click();
}

void CheckBox::setCaption(const QString& c) {
    caption_ = c;
    box_->setText(c);
}

void CheckBox::userClick() {
    // The mouse events come first and Click follows from setValue, because the value changes only
    // after the button is released.
    userMouseDown(vbLeftButton, 0, 0, 0);
    userMouseUp(vbLeftButton, 0, 0, 0);
    setValue(value_ == 1 ? 0 : 1);
}

void CheckBox::keyAction(int16_t, int16_t, QChar ch) {
    if (ch == QLatin1Char(' ')) setValue(value_ == 1 ? 0 : 1);
}

// ----- OptionButton -----

OptionButton::OptionButton(Form* form, const QString& name, int index) : Control(form, name, index) {
    radio_ = new QRadioButton;
    // Qt's own grouping is off because setValue clears the other buttons by container and keeps
    // each value_ in step.
    radio_->setAutoExclusive(false);
    setWidget(radio_);
    QObject::connect(radio_, &QRadioButton::clicked, this, [this] {
        // Without Qt's grouping, a click on a selected button unchecks it. Restoring the look from
        // value_ first undoes that, and setValue(true) then finds no change and raises no Click.
        // On an unselected button it selects and raises Click as usual.
        apply();
        setValue(true);
    });
}

void OptionButton::apply() {
    QSignalBlocker b(radio_);
    radio_->setChecked(value_);
}

void OptionButton::setValue(bool v) {
    if (v == value_) return;
    value_ = v;
    apply();
    // Clearing a button selects no other one, so a group may have none selected.
    if (!v) return;
    if (host()) {
        for (ControlBase* c : host()->hostedControls()) {
            auto* o = qobject_cast<OptionButton*>(c);
            // The host may hold option buttons of several containers; only those sharing this
            // one's container form its group. They are cleared without an event.
            if (o && o != this && o->container() == container() && o->value_) {
                o->value_ = false;
                o->apply();
            }
        }
    }
    // Raised after the others are cleared, so a handler sees a single selected button in the
    // group.
    Click();
}

void OptionButton::setCaption(const QString& c) {
    caption_ = c;
    radio_->setText(c);
}

void OptionButton::userClick() {
    userMouseDown(vbLeftButton, 0, 0, 0);
    userMouseUp(vbLeftButton, 0, 0, 0);
    // On a button already selected, the two mouse events still occur but no Click follows.
    setValue(true);
}

}  // namespace vt::ui
