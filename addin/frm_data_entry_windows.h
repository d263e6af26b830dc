#pragma once
// The data entry support's small windows: the parent change warning frmParentChanged and the slice
// member picker frmDimTree (the vendor's dimension tree, made by its ProgID).

#include "ui/controls/basic.h"
#include "ui/form.h"

namespace vt::vtmain {

class frmParentChanged : public ui::Form {
public:
    explicit frmParentChanged(ui::FormSet* set) : Form(set, QStringLiteral("frmParentChanged")) {}

    ui::Ctl<ui::Label> Label1{this, "Label1"};
    ui::Ctl<ui::Label> Label2{this, "Label2"};
    ui::Ctl<ui::CommandButton> butOK{this, "butOK"};
    ui::Ctl<ui::CheckBox> chkDontShow{this, "chkDontShow"};

protected:
    void build() override;
    void Form_Load() override;

private:
    void chkDontShow_Click();
    void butOK_Click();
};

class frmDimTree : public ui::Form {
public:
    explicit frmDimTree(ui::FormSet* set) : Form(set, QStringLiteral("frmDimTree")) {}

    // The vendor's tree, made when the window loads.
    ui::Control* dimTree = nullptr;
    ui::Ctl<ui::CommandButton> butOK{this, "butOK"};

protected:
    void build() override;
    void Form_Activate() override;
    void Form_Unload(int16_t& Cancel) override;

private:
    void butOK_Click();
};

}  // namespace vt::vtmain
