/*
 * Moves a three-panel wizard forward and back in answer to button clicks and calls from its host.
 * currentStep_ is the shared state: a move changes it first and then calls setStep, which prepares
 * the step, brings its panel forward, sets the buttons and raises stepDescription. Creation only
 * chooses the starting step; nothing is shown until begin or a saved book asks for it. Leaving the
 * cube step depends on the cube check and on opening the viewer, and both Finish and Cancel
 * release the viewer before they report a result.
 */
#include "controls/VtBBookWizard/vm_brief_book_wizard_ctrl.h"

#include "controls/VtBBookWizard/bbook_private.h"

#include "common/registry.h"
#include "controls/VtHelp/wizard_help.h"
#include "runtime/paths.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/desktop.h"
#include "ui/latebound.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace vt::bbookwizard {

using namespace vt::ui;

namespace {

constexpr const char* kStepCaption = "Briefing Book Wizard";
// Where the welcome page's product line leads.
constexpr const char* kVendorAddress = "http://www.proclarity.com";

}  // namespace

// ----- the host's interface -----

Collection VmBriefBookWizardCtrl::stepDescriptions() const {
    Collection c;
    for (const QString& d : descriptions_) c.add(Variant(d));
    return c;
}

Variant VmBriefBookWizardCtrl::stepDescriptionsValue() const {
    // Bounds 1 to 3, so descriptions_[0] lands at index 1 and the numbers match the steps.
    VariantArray a(1, 3);
    for (int i = 0; i < 3; ++i) a.at(i + 1) = Variant(descriptions_[i]);
    return Variant(std::move(a));
}

// Shows whichever step is current: 1 or 2 as the welcome switch decided, or 3 after loadBB. In the
// last case the step event is raised a second time.
void VmBriefBookWizardCtrl::begin() {
    trap(site(this), "Public Sub begin()", [&] { setStep(currentStep_); });
}

// Goes straight to the handler, so the host can cancel on step 3, where the button is disabled.
void VmBriefBookWizardCtrl::DoCancel() {
    trap(site(this), "Public Sub DoCancel()", [&] { butCancel_Click(); });
}

int VmBriefBookWizardCtrl::shownStep() const { return frontStep_; }

// ----- creation and layout -----

void VmBriefBookWizardCtrl::UserControl_Initialize() {
    trap(site(this), "Private Sub UserControl_Initialize()", [&] {
        descriptions_ = {QStringLiteral("Welcome to the briefing book wizard"), QStringLiteral("Select a cube"),
                         QStringLiteral("Viewing the briefing book")};
        setLabels();
        // All panels share the same corner and have no border, so the stacking order alone decides
        // which one is seen.
        for (int i : fraStep.indexes()) {
            fraStep(i)->move(0, 0, fraStep(i)->width(), fraStep(i)->height());
            fraStep(i)->setBorderStyle(0);
        }
        // Only the application's own cubes.
        lateCall(VmCubeSelectorCtrl1, QStringLiteral("localTab_NATitle"), {true});
        lateCall(VmCubeSelectorCtrl1, QStringLiteral("localTab_enabled"), {false});
        lateCall(VmCubeSelectorCtrl1, QStringLiteral("serverTab_NATitle"), {true});
        lateCall(VmCubeSelectorCtrl1, QStringLiteral("serverTab_enabled"), {false});
        skipWelcome_ = SkipFirstPage();
        chkSkip->setValue(skipWelcome_ ? 1 : 0);  // its Click writes back the value just read
        currentStep_ = skipWelcome_ ? 2 : 1;
    });
}

void VmBriefBookWizardCtrl::UserControl_Resize() {
    trap(site(this), "Private Sub UserControl_Resize()", [&] {
        const int w = width(), h = height();
        fraCommand->move(0, h - fraCommand->height(), w, fraCommand->height());
        banner(0)->setWidth(w);
        for (Line* l : {linebottom(0), linebottom(1), Line3(1), Line4(1)}) l->setX2(w);
        // The strip keeps its own height and the panels get the rest: with a height of 7000 and a
        // strip of 615, that is 6385.
        const int stepHeight = h - fraCommand->height();
        for (int i = 1; i <= 3; ++i) fraStep(i)->move(0, 0, w, stepHeight);
        KProClarity1->move(0, 0, w, stepHeight);
    });
}

// KillObjects has usually run already through Finish or Cancel, so it must bear being called
// again.
void VmBriefBookWizardCtrl::UserControl_Terminate() {
    trap(site(this), "Private Sub UserControl_Terminate()", [&] { KillObjects(); });
}

// ----- steps -----

bool VmBriefBookWizardCtrl::SkipFirstPage() {
    Variant show;
    common::fReadValue(QStringLiteral("HKCU"), QString::fromLatin1(kDefaultsKey), QString::fromLatin1(kShowWelcomeValue),
                       QStringLiteral("S"), Variant(QStringLiteral("True")), show);
    // The stored value says whether to show the page, so the answer is reversed: "False" means
    // skip. A missing value reads as "True" and the page is shown.
    return !show.toBool();
}

