#pragma once
// The MDX texts the wizard's pages write into a calculated cell: formulas and conditions, built
// from the names and captions the user chose. Every name goes between "[" and "]" with a "]"
// inside it doubled, and every text between double quotes with a double quote inside it doubled,
// so that a caption typed by a user stays one name; ordinary names come out exactly as written.
//
// With time dimension Time, measures dimension Measures and measure Sales:
//   growthFormula("Time", "Measures", "Sales", "", false)
//     ([Time].CurrentMember, [Measures].[Sales]) - ([Time].CurrentMember.Lag(1),[Measures].[Sales])
//   timeSeriesFormula(false, false, 2, LEVEL_TYPE_YEAR, "Measures", "Sales")
//     Sum ( YTD(), [Measures].[Sales])

#include <QString>
#include <cstdint>

namespace vt::calculations {

// A name in MDX: "[" + name with "]" doubled + "]".
QString mdxName(const QString& name);
// A text literal in MDX: the text between double quotes, its double quotes doubled.
QString mdxString(const QString& text);

// Growth of measure X against the previous period (level "" for "Period") or the same position
// one period earlier at a level; as a value or as a fraction of the earlier value.
QString growthFormula(const QString& time, const QString& measures, const QString& measure, const QString& level,
                      bool percentage);
// The condition of a percentage growth: every member but the first child of its parent.
QString growthCondition(const QString& time);

// The to-date function of a level type: "( YTD(), ", "( QTD(), ", "( MTD(), ", "( WTD(), " or
// "( PERIODSTODATE(), ".
QString toDateFunction(int32_t levelType);
// Total or average of a measure to date (by the period level's type) or over the last n periods.
QString timeSeriesFormula(bool average, bool rolling, int periods, int32_t levelType, const QString& measures,
                          const QString& measure);

// The four two-measure kinds.
enum class TwoMeasureKind { Ratio, Difference, PercentDifference, PercentMarkup };
QString twoMeasureFormula(TwoMeasureKind kind, const QString& measures, const QString& x, const QString& y);

// Opening (first child) or closing (last child) balance of measure A above the lowest level, and
// measure B at the previous period on the lowest level.
QString balanceFormula(bool open, const QString& time, const QString& lowestLevel, const QString& measures,
                       const QString& a, const QString& b);
// The condition of an opening balance: every time member but the one of that caption.
QString balanceOpenCondition(const QString& time, const QString& firstCaption);
// The condition of a closing balance: every level above the lowest.
QString balanceCloseCondition(const QString& time, const QString& lowestLevel);

// Member V1 minus member V2 of one dimension.
QString varianceFormula(const QString& dimension, const QString& v1, const QString& v2);

// A measure at the time dimension's current member minus the same at the previous member.
QString movementFormula(const QString& time, const QString& measures, const QString& measure);

// A member reference of the custom formula: [dimension].[caption], or [dimension].[hierarchy].[caption]
// when a hierarchy is named.
QString memberReference(const QString& dimension, const QString& hierarchy, const QString& caption);

}  // namespace vt::calculations
