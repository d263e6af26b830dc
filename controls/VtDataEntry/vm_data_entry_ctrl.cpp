// The wizard's frame: creation, the host's interface, the step table, Next, Back, Finish, Cancel,
// the welcome switch and help.

#include "controls/VtDataEntry/vm_data_entry_ctrl.h"

#include "common/excel_app.h"
#include "common/registry.h"
#include "common/wait_cursor.h"
#include "controls/VtDataEntry/data_entry_private.h"
#include "controls/VtHelp/wizard_help.h"
#include "sheet/application.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/windows.h"

namespace vt::dataentry {

using namespace vt::ui;

// One set of flags serves the whole library and outlives a single control, so a value left by one
// wizard is still there when the next is created.
SharedFlags& sharedFlags() { return deliverable().singleton<SharedFlags>(); }

// The model member wins when both references are set; with neither set the caption is empty.
QString ChosenMember::caption() const {
    if (model) return model->caption();
    return server ? server->caption() : QString();
}

QString ChosenMember::name() const {
    if (model) return model->name();
    return server ? server->uniqueName() : QString();
}

// ----- the host's interface -----

Variant VmDataEntryCtrl::theXLAppValue() const { return theXLApp_ ? Variant(theXLApp_) : Variant::nothing(); }

// The library keeps its own reference to the application, and it must change together with this
// one. A value that is not an object clears both.
void VmDataEntryCtrl::setTheXLApp(const Variant& app) {
    trap(site(this), "Public Property Set theXLApp(anApp As Excel.Application)", [&] {
        theXLApp_ = app.isObject() ? app.objectAs<sheet::Application>() : nullptr;
        if (theXLApp_)
            common::setExcelApp(deliverable(), theXLApp_);
        else
            common::releaseExcelApp(deliverable());
    });
}

// Initialize has already run setStep once. Running it again prepares the current page anew and
// repeats stepDescription, so a host that connected after creation still gets the first event.
void VmDataEntryCtrl::begin() {
    trap(site(this), "Public Sub begin()", [&] { setStep(currentStep_); });
}

Collection VmDataEntryCtrl::stepDescriptions() const {
    Collection c;
    for (int i = 1; i <= kPages; ++i) c.add(Variant(stepTitles_[i]));
    return c;
}

Variant VmDataEntryCtrl::stepDescriptionsValue() const {
    // The array runs from 1 to 7, so a step number is also the index of its title.
    VariantArray a(1, kPages);
    for (int i = 1; i <= kPages; ++i) a.at(i) = Variant(stepTitles_[i]);
    return Variant(std::move(a));
}

void VmDataEntryCtrl::mouseNormal() {
    trap(site(this), "Public Sub mouseNormal()", [&] { common::mouseNormal(deliverable()); });
}

void VmDataEntryCtrl::mouseWait() {
    trap(site(this), "Public Sub mouseWait()", [&] { common::mouseWait(deliverable()); });
}

// Steps 4, 5 and 6 map to slots 0, 1 and 2. Any other step gives null, and so does a slot whose
// control was not created or has been destroyed.
ui::Control* VmDataEntryCtrl::dimensionEditor(int step) const { return step >= 4 && step <= 6 ? dimEditors_[step - 4].data() : nullptr; }
ui::Control* VmDataEntryCtrl::memberTree(int step) const { return step >= 4 && step <= 6 ? dimTrees_[step - 4].data() : nullptr; }

// ----- creation -----

void VmDataEntryCtrl::UserControl_Initialize() {
    trap(site(this), "Private Sub UserControl_Initialize()", [&] {
        // Slot 0 is a filler, so the tables can be indexed by step number. The captions count from
        // the cube page: step 5 reads "Step 4 of 6".
        stepCaptions_ = {QString(),
                         QStringLiteral("Data Entry Wizard"),
                         QStringLiteral("Data Entry Wizard (Step 1 of 6)"),
                         QStringLiteral("Data Entry Wizard (Step 2 of 6)"),
                         QStringLiteral("Data Entry Wizard (Step 3 of 6)"),
                         QStringLiteral("Data Entry Wizard (Step 4 of 6)"),
                         QStringLiteral("Data Entry Wizard (Step 5 of 6)"),
                         QStringLiteral("Data Entry Wizard (Step 6 of 6)")};
        stepTitles_ = {QString(),
                       QStringLiteral("Welcome"),
                       QStringLiteral("Select A Cube"),
                       QStringLiteral("Select Data Entry Sheet Layout"),
                       QStringLiteral("Select Row Members"),
                       QStringLiteral("Select Column Members"),
                       QStringLiteral("Select Background Members"),
                       QStringLiteral("Create Data Entry Sheet")};
        // Set before the first setStep, which brings a page to the front only while this flag is
        // on.
        sharedFlags().showStepPages = true;
        for (int i = 1; i <= kPages; ++i) {
            // All pages share one place, so the stacking order alone decides which of them the
            // user sees.
            fraStep(i)->move(0, 0, fraStep(i)->width(), fraStep(i)->height());
            fraStep(i)->setBorderStyle(0);
        }
        Variant show;
        // The default is "True", so a user with no stored value starts on the welcome page.
        common::fReadValue(QStringLiteral("HKCU"), kDefaultsKey, kShowWelcomeValue, QStringLiteral("S"),
                           Variant(QStringLiteral("True")), show);
        // Setting the box raises its Click, which writes back the value just read.
        if (show.toString() == QStringLiteral("True")) {
            chkSkip->setValue(0);
            currentStep_ = 1;
            setStep(1);
        } else {
            chkSkip->setValue(1);
            currentStep_ = 2;
            setStep(2);
        }
        // Cleared first because the flag is shared. It is set again only when the read returns 0
        // and the value is numeric and equal to 1; text or a 2 leaves it off.
        sharedFlags().debugOn = false;
        Variant debug;
        if (common::fReadValue(QStringLiteral("HKCU"), kPreferencesKey, QStringLiteral("debug"), QStringLiteral("D"),
                               Variant(int32_t(0)), debug) == 0 &&
            debug.isNumeric() && debug.toDouble() == 1)
            sharedFlags().debugOn = true;
        updateButtons();
        // The connection is made last. When the wizard opens on step 2, setupStep2 has therefore
        // already run once with theConnection_ empty and must cope with that.
        theConnection_ = std::make_shared<olap::KConnection>();
    });
}

void VmDataEntryCtrl::UserControl_Terminate() {
    trap(site(this), "Private Sub UserControl_Terminate()", [&] {
        // Released from the dependent end: the command is built on the session, and the session
        // belongs to the connection.
        theCommand_.reset();
        theSession_.reset();
        theConnection_.reset();
    });
}

// ----- steps -----

void VmDataEntryCtrl::setStep(int stepNumber) {
    trap(site(this), "Private Sub setStep(stepNumber As Integer)", [&] {
        // The page setup and the caption follow currentStep_, while the page raised and the number
        // in the event follow the argument. Callers therefore set currentStep_ to the new step
        // before they call.
        initializeStep(currentStep_);
        // While Finish runs the flag is off: the step is still prepared and the host still gets
        // its event, but the visible page and frontStep_ stay as they were.
        if (sharedFlags().showStepPages) {
            fraStep(stepNumber)->zOrder(0);
            frontStep_ = stepNumber;
        }
        Q_EMIT stepDescription(stepCaptions_[currentStep_], static_cast<short>(stepNumber));
    });
}

// Runs at each arrival on a step, by Back as well as by Next, so a setup method must expect to
// find a page that was filled before.
void VmDataEntryCtrl::initializeStep(int stepNumber) {
    trap(site(this), "Private Sub initializeStep(stepNumber As Integer)", [&] {
        switch (stepNumber) {
        case 1: setupStep1(); break;
        case 2: setupStep2(); break;
        case 3: setupStep3(); break;
        case 4: case 5: case 6: setupMemberStep(stepNumber); break;
        case 7: setupStep7(); break;
        default: break;
        }
    });
}

// Back is enabled from step 2 on and Next up to step 6. Finish is not handled here; setupStep1
// switches it off.
void VmDataEntryCtrl::updateButtons() {
    butNext->setEnabled(okToMoveOn());
    butBack->setEnabled(okToMoveBack());
}

void VmDataEntryCtrl::setupStep1() {
    trap(site(this), "Private Sub setupStep1()", [&] { butFinish->setEnabled(false); });
}

void VmDataEntryCtrl::postProcessStep1() {
    trap(site(this), "Private Sub postProcessStep1()", [&] { stayOnStep_ = false; });
}

// The box says skip while the stored value says show, hence the reversal: ticked (1) writes
// "False".
void VmDataEntryCtrl::chkSkip_Click() {
    trap(site(this), "Private Sub chkSkip_Click()", [&] {
        common::fWriteValue(QStringLiteral("HKCU"), kDefaultsKey, kShowWelcomeValue, QStringLiteral("S"),
                            Variant(chkSkip->value() == 1 ? QStringLiteral("False") : QStringLiteral("True")));
    });
}

void VmDataEntryCtrl::butNext_Click() {
    trap(site(this), "Private Sub butNext_Click()", [&] {
        mouseWait();
        // Finish drives this same handler and has turned page changes off, so only a click by the
        // user may turn them on again.
        if (!inFinish_) sharedFlags().showStepPages = true;
        // Reset before the checks, so a refusal from an earlier click cannot hold the wizard back.
        // A check that fails sets it again.
        stayOnStep_ = false;
        switch (currentStep_) {
        case 1: postProcessStep1(); break;
        case 2: postProcessStep2(); break;
        case 3: postProcessStep3(); break;
        case 4: case 5: case 6: postProcessMemberStep(currentStep_); break;
        // The last page has no check and no successor. Reaching it here is how butFinish_Click
        // learns that the earlier steps have passed.
        case 7: finishReached_ = true; break;
        default: break;
        }
        if (!stayOnStep_) {
            // Step 6 is left out. On step 7 neither branch applies, so a further call leaves the
            // step as it is.
            if (currentStep_ == 5) {
                currentStep_ = 7;
                setStep(7);
            } else if (currentStep_ < kPages) {
                ++currentStep_;
                setStep(currentStep_);
            }
        }
        updateButtons();
        mouseNormal();
    });
}

// Going back runs no check and takes nothing over from the page being left; that happens only in
// Next.
void VmDataEntryCtrl::butBack_Click() {
    trap(site(this), "Private Sub butBack_Click()", [&] {
        mouseWait();
        sharedFlags().showStepPages = true;
        currentStep_ = currentStep_ == 7 ? 5 : currentStep_ - 1;
        setStep(currentStep_);
        // Another server or cube may be chosen on this page, so the session and command of the old
        // one are dropped and a fresh connection is made. A store cube keeps what it has.
        if (currentStep_ == 2 && sharedFlags().serverCube) {
            theCommand_.reset();
            theSession_.reset();
            theConnection_ = std::make_shared<olap::KConnection>();
        }
        updateButtons();
        mouseNormal();
    });
}

void VmDataEntryCtrl::butFinish_Click() {
    trap(site(this), "Private Sub butFinish_Click()", [&] {
        inFinish_ = true;
        sharedFlags().showStepPages = false;
        finishReached_ = false;
        LockWindowUpdate(hWnd());
        // The window is unfrozen and the flags put back on every way out.
        struct Unfreeze {
            VmDataEntryCtrl* self;
            ~Unfreeze() {
                LockWindowUpdate(0);
                self->inFinish_ = false;
                sharedFlags().showStepPages = true;
            }
        } unfreeze{this};
        // The counter only limits the number of calls; butNext_Click moves the step. From step 3
        // there are five calls: 3 to 4, 4 to 5, 5 to 7, then two on step 7, where the first sets
        // finishReached_ and the second sets it again.
        for (int counter = currentStep_; counter <= kPages; ++counter) {
            butNext_Click();
            if (stayOnStep_) break;
        }
        if (stayOnStep_) {
            // The page of the step that refused comes to the front with its message.
            fraStep(currentStep_)->zOrder(0);
            frontStep_ = currentStep_;
        }
        // Leaves when a step refused, so no workbook is started; the destructor above still
        // unfreezes the window.
        if (!finishReached_) return;
        if (!createDataEntrySheet()) {
            currentStep_ = 3;
            // The destructor would turn this on only at the end, too late for setStep below, which
            // needs it to bring the layout page forward.
            sharedFlags().showStepPages = true;
            if (!stayOnStep_) setStep(3);
            updateButtons();
            mouseNormal();
        }
    });
}

void VmDataEntryCtrl::butCancel_Click() {
    trap(site(this), "Private Sub butCancel_Click()", [&] {
        // The references go before the event, so the host's handler already finds the wizard
        // without a connection.
        theCommand_.reset();
        theSession_.reset();
        theConnection_.reset();
        Q_EMIT wizardResult(false);
    });
}

void VmDataEntryCtrl::butHelp_Click(int Index) {
    // The index is not used. The help window is given the control itself and can read the current
    // step from it.
    trap(site(this), "Private Sub butHelp_Click(Index As Integer)", [&] { help::showWizardHelp(deliverable(), this); });
}

}  // namespace vt::dataentry
