#pragma once
// frmHotTip: the hot-tip window, a borderless light yellow note with a shadow strip along its right
// and bottom edges. The library has one, shared by all its help panels (ui::forms(deliverable())).

#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/form.h"

namespace vt::help {

class frmHotTip : public ui::Form {
public:
    explicit frmHotTip(ui::FormSet* set) : Form(set, QStringLiteral("frmHotTip")) {}

    ui::Ctl<ui::Frame> Frame1{this, "Frame1"};
    ui::Ctl<ui::Label> lblHotTipMes{this, "lblHotTipMes"};
    ui::Ctl<ui::Frame> Frame2{this, "Frame2"};

protected:
    void build() override;
};

}  // namespace vt::help
