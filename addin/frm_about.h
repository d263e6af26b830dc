/*
 * Declares a dialog whose controls are members tied to the form by name; build places them and
 * Form_Load writes the product's details into them. The two links share one control array, so a
 * single click handler serves both and is told by index which one was clicked.
 */
#pragma once
// frmAbout: the About box: the product's name, version and legal notices, and two web links.

#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/form.h"

namespace vt::vtmain {

class frmAbout : public ui::Form {
public:
    explicit frmAbout(ui::FormSet* set) : Form(set, QStringLiteral("frmAbout")) {}

    ui::Ctl<ui::Image> Image1{this, "Image1"};
    ui::Ctl<ui::Label> lblProdName{this, "lblProdName"};
    ui::Ctl<ui::Label> lblBuild{this, "lblBuild"};
    ui::Ctl<ui::Label> lblCopy{this, "lblCopy"};
    ui::Ctl<ui::Label> lblProClarity1{this, "lblProClarity1"};
    ui::Ctl<ui::Label> lblProClarity2{this, "lblProClarity2"};
    ui::CtlArray<ui::Label> lblWWW{this, "lblWWW"};
    ui::Ctl<ui::CommandButton> butClose{this, "butClose"};
    ui::Ctl<ui::Line> Line1{this, "Line1"};
    ui::Ctl<ui::Line> Line2{this, "Line2"};

protected:
    void build() override;
    void Form_Load() override;

private:
    void lblWWW_Click(int Index);
    void butClose_Click();
};

}  // namespace vt::vtmain
