#pragma once
// frmOrganize: the window of the application organizer. It hosts the organizer control
// (VmAppOrganizerCtrl1) on the application store and adds a toolbar of nine commands that call the
// control, a note on how items are chosen and a Close button. Shown modally by Organize.

#include "addin/wizard_host.h"
#include "ui/controls/bars.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/controls/imagelist.h"

namespace vt::vtmain {

inline constexpr HostedTool kApplicationOrganizer{"VmAppOrganizer.VmAppOrganizerCtrl", "VtAppOrganizer",
                                                  "Application Organizer"};

class frmOrganize : public WizardHostForm {
public:
    explicit frmOrganize(ui::FormSet* set)
        : WizardHostForm(set, QStringLiteral("frmOrganize"), kApplicationOrganizer, "VmAppOrganizerCtrl1") {}

    ui::Control* VmAppOrganizerCtrl1() { return hostedControl(); }
    ui::Ctl<ui::Toolbar> Toolbar1{this, "Toolbar1"};
    ui::Ctl<ui::ImageList> ImageList1{this, "ImageList1"};
    ui::Ctl<ui::Label> Label1{this, "Label1"};
    ui::Ctl<ui::CommandButton> butClose{this, "butClose"};
    ui::Ctl<ui::Frame> Frame1{this, "Frame1"};
    ui::Ctl<ui::Line> Line1{this, "Line1"};
    ui::Ctl<ui::Line> Line2{this, "Line2"};

protected:
    void build() override;
    void Form_Load() override;
    void Form_Unload(int16_t& Cancel) override;

private:
    void Toolbar1_ButtonClick(ui::ToolButton* Button);
    void butClose_Click();
};

}  // namespace vt::vtmain
