#pragma once
// VmHelpCtrl: the help panel a wizard shows in its help form. "Teach Me the concepts" opens the
// tutorial with the desktop's PDF program, "Application Help" opens the help file at context 1,
// Close hides the hot tip and raises wizardResult(False). The panel also keeps the hosting
// wizard's number and step, and shows or hides the library's hot-tip window at the pointer.
//
// Hosts reach it late-bound (the ProgID is registered by vt::help::registerControls()):
//   theWizard   16-bit, read and write, dispatch id 0x68030002
//   theWStep    16-bit, read and write, dispatch id 0x68030001
//   hotTipDisplay  write only (any 16-bit tag): toggles the hot tip
//   events: 1 wizardResult(result As Boolean), 2 hotTipCalled(wizard, step As Integer); the panel
//   has no hot-tip button, so hotTipCalled is never raised.
//
// The children keep their design places whatever size the host gives the panel. Every member runs
// under the library's error trap: a failure reports itself and unloads the host form.

#include "ui/controls/bars.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/controls/imagelist.h"
#include "ui/usercontrol.h"

namespace vt::help {

class VmHelpCtrl : public ui::UserControl {
    Q_OBJECT
    Q_PROPERTY(short theWizard READ theWizard WRITE setTheWizard)
    Q_PROPERTY(short theWStep READ theWStep WRITE setTheWStep)
    Q_CLASSINFO("dispid 0x68030002", "theWizard")
    Q_CLASSINFO("dispid 0x68030001", "theWStep")
    Q_CLASSINFO("event 1", "wizardResult")
    Q_CLASSINFO("event 2", "hotTipCalled")
public:
    using UserControl::UserControl;

    short theWizard();
    void setTheWizard(short aWizard);
    short theWStep();
    void setTheWStep(short aStep);
    // Write only: shows the hot tip near the pointer, or hides it when this panel shows it.
    Q_INVOKABLE void hotTipDisplay(short mesTag);

    // Whether this panel has the hot-tip window shown.
    bool hotTipShown() const { return hotTip_; }

    ui::Ctl<ui::PictureBox> Picture1{this, "Picture1"};
    ui::Ctl<ui::Toolbar> tbHelp{this, "tbHelp"};
    ui::Ctl<ui::Line> Line2{this, "Line2"};
    ui::Ctl<ui::CommandButton> btClose{this, "btClose"};
    ui::Ctl<ui::ImageList> HelpIcons{this, "HelpIcons"};

Q_SIGNALS:
    void wizardResult(bool result);
    void hotTipCalled(short wizard, short step);

protected:
    void build() override;
    void UserControl_Initialize() override;

private:
    void btClose_Click();
    void tbHelp_ButtonClick(ui::ToolButton* Button);

    short wizard_ = 0;
    short step_ = 0;
    bool hotTip_ = false;
};

}  // namespace vt::help
