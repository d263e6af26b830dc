#pragma once
// frmRejectedItems: the cells the last outline import renamed or skipped (rejectedItems()), with
// the reason and the cell's place. The import sets rejectsCount and calls ShowForm, which shows the
// list modally and returns when the user closes it.

#include "ui/controls/basic.h"
#include "ui/controls/listview.h"
#include "ui/form.h"

#include <QPointer>

namespace vt::freeform {

class frmRejectedItems : public ui::Form {
public:
    explicit frmRejectedItems(ui::FormSet* set) : Form(set, QStringLiteral("frmRejectedItems")) {}

    int16_t rejectsCount = 0;
    void ShowForm();

    ui::Ctl<ui::Label> lblInfo{this, "lblInfo"};
    ui::Ctl<ui::ListView> lstItems{this, "lstItems"};
    ui::Ctl<ui::CommandButton> butClose{this, "butClose"};
    QPointer<ui::Control> VmSizerCtrl1;

protected:
    void build() override;
    void Form_Activate() override;
    void Form_Resize() override;

private:
    void setupList();
};

}  // namespace vt::freeform
