// The wizard's small services: nested freezing and wait pointer, sheet and workbook protection,
// the progress window, the help button, and a cube file that another process holds.

#include "import_fixture.h"

#include "frm_progress.h"
#include "report_types.h"

#include "controls/VtHelp/wizard_help.h"
#include "runtime/clock.h"
#include "runtime/heldfiles.h"
#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "ui/controls/basic.h"
#include "ui/controls/ranges.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"
#include "ui/screen.h"
#include "runtime/testing/manual_clock.h"

#include <QFile>

namespace vt::dataimport {

// Gives the tests direct calls to the wizard's freeze, pointer and protection routines and to two
// of its flags, so that no clicks are needed to reach them. It holds a bare pointer, so the
// control must outlive the probe.
struct WizardUtilsProbe {
    VmDataImportCtrl* w;
    void freeze() { w->FreezeExcel(); }
    void unfreeze(bool force = false) { w->UnFreezeExcel(force); }
    void hourglass() { w->ShowHourglass(); }
    void unhourglass(bool force = false) { w->UnShowHourglass(force); }
    // Sets the flag and does nothing else: a sheet that is already protected stays so, and later
    // ProtectSheet calls are what feel the change.
    void suspend(bool on) { w->protectionSuspended = on; }
    void protectBook(const sheet::WorkbookRef& wb) { w->ProtectWorkBook(wb); }
    // What the load reports when it has run.
    void loadDone() {
        w->fileLoadDone = true;
        // Setting the flag does not touch the buttons; they follow once setButtons asks the gates
        // again. The false leaves butCancel as it is.
        w->setButtons(false);
    }
};

namespace test {
namespace {

class UtilsTest : public ImportTest {};

// The counts are of distinct columns and rows over all areas, not of the bounding box and not a
// sum over the areas.
TEST_F(UtilsTest, RangesAreCountedByTheColumnsAndRowsTheyTouch) {
    start();
    const sheet::WorkbookRef book = app->Workbooks()->Add();
    // The list hands out a general sheet type, so the cast gives null for a first sheet that is no
    // worksheet; the assertion then ends the test before the pointer is used.
    const sheet::WorksheetRef sheet = std::dynamic_pointer_cast<sheet::Worksheet>(book->sheetList().first());
    ASSERT_NE(sheet, nullptr);
    struct Case {
        const char* ref;
        int columns;
        long rows;
    };
    // Traced for "B2:C3,C5:E6": columns B, C and C, D, E make 4 because C counts once, and rows 2,
    // 3, 5, 6 make 4. For "D4,B9,F1" the box would span 5 columns and 9 rows, but just 3 of each
    // are touched.
    const Case cases[] = {{"B2:D5", 3, 4},
                          {"B2:C3,C5:E6", 4, 4},    // column C and no row shared
                          {"A1:B2,A1:B2,B2", 2, 2},  // overlapping areas count once
                          {"D4,B9,F1", 3, 3},
                          {"C:C", 1, 65536}};        // more rows than a 16-bit count holds
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref);
        const sheet::RangeRef r = sheet->Range(QString::fromLatin1(c.ref));
        EXPECT_EQ(report::NumColumnsInRange(r), c.columns);
        EXPECT_EQ(report::NumRowsInRange(r), c.rows);
    }
    // A null range counts as zero columns and must not be dereferenced.
    EXPECT_EQ(report::NumColumnsInRange(nullptr), 0);
    // The same cells on another sheet keep every area; nothing maps to nothing.
    const sheet::WorksheetRef other = std::dynamic_pointer_cast<sheet::Worksheet>(book->Worksheets()->Add());
    const sheet::RangeRef mapped = report::RangeOnWorksheet(other, sheet->Range("B2:C3,C5:E6"));
    EXPECT_EQ(mapped->Worksheet(), other);
    EXPECT_EQ(mapped->Address(), "$B$2:$C$3,$C$5:$E$6");
    EXPECT_FALSE(report::RangeOnWorksheet(other, nullptr));
}

// Both services count their calls: the state returns to normal when the last open call is closed,
// or at once when force is given.
TEST_F(UtilsTest, FreezingAndTheWaitPointerNest) {
    start();
    WizardUtilsProbe p{wizard()};
    p.freeze();
    p.freeze();
    EXPECT_FALSE(app->ScreenUpdating());
    // One of two freezes is still open here, so the screen must stay frozen.
    p.unfreeze();
    EXPECT_FALSE(app->ScreenUpdating());
    p.unfreeze();
    EXPECT_TRUE(app->ScreenUpdating());
    p.freeze();
    p.freeze();
    p.unfreeze(true);
    EXPECT_TRUE(app->ScreenUpdating());
    // A count left above zero would keep the next matched freeze and unfreeze from turning the
    // screen back on, so the forced call has to clear it as well.
    EXPECT_EQ(wizard()->freezeCount(), 0);

    p.hourglass();
    p.hourglass();
    EXPECT_EQ(ui::Screen::mousePointer(), ui::vbHourglass);
    p.unhourglass();
    EXPECT_EQ(ui::Screen::mousePointer(), ui::vbHourglass);
    p.unhourglass();
    EXPECT_EQ(ui::Screen::mousePointer(), ui::vbDefault);
    p.hourglass();
    p.unhourglass(true);
    EXPECT_EQ(ui::Screen::mousePointer(), ui::vbDefault);
    EXPECT_EQ(wizard()->hourglassCount(), 0);
}

// Covers protecting and unprotecting a sheet, including repeated calls, a suspended state and an
// empty argument, and then the same password on a workbook.
TEST_F(UtilsTest, SheetProtectionUsesOnePasswordAndWaitsWhilePicking) {
    start();
    const sheet::WorkbookRef book = app->Workbooks()->Add();
    const sheet::WorksheetRef sheet = std::dynamic_pointer_cast<sheet::Worksheet>(book->sheetList().first());
    ASSERT_NE(sheet, nullptr);
    // The control is held as a plain QObject because lateCall finds the method by its name and
    // passes the arguments as Variants.
    QObject* w = host().VmDataImportCtrl1;
    ui::lateCall(w, "ProtectSheet", {Variant(sheet)});
    EXPECT_TRUE(sheet->ProtectContents());
    EXPECT_TRUE(sheet->ProtectDrawingObjects());
    ui::lateCall(w, "ProtectSheet", {Variant(sheet)});  // already protected: nothing changes
    // The wizard's own password opens it.
    sheet->Unprotect(VmDataImportCtrl::protectionPassword());
    // This holds only if ProtectSheet locked the sheet with the password that protectionPassword
    // returns.
    EXPECT_FALSE(sheet->ProtectContents());
    ui::lateCall(w, "UnProtectSheet", {Variant(sheet)});  // not protected: nothing happens
    WizardUtilsProbe p{wizard()};
    // While the flag is up, ProtectSheet must leave the open sheet open; once it is down, the same
    // call works again.
    p.suspend(true);
    ui::lateCall(w, "ProtectSheet", {Variant(sheet)});
    EXPECT_FALSE(sheet->ProtectContents());
    p.suspend(false);
    ui::lateCall(w, "ProtectSheet", {Variant(sheet)});
    ui::lateCall(w, "UnProtectSheet", {Variant(sheet)});
    EXPECT_FALSE(sheet->ProtectContents());
    // An empty object reference must pass through without an error; there is no state to check
    // afterwards.
    ui::lateCall(w, "ProtectSheet", {Variant::nothing()});

    p.protectBook(book);
    EXPECT_TRUE(book->ProtectStructure());
    book->Unprotect(VmDataImportCtrl::protectionPassword());
    EXPECT_FALSE(book->ProtectStructure());
}

TEST_F(UtilsTest, ProgressWindowShowsItsBarsAndLingersBeforeItGoes) {
    start();
    auto& progress = ui::forms(deliverable()).get<frmProgress>();
    // The bar count and captions are set before ShowForm, which lays the window out from them: two
    // bars give a height of 1800 and hide the third bar with its label.
    progress.NumberOfBars = 2;
    progress.ProgBar1Caption = "Scanning";
    progress.ProgBar2Caption = "Building";
    progress.TheControl = wizard();
    progress.ShowForm();
    EXPECT_TRUE(progress.visible());
    EXPECT_EQ(progress.height(), 1800);
    EXPECT_TRUE(progress.prgBar2->visible());
    EXPECT_FALSE(progress.prgBar3->visible());
    EXPECT_FALSE(progress.lblBar3->visible());
    EXPECT_EQ(progress.lblBar2->caption(), "Building");

    // A pause across midnight still ends after about a second.
    ManualClock& clock = useManualClock(QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59, 600)));
    // Each read moves the clock on by 100 ms, so a wait that polls it comes to an end without real
    // time passing.
    clock.setAdvancePerRead(100);
    const QDateTime before = clock.peek();
    progress.HideForm();
    EXPECT_FALSE(progress.visible());
    // HideForm takes the window off the screen but keeps the form loaded.
    EXPECT_TRUE(progress.isLoaded());
    const qint64 waited = before.msecsTo(clock.peek());
    // The start is 400 ms before midnight, so the lower bound proves that the wait reached the new
    // day. A wait based on time of day alone would see the value drop from 86399.6 seconds to 0
    // there and could overrun the upper bound.
    EXPECT_GE(waited, 400);
    EXPECT_LE(waited, 2000);
}

