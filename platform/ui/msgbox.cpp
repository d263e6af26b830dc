#include "ui/msgbox.h"

#include "ui/user.h"

namespace vt::ui {

int MsgBox(const QString& prompt, int buttons, const QString& title) {
    return User::instance().messageBox(prompt, buttons, title);
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    return User::instance().inputBox(prompt, title, defaultText);
}

}  // namespace vt::ui
