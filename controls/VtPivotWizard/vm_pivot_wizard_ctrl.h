#pragma once
// VmPivotWizardCtrl: the pivot table wizard. Seven pages `fralayout(0..6)` stacked above the button
// bar `fraCommand` (`butCommand` 0 Back, 1 Next, 2 Finish, 3 Cancel; `butHelp`):
//
//   0 welcome            "Skip this screen in the future" (HKCU Software\Vantrel\Defaults
//                        "ShowPivotWizardStep1", written at each click)
//   1 cube               the cube selector: a cube of the application, a local cube file, a server cube
//   2 layout             `lstCubeDetails` 0 Unselected, 1 Background, 2 Rows, 3 Columns (drag and
//                        drop between them, `butMovement` up and down)
//   3 measures           `lstCubeOptions(0)` and the member tree `VmDimEditMembers`
//   4 row members        `lstCubeOptions(1)` and one member tree per dimension, `VmDimEditRows(i)`
//   5 column members     `lstCubeOptions(2)` and `VmDimEditCols(i)`
//   6 position, format   totals, decimal places, chart, the start cell and the worksheet
//
// Next runs the check of the page it leaves (cube_source.cpp, member_trees.cpp) and prepares the
// next; Finish walks the remaining pages with the same checks and builds the pivot table
// (create_pivot.cpp, pivot_fields.cpp, destination.cpp); Cancel raises PivotResult(False).
// Member trees are dimension editors created by ProgID; without that library the member pages
// tell the user so and the wizard stays on the layout page.
//
// Every procedure runs under the library's error trap.

#include "controls/VtPivotWizard/member_arrays.h"
#include "model/model_types.h"
#include "olap/k_types.h"
#include "runtime/collection.h"
#include "runtime/variant.h"
#include "sheet/fwd.h"
#include "sheet/pivot.h"
#include "ui/usercontrol.h"

#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace vt::ui {
class CheckBox;
class ComboBox;
class CommandButton;
class Frame;
class Label;
class ListBox;
class PictureBox;
class TextBox;
class VScrollBar;
}  // namespace vt::ui

namespace vt::pivotwizard {

class FmWait;

// Where the chosen cube comes from (the cube selector's eSelectionType).
enum eSelectionType : int {
    SELECTION_TYPE_VT_CUBE = 1,
    SELECTION_TYPE_LOCAL_CUB = 2,
    SELECTION_TYPE_PUBLISHED_VT_CUBE = 3,
    SELECTION_TYPE_SERVER = 4,
};

// The chosen cube.
struct CubeSource {
    int sourceType = 0;
    QString cubeName, catalogName, providerText, providerId, serverName;
    QString localCatalogName, localCubeName;
};

class VmPivotWizardCtrl : public ui::UserControl {
    Q_OBJECT
    Q_CLASSINFO("ProgID", "VmPivotWizard.VmPivotWizardCtrl")
    Q_PROPERTY(vt::Variant xlApp READ xlAppValue WRITE setXlApp)
    Q_PROPERTY(vt::Variant stepDescriptions READ stepDescriptionsValue)
    Q_PROPERTY(short currentStep READ currentStep)
    Q_CLASSINFO("dispid 1", "xlApp")
    Q_CLASSINFO("dispid 2", "Begin")
    Q_CLASSINFO("dispid 3", "stepDescriptions")
    Q_CLASSINFO("dispid 4", "currentStep")
    Q_CLASSINFO("dispid 5", "ApplicationPath")
    Q_CLASSINFO("dispid 6", "SourceDSN")
    Q_CLASSINFO("dispid 7", "Provider")
    Q_CLASSINFO("dispid 8", "numElements")
    Q_CLASSINFO("dispid 9", "hotTipSet")
    Q_CLASSINFO("dispid 10", "hotTipEnd")
    Q_CLASSINFO("event 1", "PivotResult")
    Q_CLASSINFO("event 2", "wizardStep")
public:
    using UserControl::UserControl;
    ~VmPivotWizardCtrl() override;

