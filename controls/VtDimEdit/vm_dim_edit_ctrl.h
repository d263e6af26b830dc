#pragma once
// VmDimEditCtrl: the dimension editor. It shows the members of one Dimension of the cube model,
// one hierarchy at a time, as a tree (trvMembers) in which the user browses, adds, renames,
// deletes, reorders and drags members, imports members from text files and, in selection mode,
// ticks members. In the store tree mode (TreeType = TREE_PROCLARITY) a second tree (trvKMembers)
// shows a dimension of the OLAP store library for looking and ticking only.
//
// ----- Developer guide --------------------------------------------------------------------------
// Node keys. A member node's key is "K" + the member's fullPathI; its member is found again by
// cutting the "K" off and asking the shown hierarchy (selectedHier) for that path. A store node's
// key is "K" + hierarchy + "#?@%" + level + "#?@%" + the names of the member's ancestors from the
// top and the member, joined by "#?@%" (so that members of one name under different parents stay
// apart); getMemberFromKey walks that path down through the children sets.
//
// Laziness. drawTree adds the top members and their children only; expanding a node adds the
// children of its children, once per member between redraws (expandedMembers). So a redraw costs
// two generations and an expansion one, whatever the size of the dimension. The members'
// `expanded` flags (kept by the model) bring open branches back after every redraw.
//
// Changes. Every change of the member hierarchy goes through the model (name, caption, parent,
// siblingPosition, deleteMember) and is followed by a re-keying of the nodes concerned or a
// redraw. Refused changes (a cycle, a name in use, an empty name) leave model and tree as they
// were.
//
// Files: vm_dim_edit_ctrl.cpp (the interface), dim_edit_shell.cpp (child controls, layout,
// toolbar), member_tree.cpp (drawing, expansion, status texts), member_commands.cpp (add, rename,
// delete, clear), member_drag.cpp (mouse, moves, drag and drop), member_menus.cpp (popups,
// calculation rules), member_import.cpp, selection.cpp, store_tree.cpp.
// ------------------------------------------------------------------------------------------------

#include "controls/VtDimEdit/dim_edit.h"

#include "model/model_types.h"
#include "olap/k_types.h"
#include "runtime/variant.h"
#include "ui/controls/bars.h"
#include "ui/controls/basic.h"
#include "ui/controls/commondialog.h"
#include "ui/controls/containers.h"
#include "ui/controls/imagelist.h"
#include "ui/controls/lists.h"
#include "ui/controls/menu.h"
#include "ui/controls/ranges.h"
#include "ui/controls/timer.h"
#include "ui/controls/treeview.h"
#include "ui/usercontrol.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace vt::dimedit {

