#pragma once
// VmCubeEditCtrl: the cube structure editor. It shows one cube of the model as a tree (the cube,
// its dimensions, each dimension's hierarchies and each hierarchy's levels, all expanded) and lets
// the user add, rename and delete these items through popup menus on the nodes, a narrow toolbar
// and the dialogs frmAddItem and frmCubeName. What the user picks or asks for (member properties,
// calculation rules, a calendar, a larger view, help) reaches the host as events.
//
// ----- Developer guide --------------------------------------------------------------------------
// Nodes. Picture 1 the cube, 2 a dimension, 3 a hierarchy, 4 to 15 a level by its depth (15 for
// depth 12 and deeper). Keys are "K" + cube, "KD" + dimension, "KH" + dimension + hierarchy and
// "KL" + dimension + hierarchy + level; a key that is already taken (a cube "DSales" with a
// dimension "Sales") gets a suffix "~2", "~3", ... Keys are never used to find model objects: a
// node's objects are found from the texts of the node, its parent and its grandparent.
//
// Renaming the cube asks the store whether a cube item of the new name exists, except for an
// opened cube given back the name it is stored under (in any letter case): an opened cube must
// not take over another stored cube's name either.
//
// Redrawing. Every change of the model made here rebuilds the tree (drawCube); a host that changes
// the model itself reads selectedNode, changes it and calls drawCube with that text.
//
// Hot-tip mode. While the pointer of the tree and the toolbar is 14 (hotTipSet), a press on the
// tree raises lookForHelp(8001) and a toolbar click lookForHelp(8002), once per press, before the
// press or click does its usual work. The host ends the mode with hotTipEnd.
//
// Layout. Twips; the control keeps at least 2685 x 3255. showTopBorder shows the header (icon,
// name label, etched rule), showBottomBorder the status bar; both start False.
// ------------------------------------------------------------------------------------------------

#include "model/model_types.h"
#include "runtime/variant.h"
#include "ui/controls/bars.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/controls/imagelist.h"
#include "ui/controls/menu.h"
#include "ui/controls/treeview.h"
#include "ui/usercontrol.h"

#include <QString>

namespace vt::cubeedit {

// The kinds of node, by picture.
enum eNodeKind : int { NODE_NONE = 0, NODE_CUBE = 1, NODE_DIMENSION = 2, NODE_HIERARCHY = 3, NODE_LEVEL = 4 };

// The pointer of hot-tip mode: the arrow with a question mark.
constexpr int kHotTipPointer = 14;
// The help requests of the tree and the toolbar.
constexpr int16_t kTreeHelp = 8001;
constexpr int16_t kToolbarHelp = 8002;

class VmCubeEditCtrl : public ui::UserControl {
    Q_OBJECT
    Q_CLASSINFO("ProgID", "VmCubeEdit.VmCubeEditCtrl")
    Q_PROPERTY(QString selectedApp READ selectedApp WRITE setSelectedApp)
    Q_PROPERTY(bool pCubeOpened READ cubeOpened WRITE setCubeOpened)
    Q_PROPERTY(QString selectedNode READ selectedNode)
    Q_PROPERTY(bool isTemplate READ isTemplate WRITE setIsTemplate)
    Q_PROPERTY(bool cubeOpened READ cubeOpened WRITE setCubeOpened)
    Q_PROPERTY(vt::Variant theCube READ theCubeValue WRITE setTheCubeValue)
    Q_PROPERTY(vt::Variant selectedItem READ selectedItemValue)
    Q_PROPERTY(QString selectedType READ selectedType)
    Q_PROPERTY(bool showBottomBorder READ showBottomBorder WRITE setShowBottomBorder)
    Q_PROPERTY(bool showTopBorder READ showTopBorder WRITE setShowTopBorder)
    Q_PROPERTY(bool enableZoom READ enableZoom WRITE setEnableZoom)
    Q_PROPERTY(bool renameCancelled READ renameCancelled)
    Q_CLASSINFO("event 1", "dimensionClicked")
    Q_CLASSINFO("event 2", "hierarchyClicked")
    Q_CLASSINFO("event 3", "levelClicked")
    Q_CLASSINFO("event 4", "propertiesClicked")
    Q_CLASSINFO("event 5", "attributesClicked")
    Q_CLASSINFO("event 6", "calculationRules")
    Q_CLASSINFO("event 7", "calendarGeneration")
    Q_CLASSINFO("event 8", "zoomClicked")
    Q_CLASSINFO("event 9", "lookForHelp")
    Q_CLASSINFO("event 10", "refreshDim")
    Q_CLASSINFO("event 11", "dimensionDeleted")
    Q_CLASSINFO("event 12", "dimensionAdded")
    Q_CLASSINFO("event 13", "levelDeleted")
    Q_CLASSINFO("event 14", "levelAdded")
    Q_CLASSINFO("event 15", "hierarchyDeleted")
    Q_CLASSINFO("event 16", "hierarchyAdded")
public:
    using UserControl::UserControl;

