#pragma once
// frmLoadAddin: the small wait window shown while the report add-in is being loaded.

#include "ui/controls/basic.h"
#include "ui/form.h"

namespace vt::vtmain {

class frmLoadAddin : public ui::Form {
public:
    explicit frmLoadAddin(ui::FormSet* set) : Form(set, QStringLiteral("frmLoadAddin")) {}

    ui::Ctl<ui::Label> lblInfo{this, "lblInfo"};

protected:
    void build() override;
    void Form_Load() override;
    void Form_Activate() override;
};

}  // namespace vt::vtmain