TEST_F(UtilsTest, FinishAfterTheLoadOffersToKeepTheChoicesAsAProfile) {
    writeInput("sales.csv", "product,Region,Sales\r\nApples,North,3\r\n");
    // The whole wizard is run once for each answer. The clean-up at the end of the loop keeps
    // results and prompts of the first pass out of the second.
    for (const int answer : {ui::vbNo, ui::vbYes}) {
        toMatchPage("sales.csv");
        next();
        // The last step is reached, but OkToFinish also wants fileLoadDone, which is still false.
        EXPECT_FALSE(enabled("butFinish"));
        WizardUtilsProbe{wizard()}.loadDone();
        EXPECT_TRUE(enabled("butFinish"));
        // Answers are queued before the click, because the boxes open while the click is being
        // handled. Yes needs two more: the profile name and the OK for the message that follows.
        user().answerMsgBox(answer);
        if (answer == ui::vbYes) {
            user().answerInputBox("Weekly");
            user().answerMsgBox(ui::vbOK);
        }
        sim().click("butFinish");
        const QList<ui::Prompt> asked = user().prompts(ui::PromptKind::MessageBox);
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_EQ(asked.first().text, "Do you want to save the wizard information in a profile?");
        EXPECT_EQ(asked.first().title, "Warning");
        EXPECT_EQ(asked.first().style, ui::vbYesNo + ui::vbSystemModal + ui::vbMsgBoxSetForeground);
        // The host is told true for either answer; saving a profile has no effect on the result.
        EXPECT_EQ(results, QList<bool>({true}));
        EXPECT_EQ(wizard()->loadedProfile(), answer == ui::vbYes ? "Weekly" : "");
        // With a profile saved or loaded the question is not asked again.
        if (answer == ui::vbYes) {
            user().clearRecord();
            sim().click("butFinish");
            EXPECT_TRUE(user().record().isEmpty());
            EXPECT_EQ(results, QList<bool>({true, true}));
        }
        results.clear();
        user().clearRecord();
        host().unload();
    }
}

