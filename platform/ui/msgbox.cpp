/*
 * Passes both calls on unchanged to whatever prompter() returns, which shows the box and supplies
 * the answer.
 */
#include "ui/msgbox.h"

#include "ui/prompter.h"

namespace vt::ui {

int MsgBox(const QString& prompt, int buttons, const QString& title) {
    return prompter().messageBox(prompt, buttons, title);
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    return prompter().inputBox(prompt, title, defaultText);
}

}  // namespace vt::ui
