#pragma once
// frmDataLoadingProfile: the host form of the data load wizard (VmDataImportCtrl1). Each activation
// hands the wizard the store path and the spreadsheet and starts it; the wizard's step text is the
// caption; its result marks the application changed and closes the form; its minimise and restore
// requests move the form off the screen and back; closing the window by its close box cancels the
// wizard first.

#include "addin/wizard_host.h"

namespace vt::vtmain {

inline constexpr HostedTool kDataLoadWizard{"VmDataImport.VmDataImportCtrl", "VtDataImport", "Data Load Wizard"};

class frmDataLoadingProfile : public WizardHostForm {
public:
    explicit frmDataLoadingProfile(ui::FormSet* set)
        : WizardHostForm(set, QStringLiteral("frmDataLoadingProfile"), kDataLoadWizard, "VmDataImportCtrl1") {}

    // The hosted VmDataImportCtrl1 (touching it loads the form).
    ui::Control* VmDataImportCtrl1() { return hostedControl(); }

protected:
    void build() override;
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) override;

private:
    void VmDataImportCtrl1_stepDescription(const QString& description);
    void VmDataImportCtrl1_wizardResult();
    void VmDataImportCtrl1_FormMinimize();
    void VmDataImportCtrl1_RestoreForm();
};

}  // namespace vt::vtmain