class VmDimEditCtrl : public ui::UserControl {
    Q_OBJECT
    Q_CLASSINFO("ProgID", "VmDimEdit.VmDimEditCtrl")
    Q_PROPERTY(vt::Variant p_selectedMember READ pSelectedMemberValue WRITE setPSelectedMemberValue)
    Q_PROPERTY(QString selectedApp READ selectedApp WRITE setSelectedApp)
    Q_PROPERTY(bool parentSelectMode READ parentSelectMode WRITE setParentSelectMode)
    Q_PROPERTY(vt::Variant Dimension READ dimensionValue WRITE setDimensionValue)
    Q_PROPERTY(bool enabled READ enabledValue WRITE setEnabledValue)
    Q_PROPERTY(bool hideCalculations READ hideCalculations WRITE setHideCalculations)
    Q_PROPERTY(bool hideAttributes READ hideAttributes WRITE setHideAttributes)
    Q_PROPERTY(bool freeFormMode READ freeFormMode WRITE setFreeFormMode)
    Q_PROPERTY(vt::Variant hierarchy READ writeOnly WRITE setHierarchyValue)
    Q_PROPERTY(vt::Variant level READ writeOnly WRITE setLevelValue)
    Q_PROPERTY(bool isTemplate READ isTemplate WRITE setIsTemplate)
    Q_PROPERTY(short mouseButton READ mouseButton)
    Q_PROPERTY(bool readOnly READ readOnly WRITE setReadOnly)
    Q_PROPERTY(vt::Variant selectedMember READ selectedMemberValue WRITE setSelectedMemberValue)
    Q_PROPERTY(vt::Variant selectedMembers READ selectedMembersValue)
    Q_PROPERTY(vt::Variant kSelectedMembers READ kSelectedMembersValue)
    Q_PROPERTY(bool selectionMode READ selectionMode WRITE setSelectionMode)
    Q_PROPERTY(bool showTopBorder READ showTopBorder WRITE setShowTopBorder)
    Q_PROPERTY(bool showBottomBorder READ showBottomBorder WRITE setShowBottomBorder)
    Q_PROPERTY(bool showZoom READ showZoom WRITE setShowZoom)
    Q_PROPERTY(bool showLevels READ showLevels WRITE setShowLevels)
    Q_PROPERTY(bool enableLevels READ enableLevels WRITE setEnableLevels)
    Q_PROPERTY(bool SetOLEDragMode READ oleDragAutomatic WRITE setOLEDragModeValue)
    Q_PROPERTY(short TreeType READ treeTypeValue WRITE setTreeType)
    Q_PROPERTY(vt::Variant K_Dimension READ kDimensionValue WRITE setKDimensionValue)
    Q_PROPERTY(vt::Variant KSelectedMember READ kSelectedMemberValue WRITE setKSelectedMemberValue)
    Q_CLASSINFO("event 1", "selectedMember")
    Q_CLASSINFO("event 2", "hierarchySelected")
    Q_CLASSINFO("event 3", "selectedMemberRightClick")
    Q_CLASSINFO("event 4", "checkMember")
    Q_CLASSINFO("event 5", "memberAdded")
    Q_CLASSINFO("event 6", "memberDeleted")
    Q_CLASSINFO("event 7", "memberRenamed")
    Q_CLASSINFO("event 8", "levelAddedByDrag")
    Q_CLASSINFO("event 9", "dimImportedFromSheet")
    Q_CLASSINFO("event 10", "branchImportedFromSheet")
    Q_CLASSINFO("event 11", "zoomClicked")
    Q_CLASSINFO("event 12", "levelClicked")
    Q_CLASSINFO("event 13", "memberAttributes")
    Q_CLASSINFO("event 14", "calculationRules")
    Q_CLASSINFO("event 15", "generateCalendar")
    Q_CLASSINFO("event 16", "refreshCube")
public:
    using UserControl::UserControl;
    ~VmDimEditCtrl() override;

    // ----- the host's interface (vm_dim_edit_ctrl.cpp) -----
    Variant pSelectedMemberValue() const;
    void setPSelectedMemberValue(const Variant& v);
    const QString& selectedApp() const { return selectedApp_; }
    void setSelectedApp(const QString& v) { selectedApp_ = v; }
    bool parentSelectMode() const { return parentSelectMode_; }
    void setParentSelectMode(bool v) { parentSelectMode_ = v; }

