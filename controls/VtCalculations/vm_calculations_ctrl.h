#pragma once
// VmCalculationsCtrl: the calculations wizard. One page per kind of calculation, stacked panels
// `fraStep(1..14)` with the button bar Back, Next, Finish, Cancel and Help below them. A host sets
// the cube and the member a new cell belongs to, then `calcType` (the page: eCalcOptions + 1),
// whose set-up runs at once; or the cube and then `editCell`, which opens the custom formula page
// on that cell. Finish runs the page's finishing routine, which checks the choices, builds the MDX
// texts (calc_formulas.h), makes the CalculatedCell and adds it to the cube, then raises
// wizardResult(True, cell); Cancel raises wizardResult(False, Nothing).
//
// Pages: 1 welcome, 2 growth, 3 time series, 4 ratio, 5 difference, 6 percent of difference,
// 7 percent of markup, 8 custom formula (also the editor of any existing cell), 9 balance,
// 10 variance, 11 movement, 12 allocations (title only), 13 subcube of the cell page 8 made or
// edits (Next from page 8, Back returns), 14 condition (layout only, never shown).
//
// What the wizard guarantees:
// - a new cell's name is not empty, holds no control character, and no other cell of the cube
//   has it, letter case ignored; marks and brackets ("Margin %", "Gross (EUR)", "Net [2]") are
//   ordinary, as the cube's statements bracket every name; the default name is the member's name
//   with the smallest free number (Sales1, Sales2, ...);
// - Finish refuses, with a message titled "Error", while a choice the formula needs is missing
//   (no time dimension, no hierarchy or level, no measure, an empty lowest level, a subcube of
//   "All Members" only) and the page stays as it is;
// - a formula typed by the user that the provider cannot read (olap/mdx.h) is stored only after
//   the user, told the position where reading stopped, chose to keep it; a member set the
//   provider cannot read is refused with that position, and nothing is stored;
// - Finish reports exactly the cell made or edited; going back from the subcube page and on again
//   updates the cell made before; Cancel removes a cell this run added that was not reported.
//
// Every procedure runs under the library's error trap: a failure reports itself and unloads the
// host form.

#include "model/model_types.h"
#include "runtime/variant.h"
#include "ui/usercontrol.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace vt::ui {
class CheckBox;
class ComboBox;
class CommandButton;
class Frame;
class ImageList;
class Label;
class ListView;
class ListItem;
class Node;
class OptionButton;
class PictureBox;
class TextBox;
class TreeView;
class UpDown;
}  // namespace vt::ui

namespace vt::calculations {


class VmCalculationsCtrl : public ui::UserControl {
    Q_OBJECT
    Q_CLASSINFO("ProgID", "VmCalculations.VmCalculationsCtrl")
    Q_PROPERTY(QString selectedApp READ selectedApp WRITE setSelectedApp)
    Q_PROPERTY(bool inEditRule READ inEditRule WRITE setInEditRule)
    Q_PROPERTY(vt::Variant theCube READ theCubeValue WRITE setTheCubeValue)
    Q_PROPERTY(short calcType READ calcType WRITE setCalcType)
    Q_PROPERTY(vt::Variant selMember READ selMemberValue WRITE setSelMemberValue)
    Q_PROPERTY(vt::Variant editCell READ editCellValue WRITE setEditCellValue)
    Q_CLASSINFO("dispid 0x40030010", "selectedApp")
    Q_CLASSINFO("dispid 0x40030011", "inEditRule")
    Q_CLASSINFO("dispid 0x68030005", "theCube")
    Q_CLASSINFO("dispid 0x68030004", "calcType")
    Q_CLASSINFO("dispid 0x68030003", "selMember")
    Q_CLASSINFO("dispid 0x68030002", "editCell")
    Q_CLASSINFO("dispid 0x68030001", "hotTipSet")
    Q_CLASSINFO("dispid 0x68030000", "hotTipEnd")
    Q_CLASSINFO("event 1", "wizardResult")
    Q_CLASSINFO("event 2", "stepDescription")
public:
    using UserControl::UserControl;

    // ----- the host's interface -----
    const QString& selectedApp() const { return selectedApp_; }
    void setSelectedApp(const QString& v) { selectedApp_ = v; }
    bool inEditRule() const { return inEditRule_; }
    void setInEditRule(bool v) { inEditRule_ = v; }
    CubeRef theCube() const { return cube_; }
    void setTheCube(const CubeRef& c);
    short calcType() const { return pCalcType; }
    void setCalcType(short page);
    MemberRef selMember() const { return pSelMember; }
    void setSelMember(const MemberRef& m);
    CalculatedCellRef editCell() const { return pEditCell; }
    void setEditCell(const CalculatedCellRef& c);
    // Accepted and ignored.
    Q_INVOKABLE void hotTipSet(short) {}
    Q_INVOKABLE void hotTipEnd(short) {}

