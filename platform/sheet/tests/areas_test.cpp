// Addresses, reference texts and the area algebra of Union and Intersect.

#include "sheet_fixture.h"

namespace vt::sheet::testing {

// Works on the active sheet of a newly added workbook. r() raises on a bad reference, so refusals
// can be checked around it.
class AreasTest : public SheetTest {
protected:
    void SetUp() override {
        SheetTest::SetUp();
        app->Workbooks()->Add();
        ws = active();
    }
    RangeRef r(const QString& ref) { return ws->Range(ref); }
    WorksheetRef ws;
};

TEST_F(AreasTest, AddressTextsOfEveryShape) {
    // Pairs of input and expected address. Case and dollar signs do not matter, corners are put in
    // order (F30:A1 becomes $A$1:$F$30), and a repeated area is kept: A1,A1 stays two areas.
    const std::vector<std::pair<QString, QString>> cases = {
        {"c7", "$C$7"},          {"$A$1:F30", "$A$1:$F$30"}, {"F30:A1", "$A$1:$F$30"}, {"3:3", "$3:$3"},
        {"$2:$5", "$2:$5"},      {"a:A", "$A:$A"},           {"b:D", "$B:$D"},         {"1:65536", "$1:$65536"},
        {"A1,c3:D4", "$A$1,$C$3:$D$4"}, {"A1,A1", "$A$1,$A$1"}, {"IV65536", "$IV$65536"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(str(r(in)->Address()), str(out)) << str(in);
    EXPECT_EQ(str(ws->Cells()->Address()), "$1:$65536");
    EXPECT_EQ(str(ws->Rows(4)->Address()), "$4:$4");
    // Column 28 is two past Z, the 26th, hence AB.
    EXPECT_EQ(str(ws->Columns(28)->Address()), "$AB:$AB");
}

TEST_F(AreasTest, BadAndOverlongReferencesAreRefused) {
    // IW is column 257 and A65537 is row 65537, each one past the last; IV65536 is the last cell.
    for (const char* bad : {"", "A0", "IW1", "A65537", "A1:", "1A", "A$", "Sheet9!A1", "A1,,B2"})
        EXPECT_EQ(errorNumberOf([&] { r(bad); }), 1004) << bad;
    // A list of single cells: 255 characters are one reference, 256 are not.
    QString ok = QStringLiteral("A1");
    // The length is 2 for A1, 83 times 3 for ,B2 and 4 for ,B20, which makes 255; the areas are 1
    // + 83 + 1 = 85. The 0 added below turns B20 into B200, still a good cell, so only the length
    // can cause the refusal.
    for (int i = 0; i < 83; ++i) ok += QStringLiteral(",B2");
    ok += QStringLiteral(",B20");
    ASSERT_EQ(ok.size(), 255);
    EXPECT_EQ(r(ok)->Areas()->Count(), 85);
    EXPECT_EQ(errorNumberOf([&] { r(ok + QStringLiteral("0")); }), 1004);
    EXPECT_EQ(errorNumberOf([&] { app->Range(ok + QStringLiteral("0")); }), 1004);
}

TEST_F(AreasTest, QualifiedReferences) {
    ws->setName("Data Entry");
    EXPECT_EQ(str(app->Range("'Data Entry'!$E$7")->Address()), "$E$7");
    EXPECT_EQ(app->Range("'Data Entry'!$E$7")->Worksheet(), ws);
    EXPECT_EQ(str(ws->Range("'data entry'!B2:C3")->Address()), "$B$2:$C$3");
    // A sheet's own Range takes a qualified reference only to itself, while the application's
    // finds the sheet by its name.
    EXPECT_EQ(errorNumberOf([&] { ws->Range("Sheet2!A1"); }), 1004);
    EXPECT_EQ(errorNumberOf([&] { app->Range("'No Such'!A1"); }), 1004);
}

TEST_F(AreasTest, EnumerationCountRowsColumnsOfSeveralAreas) {
    auto u = r("A1:B3,D1:D10");
    // 3 rows by 2 columns plus 10 cells. Cells are numbered row by row within an area and then on
    // into the next, so the seventh is D1.
    EXPECT_EQ(u->Count(), 16);
    EXPECT_EQ(u->Cells()->Count(), 16);
    EXPECT_EQ(str(u->Cells(1)->Address()), "$A$1");
    EXPECT_EQ(str(u->Cells(2)->Address()), "$B$1");
    EXPECT_EQ(str(u->Cells(3)->Address()), "$A$2");
    EXPECT_EQ(str(u->Cells(7)->Address()), "$D$1");
    EXPECT_EQ(u->Row(), 1);
    EXPECT_EQ(u->Column(), 1);
    // Rows and Columns look at the first area only: 3 and 2, without D1:D10.
    EXPECT_EQ(u->Rows()->Count(), 3);
    EXPECT_EQ(u->Columns()->Count(), 2);
    EXPECT_EQ(str(u->Rows()->Item(2)->Address()), "$A$2:$B$2");
    EXPECT_EQ(str(u->Columns(2)->Address()), "$B$1:$B$3");
    EXPECT_EQ(u->Areas()->Count(), 2);
    EXPECT_EQ(str(u->Areas()->Item(2)->Address()), "$D$1:$D$10");
    // Row 3, reached by both B2:C3 and B3, appears once.
    EXPECT_EQ(str(r("B2:C3,E5,B3")->EntireRow()->Address()), "$2:$3,$5:$5");
    EXPECT_EQ(str(r("B2:C3,E5")->EntireColumn()->Address()), "$B:$C,$E:$E");
}

TEST_F(AreasTest, OffsetMovesEveryAreaAndStopsAtTheEdge) {
    EXPECT_EQ(str(r("A1:B2,D4")->Offset(2, 1)->Address()), "$B$3:$C$4,$E$6");
    // Lands exactly on the first cell; the cases below go one step past each edge and are refused,
    // not cut short.
    EXPECT_EQ(str(r("C3")->Offset(-2, -2)->Address()), "$A$1");
    EXPECT_EQ(errorNumberOf([&] { r("A1")->Offset(-1, 0); }), 1004);
    EXPECT_EQ(errorNumberOf([&] { r("IV1")->Offset(0, 1); }), 1004);
    EXPECT_EQ(errorNumberOf([&] { r("A65536")->Offset(1, 0); }), 1004);
    EXPECT_EQ(errorNumberOf([&] { ws->Cells(65537, 1); }), 1004);
}

TEST_F(AreasTest, UnionKeepsTheFirstAreasAndAddsEachLaterCellOnce) {
    // Each case gives the two operands, the expected address and the cell count. In the fifth, the
    // 12 cells of A1:D4 outside B2:C3 are cut into a top strip, a left and a right piece and a
    // bottom strip: 4 + 4 + 2 + 2 + 4 = 16.
    const std::vector<std::tuple<QString, QString, QString, int>> cases = {
        {"A1", "B2:C3", "$A$1,$B$2:$C$3", 5},
        {"A1:B2", "B1:C2", "$A$1:$C$2", 6},  // the new column merges into the last area
        {"A1", "A2", "$A$1:$A$2", 2},
        {"A1:A3", "A2", "$A$1:$A$3", 3},
        {"B2:C3", "A1:D4", "$B$2:$C$3,$A$1:$D$1,$A$2:$A$3,$D$2:$D$3,$A$4:$D$4", 16},
        {"C1,A1", "B1", "$C$1,$A$1:$B$1", 3},
        {"A1,B1", "C1", "$A$1,$B$1:$C$1", 3},  // only into the last area
        {"B1", "A1", "$B$1,$A$1", 2},          // the first cell stays first
    };
    for (const auto& [a, b, address, count] : cases) {
        auto u = app->Union({r(a), r(b)});
        EXPECT_EQ(str(u->Address()), str(address)) << str(a) << " + " << str(b);
        EXPECT_EQ(u->Count(), count) << str(a) << " + " << str(b);
    }
    // Operands are added from left to right: A1 grows by A2 to A1:A2, and B1:B2 then widens that
    // to A1:B2.
    auto three = app->Union({r("A1"), r("A1:A2"), r("B1:B2")});
    EXPECT_EQ(str(three->Address()), "$A$1:$B$2");
}

TEST_F(AreasTest, IntersectPairsEveryAreaAndIsNothingWhenDisjoint) {
    EXPECT_EQ(str(app->Intersect({r("A1:C3"), r("B2:D4")})->Address()), "$B$2:$C$3");
    EXPECT_EQ(str(app->Intersect({r("A1:A5,C1:C5"), r("A2:C2")})->Address()), "$A$2,$C$2");
    // The pairs give A1:A2 and A1:A3; the cells they share count once, so only A3 is added.
    EXPECT_EQ(str(app->Intersect({r("A1:B2,A1:A3"), r("A1:A3")})->Address()), "$A$1:$A$3");
    EXPECT_EQ(app->Intersect({r("A1"), r("B2")}), nullptr);
    // The first two meet in B2:C3, which does not hold D4, though the last two do overlap.
    EXPECT_EQ(app->Intersect({r("A1:C3"), r("B2:D4"), r("D4")}), nullptr);
    EXPECT_EQ(str(app->Intersect({r("1:1"), r("C:C")})->Address()), "$C$1");
}

TEST_F(AreasTest, AlgebraRefusesNothingAndTwoSheets) {
    auto other = std::dynamic_pointer_cast<Worksheet>(ws->Parent()->Worksheets()->Item(2));
    // A null operand gives 5 in either position, while ranges of two sheets give 1004.
    EXPECT_EQ(errorNumberOf([&] { app->Union({r("A1"), nullptr}); }), 5);
    EXPECT_EQ(errorNumberOf([&] { app->Intersect({nullptr, r("A1")}); }), 5);
    EXPECT_EQ(errorNumberOf([&] { app->Union({r("A1"), other->Range("A1")}); }), 1004);
    EXPECT_EQ(errorNumberOf([&] { app->Intersect({r("A1"), other->Range("A1")}); }), 1004);
}

TEST_F(AreasTest, SelectNeedsTheActiveSheet) {
    auto other = std::dynamic_pointer_cast<Worksheet>(ws->Parent()->Worksheets()->Item(2));
    EXPECT_EQ(errorNumberOf([&] { other->Range("A1")->Select(); }), 1004);
    r("B2:C3,E5")->Select();
    // Both areas come back as one selected range.
    auto sel = app->Selection().objectAs<Range>();
    ASSERT_TRUE(sel);
    EXPECT_EQ(str(sel->Address()), "$B$2:$C$3,$E$5");
    EXPECT_EQ(sel->Parent(), ws);
}

}  // namespace vt::sheet::testing
