#pragma once
// VmDataEntryCtrl: the data entry wizard. Seven stacked pages `fraStep(1..7)` above the command
// strip (Back, Next, Finish, Cancel, Help):
//
//   1 welcome          "Skip this screen in the future" (the per-user switch
//                      ShowDataEntryWizardStep1, written at each click)
//   2 cube             a cube of the application store (tab 0) or of an OLAP server (tab 3);
//                      Next loads a store cube, builds its local cube file when it is missing and
//                      refuses a cube file another process holds open (cube_step.cpp)
//   3 layout           the dimensions over rows, columns and background, by drag and drop and the
//                      up and down buttons; Next builds rowDims, colDims, sliceDims and, for a
//                      server cube, the query command (layout_step.cpp)
//   4, 5 (6) members   the members of each row and column dimension: the dimension editor for a
//                      store cube, the vendor's member tree on the command's axis for a server
//                      cube (member_steps.cpp). Step 6 (background) is never shown: Next on 5
//                      goes to 7 and Back on 7 to 5.
//   7 sheet options    start cell and formatting; Finish runs every remaining check and then
//                      writes the data entry workbook (generation.cpp, details_sheet.cpp)
//
// Events: stepDescription (caption, step) at every step change; startDataEntry before the
// workbook is created; wizardResult False on Cancel, True once the workbook is complete.
//
// Every procedure runs under the library's error trap (module VmDataEntryCtrl).

#include "model/cube.h"
#include "model/member.h"
#include "olap/k_command.h"
#include "olap/k_connection.h"
#include "olap/k_session.h"
#include "runtime/collection.h"
#include "runtime/variant.h"
#include "sheet/fwd.h"
#include "ui/usercontrol.h"

#include <QPointer>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace vt::ui {
class CheckBox;
class ComboBox;
class CommandButton;
class Frame;
class Label;
class ListBox;
class ListItem;
class ListView;
class PictureBox;
class TabbedDialog;
class TextBox;
class UpDown;
}  // namespace vt::ui

namespace vt::dataentry {

struct EntrySheets;

// A chosen member: a member of the cube model (store cube) or of the OLAP store library (server
// cube).
struct ChosenMember {
    MemberRef model;
    olap::KMemberRef server;
    QString caption() const;
    // The model member's name; a server member's unique name.
    QString name() const;
};

// One dimension of an area: its name as the layout lists show it and the members chosen for it.
struct DimChoice {
    QString name;
    std::vector<ChosenMember> members;
};
using DimChoices = std::vector<DimChoice>;

// The flags all wizards of the library share.
struct SharedFlags {
    bool serverCube = false;
    bool debugOn = false;
    bool showStepPages = true;
};
SharedFlags& sharedFlags();

class VmDataEntryCtrl : public ui::UserControl {
    Q_OBJECT
    Q_CLASSINFO("ProgID", "VmDataEntry.VmDataEntryCtrl")
    Q_PROPERTY(vt::Variant theXLApp READ theXLAppValue WRITE setTheXLApp)
    Q_PROPERTY(short currentStep READ currentStep)
    Q_PROPERTY(vt::Variant stepDescriptions READ stepDescriptionsValue)
    Q_PROPERTY(QString selectedApp READ selectedApp WRITE setSelectedApp)
    Q_PROPERTY(short hotTipSet READ zero WRITE setHotTipSet)
    Q_PROPERTY(short hotTipEnd READ zero WRITE setHotTipEnd)
    Q_CLASSINFO("event 1", "wizardResult")
    Q_CLASSINFO("event 2", "stepDescription")
    Q_CLASSINFO("event 3", "startDataEntry")
public:
    using UserControl::UserControl;

    // ----- the host's interface -----
    Variant theXLAppValue() const;
    void setTheXLApp(const Variant& app);
    Q_INVOKABLE void begin();
    short currentStep() const { return static_cast<short>(currentStep_); }
    // The seven step titles in step order, in a new collection at every call.
    Collection stepDescriptions() const;
    Variant stepDescriptionsValue() const;  // late-bound: an array of the seven texts (1 to 7)
    QString selectedApp() const { return selectedApp_; }
    void setSelectedApp(const QString& app) { selectedApp_ = app; }
    using ui::UserControl::move;
    Q_INVOKABLE void mouseNormal();
    Q_INVOKABLE void mouseWait();
    short zero() const { return 0; }
    void setHotTipSet(short) {}
    void setHotTipEnd(short) {}

