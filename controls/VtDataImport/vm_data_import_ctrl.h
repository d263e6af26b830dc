#pragma once
// VmDataImportCtrl: the data load wizard. It leads the user from the choice of a cube to the page
// on which the load runs, by one of two routes:
//
//   file route (7 steps):   1 welcome, 2 cube, 3 input file, 4 preview and start row, 5 format
//                           (separators, qualifier, header line), 6 field matching, 7 load options
//   report route (6 steps): 1 welcome, 2 cube, 3 report range, 4 and 5 the report's analysis,
//                           6 load options
//
// The route is chosen on the cube page (the report route is the default). Each step has a setup
// run when the page is entered and a post-processing run on Next, which accepts the step by
// setting stepAccepted or tells the user why the page stays. Back runs no post-processing.
//
// Host protocol (late-bound, see addin/wizard_host.h): the host sets SelectedApp (the store path)
// and XLApp (the spreadsheet), calls Begin, shows each stepDescription as its caption, ends on
// wizardResult (True from Finish, False from Cancel or DoCancel), moves itself off the screen on
// FormMinimize and back on RestoreForm. To open a stored profile it calls LoadProfile after Begin.
//
// The load (Execute Data Load): load_run.cpp for the file route (LineLoader, LineParser and
// FactWriter do the lines), report_load.cpp for the report route, whose data cells come from the
// report analysis through readReportCell; new members: new_members.h, frm_new_members.h,
// new_member_commands.cpp. A load that meets a full disk or a lock held by another process is
// undone and leaves the wizard open (load_failure.h); one stopped after its commit is finished the
// next time the cube is opened (rebuild_mark.h).
//
// Sources: vm_data_import_ctrl.cpp (frame and step flow), import_layout.cpp (the pages),
// step_cube.cpp, step_input.cpp, step_format.cpp, step_match.cpp, step_options.cpp, profiles.cpp,
// wizard_utils.cpp, load_engine.cpp, load_run.cpp, report_load.cpp, new_member_commands.cpp; the
// report route: report_analysis.cpp (steps 3 to 5, the range and its events), report_scan.cpp,
// report_examine.cpp, report_details.cpp, report_sheet.cpp, report_corrections.cpp,
// report_picks.cpp (the user's picks on the analysis sheets), report_new_members.cpp,
// report_key.cpp, report_ranges.cpp (report_types.h).
//
// Every procedure runs under the library's error trap; foreseeable problems (a missing or empty
// file, an unbalanced qualifier, a damaged profile) are messages and leave the wizard usable.

#include "relation.h"
#include "report_types.h"

#include "model/model_types.h"
#include "olap/k_types.h"
#include "runtime/variant.h"
#include "sheet/fwd.h"
#include "ui/usercontrol.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>
#include <vector>

class QFile;

namespace vt {
class VtError;
}

namespace vt::common {
class TempFile;
}

namespace vt::olap {
class KConnection;
class KCommand;
}  // namespace vt::olap

namespace vt::ui {
class CheckBox;
class ComboBox;
class CommandButton;
class CommonDialog;
class DirListBox;
class DriveListBox;
class FileListBox;
class FlexGrid;
class Frame;
class ImageList;
class Label;
class ListItem;
class ListView;
class Menu;
class Node;
class OptionButton;
class ProgressBar;
class TextBox;
class TreeView;
class UpDown;
}  // namespace vt::ui

