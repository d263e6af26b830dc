/*
 * Gathers a tabbed dialog, a build page and four hosted editors into one control around a single
 * cube reference. A host steers it late-bound, through properties and invokable methods tied to
 * fixed dispatch ids, and hears back through four signals. Clicks in the hosted editors reach
 * private handlers that receive the dimension, hierarchy, level or member concerned, and the attr
 * fields carry such a selection from reading to saving. The import switches, step and flags are
 * state shared by the methods, so a host sets the switches before it starts an import.
 */
#pragma once
// VmFreeformEditCtrl: the freeform cube editor (see freeform_edit.h for how a host drives it).
//
// Sources: vm_freeform_edit_ctrl.cpp (state, interface, hand-over, pages and tabs),
// freeform_checks.cpp (name and design checks), freeform_build.cpp (store save and cube build),
// hosted_events.cpp (the hosted editors' events, zoom and collective names), outline_import.cpp
// (reading a dimension or a branch from an outline range), attributes_tab.cpp, properties_tab.cpp,
// calc_rules.cpp (the three detail tabs).

#include "model/model_types.h"
#include "runtime/variant.h"
#include "ui/controls/bars.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/controls/lists.h"
#include "ui/controls/menu.h"
#include "ui/controls/tabbed.h"
#include "ui/controls/treeview.h"
#include "ui/latebound.h"
#include "ui/usercontrol.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

namespace vt::sheet {
// A forward declaration is enough here because Range is named only inside shared_ptr parameters;
// code that reads the range needs the full type.
class Range;
}

namespace vt::freeform {

// The tabs of SSTab1.
enum eEditorTab : int {
    // The numbers are the tab positions in SSTab1, counted from 0, so reordering the tabs means
    // renumbering here. The enum is unscoped over int, which lets a value go straight into
    // openTab(int): openTab(TAB_CALENDAR) passes 3.
    TAB_GENERAL = 0,
    TAB_DEFINITION = 1,
    TAB_ATTRIBUTES = 2,
    TAB_CALENDAR = 3,
    TAB_PROPERTIES = 4,
    TAB_CALCULATIONS = 5,
};

// Names and ids form a contract with late-bound hosts: a Q_CLASSINFO entry ties a dispatch id to a
// name held as text, for example 0x68030008 to "cubeOpened". The compiler does not check that
// text, so a renamed property or method needs its entry changed too, or the id no longer finds it.
// isCubeBuilt shares the getter of cubeBuilt but cannot be written.
class VmFreeformEditCtrl : public ui::UserControl {
    Q_OBJECT
    Q_CLASSINFO("ProgID", "VmFreeFormEdit.VmFreeformEditCtrl")
    Q_PROPERTY(QString selectedApp READ selectedApp WRITE setSelectedApp)
    Q_PROPERTY(bool cubeBuilt READ cubeBuilt WRITE setCubeBuilt)
    Q_PROPERTY(bool isCubeBuilt READ cubeBuilt)
    Q_PROPERTY(bool isTemplate READ isTemplate WRITE setIsTemplate)
    Q_PROPERTY(bool cubeOpened READ cubeOpened WRITE setCubeOpened)
    Q_PROPERTY(short goingBack READ goingBack WRITE setGoingBack)
    Q_PROPERTY(short theStep READ theStep WRITE setTheStep)
    Q_PROPERTY(vt::Variant theCube READ theCubeValue WRITE setTheCubeValue)
    Q_PROPERTY(vt::Variant theXLApp READ theXLAppValue WRITE setTheXLAppValue)
    Q_CLASSINFO("dispid 0x40030000", "selectedApp")
    Q_CLASSINFO("dispid 0x40030001", "cubeBuilt")
    Q_CLASSINFO("dispid 0x60030002", "levelNamesOnFirstRow")
    Q_CLASSINFO("dispid 0x60030003", "appendImportFromSpreadsheet")
    Q_CLASSINFO("dispid 0x60030004", "cancelImportFromSpreadsheet")
    Q_CLASSINFO("dispid 0x60030005", "isSheetProtected")
    Q_CLASSINFO("dispid 0x68030006", "isCubeBuilt")
    Q_CLASSINFO("dispid 0x68030007", "isTemplate")
    Q_CLASSINFO("dispid 0x68030008", "cubeOpened")
    Q_CLASSINFO("dispid 0x60030009", "restoreDataUnder")
    Q_CLASSINFO("dispid 0x6003000a", "restoreData")
    Q_CLASSINFO("dispid 0x6003000b", "getATempFileName")
    Q_CLASSINFO("dispid 0x6803000c", "goingBack")
    Q_CLASSINFO("dispid 0x6803000d", "theStep")
    Q_CLASSINFO("dispid 0x6803000e", "theCube")
    Q_CLASSINFO("dispid 0x6803000f", "theXLApp")
    Q_CLASSINFO("dispid 0x60030010", "validateDims")
    Q_CLASSINFO("dispid 0x60030011", "redrawCalcList")
    Q_CLASSINFO("dispid 0x60030012", "hotTipSet")
    Q_CLASSINFO("dispid 0x60030013", "hotTipEnd")
    Q_CLASSINFO("event 1", "lookForHelp")
    Q_CLASSINFO("event 2", "minimizeForm")
    Q_CLASSINFO("event 3", "restoreForm")
    Q_CLASSINFO("event 4", "disableButtons")
public:
    using UserControl::UserControl;

