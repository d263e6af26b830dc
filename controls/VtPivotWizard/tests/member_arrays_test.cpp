// The drilled and hidden arrays of a member tree and the name rewrites tried on a refusal.

#include "controls/VtPivotWizard/member_arrays.h"
#include "controls/VtPivotWizard/pivot_wizard.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace vt::pivotwizard {
namespace {

// Rows of an array as texts, Empty slots as "-".
std::vector<QStringList> rowsOf(const VariantArray& a) {
    // An array that was never allocated comes back as no rows at all, so an expected {} in the
    // cases below means "not allocated", while a row of "-" means a row that exists with its slots
    // left Empty.
    std::vector<QStringList> out;
    if (!a.isAllocated()) return out;
    for (int i = 0; i <= a.ubound(1); ++i) {
        QStringList row;
        for (int j = 0; j <= a.ubound(2); ++j) row << (a.at(i, j).isEmpty() ? QStringLiteral("-") : a.at(i, j).toString());
        out.push_back(row);
    }
    return out;
}

// One input with its outcome: the members as pairs of depth and name, depth 0 at the top, the
// store and topIsAll flags handed to buildMemberArrays, and the rows and add flags it must give
// back.
struct ArrayCase {
    const char* name;
    std::vector<ArrayMember> checked, hidden;
    bool store, topIsAll;
    std::vector<QStringList> drilled, hiddenRows;
    bool addDrills, addHidden;
};

// A member's depth picks its row and its turn within that depth picks its column, and the widest
// depth sets the width. In "3 and 1 above the deepest", a, b and c fill row 0, a1 fills row 1
// padded with two Empty slots, and x at depth 2 is dropped because the deepest checked level has
// nothing below it to open. A single checked depth still keeps its row, and the hidden array keeps
// its deepest row too.
TEST(MemberArraysTest, DrilledAndHiddenArraysByLevel) {
    const std::vector<ArrayCase> cases = {
        {"nothing checked", {}, {{0, "[P].[A]"}}, false, false, {}, {{"[P].[A]"}}, false, true},
        {"everything checked", {{0, "[P].[A]"}}, {}, false, false, {{"[P].[A]"}}, {}, true, false},
        {"three levels drill the upper two",
         {{0, "[P].[A]"}, {1, "[P].[A].[B]"}, {2, "[P].[A].[B].[C]"}, {1, "[P].[A].[D]"}},
         {},
         false,
         false,
         {{"[P].[A]", "-"}, {"[P].[A].[B]", "[P].[A].[D]"}},
         {},
         true,
         false},
        {"3 and 1 above the deepest",
         {{0, "a"}, {1, "a1"}, {2, "x"}, {0, "b"}, {0, "c"}},
         {},
         false,
         false,
         {{"a", "b", "c"}, {"a1", "-", "-"}},
         {},
         true,
         false},
        {"an all top level never drills", {{0, "[P].[All]"}, {1, "[P].[All].[F]"}, {2, "[P].[All].[F].[x]"}}, {}, false, true,
         {{"-"}, {"[P].[All].[F]"}}, {}, true, false},
        {"store under an all level drops the deepest row", {{0, "all"}, {1, "f"}, {2, "x"}}, {}, true, true,
         {{"-"}, {"f"}}, {}, true, false},
        {"store all member alone gives nothing", {{0, "all"}}, {}, true, true, {}, {}, false, false},
        {"hidden keeps every depth", {{0, "a"}}, {{0, "b"}, {1, "a1"}, {1, "a2"}}, false, false, {{"a"}},
         {{"b", "-"}, {"a1", "a2"}}, true, true},
    };
    for (const ArrayCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name in the trace matters because the four checks below share their lines
        // across all the cases.
        MemberArrays a = buildMemberArrays(c.checked, c.hidden, c.store, c.topIsAll);
        EXPECT_EQ(rowsOf(a.drilled), c.drilled);
        EXPECT_EQ(rowsOf(a.hidden), c.hiddenRows);
        EXPECT_EQ(a.addDrills, c.addDrills);
        EXPECT_EQ(a.addHidden, c.addHidden);
    }
}

// The rewrites change the array in place, so each step starts from the text the step before left:
// fixArray marks both parts after the first with "&", fixArray2 then leaves the mark on the last
// part, and a second fixArray2 takes that one off as well.
TEST(MemberArraysTest, RewritesForRefusedNames) {
    VariantArray a(0, 1, 0, 1);
    a.at(0, 0) = Variant(QStringLiteral("[Product].[Drinks].[Beer]"));
    a.at(1, 0) = Variant(QString());
    fixArray(a, false);
    EXPECT_EQ(a.at(0, 0).toString(), QStringLiteral("[Product].&[Drinks].&[Beer]"));
    EXPECT_TRUE(a.at(0, 1).isEmpty());
    EXPECT_EQ(a.at(1, 0).toString(), QString());
    fixArray2(a, false);
    EXPECT_EQ(a.at(0, 0).toString(), QStringLiteral("[Product].[Drinks].&[Beer]"));
    fixArray2(a, false);
    EXPECT_EQ(a.at(0, 0).toString(), QStringLiteral("[Product].[Drinks].[Beer]"));

    // With the flag true the marker before [Drinks] is removed instead, while the "&x" after the
    // closing bracket stays because it is not a marker in front of a part.
    VariantArray k(0, 0, 0, 0);
    k.at(0, 0) = Variant(QStringLiteral("[Product].&[Drinks]&x"));
    fixArray(k, true);
    EXPECT_EQ(k.at(0, 0).toString(), QStringLiteral("[Product].[Drinks]&x"));
    fixArray2(k, true);
    EXPECT_EQ(k.at(0, 0).toString(), QStringLiteral("[Product].[Drinks]&x"));

    EXPECT_EQ(numElements(QStringLiteral("[Product].[Drinks].[Beer]")), 3);
    EXPECT_EQ(numElements(QString()), 0);
    // Row 1 was given a value in column 0 and none in column 1, so the extracted row must keep
    // both slots, the second still Empty.
    VariantArray row = getArray(a, 1);
    EXPECT_EQ(row.ubound(), 1);
    EXPECT_TRUE(row.at(1).isEmpty());
    EXPECT_EQ(shrinkArray(a).ubound(1), 0);
}

TEST(MessageTableTest, TextsWithAndWithoutData) {
    EXPECT_EQ(messageText(50008), QStringLiteral("No cube file selected"));
    EXPECT_EQ(messageText(50008, QStringLiteral("a.cub")), QStringLiteral("'a.cub' is not a valid cube file"));
    EXPECT_EQ(messageText(50006, QStringLiteral("Measures")),
              QStringLiteral("The Measure 'Measures' requires at least one member to be selected"));
    EXPECT_EQ(messageText(50021, QStringLiteral("/x.cub")), QStringLiteral("The cub file : \r\r'/x.cub'\r\rdoes not exist"));
    // Codes without a text of their own fall back to the third argument.
    for (int code : {0, 1, 50000, 50025}) EXPECT_EQ(messageText(code, QString(), QStringLiteral("Overflow")), QStringLiteral("Overflow"));
    EXPECT_EQ(General_Error_Trap(50025).toString(), QString());
}

}  // namespace
}  // namespace vt::pivotwizard