    // ----- the host's interface -----
    Variant xlAppValue() const;
    void setXlApp(const Variant& app);
    Q_INVOKABLE void Begin();
    // The seven step descriptions in order, in a new collection at every call.
    Collection stepDescriptions() const;
    Variant stepDescriptionsValue() const;  // late-bound: an array of the seven texts (1 to 7)
    short currentStep() const { return static_cast<short>(currentStep_); }
    Q_INVOKABLE void ApplicationPath(const QString& aPath) { applicationPath_ = aPath; }
    Q_INVOKABLE void SourceDSN(const QString& value) { sourceDSN_ = value; }
    Q_INVOKABLE void Provider(const QString& value) { provider_ = value; }
    Q_INVOKABLE short numElements(const QString& aString);
    // Accepted and ignored (the help window sets them).
    Q_INVOKABLE void hotTipSet(short) {}
    Q_INVOKABLE void hotTipEnd(short) {}

    // ----- state the tests read -----
    sheet::ApplicationRef application() const { return xlApp_; }
    const CubeSource& cubeSource() const { return cubeSource_; }
    const QString& cubeFilePath() const { return cubeFilePath_; }
    CubeRef modelCube() const { return modelCube_; }
    olap::KSessionRef olapSession() const { return olapSession_; }
    int loadedSourceType() const { return loadedSourceType_; }
    const QString& loadedCubePath() const { return loadedCubePath_; }
    const QString& measuresDimensionName() const { return measuresDimensionName_; }
    const QString& currentDimensionName() const { return currentDimensionName_; }
    int xlVersion() const { return xlVersion_; }
    bool skipWelcomePage() const { return skipWelcomePage_; }
    int frontPage() const { return frontPage_; }
    int focusedList() const { return focusedList_; }
    // The member trees: the measures tree, and the row (1) or column (2) tree at an index.
    ui::Control* measuresTree() const { return VmDimEditMembers.data(); }
    ui::Control* memberTree(int rowsOrCols, int index) const;
    QList<int> memberTreeIndexes(int rowsOrCols) const;
    ui::Control* cubeSelector() const { return VmCubeSelectorCtrl1.data(); }

    // ----- routines other parts of the wizard and the tests reach -----
    bool dimControlExists(const QString& dimName, int rowsOrCols, int& pos);
    olap::KDimensionRef getKDimension(const QString& aCaption);
    bool checkMembersAreSelected(const QString& aDimension);
    MemberArrays GetTreeDrilledAndHiddenArrays(ui::Control* aDimEditControl, const DimensionRef& aDimension,
                                               bool useCaptions = false);
    MemberArrays GetKTreeDrilledAndHiddenArrays(ui::Control* aDimEditControl, const olap::KDimensionRef& aDimension,
                                                bool useCaptions = false);
    bool StartCellIsValid();
    QString CheckForCubFile();
    void getXlVer();
    QString getLevelName(const DimensionRef& aDim, int aDepth);

Q_SIGNALS:
    void PivotResult(bool result);
    void wizardStep(QString stepDescription, short stepNum);

protected:
    void build() override;
    void UserControl_Initialize() override;
    void UserControl_Terminate() override;

private:
    friend class PivotFieldPlacer;

    // ----- layout (pivot_layout.cpp)
    void buildPage(int page, const QString& title);
    void buildWelcomePage();
    void buildCubePage();
    void buildLayoutPage();
    void buildMemberPage(int page, int option, const char* treeName, const QString& heading);
    void buildFormatPage();
    void buildCommandBar();
    void setPageTexts();
    void wireHandlers();

    // ----- start-up, navigation and side routines (vm_pivot_wizard_ctrl.cpp)
    bool SkipFirstPage();
    void chkSkip_Click();
    void butCommand_Click(int Index);
    void ChangeWizardStep(int Index);
    void setStep(int) {}
    void bringToFront(int page);
    void butHelp_Click(int Index);
    void GetActiveWorkbookDetails();
    void vRowScroll_Change();
    QVariant isSheetProtected(const sheet::WorksheetRef& aSheet);

