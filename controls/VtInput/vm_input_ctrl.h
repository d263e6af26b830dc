#pragma once
// VmInputCtrl: a one-line input box with a title, a prompt, a text box and the buttons OK and
// Close, for a host form that asks for one value. The box does not judge the value: OK (or Enter
// in the text box) raises valueEntered with the text, Close (or Escape in the text box) raises
// cancelled, and the host decides.
//
// ----- Developer guide: hosting the input box ---------------------------------------------------
//     void build() override {
//         VmInputCtrl1 = vt::ui::createControl(*this, vt::input::kInputProgId, "VmInputCtrl1", {0, 0, 5565, 2055});
//         vt::ui::lateConnect(VmInputCtrl1, "valueEntered", [this](QList<vt::Variant>& a) { use(a[0].toString()); });
//         vt::ui::lateConnect(VmInputCtrl1, "cancelled", [this](QList<vt::Variant>&) { unload(); });
//     }
//     void Form_Activate() override {            // after the errorShown test
//         vt::ui::lateLet(VmInputCtrl1, "inputCaption", "Property Name");
//         vt::ui::lateLet(VmInputCtrl1, "formTitle", "Add A New Property");
//         vt::ui::lateLet(VmInputCtrl1, "defaultValue", "New Property");   // once the form is shown
//     }
// Writing defaultValue selects the text and gives the text box the focus, which fails (and takes
// the error path) while the form is not shown. After valueEntered the text is selected again and
// has the focus, so that a host that keeps its form open lets the user correct it at once.
// The OK button answers Enter: the control acts as a button to its container.
// ------------------------------------------------------------------------------------------------

#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/usercontrol.h"

#include <QPointer>

namespace vt::input {

class VmInputCtrl : public ui::UserControl {
    Q_OBJECT
    Q_PROPERTY(QString defaultValue READ defaultValue WRITE setDefaultValue)
    Q_PROPERTY(QString formTitle READ formTitle WRITE setFormTitle)
    Q_PROPERTY(QString inputCaption READ inputCaption WRITE setInputCaption)
    Q_CLASSINFO("event 1", "cancelled")
    Q_CLASSINFO("event 2", "valueEntered")
public:
    using UserControl::UserControl;

    // The value last written, not the text now in the box.
    QString defaultValue();
    void setDefaultValue(const QString& aDefault);
    QString formTitle();
    void setFormTitle(const QString& aTitle);
    QString inputCaption();
    void setInputCaption(const QString& aCaption);

    ui::Ctl<ui::Image> Image1{this, "Image1"};
    ui::Ctl<ui::Label> lblInfo{this, "lblInfo"};
    ui::Ctl<ui::Line> Line1{this, "Line1"};
    ui::Ctl<ui::Line> Line2{this, "Line2"};
    ui::Ctl<ui::Label> lblInput{this, "lblInput"};
    ui::Ctl<ui::TextBox> txtInput{this, "txtInput"};
    ui::Ctl<ui::CommandButton> butOK{this, "butOK"};
    ui::Ctl<ui::CommandButton> butClose{this, "butClose"};
    QPointer<ui::Control> VmSizerCtrl1;  // never given controls, never asked to re-lay out

Q_SIGNALS:
    void cancelled();
    void valueEntered(const QString& theValue);

protected:
    void build() override;

private:
    void butOK_Click();
    void butClose_Click();
    void txtInput_KeyPress(int16_t& KeyAscii);
    void selectAll();

    QString defaultValue_;
};

}  // namespace vt::input
