#pragma once
// frmVelmoraModel: the host form of the cube model wizard (VmExcelCubeCtrl1, outside the system's
// libraries). Loading the form hands the wizard the store path and the spreadsheet of theDLL and
// starts it, so theDLL is set before a command first touches the control; the New and Open Cube
// commands then set the control's further members. The step text is the caption; the result marks
// the application changed and closes the form; minimise and restore requests move it off the
// screen and back. Activation never restarts the wizard. When the user closes the window, or the
// program ends, the wizard is asked first (queryClose): it may keep the window open.

#include "addin/wizard_host.h"

namespace vt::vtmain {

inline constexpr HostedTool kCubeWizard{"VmExcelCube.VmExcelCubeCtrl", "VtExcelCube", "Cube Wizard"};

class frmVelmoraModel : public WizardHostForm {
public:
    explicit frmVelmoraModel(ui::FormSet* set)
        : WizardHostForm(set, QStringLiteral("frmVelmoraModel"), kCubeWizard, "VmExcelCubeCtrl1") {}

    // The hosted VmExcelCubeCtrl1; touching it loads the form (and so starts the wizard).
    ui::Control* VmExcelCubeCtrl1() { return hostedControl(); }
    // A property of the hosted control, set late-bound (error 91 when the library is missing).
    void setToolProperty(const char* property, const Variant& value) { letTool(property, value); }

protected:
    void build() override;
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) override;

private:
    void VmExcelCubeCtrl1_stepDescription(const QString& description);
    void VmExcelCubeCtrl1_wizardResult();
    void VmExcelCubeCtrl1_minimizeForm();
    void VmExcelCubeCtrl1_restoreForm();
};

}  // namespace vt::vtmain