    // ---- the interface
    QString selectedApp() const { return selectedApp_; }
    void setSelectedApp(const QString& path) { selectedApp_ = path; }
    bool cubeBuilt() const { return cubeBuilt_; }
    // Only records the flag; setting it to true builds nothing.
    void setCubeBuilt(bool b) { cubeBuilt_ = b; }
    bool isTemplate() const { return isTemplate_; }
    void setIsTemplate(bool t);
    bool cubeOpened() const { return cubeOpened_; }
    void setCubeOpened(bool opened);
    short goingBack() const { return goingBack_; }
    void setGoingBack(short g) { goingBack_ = g; }
    short theStep() const { return step_; }
    void setTheStep(short step);
    // For C++ callers. The theCube property goes through theCubeValue() and setTheCubeValue()
    // instead, because late-bound calls carry a Variant and not a CubeRef.
    CubeRef theCube() const { return cube_; }
    void setTheCube(const CubeRef& aCube);
    Variant theCubeValue() const;
    void setTheCubeValue(const Variant& v);
    // No field of this class holds the application object, unlike theCube with its cube_.
    Variant theXLAppValue() const;
    void setTheXLAppValue(const Variant& v);

    // The three import switches are methods, not properties, so a late-bound host can set them but
    // not read them back; C++ code reads them through levelNamesSwitch(), appendSwitch() and
    // cancelSwitch(). A call replaces the earlier value and starts no import. A cancel set to true
    // therefore stays set until the field is assigned again.
    Q_INVOKABLE void levelNamesOnFirstRow(bool namesOn) { levelNamesOn_ = namesOn; }
    Q_INVOKABLE void appendImportFromSpreadsheet(bool append) { appendImport_ = append; }
    Q_INVOKABLE void cancelImportFromSpreadsheet(bool cancelI) { cancelImport_ = cancelI; }
    Q_INVOKABLE bool isSheetProtected(const vt::Variant& aSheet);
    // Both restore calls take the range as address text and the target as a Variant: a member
    // here, a dimension in restoreData(). importFromSheetUnder() and importFromSheet() have the
    // same split with typed references.
    Q_INVOKABLE void restoreDataUnder(const QString& anAddress, const vt::Variant& aMem);
    Q_INVOKABLE void restoreData(const QString& anAddress, const vt::Variant& aDim);
    Q_INVOKABLE QString getATempFileName();
    Q_INVOKABLE bool validateDims();
    // The default argument makes moc register two callable forms, so a late-bound caller may leave
    // toSelect out.
    Q_INVOKABLE void redrawCalcList(const QString& toSelect = QString());
    Q_INVOKABLE void hotTipSet();
    Q_INVOKABLE void hotTipEnd();

