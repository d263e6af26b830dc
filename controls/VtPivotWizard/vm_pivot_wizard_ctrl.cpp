/*
 * Drives a seven-page wizard that ends in building a pivot table. The button handler sends Back
 * and Next to ChangeWizardStep, which checks the page being left, loads what the next page needs
 * and only then changes currentStep_. A refused check shows up solely as an unchanged
 * currentStep_, and Finish relies on that to stop its walk before CreatePivot. Start-up fills the
 * captions, page texts and cell pickers and reads the skip setting, so it has to run before Begin,
 * which acts on that setting.
 */
#include "controls/VtPivotWizard/vm_pivot_wizard_ctrl.h"

#include "runtime/collection.h"

#include "controls/VtPivotWizard/fm_wait.h"
#include "controls/VtPivotWizard/pivot_private.h"

#include "common/registry.h"
#include "controls/VtHelp/wizard_help.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "sheet/application.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "sheet/latebound.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/controls/lists.h"
#include "ui/controls/ranges.h"
#include "ui/latebound.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace vt::pivotwizard {

using namespace vt::ui;

// Accepts a collection object, a single object or an array and flattens it to a list. Empty,
// Nothing and plain values give an empty list, and elements that are not live objects are dropped,
// so the result can be shorter than the input.
QList<ObjectRef> objectList(const Variant& collection) {
    QList<ObjectRef> out;
    if (collection.isEmpty() || collection.isNothing() || (!collection.isObject() && !collection.isArray())) return out;
    if (collection.isObject()) {
        if (auto list = std::dynamic_pointer_cast<CollectionObject>(collection.toObject())) {
            for (const Variant& item : list->items)
                if (item.isObject() && !item.isNothing()) out << item.toObject();
        } else {
            // An object that is not a collection counts as a list of one.
            out << collection.toObject();
        }
        return out;
    }
    const VariantArray& a = collection.array();
    // An array without storage has no bounds to read, so this test must come before the loop.
    if (!a.isAllocated()) return out;
    for (int i = a.lbound(); i <= a.ubound(); ++i)
        if (a.at(i).isObject() && !a.at(i).isNothing()) out << a.at(i).toObject();
    return out;
}

// Wraps the objects in a collection object, the form that objectList unpacks through its first
// branch.
Variant objectArray(const QList<ObjectRef>& objects) {
    auto list = std::make_shared<CollectionObject>();
    for (const ObjectRef& o : objects) list->items.add(Variant(o));
    return Variant(list);
}

VmPivotWizardCtrl::~VmPivotWizardCtrl() = default;

// ----- the host's interface -----

Variant VmPivotWizardCtrl::xlAppValue() const { return xlApp_ ? Variant(xlApp_) : Variant::nothing(); }

void VmPivotWizardCtrl::setXlApp(const Variant& app) {
    // Anything but a live object clears the reference. With no application held, the worksheet
    // list on the last page falls back to fixed names.
    xlApp_ = app.isObject() && !app.isNothing() ? app.objectAs<sheet::Application>() : nullptr;
}

void VmPivotWizardCtrl::Begin() {
    trap(site(this), "Public Sub Begin()", [&] {
        // This is an ordinary Next from whichever page is current, so it passes over the welcome
        // page only while the wizard still stands at step 0.
        if (skipWelcomePage_) ChangeWizardStep(1);
    });
}

Collection VmPivotWizardCtrl::stepDescriptions() const {
    Collection c;
    for (int i = 1; i <= 7; ++i) c.add(Variant(stepDescriptionTexts_[i]));
    return c;
}

Variant VmPivotWizardCtrl::stepDescriptionsValue() const {
    // The array is bounds 1 to 7, matching stepDescriptionTexts_, whose slot 0 is left unused.
    VariantArray a(1, 7);
    for (int i = 1; i <= 7; ++i) a.at(i) = Variant(stepDescriptionTexts_[i]);
    return Variant(std::move(a));
}