TEST_F(UtilsTest, HelpButtonOpensTheWizardsHelp) {
    start();
    sim().click("butHelp", 0);
    auto& help = ui::forms(deliverable()).get<help::frmHelp>();
    EXPECT_TRUE(help.visible());
    EXPECT_EQ(help.wizard, 5);
    EXPECT_EQ(help.wstep, 1);
    // The help window is given the control itself, not just the step number, so that it can talk
    // back to the wizard when it closes.
    EXPECT_EQ(help.theControl, host().VmDataImportCtrl1);
    // Closing the help tells the wizard the hot tips are over and goes.
    ui::testing::Simulator(help).click("btClose");
    EXPECT_FALSE(help.isLoaded());
}

TEST_F(UtilsTest, ACubeFileHeldByAnotherProcessIsRefusedAndKeepsItsName) {
    // A file with the probe's name is there already and stays untouched.
    writeInput("Sales.cub_", "someone else's");
    {
        // The hold lasts until the end of this inner block; the checks after it run with the cube
        // file free again.
        FileHold hold(appDir + "/Sales.cub");
        start();
        next();
        // This answers the refusal that the second Next brings up on step 2; the first Next merely
        // leaves the welcome page.
        user().answerMsgBox(ui::vbOK);
        next();
        EXPECT_EQ(takeMessages(), QStringList({"Another process has this cube open. Data Loading cannot be performed on this cube."}));
        EXPECT_EQ(wizard()->step(), 2);
    }
    // The refused attempt must leave the cube under its own name and no extra file behind.
    EXPECT_TRUE(QFile::exists(appDir + "/Sales.cub"));
    EXPECT_FALSE(QFile::exists(appDir + "/Sales.cub__"));
    QFile probe(appDir + "/Sales.cub_");
    ASSERT_TRUE(probe.open(QIODevice::ReadOnly));
    EXPECT_EQ(probe.readAll(), "someone else's");
    // With the hold gone, the same Next on the same page goes through, so the refusal left nothing
    // that blocks a retry.
    next();
    EXPECT_EQ(wizard()->step(), 3);
}

}  // namespace
}  // namespace test
}  // namespace vt::dataimport
