// The calculations the calculations wizard writes, evaluated on the plan cube against values
// computed from its facts: growth, time series, ratios and differences, balances, variance,
// calculated members and custom formulas.

#include "olap/testing/eval_fixture.h"

using namespace vt;
using namespace vt::olap;
using namespace vt::olap::testing;

namespace {

using P = PlanCube;

struct Case {
    QString measure;
    QString time;
    std::optional<double> expected;
    QString error = {};  // an expected error text instead of a number
};

class CalculationTest : public EvalTest {
protected:
    void check(const std::vector<Case>& cases, const QString& product = P::category(0),
               const QString& scenario = P::scenario("Actual")) {
        for (const Case& c : cases) {
            const CellValue v = read({c.time, product, scenario, P::measure(c.measure)});
            const QString what = c.measure + " at " + c.time;
            if (!c.error.isEmpty()) {
                EXPECT_EQ(v.status, CellValue::Error) << what.toStdString();
                EXPECT_EQ(v.text, c.error) << what.toStdString();
                continue;
            }
            expectCell(v, c.expected, what);
        }
    }
};

std::optional<double> minus(std::optional<double> a, std::optional<double> b) { return a.value_or(0) - b.value_or(0); }
std::optional<double> ratio(std::optional<double> a, std::optional<double> b) { return *a / *b; }

}  // namespace

TEST_F(CalculationTest, GrowthAgainstThePreviousPeriodAndTheParallelPeriod) {
    const auto S = [](const std::vector<int>& m) { return fruitSales(m); };
    check({
        // Lag(1) moves along the whole level, across parents; before the first member it meets no
        // member, and a tuple with a null member is empty.
        {"Growth", P::month(5), minus(S({5}), S({4}))},
        {"Growth", P::month(12), minus(S({12}), S({11}))},
        {"Growth", P::month(0), S({0})},
        {"Growth", P::quarter(0, 1), minus(S(P::months(0, 1)), S(P::months(0, 0)))},
        {"Growth", P::quarter(1, 0), minus(S(P::months(1, 0)), S(P::months(0, 3)))},
        {"Growth", P::year(1), minus(S(P::months(1)), S(P::months(0)))},
        // Growth from the previous year applies at the year level only (its FOR set).
        {"GrowthPP", P::year(1), minus(S(P::months(1)), S(P::months(0)))},
        {"GrowthPP", P::year(0), S(P::months(0))},
        {"GrowthPP", P::month(14), std::nullopt},
        // Percentages leave out the first child of every parent by their condition.
        {"GrowthPct", P::month(4), ratio(minus(S({4}), S({3})), S({3}))},
        {"GrowthPct", P::month(3), std::nullopt},
        {"GrowthPct", P::quarter(0, 2), ratio(minus(S(P::months(0, 2)), S(P::months(0, 1))), S(P::months(0, 1)))},
        {"GrowthPct", P::quarter(1, 0), std::nullopt},
        {"GrowthPct", P::year(0), std::nullopt, "#DIV/0"},
        {"GrowthPctPP", P::year(1), ratio(minus(S(P::months(1)), S(P::months(0))), S(P::months(0)))},
    });
}

TEST_F(CalculationTest, TimeSeriesRunToDateAndOverTheLastPeriods) {
    const auto S = [](const std::vector<int>& m) { return fruitSales(m); };
    const auto avg = [&](const std::vector<int>& months) {
        double total = 0;
        for (int m : months) total += *S({m});
        return std::optional<double>(total / months.size());
    };
    check({
        {"SalesYTD", P::month(4), S(range(0, 4))},
        {"SalesYTD", P::month(13), S(range(12, 13))},
        {"SalesYTD", P::quarter(0, 2), S(range(0, 8))},
        {"SalesYTD", P::year(1), S(P::months(1))},
        {"AvgQTD", P::month(4), avg({3, 4})},
        {"AvgQTD", P::quarter(1, 1), S(P::months(1, 1))},
        {"AvgQTD", P::year(0), std::nullopt},
        // PERIODSTODATE() runs over the parent level: the quarter for a month.
        {"SalesPTD", P::month(5), S({3, 4, 5})},
        {"SalesPTD", P::quarter(1, 2), S(range(12, 20))},
        {"Last3", P::month(13), S({11, 12, 13})},
        {"Last3", P::month(1), S({0, 1})},
        {"Last3", P::quarter(1, 0), S(range(6, 14))},
        // The hierarchy has no week level.
        {"WeekToDate", P::month(3), std::nullopt, "#ERR"},
    });
}