short VmPivotWizardCtrl::numElements(const QString& aString) {
    // The namespace qualifier is needed because the member function hides the free function of the
    // same name.
    return trapResult<short>(site(this), "Public Function numElements(ByVal aString As String) As Integer",
                             [&](short& r) { r = static_cast<short>(pivotwizard::numElements(aString)); });
}

// ----- start-up and shutdown -----

void VmPivotWizardCtrl::UserControl_Initialize() {
    trap(site(this), "Private Sub UserControl_Initialize()", [&] {
        provider_ = QStringLiteral("MSOLAP.2");
        sourceDSN_ = QStringLiteral("Vantrel");
        const char* descriptions[] = {"Welcome to the PivotTable wizard", "Select a cube",
                                      "Organise dimensions",               "Choose your measure members",
                                      "Choose your row members",           "Choose your column members",
                                      "Choose PivotTable layout"};
        // Captions are stored from 1 while the C array starts at 0, hence i - 1. Slot 3, for
        // example, gets "PivotTable Wizard (Step 3 of 7)" and "Organise dimensions".
        for (int i = 1; i <= 7; ++i) {
            stepCaptions_[i] = QStringLiteral("PivotTable Wizard (Step %1 of 7)").arg(i);
            stepDescriptionTexts_[i] = QString::fromLatin1(descriptions[i - 1]);
        }
        skipWelcomePage_ = SkipFirstPage();
        chkSkip->setValue(skipWelcomePage_ ? 1 : 0);  // its Click writes back the value just read
        bringToFront(0);
        // The control takes its size from page 0 and the button bar. This has to happen before the
        // moves below, which fit the pages and the bar to the new width.
        setWidth(fralayout(0)->width() - 10);
        setHeight(fralayout(0)->height() + fraCommand->height() + 20);
        // The pages and the button bar span the control's width and stay inside it.
        for (int i : fralayout.indexes()) fralayout(i)->move(0, 0, width(), fralayout(i)->height());
        fraCommand->move(0, fraCommand->top(), width(), fraCommand->height());
        cboAZ->clear();
        for (char c = 'A'; c <= 'Z'; ++c) cboAZ->addItem(QString(QLatin1Char(c)));
        // Two-letter columns run from AA to IV. With the single letters that makes 26 + 8 * 26 +
        // 22 = 256 entries, the column count of a classic worksheet.
        for (char first = 'A'; first <= 'I'; ++first) {
            const char last = first == 'I' ? 'V' : 'Z';
            for (char second = 'A'; second <= last; ++second) cboAZ->addItem(QString(QLatin1Char(first)) + QLatin1Char(second));
        }
        // List index 0 is column A and the text below is row 1, so the start cell begins as A1.
        cboAZ->setListIndex(0);
        fraText(1)->setText(QStringLiteral("1"));
        currentStep_ = 0;
        butCommand(0)->setEnabled(false);
        butCommand(2)->setEnabled(false);
        setPageTexts();
        // The selector is held by a guarded pointer that may be null, and it is reached by member
        // name through late binding, so each use of it tests the pointer first.
        if (VmCubeSelectorCtrl1) {
            lateLet(VmCubeSelectorCtrl1, QStringLiteral("selectionType"), Variant(int32_t(SELECTION_TYPE_VT_CUBE)));
            lateCall(VmCubeSelectorCtrl1, QStringLiteral("serverTab_enabled"), {true});
        }
    });
}