    DimensionRef dimension() const { return theDimension; }
    void setDimension(const DimensionRef& aDim);
    Variant dimensionValue() const;
    void setDimensionValue(const Variant& v);
    bool enabledValue() const { return isEnabled; }
    void setEnabledValue(bool v);
    bool hideCalculations() const;
    void setHideCalculations(bool v);
    bool hideAttributes() const;
    void setHideAttributes(bool v);
    bool freeFormMode() const { return isFreeForm; }
    void setFreeFormMode(bool v) { isFreeForm = v; }
    Variant writeOnly() const { return Variant::nothing(); }
    void setHierarchy(const HierarchyRef& aHier);
    void setHierarchyValue(const Variant& v);
    void setLevel(const LevelRef& aLev);
    void setLevelValue(const Variant& v);
    bool isTemplate() const { return isTemplateCube; }
    void setIsTemplate(bool v) { isTemplateCube = v; }
    short mouseButton() const { return lastMouseButton; }
    bool readOnly() const { return isReadOnly; }
    void setReadOnly(bool v);
    MemberRef selectedMember() const { return p_selectedMember; }
    void setSelectedMember(const MemberRef& aMem);
    Variant selectedMemberValue() const;
    void setSelectedMemberValue(const Variant& v);
    CollectionRef selectedMembers();
    Variant selectedMembersValue();
    Variant kSelectedMembersValue() const;
    bool selectionMode() const;
    void setSelectionMode(bool v);
    bool showTopBorder() const { return topBorderShown; }
    void setShowTopBorder(bool v);
    bool showBottomBorder() const { return bottomBorderShown; }
    void setShowBottomBorder(bool v);
    bool showZoom() const { return zoomShown; }
    void setShowZoom(bool v);
    bool showLevels() const { return levelsFlag; }
    void setShowLevels(bool v);
    bool enableLevels() const { return levelsFlag; }
    void setEnableLevels(bool v);
    bool oleDragAutomatic() const;
    void setOLEDragModeValue(bool v);
    short treeTypeValue() const { return treeType; }
    void setTreeType(short aType);
    Variant kDimensionValue() const;
    void setKDimensionValue(const Variant& v);
    void setKDimension(const olap::KDimensionRef& aDim);
    Variant kSelectedMemberValue() const;
    void setKSelectedMemberValue(const Variant& v);

    Q_INVOKABLE void addMember(const vt::Variant& aMem);
    Q_INVOKABLE void aMemberRenamed(const QString& oldName, const vt::Variant& newMember);
    Q_INVOKABLE void aMemberAdded(const vt::Variant& theMember);
    Q_INVOKABLE vt::Variant selectedhierarchy();
    Q_INVOKABLE void newMember();
    Q_INVOKABLE void CheckMembers(const vt::Variant& mems, bool uncheck = false, bool showFirstNode = false);
    Q_INVOKABLE vt::Variant MembersToBeHidden();

    // ----- child controls -----
    ui::Ctl<ui::TimerControl> tmrScroll{this, "tmrScroll"};
    ui::Ctl<ui::CommonDialog> dlgOpen{this, "dlgOpen"};
    ui::Ctl<ui::ProgressBar> prg1{this, "prg1"};
    ui::Ctl<ui::Frame> fraDimDisplay{this, "fraDimDisplay"};
    ui::Ctl<ui::ComboBox> cmbHierarchies{this, "cmbHierarchies"};
    ui::Ctl<ui::TreeView> trvMembers{this, "trvMembers"};
    ui::Ctl<ui::Toolbar> Toolbar{this, "Toolbar"};
    ui::Ctl<ui::TreeView> trvKMembers{this, "trvKMembers"};
    ui::Ctl<ui::Image> imgFormIcon{this, "imgFormIcon"};
    ui::Ctl<ui::StatusBar> stbInfo{this, "stbInfo"};
    ui::Ctl<ui::ImageList> imgIcons{this, "imgIcons"};
    ui::Ctl<ui::ImageList> imgToolBarDisabled{this, "imgToolBarDisabled"};
    ui::Ctl<ui::ImageList> imgToolBarEnabled{this, "imgToolBarEnabled"};
    ui::Ctl<ui::Line> Line2{this, "Line2"};
    ui::Ctl<ui::Line> Line1{this, "Line1"};
    ui::Ctl<ui::Label> lblDimName{this, "lblDimName"};

