#pragma once
// frmPreferences: the add-in's options dialog on four tabs: the cube wizard's autosave, loading the
// report add-in on demand, the menu administration (which New, Open and Organize items are shown
// and usable, behind the administration password) and resetting the wizards' welcome pages.
// Nothing is written until "Save"; "Cancel" drops the changes ("Reset Splash Screens" and
// "Set Password" write at once).

#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/controls/ranges.h"
#include "ui/controls/tabbed.h"
#include "ui/form.h"

namespace vt::vtmain {

// The thirteen administered menu items, in index order (the number in `display`i and `access`i).
constexpr int kMenuItemCount = 13;

class frmPreferences : public ui::Form {
public:
    explicit frmPreferences(ui::FormSet* set) : Form(set, QStringLiteral("frmPreferences")) {}

    ui::Ctl<ui::TabbedDialog> SSTab1{this, "SSTab1"};
    ui::Ctl<ui::Image> Image1{this, "Image1"};
    ui::Ctl<ui::Image> Image2{this, "Image2"};
    ui::Ctl<ui::Image> Image3{this, "Image3"};
    ui::Ctl<ui::Label> Label3{this, "Label3"};
    ui::Ctl<ui::Label> Label4{this, "Label4"};
    ui::Ctl<ui::Label> Label5{this, "Label5"};
    ui::Ctl<ui::Frame> Frame1{this, "Frame1"};
    ui::Ctl<ui::CheckBox> chkAutoSave{this, "chkAutoSave"};
    ui::CtlArray<ui::Label> Label1{this, "Label1"};
    ui::CtlArray<ui::Label> Label2{this, "Label2"};
    ui::Ctl<ui::Label> lblFreq{this, "lblFreq"};
    ui::Ctl<ui::UpDown> UpDown1{this, "UpDown1"};
    ui::Ctl<ui::CheckBox> chkLoad{this, "chkLoad"};
    ui::CtlArray<ui::Frame> fraNew{this, "fraNew"};
    ui::Ctl<ui::Frame> Frame2{this, "Frame2"};
    ui::CtlArray<ui::Label> lblMenuName{this, "lblMenuName"};
    ui::CtlArray<ui::CheckBox> chkDisplay{this, "chkDisplay"};
    ui::CtlArray<ui::CheckBox> chkAccess{this, "chkAccess"};
    ui::Ctl<ui::CommandButton> butPassword{this, "butPassword"};
    ui::Ctl<ui::CommandButton> butWiz{this, "butWiz"};
    ui::Ctl<ui::CommandButton> butClose{this, "butClose"};
    ui::Ctl<ui::CommandButton> butCancel{this, "butCancel"};

protected:
    void build() override;
    void Form_Load() override;
    void Form_Activate() override;

private:
    void chkDisplay_Click(int Index);
    void SSTab1_Click(int16_t PreviousTab);
    void butClose_Click();
    void butCancel_Click();
    void butWiz_Click();
    void butPassword_Click();
};

}  // namespace vt::vtmain