    // ---- for the library's forms and tests
    bool levelNamesSwitch() const { return levelNamesOn_; }
    bool appendSwitch() const { return appendImport_; }
    bool cancelSwitch() const { return cancelImport_; }
    // There is no setter, so the name changes only from inside the class or its friend. The result
    // refers to the field itself: copy it if it must outlive the control or a later change.
    const QString& openedCubeName() const { return openedCubeName_; }
    // The hosted editors (nullptr when their library is missing).
    QObject* cubeEditor() const { return VmCubeEditCtrl1; }
    QObject* dimEditor() const { return VmDimEditCtrl1; }
    QObject* calendar() const { return VmCalendarCtrl1; }
    QObject* propertyEditor() const { return VmPropertyEditCtrl1; }
    // The splitter of the build steps: pieces at 1 to the count (no slot 0).
    static int splitLine(QString line, const QString& seperator, QStringList& elements);

    // ---- the surface
    ui::Ctl<ui::Frame> mainFrame{this, "mainFrame"};
    // The string is the name by which a control is looked up at run time, so keep it equal to the
    // member's name.
    ui::Ctl<ui::TabbedDialog> SSTab1{this, "SSTab1"};
    ui::Ctl<ui::Label> lblGeneral1{this, "lblGeneral1"};
    ui::Ctl<ui::Label> lblGeneral2{this, "lblGeneral2"};
    ui::Ctl<ui::Frame> fraGuidelines{this, "fraGuidelines"};
    // A CtlArray holds several controls under one name, told apart by index.
    ui::CtlArray<ui::Label> lblStep{this, "lblStep"};
    ui::CtlArray<ui::Label> lblGuide{this, "lblGuide"};
    ui::Ctl<ui::CommandButton> butNewDim{this, "butNewDim"};
    ui::Ctl<ui::CommandButton> butNewMember{this, "butNewMember"};
    ui::Ctl<ui::CommandButton> btCubeDefA{this, "btCubeDefA"};
    ui::Ctl<ui::CommandButton> btCubeDefP{this, "btCubeDefP"};
    ui::Ctl<ui::CommandButton> btCubeDefinitionC{this, "btCubeDefinitionC"};
    ui::Ctl<ui::Label> lblNoDimEditor{this, "lblNoDimEditor"};

    // attributes tab
    ui::Ctl<ui::Frame> dimensionFrame{this, "dimensionFrame"};
    ui::Ctl<ui::Frame> hierarchyFrame{this, "hierarchyFrame"};
    ui::Ctl<ui::Frame> levelFrame{this, "levelFrame"};
    ui::Ctl<ui::Frame> memberFrame{this, "memberFrame"};
    ui::CtlArray<ui::ComboBox> cmbHidden{this, "cmbHidden"};
    ui::CtlArray<ui::ComboBox> cmbReadOnly{this, "cmbReadOnly"};
    ui::CtlArray<ui::ComboBox> cmbType{this, "cmbType"};
    ui::Ctl<ui::ComboBox> cmbParentChild{this, "cmbParentChild"};
    ui::Ctl<ui::ListBox> lstDimOptions{this, "lstDimOptions"};
    ui::Ctl<ui::ListBox> lstLevelOptions{this, "lstLevelOptions"};
    ui::Ctl<ui::TextBox> edtAttRollup{this, "edtAttRollup"};
    ui::Ctl<ui::ComboBox> cmbHoleDef{this, "cmbHoleDef"};
    ui::Ctl<ui::ComboBox> cmbRootName{this, "cmbRootName"};
    ui::Ctl<ui::TextBox> edtAttFormat{this, "edtAttFormat"};
    ui::Ctl<ui::ComboBox> cmbFunction{this, "cmbFunction"};
    ui::Ctl<ui::TextBox> txtCommand{this, "txtCommand"};
    ui::CtlArray<ui::Label> lblAttr{this, "lblAttr"};

    // properties tab
    ui::Ctl<ui::Label> lblDimLevels{this, "lblDimLevels"};
    ui::Ctl<ui::Label> lblDescription{this, "lblDescription"};
    ui::Ctl<ui::Label> lblProperties{this, "lblProperties"};
    ui::Ctl<ui::TreeView> trvCubeProperties{this, "trvCubeProperties"};
    ui::Ctl<ui::TextBox> edtCubeDesc{this, "edtCubeDesc"};