    // Popup menus.
    ui::Ctl<ui::Menu> mnuMemberS{this, "mnuMemberS"};
    ui::Ctl<ui::Menu> mnuAddMember{this, "mnuAddMember"};
    ui::Ctl<ui::Menu> mnuDeleteMember{this, "mnuDeleteMember"};
    ui::Ctl<ui::Menu> mnuRenameMember{this, "mnuRenameMember"};
    ui::Ctl<ui::Menu> mnuMemberSFree{this, "mnuMemberSFree"};
    ui::Ctl<ui::Menu> mnuAddMemberF{this, "mnuAddMemberF"};
    ui::Ctl<ui::Menu> mnuDeleteMemberF{this, "mnuDeleteMemberF"};
    ui::Ctl<ui::Menu> mnuRenameMemberF{this, "mnuRenameMemberF"};
    ui::Ctl<ui::Menu> mnuEditRule{this, "mnuEditRule"};
    ui::Ctl<ui::Menu> mnuGrowth{this, "mnuGrowth"};
    ui::Ctl<ui::Menu> mnuTimeSeries{this, "mnuTimeSeries"};
    ui::Ctl<ui::Menu> mnuRatio{this, "mnuRatio"};
    ui::Ctl<ui::Menu> mnuDifference{this, "mnuDifference"};
    ui::Ctl<ui::Menu> mnuPercentOfDifference{this, "mnuPercentOfDifference"};
    ui::Ctl<ui::Menu> mnuPercentMarkup{this, "mnuPercentMarkup"};
    ui::Ctl<ui::Menu> mnuCustomFormula{this, "mnuCustomFormula"};
    ui::Ctl<ui::Menu> mnuBalance{this, "mnuBalance"};
    ui::Ctl<ui::Menu> mnuVariance{this, "mnuVariance"};
    ui::Ctl<ui::Menu> mnuMovement{this, "mnuMovement"};
    ui::Ctl<ui::Menu> mnuBlank3{this, "mnuBlank3"};
    ui::Ctl<ui::Menu> mnuEditExistingRule{this, "mnuEditExistingRule"};
    ui::Ctl<ui::Menu> mnuBlank4{this, "mnuBlank4"};
    ui::Ctl<ui::Menu> mnuRemove{this, "mnuRemove"};
    ui::Ctl<ui::Menu> mnuGenerateCalendar{this, "mnuGenerateCalendar"};
    ui::Ctl<ui::Menu> mnuMemberDefineAttr{this, "mnuMemberDefineAttr"};
    ui::Ctl<ui::Menu> mnuMCalculationRules{this, "mnuMCalculationRules"};
    ui::Ctl<ui::Menu> mnuBlank1{this, "mnuBlank1"};
    ui::Ctl<ui::Menu> mnuClearAll{this, "mnuClearAll"};
    ui::Ctl<ui::Menu> mnuBlank2{this, "mnuBlank2"};
    ui::Ctl<ui::Menu> mnuImportSpreadsheet{this, "mnuImportSpreadsheet"};
    ui::Ctl<ui::Menu> mnuImportSpreadsheetUnder{this, "mnuImportSpreadsheetUnder"};
    ui::Ctl<ui::Menu> mnuImport{this, "mnuImport"};
    ui::Ctl<ui::Menu> mnuImportUnder{this, "mnuImportUnder"};
    ui::Ctl<ui::Menu> mnuSelection{this, "mnuSelection"};
    ui::Ctl<ui::Menu> mnuSelectionSelect{this, "mnuSelectionSelect"};
    ui::Ctl<ui::Menu> mnuSelectionSelectChildren{this, "mnuSelectionSelectChildren"};
    ui::Ctl<ui::Menu> mnuSelectionSelectSiblings{this, "mnuSelectionSelectSiblings"};
    ui::Ctl<ui::Menu> mnuSelectionSelectDescendants{this, "mnuSelectionSelectDescendants"};
    ui::Ctl<ui::Menu> mnuSelectionSelectAtThisLevel{this, "mnuSelectionSelectAtThisLevel"};
    ui::Ctl<ui::Menu> mnuSelectionDeselect{this, "mnuSelectionDeselect"};
    ui::Ctl<ui::Menu> mnuSelectionDeselectChildren{this, "mnuSelectionDeselectChildren"};
    ui::Ctl<ui::Menu> mnuSelectionDeselectSiblings{this, "mnuSelectionDeselectSiblings"};
    ui::Ctl<ui::Menu> mnuSelectionDeselectDescendants{this, "mnuSelectionDeselectDescendants"};
    ui::Ctl<ui::Menu> mnuSelectionDeselectAtThisLevel{this, "mnuSelectionDeselectAtThisLevel"};
    ui::Ctl<ui::Menu> mnuMeasuresSelection{this, "mnuMeasuresSelection"};
    ui::Ctl<ui::Menu> mnuMeasuresSelectAll{this, "mnuMeasuresSelectAll"};
    ui::Ctl<ui::Menu> mnuMeasuresSelectNone{this, "mnuMeasuresSelectNone"};

