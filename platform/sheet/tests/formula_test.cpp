// Formulas: the forms the system writes, errors, references that follow structural edits,
// calculation modes and undo.

#include "sheet_fixture.h"
#include "sheet/testing/event_record.h"

namespace vt::sheet::testing {

// Writes formulas into cells through the object model and reads back their Value, Formula text and
// shown Text. SetUp runs the base fixture first, because buildWorkbook needs the application it
// provides, and then builds the four sheets that the tests reach through the fixture's references.
// The sheet named Hidden mostly serves as a scratch area, while the two Data Entry sheets hold the
// 5 that link formulas read. Later tests edit rows, sheets, calculation modes or the undo record
// and check what the formulas and cells then show.
class FormulaTest : public SheetTest {
protected:
    void SetUp() override {
        SheetTest::SetUp();
        // A sheet line opens a sheet, and the lines after it give a cell and its value. A name
        // with spaces is quoted here just as it must be in a formula.
        wb = buildWorkbook(*app, R"(
sheet 'Data Entry'
C7 5
D7 text
sheet 'Data Entry Copy'
C7 5
sheet Hidden
sheet If
)");
        grid = sheet(wb, "Data Entry");
        copy = sheet(wb, "Data Entry Copy");
        hidden = sheet(wb, "Hidden");
        ifSheet = sheet(wb, "If");
    }
    WorkbookRef wb;
    WorksheetRef grid, copy, hidden, ifSheet;
};

TEST_F(FormulaTest, TheLinkAndIfFormsTheDataEntrySheetsWrite) {
    hidden->Range("C7")->setFormula("='Data Entry'!$C$7");
    EXPECT_EQ(hidden->Range("C7")->Value(), Variant(5.0));
    EXPECT_EQ(str(hidden->Range("C7")->Formula().toString()), "='Data Entry'!$C$7");
    hidden->Range("E9")->setFormula("='Data Entry'!$E$9");
    EXPECT_EQ(hidden->Range("E9")->Value(), Variant(0.0));  // an empty cell gives 0
    EXPECT_EQ(str(hidden->Range("E9")->Text().toString()), "0");

    auto ifCell = ifSheet->Range("C7");
    // The formula is written with a lower-case sum and read back with SUM, so the text returned is
    // rebuilt rather than echoed. Both sums are 5 at this point, so the IF gives the empty string.
    ifCell->setFormula("=IF(sum('Data Entry'!$C$7)=sum('Data Entry Copy'!$C$7),\"\",'Data Entry'!$C$7)");
    EXPECT_EQ(str(ifCell->Formula().toString()),
              "=IF(SUM('Data Entry'!$C$7)=SUM('Data Entry Copy'!$C$7),\"\",'Data Entry'!$C$7)");
    EXPECT_EQ(ifCell->Value(), Variant(""));
    // One write must reach both dependents: 8 against 5 makes the IF give its third argument, and
    // the plain link shows 8 as well. Going back to 5 restores the empty string.
    grid->Range("C7")->setValue(8);
    EXPECT_EQ(ifCell->Value(), Variant(8.0));
    EXPECT_EQ(hidden->Range("C7")->Value(), Variant(8.0));
    grid->Range("C7")->setValue(5);
    EXPECT_EQ(ifCell->Value(), Variant(""));
    // SUM ignores text and empty cells.
    ifSheet->Range("A1")->setFormula("=SUM('Data Entry'!C7:D8)+sum(Z1)");
    // The first range holds 5, a text and two empty cells, and Z1 is empty, so the sum is 5 + 0.
    EXPECT_EQ(ifSheet->Range("A1")->Value(), Variant(5.0));
}

TEST_F(FormulaTest, OperatorsFunctionsAndErrors) {
    struct Case {
        const char* formula;
        Variant value;
    };
    auto s = hidden;
    s->Range("A1")->setValue(2);
    s->Range("A2")->setValue(3);
    s->Range("A3")->setValue("x");
    // The cases read A1 = 2, A2 = 3 and the text in A3. Unary minus binds tighter than the power,
    // so -2^2 is 4. SUM skips the text, 2 + 3 + 10 = 15, while A3+1 gives a value error. An IF
    // without a third argument gives FALSE, and an error inside an argument of SUM passes through.
    const std::vector<Case> cases = {
        {"=1+2*3^2", 19.0},
        {"=-2^2", 4.0},
        {"=(A1+A2)/2", 2.5},
        {"=A1&\"-\"&A2", Variant("2-3")},
        {"=A1<A2", true},
        {"=\"abc\"=\"ABC\"", true},
        {"=A1<>2", false},
        {"=50%", 0.5},
        {"=SUM(A1:A3,10)", 15.0},
        {"=IF(A1>A2,\"big\")", false},
        {"=IF(A1<A2,\"small\",\"big\")", Variant("small")},
        {"=MAX(A1:A3)+MIN(A1:A2)", 5.0},
        {"=AND(TRUE,A1>1)", true},
        {"=ROUND(2.5,0)", 3.0},
        {"=1/0", Variant(ErrorValue{xlErrDiv0})},
        {"=A3+1", Variant(ErrorValue{xlErrValue})},
        {"=SUM(A1,1/0)", Variant(ErrorValue{xlErrDiv0})},
        {"=FOO(1)", Variant(ErrorValue{xlErrName})},
        {"=ISERROR(1/0)", true},
    };
    for (const Case& c : cases) {
        // Every case overwrites the same cell, which no case refers to, so none of them can form a
        // circle or see the result of the one before.
        s->Range("B1")->setFormula(c.formula);
        EXPECT_EQ(s->Range("B1")->Value(), c.value) << c.formula << " gave " << str(s->Range("B1")->Value());
    }
    // Text that cannot be parsed, or that names a sheet the workbook lacks, is refused at the
    // write with 1004. The unknown function FOO above is different: it is accepted and shows up as
    // an error value.
    for (const char* bad : {"=SUM(", "=1+", "=\"open", "=A1:", "=(1", "='No Sheet'!A1"})
        EXPECT_EQ(errorNumberOf([&] { s->Range("C1")->setFormula(bad); }), 1004) << bad;
    EXPECT_TRUE(s->Range("C1")->Value().isEmpty());  // a refused formula writes nothing
}

TEST_F(FormulaTest, AFormulaWrittenToSeveralCellsShiftsItsRelativeReferences) {
    hidden->Range("A1:A3")->setValue(4);
    // The text is taken as written for the first cell, B1. B3 lies two rows lower, so A1 becomes
    // A3 while $A$1 stays, and the result is 4 * 4.
    hidden->Range("B1:B3")->setFormula("=A1*$A$1");
    EXPECT_EQ(str(hidden->Range("B3")->Formula().toString()), "=A3*$A$1");
    EXPECT_EQ(hidden->Range("B3")->Value(), Variant(16.0));
}

TEST_F(FormulaTest, ReferencesFollowRowAndColumnDeletionAndBecomeRefErrors) {
    auto s = hidden;
    s->Range("A5")->setValue(10);
    s->Range("B1")->setFormula("=A5*2");
    s->Range("C1")->setFormula("=SUM(A2:A6)");
    ifSheet->Range("A1")->setFormula("=Hidden!$A$5+Hidden!D3");
    // The 10 moves from A5 to A4. Single references move with it, absolute ones and those on other
    // sheets included, while the range A2:A6 loses one row and becomes A2:A5.
    s->Rows(2)->Delete();
    EXPECT_EQ(str(s->Range("B1")->Formula().toString()), "=A4*2");
    EXPECT_EQ(str(s->Range("C1")->Formula().toString()), "=SUM(A2:A5)");
    EXPECT_EQ(str(ifSheet->Range("A1")->Formula().toString()), "=Hidden!$A$4+Hidden!D2");
    EXPECT_EQ(s->Range("B1")->Value(), Variant(20.0));
    // This removes the very cell B1 refers to, so that reference turns into an error. The SUM
    // range merely shrinks and adds up empty cells to 0, and D2 lies above the deleted row and
    // stays.
    s->Range("A4")->EntireRow()->Delete();
    EXPECT_EQ(str(s->Range("B1")->Formula().toString()), "=#REF!*2");
    EXPECT_EQ(s->Range("B1")->Value(), Variant(ErrorValue{xlErrRef}));
    EXPECT_EQ(str(ifSheet->Range("A1")->Formula().toString()), "=Hidden!#REF!+Hidden!D2");
    EXPECT_EQ(s->Range("C1")->Value(), Variant(0.0));
    // Columns: references to the right move left; a deleted column is #REF!.
    s->Range("E1")->setValue(7);
    s->Range("A9")->setFormula("=E1+D1");
    // Column 4 is D: the reference to E1 follows its cell to D1, and the one to D1 has lost its
    // cell.
    s->Columns(4)->Delete();
    EXPECT_EQ(str(s->Range("A9")->Formula().toString()), "=D1+#REF!");
    EXPECT_EQ(s->Range("A9")->Value(), Variant(ErrorValue{xlErrRef}));
    // Cells shifted up within their columns; inserted rows push references down.
    s->Range("F1")->setValue(1);
    s->Range("F3")->setValue(3);
    s->Range("G1")->setFormula("=F3");
    // Only column F moves up here, so the 3 goes from F3 to F2 and G1 itself stays in place. The
    // row inserted next pushes both down, the formula to G2 and its reference back to F3.
    s->Range("F2")->Delete(xlUp);
    EXPECT_EQ(str(s->Range("G1")->Formula().toString()), "=F2");
    s->Rows(1)->Insert();
    EXPECT_EQ(str(s->Range("G2")->Formula().toString()), "=F3");
    EXPECT_EQ(s->Range("G2")->Value(), Variant(3.0));
}

TEST_F(FormulaTest, SheetRenamesFollowAndDeletedSheetsGiveRef) {
    hidden->Range("A1")->setFormula("='Data Entry'!$C$7");
    grid->setName("Grid");
    // The new name has no space, so the quotes go as well.
    EXPECT_EQ(str(hidden->Range("A1")->Formula().toString()), "=Grid!$C$7");
    app->setDisplayAlerts(false);
    grid->Delete();
    // With the sheet gone, the error replaces the sheet part and the cell address stays. After a
    // deleted row it is the other way round, as in Hidden!#REF!.
    EXPECT_EQ(str(hidden->Range("A1")->Formula().toString()), "=#REF!$C$7");
    EXPECT_EQ(hidden->Range("A1")->Value(), Variant(ErrorValue{xlErrRef}));
}

TEST_F(FormulaTest, CopiesToAnotherWorkbookKeepPointingAtTheSource) {
    hidden->Range("A1")->setFormula("='Data Entry'!$C$7*2");
    hidden->Range("A2")->setFormula("=A1+1");
    auto other = app->Workbooks()->Add();
    // The null first argument leaves the "before" place open, so the copy lands after the third
    // sheet of the new workbook. It becomes the active sheet, which is how the next line finds it.
    hidden->Copy(nullptr, other->Sheets()->Item(3));
    auto copied = active();
    EXPECT_EQ(copied->Parent(), other);
    EXPECT_EQ(str(copied->Name()), "Hidden");
    // A reference to another sheet gains the source workbook's name in brackets. A2 refers to its
    // own sheet, so it reads the copied A1: 5 * 2 + 1 = 11.
    EXPECT_EQ(str(copied->Range("A1")->Formula().toString()), "='[" + str(wb->Name()) + "]Data Entry'!$C$7*2");
    EXPECT_EQ(copied->Range("A2")->Value(), Variant(11.0));
    grid->Range("C7")->setValue(1);
    EXPECT_EQ(copied->Range("A2")->Value(), Variant(3.0));  // live while the source is open
    wb->Close(false);
    app->CalculateFull();
    EXPECT_EQ(copied->Range("A1")->Value(), Variant(2.0));  // then the cached result stays
}

TEST_F(FormulaTest, LongChainsOfFormulasCalculateWithoutExhaustingTheStack) {
    // Each cell adds one to the cell below it, so the last cell is calculated first.
    const int n = 3000;
    // The chain is written from the top, so each new cell feeds those already written above it.
    // Manual mode spares recalculating them at every write; the switch back calculates the chain
    // once.
    app->setCalculation(xlCalculationManual);
    for (int r = 1; r < n; ++r) hidden->Cells(r, 1)->setFormula(QStringLiteral("=A%1+1").arg(r + 1));
    hidden->Cells(n, 1)->setValue(1);
    app->setCalculation(xlCalculationAutomatic);
    // The bottom cell holds 1 and 2999 cells each add one, giving 3000. With 10 at the bottom the
    // top is 3009.
    EXPECT_EQ(hidden->Cells(1, 1)->Value(), Variant(double(n)));
    hidden->Cells(n, 1)->setValue(10);
    EXPECT_EQ(hidden->Cells(1, 1)->Value(), Variant(double(n + 9)));
    // Circles, short and longer than the stack allows, give up instead of looping.
    hidden->Range("C1")->setFormula("=C2+1");
    hidden->Range("C2")->setFormula("=C1+1");
    // Only the kind of result is checked; a circle has no correct number to compare with.
    EXPECT_TRUE(hidden->Range("C1")->Value().isNumber());
    app->setCalculation(xlCalculationManual);
    // The remainder closes the ring: E1 refers to E2 and so on, and for r = 700 the reference is
    // 700 % 700 + 1, back to E1.
    for (int r = 1; r <= 700; ++r) hidden->Cells(r, 5)->setFormula(QStringLiteral("=E%1+1").arg(r % 700 + 1));
    app->setCalculation(xlCalculationAutomatic);
    EXPECT_TRUE(hidden->Range("E1")->Value().isNumber());
    // The long chain in column A must still calculate exactly after the circles have given up: 20
    // + 2999.
    hidden->Cells(n, 1)->setValue(20);
    EXPECT_EQ(hidden->Cells(1, 1)->Value(), Variant(double(n + 19)));
}

TEST_F(FormulaTest, LongChainsThatMergeCalculateExactly) {
    // Column E: E(r) = E(r+1) + 1 down to E1000 = 1. Ten chains of different lengths run into it
    // at different rows, and B1 adds up their tops, so it is calculated first and deepest.
    app->setCalculation(xlCalculationManual);
    for (int r = 1; r < 1000; ++r) hidden->Cells(r, 5)->setFormula(QStringLiteral("=E%1+1").arg(r + 1));
    hidden->Cells(1000, 5)->setValue(1);
    double expected = 0;
    for (int c = 0; c < 10; ++c) {
        // The depth at E23 is length + 23 - start, which is 280 + 18 = 298 for every c because c
        // cancels out.
        const int column = 6 + c, length = 280 + c, start = 5 + c;  // all reach E23 at one depth
        for (int r = 1; r < length; ++r)
            hidden->Cells(r, column)->setFormula(QStringLiteral("=%1%2+1").arg(columnLetters(column)).arg(r + 1));
        hidden->Cells(length, column)->setFormula(QStringLiteral("=E%1+1").arg(start));
        // The top of a chain is E(start) plus one for each of its cells, and E(start) is 1001 -
        // start. For c = 0 that is 996 + 280 = 1276.
        expected += 1001 - start + length;
    }
    hidden->Range("B1")->setFormula("=SUM(F1:O1)");
    app->setCalculation(xlCalculationAutomatic);
    EXPECT_EQ(hidden->Range("B1")->Value(), Variant(expected));
    hidden->Cells(1000, 5)->setValue(2);
    // One more at E1000 raises each of the ten tops by one.
    EXPECT_EQ(hidden->Range("B1")->Value(), Variant(expected + 10));
}

TEST_F(FormulaTest, OnlyDependentsAreCalculatedAgainAndTheyAllAre) {
    auto s = hidden;
    s->Range("B1")->setFormula("=A1*2");
    s->Range("C1")->setFormula("=SUM(A:A)");
    s->Range("D1")->setFormula("=B1+C1");
    ifSheet->Range("A1")->setFormula("=Hidden!D1");
    s->Range("A500")->setValue(3);
    EXPECT_EQ(ifSheet->Range("A1")->Value(), Variant(3.0));
    // A1 reaches D1 by two paths, so D1 has to wait for both: B1 = 2 and C1 = 1 + 3, together 6.
    s->Range("A1")->setValue(1);
    EXPECT_EQ(ifSheet->Range("A1")->Value(), Variant(6.0));
    s->Range("B1")->setValue(5);  // a formula replaced by a constant no longer follows A1
    s->Range("A1")->setValue(2);
    EXPECT_EQ(s->Range("B1")->Value(), Variant(5.0));
    // B1 stays at 5 and the column sums to 2 + 3, which gives 10.
    EXPECT_EQ(ifSheet->Range("A1")->Value(), Variant(10.0));
    s->Rows(2)->Delete();  // after a structural edit the dependencies are found again
    // The deletion moved the 3 from A500 to A499, so this write replaces it. The column is now 2 +
    // 4, and with B1 the result is 11.
    s->Range("A499")->setValue(4);
    EXPECT_EQ(ifSheet->Range("A1")->Value(), Variant(11.0));
}

TEST_F(FormulaTest, UnknownFunctionsKeepTheResultTheyWereReadWith) {
    // The result is stored along with the formula, and a full calculation leaves it alone because
    // the function cannot be evaluated. The same text written below without a result gives a name
    // error.
    hidden->Range("A1")->setFormulaWithResult("=VLOOKUP(1,B1:C3,2)", Variant(42.0));
    app->CalculateFull();
    EXPECT_EQ(hidden->Range("A1")->Value(), Variant(42.0));
    EXPECT_EQ(str(hidden->Range("A1")->Formula().toString()), "=VLOOKUP(1,B1:C3,2)");
    hidden->Range("A2")->setFormula("=VLOOKUP(1,B1:C3,2)");
    EXPECT_EQ(hidden->Range("A2")->Value(), Variant(ErrorValue{xlErrName}));
}

TEST_F(FormulaTest, ManualCalculationWaitsForCalculate) {
    app->setCalculation(xlCalculationManual);
    hidden->Range("A1")->setValue(1);
    hidden->Range("B1")->setFormula("=A1*2");
    EXPECT_EQ(hidden->Range("B1")->Value(), Variant(2.0));  // a new formula is calculated at once
    hidden->Range("A1")->setValue(5);
    // The value is stale on purpose: it still belongs to A1 = 1 until Calculate runs.
    EXPECT_EQ(hidden->Range("B1")->Value(), Variant(2.0));
    app->Calculate();
    EXPECT_EQ(hidden->Range("B1")->Value(), Variant(10.0));
    hidden->Range("A1")->setValue(6);
    app->CalculateFull();
    EXPECT_EQ(hidden->Range("B1")->Value(), Variant(12.0));
    hidden->Range("A1")->setValue(7);
    // Switching to automatic catches up by itself, with no call to Calculate.
    app->setCalculation(xlCalculationAutomatic);
    EXPECT_EQ(hidden->Range("B1")->Value(), Variant(14.0));
    // The record holds one entry for each switch, manual and then automatic.
    EXPECT_EQ(sheet::eventRecord(*app).history("Calculation"), QStringList({"-4135", "-4105"}));
    EXPECT_EQ(errorNumberOf([&] { app->setCalculation(7); }), 1004);
    app->setReferenceStyle(xlR1C1);
    // The reference style does not change what Formula and Address return; both stay in A1
    // notation.
    EXPECT_EQ(str(hidden->Range("B1")->Formula().toString()), "=A1*2");
    EXPECT_EQ(str(hidden->Range("B1")->Address()), "$B$1");
}

TEST_F(FormulaTest, UndoRestoresThePersonsLastChange) {
    Person person(app);
    grid->Activate();
    person.type("C7", "9");
    EXPECT_EQ(grid->Range("C7")->Value(), Variant(9.0));
    grid->Range("A1")->Interior()->setColorIndex(3);  // a format change keeps the record
    grid->Columns(1)->AutoFit();
    // Emptied here so that the lines read below come from the undo alone.
    sheet::eventRecord(*app).clear();
    app->Undo();
    EXPECT_EQ(grid->Range("C7")->Value(), Variant(5.0));
    EXPECT_EQ(sheet::eventRecord(*app).lines("Application"), QStringList({"Application.SheetChange(Data Entry, $C$7)"}));
    // The record holds a single step, so a second undo has nothing left and fails.
    EXPECT_EQ(errorNumberOf([&] { app->Undo(); }), 1004);
    // A paste is undone as one; a write by code empties the record.
    person.paste("A1", {{"1", "2"}, {"3", "=A1+B1"}});
    // The pasted formula is calculated like a typed one: 1 + 2 = 3.
    EXPECT_EQ(grid->Range("B2")->Value(), Variant(3.0));
    ASSERT_TRUE(person.undo());
    EXPECT_TRUE(grid->Range("B2")->Value().isEmpty());
    person.clear("C7");
    grid->Range("Z1")->setValue(1);
    // The answer has to be queued before the undo, which shows a message that waits for it. The
    // write to Z1 dropped the record, so the cleared C7 stays empty.
    prompts.answer(vbOK);
    EXPECT_FALSE(person.undo());
    EXPECT_EQ(str(prompts.asked().back().text), "Can't undo.");
    EXPECT_EQ(grid->Range("C7")->Value(), Variant());
}

}  // namespace vt::sheet::testing
