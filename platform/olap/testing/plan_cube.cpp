/*
 * Builds the small cube the evaluator's tests read and adds up its facts, so an expected value can
 * be worked out without the evaluator. spec() lays out the dimensions and measures, then writes
 * one fact per month, item and scenario from the formulas in the header, and last adds the
 * calculations. months() turns a time member into month indexes and sum() runs one of the same
 * formulas over them. Both sides share the month, item and scenario indexes, so a change to a
 * list's order or to a formula moves the cube and the expected values together.
 */
#include "olap/testing/plan_cube.h"

namespace vt::olap::testing {

// The position is the item index: 0 and 1 go under Fruit, 2 and 3 under Veg, and sales() adds 7
// per step. cost() finds Kale by its text, not by its index.
const QStringList PlanCube::kItems = {"Apple", "Pear", "Leek", "Kale"};
const QStringList PlanCube::kScenarios = {"Actual", "Budget"};

namespace {

// These make the month captions, and the OpenBal condition compares with the caption "Jan 2000",
// so a new spelling here must be made there too.
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

// The month m counts within its year, 0 to 11, while the results count through both years:
// months(1, 1) gives 15, 16, 17. A quarter and a month that do not meet give an empty list.
std::vector<int> PlanCube::months(int y, int q, int m) {
    std::vector<int> out;
    for (int i = 0; i < kMonths; ++i)
        if (i / 12 == y && (q < 0 || (i % 12) / 3 == q) && (m < 0 || i % 12 == m)) out.push_back(i);
    return out;
}

std::optional<double> PlanCube::sum(const std::function<std::optional<double>(int, int, int)>& f, const std::vector<int>& months,
                                    const std::vector<int>& items, const std::vector<int>& scenarios) {
    // Stays empty until a first value arrives, which keeps "no facts" apart from a sum of zero:
    // the cost of Kale alone is empty, while Leek and Kale together give Leek's cost.
    std::optional<double> total;
    for (int m : months)
        for (int i : items)
            for (int s : scenarios)
                if (const std::optional<double> v = f(m, i, s)) total = total.value_or(0) + *v;
    return total;
}

CubeSpec PlanCube::spec() {
    CubeSpec c;
    c.name = QStringLiteral("Plan");

    SpecDimension time{QStringLiteral("Time"), true, {{"Year", "YEAR"}, {"Quarter", "QUARTER"}, {"Month", "MONTH"}}, {}};
    // Each row holds a key and a caption per level; month 14 gives 2001, 2001Q1 with "2001 Q1",
    // and 2001-03 with "Mar 2001".
    for (int m = 0; m < kMonths; ++m) {
        const QString y = QString::number(2000 + m / 12);
        const QString q = y + QStringLiteral("Q%1").arg((m % 12) / 3 + 1);
        time.rows.push_back({{y, y},
                             {q, y + QStringLiteral(" Q%1").arg((m % 12) / 3 + 1)},
                             {y + QStringLiteral("-%1").arg(m % 12 + 1, 2, 10, QLatin1Char('0')),
                              QStringLiteral("%1 %2").arg(QLatin1String(kMonthNames[m % 12]), y)}});
    }
    SpecDimension product{QStringLiteral("Product"), false, {{"Category", ""}, {"Item", ""}}, {}};
    for (int i = 0; i < kItems.size(); ++i)
        product.rows.push_back({{i < 2 ? "Fruit" : "Veg", ""}, {kItems[i], ""}});
    SpecDimension scenario{QStringLiteral("Scenario"), false, {{"Scenario", ""}}, {{{"Actual", ""}}, {{"Budget", ""}}, {{"Variance", ""}}}};
    c.dimensions = {time, product, scenario};

    const QStringList stored = {"Sales", "Cost", "Opening", "Closing"};
    const QStringList targets = {"Growth", "GrowthPP", "GrowthPct", "GrowthPctPP", "SalesYTD", "AvgQTD", "SalesPTD",
                                 "Last3",  "WeekToDate", "Ratio", "Difference", "PctDiff", "Markup", "Custom", "Blank", "Boost"};
    // The order of the measures is the order of each fact's values below: 4 stored, 16 targets,
    // then Smallest at index 20.
    for (const QString& m : stored + targets) c.measures.push_back({m, "SUM"});
    c.measures.push_back({"Smallest", "MIN"});

    for (int m = 0; m < kMonths; ++m)
        for (int i = 0; i < kItems.size(); ++i)
            for (int s = 0; s < kScenarios.size(); ++s) {
                SpecFact f;
                // The leaf texts must equal the month and item keys of the dimension rows above.
                // Month 14, Leek, Budget is 2001-03 with sales 55, cost 22, opening 1035 and
                // closing 2091.
                f.leaves = {QStringLiteral("%1-%2").arg(2000 + m / 12).arg(m % 12 + 1, 2, 10, QLatin1Char('0')), kItems[i], kScenarios[s]};
                f.values = {sales(m, i, s), cost(m, i, s), opening(m, i, s), closing(m, i, s)};
                // Widens the 4 values to 20 to hold the targets' places, so that the sales pushed
                // next land on Smallest.
                f.values.resize(stored.size() + targets.size());
                f.values.push_back(sales(m, i, s));
                c.facts.push_back(std::move(f));
            }

    c.calculatedMembers = {"Margin=[Measures].[Sales] - [Measures].[Cost]", "MarginShare=[Measures].[Margin] / [Measures].[Sales]"};

    // Leaves out the first child of a parent: April has no percentage within its quarter, May has
    // one. The year 2000 is not left out and divides by an empty previous year, which gives
    // #DIV/0.
    const QString pct = QStringLiteral("[Time].currentMember.name<>[Time].currentMember.parent.firstChild");
    // Order matters where sets overlap: Apple in May 2000 lies in both BoostMonths and BoostFruit
    // and gets sales times 2. OpenBal and CloseBal replace the summed balances: the second quarter
    // of 2000 opens as April does, with March's closing, and closes with June's. Their conditions
    // let January 2000 keep its stored opening and the months their stored closings, which ends
    // the chain.
    c.cellCalculations = {
        {"Growth", "({[Measures].[Growth]})",
         "([Time].CurrentMember, [Measures].[Sales]) - ([Time].CurrentMember.Lag(1),[Measures].[Sales])", ""},
        {"GrowthPP", "([Time].[Year].MEMBERS,{[Measures].[GrowthPP]})",
         "([Time].CurrentMember, [Measures].[Sales]) - (ParallelPeriod([Time].[Year],1),[Measures].[Sales])", ""},
        {"GrowthPct", "({[Measures].[GrowthPct]})",
         "(([Time].CurrentMember, [Measures].[Sales]) - ([Time].CurrentMember.Lag(1),[Measures].[Sales]))/"
         "([Time].CurrentMember.Lag(1),[Measures].[Sales])",
         pct},
        {"GrowthPctPP", "([Time].[Year].MEMBERS,{[Measures].[GrowthPctPP]})",
         "(([Time].CurrentMember, [Measures].[Sales]) - (ParallelPeriod([Time].[Year],1), [Measures].[Sales])) / "
         "(ParallelPeriod([Time].[Year],1), [Measures].[Sales])",
         pct},
        {"SalesYTD", "({[Measures].[SalesYTD]})", "Sum ( YTD(), [Measures].[Sales])", ""},
        {"AvgQTD", "({[Measures].[AvgQTD]})", "Avg ( QTD(), [Measures].[Sales])", ""},
        {"SalesPTD", "({[Measures].[SalesPTD]})", "Sum ( PERIODSTODATE(), [Measures].[Sales])", ""},
        {"Last3", "({[Measures].[Last3]})", "Sum ( LASTPERIODS(3), [Measures].[Sales])", ""},
        {"WeekToDate", "({[Measures].[WeekToDate]})", "Sum ( WTD(), [Measures].[Sales])", ""},
        {"Ratio", "({[Measures].[Ratio]})", "[Measures].[Sales] / [Measures].[Cost]", ""},
        {"Difference", "({[Measures].[Difference]})", "[Measures].[Sales] - [Measures].[Cost]", ""},
        {"PctDiff", "({[Measures].[PctDiff]})", "([Measures].[Sales] - [Measures].[Cost]) / [Measures].[Sales]", ""},
        {"Markup", "({[Measures].[Markup]})", "([Measures].[Sales] - [Measures].[Cost]) / [Measures].[Cost]", ""},
        {"Custom", "({[Measures].[Custom]})", "([Measures].[Sales], [Product].[Apple]) * 2 + [Measures].[Cost]", ""},
        {"OpenBal", "({[Measures].[Opening]})",
         "IIF([Time].currentMember.level.name<>\"Month\",([Measures].[Opening],[Time].currentMember.firstChild),"
         "([Measures].[Closing],[Time].currentMember.PrevMember))",
         "[Time].currentMember.name<>\"Jan 2000\""},
        {"CloseBal", "({[Measures].[Closing]})",
         "IIF([Time].currentMember.level.name<>\"Month\",([Measures].[Closing],[Time].currentMember.lastChild),"
         "([Measures].[Closing],[Time].currentMember.PrevMember))",
         "[Time].currentMember.level.name<>\"Month\""},
        {"Variance", "({[Scenario].[Variance]})", "[Scenario].[Actual] - [Scenario].[Budget]", ""},
        // The subcube forms of the calculations wizard, on one measure: the first that covers a
        // cell computes it.
        {"BoostMonths", "(DESCENDANTS([Time].[2000], [Time].[Month]),{[Measures].[Boost]})", "[Measures].[Sales] * 2", ""},
        {"BoostFruit", "(DESCENDANTS([Product].[Fruit]),{[Measures].[Boost]})", "[Measures].[Sales] * 3", ""},
        {"BoostLeek", "({[Product].[Product].[Leek]},{[Measures].[Boost]})", "[Measures].[Sales] * 4", ""},
    };
    return c;
}

}  // namespace vt::olap::testing