namespace vt::dataimport {

struct ProfileInfo;
class ReportEventSink;
struct LoadRunEnding;
struct ReportRun;
struct FileRun;
struct DataInfo;
struct ReportCellInfo;

// The report route's details: the chosen range, the analysis sheets and the report workbook.
class clsReportDetails : public Object {
public:
    sheet::RangeRef ReportRangeOriginal;
    sheet::RangeRef ReportRange;
    ReportDimsList ReportDims;
    sheet::WorksheetRef InitialSheet;
    sheet::WorksheetRef DataSheet;
    sheet::WorksheetRef DataSheetHidden;
    sheet::WorksheetRef DataSheetHidden2;
    sheet::RangeRef ReportMemberCells;
    sheet::RangeRef ReportDataCells;
    sheet::RangeRef RecordsToProcessRange;
    sheet::RangeRef RecordsNOTToProcessRange;
    // The data cells an enabled calculated cell computes: not loaded, but named and counted as
    // not loaded when the load runs.
    sheet::RangeRef CalculatedCellsRange;
    sheet::WorkbookRef ReportWorkbook;
};
using ReportDetailsRef = std::shared_ptr<clsReportDetails>;

class VmDataImportCtrl : public ui::UserControl {
    Q_OBJECT
    Q_CLASSINFO("ProgID", "VmDataImport.VmDataImportCtrl")
    Q_PROPERTY(vt::Variant repDetails READ repDetailsValue WRITE setRepDetailsValue)
    Q_PROPERTY(vt::Variant TheReportWorkbook READ theReportWorkbookValue WRITE setTheReportWorkbookValue)
    Q_PROPERTY(vt::Variant TheOriginalSheet READ theOriginalSheetValue WRITE setTheOriginalSheetValue)
    Q_PROPERTY(vt::Variant TheReportSheet READ theReportSheetValue WRITE setTheReportSheetValue)
    Q_PROPERTY(vt::Variant XLApp READ xlAppValue WRITE setXLApp)
    Q_PROPERTY(QString SelectedApp READ selectedApp WRITE setSelectedApp)
    Q_CLASSINFO("event 1", "wizardResult")
    Q_CLASSINFO("event 2", "stepDescription")
    Q_CLASSINFO("event 3", "FormMinimize")
    Q_CLASSINFO("event 4", "RestoreForm")
public:
    using UserControl::UserControl;
    ~VmDataImportCtrl() override;

    // ----- the public interface -----
    Variant repDetailsValue() const;
    void setRepDetailsValue(const Variant& v);
    Variant theReportWorkbookValue() const;
    void setTheReportWorkbookValue(const Variant& v);
    Variant theOriginalSheetValue() const;
    void setTheOriginalSheetValue(const Variant& v);
    Variant theReportSheetValue() const;
    void setTheReportSheetValue(const Variant& v);
    Variant xlAppValue() const;
    void setXLApp(const Variant& anXLApp);
    const QString& selectedApp() const { return storePath; }
    void setSelectedApp(const QString& anAppPath);

    Q_INVOKABLE void Begin();
    Q_INVOKABLE void DoCancel();
    Q_INVOKABLE void SetRange(const vt::Variant& aRange);
    Q_INVOKABLE void doRestore();
    Q_INVOKABLE vt::Variant RemoveRangeFromRange(const vt::Variant& rangeToRemove, const vt::Variant& targetRange);
    Q_INVOKABLE void AddMembersRange();
    Q_INVOKABLE void DeSelectRangeClick();
    Q_INVOKABLE void ReSelectRangeClick();
    Q_INVOKABLE void LoadProfile(const QString& aProfileName);
    Q_INVOKABLE void hotTipSet(short) {}
    Q_INVOKABLE void hotTipEnd(short) {}
    Q_INVOKABLE void ProtectSheet(const vt::Variant& aSheet);
    Q_INVOKABLE void UnProtectSheet(const vt::Variant& aSheet);
    Q_INVOKABLE void SetMemRange(const vt::Variant& aRange);

    // ----- what tests and the seams read -----
    int step() const { return currentStep; }
    int route() const { return importSource; }
    // The page in front: its control array name ("fraStep" or "fraStepReports") and index.
    QString shownPage() const;
    const RelationList& rules() const { return fieldRules; }
    const QStringList& fieldNames() const { return inputFieldNames; }
    const QString& separatorText() const { return separators; }
    bool hasHeaderRow() const { return headerRow; }
    int firstRow() const { return startRow; }
    int64_t lineCount() const { return inputLineCount; }
    const QString& inputFile() const { return inputFilePath; }
    const QString& cubeName() const { return loadedCubeName; }
    const CubeRef& model() const { return cubeModel; }
    const QString& errorLog() const { return errorLogPath; }
    const QString& loadedProfile() const { return profileName; }
    int freezeCount() const { return freezeDepth; }
    int hourglassCount() const { return hourglassDepth; }
    // The protection password of the report sheets and workbook.
    static QString protectionPassword();

Q_SIGNALS:
    void wizardResult(bool Result);
    void stepDescription(QString description, short stepNumber);
    void FormMinimize();
    void RestoreForm();

protected:
    void build() override;
    void UserControl_Initialize() override;
    void UserControl_Terminate() override;

private:
    // Tests reach the nesting counters and protection helpers through it.
    friend struct WizardUtilsProbe;
    friend struct LoadProbe;
    friend struct CorrectionsProbe;

    // ----- layout (import_layout.cpp) -----
    void buildFrame();
    void buildWelcome();
    void buildCubePage();
    void buildInputPage();
    void buildPreviewPage();
    void buildFormatPage();
    void buildMatchPage();
    void buildOptionsPage();
    void buildReportPages();
    void wireHandlers();
    ui::Label* addText(ui::Frame* page, int top, const QString& text, int height = 255, int left = 240, int width = 7800);

