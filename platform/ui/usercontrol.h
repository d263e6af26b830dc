#pragma once
// User controls: controls built of other controls, hosted on forms (every Vm...Ctrl).
//
// ----- Developer guide: a user control ----------------------------------------------------------
//
//     class VmHelpCtrl : public vt::ui::UserControl {
//         Q_OBJECT
//         Q_PROPERTY(int theWStep READ theWStep WRITE setTheWStep)          // late-bound by name
//         Q_CLASSINFO("dispid 0x68030001", "theWStep")                      // ... and by number
//         Q_CLASSINFO("event 1", "wizardResult")                            // event numbers
//     public:
//         using UserControl::UserControl;                                   // (Form*, name, index)
//         Q_INVOKABLE void hotTipSet();
//     Q_SIGNALS:
//         void wizardResult(int result);                                    // raised to the host
//         void popupRequested(vt::Variant* Cancel);                         // by-reference argument
//     protected:
//         void build() override { add(lblTitle, {120, 120, 2000, 255}); }   // the surface's controls
//         void UserControl_Resize() override { if (width() < 450) setWidth(450); }
//     private:
//         Ctl<Label> lblTitle{this, "lblTitle"};
//     };
//
// Hosting it on a form: `add(VmHelpCtrl1, {0, 0, 4800, 600})` with `Ctl<VmHelpCtrl> VmHelpCtrl1`.
// A host that links the control's class calls it directly and connects its signals with
// QObject::connect; a host that reaches it late-bound uses latebound.h (lateGet, lateLet, lateCall,
// lateConnect, by name or by dispatch number). The host's extender members (Name, Index, Visible,
// Enabled, Left, Top, Width, Height, Tag, ZOrder) are the Control members. Parent is the host form;
// a trap in the control unloads it.
//
// Events: build() creates the surface's controls, then UserControl_Initialize and
// UserControl_InitProperties run; Width and Height writes raise UserControl_Resize (one nested
// Resize at most); UserControl_Terminate runs when the host form unloads.
// ------------------------------------------------------------------------------------------------

#include "ui/control.h"
#include "ui/form.h"

#include <QWidget>

namespace vt::ui {

class UserControl : public Control, public ControlHost, public ClosableOwner {
    Q_OBJECT
public:
    UserControl(Form* form, const QString& name, int index = -1);
    ~UserControl() override;

    QWidget* childArea() const override { return surface_; }
    Form* hostForm() override { return form(); }
    void afterCreate() override;
    // The host form (the trap unloads it).
    Form* parentForm() const { return form(); }
    void setVisible(bool v) override;

    // The trap's window rule: a user control unloads the form that hosts it.
    void closeAfterError() override;
    // Runs Terminate once.
    void terminate();
    bool terminated() const { return terminated_; }
    // The button that answers Enter for the control's container (the control acts as a button to
    // its container).
    void setDefaultButtonOfControl(CommandButton* b);

protected:
    virtual void build() {}
    virtual void UserControl_Initialize() {}
    virtual void UserControl_InitProperties() {}
    virtual void UserControl_Resize() {}
    virtual void UserControl_Terminate() {}
    virtual void UserControl_Show() {}

    QObject* hostHolder() override { return this; }
    ControlBase* defaultContainer() override { return this; }

    void sizeChanged() override;

private:
    QWidget* surface_;
    bool terminated_ = false;
    bool created_ = false;
    int resizeDepth_ = 0;
};

}  // namespace vt::ui
