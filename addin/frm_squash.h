#pragma once
// frmSquash: the wait window shown while the application store is optimized at shutdown.

#include "ui/controls/basic.h"
#include "ui/form.h"

namespace vt::vtmain {

class frmSquash : public ui::Form {
public:
    explicit frmSquash(ui::FormSet* set) : Form(set, QStringLiteral("frmSquash")) {}

    ui::Ctl<ui::Label> Label1{this, "Label1"};

protected:
    void build() override;
};

}  // namespace vt::vtmain
