#pragma once
// FmWait: the progress window shown while the pivot table is built ("Please wait Creating Pivot
// details ..."): the frame frmWait holding the progress bar PrgWait. Topmost when activated.

#include "ui/form.h"

namespace vt::ui {
class Frame;
class ProgressBar;
}  // namespace vt::ui

namespace vt::pivotwizard {

class FmWait : public ui::Form {
public:
    explicit FmWait(ui::FormSet* set) : Form(set, QStringLiteral("FmWait")) {}

    ui::Ctl<ui::Frame> frmWait{this, "frmWait"};
    ui::Ctl<ui::ProgressBar> PrgWait{this, "PrgWait"};

protected:
    void build() override;
    void Form_Activate() override;
};

}  // namespace vt::pivotwizard