    // ----- frame (vm_data_import_ctrl.cpp) -----
    void SetStep(int stepNum);
    bool OkToMoveOn();
    bool OkToMoveBack();
    bool OkToFinish();
    void setButtons(bool withCancel);
    void LoadLabelDescriptions();
    void SetupStepDescriptions();
    bool SkipFirstPage();
    void KillReportDetails();
    ui::ProgressBar* BarToShow(int which);
    void runSetup(int stepNum);
    void runPostProcess(int stepNum);
    void butNext_Click();
    void butBack_Click();
    void butFinish_Click();
    void butCancel_Click();
    void butHelp_Click(int Index);
    void chkSkip_Click();
    void postProcessStep4File();
    // A refusal: the message under "Error", OK only, system modal, brought to the foreground.
    static void refuse(const QString& text);

    // ----- cube page (step_cube.cpp) -----
    void SetUpCubeSelector();
    void setupStep2();
    void postProcessStep2();
    bool CubFileIsOpen(const QString& aCubFilePath);
    // Opens the local cube file and its first cube's session and command.
    void openLocalCube();
    void releaseCube();
    // When the fact database carries the mark of a load stopped after its commit: stores the
    // cube's definition the load left there, rebuilds the local cube file and removes the mark.
    void finishInterruptedLoad(const QString& vtfPath);
    // The chosen cube's file beside the store.
    QString cubeFile(const QString& name, const char* extension) const;
    // Whether the name can be used as a file name beside the store (no path, no drive, no "..").
    static bool plainFileName(const QString& name);

    // ----- input file page (step_input.cpp) -----
    void optnFromFile_Click();
    void optnFromReport_Click();
    void setupStep3();
    void postProcessStep3();
    void DriveInput_Change();
    void DirInput_Change();
    void FileInput_PathChange();
    void cmbInputFileTypes_Click();
    void CheckReportDetails();

    // ----- preview and format (step_format.cpp) -----
    void setupStep4File();
    void setupStep5File();
    void postProcessStep5File();
    void DrawDataPreview();
    void rebuildSeparators();
    void guessSeparator();
    void guessFormat();
    void countLines();
    void drawRawPreview();
    void chkHeaderLine_Click();
    void chkConsecutive_Click();
    void cmbTextQual_Click();
    void edtOther_Change();
    void spnStart_Change();
    void lblStart_Change();
    void digitsOnly(int16_t& KeyAscii);
    // The qualifier the preview and the fields use: the selected entry of the qualifier list.
    QString qualifierInUse() const;
    // Tells the user when the file holds a qualifier that never closes; true when it does.
    bool reportUnbalanced(const QString& qualifier);

    // ----- field matching (step_match.cpp) -----
    void setupStep6File();
    void SetUpReportFields();
    void SetupOptionFields();
    void autoMatch();
    void SetFieldIcon(const QString& fieldType, const QString& value, int icon);
    void SetNextButton();
    bool DimsOK();
    void setRelation(const QString& inp, const QString& outp, const QString& rType, const QString& Member);
    void addRuleRow(const relation& r);
    void butGuess_Click();
    void lstInputFields_Click();
    void lstCubeFields_Click();
    void listMouseDown(ui::ListView* list, int16_t Button, float x, float y);
    void listMouseMove(ui::ListView* list, int16_t Button, float x, float y);
    void disarm();
    void listDragOver(ui::ListView* list, float x, float y);
    void lstCubeFields_DragDrop(float x, float y);
    void lstInputFields_DragDrop(float x, float y);
    void mnuSetDefault_Click();
    // The dimension of the cube model with exactly that name, or nothing.
    DimensionRef GetDimObject(const QString& dimName);
    // Shows how the members of the cube's time dimensions are named (none: the label is hidden).
    void showTimeMemberNames();
    // Tells the user about rules of a profile that name fields no longer there, and drops them.
    void dropStaleRules(const QString& profile);

    // ----- options (step_options.cpp) -----
    void setupOptions(bool reportRoute);
    void errorLogClick(bool reportRoute);
    void errorChoiceClick(bool reportRoute);
    void errorLogChange(bool reportRoute);
    void browseLog(bool reportRoute);
    void dataChoiceClick(int which, bool reportRoute);
    void chkProcessAll_Click();
    void edtRecords_Change();
    QString GetLogFile();
    // The log file dialog over errorLogPath; nothing when the user cancels.
    std::optional<QString> askLogFile();
    // Whether a path may serve as the error log (not a store, cube or fact file).
    static bool acceptableLogPath(const QString& path);
    // Whether the load may append to the error log: a file that can be made, that the application
    // does not keep, inside the application folder or chosen by the user in this run of the wizard.
    // Otherwise says why and asks for the file to use; false when the user cancels.
    bool logFileAccepted(bool reportRoute);
    void butViewAudit_Click();
    void butViewError_Click();

