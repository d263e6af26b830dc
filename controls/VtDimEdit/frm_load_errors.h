#pragma once
// frmLoadErrors: the list of the lines a member import refused, shown modally after the import;
// "Close" unloads it.

#include "ui/controls/basic.h"
#include "ui/controls/lists.h"
#include "ui/form.h"

namespace vt::dimedit {

class frmLoadErrors : public ui::Form {
public:
    explicit frmLoadErrors(ui::FormSet* set) : Form(set, QStringLiteral("frmLoadErrors")) {}

    ui::Ctl<ui::Label> lblInfo{this, "lblInfo"};
    ui::Ctl<ui::Label> lblFile{this, "lblFile"};
    ui::Ctl<ui::ListBox> lstErrors{this, "lstErrors"};
    ui::Ctl<ui::CommandButton> butOK{this, "butOK"};

protected:
    void build() override;
    void Form_Activate() override;
};

}  // namespace vt::dimedit
