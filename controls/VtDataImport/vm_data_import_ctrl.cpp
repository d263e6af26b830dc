// The frame of the wizard: initialisation, the host's interface, the step tables, showing a step,
// the gates of the buttons and Back, Next, Finish and Cancel.

#include "vm_data_import_ctrl.h"

#include "import_private.h"

#include "common/registry.h"
#include "controls/VtHelp/wizard_help.h"
#include "olap/k_command.h"
#include "olap/k_connection.h"
#include "olap/k_session.h"
#include "sheet/application.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "ui/controls/filelists.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/controls/listview.h"
#include "ui/controls/lists.h"
#include "ui/controls/ranges.h"
#include "ui/msgbox.h"

namespace vt::dataimport {

using namespace vt::ui;

namespace {

const QString kDefaultsKey = QStringLiteral("Software\\Vantrel\\Defaults");
const QString kWelcomeSwitch = QStringLiteral("ShowDataLoadingWizardStep1");

}  // namespace

// One application reference for the whole process, shared by every wizard control in it. It is
// empty until setXLApp fills it and again after UserControl_Terminate, so code must test it before
// use. It is returned by reference because callers assign to it.
sheet::ApplicationRef& excelApp() {
    static sheet::ApplicationRef app;
    return app;
}

// Also shared by the process. UserControl_Initialize creates the collection; KillReportDetails,
// Cancel and termination drop it, so it can be null while a control still exists.
std::shared_ptr<NewMembersCollection>& pendingNewMembers() {
    static std::shared_ptr<NewMembersCollection> members;
    return members;
}

VmDataImportCtrl::~VmDataImportCtrl() = default;

// Shows the reason and changes no state. A step that refuses calls this and returns with
// stepAccepted still false, which keeps butNext_Click on the same page.
void VmDataImportCtrl::refuse(const QString& text) { MsgBox(text, kRefusalStyle, QStringLiteral("Error")); }

// ----- initialisation and termination -----

void VmDataImportCtrl::UserControl_Initialize() {
    trap(site(this), "Private Sub UserControl_Initialize()", [&] {
        SetupStepDescriptions();
        // All pages are stacked in the same corner with their sizes kept, so SetStep can show one
        // just by raising it.
        for (int i : fraStep.indexes()) fraStep(i)->move(0, 0, fraStep(i)->width(), fraStep(i)->height());
        for (int i : fraStepReports.indexes()) fraStepReports(i)->move(0, 0, fraStepReports(i)->width(), fraStepReports(i)->height());
        // The two columns together stay 80 units narrower than the list: a width of 4000 gives
        // 1960 each, 3920 in all.
        const int half = lstDefaultMembers->width() / 2 - 40;
        lstDefaultMembers->columnHeaders().setWidth(1, half);
        lstDefaultMembers->columnHeaders().setWidth(2, half);
        // The flag is up while the code picks the first qualifier, marking the change as the
        // wizard's own and not the user's.
        settingOptions = true;
        cmbTextQual->setListIndex(0);
        settingOptions = false;

        // 1 stands for a spreadsheet report and 0 for a delimited file; every step table and gate
        // below branches on this value.
        importSource = 1;
        fieldRules.clear();
        inputFieldNames.clear();
        headerRow = true;
        processAll = 1;
        startRow = 1;
        overwriteData = true;
        consecutiveAsOne = 0;
        // Character 34 is the double quote.
        textQualifier = QString(QChar(34));
        doAuditLog = 1;
        doErrorLog = 1;
        movingForward = true;
        LoadLabelDescriptions();

        skipWelcome = SkipFirstPage();
        // Ticking the box here writes the same setting back through its click.
        chkSkip->setValue(skipWelcome ? 1 : 0);
        // The first step is settled here but not shown; Begin does that. It must be set before
        // setButtons, whose gates read it. Starting on 2 leaves Back enabled, so the welcome page
        // can still be reached.
        currentStep = skipWelcome ? 2 : 1;
        setButtons(false);
        SetUpCubeSelector();
        repDetails_ = std::make_shared<clsReportDetails>();
        pendingNewMembers() = std::make_shared<NewMembersCollection>();
    });
}

void VmDataImportCtrl::UserControl_Terminate() {
    trap(site(this), "Private Sub UserControl_Terminate()", [&] {
        // Raised before anything is taken down, so that code called from the lines below can tell
        // that the control is going.
        terminating_ = true;
        ShowHourglass();
        for (auto* table : {&fileStepCaptions, &fileStepTitles, &reportStepCaptions, &reportStepTitles}) table->fill(QString());
        fieldRules.clear();
        inputFieldNames.clear();
        releaseCube();
        // Has to run while repDetails_ and the application reference still exist, since it removes
        // the sheets and closes the workbook through them. That is why both are reset later.
        KillReportDetails();
        repDetails_.reset();
        pendingNewMembers().reset();
        // Forced, because an interrupted step may have left several freezes open and no matching
        // calls will come any more.
        if (excelApp()) UnFreezeExcel(true);
        reportBlankSheet.reset();
        TheReportSheet.reset();
        TheReportWorkbook.reset();
        TheOriginalSheet.reset();
        UnShowHourglass(true);
        // Last on purpose: the steps above still need the application to close the workbook and
        // unfreeze the screen.
        excelApp().reset();
    });
}

// Fills the caption and title tables that SetStep reads by step number. The tables count from 1
// and the text arrays from 0, so step 3 of a file import takes fileTitles[2], "Select Input file".
void VmDataImportCtrl::SetupStepDescriptions() {
    const char* fileTitles[] = {"Welcome to the Data Load Wizard", "Select Cube", "Select Input file", "Data File Preview",
                                "Choose Data File Format", "Match Data Fields", "Perform Data Load"};
    const char* reportTitles[] = {"Welcome to the Data Load Wizard", "Select Cube", "Select Report Range",
                                  "Pre analysis information", "Post analysis information", "Perform Data Load"};
    for (int i = 1; i <= 7; ++i) {
        fileStepCaptions[i] = QStringLiteral("Data Load Wizard (Step %1 of 7)").arg(i);
        fileStepTitles[i] = QString::fromLatin1(fileTitles[i - 1]);
    }
    // The report path has six steps, so slot 7 of its tables gets no text here.
    for (int i = 1; i <= 6; ++i) {
        reportStepCaptions[i] = QStringLiteral("Data Load Wizard (Step %1 of 6)").arg(i);
        reportStepTitles[i] = QString::fromLatin1(reportTitles[i - 1]);
    }
}

void VmDataImportCtrl::LoadLabelDescriptions() {
    lblImportFromFile->setCaption(QStringLiteral("Allows you to import data from a csv or other delimited file"));
    lblImportFromReport->setCaption(QStringLiteral("Allows you to import data from a spreadsheet report"));
    lblSelectRange->setCaption(QStringLiteral("Please select the area of the spreadsheet where your report is located."));
    lblHitNext->setCaption(QStringLiteral("The wizard will do an initial scan of the selected report range to work out which ") +
                           QStringLiteral("cells may correspond to cube members, and which cells may correspond to data to be "
                                          "imported into the cube."));
    lblUnlocatedDims->setCaption(
        QStringLiteral("Any dimensions which were not found in the report should be allocated a default member ") +
        QStringLiteral("to use in the data loading process.") + QStringLiteral("\n\n") +
        QStringLiteral("Also listed will be any dimensions where just one member was found in the report. ") +
        QStringLiteral("You can change the default member for these dimensions as well."));
    lblCheckDataCells->setCaption(
        QStringLiteral("Some cells may have been wrongly marked as data cells when in fact they correspond ") +
        QStringLiteral("to member cells. If you think this is the case select those data cells which you believe are in fact "
                       "members."));
    lblExclude->setCaption(QStringLiteral("Exclude cells from the data import process"));
    lblInclude->setCaption(QStringLiteral("Reinclude previously excluded cells"));
    lblAddMembers->setCaption(QStringLiteral("Add new members which currently don't exist within the cube"));
    lblEditMembers->setCaption(QStringLiteral("Edit the properties of new members"));
    lblNewMembers->setCaption(
        QStringLiteral("Any member cells which exist in the report but not in the cube can be added to the cube. This will happen ") +
        QStringLiteral("when the data import process takes place"));
    lblDragInfo1->setCaption(
        QStringLiteral("Drag your input file fields over to the correct cube dimension or measure to create a loading rule."));
    lblDragInfo2->setCaption(QStringLiteral("Right Click on a dimension to give it a default member."));
    lblDragInfo3->setCaption(
        QStringLiteral("All dimensions and at least 1 measure must have an input field associated with them to advance."));
}

// The stored setting says whether to show the page, the reverse of what is returned: "False" means
// skip. The comparison trims and ignores case, so " false " skips too, while any other text shows
// the page.
bool VmDataImportCtrl::SkipFirstPage() {
    Variant value;
    common::fReadValue(QStringLiteral("HKCU"), kDefaultsKey, kWelcomeSwitch, QStringLiteral("S"), QStringLiteral("True"), value);
    return value.toString().trimmed().compare(QLatin1String("False"), Qt::CaseInsensitive) == 0;
}

// Writes the reverse of the tick, to match what SkipFirstPage reads. The current page does not
// change; the choice counts when a control is next initialised.
void VmDataImportCtrl::chkSkip_Click() {
    trap(site(this), "Private Sub chkSkip_Click()", [&] {
        const bool ticked = chkSkip->value() == 1;
        common::fWriteValue(QStringLiteral("HKCU"), kDefaultsKey, kWelcomeSwitch, QStringLiteral("S"),
                            ticked ? QStringLiteral("False") : QStringLiteral("True"));
        skipWelcome = ticked;
    });
}

// ----- the host's interface -----

Variant VmDataImportCtrl::repDetailsValue() const { return repDetails_ ? Variant(repDetails_) : Variant::nothing(); }
void VmDataImportCtrl::setRepDetailsValue(const Variant& v) {
    // A value that is not an object clears the reference; the workbook and sheet setters below
    // follow the same rule.
    repDetails_ = v.isObject() ? v.objectAs<clsReportDetails>() : nullptr;
}
Variant VmDataImportCtrl::theReportWorkbookValue() const {
    return TheReportWorkbook ? Variant(TheReportWorkbook) : Variant::nothing();
}
void VmDataImportCtrl::setTheReportWorkbookValue(const Variant& v) {
    TheReportWorkbook = v.isObject() ? v.objectAs<sheet::Workbook>() : nullptr;
}
Variant VmDataImportCtrl::theOriginalSheetValue() const {
    return TheOriginalSheet ? Variant(TheOriginalSheet) : Variant::nothing();
}
void VmDataImportCtrl::setTheOriginalSheetValue(const Variant& v) {
    TheOriginalSheet = v.isObject() ? v.objectAs<sheet::Worksheet>() : nullptr;
}
Variant VmDataImportCtrl::theReportSheetValue() const { return TheReportSheet ? Variant(TheReportSheet) : Variant::nothing(); }
void VmDataImportCtrl::setTheReportSheetValue(const Variant& v) {
    TheReportSheet = v.isObject() ? v.objectAs<sheet::Worksheet>() : nullptr;
}
Variant VmDataImportCtrl::xlAppValue() const { return excelApp() ? Variant(excelApp()) : Variant::nothing(); }

// Sets the reference shared by the process, not one owned by this control. A value that is not an
// object clears it, and KillReportDetails then skips its work on the sheets.
void VmDataImportCtrl::setXLApp(const Variant& anXLApp) {
    trap(site(this), "Public Property Set XLApp(anXLApp As Excel.Application)",
         [&] { excelApp() = anXLApp.isObject() ? anXLApp.objectAs<sheet::Application>() : nullptr; });
}

void VmDataImportCtrl::setSelectedApp(const QString& anAppPath) {
    trap(site(this), "Public Property Let SelectedApp(ByVal anAppPath As String)", [&] {
        storePath = anAppPath;
        // Either kind of slash may end the folder, so the later one wins; a missing one gives -1.
        // For "C:\Cubes\app.x" the cut is 8 and the folder becomes "C:\Cubes\", with its slash
        // kept.
        const qsizetype cut = std::max(anAppPath.lastIndexOf(QLatin1Char('\\')), anAppPath.lastIndexOf(QLatin1Char('/')));
        storeFolder = cut < 0 ? QString() : anAppPath.left(cut + 1);
        // The folder already ends in a slash, so the name is simply appended. Without a folder the
        // path is the bare file name, relative to the current directory.
        errorLogPath = storeFolder + QStringLiteral("Error.log");
        // The folder may be unreachable; the directory list then stays where it was.
        silentTrap([&] {
            if (!storeFolder.isEmpty()) DirInput->setPath(storeFolder);
        });
    });
}

// Shows the step chosen in UserControl_Initialize. It is separate so that the host can pass in the
// application and paths before the first page is set up.
void VmDataImportCtrl::Begin() {
    trap(site(this), "Public Sub Begin()", [&] { SetStep(currentStep); });
}

// Takes the same way as the button, so during a running load it asks the load to stop and does not
// close the wizard.
void VmDataImportCtrl::DoCancel() {
    trap(site(this), "Public Sub DoCancel()", [&] { butCancel_Click(); });
}

// Looks through both sets of pages for the highest z-index and returns the array's name with the
// index in brackets. On a tie the first one found stays, and with no pages the result is empty.
QString VmDataImportCtrl::shownPage() const {
    // The page in front is the one raised last.
    int best = -1;
    QString name;
    for (const CtlArray<Frame>* pages : {&fraStep, &fraStepReports}) {
        for (int i : pages->indexes()) {
            const int z = (*pages)(i)->zIndex();
            if (z <= best) continue;
            best = z;
            name = pages->name() + QStringLiteral("(%1)").arg(i);
        }
    }
    return name;
}

// ----- showing a step -----

void VmDataImportCtrl::runSetup(int stepNum) {
    // Steps 1 and 2 are common to both imports; from step 3 on the source decides which setup
    // runs.
    const bool file = importSource == 0;
    switch (stepNum) {
    case 1: break;
    case 2: setupStep2(); break;
    case 3: file ? setupStep3() : setupStep3Report(); break;
    case 4: file ? setupStep4File() : setupStep4Report(); break;
    case 5: file ? setupStep5File() : setupStep5Report(); break;
    // The load page is step 6 for a report and step 7 for a file. Both use setupOptions, and its
    // argument tells them apart.
    case 6: file ? setupStep6File() : setupOptions(true); break;
    case 7: if (file) setupOptions(false); break;
    default: break;
    }
}

void VmDataImportCtrl::SetStep(int stepNum) {
    trap(site(this), "Private Sub SetStep(stepNum As Integer)", [&] {
        // Setup runs before the page is raised, so the user does not see it half filled.
        if (stepNum >= 1 && stepNum <= 7) runSetup(stepNum);
        // Report imports borrow steps 1 and 2 from fraStep and have their own pages from step 3.
        // If find returns null, the page in front stays there.
        Frame* page = importSource == 0 || stepNum < 3 ? fraStep.find(stepNum) : fraStepReports.find(stepNum);
        if (page) page->zOrder(0);
        const auto& captions = importSource == 0 ? fileStepCaptions : reportStepCaptions;
        // The caption is taken from currentStep after setup has run, while the signal carries
        // stepNum. Callers must therefore update currentStep before they call SetStep. The range
        // check keeps the index within slots 0 to 7.
        const QString caption = currentStep >= 0 && currentStep < 8 ? captions[currentStep] : QString();
        emit stepDescription(caption, static_cast<short>(stepNum));
    });
}

// Decides whether Next is enabled, not whether the step will be accepted; that is judged at the
// click by runPostProcess. Matching fields is the exception, as DimsOK is asked beforehand. The
// last step of each path gives false.
bool VmDataImportCtrl::OkToMoveOn() {
    if (importSource == 0) {
        if (currentStep == 6) return DimsOK();
        return currentStep < 7;
    }
    return currentStep < 6;
}

bool VmDataImportCtrl::OkToMoveBack() {
    // Once a profile has been applied, Back works from step 5 upwards: from 5 the user can return
    // to 4, but not on to 3.
    if (profileApplied) return currentStep >= 5;
    return currentStep >= 2;
}

// Needs the last step of the path and its finished load; each source has its own flag, so a file
// load does not open Finish for a report.
bool VmDataImportCtrl::OkToFinish() {
    if (importSource == 0) return currentStep >= 7 && fileLoadDone;
    return currentStep >= 6 && reportLoadDone;
}

// Applies the gates after a change of step or of the data they read. Cancel is switched on when
// asked for and is not disabled here.
void VmDataImportCtrl::setButtons(bool withCancel) {
    butNext->setEnabled(OkToMoveOn());
    butBack->setEnabled(OkToMoveBack());
    butFinish->setEnabled(OkToFinish());
    if (withCancel) butCancel->setEnabled(true);
}

// Runs the check that belongs to leaving a step. A step passes by setting stepAccepted; a number
// without a case leaves it as the caller set it.
void VmDataImportCtrl::runPostProcess(int stepNum) {
    const bool file = importSource == 0;
    switch (stepNum) {
    case 1: stepAccepted = true; break;
    case 2: postProcessStep2(); break;
    case 3: file ? postProcessStep3() : postProcessStep3Report(); break;
    case 4: file ? postProcessStep4File() : postProcessStep4Report(); break;
    // Both branches of the conditional must have the same type, hence the cast to void around the
    // assignment.
    case 5: file ? postProcessStep5File() : void(stepAccepted = true); break;
    case 6: stepAccepted = true; break;
    default: break;
    }
}

void VmDataImportCtrl::butNext_Click() {
    trap(site(this), "Private Sub butNext_Click()", [&] {
        // Whatever a step leaves behind, Excel is unfrozen and the pointer normal afterwards.
        struct Restore {
            // The destructor runs at any exit from the block, an early return or a caught
            // exception included. Both calls are forced, so nested freezes and hourglasses left by
            // a step are cleared together.
            VmDataImportCtrl* c;
            ~Restore() {
                c->UnFreezeExcel(true);
                c->UnShowHourglass(true);
            }
        } restore{this};
        movingForward = true;
        // Cleared first, so a step that returns early or shows a refusal counts as not accepted.
        stepAccepted = false;
        // Off while the step is processed, so that a second click cannot start the same work
        // again; setButtons below restores it according to the gates.
        butNext->setEnabled(false);
        runPostProcess(currentStep);
        if (stepAccepted) {
            // Raised before SetStep, which takes the caption from currentStep.
            ++currentStep;
            SetStep(currentStep);
        }
        // True also brings Cancel back, in case the step had switched it off.
        setButtons(true);
    });
}

void VmDataImportCtrl::butBack_Click() {
    trap(site(this), "Private Sub butBack_Click()", [&] {
        struct Restore {
            VmDataImportCtrl* c;
            ~Restore() {
                c->UnFreezeExcel(true);
                c->UnShowHourglass(true);
            }
        } restore{this};
        // Lets setup code tell a page reached by Back from one reached by Next.
        movingForward = false;
        // Nothing is checked or saved on the way back, and there is no lower limit here: the
        // method relies on OkToMoveBack having disabled the button on step 1.
        --currentStep;
        SetStep(currentStep);
        setButtons(false);
    });
}

void VmDataImportCtrl::butFinish_Click() {
    trap(site(this), "Private Sub butFinish_Click()", [&] {
        // A report import clears up its sheets and workbook before the host hears of the result. A
        // file import has none of these and may instead offer to save a profile.
        if (importSource == 1) {
            closingDown = true;
            // Must come before repDetails_ is reset, because it finds the sheets to remove through
            // that object.
            KillReportDetails();
            repDetails_.reset();
            pendingNewMembers().reset();
            UnFreezeExcel(true);
            UnShowHourglass(true);
        } else if (profileName.isEmpty()) {
            if (MsgBox(QStringLiteral("Do you want to save the wizard information in a profile?"), kQuestionStyle,
                       QStringLiteral("Warning")) == vbYes)
                butSave_Click();
        }
        // Sent for both sources and whatever the answer about the profile was, so declining to
        // save does not turn the finish into a cancel.
        emit wizardResult(true);
    });
}

void VmDataImportCtrl::butCancel_Click() {
    trap(site(this), "Private Sub butCancel_Click()", [&] {
        // While a load writes its lines, Cancel stops the load and undoes it; the wizard stays.
        if (loadRunning_) {
            // Sets a request and returns: the load itself has to notice the flag, and the host
            // gets no wizardResult from this click.
            loadCancelRequested_ = true;
            return;
        }
        closingDown = true;
        // Also called for a file import. The details object created at start exists there too, but
        // its sheet and workbook work depends on what it holds and on an application being set.
        KillReportDetails();
        repDetails_.reset();
        pendingNewMembers().reset();
        UnFreezeExcel(true);
        UnShowHourglass(true);
        emit wizardResult(false);
    });
}

// The index is not used: each button of the array opens the same help, which gets the control
// itself as its source.
void VmDataImportCtrl::butHelp_Click(int Index) {
    trap(site(this), "Private Sub butHelp_Click(Index As Integer)", [&] { help::showWizardHelp(deliverable(), this); });
}

// Rows count from 1, so a typed "0" is turned into "1" and accepted. An empty text is refused, and
// stepAccepted stays false.
void VmDataImportCtrl::postProcessStep4File() {
    const QString text = lblStart->text();
    if (text.isEmpty()) {
        refuse(QStringLiteral("You haven't specified a start row."));
        return;
    }
    if (text == QLatin1String("0")) lblStart->setText(QStringLiteral("1"));
    stepAccepted = true;
}

void VmDataImportCtrl::KillReportDetails() {
    trap(site(this), "Private Sub KillReportDetails()", [&] {
        ShowHourglass();
        // Without details or an application there is nothing to close. A later call, such as
        // termination after Cancel, finds repDetails_ empty and goes straight to the resets below.
        if (repDetails_ && excelApp()) {
            // Comes before the removals, since a workbook with a protected structure does not let
            // its sheets be deleted.
            if (repDetails_->ReportWorkbook) UnProtectWorkBook(repDetails_->ReportWorkbook);
            FreezeExcel();
            RemoveSheet(repDetails_->DataSheet);
            RemoveSheet(repDetails_->DataSheetHidden);
            RemoveSheet(repDetails_->DataSheetHidden2);
            RemoveSheet(repDetails_->InitialSheet);
            if (repDetails_->ReportWorkbook) {
                TheReportWorkbook.reset();  // the wizard's own close asks nothing
                silentTrap([&] {
                    // Alerts are off so that Excel asks nothing during the close, and Close(false)
                    // drops unsaved changes. The inner trap keeps a failed close from skipping the
                    // line that turns alerts on again.
                    excelApp()->setDisplayAlerts(false);
                    repDetails_->ReportWorkbook->Close(false);
                });
                excelApp()->setDisplayAlerts(true);
            }
            // Not forced, unlike in the button handlers: it matches the FreezeExcel above and
            // leaves a freeze made by a caller in place. The hourglass call at the end works the
            // same way.
            UnFreezeExcel();
        }
        // The references are dropped even when the block above was skipped. repDetails_ itself is
        // left to the callers, which reset it right afterwards.
        pendingNewMembers().reset();
        TheReportWorkbook.reset();
        TheReportSheet.reset();
        reportBlankSheet.reset();
        UnShowHourglass();
    });
}

}  // namespace vt::dataimport