    // ----- profiles (profiles.cpp) -----
    void butSave_Click();
    bool FileExistsInStore(const QString& aName, int aType);
    bool GetProfileInfo(const QString& aProfileName, ProfileInfo& profInf);
    bool LoadProfile4CSV(const ProfileInfo& profInfo);
    bool profileApplicable(const ProfileInfo& profInfo);
    bool openProfileCube(const QString& name);
    bool extractFromStore(const QString& name, int type, const common::TempFile& tmp);
    void takeProfileSettings(const ProfileInfo& profInfo);
    void showProfileSteps(const ProfileInfo& profInfo);
    void applyFormatBoxes();

    // ----- utilities (wizard_utils.cpp) -----
    void FreezeExcel();
    void UnFreezeExcel(bool force = false);
    void ShowHourglass();
    void UnShowHourglass(bool force = false);
    void ProtectWorkBook(const sheet::WorkbookRef& aWb);
    void UnProtectWorkBook(const sheet::WorkbookRef& aWb);
    bool isSheetProtected(const sheet::WorksheetRef& aSheet);
    bool isWorkbookProtected(const sheet::WorkbookRef& aWb);

    // ----- the load (load_engine.cpp) -----
    void butRun_Click();
    void butRunReports_Click();
    bool checkRecordsToProcess();
    bool AnyNewMembers();
    std::shared_ptr<class clsNewMemberDetails> GetNewMemDetails(const QString& aDim, const QString& aMemCaption);
    bool HasNewMems(const QString& aDim);
    // The new member commands (new_member_commands.cpp).
    void cmdAddMembers_Click();
    void cmdEditNewMembers_Click();
    sheet::RangeRef GetSelectedRange(const sheet::WorksheetRef& aSheet);
    void runNewMembersWindow(bool finding, const sheet::RangeRef& picked);
    // The steps of a run (load_run.cpp).
    void addToAudit(const QString& msg, bool noDate = false);
    // The cube's fact database opened for a run; false (told, the hourglass put back) when it
    // cannot be.
    bool openFactDatabase(class FactWriter& fact, const QString& appFolder, QString& factPath);
    // The run's audit log filed in the store as an audit trail item named by the date and time,
    // shown by the audit viewer, and removed.
    void storeAuditTrail();
    void rebuildAndReconnect(ui::TreeView* tree, const QString& appFolder, const QString& factPath, bool auditing,
                             QString& buildError);
    // The file route's run (load_run.cpp), in its steps.
    bool fileRunAccepted(FileRun& run);
    void startFileRun(FileRun& run);
    void loadFileLines(FileRun& run);
    void keepStorageFailure(FileRun& run, const VtError& e);
    bool anyCalculatedCell();
    void noteCalculatedFigures(FileRun& run, int64_t lineNumber, const DataInfo& data);
    void commitFileRun(FileRun& run);
    // The ending both runs share (load_run_end.cpp).
    void endLoadRun(LoadRunEnding& end);
    void rebuildAfterLoad(LoadRunEnding& end, QString& buildError, bool& rebuildPending);
    void showLoadSummary(const LoadRunEnding& end);
    // A run whose rows could not be written: nothing loaded, the buttons as before, the person told.
    void endFailedLoadRun(ui::TreeView* tree, ui::Node* root, bool removeAuditLog, const std::vector<ui::CommandButton*>& buttons,
                          const std::vector<bool>& enabledBefore, const QString& message);
    // The report route's run (report_load.cpp), in its steps.
    bool readReportCell(const sheet::RangeRef& cell, ReportCellInfo& info);
    bool reportRunAccepted();
    void startReportAudit(ReportRun& run);
    void createPendingMembers(ReportRun& run);
    void loadReportCells(ReportRun& run);
    bool loadReportCell(ReportRun& run, const sheet::RangeRef& cell);
    bool reportCellNotLoaded(ReportRun& run, const sheet::RangeRef& cell, const QString& why, bool error = true);
    QString calcCellComputing(const ReportCellInfo& info);
    void commitReportRun(ReportRun& run);
    void storeNewStructure(ReportRun& run, LoadRunEnding& end);

