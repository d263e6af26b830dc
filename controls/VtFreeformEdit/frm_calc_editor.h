#pragma once
// frmCalcEditor: the calculations wizard on a form of its own, modeless and topmost, for a new
// calculation rule of a member (editCell Nothing, selCalcMember and calcType set) or for editing
// a rule (editCell set). When the wizard ends, the editor that asked (theEditor) redraws its rule
// tree with the rule made selected; closing the window redraws it without selection.

#include "model/model_types.h"
#include "ui/form.h"

#include <QPointer>

namespace vt::freeform {

class VmFreeformEditCtrl;

class frmCalcEditor : public ui::Form {
public:
    explicit frmCalcEditor(ui::FormSet* set) : Form(set, QStringLiteral("frmCalcEditor")) {}

    int16_t calcType = 0;
    CalculatedCellRef editCell;
    MemberRef selCalcMember;
    CubeRef theCube;
    QPointer<VmFreeformEditCtrl> theEditor;
    QPointer<ui::Control> VmCalculationsCtrl1;

protected:
    void build() override;
    void Form_Activate() override;
    void Form_Unload(int16_t& Cancel) override;

private:
    void VmCalculationsCtrl1_wizardResult(bool result, const CalculatedCellRef& theCalculatedCell);
};

}  // namespace vt::freeform