void VmPivotWizardCtrl::setPageTexts() {
    // A single carriage return breaks a line and a double one leaves a blank line between
    // paragraphs. The index of each lblStepDescription is its page number, so page 0 gets no text
    // here.
    const QString br = QStringLiteral("\r");
    const QString two = QStringLiteral("\r\r");
    lblStepDescription(1)->setCaption(
        QStringLiteral("This step is where you select the cube where the data for your pivot report will be taken from."));
    lblStepDescription(2)->setCaption(
        QStringLiteral("This step allows you to specify what dimensions you want to appear in the rows, columns") + br +
        QStringLiteral("and background of the report."));
    lblStepDescription(3)->setCaption(QStringLiteral("This step  is where you select the measures to include in the pivot report."));
    lblStepDescription(4)->setCaption(
        QStringLiteral("This step allows you to specify which members of the row dimensions are to be included") + br +
        QStringLiteral("in the report."));
    lblStepDescription(5)->setCaption(
        QStringLiteral("This step allows you to specify which members of the column dimensions are to be included") + br +
        QStringLiteral("in the report."));
    lblStepDescription(6)->setCaption(
        QStringLiteral("This step is where you specify the location of the pivot report, and whether you") + br +
        QStringLiteral("want a chart generated as well."));
    lblReportLayout->setCaption(
        QStringLiteral("Drag and drop the dimensions to where you would like them to appear in the report.") + two +
        QStringLiteral("There must be at least one dimension in each of the row and column areas but none are needed in "
                       "the background area") +
        two +
        QStringLiteral("You can specify in what order the dimensions will appear in their respective areas by using the up "
                       "and down arrow buttons."));
    lblSelectMeasures->setCaption(QStringLiteral("Use checkboxes to select measures.") + two +
                                  QStringLiteral("Right click in the window to the left for options."));
    lblSelectRows->setCaption(QStringLiteral("Use checkboxes to select members.") + two +
                              QStringLiteral("You can select other row dimensions from the drop down list at the top.") + two +
                              QStringLiteral("Right click in window to the left for options."));
    lblSelectColumns->setCaption(QStringLiteral("Use checkboxes to select members.") + two +
                                 QStringLiteral("You can select other column dimensions from the drop down list at the top.") +
                                 two + QStringLiteral("Right click in the window to the left for options."));
}

void VmPivotWizardCtrl::UserControl_Terminate() {
    trap(site(this), "Private Sub UserControl_Terminate()", [&] {
        // Gives up the control's own references to the cube session, the cube and the application,
        // so that it no longer keeps them alive.
        olapSession_ = nullptr;
        modelCube_ = nullptr;
        xlApp_ = nullptr;
    });
}

bool VmPivotWizardCtrl::SkipFirstPage() {
    Variant show;
    common::fReadValue(QStringLiteral("HKCU"), QString::fromLatin1(kDefaultsKey), QString::fromLatin1(kShowWelcomeValue),
                       QStringLiteral("S"), Variant(QStringLiteral("True")), show);
    // The stored value says whether to show the page, the opposite of what this returns. The
    // default "True" therefore means the welcome page is not skipped.
    return !show.toBool();
}

void VmPivotWizardCtrl::chkSkip_Click() {
    trap(site(this), "Private Sub chkSkip_Click()", [&] {
        const bool ticked = chkSkip->value() == 1;
        // Written inverted to match SkipFirstPage: a ticked box stores "False", meaning do not
        // show.
        common::fWriteValue(QStringLiteral("HKCU"), QString::fromLatin1(kDefaultsKey), QString::fromLatin1(kShowWelcomeValue),
                            QStringLiteral("S"), Variant(ticked ? QStringLiteral("False") : QStringLiteral("True")));
        skipWelcomePage_ = ticked;
    });
}

// ----- navigation -----

void VmPivotWizardCtrl::bringToFront(int page) {
    // Raises the page and hides the others. frontPage_ records what is on screen, which can lag
    // behind currentStep_ while Finish is walking.
    fralayout(page)->zOrder(0);
    for (int i : fralayout.indexes()) fralayout(i)->setVisible(i == page);
    frontPage_ = page;
}

