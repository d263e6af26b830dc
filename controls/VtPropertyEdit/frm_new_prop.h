#pragma once
// frmNewProp: the modeless dialog of the member property editor that asks for the names of new
// member properties, through the input box VmInputCtrl hosted by its ProgID. Each name entered
// becomes a property of the edited level unless a level of its hierarchy already has a property
// of that name (compared without regard to letter case); an empty name adds nothing. The dialog
// stays open for the next name until the input box is closed.

#include "ui/controls/basic.h"
#include "ui/form.h"

#include <QPointer>

namespace vt::propertyedit {

class VmPropertyEditCtrl;

class frmNewProp : public ui::Form {
public:
    explicit frmNewProp(ui::FormSet* set) : Form(set, QStringLiteral("frmNewProp")) {}

    // The editor that opened the dialog.
    QPointer<VmPropertyEditCtrl> theControl;
    QPointer<ui::Control> VmInputCtrl1;

protected:
    void build() override;
    void Form_Activate() override;
    void Form_Unload(int16_t& Cancel) override;

private:
    void VmInputCtrl1_valueEntered(const QString& theValue);
    void VmInputCtrl1_cancelled();
};

}  // namespace vt::propertyedit
