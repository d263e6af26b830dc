#pragma once
// frmDataEntryChanges: the list of the pending changes of the data entry sheet in use, one row per
// record of "deFact", with undo, comments and commit.

#include "ui/controls/basic.h"
#include "ui/controls/listview.h"
#include "ui/controls/menu.h"
#include "ui/form.h"

#include <QPointer>

namespace vt::vtmain {

class frmDataEntryChanges : public ui::Form {
public:
    explicit frmDataEntryChanges(ui::FormSet* set) : Form(set, QStringLiteral("frmDataEntryChanges")) {}

    ui::Ctl<ui::ListView> lstChanges{this, "lstChanges"};
    ui::Ctl<ui::CommandButton> butRemove{this, "butRemove"};
    ui::Ctl<ui::Label> lblNote{this, "lblNote"};
    ui::Ctl<ui::CommandButton> butCommit{this, "butCommit"};
    ui::Ctl<ui::CommandButton> butClose{this, "butClose"};
    ui::Ctl<ui::Menu> mnuDE{this, "mnuDE"};
    ui::Ctl<ui::Menu> mnuEditComment{this, "mnuEditComment"};
    QPointer<ui::Control> VmSizerCtrl1;

    // Set by an undo, cleared by the commit; closing the window redraws the sheet while it is set.
    // It belongs to the window object and outlives its showings.
    bool needsRefresh = false;

    void butRemove_Click();
    void mnuEditComment_Click();

protected:
    void build() override;
    void Form_Activate() override;
    void Form_Resize() override;
    void Form_Unload(int16_t& Cancel) override;

private:
    void lstChanges_MouseDown(int16_t Button, int16_t Shift, float x, float y);
    void butCommit_Click();
    void butClose_Click();
    // Undoes list row i; False when the cube refused the value written back.
    bool undoRow(int i);
};

}  // namespace vt::vtmain