    // ----- state the tests read -----
    const sheet::ApplicationRef& xlApp() const { return theXLApp_; }
    int shownStep() const { return frontStep_; }
    const CubeRef& cube() const { return theCube_; }
    const olap::KConnectionRef& connection() const { return theConnection_; }
    const olap::KSessionRef& session() const { return theSession_; }
    const olap::KCommandRef& command() const { return theCommand_; }
    const std::optional<DimChoices>& rowDims() const { return rowDims_; }
    const std::optional<DimChoices>& colDims() const { return colDims_; }
    const std::optional<DimChoices>& sliceDims() const { return sliceDims_; }
    bool stayOnStep() const { return stayOnStep_; }
    // The member chooser of a member step (4, 5, 6): the dimension editor of a store cube, the
    // member tree of a server cube (nothing when its library is not installed).
    ui::Control* dimensionEditor(int step) const;
    ui::Control* memberTree(int step) const;
    ui::Control* storeList() const { return VmStoreLoadCtrl1; }
    // Runs the generation as Finish does after its checks (for tests of the workbook itself).
    bool generate() { return createDataEntrySheet(); }

Q_SIGNALS:
    void wizardResult(bool result);
    void stepDescription(QString description, short stepNumber);
    void startDataEntry();

protected:
    void build() override;
    void UserControl_Initialize() override;
    void UserControl_Terminate() override;

private:
    // ----- layout (data_entry_layout.cpp)
    void buildWelcome();
    void buildCubePage();
    void buildLayoutPage();
    void buildMemberPage(int step);
    void buildOptionsPage();
    void buildCommandStrip();
    void banner(int step, const QString& title, const QString& text);

    // ----- frame and navigation (vm_data_entry_ctrl.cpp)
    void setStep(int stepNumber);
    void initializeStep(int stepNumber);
    bool okToMoveOn() const { return currentStep_ < kPages; }
    bool okToMoveBack() const { return currentStep_ >= 2; }
    void updateButtons();
    void setupStep1();
    void postProcessStep1();
    void chkSkip_Click();
    void butNext_Click();
    void butBack_Click();
    void butFinish_Click();
    void butCancel_Click();
    void butHelp_Click(int Index);

    // ----- cube step (cube_step.cpp)
    void setupStep2();
    void postProcessStep2();
    void postProcessServerCube();
    void postProcessStoreCube();
    bool buildLocalCube(const QString& cubPath, const QString& mdbPath, int32_t options);
    void tabCube_Click(int16_t PreviousTab);
    void VmStoreLoadCtrl1_itemClicked(const QString& theItem);
    void butConnect_Click();
    void cmbCatalog_Click();
    void cmbCatalog_Change();
    void cmbServer_LostFocus();
    bool checkIfCubeIsOpen(const QString& app, const QString& cubeName);
    QString applicationDirectory() const;

    // ----- layout step (layout_step.cpp)
    void setupStep3();
    void postProcessStep3();
    // theCommand_ anew on theSession_, every dimension on the background axis.
    void newBackgroundCommand();
    void insert(ui::ListView* theList, const QString& theDim);
    void move(ui::ListView* theList, bool moveUp);
    void listMouseDown(ui::ListView* list, int source, float x, float y);
    void listDragOver(ui::ListView* list, float x, float y);
    void listDragDrop(ui::ListView* list, int target, float x, float y);
    ui::ListView* layoutList(int source);
    void setupStep7();
    void chkMerge_Click();
    void butSelectStart_Click();

    // ----- member steps (member_steps.cpp)
    void setupMemberStep(int step);
    void memberList_Click(int step);
    void postProcessMemberStep(int step);
    int getDimensionNumber(const olap::KAxisRef& anAxis, const QString& dimName);

    // ----- the workbook (details_sheet.cpp, generation.cpp)
    void saveDataEntryDetails(const sheet::WorkbookRef& dataEntryBook);
    bool createDataEntrySheet();
    bool selectionFits();
    bool openLayoutSession();
    void prepareLayoutQuery();
    void writeGrid(const EntrySheets& sheets);
    void saveLayoutQuery(const sheet::WorksheetRef& details);

    static constexpr int kPages = 7;

