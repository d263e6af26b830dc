#pragma once
// frmBriefingBook: the host form of the briefing book wizard (VmBriefBookWizardCtrl1). Loading it
// hands the wizard the store path; each activation starts it; the step text is the caption, and the
// step that shows the briefing book itself (3) makes the form larger and sizable, the other steps
// bring it back to its fixed size and frame; the result closes the form, and unloading it makes the
// wizard release the briefing book viewer.

#include "addin/wizard_host.h"

namespace vt::vtmain {

inline constexpr HostedTool kBriefingBookWizard{"VmBriefBookWizard.VmBriefBookWizardCtrl", "VtBBookWizard",
                                                "Briefing Book Wizard"};

class frmBriefingBook : public WizardHostForm {
public:
    explicit frmBriefingBook(ui::FormSet* set)
        : WizardHostForm(set, QStringLiteral("frmBriefingBook"), kBriefingBookWizard, "VmBriefBookWizardCtrl1") {}

    ui::Control* VmBriefBookWizardCtrl1() { return hostedControl(); }
    // Opens a saved briefing book in the wizard (its third step), late-bound.
    void loadBB(const QString& fileName) { callTool("loadBB", {fileName}); }
    bool isSizable() const { return isSizable_; }

protected:
    void build() override;
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
    void Form_Unload(int16_t& Cancel) override;

private:
    void VmBriefBookWizardCtrl1_stepDescription(const QString& description, int stepNumber);
    void VmBriefBookWizardCtrl1_wizardResult();
    void makeFormResizable(bool makeSizable);

    int32_t fixedStyle_ = 0;
    int32_t sizableStyle_ = 0;
    bool isSizable_ = false;
};

}  // namespace vt::vtmain
