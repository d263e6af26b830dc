/*
 * Asks for a password in a modal prompt and hands the text over through one field. OK copies the
 * text box into that field and hides the form, which ends the modal show; askPassword then takes
 * the text, which empties the field, and unloads the form. Cancel and OK on an empty box both give
 * "", so callers cannot tell them apart.
 */
#include "addin/frm_password.h"

#include "addin/shell_context.h"
#include "runtime/trap.h"
#include "ui/windows.h"

namespace vt::vtmain {

void frmPassword::build() {
    setCaption(QStringLiteral("Password Change"));
    setBorderStyle(ui::vbFixedDialog);
    setMinButton(false);
    setMaxButton(false);
    setShowInTaskbar(false);
    setStartUpPosition(ui::vbStartUpScreen);
    resizeClient(4215, 1440);
    add(lblPassword, {120, 120, 3975, 255})->setCaption(QStringLiteral("Please enter the new password"));
    add(txtPassword, {120, 480, 3975, 315})->setPasswordChar(QStringLiteral("*"));
    add(butOk, {1800, 960, 1095, 375})->setCaption(QStringLiteral("OK"));
    butOk->setDefault(true);
    add(butCancel, {3000, 960, 1095, 375})->setCaption(QStringLiteral("Cancel"));
    butOk->Click = [this] { butOK_Click(); };
    butCancel->Click = [this] { butCancel_Click(); };
}

QString frmPassword::takeEnteredPassword() {
    QString out = enteredPassword;
    enteredPassword.clear();
    return out;
}

void frmPassword::Form_Load() {
    trap({deliverable(), "frmPassword.frm", this}, "Private Sub Form_Load()", [&] {
        // The two flags make the call ignore the zeros for position and size, so only the stacking
        // order changes. The preferences window is topmost too, and the prompt has to appear above
        // it.
        ui::SetWindowPos(hWnd(), ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
    });
}

void frmPassword::Form_Activate() {
    trap({deliverable(), "frmPassword.frm", this}, "Private Sub Form_Activate()", [&] {
        if (deliverable().skipActivation()) return;
        txtPassword->setFocus();
    });
}

void frmPassword::butOK_Click() {
    trap({deliverable(), "frmPassword.frm", this}, "Private Sub butOK_Click()", [&] {
        enteredPassword = txtPassword->text();
        // Hidden and not unloaded, because askPassword still has to take the text from the form.
        hide();
    });
}

void frmPassword::butCancel_Click() {
    trap({deliverable(), "frmPassword.frm", this}, "Private Sub butCancel_Click()", [&] {
        enteredPassword.clear();
        hide();
    });
}

QString askPassword(const QString& caption, const QString& prompt) {
    auto& form = ui::forms(deliverable()).get<frmPassword>();
    form.load();  // a fresh prompt, also right after the last one was unloaded
    // An empty caption keeps "Password Change" from build().
    if (!caption.isEmpty()) form.setCaption(caption);
    form.lblPassword->setCaption(prompt);
    // Returns only when the modal form is closed or hidden, so the entry can be read on the next
    // line.
    form.show(ui::vbModal);
    QString entered = form.takeEnteredPassword();
    form.unload();
    return entered;
}

}  // namespace vt::vtmain