    // The same, late-bound (model objects in a Variant).
    Variant theCubeValue() const;
    void setTheCubeValue(const Variant& v);
    Variant selMemberValue() const;
    void setSelMemberValue(const Variant& v);
    Variant editCellValue() const;
    void setEditCellValue(const Variant& v);

    // ----- state the tests read -----
    int currentPage() const { return currentStep; }
    // The page whose panel is in front.
    int shownPage() const;
    const QString& currentName() const { return calcName; }
    bool inEditMode() const { return editMode; }

Q_SIGNALS:
    void wizardResult(bool result, vt::Variant theCalculatedCell);
    // Part of the event pair the hosts expect; never raised.
    void stepDescription(QString description, short stepNumber);

protected:
    void build() override;
    void UserControl_Initialize() override;

private:
    // ----- layout (calc_layout.cpp) -----
    void buildFrame();
    void buildWelcome();
    void buildGrowth();
    void buildTimeSeries();
    void buildTwoMeasurePage(int page);
    void buildCustom();
    void buildBalance();
    void buildVariance();
    void buildMovement();
    void buildAllocations();
    void buildSubcube();
    void buildCondition();
    void wireHandlers();
    // A page's title label and its text under it.
    void addTitle(int page, int labelIndex, const QString& title, const QString& text, ui::ControlBase* container = nullptr);
    ui::TextBox* addNameBox(int page, ui::Ctl<ui::TextBox>& box, int top);

    // ----- page flow (vm_calculations_ctrl.cpp) -----
    void initializeStep(int page);
    void setStep(int page);
    bool postProcessStep(int page);
    void stepMove();
    bool okToMoveBack() const { return currentStep >= 2; }
    bool okToMoveOn() const { return currentStep < kPages; }
    void butNext_Click();
    void butBack_Click();
    void butFinish_Click();
    void butCancel_Click();
    void butHelp_Click(int Index);
    void nameBoxChange(ui::TextBox* box, const char* procedure);

    // ----- shared helpers (vm_calculations_ctrl.cpp) -----
    int nextCCIndex(const QString& aMemberName) const;
    // The default name of a new cell into the page's name box and calcName.
    void proposeName(ui::TextBox* box);
    // The member's name, the start of a default cell name.
    QString memberName() const;
    // A refusal: the message titled "Error"; the finishing routine then makes nothing.
    static void refuse(const QString& text);
    // Refuses an empty name, one with a control character, or one another cell of the cube has
    // (letter case ignored); `own` is a cell that may keep its name.
    bool nameAvailable(const QString& name, const CalculatedCellRef& own = nullptr) const;
    // Makes the new cell with the common fields, lets `fill` set the page's own, adds it to the
    // cube and restricts the member's dimension to the member. True when the cube took it.
    bool createCell(int32_t calcKind, const QString& formula, const QString& condition, const QString& conditionDefinition,
                    const std::function<void(const CalculatedCellRef&)>& fill = nullptr);
    // The choice of a combo box, or the caption of the label shown in its place.
    static QString choiceOf(ui::ComboBox* combo, ui::Label* label);
    // A combo box replaced by its label (emptied and hidden; the label shows the text).
    static void showAsLabel(ui::ComboBox* combo, ui::Label* label, const QString& text);
    // Fills a measure list with the captions of the first level of the measures dimension.
    void fillMeasureList(ui::ComboBox* list, const DimensionRef& measures);
    // The chosen measure of a list ("" when none; a typed text only when it names an entry).
    static QString measureChoice(ui::ComboBox* list);
    DimensionRef measureDimension() const;
    // The time dimension, hierarchy and level a page's choosers name, or a refusal.
    DimensionRef chosenTimeDimension(const QString& name, bool refuseMissing) const;
    HierarchyRef chosenHierarchy(const DimensionRef& time, const QString& name, bool refuseMissing) const;

    // ----- growth (page_time.cpp) -----
    void setupStep2();
    void cmbSCGrowthTime_Click(int Index);
    void cmbSCGrowthHier_Click(int Index);
    bool postProcessStep2();
    // ----- time series (page_time.cpp) -----
    void setupStep3();
    void cmbSCTime_Click(int Index);
    void cmbSCTimeHier_Click(int Index);
    bool postProcessStep3();

