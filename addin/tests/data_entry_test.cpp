// Data entry mode on a local cube: entering and leaving it, the grid drawn from the cube, edits
// checked, written back and tracked, and the commit with its audit trail.

#include "addin/data_entry_format.h"
#include "addin/tests/data_entry_fixture.h"
#include "appstore/application_store.h"
#include "sheet/application.h"
#include "sheet/commandbars.h"
#include "sheet/constants.h"
#include "sheet/testing/sheet_kit.h"
#include "runtime/testing/qt_printers.h"
#include "runtime/clock.h"
#include "ui/msgbox.h"
#include "ui/testing/user.h"
#include "runtime/testing/point_watch.h"
#include "runtime/testing/manual_clock.h"
#include "runtime/testing/run_again.h"

#include <QFile>
#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

namespace vt::vtmain::testing {
namespace {

using ui::User;

QStringList captionsOf(const sheet::ControlRef& popup) {
    QStringList out;
    for (int i = 1; i <= popup->Controls()->Count(); ++i) out << popup->Controls()->Item(i)->Caption();
    return out;
}

class DataEntrySheetTest : public DataEntryTest {};

TEST_F(DataEntrySheetTest, ActivatingTheSheetConnectsDrawsAndShowsTheMenuLeavingItPutsSettingsBack) {
    app->setCalculation(sheet::xlCalculationManual);
    auto wb = makeWorkbook();
    auto grid = sheetOf(wb, "Data Entry");
    grid->Range("B5")->setValue(999);  // stale: the drawing puts the cube's value back
    enter(wb);
    EXPECT_TRUE(messages().isEmpty());
    ASSERT_TRUE(dataEntryMenu());
    EXPECT_EQ(captionsOf(dataEntryMenu()), QStringList({"Commit", "View Changes", "Enable Auto Update", "Enable Autofit",
                                                         "Enable Parent Changes"}));
    EXPECT_EQ(app->Calculation(), sheet::xlCalculationAutomatic);
    EXPECT_TRUE(dataEntry().dataEntryActive);

    // Region North in the background: Fruit 30 / 3, Apples 10 / 1, Pears 20 / 2, Carrots 30 / 3.
    EXPECT_EQ(grid->Range(gridCell("[Product].[Fruit]", "[Measures].[Amount]"))->Value().toDouble(), 30);
    EXPECT_EQ(grid->Range(gridCell("[Product].[Fruit].[Apples]", "[Measures].[Amount]"))->Value().toDouble(), 10);
    EXPECT_EQ(grid->Range(gridCell("[Product].[Veg].[Carrots]", "[Measures].[Units]"))->Value().toDouble(), 3);
    EXPECT_EQ(sheetOf(wb, "Data Entry Copy")->Range("B5")->Value().toDouble(), 10);
    // Parent cells in the parent colour, leaf cells white, the background member in blue.
    const int parentFill = grid->Range("B4")->Interior()->ColorIndex().toInt32();
    EXPECT_TRUE(parentFill == 35 || parentFill == 43) << parentFill;
    EXPECT_EQ(grid->Range("B5")->Interior()->ColorIndex().toInt32(), 2);
    EXPECT_EQ(grid->Range("B1")->Font()->ColorIndex().toInt32(), 5);
    EXPECT_EQ(grid->Range("A5")->Value().toString(), "Green apples");

    // Activating it again builds no second menu.
    leave(wb);
    enter(wb);
    int menusNamed = 0;
    for (int i = 1; i <= app->CommandBars()->Item(1)->Controls()->Count(); ++i)
        if (app->CommandBars()->Item(1)->Controls()->Item(i)->Caption() == "Data Entry") ++menusNamed;
    EXPECT_EQ(menusNamed, 1);

    leave(wb);
    EXPECT_FALSE(dataEntryMenu());
    EXPECT_FALSE(dataEntry().dataEntryActive);
    EXPECT_EQ(app->Calculation(), sheet::xlCalculationManual);
    EXPECT_TRUE(messages().isEmpty());
}

// The audit trail items of the store, each as its text.
QStringList auditTrails(const QString& store, const QString& folder) {
    QStringList out;
    applicationStore st;
    for (int i = 1; i <= st.itemCount(store, 10); ++i) {
        const QString name = st.itemName(store, i, 10);
        const QString file = folder + "/audit.txt";
        st.extractItem(store, name, file, 10);
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        out << name + "\n" + QString::fromUtf8(f.readAll());
    }
    return out;
}

TEST_F(DataEntrySheetTest, EditsAreCheckedWrittenBackAndTrackedOneRowACell) {
    auto wb = makeWorkbook();
    enter(wb);
    auto grid = sheetOf(wb, "Data Entry");
    host::testing::WindowUser& person = atWindow();
    auto& user = User::instance();

    // 10 -> 12 -> 15: one row, the first value kept as the original (found again by the member's
    // name, which the row holds, not by its caption "Green apples").
    ASSERT_TRUE(person.typeCell("B5", "12"));
    ASSERT_TRUE(person.typeCell("B5", "15"));
    EXPECT_EQ(rowsOf("deFact"), QStringList({"Amount|Apples|North|10|15|-"}));
    // The value is in the open cube at once.
    EXPECT_EQ(dataEntry().theCellset->Item(0, 1)->Value().toDouble(), 15);
    // Typing into a header or outside the data area, or what the cube holds, writes nothing.
    ASSERT_TRUE(person.typeCell("A6", "Plums"));
    ASSERT_TRUE(person.typeCell("F20", "7"));
    ASSERT_TRUE(person.typeCell("C6", "2"));
    EXPECT_EQ(rowsOf("deFact").size(), 1);
    EXPECT_TRUE(messages().isEmpty());

    // Text is refused and stays in the cell; nothing is written or tracked.
    user.answerMsgBox(ui::vbOK);
    ASSERT_TRUE(person.typeCell("B6", "abc"));
    EXPECT_EQ(messages(), QStringList({"Please Enter A Numeric Value"}));
    EXPECT_EQ(grid->Range("B6")->Value().toString(), "abc");
    EXPECT_EQ(rowsOf("deFact").size(), 1);
    ASSERT_TRUE(person.typeCell("B6", "20"));
    EXPECT_TRUE(messages().isEmpty());

    // A parent cell while parent changes are off: refused and undone. Pasted together with a leaf
    // cell, nothing of the paste is written.
    user.answerMsgBox(ui::vbOK);
    ASSERT_TRUE(person.pasteText("B4", "99\r\n11\r\n"));
    EXPECT_EQ(messages(), QStringList({"You must enable parent cell editing from the menu"}));
    EXPECT_EQ(grid->Range("B4")->Value().toDouble(), 30);
    EXPECT_EQ(rowsOf("deFact"), QStringList({"Amount|Apples|North|10|15|-"}));
    EXPECT_EQ(dataEntry().theCellset->Item(0, 1)->Value().toDouble(), 15);
}

// Only the person's edits on a live data entry sheet reach the cube: not what is typed on another
// sheet, nor the add-in's own writes when it draws the grid again after each edit.
TEST_F(DataEntrySheetTest, EditsReachOnlyALiveDataEntrySheet) {
    auto wb = makeWorkbook();
    host::testing::WindowUser& person = atWindow();
    ASSERT_TRUE(person.switchSheet("Sheet1"));
    ASSERT_TRUE(person.typeCell("B5", "7"));
    EXPECT_TRUE(rowsOf("deFact").isEmpty());
    enter(wb);
    ASSERT_TRUE(atWindow().clickMenu({"Data Entry", "Enable Auto Update"}));
    EXPECT_TRUE(dataEntry().autoUpdate);
    ASSERT_TRUE(person.typeCell("B5", "12"));
    ASSERT_TRUE(person.typeCell("B6", "25"));
    EXPECT_EQ(rowsOf("deFact"), QStringList({"Amount|Apples|North|10|12|-", "Amount|Pears|North|20|25|-"}));
    // Drawn again: the parent shows the sum of its children's new values.
    EXPECT_EQ(sheetOf(wb, "Data Entry")->Range("B4")->Value().toDouble(), 37);
    EXPECT_TRUE(messages().isEmpty());
}

// A paste over cells changed before: their rows take the new values, the other cells get rows of
// their own, and the cube and the refreshed grid show every pasted value.
TEST_F(DataEntrySheetTest, APasteUpdatesTheRowsOfCellsChangedBeforeAndAddsRowsForTheOthers) {
    auto wb = makeWorkbook();
    enter(wb);
    auto grid = sheetOf(wb, "Data Entry");
    host::testing::WindowUser& person = atWindow();
    ASSERT_TRUE(person.clickMenu({"Data Entry", "Enable Auto Update"}));
    ASSERT_TRUE(person.typeCell("C6", "4"));  // Pears' Units: 2 -> 4
    ASSERT_TRUE(person.pasteText("B5", "11\t1.5\r\n21\t5\r\n31\t3\r\n"));  // Carrots' Units stays 3
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(rowsOf("deFact"), QStringList({"Units|Pears|North|2|5|-", "Amount|Apples|North|10|11|-",
                                             "Units|Apples|North|1|1.5|-", "Amount|Pears|North|20|21|-",
                                             "Amount|Carrots|North|30|31|-"}));
    const double shown[3][2] = {{11, 1.5}, {21, 5}, {31, 3}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(dataEntry().theCellset->Item(c, r + 1)->Value().toDouble(), shown[r][c]) << r << c;
            EXPECT_EQ(grid->Cells(5 + r, 2 + c)->Value().toDouble(), shown[r][c]) << r << c;
        }
    EXPECT_EQ(grid->Range("B4")->Value().toDouble(), 32);  // Fruit: 11 + 21
}

TEST_F(DataEntrySheetTest, CommitPutsTheChangesIntoTheCubeAndTheAuditTrailIntoTheStore) {
    useManualClock(QDateTime(QDate(2004, 3, 2), QTime(9, 5, 7)));
    app->setUserName("Ann Smith");
    auto wb = makeWorkbook();
    enter(wb);
    host::testing::WindowUser& person = atWindow();
    auto& user = User::instance();
    ASSERT_TRUE(person.typeCell("B5", "12.5"));
    ASSERT_TRUE(person.typeCell("C7", "7"));  // Carrots' Units: 3 -> 7

    // Nothing is committed by looking at it; the commit then takes both changes.
    user.answerMsgBox(ui::vbOK);
    ASSERT_TRUE(person.clickMenu({"Data Entry", "Commit"}));
    EXPECT_EQ(messages(), QStringList({"Data Entry Commit Successful"}));
    EXPECT_TRUE(rowsOf("deFact").isEmpty());
    EXPECT_TRUE(rowsOf("deCommitLog").isEmpty());
    EXPECT_EQ(rowsOf("Fact"), QStringList({"Apples|North|12.5|1", "Pears|North|20|2", "Carrots|North|30|7",
                                           "Apples|South|5|4"}));
    const QStringList trails = auditTrails(shell().storeFile, folder);
    ASSERT_EQ(trails.size(), 1);
    EXPECT_EQ(trails[0], "Tue Mar 2 2004 09.05.07\n"
                         "Data Entry Audit Trail\r\nCreated Tuesday, Mar 2 2004 09:05:07\r\nChanges made by : Ann Smith\r\n\r\n"
                         "Measures,Product,Region,Original Value,New Value,Comment\r\n"
                         "Amount,Apples,North,10,12.5,\r\nUnits,Carrots,North,3,7,\r\n");
    // The rebuilt cube shows the values; the grid is drawn again from it.
    auto grid = sheetOf(wb, "Data Entry");
    EXPECT_EQ(grid->Range("B5")->Value().toDouble(), 12.5);
    EXPECT_EQ(grid->Range("B4")->Value().toDouble(), 32.5);

    // A second commit finds nothing.
    user.answerMsgBox(ui::vbOK);
    ASSERT_TRUE(person.clickMenu({"Data Entry", "Commit"}));
    EXPECT_EQ(messages(), QStringList({"You have no changes to commit"}));
    useRealClock();
}

// Changes of one fact row go to that row, the first of its members only; changes of members that
// have no fact row yet add one row, which the later changes of those members then go to.
TEST_F(DataEntrySheetTest, CommitFindsEachChangesFactRowOrAddsOne) {
    buildCube({"Pears|North|20|2", "Apples|North|10|1", "Apples|North|7|7", "Apples|South|5|4"});
    auto wb = makeWorkbook();
    enter(wb);
    host::testing::WindowUser& person = atWindow();
    ASSERT_TRUE(person.typeCell("C7", "4"));   // Carrots' Units: no fact row
    ASSERT_TRUE(person.typeCell("B5", "30"));  // Apples' Amount, 17 from two rows
    ASSERT_TRUE(person.typeCell("B7", "3"));   // Carrots' Amount
    ASSERT_TRUE(person.typeCell("C5", "9.126"));  // Apples' Units: the audit trail rounds to hundredths
    ASSERT_EQ(rowsOf("deFact").size(), 4);

    User::instance().answerMsgBox(ui::vbOK);
    deCommit();
    EXPECT_EQ(messages(), QStringList({"Data Entry Commit Successful"}));
    EXPECT_EQ(rowsOf("Fact"), QStringList({"Pears|North|20|2", "Apples|North|30|9.126", "Apples|North|7|7", "Apples|South|5|4",
                                           "Carrots|North|3|4"}));
    const QStringList trails = auditTrails(shell().storeFile, folder);
    ASSERT_EQ(trails.size(), 1);
    EXPECT_TRUE(trails[0].endsWith("Units,Carrots,North,0,4,\r\nAmount,Apples,North,17,30,\r\n"
                                   "Amount,Carrots,North,0,3,\r\nUnits,Apples,North,8,9.13,\r\n"))
        << trails[0].toStdString();
    auto grid = sheetOf(wb, "Data Entry");
    EXPECT_EQ(grid->Range("B5")->Value().toDouble(), 37);
    EXPECT_EQ(grid->Range("C7")->Value().toDouble(), 4);
}

TEST_F(DataEntrySheetTest, LeavingWithPendingChangesAsksWhetherToCommitThem) {
    auto wb = makeWorkbook();
    enter(wb);
    host::testing::WindowUser& person = atWindow();
    auto& user = User::instance();
    ASSERT_TRUE(person.typeCell("B5", "12"));
    const QString question = "You have changes that are not committed.\r\n\r\nSelect Yes to commit the changes\r\n"
                             "Select No to lose the changes or\r\nSelect cancel to return to the Data Entry Sheet";

    // Cancel: back on the grid, still in data entry mode, the change still pending.
    user.answerMsgBox(ui::vbCancelButton);
    leave(wb);
    EXPECT_EQ(messages(), QStringList({question}));
    EXPECT_EQ(app->ActiveSheet()->Name(), "Data Entry");
    EXPECT_TRUE(dataEntryMenu());
    EXPECT_EQ(app->Calculation(), sheet::xlCalculationAutomatic);
    EXPECT_EQ(rowsOf("deFact").size(), 1);
    // Closing the workbook is stopped by Cancel too.
    user.answerMsgBox(ui::vbCancelButton);
    wb->Close(false);
    EXPECT_TRUE(wb->alive());
    messages();

    // No: the change is dropped, the cube keeps its value.
    user.answerMsgBox(ui::vbNo);
    leave(wb);
    EXPECT_EQ(messages(), QStringList({question}));
    EXPECT_FALSE(dataEntryMenu());
    EXPECT_TRUE(rowsOf("deFact").isEmpty());
    EXPECT_EQ(rowsOf("Fact").first(), "Apples|North|10|1");
}

// A commit killed on its way leaves every change either pending or in the cube with its audit trail.
// The commit runs in a new copy of the test program, started in this test's folder, which types the
// changes, commits them and kills itself at the point named by kKilledAt.
constexpr const char* kKilledAt = "VT_KILLED_COMMIT_AT";

TEST_F(DataEntrySheetTest, ACommitKilledOnItsWayIsAllOrNothing) {
    const QStringList facts = {"Apples|North|10|1", "Pears|North|20|2", "Carrots|North|30|3", "Apples|South|5|4"};
    if (const QString point = qEnvironmentVariable(kKilledAt); !point.isEmpty()) {
        buildCube(facts);
        auto wb = makeWorkbook();
        enter(wb);
        host::testing::WindowUser& person = atWindow();
        ASSERT_TRUE(person.typeCell("B5", "12"));
        ASSERT_TRUE(person.typeCell("B6", "21"));
        ASSERT_EQ(rowsOf("deFact").size(), 2);
        testkit::watchPoints([point](const QString& operation, const QString& at) {
            if (operation == QLatin1String("commit") && at == point) ::kill(::getpid(), SIGKILL);
        });
        deCommit();
        FAIL() << "the commit ended without reaching \"" << point.toStdString() << "\"";
    }

    for (const QString point : {"applied", "committed"}) {
        SCOPED_TRACE(point.toStdString());
        const testkit::RunAgain killed =
            testkit::runThisTestAgain({{QLatin1String(kKilledAt), point}, {QLatin1String(kTestFolder), folder}}, 300000);
        ASSERT_TRUE(killed.ended) << killed.output;
        ASSERT_TRUE(killed.crashed) << killed.output;

        if (point == "applied") {
            EXPECT_EQ(rowsOf("Fact"), facts);
            EXPECT_EQ(rowsOf("deFact").size(), 2);
            EXPECT_TRUE(auditTrails(shell().storeFile, folder).isEmpty());
        } else {
            EXPECT_EQ(rowsOf("Fact").first(), "Apples|North|12|1");
            EXPECT_TRUE(rowsOf("deFact").isEmpty());
        }

        // The program starts again: the workbook is taken into use afresh. Changes the killed
        // commit did not apply are offered again; the person does not want them.
        auto wb = makeWorkbook();
        if (point == "applied") User::instance().answerMsgBox(ui::vbNo);
        enter(wb);
        if (point == "applied") {
            const QStringList offered = messages();
            ASSERT_EQ(offered.size(), 1);
            EXPECT_TRUE(offered[0].contains(QStringLiteral("B5 (Amount, Apples, North): 12\r\nB6 (Amount, North, Pears): 21")))
                << offered[0].toStdString();
        }
        ASSERT_TRUE(dataEntryMenu());
        auto grid = sheetOf(wb, "Data Entry");
        if (point == "applied") {
            EXPECT_EQ(grid->Range("B5")->Value().toDouble(), 10);
            EXPECT_TRUE(auditTrails(shell().storeFile, folder).isEmpty());
        } else {
            EXPECT_EQ(grid->Range("B5")->Value().toDouble(), 12);
            EXPECT_EQ(grid->Range("B6")->Value().toDouble(), 21);
            EXPECT_EQ(auditTrails(shell().storeFile, folder).size(), 1);
            EXPECT_TRUE(rowsOf("deCommitLog").isEmpty());
        }
        leave(wb);
        wb->Close(false);
        for (const QString& t : auditTrails(shell().storeFile, folder))
            applicationStore().deleteItem(shell().storeFile, t.section('\n', 0, 0), 10);
    }
}

}  // namespace
}  // namespace vt::vtmain::testing
