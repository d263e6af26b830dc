#pragma once
// frmCalculations: the form that hosts the calculations wizard (created by its ProgID, reached
// late-bound). On every activation it hands the wizard the member last right-clicked in a member
// tree and its cube (popupTarget), then the start page `calctype`; for "Edit Existing Rule" it
// hands the rule's cell last, so the wizard ends in edit mode on it. The wizard's result unloads
// the form; a new or changed rule is already in the cube.

#include "model/model_types.h"
#include "ui/control.h"
#include "ui/form.h"

#include <QPointer>

namespace vt::dimedit {

// The calculations wizard's programmatic identifier.
inline const QString kCalculationsProgId = QStringLiteral("VmCalculations.VmCalculationsCtrl");

class frmCalculations : public ui::Form {
public:
    explicit frmCalculations(ui::FormSet* set) : Form(set, QStringLiteral("frmCalculations")) {}

    // The start page handed to the wizard's calcType.
    int16_t calctype = 0;
    // Set by "Edit Existing Rule": the cell to edit, its cube and the store path.
    CalculatedCellRef editRuleCell;
    CubeRef editRuleCube;
    QString selectedApp;

    QPointer<ui::Control> VmCalculationsCtrl1;

protected:
    void build() override;
    void Form_Activate() override;
    void Form_Unload(int16_t& Cancel) override;

private:
    void VmCalculationsCtrl1_wizardResult();
};

}  // namespace vt::dimedit