    // ----- the report analysis (report_analysis.cpp) -----
    void setupStep3Report();
    void postProcessStep3Report();
    void setupStep4Report();
    void postProcessStep4Report();
    void setupStep5Report();
    void butGetRange_Click();
    bool IsGoodRange(const sheet::RangeRef& aRange);
    bool IsGoodSheet(const sheet::WorksheetRef& aSheet);
    void RemoveSheet(const sheet::WorksheetRef& aSheet);
    void MakeOnlySheetVisible(const sheet::WorksheetRef& aSheet);
    // events of the user's report sheet, the report workbook and "Report Data"
    friend class ReportEventSink;
    friend class frmChangeDataCellInfo;
    void watchReportEvents();
    void TheOriginalSheet_Change(const sheet::RangeRef& Target);
    void TheReportWorkbook_BeforeClose(bool& Cancel);
    void TheReportSheet_BeforeDoubleClick(const sheet::RangeRef& Target, bool& Cancel);
    void chkLoadParents_Click();
    // the scan and the default members (report_scan.cpp)
    bool ScanReportRange();
    void GetCellDimensionDetails(const sheet::RangeRef& aCell);
    bool anyMembersFound();
    // Whether a member cell stands in a row or a column of the report's figures.
    bool labelsFigures(const sheet::RangeRef& cell);
    QString CellDimension(const sheet::RangeRef& aCell);
    void SetUpDefaultDimensionList();
    void butDefaultMember_Click();
    void lstVwDefaultMembers_DblClick();
    // the examination and the dimension areas (report_examine.cpp)
    bool ExamineReport();
    static QString supportAddress();
    void MakeDataSheets();
    ReportDimensionAreaRef findArea(const QString& aDimName) const;
    void WorkOutDimensionRange(const QString& aDimName);
    void CleanDimensionRange(const QString& aDimName, bool showProgress = true);
    void CheckDimRanges();
    bool RangeBelongsToDimension(const QString& aDimension, const sheet::RangeRef& aRange);
    // the cell details (report_details.cpp)
    void SetUpCellDetails();
    void SetUpMemberCellDetails(const sheet::RangeRef& aRange, bool showProgress = true);
    void FillInMemberCellBlanks(const QString& aDimName, bool showProgress = true);
    void copyBlankMemberDetails(const QString& aDimName, const sheet::WorksheetRef& details, ui::ProgressBar* bar, bool showProgress);
    void SetUpDataCellDetails(const sheet::RangeRef& aRange, bool showProgress = true);
    MemberRef GetCellMember(const MemberCollection& mems, const sheet::RangeRef& aCell, sheet::RangeRef* dimRange = nullptr);
    MemberRef GetDimensionMember(const MemberCollection& mems, const QString& aDim);
    bool GetCellDetails(const sheet::RangeRef& aCell, cellInfo& aCellInfo, bool loading = false);
    // the data loading report sheet and the data cell analysis (report_sheet.cpp)
    void SetUpReportSheet();
    void SetUpMemberCellDetailsAdvanced(const sheet::RangeRef& aRange, bool showProgress = true);
    void FillInMemberCellBlanksAdvanced(const QString& aDimName, bool showProgress = true);
    void SetUpDataCellDetailsAdvanced(const sheet::RangeRef& aRange, bool showProgress = true, bool Remove = true);
    bool AnalyseDataCell(const sheet::RangeRef& aCell, const cellInfo* info = nullptr, bool Remove = true);
    sheet::RangeRef subtractRange(const sheet::RangeRef& rangeToRemove, const sheet::RangeRef& targetRange);
    bool HasDefaultMember(const QString& aDimName);
    bool MemberToBeCreated(const QString& aDimName, const QString& aMemName);
    // The member still to be created that a member cell's details (key and label) describe.
    std::shared_ptr<class clsNewMemberDetails> describedPendingMember(const QString& aDimName, const QString& key,
                                                                      const QString& label);
    // the corrections (report_corrections.cpp)
    void memberCellCorrection(const sheet::RangeRef& Target);
    void dataCellCorrection(const sheet::RangeRef& Target);
    void ChangeDataCell(const sheet::RangeRef& aCell, const cellInfo& oldCellInfo, const cellInfo& newCellInfo);
    void ReAnalyseRange(const sheet::RangeRef& aCell, const QString& aDimension, bool doAllCases, bool isPartOfRange);
    // the user's picks on the analysis sheets (report_picks.cpp) and the colour keys (report_key.cpp)
    void butSelectDataCells_Click();
    void cmdDeselectDataCells_Click();
    void cmdReselectDataCells_Click();
    void openDataPicker(int what, const sheet::WorksheetRef& onSheet, const sheet::RangeRef& preset);
    void dataPickClick(bool exclude);
    void DeselectDataCells(sheet::RangeRef aRange);
    void ReselectDataCells(sheet::RangeRef aRange);
    void buildColourKeys();
    // The key's description at rest on the page after the analysis: the grey cells a calculated
    // cell computes, by calculated cell (report_calc_note.cpp); "" when there are none.
    void showCalculatedCellsNote();
    QString calculatedCellsNote_;
    QPointer<ui::Label> keyDescription_;
    // the report brought up to date after members to create were declared (report_new_members.cpp)
    void CheckDataCells(const PendingMembers& pending);

