#pragma once
// Label, text box, command button, check box and option button.

#include "ui/control.h"

#include <QIcon>
#include <QPixmap>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QCheckBox;
class QRadioButton;

namespace vt::ui {

class Label : public Control {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
public:
    Label(Form* form, const QString& name, int index = -1);
    const QString& caption() const { return caption_; }
    void setCaption(const QString& c);
    OleColor backColor() const { return backColor_; }
    void setBackColor(OleColor c);
    OleColor foreColor() const { return foreColor_; }
    void setForeColor(OleColor c);
    // 0 left, 1 right, 2 centre.
    void setAlignment(int a);
    void setFontSize(int points);
    void setFontBold(bool b);
    void setFontUnderline(bool b);
    void setWordWrap(bool w);
    // For a label that shows a file path: one line, and a path that does not fit shows its start
    // and its file name with an ellipsis between ("/home/ann/Dat…/members.csv"), whole in the
    // tool tip.
    void setPathEllipsis(bool on);
    bool takesFocus() const override { return false; }
    bool clickOnRelease() const override { return true; }

protected:
    void sizeChanged() override;

private:
    void showCaption();

    QLabel* label_;
    QString caption_;
    bool pathEllipsis_ = false;
    OleColor backColor_ = 0x8000000F;
    OleColor foreColor_ = 0x80000012;
};

class TextBox : public Control {
    Q_OBJECT
    Q_PROPERTY(QString Text READ text WRITE setText)
    Q_PROPERTY(int SelStart READ selStart WRITE setSelStart)
    Q_PROPERTY(int SelLength READ selLength WRITE setSelLength)
public:
    TextBox(Form* form, const QString& name, int index = -1);

    const QString& text() const { return text_; }
    // A change raises Change.
    void setText(const QString& t);
    int selStart() const;
    void setSelStart(int s);
    int selLength() const;
    void setSelLength(int n);
    QString selText() const;
    void setSelText(const QString& t);  // replaces the selection (raises Change)
    bool multiLine() const { return multiLine_; }
    void setMultiLine(bool m);
    // 0 none, 1 horizontal, 2 vertical, 3 both.
    void setScrollBars(int s);
    QString passwordChar() const { return passwordChar_; }
    void setPasswordChar(const QString& c);
    void setMaxLength(int n);
    bool locked() const { return locked_; }
    void setLocked(bool l);
    void setAlignment(int a);
    void setBackColor(OleColor c);
    bool wantsReturn() const override { return multiLine_; }

    Event<> Change{this};

    // The user types text at the cursor, key by key (KeyDown, KeyPress, then the character).
    void userType(const QString& text);

protected:
    void keyAction(int16_t keyCode, int16_t shift, QChar ch) override;

private:
    void buildWidget();
    void widgetTextChanged();
    void insertAtSelection(const QString& t);
    // setText with the caret placed before Change is raised, as the real widget does for a key.
    void setTextWithCaret(const QString& t, int caret);
    QString text_;
    bool multiLine_ = false;
    bool locked_ = false;
    QString passwordChar_;
    int maxLength_ = 0;
    int scrollBars_ = 0;
    int selStart_ = 0;
    int selLength_ = 0;
    bool updating_ = false;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* plain_ = nullptr;
};

class CommandButton : public Control {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(bool Default READ isDefault WRITE setDefault)
    Q_PROPERTY(bool Cancel READ isCancel WRITE setCancel)
public:
    CommandButton(Form* form, const QString& name, int index = -1);
    const QString& caption() const { return caption_; }
    void setCaption(const QString& c);
    bool isDefault() const { return default_; }
    // Enter presses the form's default button (one per form).
    void setDefault(bool d);
    bool isCancel() const { return cancel_; }
    // Escape presses the form's cancel button (one per form).
    void setCancel(bool c);
    // 0 standard, 1 graphical (shows its picture).
    void setStyle(int s);
    void setPicture(const QPixmap& p);
    bool wantsReturn() const override { return true; }
    void clearDefaultFlag();
    void clearCancelFlag();
    // Enter on a focused button presses it.
    bool realKeyAction(int16_t keyCode, int16_t shift, QChar ch) override;

protected:
    void keyAction(int16_t keyCode, int16_t shift, QChar ch) override;

private:
    QPushButton* button_;
    QString caption_;
    bool default_ = false;
    bool cancel_ = false;
};

class CheckBox : public Control {
    Q_OBJECT
    Q_PROPERTY(int Value READ value WRITE setValue)
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
public:
    CheckBox(Form* form, const QString& name, int index = -1);
    int value() const { return value_; }
    // 0 unchecked, 1 checked, 2 greyed; a change raises Click.
    void setValue(int v);
    const QString& caption() const { return caption_; }
    void setCaption(const QString& c);
    // A click toggles the box: 0 to 1, anything else to 0.
    void userClick() override;

protected:
    void keyAction(int16_t keyCode, int16_t shift, QChar ch) override;

private:
    void apply();
    QCheckBox* box_;
    int value_ = 0;
    QString caption_;
};

class OptionButton : public Control {
    Q_OBJECT
    Q_PROPERTY(bool Value READ value WRITE setValue)
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
public:
    OptionButton(Form* form, const QString& name, int index = -1);
    bool value() const { return value_; }
    // True selects this button and clears the others of its container; raises Click when it was
    // not selected. False clears it without an event.
    void setValue(bool v);
    const QString& caption() const { return caption_; }
    void setCaption(const QString& c);
    void userClick() override;

private:
    void apply();
    QRadioButton* radio_;
    bool value_ = false;
    QString caption_;
};

}  // namespace vt::ui