    // calculation rules tab
    ui::Ctl<ui::Label> lblCalcInfo{this, "lblCalcInfo"};
    ui::Ctl<ui::TreeView> trvCube{this, "trvCube"};
    ui::Ctl<ui::Menu> mnuCalcs{this, "mnuCalcs"};
    ui::Ctl<ui::Menu> mnuGrowth{this, "mnuGrowth"};
    ui::Ctl<ui::Menu> mnuTimeSeries{this, "mnuTimeSeries"};
    ui::Ctl<ui::Menu> mnuRatio{this, "mnuRatio"};
    ui::Ctl<ui::Menu> mnuDifference{this, "mnuDifference"};
    ui::Ctl<ui::Menu> mnuPercentDifference{this, "mnuPercentDifference"};
    ui::Ctl<ui::Menu> mnuPercentMarkup{this, "mnuPercentMarkup"};
    ui::Ctl<ui::Menu> mnuCustom{this, "mnuCustom"};
    ui::Ctl<ui::Menu> mnuBalance{this, "mnuBalance"};
    ui::Ctl<ui::Menu> mnuVariance{this, "mnuVariance"};
    ui::Ctl<ui::Menu> mnuBlank1{this, "mnuBlank1"};
    ui::Ctl<ui::Menu> mnuEditExisting{this, "mnuEditExisting"};
    ui::Ctl<ui::Menu> mnuBlank2{this, "mnuBlank2"};
    ui::Ctl<ui::Menu> mnuRemove{this, "mnuRemove"};

    // build page
    ui::Ctl<ui::Frame> finalFrame{this, "finalFrame"};
    ui::Ctl<ui::Label> lblCubeName{this, "lblCubeName"};
    ui::Ctl<ui::TextBox> txtCubeName{this, "txtCubeName"};
    ui::Ctl<ui::Label> lblCubeDesc{this, "lblCubeDesc"};
    ui::Ctl<ui::TextBox> txtCubeDesc{this, "txtCubeDesc"};
    ui::Ctl<ui::CheckBox> chkInitialize{this, "chkInitialize"};
    ui::Ctl<ui::CommandButton> butBuild{this, "butBuild"};
    ui::Ctl<ui::Toolbar> tlbMain{this, "tlbMain"};
    ui::Ctl<ui::ImageList> imgToolbar{this, "imgToolbar"};

Q_SIGNALS:
    // The signals correspond to event ids 1 to 4 in the class information above. A host may
    // connect by number, so a changed argument list shows up there at run time and not when
    // compiling.
    void lookForHelp(short htTag);
    void minimizeForm();
    void restoreForm();
    void disableButtons(bool aFlag);

protected:
    void build() override;
    void UserControl_Initialize() override;
    void UserControl_Terminate() override;

private:
    // OutlineImport can reach private state such as levelNamesOn_, appendImport_ and cancelImport_
    // directly, so renaming a private member may break it as well.
    friend class OutlineImport;

    // ---- layout (freeform_layout.cpp)
    void buildGeneralTab();
    // Placing a control takes its container as an argument, so a frame has to be placed before the
    // controls that lie in it.
    void buildDefinitionTab();
    void buildAttributesTab();
    void buildPropertiesTab();
    void buildCalculationsTab();
    void buildFinalFrame();
    // Has to come before connectEditors(), which needs the editor pointers to be filled.
    void hostEditors();
    // Creating an editor from its ProgID text spares this class the headers of the editor's
    // library. The container must already exist, and the result has to be tested, since it is null
    // when that library is missing.
    QPointer<ui::Control> hostByProgId(const QString& progId, const QString& name, ui::Geom g, ui::ControlBase* container);

    // ---- tabs (vm_freeform_edit_ctrl.cpp)
    void openTab(int tab);
    void returnToDefinition(int tab);
    // PreviousTab is the tab being left; the tab now shown has to be read from SSTab1.
    void SSTab1_Click(int PreviousTab);
    void openCalendarTab();
    void VmCalendarCtrl1_wizardResult(bool result);
    void redrawCubeEditor();
    void tlbMain_ButtonClick(ui::ToolButton* Button);

    // ---- checks (freeform_checks.cpp)
    bool validateCubeName(const QString& aName);
    bool validateCubeExistance();