void VmPivotWizardCtrl::butCommand_Click(int Index) {
    trap(site(this), "Private Sub butCommand_Click(Index As Integer)", [&] {
        switch (Index) {
        case 0:
        case 1:
            // Holds back painting while pages are swapped. Passing 0 releases the lock, and each
            // way out of the Finish branch has to do so too or the window would stay frozen.
            LockWindowUpdate(hWnd());
            ChangeWizardStep(Index);
            LockWindowUpdate(0);
            break;
        case 2: {
            // On the last page there is nothing left to walk, so the table is built straight away.
            if (currentStep_ < 6) {
                LockWindowUpdate(hWnd());
                // Keeps ChangeWizardStep from bringing each passing page to the front. It must be
                // reset on both ways out of the walk, or later Next clicks would change the step
                // without showing its page.
                walkingToFinish_ = true;
                // One Next per remaining page: from step 2 the loop runs for 2, 3, 4 and 5 and
                // ends at step 6.
                for (int page = currentStep_; page <= 5; ++page) {
                    const int before = currentStep_;
                    ChangeWizardStep(1);
                    // The step did not move, so a check refused. The page that refused is shown
                    // for the user to correct, and no result is raised.
                    if (currentStep_ == before) {
                        bringToFront(currentStep_);
                        LockWindowUpdate(0);
                        walkingToFinish_ = false;
                        return;
                    }
                }
                walkingToFinish_ = false;
            }
            // A failed build keeps the wizard open on its current page, again without raising
            // PivotResult.
            if (!CreatePivot()) {
                bringToFront(currentStep_);
                LockWindowUpdate(0);
                return;
            }
            Q_EMIT PivotResult(true);
            LockWindowUpdate(0);
            break;
        }
        case 3: Q_EMIT PivotResult(false); break;
        default: break;
        }
    });
}

void VmPivotWizardCtrl::ChangeWizardStep(int Index) {
    trap(site(this), "Private Sub ChangeWizardStep(Index As Integer)", [&] {
        Screen::setMousePointer(vbHourglass);
        // Compared with currentStep_ at the end. Refusals below break out of the switch rather
        // than return, so the mouse pointer is restored in either case.
        const int old = currentStep_;
        if (Index == 0) {
            currentStep_ = std::max(0, currentStep_ - 1);
            // Going back onto a member page restores the dimension chosen there: step 4 reads
            // lstCubeOptions(1) and step 5 reads lstCubeOptions(2). Going back does not run the
            // page checks.
            if (currentStep_ == 4 || currentStep_ == 5)
                currentDimensionName_ = lstCubeOptions(currentStep_ - 3)->text();
            else
                currentDimensionName_.clear();
        } else {
            switch (currentStep_) {
            case 0:
                // The connection dialog is set up only when a selector exists and has no
                // application selected yet.
                if (VmCubeSelectorCtrl1 && lateGet(VmCubeSelectorCtrl1, QStringLiteral("SelectedApp")).toString().isEmpty())
                    SetUpConnectionDialog();
                currentStep_ = 1;
                break;
            case 1:
                if (!CheckValidFileSelected()) break;
                if (cubeSource_.sourceType == SELECTION_TYPE_VT_CUBE) {
                    loadedSourceType_ = SELECTION_TYPE_VT_CUBE;
                    // Forgets any file or server cube loaded earlier, together with its session,
                    // before loading the application's cube. The other branch drops modelCube_ in
                    // turn, so the two kinds of source are not mixed.
                    loadedServerKey_.clear();
                    loadedCubePath_.clear();
                    olapSession_ = nullptr;
                    if (LoadCubeDetails()) currentStep_ = 2;
                } else {
                    if (LoadKCubeDetails()) currentStep_ = 2;
                    modelCube_ = nullptr;
                }
                break;
            case 2:
                // Rows (2) and Columns (3) must each hold a dimension, while the Background list
                // may stay empty.
                if (lstCubeDetails(2)->listCount() == 0 || lstCubeDetails(3)->listCount() == 0) {
                    showMessage(50007, QString(), QStringLiteral("Dimensions required"));
                    break;
                }
                if (!treesAvailable()) break;
                LoadMeasureDetails();
                currentStep_ = 3;
                break;
            case 3:
                if (checkedMemberCount(VmDimEditMembers) == 0) {
                    showMessage(50006, measuresDimensionName_, QStringLiteral("Measures required"));
                    break;
                }
                // The name is set before the details are loaded and is empty when the list has no
                // entries. The check on leaving the page is then skipped.
                currentDimensionName_ = lstCubeOptions(1)->listCount() > 0 ? lstCubeOptions(1)->text() : QString();
                LoadDimensionDetails(1);
                currentStep_ = 4;
                break;
            case 4:
                // Tests the row dimension currently shown before currentDimensionName_ is
                // overwritten with the first column choice.
                if (!currentDimensionName_.isEmpty() && !checkMembersAreSelected(currentDimensionName_)) break;
                currentDimensionName_ = lstCubeOptions(2)->listCount() > 0 ? lstCubeOptions(2)->text() : QString();
                LoadDimensionDetails(2);
                currentStep_ = 5;
                break;
            case 5:
                if (currentDimensionName_.isEmpty() || checkMembersAreSelected(currentDimensionName_)) {
                    GetActiveWorkbookDetails();
                    currentStep_ = 6;
                }
                chkDps_Click();
                // The sign of the scroll value is dropped for display, so -2 and 2 both show as 2.
                lblDps->setCaption(QString::number(std::abs(dpscrllbr->value())));
                break;
            default: break;
            }
        }
        if (currentStep_ != old) {
            // Pages count from 0 but captions and the reported number from 1, so step 2 is
            // announced as 3. The signal is also raised for each page passed during a Finish walk.
            Q_EMIT wizardStep(stepCaptions_[currentStep_ + 1], static_cast<short>(currentStep_ + 1));
            if (!walkingToFinish_) bringToFront(currentStep_);
            setStep(currentStep_);
            // Back and Finish are unavailable on the welcome page, and Next is unavailable on the
            // last one.
            butCommand(0)->setEnabled(currentStep_ != 0);
            butCommand(1)->setEnabled(currentStep_ != 6);
            butCommand(2)->setEnabled(currentStep_ != 0);
        }
        Screen::setMousePointer(vbDefault);
    });
}

