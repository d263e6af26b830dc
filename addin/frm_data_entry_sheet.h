#pragma once
// frmDataEntrySheet: the host form of the data entry wizard (VmDataEntryCtrl1). Each activation
// hands the wizard the store path and the spreadsheet of theDLL and starts it; the step text is the
// caption. While the wizard writes a new workbook the add-in ignores the spreadsheet's events; when
// the wizard reports a built workbook the form binds the data entry state to it and makes it live
// (Menus::createDataEntryMenu); any result closes the form.

#include "addin/wizard_host.h"

namespace vt::vtmain {

inline constexpr HostedTool kDataEntryWizard{"VmDataEntry.VmDataEntryCtrl", "VtDataEntry", "Data Entry Wizard"};

class frmDataEntrySheet : public WizardHostForm {
public:
    explicit frmDataEntrySheet(ui::FormSet* set)
        : WizardHostForm(set, QStringLiteral("frmDataEntrySheet"), kDataEntryWizard, "VmDataEntryCtrl1") {}

    ui::Control* VmDataEntryCtrl1() { return hostedControl(); }

protected:
    void build() override;
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(int16_t& Cancel) override;

private:
    void VmDataEntryCtrl1_startDataEntry();
    void VmDataEntryCtrl1_stepDescription(const QString& description);
    void VmDataEntryCtrl1_wizardResult(bool result);
};

}  // namespace vt::vtmain