    // ----- controls: frame -----
    ui::CtlArray<ui::Frame> fraStep{this, "fraStep"};
    ui::CtlArray<ui::Frame> fraStepReports{this, "fraStepReports"};
    ui::Ctl<ui::Frame> fraCommand{this, "fraCommand"};
    ui::Ctl<ui::CommandButton> butBack{this, "butBack"};
    ui::Ctl<ui::CommandButton> butNext{this, "butNext"};
    ui::Ctl<ui::CommandButton> butFinish{this, "butFinish"};
    ui::Ctl<ui::CommandButton> butCancel{this, "butCancel"};
    ui::CtlArray<ui::CommandButton> butHelp{this, "butHelp"};
    ui::CtlArray<ui::Label> lblText{this, "lblText"};
    ui::Ctl<ui::CheckBox> chkSkip{this, "chkSkip"};
    // cube page
    ui::Ctl<ui::OptionButton> optnFromReport{this, "optnFromReport"};
    ui::Ctl<ui::OptionButton> optnFromFile{this, "optnFromFile"};
    ui::Ctl<ui::Label> lblImportFromReport{this, "lblImportFromReport"};
    ui::Ctl<ui::Label> lblImportFromFile{this, "lblImportFromFile"};
    QPointer<ui::Control> VmCubeSelectorCtrl1;
    // input file page
    ui::Ctl<ui::DriveListBox> DriveInput{this, "DriveInput"};
    ui::Ctl<ui::DirListBox> DirInput{this, "DirInput"};
    ui::Ctl<ui::FileListBox> FileInput{this, "FileInput"};
    ui::Ctl<ui::ComboBox> cmbInputFileTypes{this, "cmbInputFileTypes"};
    // preview page
    ui::Ctl<ui::FlexGrid> grdPreview{this, "grdPreview"};
    ui::Ctl<ui::TextBox> lblStart{this, "lblStart"};
    ui::Ctl<ui::UpDown> spnStart{this, "spnStart"};
    ui::Ctl<ui::Frame> fraDataType{this, "fraDataType"};
    ui::Ctl<ui::OptionButton> optDelimited{this, "optDelimited"};
    ui::Ctl<ui::OptionButton> optFixedWidth{this, "optFixedWidth"};
    // format page
    ui::Ctl<ui::Frame> fraDelimiters{this, "fraDelimiters"};
    ui::Ctl<ui::CheckBox> chkTab{this, "chkTab"};
    ui::Ctl<ui::CheckBox> chkSemi{this, "chkSemi"};
    ui::Ctl<ui::CheckBox> chkComma{this, "chkComma"};
    ui::Ctl<ui::CheckBox> chkColon{this, "chkColon"};
    ui::Ctl<ui::CheckBox> chkOther{this, "chkOther"};
    ui::Ctl<ui::TextBox> edtOther{this, "edtOther"};
    ui::Ctl<ui::CheckBox> chkConsecutive{this, "chkConsecutive"};
    ui::Ctl<ui::ComboBox> cmbTextQual{this, "cmbTextQual"};
    ui::Ctl<ui::CheckBox> chkHeaderLine{this, "chkHeaderLine"};
    ui::Ctl<ui::FlexGrid> grdPreview2{this, "grdPreview2"};
    // match page
    ui::Ctl<ui::ListView> lstInputFields{this, "lstInputFields"};
    ui::Ctl<ui::ListView> lstCubeFields{this, "lstCubeFields"};
    ui::Ctl<ui::ListView> lstRules{this, "lstRules"};
    ui::Ctl<ui::ImageList> imgIcons{this, "imgIcons"};
    ui::Ctl<ui::CommandButton> butGuess{this, "butGuess"};
    ui::Ctl<ui::Label> lblDragInfo1{this, "lblDragInfo1"};
    ui::Ctl<ui::Label> lblDragInfo2{this, "lblDragInfo2"};
    ui::Ctl<ui::Label> lblDragInfo3{this, "lblDragInfo3"};
    // How the members of the cube's time dimensions are named, for the file's date columns.
    ui::Ctl<ui::Label> lblTimeMembers{this, "lblTimeMembers"};
    ui::Ctl<ui::Menu> mnuCubePopup{this, "mnuCubePopup"};
    ui::Ctl<ui::Menu> mnuSetDefault{this, "mnuSetDefault"};
    // options page, file route
    ui::Ctl<ui::Frame> fraOptions{this, "fraOptions"};
    ui::Ctl<ui::CheckBox> chkErrorLog{this, "chkErrorLog"};
    ui::Ctl<ui::TextBox> edtErrorLog{this, "edtErrorLog"};
    ui::Ctl<ui::CommandButton> butBrowse{this, "butBrowse"};
    ui::Ctl<ui::ComboBox> cmbError{this, "cmbError"};
    ui::Ctl<ui::CheckBox> chkAuditLog{this, "chkAuditLog"};
    ui::Ctl<ui::OptionButton> radInitialize{this, "radInitialize"};
    ui::Ctl<ui::OptionButton> radOverwrite{this, "radOverwrite"};
    ui::Ctl<ui::OptionButton> radAppend{this, "radAppend"};
    ui::Ctl<ui::OptionButton> radReverse{this, "radReverse"};
    ui::Ctl<ui::CommandButton> butViewAudit{this, "butViewAudit"};
    ui::Ctl<ui::CommandButton> butViewError{this, "butViewError"};
    ui::Ctl<ui::CommandButton> butRun{this, "butRun"};
    ui::Ctl<ui::CommandButton> butSave{this, "butSave"};
    ui::Ctl<ui::CheckBox> chkProcessAll{this, "chkProcessAll"};
    ui::Ctl<ui::TextBox> edtRecords{this, "edtRecords"};
    ui::Ctl<ui::TreeView> trvProgress{this, "trvProgress"};
    ui::Ctl<ui::Label> lblNumToProcess{this, "lblNumToProcess"};
    ui::Ctl<ui::CommonDialog> cdlLogFile{this, "cdlLogFile"};
    // report pages
    ui::Ctl<ui::Frame> fraReportRange{this, "fraReportRange"};
    ui::Ctl<ui::TextBox> txtReportRange{this, "txtReportRange"};
    ui::Ctl<ui::CommandButton> butGetRange{this, "butGetRange"};
    ui::Ctl<ui::Label> lblSelectRange{this, "lblSelectRange"};
    ui::Ctl<ui::Label> lblHitNext{this, "lblHitNext"};
    ui::Ctl<ui::ProgressBar> prgBarScanReportRange{this, "prgBarScanReportRange"};
    ui::Ctl<ui::Label> lblUnlocatedDims{this, "lblUnlocatedDims"};
    ui::Ctl<ui::Label> lblCheckDataCells{this, "lblCheckDataCells"};
    ui::Ctl<ui::ListView> lstDefaultMembers{this, "lstDefaultMembers"};
    ui::Ctl<ui::CommandButton> butDefaultMember{this, "butDefaultMember"};
    ui::Ctl<ui::CheckBox> chkLoadParents{this, "chkLoadParents"};
    ui::Ctl<ui::Label> lblExclude{this, "lblExclude"};
    ui::Ctl<ui::Label> lblInclude{this, "lblInclude"};
    ui::Ctl<ui::Label> lblAddMembers{this, "lblAddMembers"};
    ui::Ctl<ui::Label> lblEditMembers{this, "lblEditMembers"};
    ui::Ctl<ui::Label> lblNewMembers{this, "lblNewMembers"};
    ui::Ctl<ui::Frame> fraNewMembers{this, "fraNewMembers"};
    ui::Ctl<ui::CommandButton> cmdAddMembers{this, "cmdAddMembers"};
    ui::Ctl<ui::CommandButton> cmdEditNewMembers{this, "cmdEditNewMembers"};
    ui::Ctl<ui::Frame> fraIncorrectCells{this, "fraIncorrectCells"};
    ui::Ctl<ui::CommandButton> butSelectDataCells{this, "butSelectDataCells"};
    ui::Ctl<ui::Frame> fraSelectDataCells{this, "fraSelectDataCells"};
    ui::Ctl<ui::CommandButton> cmdDeselectDataCells{this, "cmdDeselectDataCells"};
    ui::Ctl<ui::CommandButton> cmdReselectDataCells{this, "cmdReselectDataCells"};
    // options page, report route
    ui::Ctl<ui::Frame> Frame6{this, "Frame6"};
    ui::Ctl<ui::CheckBox> chkErrorReports{this, "chkErrorReports"};
    ui::Ctl<ui::TextBox> edterrorLogReports{this, "edterrorLogReports"};
    ui::Ctl<ui::CommandButton> cmderrorReports{this, "cmderrorReports"};
    ui::Ctl<ui::ComboBox> cmbErrorReports{this, "cmbErrorReports"};
    ui::Ctl<ui::CheckBox> chkAuditReports{this, "chkAuditReports"};
    ui::Ctl<ui::OptionButton> radInitializeReports{this, "radInitializeReports"};
    ui::Ctl<ui::OptionButton> radOverwriteReports{this, "radOverwriteReports"};
    ui::Ctl<ui::OptionButton> radAppendReports{this, "radAppendReports"};
    ui::Ctl<ui::OptionButton> radReverseReports{this, "radReverseReports"};
    ui::Ctl<ui::CommandButton> butViewAuditReports{this, "butViewAuditReports"};
    ui::Ctl<ui::CommandButton> butViewErrorsReports{this, "butViewErrorsReports"};
    ui::Ctl<ui::CommandButton> butRunReports{this, "butRunReports"};
    ui::Ctl<ui::TreeView> trvProgressReports{this, "trvProgressReports"};

