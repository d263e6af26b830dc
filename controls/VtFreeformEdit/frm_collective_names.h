#pragma once
// frmCollectiveNames: the levels of one hierarchy shown as the collective names of groups of
// members, each with a sample of its members; "Modify Collective Name" on a row renames the level.
// The opener sets aCube, theDim and theHie and calls ShowForm, which returns when the form is hidden.

#include "model/model_types.h"
#include "ui/controls/basic.h"
#include "ui/controls/listview.h"
#include "ui/controls/menu.h"
#include "ui/form.h"

#include <QPointer>

namespace vt::freeform {

class frmCollectiveNames : public ui::Form {
public:
    explicit frmCollectiveNames(ui::FormSet* set) : Form(set, QStringLiteral("frmCollectiveNames")) {}

    CubeRef aCube;
    DimensionRef theDim;
    HierarchyRef theHie;

    void ShowForm();

    ui::Ctl<ui::Label> lblInfo{this, "lblInfo"};
    ui::Ctl<ui::ListView> lstDims{this, "lstDims"};
    ui::Ctl<ui::CommandButton> butOK{this, "butOK"};
    ui::Ctl<ui::CommandButton> butClose{this, "butClose"};
    ui::Ctl<ui::Menu> mnuLevMenu{this, "mnuLevMenu"};
    ui::Ctl<ui::Menu> mnuModifyCollectiveName{this, "mnuModifyCollectiveName"};
    QPointer<ui::Control> VmSizerCtrl1;

protected:
    void build() override;
    void Form_Activate() override;
    void Form_Resize() override;

private:
    void fillList();
    void lstDims_MouseDown(int16_t Button, float x, float y);
    void mnuModifyCollectiveName_Click();
};

}  // namespace vt::freeform