    // ----- cube choice and loading (cube_source.cpp)
    void SetUpConnectionDialog();
    bool CheckValidFileSelected();
    bool checkForCubAndIac(const QString& aCube);
    QString storeFolder() const;
    QString GetStoreCubePath() const;
    CubeRef GetCube();
    bool LoadCubeDetails();
    bool LoadKCubeDetails();
    bool CheckMultiHierarchies();
    void LoadMeasureDetails();
    void LoadDimensionDetails(int dimType);
    QString serverKey() const;
    void placeByDefault(const QString& name);

    // ----- layout lists (layout_lists.cpp)
    void lstCubeDetails_MouseDown(int Index);
    void lstCubeDetails_MouseMove(int Index);
    void lstCubeDetails_MouseUp(int Index);
    void lstCubeDetails_DragDrop(int Index, ui::Control* Source);
    void lstCubeDetails_GotFocus(int Index) { focusedList_ = Index; }
    void butMovement_Click(int Index);
    void dpscrllbr_Change();
    void chkDps_Click();

    // ----- member trees (member_trees.cpp)
    void lstCubeOptions_Click(int Index);
    void ClearInputBoxes();
    bool treesAvailable();
    ui::Control* newMemberTree(int rowsOrCols, int index);
    std::map<int, QPointer<ui::Control>>& treesOf(int rowsOrCols) { return rowsOrCols == 1 ? rowTrees_ : colTrees_; }
    const std::map<int, QPointer<ui::Control>>& treesOf(int rowsOrCols) const { return rowsOrCols == 1 ? rowTrees_ : colTrees_; }
    bool treeShowsDimension(ui::Control* tree, QString& name);
    int checkedMemberCount(ui::Control* tree);

    // ----- destination (destination.cpp)
    void SetUpExcel(sheet::WorkbookRef& aWb, sheet::WorksheetRef& aWs);
    bool cubeFieldExists(const QString& aField, const sheet::PivotTableRef& aPVTable);
    bool pvFieldExists(const QString& aField, const sheet::PivotTableRef& aPVTable);

    // ----- pivot table creation (create_pivot.cpp, pivot_fields.cpp)
    // What a run of CreatePivot holds while it makes the table.
    struct PivotRun {
        QString localCube;  // the cube file the table reads, unless it is a server's
        sheet::WorkbookRef wb;
        sheet::WorksheetRef ws;
        sheet::RangeRef startCell;
        sheet::PivotCacheRef cache;
        sheet::PivotTableRef table;
    };
    bool CreatePivot();
    // The steps of CreatePivot: the checks of the place chosen (each refusal told), then the table
    // made with its chart, totals, fields and formats, then the run's state let go of.
    bool pivotCanBeMade(PivotRun& run);
    bool makePivot(PivotRun& run);
    void showPivotProgress();
    QString addPivotTable(PivotRun& run);  // the table's name
    void addPivotChart(const PivotRun& run);
    void hideSubtotals(const sheet::PivotTableRef& table);
    void setDecimalPlaces(const sheet::PivotTableRef& table);
    // The hidden sheet that marks a workbook holding a table of the wizard's.
    void markPivotWorkbook(const sheet::WorkbookRef& wb, const sheet::WorksheetRef& ws);
    void endPivotRun(PivotRun& run);
    QString connectionString(const QString& localCubePath) const;
    QString pivotCubeName() const;
    void placeDimensions(const sheet::PivotTableRef& table, int listIndex, int orientation, int treeKind);
    void memberStep(const sheet::PivotTableRef& table, const QString& dimName, const QString& cubeFieldName,
                    const DimensionRef& aDim, const olap::KDimensionRef& kDim, int treeKind);
    void placeDataFields(const sheet::PivotTableRef& table);
    void progressStep();
    // The application cube's cube file that the table being built shows, opened on first use;
    // nothing outside a run or when it cannot be opened.
    olap::KSessionRef pivotCube();

