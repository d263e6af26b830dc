// Cell contents: typed entry, Value, Formula and Text with number formats and widths, formats,
// comments and shapes, SpecialCells, Find, paste and AutoFit.

#include "sheet_fixture.h"

#include "runtime/dates.h"

namespace vt::sheet::testing {

// Gives each test a fresh workbook and a short way to reach cells on its active sheet.
class ContentsTest : public SheetTest {
protected:
    // The base SetUp has to run first, because app is used right after it.
    void SetUp() override {
        SheetTest::SetUp();
        app->Workbooks()->Add();
        ws = active();
    }
    // Ranges come from ws, not from whichever sheet is active. Tests that build another workbook
    // must therefore address that one through its own sheet.
    RangeRef r(const QString& ref) { return ws->Range(ref); }
    WorksheetRef ws;
};

TEST_F(ContentsTest, TypedEntryAndTheTextPrefix) {
    // One typed text and the three views of the cell it produces: the stored value, the formula
    // text and the shown text.
    struct Case {
        const char* typed;
        Variant value;
        const char* formula;
        const char* text;
    };
    // A comma is accepted only as a proper thousands separator: "1,234.5" becomes 1234.5 while
    // "1,2" stays text. "12%" stores 0.12 and shows as a percentage. A leading apostrophe forces
    // text and appears in neither the value nor the formula, so "'=A1" is the text "=A1" and is
    // not calculated.
    const std::vector<Case> cases = {
        {"0", 0.0, "0", "0"},
        {"-3", -3.0, "-3", "-3"},
        {"1234.5", 1234.5, "1234.5", "1234.5"},
        {"1,234.5", 1234.5, "1234.5", "1234.5"},
        {"1E3", 1000.0, "1000", "1000"},
        {"12%", 0.12, "0.12", "12%"},
        {"'0012", Variant("0012"), "0012", "0012"},
        {"'=A1", Variant("=A1"), "=A1", "=A1"},
        {"true", true, "TRUE", "TRUE"},
        {"FALSE", false, "FALSE", "FALSE"},
        {"1/2", Variant("1/2"), "1/2", "1/2"},
        {"1,2", Variant("1,2"), "1,2", "1,2"},
        {"#N/A", Variant(ErrorValue{xlErrNA}), "#N/A", "#N/A"},
        {"North", Variant("North"), "North", "North"},
    };
    for (const Case& c : cases) {
        auto cell = r("B2");
        cell->setValue(c.typed);
        EXPECT_EQ(cell->Value(), c.value) << c.typed << " gave " << str(cell->Value());
        EXPECT_EQ(str(cell->Formula().toString()), c.formula) << c.typed;
        EXPECT_EQ(str(cell->Text().toString()), c.text) << c.typed;
        // The cell is shared by all cases and "12%" leaves a percent format behind; resetting it
        // keeps the cases independent of their order.
        cell->setNumberFormat("General");
    }
    r("B2")->setValue("'0012");
    // The apostrophe is not part of the value, so the cell keeps it as a separate flag. find takes
    // the row first, then the column.
    EXPECT_TRUE(ws->cells().find(2, 2)->prefix);
    // A 16-bit integer written by code is expected back as the Double 7.0.
    r("B2")->setValue(Variant(int16_t(7)));
    EXPECT_EQ(r("B2")->Value(), Variant(7.0));
    r("B2")->setValue("");
    EXPECT_TRUE(r("B2")->Value().isEmpty());
    // Writing an empty string removes the stored cell altogether instead of keeping one with empty
    // text.
    EXPECT_EQ(ws->cells().find(2, 2), nullptr);
    // A text-formatted cell keeps numbers typed into it as text.
    r("C1")->setNumberFormat("@");
    r("C1")->setValue("0123");
    EXPECT_EQ(r("C1")->Value(), Variant("0123"));
}

TEST_F(ContentsTest, APersonTypingADateGetsADateWhereCodeKeepsTheText) {
    // The serial counts days, with the time of day as the fraction: 13:30 is 13.5 / 24 = 0.5625 of
    // a day.
    const double leapDay = dateSerial(2024, 2, 29).serial;
    struct Case {
        const char* typed;
        double serial;  // 0: stays text
    };
    const std::vector<Case> cases = {
        {"2024-02-29", leapDay},
        {"29/02/2024", leapDay},       // the locale's short date (dd/mm/yyyy)
        {"29/2/24", leapDay},
        {"29/02/2024 13:30", leapDay + 13.5 / 24},
        {"2023-02-29", 0},             // no such day
        {"1/2", 0},                    // not a whole date
        {"'2024-02-29", 0},            // the text prefix keeps the text
    };
    Person person(app);
    for (const Case& c : cases) {
        // B2 is not reset between cases, so the texts at the end of the list are typed into a cell
        // that has already held dates.
        person.type("B2", c.typed);
        const Variant v = r("B2")->Value();
        // Zero works as the marker for text because none of the listed dates has serial 0.
        if (c.serial) {
            ASSERT_TRUE(v.isDate()) << c.typed << " gave " << str(v);
            EXPECT_DOUBLE_EQ(v.toDate().serial, c.serial) << c.typed;
        } else {
            EXPECT_TRUE(v.isString()) << c.typed << " gave " << str(v);
        }
    }
    // The column of standard width widens so that the typed date shows instead of "#".
    person.type("C5", "2024-02-29");
    EXPECT_EQ(str(r("C5")->Text().toString()), "29/02/2024");
    // "29/02/2024" has ten characters, and the column grows to exactly that width.
    EXPECT_EQ(r("C5")->ColumnWidth().toDouble(), 10.0);
    // A text-formatted cell keeps it as text; code writing the same text keeps the text.
    r("D1")->setNumberFormat("@");
    person.type("D1", "2024-02-29");
    EXPECT_EQ(r("D1")->Value(), Variant("2024-02-29"));
    r("E1")->setValue("2024-02-29");
    EXPECT_EQ(r("E1")->Value(), Variant("2024-02-29"));
    // The automatic widening belongs to typing; a write from code leaves the column at its
    // standard width.
    EXPECT_EQ(r("E1")->ColumnWidth().toDouble(), kStandardColumnWidth);
}

TEST_F(ContentsTest, ScalarsFillEveryCellAndArraysFillByPosition) {
    r("A1:B2,D1")->setValue(5);
    // Four cells in A1:B2 plus D1 make five stored cells.
    EXPECT_EQ(ws->cells().count(), 5);
    // The arguments are lower and upper bounds for rows, then for columns: a 2 by 2 array counted
    // from 1. Element (2, 2) is left unset, so the comparison at the end also requires the
    // untouched G2 to read back as the same empty element.
    VariantArray a(1, 2, 1, 2);
    a.at(1, 1) = 1.0;
    a.at(1, 2) = "x";
    a.at(2, 1) = true;
    r("F1:G2")->setValue(Variant(a));
    // G1 is row 1, column 2 of the target, so it receives a.at(1, 2); F2 receives a.at(2, 1).
    EXPECT_EQ(r("G1")->Value(), Variant("x"));
    EXPECT_EQ(r("F2")->Value(), Variant(true));
    const Variant back = r("F1:G2")->Value();
    ASSERT_TRUE(back.isArray());
    EXPECT_EQ(back.array(), a);
}

TEST_F(ContentsTest, TextThroughNumberFormatsAndColumnWidths) {
    struct Case {
        double value;
        const char* format;
        double width;
        const char* text;
    };
    // Widths count characters. A fixed format that does not fit fills the whole characters of the
    // width with "#": 1,234,567.89 needs 12, so 8.43 gives eight and 12 just fits. General
    // shortens the number instead, to 3.141593 or 1.23E+08. Halves round away from zero (12.5% to
    // 13%), and 2.675 gives 2.68 although its binary value lies slightly below. A negative that
    // rounds to zero loses its sign. -999.96 rounds up to 10.00 hundreds and so carries to
    // -1.00E+03.
    const std::vector<Case> cases = {
        {1234.5, "#,##0.00", 8.43, "1,234.50"},
        {1234567.891, "#,##0.00", 8.43, "########"},
        {1234567.891, "#,##0.00", 12, "1,234,567.89"},
        {1234567.891, "#,##0", 12, "1,234,568"},
        {0.125, "0%", 8.43, "13%"},
        {0.125, "0.0%", 8.43, "12.5%"},
        {2.675, "0.00", 8.43, "2.68"},
        {-0.004, "0.00", 8.43, "0.00"},
        {3.14159265358979, "General", 8.43, "3.141593"},
        {3.14159265358979, "General", 20, "3.141592654"},
        {123456789, "General", 8.43, "1.23E+08"},
        {123456789, "0", 8.43, "########"},
        {123456789, "0", 9, "123456789"},
        {123456789, "0", 3.5, "###"},
        {0.5, "General", 8.43, "0.5"},
        {7, "@", 8.43, "7"},
        // Dates and times by their formats (codes in capitals, locale and colour brackets as other
        // programs write them); a date that does not fit, or a number no date has, shows "#".
        {45351, "dd/mm/yy", 8.43, "29/02/24"},
        {45351, "dd/mm/yyyy", 8.43, "########"},
        {45351.5, "yyyy-mm-dd hh:mm", 16, "2024-02-29 12:00"},
        {45351, "DD/MM/YYYY", 10, "29/02/2024"},
        {45351, "[$-409]d-mmm-yy;@", 9, "29-Feb-24"},
        {45351.75, "[Red]h:mm AM/PM", 8.43, "6:00 PM"},
        {-1, "dd/mm/yyyy", 12, "############"},
        // Scientific forms: decimals, the exponent's sign and digits, a carry, engineering groups.
        {12345.678, "0.00E+00", 8.43, "1.23E+04"},
        {0.000123, "0.0E+0", 8.43, "1.2E-4"},
        {-999.96, "0.00E+00", 9, "-1.00E+03"},
        {0, "0.00E+00", 8.43, "0.00E+00"},
        {12345.678, "##0.0E+0", 8.43, "12.3E+3"},
        {12345.678, "0.00E+00", 7, "#######"},
    };
    for (const Case& c : cases) {
        // Every pass uses the same cell and sets value, format and width again, so nothing from
        // the previous case can show through.
        auto cell = r("C3");
        cell->setValue(c.value);
        cell->setNumberFormat(c.format);
        cell->setColumnWidth(c.width);
        EXPECT_EQ(str(cell->Text().toString()), c.text) << c.value << " " << c.format << " " << c.width;
        // Format and width affect only the shown text; the value keeps its full precision even
        // when "#" is displayed.
        EXPECT_EQ(cell->Value(), Variant(c.value));
    }
    // A date in General shows the short date, with the time when it has one.
    r("C4")->setValue(DateValue{45351.0});
    // The last case left column C at width 7, too narrow for a date. 19 is the exact length of
    // "29/02/2024 12:00:00", used further down.
    r("C4")->setColumnWidth(19);
    EXPECT_EQ(str(r("C4")->Text().toString()), "29/02/2024");
    r("C4")->setValue(DateValue{45351.5});
    EXPECT_EQ(str(r("C4")->Text().toString()), "29/02/2024 12:00:00");
    // Texts spill over; Booleans and errors show their words; a formula on an empty cell shows 0.
    r("D1")->setValue("a long caption that spills");
    EXPECT_EQ(str(r("D1")->Text().toString()), "a long caption that spills");
    // A string that begins with "=" becomes a formula. Z99 was never written, and the reference to
    // it counts as 0.
    r("D2")->setValue("=Z99");
    EXPECT_EQ(str(r("D2")->Text().toString()), "0");
    r("D3")->setValue("=1/0");
    EXPECT_EQ(str(r("D3")->Text().toString()), "#DIV/0!");
    // Several cells: the common text, or Null.
    r("E1:E2")->setValue(4);
    EXPECT_EQ(str(r("E1:E2")->Text()), "4");
    r("E2")->setValue(5);
    EXPECT_TRUE(r("E1:E2")->Text().isNull());
}

TEST_F(ContentsTest, ColourIndexesReadBackExactly) {
    EXPECT_EQ(r("A1")->Interior()->ColorIndex(), Variant(xlNone));
    EXPECT_EQ(r("A1")->Font()->ColorIndex(), Variant(xlAutomatic));
    EXPECT_EQ(r("A1")->Interior()->PatternColorIndex(), Variant(xlAutomatic));
    // The index itself must come back, not merely a matching colour. xlNone is tried only on the
    // interior; the font gets 0 in its place.
    for (int index : {0, 2, 3, 5, 15, 19, 24, 34, 35, 36, 37, 39, 40, 43, xlNone}) {
        r("A1:B2")->Interior()->setColorIndex(index);
        EXPECT_EQ(r("A1:B2")->Interior()->ColorIndex(), Variant(index)) << index;
        r("A1")->Font()->setColorIndex(index == xlNone ? 0 : index);
        EXPECT_EQ(r("A1")->Font()->ColorIndex(), Variant(index == xlNone ? 0 : index));
    }
    r("A1")->Interior()->setColorIndex(36);
    // Choosing a fill colour also makes the pattern solid, although the loop had just ended by
    // setting xlNone.
    EXPECT_EQ(r("A1")->Interior()->Pattern(), Variant(xlSolid));
    r("A1")->Interior()->setPattern(xlSolid);
    r("A1")->Interior()->setPatternColorIndex(xlAutomatic);
    EXPECT_EQ(r("A1")->Interior()->PatternColorIndex(), Variant(xlAutomatic));
    // A1 now has 36 while the other three cells still have xlNone from the end of the loop. Mixed
    // values read as Null.
    EXPECT_TRUE(r("A1:B2")->Interior()->ColorIndex().isNull());
    // The palette ends at 56, so 57 is the first index past it.
    EXPECT_EQ(errorNumberOf([&] { r("A1")->Interior()->setColorIndex(57); }), 1004);
    // Whole rows and columns take formats without storing their cells.
    ws->Columns(5)->Interior()->setColorIndex(40);
    ws->Rows(9)->Font()->setBold(true);
    EXPECT_EQ(r("E1000")->Interior()->ColorIndex(), Variant(40));
    EXPECT_EQ(r("Z9")->Font()->Bold(), Variant(true));
    // Column 5 and row 9 were formatted as a whole. Had their cells been stored one by one, the
    // count would run into the thousands.
    EXPECT_LT(ws->cells().count(), 10);
    r("E7")->setValue(1);
    // Writing the value creates a stored cell in column E, which must take over the column's fill
    // instead of starting without one.
    EXPECT_EQ(r("E7")->Interior()->ColorIndex(), Variant(40));
    r("A1")->setHorizontalAlignment(xlRight);
    EXPECT_EQ(r("A1")->HorizontalAlignment(), Variant(xlRight));
    EXPECT_EQ(r("B1")->HorizontalAlignment(), Variant(xlGeneral));
    // Locked is true on a cell nobody has touched, so protection applies unless a cell is unlocked
    // explicitly.
    EXPECT_EQ(r("B1")->Locked(), Variant(true));
}

TEST_F(ContentsTest, CommentsAndTheirShapes) {
    EXPECT_EQ(r("B2")->Comment(), nullptr);
    auto c1 = r("B2")->AddComment("Member\nNorth");
    EXPECT_EQ(str(r("B2")->Comment()->Text()), "Member\nNorth");
    EXPECT_EQ(r("B2")->Comment(), c1);
    EXPECT_FALSE(c1->Visible());
    EXPECT_EQ(ws->Shapes()->Count(), 1);
    // A comment's shape is listed among the sheet's shapes, and both routes lead to the same
    // object.
    EXPECT_EQ(ws->Shapes()->Item(1), c1->Shape());
    EXPECT_DOUBLE_EQ(c1->Shape()->Width(), kCommentWidth);
    auto c2 = r("D4")->AddComment("second");
    EXPECT_EQ(ws->Shapes()->Item(ws->Shapes()->Count()), c2->Shape());  // the newest shape is last
    c2->Shape()->setWidth(150);
    c2->Shape()->setHeight(30);
    EXPECT_DOUBLE_EQ(ws->Shapes()->Item(2)->Height(), 30);
    // A cell holds one comment; adding another fails with 1004 instead of replacing the first.
    EXPECT_EQ(errorNumberOf([&] { r("B2")->AddComment("again"); }), 1004);
    // With an argument Text replaces the comment's text; without one it reads it.
    c1->Text("changed");
    EXPECT_EQ(str(c1->Text()), "changed");
    c1->Delete();
    // Deleting the comment takes its shape along, leaving only the one on D4.
    EXPECT_EQ(ws->Shapes()->Count(), 1);
    EXPECT_EQ(errorNumberOf([&] { c1->Text(); }), 424);
    EXPECT_EQ(errorNumberOf([&] { c1->Shape(); }), 424);
    // Once the old comment is deleted the cell accepts a new one, which gives ClearComments two
    // comments in two areas to remove.
    r("B2")->AddComment("third");
    r("A1:C3,D4")->ClearComments();
    EXPECT_EQ(ws->Shapes()->Count(), 0);
    EXPECT_EQ(r("D4")->Comment(), nullptr);
    // Comments count for the used range.
    r("H20")->AddComment("far");
    // The other comments are gone and no values were written, so the comment alone makes H20 the
    // used range.
    EXPECT_EQ(str(ws->UsedRange()->Address()), "$H$20");
}

TEST_F(ContentsTest, SpecialCellsByKindInRowOrderAndFailsWhenNothingQualifies) {
    auto wb = buildWorkbook(*app, R"(
sheet S
A1 1
B1 x
A2 2
B2 =A1+A2 | cached=3
D2 TRUE
C3 =1/0
A4 'text
)");
    auto s = sheet(wb, "S");
    auto all = s->Range("A1:D4");
    // Cells are gathered row by row. Neighbours in a row join into one area, and runs over the
    // same columns in adjoining rows join as well, which is why the numbers below come out as
    // $A$1:$A$2.
    EXPECT_EQ(str(all->SpecialCells(xlCellTypeConstants)->Address()), "$A$1:$B$1,$A$2,$D$2,$A$4");
    EXPECT_EQ(str(all->SpecialCells(xlCellTypeConstants, xlNumbers)->Address()), "$A$1:$A$2");
    EXPECT_EQ(str(all->SpecialCells(xlCellTypeConstants, xlTextValues)->Address()), "$B$1,$A$4");
    EXPECT_EQ(str(all->SpecialCells(xlCellTypeConstants, xlLogical)->Address()), "$D$2");
    EXPECT_EQ(str(all->SpecialCells(xlCellTypeFormulas)->Address()), "$B$2,$C$3");
    EXPECT_EQ(str(all->SpecialCells(xlCellTypeFormulas, xlErrors)->Address()), "$C$3");
    EXPECT_EQ(str(all->SpecialCells(xlCellTypeBlanks)->Address()), "$C$1:$D$1,$C$2,$A$3:$B$3,$D$3,$B$4:$D$4");
    // The last cell combines the last used row (4, from A4) with the last used column (D, from
    // D2), so it can itself be empty. It is taken from the sheet, not from the range it is called
    // on.
    EXPECT_EQ(str(s->Range("A1")->SpecialCells(xlCellTypeLastCell)->Address()), "$D$4");
    // For constants a single cell is searched as it stands, not widened to the whole sheet.
    EXPECT_EQ(str(s->Range("A1")->SpecialCells(xlCellTypeConstants)->Address()), "$A$1");
    // Finding nothing is an error, not a null result, so callers have to be ready for 1004.
    EXPECT_EQ(errorNumberOf([&] { s->Range("C1")->SpecialCells(xlCellTypeConstants); }), 1004);
    EXPECT_EQ(errorNumberOf([&] { all->SpecialCells(xlCellTypeFormulas, xlLogical); }), 1004);
    // These cells are empty, but they lie outside the used range A1:D4 and so do not count as
    // blanks.
    EXPECT_EQ(errorNumberOf([&] { s->Range("F1:G5")->SpecialCells(xlCellTypeBlanks); }), 1004);
}

TEST_F(ContentsTest, FindSearchesByRowsAfterTheFirstCellAndWraps) {
    auto wb = buildWorkbook(*app, R"(
sheet S
A1 '$E$7
A70 =$E$70
C7 =$E$7
B9 a #~?@ b
)");
    auto s = sheet(wb, "S");
    auto range = s->Range("A1:F100");
    // By default case is ignored and part of the text is enough, so "=$E$70" matches too. A1 also
    // matches, but the search starts after it.
    auto first = range->Find("$e$7");
    ASSERT_TRUE(first);
    EXPECT_EQ(str(first->Address()), "$C$7");  // the first cell is searched last
    // Repeats the previous search, starting behind the cell passed in.
    auto second = range->FindNext(first);
    EXPECT_EQ(str(second->Address()), "$A$70");
    auto third = range->FindNext(second);
    EXPECT_EQ(str(third->Address()), "$A$1");
    // The search wraps without end. A loop over the matches has to stop when the first address
    // comes round again.
    EXPECT_EQ(str(range->FindNext(third)->Address()), "$C$7");
    // With xlWhole the "=" counts: C7 holds "=$E$7", so only the plain text in A1 equals the
    // search text.
    EXPECT_EQ(str(range->Find("$E$7", nullptr, xlFormulas, xlWhole)->Address()), "$A$1");
    EXPECT_EQ(str(range->Find("$E$7", s->Range("A1"), xlFormulas, xlWhole)->Address()), "$A$1");
    EXPECT_EQ(str(range->Find("#~?@")->Address()), "$B$9");  // taken literally
    // B9 holds "a #~?@ b", which a wildcard search for "a*b" would have found.
    EXPECT_EQ(range->Find("a*b"), nullptr);  // no wildcards
    EXPECT_EQ(range->Find("nothing here"), nullptr);
    // Values compare the shown text, formulas the formula text.
    s->Range("D1")->setValue("=40+2");
    EXPECT_EQ(str(range->Find("42", nullptr, xlValues, xlWhole)->Address()), "$D$1");
    EXPECT_EQ(range->Find("42", nullptr, xlFormulas, xlWhole), nullptr);
    // Several areas: area by area.
    auto areas = s->Range("C7,A1:A70");
    // The first cell of the first area, C7, is searched last, so the second area comes first and
    // its A1 is the first match.
    EXPECT_EQ(str(areas->Find("$E$7")->Address()), "$A$1");
}

TEST_F(ContentsTest, PasteValuesReplacesFormulasByTheirResults) {
    r("A1")->setValue(2);
    r("B1")->setValue("=A1*3");
    r("C1")->setValue("'007");
    r("A1:C1")->Copy();
    EXPECT_TRUE(app->CutCopyMode());
    // Source and target are the same cells, so the formula in B1 gives way to its result 6, and
    // "007" stays text instead of turning into 7.
    r("A1:C1")->PasteSpecial(xlPasteValues);
    EXPECT_FALSE(r("B1")->HasFormula());
    EXPECT_EQ(r("B1")->Value(), Variant(6.0));
    EXPECT_EQ(r("C1")->Value(), Variant("007"));
    app->setCutCopyMode(false);
    EXPECT_FALSE(app->CutCopyMode());
    // Leaving copy mode also drops what was copied, so there is nothing to paste and the call
    // fails.
    EXPECT_EQ(errorNumberOf([&] { r("E1")->PasteSpecial(xlPasteValues); }), 1004);
}

TEST_F(ContentsTest, AutoFitUsesTheLongestShownText) {
    r("B1")->setValue("Product Family");
    r("B2")->setValue(1234567.5);
    r("B2")->setNumberFormat("#,##0.00");
    r("D1")->setValue(1);
    app->Union({r("B1"), r("D1")})->EntireColumn()->AutoFit();
    // "Product Family" has 14 characters and "1,234,567.50" has 12, so the longer one decides. The
    // number is measured as formatted, not as the "#" it would show at the standard width.
    EXPECT_EQ(r("B1")->ColumnWidth(), Variant(14.0));
    EXPECT_EQ(r("D1")->ColumnWidth(), Variant(1.0));
    EXPECT_EQ(str(r("B2")->Text().toString()), "1,234,567.50");
    // The union holds columns B and D only; C between them keeps its width.
    EXPECT_EQ(r("C1")->ColumnWidth(), Variant(kStandardColumnWidth));
    EXPECT_TRUE(r("B1:C1")->ColumnWidth().isNull());
}

TEST_F(ContentsTest, FixtureAndDumpRoundTrip) {
    auto wb = buildWorkbook(*app, R"(
sheet 'Data Entry' protect:pw
A1 North | fill=36 font=3 bold
B1 =A1&"!" | cached=North!
C2 12.5 | fmt=0.00 unlocked align=right comment="two\nlines"
width C 12
sheet Hidden veryhidden
A1 ='Data Entry'!$C$2
active 'Data Entry'
)");
    // The dump prints raw constants: -1 is visible, -4152 is right alignment, and pattern=1 is the
    // solid pattern that comes with the fill. C2 reads 12.5 but shows 12.50 through its format.
    // The comment appears twice, once as text and once as its shape.
    EXPECT_EQ(str(dumpSheet(*sheet(wb, "Data Entry"))),
              "sheet Data Entry visible=-1 protect-contents protect-drawing\n"
              "A1: value=North (String) text=\"North\" fill=36 pattern=1 font=3 bold\n"
              "B1: value=North! (String) text=\"North!\" formula=\"=A1&\"!\"\"\n"
              "C2: value=12.5 (Double) text=\"12.50\" fmt=\"0.00\" align=-4152 unlocked\n"
              "comment C2: \"two\\nlines\" 96x55.5\n"
              "shape 1: Comment 1 96x55.5\n"
              "width C: 12");
    EXPECT_EQ(sheet(wb, "Hidden")->Visible(), xlSheetVeryHidden);
    // No cached result was given for this formula, so the value shows that references are
    // calculated even on a very hidden sheet.
    EXPECT_EQ(sheet(wb, "Hidden")->Range("A1")->Value(), Variant(12.5));
}

}  // namespace vt::sheet::testing
