// The data entry workbook format's readers and writers on their own: keys, the Hidden and If
// formulas as the spreadsheet evaluates them, the saved query's pieces, and the member search.

#include "controls/VtDataEntry/tests/data_entry_fixture.h"

#include "controls/VtDataEntry/data_entry_workbook.h"
#include "olap/k_connection.h"
#include "olap/k_metadata.h"
#include "olap/k_session.h"
#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/testing/sheet_kit.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"

namespace vt::dataentry::testing {
namespace {

using namespace vt::dataentry::workbook;

class WorkbookFormatTest : public DataEntryTest {
protected:
    // Looks in the active workbook only, so the workbook under test must be the active one. The
    // result is null when the item found is not a worksheet.
    sheet::WorksheetRef sheetNamed(const QString& name) {
        return std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveWorkbook()->Worksheets()->Item(name));
    }
};

TEST_F(WorkbookFormatTest, KeysJoinAndSplitUniqueNames) {
    const QString rowKey = memberKey({QStringLiteral("[Product].[Fruit]"), QStringLiteral("[Region].[North]")});
    // Each name is followed by the \x01 mark, the last one too. The escape ends at the bracket
    // because that is no hex digit; a letter from A to F there would be read as part of it.
    EXPECT_EQ(rowKey, QStringLiteral("[Product].[Fruit]\x01[Region].[North]\x01"));
    const QString text = cellCoordinates(rowKey, memberKey({QStringLiteral("[Measures].[Amount]")}));
    QStringList rows, cols;
    ASSERT_TRUE(splitCellCoordinates(text, rows, cols));
    EXPECT_EQ(rows, QStringList({"[Product].[Fruit]", "[Region].[North]"}));
    EXPECT_EQ(cols, QStringList({"[Measures].[Amount]"}));
    EXPECT_FALSE(splitCellCoordinates(rowKey, rows, cols));  // a header's text has no separator
    // The round trip matters more than the formula's wording: the address put into the Hidden
    // formula must come out unchanged.
    EXPECT_EQ(addressOfHiddenFormula(hiddenFormula(kGridSheet, QStringLiteral("$E$7"))), QStringLiteral("$E$7"));
}

TEST_F(WorkbookFormatTest, TheIfCellShowsOnlyAChangedValue) {
    sheet::buildWorkbook(*app, QStringLiteral("sheet 'Data Entry'\nE7 10\nsheet 'Data Entry Copy'\nE7 10\nsheet 'Data Entry If'\n"));
    const sheet::WorksheetRef ifs = sheetNamed(kIfSheet);
    // Cells takes row before column, so (7, 5) is E7, the same address the formula is given for
    // the grid and the copy.
    ifs->Cells(7, 5)->setFormula(Variant(ifFormula(kGridSheet, kCopySheet, QStringLiteral("$E$7"))));
    const sheet::WorksheetRef grid = sheetNamed(kGridSheet);
    // The copy keeps 10 throughout. The third case returns to 10 after 12 to show that the cell
    // empties again once the change is undone, and the last one replaces a number by text.
    const struct {
        Variant typed;
        QString shown;
    } cases[] = {{Variant(10.0), QString()}, {Variant(12.0), QStringLiteral("12")}, {Variant(10.0), QString()},
                 {Variant(QStringLiteral("abc")), QStringLiteral("abc")}};
    for (const auto& c : cases) {
        grid->Cells(7, 5)->setValue(c.typed);
        // The formula depends on the grid cell just written, so the sheet is recalculated before
        // its text is read.
        app->Calculate();
        EXPECT_EQ(readText(ifs->Cells(7, 5)), c.shown) << c.typed.toString().toStdString();
    }
}

TEST_F(WorkbookFormatTest, TheSavedQueryIsCutIntoPiecesOfAThousandCharacters) {
    sheet::buildWorkbook(*app, QStringLiteral("sheet 'Data Entry Details'\nA23 old tail\n"));
    const sheet::WorksheetRef details = sheetNamed(kDetailsSheet);
    QString text;
    // The alphabet repeats every 26 characters, which does not divide 1000, so the pieces start
    // with different letters (a, m and y) and a swapped or shifted piece would be noticed.
    for (int i = 0; i < 2500; ++i) text += QChar(u'a' + i % 26);
    // 2500 characters fill A20 and A21 with 1000 each and A22 with 500. With false the next cell,
    // A23, is left as it was, and the reader, which joins the cells downwards, picks up its old
    // text.
    writeSavedQuery(details, text, false);
    EXPECT_EQ(readText(details->Cells(20, 1)), text.left(1000));
    EXPECT_EQ(readText(details->Cells(21, 1)), text.mid(1000, 1000));
    EXPECT_EQ(readText(details->Cells(22, 1)), text.mid(2000));
    // A rewrite empties the cell after the last piece, so the old tail cannot run on.
    EXPECT_EQ(readSavedQuery(details), text + QStringLiteral("old tail"));
    writeSavedQuery(details, text, true);
    EXPECT_EQ(readSavedQuery(details), text);
}

TEST_F(WorkbookFormatTest, FindMemberSearchesLevelsFromTheTopByUniqueNameOrCaption) {
    makeApplication();
    olap::KConnection cn;
    cn.openLocalCube(QStringLiteral("MSOLAP.2"), cubPath);
    // The catalog, cube and hierarchy collections count from 0, so this takes the first cube of
    // the first catalog in the local cube file.
    const olap::KSessionRef session = cn.catalogs().item(0)->cubes().item(0)->session();
    const olap::KHierarchyRef products = session->dimensions().item(QStringLiteral("[Product]"))->hierarchies().item(0);
    // The first two cases match by caption and by unique name. The third differs from a real
    // caption only in case and must find nothing.
    const struct {
        QString name;
        QString found;  // unique name, "" for nothing
    } cases[] = {{QStringLiteral("Apples"), QStringLiteral("[Product].[Fruit].[Apples]")},
                 {QStringLiteral("[Product].[Veg]"), QStringLiteral("[Product].[Veg]")},
                 {QStringLiteral("apples"), QString()},
                 {QStringLiteral("Plums"), QString()}};
    for (const auto& c : cases) {
        const olap::KMemberRef m = findMember(products, c.name);
        // A null member is turned into an empty string, so a miss can be compared with the same
        // column of the table as a hit.
        EXPECT_EQ(m ? m->uniqueName() : QString(), c.found) << c.name.toStdString();
    }
}

TEST_F(WorkbookFormatTest, TheDetailsReaderGivesBackWhatTheWizardWrote) {
    makeApplication();
    toLayoutStep();
    click(QStringLiteral("butFinish"));
    // Stops here when the generation failed, since there would be no details sheet to read; the
    // wizard's messages are printed as the likely cause.
    ASSERT_TRUE(host().events.contains(QStringLiteral("result True"))) << messages().join(u'\n').toStdString();
    const Details d = readDetails(sheetNamed(kDetailsSheet));
    EXPECT_EQ(d.rowDimensions, 1);
    EXPECT_EQ(d.columnDimensions, 1);
    EXPECT_EQ(d.backgroundDimensions, 2);
    EXPECT_EQ(d.storePath, storePath);
    EXPECT_EQ(d.cubeIdentity, QStringLiteral("Sales"));
    // Both parts of the start cell are texts, so they are joined and compared in one step, row
    // first.
    EXPECT_EQ(d.startRow + u',' + d.startColumn, QStringLiteral("1,1"));
    EXPECT_EQ(d.nullsText, QStringLiteral("0"));
    EXPECT_FALSE(d.serverCube);
    EXPECT_FALSE(d.merged);
    EXPECT_TRUE(d.highlightCalculated && d.highlightParents);
    // With one dimension on each axis the grid size equals the member counts checked below: 2 row
    // members and 3 column members.
    EXPECT_EQ(d.gridRows, 2);
    EXPECT_EQ(d.gridColumns, 3);
    EXPECT_EQ(d.rows[0].members, QStringList({"[Amount]", "[Units]"}));
    EXPECT_EQ(d.columns[0].members, QStringList({"[Time].[2000]", "[Time].[2000].[Q1 2000]", "[Time].[2000].[Q2 2000]"}));
    EXPECT_EQ(d.background[1].name, QStringLiteral("Region"));
    // Finish passes from step 5 to step 7, so no members are chosen for a background dimension and
    // only its name is stored.
    EXPECT_TRUE(d.background[1].members.isEmpty());
    // These two fields describe an OLAP server and stay empty for a cube from the application
    // store.
    EXPECT_TRUE(d.serverName.isEmpty() && d.providerName.isEmpty());
}

}  // namespace
}  // namespace vt::dataentry::testing
