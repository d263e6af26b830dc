/*
 * Assembles MDX formulas and conditions by plain string concatenation; nothing is parsed or
 * evaluated here. The functions keep no state and can be called in any order. Names go through
 * mdxName and text literals through mdxString before they are joined, so callers pass raw
 * captions: a name that already has its brackets would be quoted a second time. Formula functions
 * yield the cell's expression, and the condition functions yield a separate Boolean expression
 * about the same time dimension.
 */
#include "calc_formulas.h"

#include "model/model_types.h"

namespace vt::calculations {

// Doubling comes before the outer brackets are added; the other way round the closing bracket
// would be doubled too. The name A]B becomes [A]]B], and an empty name becomes [].
QString mdxName(const QString& name) {
    QString inner = name;
    inner.replace(QStringLiteral("]"), QStringLiteral("]]"));
    return QLatin1Char('[') + inner + QLatin1Char(']');
}

// Works like mdxName but with double quotes: the text 5" pipe becomes "5"" pipe". Single quotes
// pass through unchanged.
QString mdxString(const QString& text) {
    QString inner = text;
    inner.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// An empty level steps back with Lag(1) among neighbouring members; a named level uses
// ParallelPeriod, so with Year the member March is compared with March one year earlier. The
// percentage forms repeat the earlier tuple as divisor and give a fraction: 120 after 100 gives
// 0.2, not 20.
QString growthFormula(const QString& time, const QString& measures, const QString& measure, const QString& level,
                      bool percentage) {
    const QString T = mdxName(time);
    const QString M = mdxName(measures);
    const QString X = mdxName(measure);
    if (level.isEmpty()) {
        if (!percentage)
            return QLatin1String("(") + T + QLatin1String(".CurrentMember, ") + M + QLatin1Char('.') + X + QLatin1Char(')') +
                   QLatin1String(" - (") + T + QLatin1String(".CurrentMember.Lag(1),") + M + QLatin1Char('.') + X + QLatin1Char(')');
        return QLatin1String("((") + T + QLatin1String(".CurrentMember, ") + M + QLatin1Char('.') + X + QLatin1Char(')') +
               QLatin1String(" - (") + T + QLatin1String(".CurrentMember.Lag(1),") + M + QLatin1Char('.') + X +
               QLatin1String("))/(") + T + QLatin1String(".CurrentMember.Lag(1),") + M + QLatin1Char('.') + X + QLatin1Char(')');
    }
    const QString L = mdxName(level);
    if (!percentage)
        return QLatin1String("(") + T + QLatin1String(".CurrentMember, ") + M + QLatin1Char('.') + X + QLatin1Char(')') +
               QLatin1String(" - (ParallelPeriod(") + T + QLatin1Char('.') + L + QLatin1String(",1),") + M + QLatin1Char('.') + X +
               QLatin1Char(')');
    return QLatin1String("((") + T + QLatin1String(".CurrentMember, ") + M + QLatin1Char('.') + X + QLatin1String(") - ") +
           QLatin1String("(ParallelPeriod(") + T + QLatin1Char('.') + L + QLatin1String(",1), ") + M + QLatin1Char('.') + X +
           QLatin1String(")) / ") + QLatin1String("(ParallelPeriod(") + T + QLatin1Char('.') + L + QLatin1String(",1), ") + M +
           QLatin1Char('.') + X + QLatin1Char(')');
}

QString growthCondition(const QString& time) {
    const QString T = mdxName(time);
    return T + QLatin1String(".currentMember.name<>") + T + QLatin1String(".currentMember.parent.firstChild");
}

// The returned text opens a parenthesis and ends after a comma; the caller has to append the
// measure and the closing parenthesis, as timeSeriesFormula does.
QString toDateFunction(int32_t levelType) {
    switch (levelType) {
    case LEVEL_TYPE_YEAR: return QStringLiteral("( YTD(), ");
    case LEVEL_TYPE_QUARTER: return QStringLiteral("( QTD(), ");
    case LEVEL_TYPE_MONTH: return QStringLiteral("( MTD(), ");
    case LEVEL_TYPE_WEEK: return QStringLiteral("( WTD(), ");
    default: return QStringLiteral("( PERIODSTODATE(), ");
    }
}

// A rolling formula ignores levelType and a to-date formula ignores periods. An average over 3
// rolling periods of Sales gives Avg ( LASTPERIODS(3), [Measures].[Sales]).
QString timeSeriesFormula(bool average, bool rolling, int periods, int32_t levelType, const QString& measures,
                          const QString& measure) {
    const QString A = average ? QStringLiteral("Avg ") : QStringLiteral("Sum ");
    // The closing parenthesis here ends the Sum or Avg call that both return paths below open.
    const QString MX = mdxName(measures) + QLatin1Char('.') + mdxName(measure) + QLatin1Char(')');
    if (rolling) return A + QLatin1String("( LASTPERIODS(") + QString::number(periods) + QLatin1String("), ") + MX;
    return A + toDateFunction(levelType) + MX;
}

// The two percentage kinds differ only in the divisor. With X = 120 and Y = 100, PercentDifference
// gives 20 / 120, about 0.167, and PercentMarkup gives 20 / 100 = 0.2.
QString twoMeasureFormula(TwoMeasureKind kind, const QString& measures, const QString& x, const QString& y) {
    const QString MX = mdxName(measures) + QLatin1Char('.') + mdxName(x);
    const QString MY = mdxName(measures) + QLatin1Char('.') + mdxName(y);
    switch (kind) {
    case TwoMeasureKind::Ratio: return MX + QLatin1String(" / ") + MY;
    case TwoMeasureKind::Difference: return MX + QLatin1String(" - ") + MY;
    case TwoMeasureKind::PercentDifference: return QLatin1Char('(') + MX + QLatin1String(" - ") + MY + QLatin1String(") / ") + MX;
    case TwoMeasureKind::PercentMarkup: return QLatin1Char('(') + MX + QLatin1String(" - ") + MY + QLatin1String(") / ") + MY;
    }
    // Reached only when kind holds a value outside the four enumerators; the result is then an
    // empty formula.
    return QString();
}

// The open flag changes only the branch above the lowest level, picking firstChild or lastChild of
// measure a. On the lowest level there are no children to use, so both kinds read measure b at
// PrevMember.
QString balanceFormula(bool open, const QString& time, const QString& lowestLevel, const QString& measures,
                       const QString& a, const QString& b) {
    const QString T = mdxName(time);
    const QString M = mdxName(measures);
    return QLatin1String("IIF(") + T + QLatin1String(".currentMember.level.name<>") + mdxString(lowestLevel) + QLatin1Char(',') +
           QLatin1Char('(') + M + QLatin1Char('.') + mdxName(a) + QLatin1Char(',') + T +
           (open ? QLatin1String(".currentMember.firstChild),") : QLatin1String(".currentMember.lastChild),")) +
           QLatin1Char('(') + M + QLatin1Char('.') + mdxName(b) + QLatin1Char(',') + T + QLatin1String(".currentMember.PrevMember))");
}

QString balanceOpenCondition(const QString& time, const QString& firstCaption) {
    return mdxName(time) + QLatin1String(".currentMember.name<>") + mdxString(firstCaption);
}

// This is the same test that the IIF in balanceFormula starts with, so both need the same
// lowestLevel. Where the condition holds, that formula takes its child branch.
QString balanceCloseCondition(const QString& time, const QString& lowestLevel) {
    return mdxName(time) + QLatin1String(".currentMember.level.name<>") + mdxString(lowestLevel);
}

// The result has no outer parentheses, for example [Scenario].[Actual] - [Scenario].[Budget], so
// add them before using it inside a larger expression.
QString varianceFormula(const QString& dimension, const QString& v1, const QString& v2) {
    const QString D = mdxName(dimension);
    return D + QLatin1Char('.') + mdxName(v1) + QLatin1String(" - ") + D + QLatin1Char('.') + mdxName(v2);
}

QString movementFormula(const QString& time, const QString& measures, const QString& measure) {
    const QString T = mdxName(time);
    const QString MX = mdxName(measures) + QLatin1Char('.') + mdxName(measure);
    return QLatin1Char('(') + T + QLatin1String(".CurrentMember, ") + MX + QLatin1String(") - (") + T +
           QLatin1String(".CurrentMember.PrevMember, ") + MX + QLatin1Char(')');
}

QString memberReference(const QString& dimension, const QString& hierarchy, const QString& caption) {
    QString ref = mdxName(dimension) + QLatin1Char('.');
    // An empty hierarchy must be skipped, since mdxName would turn it into an extra [] part of the
    // reference.
    if (!hierarchy.isEmpty()) ref += mdxName(hierarchy) + QLatin1Char('.');
    return ref + mdxName(caption);
}

}  // namespace vt::calculations