    // ----- state the host reads and writes -----
    QString selectedApp() const { return selectedApp_; }
    void setSelectedApp(const QString& path) { selectedApp_ = path; }
    bool cubeOpened() const { return pCubeOpened_; }
    // Whether the user cancelled the last cube name dialog.
    bool renameCancelled() const { return renameCancelled_; }
    // Marking the cube opened also records the name it is stored under.
    void setCubeOpened(bool opened);
    bool isTemplate() const { return isTemplate_; }
    void setIsTemplate(bool t) { isTemplate_ = t; }

    // The cube shown; setting it draws the tree and names an unnamed cube at once.
    CubeRef theCube() const { return cube_; }
    void setTheCube(const CubeRef& aCube);
    Variant theCubeValue() const;
    void setTheCubeValue(const Variant& v);

    // The selected node: its text, its model object, its kind ("" / nothing when none).
    QString selectedNode();
    Variant selectedItemValue();
    QString selectedType();

    bool showBottomBorder() const { return showBottomBorder_; }
    void setShowBottomBorder(bool show);
    bool showTopBorder() const { return showTopBorder_; }
    void setShowTopBorder(bool show);
    bool enableZoom() const { return enableZoom_; }
    void setEnableZoom(bool enable);

    // ----- methods -----
    Q_INVOKABLE void addDimension(const vt::Variant& aDim);
    Q_INVOKABLE void drawCube(const QString& selectedNode);
    Q_INVOKABLE void updateTree();
    Q_INVOKABLE void newDimension();
    Q_INVOKABLE void renameCube();
    Q_INVOKABLE QString getATempFileName();
    Q_INVOKABLE void hotTipSet();
    Q_INVOKABLE void hotTipEnd();
    Q_INVOKABLE void trvCube_Click();
    Q_INVOKABLE void hierAdded(const vt::Variant& aHier);
    Q_INVOKABLE void levAdded(const vt::Variant& aLev);
    Q_INVOKABLE void dimAdded(const vt::Variant& aDim);

    // ----- child controls -----
    ui::Ctl<ui::Image> imgFormIcon{this, "imgFormIcon"};
    ui::Ctl<ui::Label> lblCubeName{this, "lblCubeName"};
    ui::Ctl<ui::Line> Line1{this, "Line1"};
    ui::Ctl<ui::Line> Line2{this, "Line2"};
    ui::Ctl<ui::Frame> fraCubeDisplay{this, "fraCubeDisplay"};
    ui::Ctl<ui::Toolbar> Toolbar{this, "Toolbar"};
    ui::Ctl<ui::TreeView> trvCube{this, "trvCube"};
    ui::Ctl<ui::StatusBar> stbInfo{this, "stbInfo"};
    ui::Ctl<ui::ImageList> imgIcons{this, "imgIcons"};
    ui::Ctl<ui::ImageList> imgToolBarEnabled{this, "imgToolBarEnabled"};
    ui::Ctl<ui::ImageList> imgToolBarDisabled{this, "imgToolBarDisabled"};

    ui::Ctl<ui::Menu> mnuCube{this, "mnuCube"};
    ui::Ctl<ui::Menu> mnuCubeRenameCube{this, "mnuCubeRenameCube"};
    ui::Ctl<ui::Menu> mnuCubeAddDimension{this, "mnuCubeAddDimension"};
    ui::Ctl<ui::Menu> mnuCCalculationRules{this, "mnuCCalculationRules"};
    ui::Ctl<ui::Menu> mnuDimension{this, "mnuDimension"};
    ui::Ctl<ui::Menu> mnuDimensionRenameDimension{this, "mnuDimensionRenameDimension"};
    ui::Ctl<ui::Menu> mnuDimensionDeleteDimension{this, "mnuDimensionDeleteDimension"};
    ui::Ctl<ui::Menu> mnuDimensionAddHierarchy{this, "mnuDimensionAddHierarchy"};
    ui::Ctl<ui::Menu> mnuDimensionDefineAttr{this, "mnuDimensionDefineAttr"};
    ui::Ctl<ui::Menu> mnuDimensionCalendar{this, "mnuDimensionCalendar"};
    ui::Ctl<ui::Menu> mnuDCalculationRules{this, "mnuDCalculationRules"};
    ui::Ctl<ui::Menu> mnuHierarchy{this, "mnuHierarchy"};
    ui::Ctl<ui::Menu> mnuHierarchyRenameHierarchy{this, "mnuHierarchyRenameHierarchy"};
    ui::Ctl<ui::Menu> mnuHierarchyDeleteHierarchy{this, "mnuHierarchyDeleteHierarchy"};
    ui::Ctl<ui::Menu> mnuHierarchyAddLevel{this, "mnuHierarchyAddLevel"};
    ui::Ctl<ui::Menu> mnuHierarchyDefineAttr{this, "mnuHierarchyDefineAttr"};
    ui::Ctl<ui::Menu> mnuHCalculationRules{this, "mnuHCalculationRules"};
    ui::Ctl<ui::Menu> mnuLevel{this, "mnuLevel"};
    ui::Ctl<ui::Menu> mnuLevelRenameLevel{this, "mnuLevelRenameLevel"};
    ui::Ctl<ui::Menu> mnuLevelDeleteLevel{this, "mnuLevelDeleteLevel"};
    ui::Ctl<ui::Menu> mnuLevelDefineAttr{this, "mnuLevelDefineAttr"};
    ui::Ctl<ui::Menu> mnuLevelDefinedProperties{this, "mnuLevelDefinedProperties"};
    ui::Ctl<ui::Menu> mnuLCalculationRules{this, "mnuLCalculationRules"};

