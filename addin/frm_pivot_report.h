#pragma once
// frmPivotReport: the host form of the pivot table wizard (VmPivotWizardCtrl1). Each activation
// hands the wizard the store path and the spreadsheet of theDLL and starts it; the step text is the
// caption; the result closes the form.

#include "addin/wizard_host.h"

namespace vt::vtmain {

inline constexpr HostedTool kPivotTableWizard{"VmPivotWizard.VmPivotWizardCtrl", "VtPivotWizard", "Pivot Table Wizard"};

class frmPivotReport : public WizardHostForm {
public:
    explicit frmPivotReport(ui::FormSet* set)
        : WizardHostForm(set, QStringLiteral("frmPivotReport"), kPivotTableWizard, "VmPivotWizardCtrl1") {}

    ui::Control* VmPivotWizardCtrl1() { return hostedControl(); }

protected:
    void build() override;
    void Form_Load() override;
    void Form_Activate() override;

private:
    void VmPivotWizardCtrl1_wizardStep(const QString& stepDescription);
    void VmPivotWizardCtrl1_PivotResult();
};

}  // namespace vt::vtmain
