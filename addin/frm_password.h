#pragma once
// frmPassword: the small prompt for the administration password. A caller sets the prompt text
// (and optionally the caption), shows the form modally, takes enteredPassword and unloads it:
//
//     auto& prompt = forms(deliverable()).get<frmPassword>();
//     prompt.setCaption("Administration Password");
//     prompt.lblPassword->setCaption("Please enter password");
//     prompt.show(vbModal);
//     QString entered = prompt.takeEnteredPassword();
//     prompt.unload();

#include "ui/controls/basic.h"
#include "ui/form.h"

namespace vt::vtmain {

class frmPassword : public ui::Form {
public:
    explicit frmPassword(ui::FormSet* set) : Form(set, QStringLiteral("frmPassword")) {}

    ui::Ctl<ui::Label> lblPassword{this, "lblPassword"};
    ui::Ctl<ui::TextBox> txtPassword{this, "txtPassword"};
    ui::Ctl<ui::CommandButton> butOk{this, "butOk"};
    ui::Ctl<ui::CommandButton> butCancel{this, "butCancel"};

    // The text accepted with "OK", or "" after "Cancel".
    QString enteredPassword;
    // Gives the entered text and forgets it, so that it does not outlive the prompt.
    QString takeEnteredPassword();

protected:
    void build() override;
    void Form_Load() override;
    void Form_Activate() override;

private:
    void butOK_Click();
    void butCancel_Click();
};

// Shows the prompt modally with a caption (the designed one when empty) and a prompt text, and
// answers what was entered ("" after Cancel). The prompt is unloaded afterwards.
QString askPassword(const QString& caption, const QString& prompt);

}  // namespace vt::vtmain