    // ----- controls
    ui::CtlArray<ui::PictureBox> fralayout{this, "fralayout"};
    ui::CtlArray<ui::Label> lblTitle{this, "lblTitle"};
    ui::CtlArray<ui::Label> lblStepDescription{this, "lblStepDescription"};
    ui::Ctl<ui::Frame> fraCommand{this, "fraCommand"};
    ui::CtlArray<ui::CommandButton> butCommand{this, "butCommand"};
    ui::CtlArray<ui::CommandButton> butHelp{this, "butHelp"};
    ui::Ctl<ui::CheckBox> chkSkip{this, "chkSkip"};
    ui::CtlArray<ui::ListBox> lstCubeDetails{this, "lstCubeDetails"};
    ui::CtlArray<ui::CommandButton> butMovement{this, "butMovement"};
    ui::Ctl<ui::Label> lblReportLayout{this, "lblReportLayout"};
    ui::CtlArray<ui::ListBox> lstCubeOptions{this, "lstCubeOptions"};
    ui::Ctl<ui::Label> lblSelectMeasures{this, "lblSelectMeasures"};
    ui::Ctl<ui::Label> lblSelectRows{this, "lblSelectRows"};
    ui::Ctl<ui::Label> lblSelectColumns{this, "lblSelectColumns"};
    ui::Ctl<ui::CheckBox> chkColumnsGrand{this, "chkColumnsGrand"};
    ui::Ctl<ui::CheckBox> chkRowGrand{this, "chkRowGrand"};
    ui::Ctl<ui::CheckBox> chkColumnSubs{this, "chkColumnSubs"};
    ui::Ctl<ui::CheckBox> chkRowSubs{this, "chkRowSubs"};
    ui::Ctl<ui::CheckBox> chkDps{this, "chkDps"};
    ui::Ctl<ui::VScrollBar> dpscrllbr{this, "dpscrllbr"};
    ui::Ctl<ui::Label> lblDps{this, "lblDps"};
    ui::CtlArray<ui::CheckBox> chkDisplay{this, "chkDisplay"};
    ui::CtlArray<ui::TextBox> fraText{this, "fraText"};
    ui::Ctl<ui::VScrollBar> vRowScroll{this, "vRowScroll"};
    ui::Ctl<ui::ComboBox> cboAZ{this, "cboAZ"};
    ui::Ctl<ui::ComboBox> cboInsertSheet{this, "cboInsertSheet"};
    QPointer<ui::Control> VmCubeSelectorCtrl1;
    QPointer<ui::Control> VmDimEditMembers;
    std::map<int, QPointer<ui::Control>> rowTrees_, colTrees_;  // VmDimEditRows, VmDimEditCols

    // ----- state
    sheet::ApplicationRef xlApp_;
    QString applicationPath_;
    QString sourceDSN_ = QStringLiteral("Vantrel");
    QString provider_ = QStringLiteral("MSOLAP.2");
    int currentStep_ = 0;
    int frontPage_ = 0;
    bool skipWelcomePage_ = false;
    bool walkingToFinish_ = false;
    std::array<QString, 8> stepCaptions_;
    std::array<QString, 8> stepDescriptionTexts_;
    CubeSource cubeSource_;
    QString cubeFilePath_;
    CubeRef modelCube_;
    olap::KSessionRef olapSession_;
    int loadedSourceType_ = 0;
    QString loadedCubePath_, loadedServerKey_;
    QString measuresDimensionName_;
    bool measuresActAsDimension_ = false;
    QString currentDimensionName_;
    int xlVersion_ = 0;
    bool keyMarkersFound_ = false;
    bool ignoreOptionClick_ = false;
    bool silentFailure_ = false;
    // Layout lists' drag state.
    bool listMouseDown_ = false, listDragging_ = false;
    int dragSourceList_ = 0, focusedList_ = 0;
    // The progress window of a run of CreatePivot.
    FmWait* wait_ = nullptr;
    // A run's application cube file and its session (pivotCube).
    QString pivotCubePath_;
    olap::KSessionRef pivotCube_;
};

}  // namespace vt::pivotwizard