    // ---- saving and building (freeform_build.cpp)
    QString missingDimensionWarning();
    void saveToStore();
    void saveDefinition(const QString& name);
    void butBuild_Click();
    void buildCube();
    void runBuild();
    QString applicationDirectory() const;

    // ---- hosted editors (hosted_events.cpp)
    void connectEditors();
    void applyAddMemberRule(const DimensionRef& aDim);
    void butNewDim_Click();
    void butNewMember_Click();
    void cubeEditorZoom();
    void dimEditorZoom();
    void openCollectiveNames();
    void startSheetImport(const DimensionRef& aDim, const MemberRef& aMem);
    DimensionRef shownDimension() const;

    // ---- outline import (outline_import.cpp)
    void importFromSheet(const std::shared_ptr<sheet::Range>& aRange, const DimensionRef& aDim);
    void importFromSheetUnder(const std::shared_ptr<sheet::Range>& aRange, const MemberRef& selMem);

    // ---- attributes (attributes_tab.cpp)
    void VmCubeEditCtrl1_attributesClicked(const DimensionRef& aDim, const HierarchyRef& aHie, const LevelRef& aLev);
    // A member click names no hierarchy or level, and a cube editor click names no member, so code
    // that reads the attr fields has to know which kind of click came last.
    void VmDimEditCtrl1_memberAttributes(const DimensionRef& aDim, const MemberRef& aMem);
    void showAttributeFrame(ui::Frame* frame);
    void cubeReadAttrInfo();
    void memberReadAttrInfo();
    // Takes no arguments, so its target has to come from the attr fields. They must still name the
    // object whose values are on screen: moving the selection first would put the old values on
    // the new object.
    void saveAttrInfo();

    // ---- properties (properties_tab.cpp)
    void VmCubeEditCtrl1_propertiesClicked(const DimensionRef& aDim, const HierarchyRef& aHie, const LevelRef& aLev);
    void trvCubeProperties_Click();
    void trvCubeProperties_MouseDown(int16_t Button, int16_t Shift, float X, float Y);

    // ---- calculation rules (calc_rules.cpp)
    bool drawCalcTree(int missingStyle);
    void selectCalcNode(const QString& text, bool highlight);
    void openCalcRules(const QString& toSelect);
    void trvCube_MouseDown(int16_t Button, int16_t Shift, float X, float Y);
    void mnuCalcs_Click();
    // The kind of rule arrives as a number, so one method can serve several menu entries.
    void newRule(int16_t calcType);
    void mnuEditExisting_Click();
    void mnuRemove_Click();

    // ---- hosted editors
    QPointer<ui::Control> VmCubeEditCtrl1;
    // A QPointer turns null by itself when its control is destroyed, so test it before use even
    // after hosting succeeded.
    QPointer<ui::Control> VmDimEditCtrl1;
    QPointer<ui::Control> VmCalendarCtrl1;
    QPointer<ui::Control> VmPropertyEditCtrl1;

    // ---- state
    QString selectedApp_;
    bool cubeBuilt_ = false;
    CubeRef cube_;
    bool isTemplate_ = false;
    bool cubeOpened_ = false;
    QString openedCubeName_;
    // Separate from openedCubeName_ because the two can differ, as when a cube opened under one
    // name is saved under another.
    QString savedName_;  // the name the definition was last saved under by this editor
    // Steps start at 1 while tab numbers start at 0, so a step is not a tab index.
    short step_ = 1;
    // A short and not a bool: the setter stores the number unchanged, so a 2 reads back as 2.
    short goingBack_ = 0;
    // The defaults apply when a host sets no switch: level names on the first row, no appending,
    // no cancel.
    bool levelNamesOn_ = true;
    bool appendImport_ = false;
    bool cancelImport_ = false;

    // attributes tab
    DimensionRef attrDim_;
    HierarchyRef attrHie_;
    LevelRef attrLevel_;
    MemberRef attrMember_;
    // Row numbers count from 0, which leaves -1 free for "none"; test for it before using the
    // value as an index.
    int32_t shownDimType_ = -1;  // the type row shown when the tab was read (-1: none)
    // Starts off, so the time entries are not offered until something turns it on.
    bool timeRowsOn_ = false;    // whether the popup's time entries may be offered
};

}  // namespace vt::freeform