    // ----- ratio, difference, percent of difference, percent of markup (page_measures.cpp) -----
    void setupTwoMeasures(int page);
    void cmbSCPDiff_Click(int Index);
    void cmbSCPMarkup_Click(int Index);
    bool postProcessTwoMeasures(int page);
    ui::CtlArray<ui::ComboBox>& twoMeasureLists(int page);
    ui::Ctl<ui::TextBox>& twoMeasureNameBox(int page);

    // ----- custom formula (page_custom.cpp) -----
    void setupStep8();
    void cmbSCCustom_Click();
    void cmbSCHierarchies_Change();
    void drawTreeCustom();
    void recursiveChildSearch(const MemberRef& aMember, ui::Node* aNode);
    void tvwSCCustom_Click();
    void tvwSCCustom_Expand();
    void butPad_Click(int Index);
    bool postProcessStep8();

    // ----- balance and movement (page_balance.cpp) -----
    void setupStep9();
    void cmbACBalTime_Click(int Index);
    void cmbACBalHier_Click(int Index);
    bool postProcessStep9();
    void setupStep11();
    void cmbACMovTime_Click();
    void cmbACMovHier_Click();
    bool postProcessStep11();

    // ----- variance (page_measures.cpp) -----
    void setupStep10();
    void cmbACVarDim_Click();
    bool postProcessStep10();

    // ----- subcube (page_subcube.cpp) -----
    void setupStep13();
    void lstRules_ItemClick(ui::ListItem* Item);
    void cmbOperations_Change();
    void drawRules();
    void showMemberTree(const QString& selectMember);
    void drawTree(const QString& selectMember);
    void showLevelTree(const QString& selectLevel);
    void showLevelCombo(const QString& selectLevel);
    void showMDX();
    void trvView_Expand(ui::Node* node);
    void trvView_Collapse(ui::Node* node);
    bool nodeExpanded(const MemberRef& m) const;
    void trvView_NodeClick(ui::Node* node);
    void cmbLevels_Change();
    void edtMDX_Change();
    bool postProcessStep13();
    // The selected row's item and dimension (nullptr when no row is selected).
    SubCubeItemRef rowItem() const;
    DimensionRef rowDimension() const;
    static QString memberSetText(const SubCubeItemRef& item);

public:
    static constexpr int kPages = 14;
    ui::CtlArray<ui::Frame> fraStep{this, "fraStep"};
    ui::CtlArray<ui::Label> fralabel{this, "fralabel"};
    ui::CtlArray<ui::Label> lblsubheader{this, "lblsubheader"};
    ui::CtlArray<ui::PictureBox> banner{this, "banner"};
    ui::Ctl<ui::Frame> fraCommand{this, "fraCommand"};
    ui::Ctl<ui::CommandButton> butBack{this, "butBack"};
    ui::Ctl<ui::CommandButton> butNext{this, "butNext"};
    ui::Ctl<ui::CommandButton> butFinish{this, "butFinish"};
    ui::Ctl<ui::CommandButton> butCancel{this, "butCancel"};
    ui::CtlArray<ui::CommandButton> butHelp{this, "butHelp"};

