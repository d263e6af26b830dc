// Sorting rows as the person's Sort Ascending and Sort Descending do: the block around one cell
// with its heading kept, the order of kinds, empty keys last, rows moving whole, Undo.

#include "sheet/sort.h"
#include "sheet/testing/event_record.h"
#include "sheet_fixture.h"

namespace vt::sheet::testing {

class SortTest : public SheetTest {
protected:
    QStringList column(const WorksheetRef& ws, const QString& ref) {
        QStringList out;
        ws->Range(ref)->forEachPosition([&](int r, int c) { out << ws->textAt(r, c); });
        return out;
    }
};

TEST_F(SortTest, OneCellSortsItsBlockKeepingTheHeadingAndEmptyKeysLast) {
    auto wb = buildWorkbook(*app, R"(
sheet Scores
A1 Name
B1 Score
A2 bob
B2 5 | fill=3
A3 Amy
B3 x
A4 carl
A5 dan
B5 TRUE
A6 eve
B6 -1
C6 =B6*2
A8 apart
)");
    auto ws = sheet(wb, "Scores");
    Person person(app);
    person.select("B3");
    sheet::eventRecord(*app).clear();
    {
        Application::PersonScope scope(*app);
        sortRows(ws->Range("B3"), false);
    }
    EXPECT_EQ(column(ws, "A1:A8"), QStringList({"Name", "eve", "bob", "Amy", "dan", "carl", "", "apart"}));
    EXPECT_EQ(column(ws, "B2:B6"), QStringList({"-1", "5", "x", "TRUE", ""}));
    // The row's formula moved with it, as a copy moves it; its format too.
    EXPECT_EQ(str(ws->Range("C2")->Formula()), "=B2*2");
    EXPECT_EQ(ws->Range("C2")->Value().toDouble(), -2.0);
    EXPECT_EQ(ws->Range("B3")->Interior()->ColorIndex(), Variant(3));
    EXPECT_EQ(appEvents(), QStringList({"Application.SheetChange(Scores, $A$2:$C$6)"}));

    {
        Application::PersonScope scope(*app);
        sortRows(ws->Range("B3"), true);
    }
    EXPECT_EQ(column(ws, "A2:A6"), QStringList({"dan", "Amy", "bob", "eve", "carl"}));
    ASSERT_TRUE(person.undo());
    EXPECT_EQ(column(ws, "A2:A6"), QStringList({"eve", "bob", "Amy", "dan", "carl"}));

    // Cells selected: exactly those rows, by the active cell's column, letter case ignored.
    person.select("A2:A6");
    {
        Application::PersonScope scope(*app);
        sortRows(ws->Range("A2:A6"), false);
    }
    EXPECT_EQ(column(ws, "A2:A6"), QStringList({"Amy", "bob", "carl", "dan", "eve"}));

    ws->Protect();
    EXPECT_EQ(errorNumberOf([&] { sortRows(ws->Range("A2:A6"), true); }), errRefused);
    EXPECT_EQ(column(ws, "A2:A6"), QStringList({"Amy", "bob", "carl", "dan", "eve"}));
}

}  // namespace vt::sheet::testing
