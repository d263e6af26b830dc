#pragma once
// VmBriefBookWizardCtrl: the briefing book wizard. Three stacked panels `fraStep(1..3)` above the
// command strip `fraCommand` (Back, Next, Finish, Cancel, Help):
//
//   1 welcome          the welcome picture and "Skip this screen in the future" (the per-user
//                      switch "ShowBookWizardStep1", written at each click)
//   2 choose a cube    the cube selector, restricted to the application's own cubes
//   3 the book         the briefing book viewer, opened on the chosen cube's local cube file
//                      (Next) or on a saved book (loadBB)
//
// Next on step 2 checks that a cube was clicked and that its cube file "<store folder>/<cube>.cub"
// exists, reads the file's first catalog and its first cube through the store library, and points
// the viewer at them. Every book the user saves in the viewer gets a pointer item (type 6, named
// after the book file without its extension) in the store of the registry's application directory.
// Finish and Cancel close the viewer and raise wizardResult (True, False); the host then unloads.
//
// Every procedure runs under the library's error trap: a failure reports itself and unloads the
// host form.

#include "olap/k_types.h"
#include "runtime/collection.h"
#include "runtime/variant.h"
#include "ui/usercontrol.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace vt::ui {
class CheckBox;
class CommandButton;
class Frame;
class Label;
class Line;
class PictureBox;
}  // namespace vt::ui

namespace vt::bbookwizard {

class VmBriefBookWizardCtrl : public ui::UserControl {
    Q_OBJECT
    Q_CLASSINFO("ProgID", "VmBriefBookWizard.VmBriefBookWizardCtrl")
    Q_PROPERTY(vt::Variant stepDescriptions READ stepDescriptionsValue)
    Q_PROPERTY(short currentStep READ currentStep)
    Q_CLASSINFO("dispid 1", "loadBB")
    Q_CLASSINFO("dispid 2", "stepDescriptions")
    Q_CLASSINFO("dispid 3", "currentStep")
    Q_CLASSINFO("dispid 4", "ApplicationPath")
    Q_CLASSINFO("dispid 5", "setLabels")
    Q_CLASSINFO("dispid 6", "DoCancel")
    Q_CLASSINFO("dispid 7", "KillObjects")
    Q_CLASSINFO("dispid 8", "hotTipSet")
    Q_CLASSINFO("dispid 9", "hotTipEnd")
    Q_CLASSINFO("dispid 10", "begin")
    Q_CLASSINFO("event 1", "wizardResult")
    Q_CLASSINFO("event 2", "stepDescription")
public:
    using UserControl::UserControl;

    // ----- the host's interface -----
    Q_INVOKABLE void loadBB(const QString& FileName);
    // The three step descriptions in step order, in a new collection at every call.
    Collection stepDescriptions() const;
    Variant stepDescriptionsValue() const;  // late-bound: an array of the three texts (1 to 3)
    short currentStep() const { return currentStep_; }
    Q_INVOKABLE void ApplicationPath(const QString& aPath) { applicationPath_ = aPath; }
    Q_INVOKABLE void setLabels() {}
    Q_INVOKABLE void DoCancel();
    Q_INVOKABLE void KillObjects();
    // Accepted and ignored.
    Q_INVOKABLE void hotTipSet(short) {}
    Q_INVOKABLE void hotTipEnd(short) {}
    Q_INVOKABLE void begin();

    // ----- state the tests read -----
    const QString& applicationPath() const { return applicationPath_; }
    const QString& cubeFilePath() const { return cubeFilePath_; }
    const QString& catalogName() const { return catalogName_; }
    const QString& cubeName() const { return cubeName_; }
    // The panel in front (0 before the first step is shown).
    int shownStep() const;
    ui::Control* viewer() const { return KProClarity1; }
    ui::Control* cubeSelector() const { return VmCubeSelectorCtrl1; }

Q_SIGNALS:
    void wizardResult(bool result);
    void stepDescription(QString description, short stepNumber);

protected:
    void build() override;
    void UserControl_Initialize() override;
    void UserControl_Resize() override;
    void UserControl_Terminate() override;

private:
    // ----- layout (bbook_layout.cpp)
    void buildWelcome();
    void buildCubePage();
    void buildBookPage();
    void buildCommandStrip();

    // ----- steps (vm_brief_book_wizard_ctrl.cpp)
    bool SkipFirstPage();
    void setStep(int stepNumber);
    void initializeStep(int stepNumber);
    void chkSkip_Click();
    void butNext_Click();
    void butBack_Click();
    void butCancel_Click();
    void butFinish_Click();
    void butHelp_Click(int Index);
    void lblProclarityWeb_Click();

    // ----- the viewer and the store (book_link.cpp)
    bool cubFileExists();
    void openChosenCube();
    void KProClarity1_OnBBSaved(const Variant& Book, const QString& FileName);

    ui::Ctl<ui::Frame> fraCommand{this, "fraCommand"};
    ui::Ctl<ui::CommandButton> butBack{this, "butBack"};
    ui::Ctl<ui::CommandButton> butNext{this, "butNext"};
    ui::Ctl<ui::CommandButton> butFinish{this, "butFinish"};
    ui::Ctl<ui::CommandButton> butCancel{this, "butCancel"};
    ui::CtlArray<ui::CommandButton> butHelp{this, "butHelp"};
    ui::CtlArray<ui::Line> linebottom{this, "linebottom"};
    ui::CtlArray<ui::PictureBox> fraStep{this, "fraStep"};
    ui::Ctl<ui::CheckBox> chkSkip{this, "chkSkip"};
    ui::Ctl<ui::Label> lblProclarityWeb{this, "lblProclarityWeb"};
    ui::CtlArray<ui::PictureBox> banner{this, "banner"};
    ui::CtlArray<ui::Line> Line3{this, "Line3"};
    ui::CtlArray<ui::Line> Line4{this, "Line4"};
    ui::Ctl<ui::PictureBox> Picture1{this, "Picture1"};
    QPointer<ui::Control> VmCubeSelectorCtrl1;
    QPointer<ui::Control> KProClarity1;

    int currentStep_ = 1;
    int frontStep_ = 0;
    QString applicationPath_;
    bool skipWelcome_ = false;
    std::array<QString, 3> descriptions_;
    // The last cube check's results.
    QString cubeFilePath_, catalogName_, cubeName_;
};

}  // namespace vt::bbookwizard