    // page 1
    ui::Ctl<ui::Label> lblWelcome{this, "lblWelcome"};
    ui::Ctl<ui::CheckBox> chkSkip{this, "chkSkip"};
    // page 2
    ui::Ctl<ui::TextBox> txtIndGrowth{this, "txtIndGrowth"};
    ui::Ctl<ui::ComboBox> cmbSCGrowthBased{this, "cmbSCGrowthBased"};
    ui::CtlArray<ui::ComboBox> cmbSCGrowthTime{this, "cmbSCGrowthTime"};
    ui::Ctl<ui::Label> lblSCGrowthTime{this, "lblSCGrowthTime"};
    ui::CtlArray<ui::ComboBox> cmbSCGrowthHier{this, "cmbSCGrowthHier"};
    ui::Ctl<ui::Label> lblSCGrowthHier{this, "lblSCGrowthHier"};
    ui::CtlArray<ui::ComboBox> cmbSCGrowthLevel{this, "cmbSCGrowthLevel"};
    ui::Ctl<ui::Label> lblSCGrowthLevel{this, "lblSCGrowthLevel"};
    ui::Ctl<ui::Frame> fraSCGrowthView{this, "fraSCGrowthView"};
    ui::CtlArray<ui::OptionButton> badSCGrowthView{this, "badSCGrowthView"};
    // page 3
    ui::Ctl<ui::TextBox> txtIndTime{this, "txtIndTime"};
    ui::CtlArray<ui::ComboBox> cmbSCTimeBased{this, "cmbSCTimeBased"};
    ui::CtlArray<ui::ComboBox> cmbSCTime{this, "cmbSCTime"};
    ui::Ctl<ui::Label> lblSCTimeDim{this, "lblSCTimeDim"};
    ui::CtlArray<ui::ComboBox> cmbSCTimeHier{this, "cmbSCTimeHier"};
    ui::Ctl<ui::Label> lblSCTimeHier{this, "lblSCTimeHier"};
    ui::Ctl<ui::Label> lblSCTimeLowestLevel{this, "lblSCTimeLowestLevel"};
    ui::CtlArray<ui::ComboBox> cmbSCTimeLevel{this, "cmbSCTimeLevel"};
    ui::Ctl<ui::Label> lblSCTimeLevel{this, "lblSCTimeLevel"};
    ui::Ctl<ui::Frame> fraSCTimePeriod{this, "fraSCTimePeriod"};
    ui::CtlArray<ui::OptionButton> radSCTimePeriod{this, "radSCTimePeriod"};
    ui::Ctl<ui::Label> lblSCTimeNum{this, "lblSCTimeNum"};
    ui::Ctl<ui::UpDown> UpDown1{this, "UpDown1"};
    ui::Ctl<ui::Frame> fraSCTimeBy{this, "fraSCTimeBy"};
    ui::CtlArray<ui::OptionButton> radSCTimeBy{this, "radSCTimeBy"};
    // pages 4 to 7
    ui::Ctl<ui::TextBox> txtIndRatio{this, "txtIndRatio"};
    ui::CtlArray<ui::ComboBox> cmbSCRatio{this, "cmbSCRatio"};
    ui::Ctl<ui::TextBox> txtIndDiff{this, "txtIndDiff"};
    ui::CtlArray<ui::ComboBox> cmbSCDiff{this, "cmbSCDiff"};
    ui::Ctl<ui::TextBox> txtIndPDiff{this, "txtIndPDiff"};
    ui::CtlArray<ui::ComboBox> cmbSCPDiff{this, "cmbSCPDiff"};
    ui::Ctl<ui::Label> lblSCPDiff4{this, "lblSCPDiff4"};
    ui::Ctl<ui::TextBox> txtIndMarkup{this, "txtIndMarkup"};
    ui::CtlArray<ui::ComboBox> cmbSCPMarkup{this, "cmbSCPMarkup"};
    ui::Ctl<ui::Label> lblSCPMarkup4{this, "lblSCPMarkup4"};
    // page 8
    ui::Ctl<ui::Frame> fraSCCustom1{this, "fraSCCustom1"};
    ui::Ctl<ui::Label> lblSCCustom1{this, "lblSCCustom1"};
    ui::Ctl<ui::TextBox> txtIndCustom{this, "txtIndCustom"};
    ui::Ctl<ui::ComboBox> cmbSCCustom{this, "cmbSCCustom"};
    ui::Ctl<ui::ComboBox> cmbSCHierarchies{this, "cmbSCHierarchies"};
    ui::Ctl<ui::TreeView> tvwSCCustom{this, "tvwSCCustom"};
    ui::Ctl<ui::ImageList> imgIcons{this, "imgIcons"};
    ui::Ctl<ui::TextBox> txtSCCustom2{this, "txtSCCustom2"};
    ui::Ctl<ui::PictureBox> boxSCCustom1{this, "boxSCCustom1"};
    ui::CtlArray<ui::CommandButton> butPad{this, "butPad"};
    ui::Ctl<ui::Label> Label28{this, "Label28"};
    // page 9
    ui::Ctl<ui::TextBox> txtIndBalance{this, "txtIndBalance"};
    ui::Ctl<ui::Frame> fraACBalance1{this, "fraACBalance1"};
    ui::CtlArray<ui::OptionButton> radACBalance1{this, "radACBalance1"};
    ui::CtlArray<ui::Frame> fraACBalance2{this, "fraACBalance2"};
    ui::CtlArray<ui::ComboBox> cmbACBalTime{this, "cmbACBalTime"};
    ui::CtlArray<ui::Label> lblACBalTime{this, "lblACBalTime"};
    ui::CtlArray<ui::ComboBox> cmbACBalHier{this, "cmbACBalHier"};
    ui::CtlArray<ui::Label> lblACBalHier{this, "lblACBalHier"};
    ui::CtlArray<ui::ComboBox> cmbACBalMeasures{this, "cmbACBalMeasures"};
    // page 10
    ui::Ctl<ui::TextBox> txtIndVariance{this, "txtIndVariance"};
    ui::Ctl<ui::ComboBox> cmbACVarDim{this, "cmbACVarDim"};
    ui::Ctl<ui::ComboBox> cmbACVarValue1{this, "cmbACVarValue1"};
    ui::Ctl<ui::ComboBox> cmbACVarValue2{this, "cmbACVarValue2"};
    // page 11
    ui::Ctl<ui::TextBox> txtIndMovement{this, "txtIndMovement"};
    ui::Ctl<ui::ComboBox> cmbACMovMeasures{this, "cmbACMovMeasures"};
    ui::Ctl<ui::Frame> fraACMovement1{this, "fraACMovement1"};
    ui::Ctl<ui::ComboBox> cmbACMovTime{this, "cmbACMovTime"};
    ui::Ctl<ui::Label> lblACMovTme{this, "lblACMovTme"};
    ui::Ctl<ui::ComboBox> cmbACMovHier{this, "cmbACMovHier"};
    ui::Ctl<ui::Label> lblACMovHier{this, "lblACMovHier"};
    ui::Ctl<ui::ComboBox> cmbACMovLevel{this, "cmbACMovLevel"};
    ui::Ctl<ui::Label> lblACMovLevel{this, "lblACMovLevel"};
    // page 13
    ui::Ctl<ui::Label> Label22{this, "Label22"};
    ui::Ctl<ui::Label> Label5{this, "Label5"};
    ui::Ctl<ui::Label> Label6{this, "Label6"};
    ui::Ctl<ui::Label> Label7{this, "Label7"};
    ui::Ctl<ui::Label> Label8{this, "Label8"};
    ui::Ctl<ui::Label> Label9{this, "Label9"};
    ui::Ctl<ui::TextBox> txtIndSubcube{this, "txtIndSubcube"};
    ui::Ctl<ui::ListView> lstRules{this, "lstRules"};
    ui::Ctl<ui::ComboBox> cmbOperations{this, "cmbOperations"};
    ui::Ctl<ui::TreeView> trvView{this, "trvView"};
    ui::Ctl<ui::TextBox> edtMDX{this, "edtMDX"};
    ui::Ctl<ui::ComboBox> cmbLevels{this, "cmbLevels"};
    // page 14
    ui::Ctl<ui::OptionButton> radEntireCube{this, "radEntireCube"};
    ui::Ctl<ui::OptionButton> radCriteria{this, "radCriteria"};
    ui::Ctl<ui::Frame> fraCondition{this, "fraCondition"};
    ui::Ctl<ui::OptionButton> radCondition{this, "radCondition"};
    ui::Ctl<ui::ComboBox> cmbConditions{this, "cmbConditions"};
    ui::Ctl<ui::ComboBox> cmbEquals{this, "cmbEquals"};
    ui::Ctl<ui::ComboBox> cmbDimensions{this, "cmbDimensions"};
    ui::Ctl<ui::ComboBox> cmbItem{this, "cmbItem"};
    ui::Ctl<ui::Label> lblCondition1{this, "lblCondition1"};
    ui::Ctl<ui::Label> lblCondition2{this, "lblCondition2"};
    ui::Ctl<ui::Frame> Frame1{this, "Frame1"};
    ui::Ctl<ui::OptionButton> radExpression{this, "radExpression"};
    ui::Ctl<ui::CommandButton> butMDXBuilder{this, "butMDXBuilder"};
    ui::Ctl<ui::TextBox> edtCondition{this, "edtCondition"};
    ui::Ctl<ui::Label> lblNote{this, "lblNote"};

private:
    // ----- state -----
    QString selectedApp_;
    bool inEditRule_ = false;
    int currentStep = 1;
    short pCalcType = 0;
    MemberRef pSelMember;
    CalculatedCellRef pEditCell;
    CubeRef cube_;
    bool editMode = false;
    bool calcDone = false;
    QString calcName;
    std::array<QString, 7> memberSetNames;  // elements 1 to 6
    // The cell this run added to the cube and has not reported yet (Cancel takes it out again).
    CalculatedCellRef runCell;
    // The cell the last finishing routine made or changed: what Finish reports.
    CalculatedCellRef doneCell;
    // Custom formula and subcube pages.
    DimensionRef shownDimension;
    QString shownHierName;
    bool nodeToggled = false;
    QSet<QString> expandedMembers;  // fullPathI of the members whose grandchildren are loaded
    bool restoringSet = false;
};

}  // namespace vt::calculations