// ----- side routines of the last page -----

void VmPivotWizardCtrl::GetActiveWorkbookDetails() {
    trap(site(this), "Private Sub GetActiveWorkbookDetails()", [&] {
        cboInsertSheet->clear();
        sheet::WorkbookRef wb = xlApp_ ? xlApp_->ActiveWorkbook() : nullptr;
        // Added first so that it is always entry 0, which is the one selected at the end.
        cboInsertSheet->addItem(QStringLiteral("New Sheet"));
        if (wb) {
            auto sheets = wb->Worksheets();
            for (int i = 1; i <= sheets->Count(); ++i) {
                sheet::SheetRef s = sheets->Item(i);
                // -1 is Excel's value for a visible sheet. Hidden and very hidden sheets have
                // other values and are left out of the list.
                if (sheet::getMember(s, QStringLiteral("Visible")).toInt32() == -1)
                    cboInsertSheet->addItem(sheet::getMember(s, QStringLiteral("Name")).toString());
            }
        } else {
            // Without an open workbook, the default sheet names of a new one are offered.
            for (const char* n : {"Sheet1", "Sheet2", "Sheet3"}) cboInsertSheet->addItem(QString::fromLatin1(n));
        }
        cboInsertSheet->setListIndex(0);
    });
}

void VmPivotWizardCtrl::vRowScroll_Change() {
    // Only the magnitude is used as the row number, so a scroll value of -12 gives row 12.
    trap(site(this), "Private Sub vRowScroll_Change()",
         [&] { fraText(1)->setText(QString::number(std::abs(vRowScroll->value()))); });
}

QVariant VmPivotWizardCtrl::isSheetProtected(const sheet::WorksheetRef& aSheet) {
    return trapResult<QVariant>(site(this), "Private Function isSheetProtected(aSheet As Excel.Worksheet) As Variant",
                                [&](QVariant& r) { r = aSheet->ProtectContents(); });
}

void VmPivotWizardCtrl::butHelp_Click(int Index) {
    // Index plays no part: each help button opens the same wizard help.
    trap(site(this), "Private Sub butHelp_Click(Index As Integer)", [&] { help::showWizardHelp(deliverable(), this); });
}

}  // namespace vt::pivotwizard