    // ----- used by the member dialog and the tests -----
    // The hierarchy shown (the one named selectedHier), or nothing.
    HierarchyRef shownHierarchy() const;
    // The member of a member node (the key without its "K", in the shown hierarchy), or nothing.
    MemberRef memberOf(const ui::Node* node) const;
    static QString nodeKey(const MemberRef& m);
    // The picture of a level depth (the last picture for depths beyond it).
    static int picture(int depth);
    const QString& shownHierarchyName() const { return selectedHier; }
    // The member the editor works on.
    MemberRef currentMemberShown() const { return currentMember; }
    // The store node key of a store member.
    QString getNodeKey(const olap::KMemberRef& aMem) const;

    // Member tree operations (member_tree.cpp).
    void drawTree(const QString& memToSel);
    void updateInfo(ui::Node* nod);
    void updateMoveButtons();
    bool saveExpanded(QStringList& nodeNames, std::vector<bool>& expanded);
    void expandNodes(const QStringList& nodeNames, const std::vector<bool>& expanded);
    void moveUp();
    void moveDown();

Q_SIGNALS:
    void selectedMember(vt::Variant theMember);
    void hierarchySelected(vt::Variant selectedhierarchy);
    void selectedMemberRightClick(vt::Variant theMember);
    void checkMember(vt::Variant theMember, bool checked);
    void memberAdded(vt::Variant theMember);
    void memberDeleted();
    void memberRenamed(QString oldName, vt::Variant newMember);
    void levelAddedByDrag(vt::Variant thelevel);
    void dimImportedFromSheet(vt::Variant aDim);
    void branchImportedFromSheet(vt::Variant aMem);
    void zoomClicked();
    void levelClicked();
    void memberAttributes(vt::Variant aDim, vt::Variant aMem);
    void calculationRules();
    void generateCalendar();
    void refreshCube();

protected:
    void build() override;
    void UserControl_Initialize() override;
    void UserControl_InitProperties() override;
    void UserControl_Resize() override;
    void UserControl_Terminate() override;

private:
    // ----- shell (dim_edit_shell.cpp) -----
    void buildMenus();
    void wireEvents();
    void layout();
    void Toolbar_ButtonClick(ui::ToolButton* Button);
    void fillHierarchies();
    void cmbHierarchies_Click();

    // ----- member tree (member_tree.cpp) -----
    ui::Node* addMemberNode(ui::Node* parent, const MemberRef& m);
    bool nodeExpanded(const MemberRef& aMem);
    void trvMembers_Click();
    void trvMembers_Expand(ui::Node* Node);
    void trvMembers_Collapse(ui::Node* Node);
    void getDescendants(const MemberRef& theMem, std::vector<MemberRef>& dList);
    void getNodeDescendants(ui::Node* theNode, std::vector<ui::Node*>& nList);
    // Gives a node and every node below it the keys of their members' present paths.
    void rekeySubtree(ui::Node* node, const MemberRef& m);

    // ----- commands (member_commands.cpp) -----
    void mnuAddMember_Click();
    void mnuRenameMember_Click();
    void mnuDeleteMember_Click();
    void deleteMem();
    void mnuClearAll_Click();