TEST_F(CalculationTest, RatiosAndDifferencesOfTwoMeasures) {
    const std::vector<int> jan = {0};
    for (int item : {0, 2, 3}) {
        const auto S = P::sum([](int m, int i, int s) { return std::optional<double>(P::sales(m, i, s)); }, jan, {item}, {0});
        const auto C = P::sum(&P::cost, jan, {item}, {0});
        std::vector<Case> cases = {{"Difference", P::month(0), minus(S, C)}, {"PctDiff", P::month(0), ratio(minus(S, C), S)}};
        if (C) {
            cases.push_back({"Ratio", P::month(0), ratio(S, C)});
            cases.push_back({"Markup", P::month(0), ratio(minus(S, C), C)});
        } else {  // Kale has no cost
            cases.push_back({"Ratio", P::month(0), std::nullopt, "#DIV/0"});
            cases.push_back({"Markup", P::month(0), std::nullopt, "#DIV/0"});
        }
        check(cases, P::item(item));
    }
}

TEST_F(CalculationTest, BalancesChainThroughEarlierPeriods) {
    const auto O = [](const std::vector<int>& m) { return fruitOf(&P::opening, m); };
    const auto C = [](const std::vector<int>& m) { return fruitOf(&P::closing, m); };
    check({
        // The first month keeps its own opening (condition); every other month opens with the
        // previous month's closing; a period above the months opens with its first child.
        {"Opening", P::month(0), O({0})},
        {"Opening", P::month(1), C({0})},
        {"Opening", P::month(12), C({11})},
        {"Opening", P::quarter(0, 1), C({2})},
        {"Opening", P::year(0), O({0})},
        {"Opening", P::year(1), C({11})},
        // Closings above the months are the last month's.
        {"Closing", P::month(7), C({7})},
        {"Closing", P::quarter(0, 0), C({2})},
        {"Closing", P::year(0), C({11})},
        {"Closing", P::year(1), C({23})},
    });
}

TEST_F(CalculationTest, VarianceCalculatedMembersAndCustomFormulasReadEveryCalculation) {
    const auto sum = [](auto f, std::vector<int> items, std::vector<int> scenarios) {
        return P::sum(f, {6}, items, scenarios);
    };
    const auto sales = [](int m, int i, int s) { return std::optional<double>(P::sales(m, i, s)); };
    const auto S = [&](int s) { return sum(sales, {0, 1}, {s}); };
    const auto C = [&](int s) { return sum(&P::cost, {0, 1}, {s}); };
    const QString jul = P::month(6);
    check({
        {"Sales", jul, minus(S(0), S(1))},
        {"Cost", jul, minus(C(0), C(1))},
        // The variance applies to calculated measures and to other cell calculations' inputs.
        {"Margin", jul, minus(minus(S(0), C(0)), minus(S(1), C(1)))},
        {"Growth", jul,
         minus(minus(S(0), S(1)), minus(P::sum(sales, {5}, {0, 1}, {0}), P::sum(sales, {5}, {0, 1}, {1})))},
    },
          P::category(0), P::scenario("Variance"));
    check({
        {"Margin", jul, minus(S(0), C(0))},
        {"MarginShare", jul, ratio(minus(S(0), C(0)), S(0))},
        {"Custom", jul, *sum(sales, {0}, {0}) * 2 + *C(0)},
    });
}

TEST_F(CalculationTest, AllMeasuresOfAStoredCubeKeepTheirFunctions) {
    // A MIN measure next to the calculations: the smallest fact of the cell.
    double smallest = 1e300;
    for (int m : P::months(1, 1))
        for (int i : {2, 3}) smallest = std::min(smallest, P::sales(m, i, 1));
    expectCell(read({P::quarter(1, 1), P::category(1), P::scenario("Budget"), P::measure("Smallest")}), smallest, "Smallest");
}

TEST_F(CalculationTest, SubcubeSetsChooseTheCellsACalculationCovers) {
    const auto sales = [](int m, int i) { return std::optional<double>(P::sales(m, i, 0)); };
    struct Row {
        QString time, product;
        std::optional<double> expected;
    };
    const Row rows[] = {
        {P::month(4), P::item(0), *sales(4, 0) * 2},        // a month of 2000: the first calculation
        {P::month(4), P::item(2), *sales(4, 2) * 2},
        {P::month(16), P::item(1), *sales(16, 1) * 3},      // DESCENDANTS of Fruit hold its items
        {P::quarter(1, 1), P::category(0), *fruitSales(P::months(1, 1)) * 3},  // and Fruit itself
        {P::month(16), P::item(2), *sales(16, 2) * 4},      // a member named through its hierarchy
        {P::month(16), P::item(3), std::nullopt},           // no calculation: the stored (empty) value
        {P::quarter(0, 1), P::item(3), std::nullopt},       // DESCENDANTS at the month level only
    };
    for (const Row& r : rows)
        expectCell(read({r.time, r.product, P::scenario("Actual"), P::measure("Boost")}), r.expected, r.time + r.product);
}