    // ----- shared with the add dialog -----
    // The node's kind by its picture.
    static eNodeKind kindOf(const ui::Node* node);
    // A key for a new node: the base, or the base with a suffix when another node has it.
    QString freeKey(const QString& base);
    // The picture of a level node at that depth.
    static int levelPicture(int depth);

Q_SIGNALS:
    void dimensionClicked(vt::Variant aDimension);
    void hierarchyClicked(vt::Variant aHierarchy);
    void levelClicked(vt::Variant aLevel);
    void propertiesClicked(vt::Variant aDim, vt::Variant aHie, vt::Variant aLevel);
    void attributesClicked(vt::Variant aDim, vt::Variant aHie, vt::Variant aLevel);
    void calculationRules();
    void calendarGeneration();
    void zoomClicked();
    void lookForHelp(short htTag);
    void refreshDim();
    void dimensionDeleted(QString aDimName);
    void dimensionAdded(vt::Variant aDim);
    void levelDeleted(QString aLevelName, vt::Variant aDim);
    void levelAdded(vt::Variant aLev);
    void hierarchyDeleted(QString aHierarchyName, vt::Variant aDim);
    void hierarchyAdded(vt::Variant aHier);

protected:
    void build() override;
    void UserControl_Resize() override;

private:
    // The model objects of a node, found from the texts of the node and its ancestors.
    struct Found {
        eNodeKind kind = NODE_NONE;
        DimensionRef dim;
        HierarchyRef hier;
        LevelRef lev;
    };
    Found objectsOf(const ui::Node* node) const;
    Found selectedObjects() const;
    void colour(ui::Node* node, bool readOnly);
    void updateButtons();
    void layout();

    // Cube and dimension commands.
    void mnuCube_Click();
    void mnuDimension_Click();
    void mnuCubeAddDimension_Click();
    void mnuCubeRenameCube_Click();
    void mnuCCalculationRules_Click();
    void mnuDimensionDeleteDimension_Click();
    enum class RenameForm { First, Second };
    void renameTheCube(RenameForm form);
    bool validateCubeExistance(const QString& aName);

    // Rename, hierarchy and level commands.
    void mnuDimensionRenameDimension_Click();
    void mnuDimensionCalendar_Click();
    void mnuDCalculationRules_Click();
    void mnuHierarchy_Click();
    void mnuHierarchyRenameHierarchy_Click();
    void mnuHierarchyAddLevel_Click();
    void mnuHCalculationRules_Click();
    void mnuLevel_Click();
    void mnuLevelRenameLevel_Click();
    void mnuLevelDeleteLevel_Click();
    void mnuLevelDefinedProperties_Click();
    void mnuLCalculationRules_Click();
    void renameItem(eNodeKind kind);
    void openAddDialog(int16_t addWhat);

    // Toolbar, mouse and hot-tip mode.
    void Toolbar_ButtonClick(ui::ToolButton* Button);
    void Toolbar_Click();
    void trvCube_MouseDown(int16_t Button, int16_t Shift, float x, float y);

    QString selectedApp_;
    bool pCubeOpened_ = false;
    bool renameCancelled_ = false;
    // The name under which the opened cube is stored: the cube's name when it was marked opened.
    QString storedName_;
    std::weak_ptr<Cube> storedCube_;
    bool isTemplate_ = false;
    CubeRef cube_;
    bool showBottomBorder_ = false;
    bool showTopBorder_ = false;
    bool enableZoom_ = false;
    // Help already asked for by the press or click now under way (once per press).
    bool treeHelpRaised_ = false;
    bool toolbarHelpRaised_ = false;
};

}  // namespace vt::cubeedit