    // The twin controls of the two options pages.
    struct OptionControls {
        ui::CheckBox* errorLog;
        ui::TextBox* errorPath;
        ui::CommandButton* browse;
        ui::ComboBox* onError;
        ui::CheckBox* audit;
        std::array<ui::OptionButton*, 4> data;  // initialize, overwrite, append, reverse
    };
    OptionControls optionControls(bool reportRoute);

    // ----- state -----
    std::array<QString, 8> fileStepCaptions, fileStepTitles, reportStepCaptions, reportStepTitles;
    int currentStep = 1;
    int importSource = 1;
    bool movingForward = true;
    bool stepAccepted = false;
    bool skipWelcome = false;
    bool profileApplied = false;
    bool profileBeingApplied = false;
    QString profileName;
    bool closingDown = false;
    bool fileLoadDone = false;
    bool reportLoadDone = false;
    QString storePath;
    QString storeFolder;
    CubeRef cubeModel;
    QString loadedCubeName;
    bool cubeChanged = false;
    QString localCubePath;
    QString providerName;
    std::shared_ptr<olap::KConnection> olapConnection;
    olap::KSessionRef olapSession;
    std::shared_ptr<olap::KCommand> olapCommand;
    QString inputFilePath;
    bool inputFileChanged = false;
    QString savedDrive;
    QString detectedSeparator;
    QString separators;
    int consecutiveAsOne = 0;
    QString textQualifier = QStringLiteral("\"");
    bool headerRow = true;
    int startRow = 1;
    int64_t inputLineCount = 0;
    bool lineCountKnown = false;
    bool settingOptions = false;
    RelationList fieldRules;
    QStringList inputFieldNames;
    bool dragArmed = false;
    float dragStartX = 0;
    float dragStartY = 0;
    ui::ListItem* dragInputItem = nullptr;
    ui::ListItem* dragCubeItem = nullptr;
    int doErrorLog = 1;
    int doAuditLog = 1;
    int processAll = 1;
    int onErrorChoice = 0;
    int recordsToProcess = 0;
    QString errorLogPath = QStringLiteral("Error.log");
    QString chosenLogPath_;  // the error log the user chose in this run of the wizard
    bool initCube = false;
    bool appendData = false;
    bool reverseData = false;
    bool overwriteData = true;
    QString auditLogPath;
    std::shared_ptr<QFile> auditFile_;  // kept open while a run writes its audit log
    bool loadRunning_ = false;          // a run is writing lines: Cancel stops it, nothing else
    bool loadCancelRequested_ = false;
    ReportDetailsRef repDetails_;
    bool rescanNeeded = false;
    bool reanalysisNeeded = false;
    bool reportSheetNeeded = false;
    bool reanalysing = false;
    bool loadParents = false;
    bool reportWorkbookProtected = false;
    sheet::WorksheetRef reportBlankSheet;
    int freezeDepth = 0;
    int hourglassDepth = 0;
    bool protectionSuspended = false;
    sheet::WorkbookRef TheReportWorkbook;
    sheet::WorksheetRef TheOriginalSheet;
    sheet::WorksheetRef TheReportSheet;
    std::shared_ptr<ReportEventSink> reportEvents_;
    bool terminating_ = false;
};

}  // namespace vt::dataimport