void VmBriefBookWizardCtrl::chkSkip_Click() {
    trap(site(this), "Private Sub chkSkip_Click()", [&] {
        const bool ticked = chkSkip->value() == 1;
        common::fWriteValue(QStringLiteral("HKCU"), QString::fromLatin1(kDefaultsKey), QString::fromLatin1(kShowWelcomeValue),
                            QStringLiteral("S"), Variant(ticked ? QStringLiteral("False") : QStringLiteral("True")));
        // currentStep_ is left alone, so ticking the box does not move the wizard that is open.
        skipWelcome_ = ticked;
    });
}

// Callers must update currentStep_ before the call and pass the same number: the panel and the
// event use the argument, while the preparation and the buttons use currentStep_.
void VmBriefBookWizardCtrl::setStep(int stepNumber) {
    trap(site(this), "Private Sub setStep(ByVal stepNumber As Byte)", [&] {
        initializeStep(currentStep_);
        fraStep(stepNumber)->zOrder(0);
        frontStep_ = stepNumber;
        // Step 1 allows Next and Cancel, step 2 Back, Next and Cancel, step 3 only Finish. Help is
        // not touched and stays as it was. These states also keep Next and Back within steps 1 to
        // 3.
        butNext->setEnabled(currentStep_ < 3);
        butBack->setEnabled(currentStep_ == 2);
        butFinish->setEnabled(currentStep_ == 3);
        butCancel->setEnabled(currentStep_ != 3);
        Q_EMIT stepDescription(QString::fromLatin1(kStepCaption), static_cast<short>(stepNumber));
    });
}

void VmBriefBookWizardCtrl::initializeStep(int stepNumber) {
    trap(site(this), "Private Sub initializeStep(ByVal stepNumber As Byte)", [&] {
        if (stepNumber != 2) return;
        // Assigned only when the path differs, so going Back and Next with the same store does not
        // set it again. A path given while step 2 is showing reaches the selector the next time
        // the step is entered.
        if (lateGet(VmCubeSelectorCtrl1, QStringLiteral("SelectedApp")).toString() != applicationPath_)
            lateLet(VmCubeSelectorCtrl1, QStringLiteral("SelectedApp"), Variant(applicationPath_));
    });
}

void VmBriefBookWizardCtrl::butNext_Click() {
    trap(site(this), "Private Sub butNext_Click()", [&] {
        // Holds back painting until the call with 0 below, so the change of panel appears in one
        // go.
        LockWindowUpdate(hWnd());
        Screen::setMousePointer(vbHourglass);
        bool advance = true;
        if (currentStep_ == 2) {
            // The selector offers a folder or file path when the store holds no cube: no cube was chosen.
            if (!isPlainFileName(lateGet(VmCubeSelectorCtrl1, QStringLiteral("cubeName")).toString())) {
                Msg(QStringLiteral("Error..."), QStringLiteral("No file has been selected"));
                advance = false;
            } else {
                advance = false;
                // A missing file is reported inside the check, so nothing more is shown here. The
                // viewer is opened before the step changes and is ready when its panel comes
                // forward.
                if (cubFileExists()) {
                    openChosenCube();
                    advance = true;
                }
            }
        }
        if (advance) {
            ++currentStep_;
            setStep(currentStep_);
        }
        Screen::setMousePointer(vbDefault);
        LockWindowUpdate(0);
    });
}

void VmBriefBookWizardCtrl::butBack_Click() {
    trap(site(this), "Private Sub butBack_Click()", [&] {
        --currentStep_;
        setStep(currentStep_);
    });
}

void VmBriefBookWizardCtrl::butCancel_Click() {
    trap(site(this), "Private Sub butCancel_Click()", [&] {
        // Closes the viewer before the event, because the host may unload the wizard in answer to
        // it.
        KillObjects();
        Q_EMIT wizardResult(false);
    });
}

void VmBriefBookWizardCtrl::butFinish_Click() {
    trap(site(this), "Private Sub butFinish_Click()", [&] {
        KillObjects();
        Q_EMIT wizardResult(true);
    });
}

// Neither Index nor the current step is passed on, so the same help opens from every step.
void VmBriefBookWizardCtrl::butHelp_Click(int Index) {
    trap(site(this), "Private Sub butHelp_Click(Index As Integer)", [&] { help::showWizardHelp(deliverable(), this); });
}

void VmBriefBookWizardCtrl::lblProclarityWeb_Click() {
    trap(site(this), "Private Sub lblProclarityWeb_Click()", [&] {
        ShellExecuteA(hWnd(), QStringLiteral("open"), QString::fromLatin1(kVendorAddress), QString(), QString(), 1);
    });
}

}  // namespace vt::bbookwizard