    // Pages and command strip.
    ui::CtlArray<ui::PictureBox> fraStep{this, "fraStep"};
    ui::Ctl<ui::Frame> fraCommand{this, "fraCommand"};
    ui::Ctl<ui::CommandButton> butBack{this, "butBack"};
    ui::Ctl<ui::CommandButton> butNext{this, "butNext"};
    ui::Ctl<ui::CommandButton> butFinish{this, "butFinish"};
    ui::Ctl<ui::CommandButton> butCancel{this, "butCancel"};
    ui::CtlArray<ui::CommandButton> butHelp{this, "butHelp"};
    ui::Ctl<ui::CheckBox> chkSkip{this, "chkSkip"};
    // Page 2.
    ui::Ctl<ui::TabbedDialog> tabCube{this, "tabCube"};
    QPointer<ui::Control> VmStoreLoadCtrl1;
    ui::Ctl<ui::Label> lblCubeDesc{this, "lblCubeDesc"};
    ui::Ctl<ui::ComboBox> cmbServer{this, "cmbServer"};
    ui::Ctl<ui::CommandButton> butConnect{this, "butConnect"};
    ui::Ctl<ui::ComboBox> cmbProvider{this, "cmbProvider"};
    ui::Ctl<ui::ComboBox> cmbCatalog{this, "cmbCatalog"};
    ui::Ctl<ui::ComboBox> cmbCube{this, "cmbCube"};
    // Page 3.
    ui::Ctl<ui::ListView> lstRows{this, "lstRows"};
    ui::Ctl<ui::ListView> lstCols{this, "lstCols"};
    ui::Ctl<ui::ListView> lstSlice{this, "lstSlice"};
    ui::Ctl<ui::CommandButton> butRowUp{this, "butRowUp"};
    ui::Ctl<ui::CommandButton> butRowDown{this, "butRowDown"};
    ui::Ctl<ui::CommandButton> butColUp{this, "butColUp"};
    ui::Ctl<ui::CommandButton> butColDown{this, "butColDown"};
    ui::Ctl<ui::CommandButton> butSliceUp{this, "butSliceUp"};
    ui::Ctl<ui::CommandButton> butSliceDown{this, "butSliceDown"};
    // Pages 4, 5, 6 (index 0 rows, 1 columns, 2 background).
    ui::Ctl<ui::ListBox> lstRowDims{this, "lstRowDims"};
    ui::Ctl<ui::ListBox> lstColDims{this, "lstColDims"};
    ui::Ctl<ui::ListBox> lstSliceDims{this, "lstSliceDims"};
    ui::Ctl<ui::Frame> fraRowLocal{this, "fraRowLocal"};
    ui::Ctl<ui::Frame> fraColLocal{this, "fraColLocal"};
    ui::Ctl<ui::Frame> fraSliceLocal{this, "fraSliceLocal"};
    ui::Ctl<ui::Frame> fraRowServer{this, "fraRowServer"};
    ui::Ctl<ui::Frame> fraColServer{this, "fraColServer"};
    ui::Ctl<ui::Frame> fraSliceServer{this, "fraSliceServer"};
    std::array<QPointer<ui::Control>, 3> dimEditors_;  // VmDimEditRows, VmDimEditCols, VmDimEditSlice
    std::array<QPointer<ui::Control>, 3> dimTrees_;    // dimRows, dimCols, dimSlice
    // Page 7.
    ui::Ctl<ui::Label> txtRow{this, "txtRow"};
    ui::Ctl<ui::Label> txtCol{this, "txtCol"};
    ui::Ctl<ui::UpDown> UpDown1{this, "UpDown1"};
    ui::Ctl<ui::UpDown> UpDown2{this, "UpDown2"};
    ui::Ctl<ui::CommandButton> butSelectStart{this, "butSelectStart"};
    ui::Ctl<ui::CheckBox> chkMerge{this, "chkMerge"};
    ui::Ctl<ui::CheckBox> chkRemoveDuplicates{this, "chkRemoveDuplicates"};
    ui::Ctl<ui::TextBox> edtNulls{this, "edtNulls"};
    ui::Ctl<ui::CheckBox> chkComments{this, "chkComments"};
    ui::Ctl<ui::CheckBox> chkHighlightCalcs{this, "chkHighlightCalcs"};
    ui::Ctl<ui::CheckBox> chkHighlightParents{this, "chkHighlightParents"};

    // State.
    sheet::ApplicationRef theXLApp_;
    int currentStep_ = 1;
    int frontStep_ = 0;
    std::array<QString, 8> stepCaptions_;
    std::array<QString, 8> stepTitles_;
    QString selectedApp_;
    CubeRef theCube_;
    olap::KConnectionRef theConnection_;
    olap::KSessionRef theSession_;
    olap::KCommandRef theCommand_;
    std::optional<DimChoices> rowDims_, colDims_, sliceDims_;
    bool stayOnStep_ = false;
    bool finishReached_ = false;
    bool inFinish_ = false;
    QString dragDimension_;
    int dragSource_ = 0;
};

}  // namespace vt::dataentry
