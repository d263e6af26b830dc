#pragma once
// The rich text box as the system uses it: a whole file loaded as plain text, Text, SelStart (set
// to the length to scroll to the end).

#include "ui/control.h"

class QPlainTextEdit;

namespace vt::ui {

class RichTextBox : public Control {
    Q_OBJECT
    Q_PROPERTY(QString Text READ text WRITE setText)
    Q_PROPERTY(int SelStart READ selStart WRITE setSelStart)
public:
    RichTextBox(Form* form, const QString& name, int index = -1);
    // The whole file as one piece of plain text; a missing file fails with 75.
    void loadFile(const QString& path);
    QString text() const;
    void setText(const QString& t);
    int selStart() const;
    void setSelStart(int s);
    void setLocked(bool l);

    Event<> Change{this};

private:
    QPlainTextEdit* edit_;
    bool updating_ = false;
};

}  // namespace vt::ui
