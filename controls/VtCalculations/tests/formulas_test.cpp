// The MDX texts of every kind, compared whole: the examples of the pages, and names that carry a
// "]" or a double quote, which stay one name or one text.

#include "calc_formulas.h"

#include "model/model_types.h"
#include "runtime/testing/qt_printers.h"

#include <gtest/gtest.h>

namespace vt::calculations {
namespace {

// Each row pairs a text that a formula function has just returned with the literal it must equal,
// and a loop compares the two under the row's label. The functions run while the table is being
// built and take only captions, flags and level types, so neither a cube nor a control is needed.
// The first table fixes the exact wording of each kind, blanks and parentheses included, and the
// second fixes how special characters inside a caption are escaped.
struct Case {
    const char* what;
    QString text;
    const char* expected;
};

// For growth, an empty level means the previous period and gives Lag(1), while a level name gives
// ParallelPeriod over that level. The last argument switches to the percentage form, which divides
// the difference by the earlier value. Blanks around "/" and after commas differ between the
// period and level forms, and the comparison holds each form to its own spacing.
TEST(CalcFormulas, EveryKindWritesItsTextExactly) {
    const QString T = QStringLiteral("Time"), M = QStringLiteral("Measures"), X = QStringLiteral("Sales"), Y = QStringLiteral("Cost");
    // The time series arguments are average, rolling, number of periods and level type. The number
    // counts only when rolling, so 2 leaves no trace in "YTD()", and the level type counts only to
    // date, so a year level still gives LASTPERIODS(3). A level without type falls back to
    // PERIODSTODATE(). For balances, true takes the first child and false the last child, and both
    // use the previous member's closing measure on the lowest level.
    const Case cases[] = {
        {"growth, absolute, period", growthFormula(T, M, X, QString(), false),
         "([Time].CurrentMember, [Measures].[Sales]) - ([Time].CurrentMember.Lag(1),[Measures].[Sales])"},
        {"growth, absolute, level", growthFormula(T, M, X, QStringLiteral("Year"), false),
         "([Time].CurrentMember, [Measures].[Sales]) - (ParallelPeriod([Time].[Year],1),[Measures].[Sales])"},
        {"growth, percentage, period", growthFormula(T, M, X, QString(), true),
         "(([Time].CurrentMember, [Measures].[Sales]) - ([Time].CurrentMember.Lag(1),[Measures].[Sales]))/"
         "([Time].CurrentMember.Lag(1),[Measures].[Sales])"},
        {"growth, percentage, level", growthFormula(T, M, X, QStringLiteral("Year"), true),
         "(([Time].CurrentMember, [Measures].[Sales]) - (ParallelPeriod([Time].[Year],1), [Measures].[Sales])) / "
         "(ParallelPeriod([Time].[Year],1), [Measures].[Sales])"},
        {"growth condition", growthCondition(T), "[Time].currentMember.name<>[Time].currentMember.parent.firstChild"},
        {"total to date by year", timeSeriesFormula(false, false, 2, LEVEL_TYPE_YEAR, M, X), "Sum ( YTD(), [Measures].[Sales])"},
        {"total to date by quarter", timeSeriesFormula(false, false, 2, LEVEL_TYPE_QUARTER, M, X), "Sum ( QTD(), [Measures].[Sales])"},
        {"average to date by month", timeSeriesFormula(true, false, 2, LEVEL_TYPE_MONTH, M, X), "Avg ( MTD(), [Measures].[Sales])"},
        {"total to date by week", timeSeriesFormula(false, false, 2, LEVEL_TYPE_WEEK, M, X), "Sum ( WTD(), [Measures].[Sales])"},
        {"to date by a level without type", timeSeriesFormula(false, false, 2, LEVEL_TYPE_NONE, M, X),
         "Sum ( PERIODSTODATE(), [Measures].[Sales])"},
        {"average rolling", timeSeriesFormula(true, true, 3, LEVEL_TYPE_YEAR, M, X), "Avg ( LASTPERIODS(3), [Measures].[Sales])"},
        {"total rolling", timeSeriesFormula(false, true, 12, LEVEL_TYPE_NONE, M, X), "Sum ( LASTPERIODS(12), [Measures].[Sales])"},
        {"ratio", twoMeasureFormula(TwoMeasureKind::Ratio, M, X, Y), "[Measures].[Sales] / [Measures].[Cost]"},
        {"difference", twoMeasureFormula(TwoMeasureKind::Difference, M, X, Y), "[Measures].[Sales] - [Measures].[Cost]"},
        {"percent of difference", twoMeasureFormula(TwoMeasureKind::PercentDifference, M, X, Y),
         "([Measures].[Sales] - [Measures].[Cost]) / [Measures].[Sales]"},
        {"percent of markup", twoMeasureFormula(TwoMeasureKind::PercentMarkup, M, X, Y),
         "([Measures].[Sales] - [Measures].[Cost]) / [Measures].[Cost]"},
        {"opening balance", balanceFormula(true, T, QStringLiteral("Month"), M, QStringLiteral("Opening"), QStringLiteral("Closing")),
         "IIF([Time].currentMember.level.name<>\"Month\",([Measures].[Opening],[Time].currentMember.firstChild),"
         "([Measures].[Closing],[Time].currentMember.PrevMember))"},
        {"closing balance", balanceFormula(false, T, QStringLiteral("Month"), M, QStringLiteral("Opening"), QStringLiteral("Closing")),
         "IIF([Time].currentMember.level.name<>\"Month\",([Measures].[Opening],[Time].currentMember.lastChild),"
         "([Measures].[Closing],[Time].currentMember.PrevMember))"},
        {"opening condition", balanceOpenCondition(T, QStringLiteral("Jan")), "[Time].currentMember.name<>\"Jan\""},
        {"closing condition", balanceCloseCondition(T, QStringLiteral("Month")), "[Time].currentMember.level.name<>\"Month\""},
        {"variance", varianceFormula(QStringLiteral("Scenario"), QStringLiteral("Actual"), QStringLiteral("Budget")),
         "[Scenario].[Actual] - [Scenario].[Budget]"},
        {"movement", movementFormula(T, M, X),
         "([Time].CurrentMember, [Measures].[Sales]) - ([Time].CurrentMember.PrevMember, [Measures].[Sales])"},
        {"member reference", memberReference(QStringLiteral("Product"), QString(), QStringLiteral("Cola")), "[Product].[Cola]"},
        {"member reference with hierarchy", memberReference(QStringLiteral("Product"), QStringLiteral("Brand"), QStringLiteral("Cola")),
         "[Product].[Brand].[Cola]"},
    };
    // EXPECT_EQ goes on after a mismatch, so one run reports every differing row, each with its
    // label.
    for (const Case& c : cases) EXPECT_EQ(c.text, QString::fromLatin1(c.expected)) << c.what;
}

// Inside a bracketed name a closing bracket is doubled and an opening one is left alone. "Plan
// [A]" therefore becomes "[Plan [A]]]": two brackets stand for the one in the caption and the
// third ends the name. Dots and blanks need no escape, as "[a.b c]" shows.
TEST(CalcFormulas, NamesAndTextsFromUsersStayWhole) {
    // In a quoted text the double quote is doubled instead. The caption Jan "01" ends in three
    // quotes: a pair for its own last quote and one that closes the text.
    const Case cases[] = {
        {"a bracket in a measure caption", twoMeasureFormula(TwoMeasureKind::Ratio, QStringLiteral("Measures"), QStringLiteral("Sales]x"),
                                                             QStringLiteral("a.b c")),
         "[Measures].[Sales]]x] / [Measures].[a.b c]"},
        {"a bracket in a member caption", varianceFormula(QStringLiteral("Scenario"), QStringLiteral("Plan [A]"), QStringLiteral("B")),
         "[Scenario].[Plan [A]]] - [Scenario].[B]"},
        {"a quote in the first caption", balanceOpenCondition(QStringLiteral("Time"), QStringLiteral("Jan \"01\"")),
         "[Time].currentMember.name<>\"Jan \"\"01\"\"\""},
        {"a reference from a caption", memberReference(QStringLiteral("Product"), QString(), QStringLiteral("A]B")),
         "[Product].[A]]B]"},
    };
    // The texts are compared whole because a single undoubled bracket or quote would end the name
    // or text early and turn the rest of the caption into MDX.
    for (const Case& c : cases) EXPECT_EQ(c.text, QString::fromLatin1(c.expected)) << c.what;
}

}  // namespace
}  // namespace vt::calculations
