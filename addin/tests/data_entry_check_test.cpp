// A data entry workbook checked against its cube when it is taken into use, the refusals of the
// connection, and the texts by which the workbook names members and writes values back.

#include "addin/data_entry_format.h"
#include "addin/tests/data_entry_fixture.h"
#include "appstore/application_store.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "runtime/heldfiles.h"
#include "sheet/application.h"
#include "sheet/constants.h"
#include "sheet/testing/sheet_kit.h"
#include "runtime/testing/qt_printers.h"
#include "ui/msgbox.h"
#include "ui/testing/user.h"

#include <QDir>
#include <gtest/gtest.h>

namespace vt::vtmain::testing {
namespace {

using ui::User;

// Tests here draw the workbook first and change the cube, the store or the sheet afterwards, so
// that enter() meets a workbook that still names what the old cube had.
class DataEntryCheckTest : public DataEntryTest {
protected:
    // Puts the changed cube into the store and rebuilds its files.
    void storeCube(const QStringList& facts) {
        // The changed cube is saved under a file name of its own, but the store item keeps the
        // name Sales, which is how the workbook refers to its cube.
        const QString saved = folder + "/Sales2.cube";
        cube->Save(saved, false);
        applicationStore().addItem(shell().storeFile, "Sales", saved, 1);
        // The fact database and CUB file are made again at the same paths. The facts passed should
        // name only members the changed cube still has.
        buildCube(facts);
        // Boxes recorded while storing and rebuilding are dropped, so the next messages() returns
        // only what enter() brought up.
        User::instance().clearRecord();
    }
};

TEST_F(DataEntryCheckTest, AMemberTheCubeNoLongerHasLeavesTheSheetAndItsCellsAreMarked) {
    auto wb = makeWorkbook();
    // Pears was given no caption of its own, so its name finds it here; Apples would have to be
    // looked up as Green apples.
    MemberRef pears = cube->memberByCaption("Pears").item(1);
    pears->parent()->deleteChild(pears);
    storeCube({"Apples|North|10|1", "Carrots|North|30|3"});

    // The answer is queued before enter(), because the box comes up while the click on the tab is
    // still being handled.
    User::instance().answerMsgBox(ui::vbOK);
    enter(wb);
    EXPECT_EQ(messages(), QStringList({"The cube has changed, any invalid members will be disabled in this data entry "
                                       "worksheet and highlighted"}));
    // A lost member is only a warning: after the box the sheet is connected and data entry mode
    // starts.
    ASSERT_TRUE(dataEntryMenu());
    auto details = sheetOf(wb, "Data Entry Details");
    EXPECT_EQ(deformat::memberTexts(details, 2),
              QStringList({"[Product].[Fruit]", "[Product].[Fruit].[Apples]", "[Product].[Veg].[Carrots]"}));
    // Pears' row: its header and data cells lose their members and are marked.
    auto coord = sheetOf(wb, "Data Entry Coordinates");
    // Pears is the third row member, so its row is 4 + 2 = 6; column 1 holds the header and column
    // 2 the Amount figure.
    EXPECT_TRUE(deformat::cellText(coord, 6, 1).isEmpty());
    EXPECT_TRUE(deformat::cellText(coord, 6, 2).isEmpty());
    auto grid = sheetOf(wb, "Data Entry");
    EXPECT_EQ(grid->Range("B6")->Interior()->ColorIndex().toInt32(), 39);
    EXPECT_TRUE(deformat::formulaText(sheetOf(wb, "Data Entry Hidden"), 6, 2).isEmpty());
    // The row above Pears is untouched: Apples still shows its North Amount from the rebuilt
    // facts.
    EXPECT_EQ(grid->Range("B5")->Value().toDouble(), 10);
}

// The missing member's cells are the layout's last column: emptying their coordinates shrinks what
// the Coordinates sheet uses, and the drawing must still reach them.
TEST_F(DataEntryCheckTest, AMemberOfTheLastColumnTheCubeNoLongerHasIsMarkedAndTakesNoEdits) {
    // The layout is turned round: measures go down from row 4 and products across from column B.
    // Carrots is the third product, so its column is 2 + 2 = 4, which is D, with Amount in D4 and
    // Units in D5.
    Layout layout;
    layout.rows = {"Measures"};
    layout.cols = {"Product"};
    layout.rowMembers = {"[Measures].[Amount]", "[Measures].[Units]"};
    layout.colMembers = {"[Product].[Fruit].[Apples]", "[Product].[Fruit].[Pears]", "[Product].[Veg].[Carrots]"};
    auto wb = makeWorkbook(layout);
    MemberRef carrots = cube->memberByCaption("Carrots").item(1);
    carrots->parent()->deleteChild(carrots);
    storeCube({"Apples|North|10|1", "Pears|North|20|2"});

    User::instance().answerMsgBox(ui::vbOK);
    enter(wb);
    ASSERT_EQ(messages().size(), 1);
    ASSERT_TRUE(dataEntryMenu());
    // Carrots' header D3 and its data cells D4:D5 are marked and cut from the layout.
    auto grid = sheetOf(wb, "Data Entry");
    auto hidden = sheetOf(wb, "Data Entry Hidden");
    for (const char* cell : {"D3", "D4", "D5"})
        EXPECT_EQ(grid->Range(cell)->Interior()->ColorIndex().toInt32(), 39) << cell;
    // Column 4 is D again; row 3 is the header and rows 4 and 5 are the two measures, the same
    // three cells as in the loop above.
    for (int row : {3, 4, 5}) EXPECT_TRUE(deformat::formulaText(hidden, row, 4).isEmpty()) << row;
    EXPECT_EQ(grid->Range("C4")->Value().toDouble(), 20);

    // Typing there is not taken for an edit of the cube; the other cells still are.
    host::testing::WindowUser& person = atWindow();
    // The cell still accepts the keystrokes, but nothing is said and no row reaches deFact, so
    // there is nothing to commit for a member that is gone.
    ASSERT_TRUE(person.typeCell("D4", "7"));
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(rowsOf("deFact").isEmpty());
    // C4 is Amount for Pears. The tracked row holds the original 20 and the new 21, with Null in
    // its last field. This shows that the cut column did not shift the coordinates of its
    // neighbours.
    ASSERT_TRUE(person.typeCell("C4", "21"));
    EXPECT_EQ(rowsOf("deFact"), QStringList({"Amount|Pears|North|20|21|-"}));
    EXPECT_TRUE(messages().isEmpty());
}

// Each case spoils the workbook, the cube or the store after the workbook was drawn, and each must
// end in its own message with no menu and no active state. The cases share one cube and one store,
// so their order matters: the Channel dimension and the deleted store item stay in effect for the
// cases after them.
TEST_F(DataEntryCheckTest, ASheetThatCannotBeConnectedIsRefusedAndLeavesTheUsersSettings) {
    const QString dimensions = "This data entry sheet has different dimensions to those in the cube.\r\n"
                               "This data entry sheet must be recreated";
    const struct {
        const char* name;
        std::function<void(const sheet::WorkbookRef&)> change;
        QStringList said;
    } cases[] = {
        {"a dimension added to the cube",
         [this](const sheet::WorkbookRef&) {
             // The workbook was drawn with three dimensions; the cube stored now has Channel as a
             // fourth. The new dimension gets a full hierarchy, level and member so that the cube
             // can still be built.
             auto d = std::make_shared<Dimension>();
             d->setName("Channel");
             cube->addDimension(d);
             auto h = std::make_shared<Hierarchy>();
             h->setName("Channel");
             d->addHierarchy(h);
             auto l = std::make_shared<level>();
             l->setName("Outlet");
             h->addLevel(l);
             auto m = std::make_shared<Member>();
             m->setName("Shops");
             l->addMember(m);
             storeCube({});
         },
         {dimensions}},
        {"a dimension named twice",
         [this](const sheet::WorkbookRef& wb) {
             // The leading apostrophe enters the value as text. The name differs from the sheet's
             // own Product only in the case of its first letter.
             sheetOf(wb, "Data Entry Details")->Cells(1, 4)->setValue("'product");
         },
         {dimensions}},
        {"no saved query",
         [this](const sheet::WorkbookRef& wb) {
             // Emptying this one cell is enough for the sheet to be taken for one of an earlier
             // version.
             sheetOf(wb, "Data Entry Details")->Cells(20, 1)->ClearContents();
         },
         {"This data entry worksheet was created in an earlier version of Vantrel Tessivo, and cannot be used.\r\n"
          "Please re-create the worksheet."}},
        {"a cube missing from the store",
         [](const sheet::WorkbookRef&) {
             // Only the store item goes. The CUB file stays on disk, and the next case still draws
             // its workbook from it, yet the sheet is refused.
             applicationStore().deleteItem(shell().storeFile, "Sales", 1);
         },
         {"The cube that this data entry sheet is based on no longer exists"}},
        {"a cube name that is not a file name",
         [this](const sheet::WorkbookRef& wb) {
             // The cell's text becomes ../Sales, without the apostrophe. No store item has that
             // name either, so the expected text also shows that the file name is checked before
             // the store is searched.
             sheetOf(wb, "Data Entry Details")->Cells(5, 1)->setValue("'../Sales");
         },
         {"The cube name of this data entry sheet (../Sales) cannot be used as a file name."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Manual calculation is set before each case, so that a refusal which left another mode
        // behind would show in the check below.
        app->setCalculation(sheet::xlCalculationManual);
        auto wb = makeWorkbook();
        c.change(wb);
        for (int i = 0; i < c.said.size(); ++i) User::instance().answerMsgBox(ui::vbOK);
        enter(wb);
        EXPECT_EQ(messages(), c.said);
        EXPECT_FALSE(dataEntryMenu());
        EXPECT_FALSE(dataEntry().dataEntryActive);
        EXPECT_EQ(app->Calculation(), sheet::xlCalculationManual);
        // The tab is left even though data entry never started, and the workbook is closed
        // unsaved, so the next case starts on a freshly drawn one.
        leave(wb);
        wb->Close(false);
    }
}

TEST_F(DataEntryCheckTest, ACubeFileHeldByAnotherProgramIsNotTouched) {
    auto wb = makeWorkbook();
    // The hold is taken only after makeWorkbook(), which opens the same CUB file itself, and lasts
    // until the test ends.
    FileHold hold(cubPath);
    User::instance().answerMsgBox(ui::vbOK);
    enter(wb);
    EXPECT_EQ(messages(), QStringList({"Another process has this cube open.  Data Entry cannot be performed on this cube"}));
    EXPECT_FALSE(dataEntryMenu());
}

TEST_F(DataEntryCheckTest, AMissingCubeFileIsRebuiltKeepingTheFactsAMissingFactDatabaseOnlyWhenTheUserAgrees) {
    auto wb = makeWorkbook();
    // Only the CUB file is removed. The fact database stays, and the rebuild reads its figures
    // from there, which is why B5 shows 10 again below.
    ASSERT_TRUE(QFile::remove(cubPath));
    User::instance().answerMsgBox(ui::vbOK);
    User::instance().answerMsgBox(ui::vbOK);
    enter(wb);
    EXPECT_EQ(messages(), QStringList({"The CUB file for this cube does not exist.\r\nA new one will be created.",
                                       "Cube creation successful."}));
    ASSERT_TRUE(dataEntryMenu());
    EXPECT_EQ(sheetOf(wb, "Data Entry")->Range("B5")->Value().toDouble(), 10);  // the facts were kept
    // Data entry mode has to end here, so that the next enter() takes the sheet into use anew and
    // checks the files again.
    leave(wb);

    // Now the facts themselves are gone. After No the sheet is not connected and no empty database
    // may be left in place of the old one. TearDown() finds no menu then, and so does not try to
    // read the missing file.
    ASSERT_TRUE(QFile::remove(mdbPath));
    User::instance().answerMsgBox(ui::vbNo);
    enter(wb);
    EXPECT_EQ(messages(), QStringList({"The Fact table for this cube does not exist.\r\nBy creating a new fact table, you "
                                       "will lose all data in your cube.\r\nDo you wish to proceed"}));
    EXPECT_FALSE(dataEntryMenu());
    EXPECT_FALSE(QFile::exists(mdbPath));
}

// Three cleanings are applied to the same input. The first turns slash, ampersand and broken bar
// into underscores but keeps the plain bar, and in the two-part names it leaves the last part
// alone. The second drops the middle of exactly three parts; names of two or four parts pass
// unchanged. The third deletes ampersands and keeps the spaces around them, so "Sales & Co" ends
// up with two spaces.
TEST(DataEntryNames, MemberTextsAreCleanedAsTheWorkbookWritesThem) {
    const struct {
        QString in, illegal, level, ampers;
    } cases[] = {
        {"Profit/Loss", "Profit_Loss", "Profit/Loss", "Profit/Loss"},
        {"[P/L].[x/y]", "[P_L].[x/y]", "[P/L].[x/y]", "[P/L].[x/y]"},
        {"[Sales & Co].[A&B]", "[Sales _ Co].[A&B]", "[Sales & Co].[A&B]", "[Sales  Co].[AB]"},
        {QString::fromUtf8("a|b\u00A6c"), QString::fromUtf8("a|b_c"), QString::fromUtf8("a|b\u00A6c"),
         QString::fromUtf8("a|b\u00A6c")},
        {"[A].[B].[C]", "[A].[B].[C]", "[A].[C]", "[A].[B].[C]"},
        {"[A].[B].[C].[D]", "[A].[B].[C].[D]", "[A].[B].[C].[D]", "[A].[B].[C].[D]"},
        {"&&", "__", "&&", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(removeIllegalChars2(c.in), c.illegal) << c.in.toStdString();
        EXPECT_EQ(removeLevelName(c.in), c.level) << c.in.toStdString();
        EXPECT_EQ(removeAmpers(c.in), c.ampers) << c.in.toStdString();
    }
}

// The statement of a local cube's sheet, as the add-in's state is before any connection.
TEST(DataEntryNames, TheUpdateStatementQuotesOnlyNamesThatNeedIt) {
    // A closing bracket or a semicolon makes the name go into brackets, with an inner closing
    // bracket doubled: Plan]x becomes [Plan]]x]. A name already in brackets is not wrapped twice.
    // Values lose the zero before the point, so -0.25 is written -.25, and 1e16 takes the exponent
    // form 1E+16.
    const struct {
        QString cube;
        double value;
        QString first, set;
    } cases[] = {
        {"Budget", 1250.5, "UPDATE CUBE Budget", "   SET ([Time].[1999],[Measures].[Amount]) = 1250.5"},
        {"Sales Plan", -0.25, "UPDATE CUBE Sales Plan", "   SET ([Time].[1999],[Measures].[Amount]) = -.25"},
        {"[Budget]", 1e16, "UPDATE CUBE [Budget]", "   SET ([Time].[1999],[Measures].[Amount]) = 1E+16"},
        {"Plan]x", 1250, "UPDATE CUBE [Plan]]x]", "   SET ([Time].[1999],[Measures].[Amount]) = 1250"},
        {"Plan;x", 0.5, "UPDATE CUBE [Plan;x]", "   SET ([Time].[1999],[Measures].[Amount]) = .5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(updateCubeStatement(c.cube, "[Time].[1999],[Measures].[Amount]", c.value),
                  c.first + "\r\n" + c.set + "\r\n   USE_EQUAL_INCREMENT")
            << c.cube.toStdString();
}

}  // namespace
}  // namespace vt::vtmain::testing