    // ----- mouse, moves, drag and drop (member_drag.cpp) -----
    void moveMember(bool down);
    bool okToDrop(const MemberRef& sourceMember, const MemberRef& targetMember);
    // The refusal of a drop that would give two members one full path; "" when the drop is free.
    QString nameClash(const MemberRef& sourceMember, const MemberRef& newParent) const;
    void trvMembers_MouseDown(int16_t Button, int16_t Shift, float x, float y);
    void trvMembers_MouseMove(int16_t Button, int16_t Shift, float x, float y);
    void trvMembers_MouseUp(int16_t Button, int16_t Shift, float x, float y);
    void trvMembers_DragOver(ui::Control* Source, float x, float y, int16_t State);
    void trvMembers_DragDrop(ui::Control* Source, float x, float y);
    void trvMembers_OLEStartDrag(Variant& Data, int32_t& AllowedEffects);
    void tmrScroll_Timer();
    void clearPendingDrag();

    // ----- menus (member_menus.cpp) -----
    void mnuMembers_Click();
    void mnuMembersFree_Click();
    void calculationRule(int16_t startPage);
    void mnuEditExistingRule_Click();
    void mnuMemberDefineAttr_Click();

    // ----- import (member_import.cpp) -----
    void importCSV(bool under);
    void mnuImportSpreadsheetUnder_Click();
    void showErrors(const QString& filename, const QStringList& errors);

    // ----- selection (selection.cpp) -----
    void trvMembers_NodeCheck(ui::Node* Node);
    void checkDescendants(ui::Node* aNod, bool check);
    void addChildrenToHiddenCollection(ui::Node* parentNode, Collection& memsCollection);
    ui::TreeView* treeInUse() const;
    enum class SelectWhat { Children, Siblings, Descendants, AtThisLevel, All };
    void selectionCommand(SelectWhat what, bool select, bool measures);
    void modelSelection(SelectWhat what, bool select, ui::Node* node, const MemberRef& m);
    void storeSelection(SelectWhat what, bool select, ui::Node* node);

    // ----- store tree (store_tree.cpp) -----
    void drawKTree();
    void trvKMembers_Expand(ui::Node* Node);
    void trvKMembers_NodeCheck(ui::Node* Node);
    void trvKMembers_MouseDown(int16_t Button, int16_t Shift, float x, float y);
    ui::Node* addKNode(ui::Node* parent, const olap::KMemberRef& m);
    olap::KMemberRef getMemberFromKey(const QString& aKey) const;
    olap::KMemberRef getMemberFromMemberSet(const QString& aKey, const olap::KMemberSetRef& aMemSet) const;
    bool KNodeIsExpanded(ui::Node* aNode) const;
    bool KmemExists(const QString& aKey) const;
    void checkKDescendents(ui::Node* aNode, bool check);
    void getKDescendants(const olap::KMemberRef& aKMem, bool check);
    void addKChecked(const olap::KMemberRef& m);
    void removeKChecked(const olap::KMemberRef& m);

    // ----- state -----
    MemberRef p_selectedMember;
    QString selectedApp_;
    bool parentSelectMode_ = false;
    DimensionRef theDimension;
    QString selectedHier;
    MemberCollection expandedMembers;
    MemberRef currentMember;
    short treeType = TREE_VANTREL;
    bool isReadOnly = false;
    bool isEnabled = false;
    bool isFreeForm = false;
    bool isTemplateCube = false;
    bool topBorderShown = false;
    bool bottomBorderShown = false;
    bool zoomShown = false;
    bool levelsFlag = false;
    short lastMouseButton = 0;
    bool dropInProgress = false;

    // Drag and scroll state.
    QPointer<ui::TreeView> dragTree;
    ui::NodeRef dragNode;
    int dragDepth = 0;
    float dragStartX = 0;
    float dragStartY = 0;
    bool dragArmed = false;
    bool scrollUp = false;

    // Store state.
    olap::KDimensionRef theKDimension;
    olap::KMemberRef theKSelectedMember;
    CollectionRef kCheckedMembers;
    // The store nodes whose grandchildren are loaded; emptied with every redraw of the store tree,
    // whose old nodes could never match again.
    QSet<const ui::Node*> kExpandedNodes;
};

}  // namespace vt::dimedit
