// The evaluator's rules: empty and error values, member functions and sets, recursion, and the
// same values through the store library's results and the ADO MD cell sets.

#include "olap/testing/eval_fixture.h"
#include "olap/adomd_cellset.h"
#include "olap/cell_grid.h"
#include "olap/ado_connection.h"
#include "olap/evaluator.h"
#include "olap/k_command.h"
#include "runtime/format.h"
#include "runtime/testing/expect_error.h"
#include "runtime/testing/point_watch.h"

using namespace vt;
using namespace vt::olap;
using namespace vt::olap::testing;

namespace {

using P = PlanCube;

// Evaluates expression text straight through the compiler and the evaluator at one fixed cell, so
// a rule can be checked without building a query or a cell set around it.
class RulesTest : public EvalTest {
protected:
    // An expression evaluated at the cell (January 2000, Apple, Actual, Sales).
    Evaluator::Scalar at(const QString& text) {
        // The core is the session's and is shared by the calls, while the Evaluator is made anew
        // for each expression, so nothing held in that object passes from one row of a test table
        // to the next.
        KCubeCore& core = *session->core();
        Evaluator ev(core);
        const auto expr = compileExpression(core, text, QStringLiteral("The test expression"));
        // An expression that leaves a dimension out reads it from this cell.
        // Max({[Product].[Apple], [Product].[Pear]}) names no measure and so compares Sales, and
        // Sum(YTD(...)) adds up Apple's Actual Sales.
        const std::vector<MemberId> cell = ids(session, {P::month(0), P::item(0), P::scenario("Actual"), P::measure("Sales")});
        return ev.expression(*expr->root, ev.coordinateOf(cell));
    }
};

// The plan cube with calculations that need their own values, and the cell calculation of the
// cube model's example, whose formula reads the very cells it covers.
class RecursionTest : public EvalTest {
protected:
    // Adds three kinds of self-reference to the plan cube: a member whose formula names itself,
    // two cell calculations that need each other, and one whose formula reads the cell it covers.
    // The first three formulas must raise the recursion error; the last must give a value.
    CubeSpec spec() const override {
        CubeSpec c = P::spec();
        // LoopA and LoopB are ordinary SUM measures, there to give the two cell calculations below
        // cells to cover. Self needs no such measure, being a calculated member.
        c.measures.push_back({"LoopA", "SUM"});
        c.measures.push_back({"LoopB", "SUM"});
        c.calculatedMembers << "Self=[Measures].[Self] + 1";
        // Together with the next line this closes a ring of two: LoopA needs LoopB, which needs
        // LoopA again. Neither formula names its own measure, so the ring shows only once both
        // have been followed.
        c.cellCalculations.push_back({"LoopA", "({[Measures].[LoopA]})", "[Measures].[LoopB] + 1", ""});
        c.cellCalculations.push_back({"LoopB", "({[Measures].[LoopB]})", "[Measures].[LoopA] * 2", ""});
        // The subcube names a product and no measure, so the calculation covers each measure of
        // Apple, not Sales alone. Tests that want another calculation's result undisturbed by it
        // read Pear instead.
        c.cellCalculations.push_back({"Plan", "({[Product].[Apple]})", "[Measures].[Sales]*2", "[Measures].[Sales]>0"});
        return c;
    }
};

}  // namespace

// The calendar rows can be checked by counting. DESCENDANTS of 2000 without a level gives the
// year, 4 quarters and 12 months, 17 together. February 2000 to January 2001 is 12 months across
// the year's end. LASTPERIODS with -2 runs forward, taking December 2000 and January 2001. Two
// quarters back from January 2000 falls before the first member, so that ParallelPeriod is empty.
TEST_F(RulesTest, EmptyAndErrorValuesFollowTheTable) {
    const double s = P::sales(0, 0, 0), c = *P::cost(0, 0, 0), pear = P::sales(0, 1, 0);
    // With neither number nor text set, the row expects an empty value, which is a result of its
    // own and not the number 0.
    struct Row {
        const char* expression;
        std::optional<double> number;
        const char* text;  // an error or text result
    };
    // An empty operand acts as 0 in a sum when the other side has a value, but two empties stay
    // empty, and a product with an empty is empty. In a division the empty numerator wins over the
    // zero divisor, while a number over an empty is #DIV/0. An error passes through the rest of
    // its expression. Aggregates skip empties: Avg over Apple and Kale is Apple's cost c, not c /
    // 2, as Kale has none. Count does count them, giving 2, unless EXCLUDEEMPTY brings it to 1.
    const Row rows[] = {
        {"[Measures].[Blank] + 1", 1, nullptr},
        {"[Measures].[Blank] - [Measures].[Blank]", std::nullopt, nullptr},
        {"1 - [Measures].[Blank]", 1, nullptr},
        {"[Measures].[Blank] * 2", std::nullopt, nullptr},
        {"[Measures].[Sales] * [Measures].[Blank]", std::nullopt, nullptr},
        {"[Measures].[Blank] / 0", std::nullopt, nullptr},
        {"[Measures].[Sales] / [Measures].[Blank]", std::nullopt, "#DIV/0"},
        {"[Measures].[Sales] / 0", std::nullopt, "#DIV/0"},
        {"1 + [Measures].[Sales] / 0 * 2", std::nullopt, "#DIV/0"},
        {"-[Measures].[Sales]", -s, nullptr},
        {"IIF([Measures].[Blank] = 0, 1, 2)", 1, nullptr},
        {"IIF([Measures].[Blank] = \"\", 1, 2)", 1, nullptr},
        {"IIF([Measures].[Blank], 1, 2)", 2, nullptr},
        {"IIF(\"abc\" = \"ABC\", 1, 2)", 1, nullptr},
        {"IIF(\"abc\" < \"ABD\", 1, 2)", 1, nullptr},
        {"IIF([Time].CurrentMember = \"jan 2000\", 1, 2)", 1, nullptr},
        {"IIF([Time].currentMember.name<>[Time].currentMember.parent.firstChild, 1, 2)", 2, nullptr},
        {"([Time].CurrentMember.Lag(1), [Measures].[Sales])", std::nullopt, nullptr},
        {"([Time].CurrentMember.Lag(1), [Measures].[Sales]) + 1", 1, nullptr},
        {"Sum({[Product].[Apple], [Product].[Kale]}, [Measures].[Cost])", c, nullptr},
        {"Avg({[Product].[Apple], [Product].[Kale]}, [Measures].[Cost])", c, nullptr},
        {"Sum({[Product].[Kale]}, [Measures].[Cost])", std::nullopt, nullptr},
        {"Max({[Product].[Apple], [Product].[Pear]})", std::max(s, pear), nullptr},
        {"Min({[Product].[Apple], [Product].[Pear]})", std::min(s, pear), nullptr},
        {"Count({[Product].[Apple], [Product].[Kale]})", 2, nullptr},
        {"Count(CROSSJOIN({[Product].[Apple], [Product].[Kale]}, {[Measures].[Cost]}), EXCLUDEEMPTY)", 1, nullptr},
        {"CoalesceEmpty([Measures].[Blank], 7)", 7, nullptr},
        {"IsEmpty([Measures].[Blank]) AND NOT IsEmpty([Measures].[Sales]) OR 0", 1, nullptr},
        {"[Measures].[Sales] + \"x\"", std::nullopt, "#ERR"},
        {"[Nowhere].[Nothing] + 1", std::nullopt, "#ERR"},
        {"Sum({[Product].[Apple]}, [Measures].[Sales] / 0)", std::nullopt, "#DIV/0"},
        // Members, levels and sets.
        {"[Time].CurrentMember.Level.Name", std::nullopt, "Month"},
        {"Ancestor([Time].CurrentMember, [Time].[Year]).Name", std::nullopt, "2000"},
        {"ParallelPeriod([Time].[Year], 1, [Time].[2001].[2001Q2].[2001-05]).UniqueName", std::nullopt,
         "[Time].[2000].[2000Q2].[2000-05]"},
        {"ParallelPeriod([Time].[Quarter], 2, [Time].[2000].[2000Q3].[2000-08]).Name", std::nullopt, "Feb 2000"},
        {"IsEmpty(ParallelPeriod([Time].[Quarter], 2))", 1, nullptr},
        {"[Time].[2000].FirstChild.LastChild.NextMember.Name", std::nullopt, "Apr 2000"},
        {"[Time].CurrentMember.Lead(13).Name", std::nullopt, "Feb 2001"},
        {"[Time].CurrentMember.LastSibling.Name", std::nullopt, "Mar 2000"},
        {"[Time].[2000].[2000Q2].FirstSibling.Name", std::nullopt, "2000 Q1"},
        {"Count([Time].[2000].Children)", 4, nullptr},
        {"Count(DESCENDANTS([Time].[2000], [Time].[Month]))", 12, nullptr},
        {"Count(DESCENDANTS([Time].[2000]))", 17, nullptr},
        {"Count([Time].[Quarter].MEMBERS)", 8, nullptr},
        {"Count({[Time].[2000].[2000Q1].[2000-02]:[Time].[2001].[2001Q1].[2001-01]})", 12, nullptr},
        {"Count(LASTPERIODS(-2, [Time].[2000].[2000Q4].[2000-12]))", 2, nullptr},
        {"Count(PERIODSTODATE([Time].[Year], [Time].[2000].[2000Q3].[2000-08]))", 8, nullptr},
        {"Sum(YTD([Time].[2000].[2000Q1].[2000-02]))", s + P::sales(1, 0, 0), nullptr},
        {"Sum ( MTD(), [Measures].[Sales])", s, nullptr},
        {"Sum ( QTD([Time].[2000].[2000Q1]), [Measures].[Sales])", s + P::sales(1, 0, 0) + P::sales(2, 0, 0), nullptr},
    };
    for (const Row& r : rows) {
        const Evaluator::Scalar v = at(QString::fromUtf8(r.expression));
        // Errors and texts both carry their string in the scalar's text, so one column of the
        // table serves "#DIV/0" as well as "Month". It is tested before the number, which such
        // rows leave unset.
        if (r.text) {
            EXPECT_TRUE(v.kind == Evaluator::Scalar::Error || v.kind == Evaluator::Scalar::Text) << r.expression;
            EXPECT_EQ(v.text, QString::fromUtf8(r.text)) << r.expression;
        } else if (r.number) {
            // An assertion, not an expectation: the number means nothing for another kind, so the
            // test ends here and shows the text that came instead.
            ASSERT_EQ(v.kind, Evaluator::Scalar::Number) << r.expression << " gives " << v.text.toStdString();
            EXPECT_DOUBLE_EQ(v.number, *r.number) << r.expression;
        } else {
            EXPECT_EQ(v.kind, Evaluator::Scalar::Empty) << r.expression;
        }
    }
}

TEST_F(RecursionTest, CellsThatNeedThemselvesRaiseAndNameTheCalculation) {
    struct Row {
        const char* measure;
        const char* named;
    };
    // The error names the calculation at which the read began: the same ring is reported as LoopA
    // when entered at LoopA and as LoopB when entered at LoopB.
    for (const Row r : {Row{"Self", "calculated member 'Self'"}, Row{"LoopA", "calculated cell 'LoopA'"},
                        Row{"LoopB", "calculated cell 'LoopB'"}}) {
        // Read at Pear because the Plan calculation covers all measures of Apple and would
        // otherwise have a part in the result.
        const ErrorOf e = errorOf([&] { read({P::month(0), P::item(1), P::measure(r.measure)}); });
        EXPECT_EQ(e.number, kErrRecursion) << r.measure;
        EXPECT_TRUE(e.description.contains(r.named)) << e.description.toStdString();
    }
    // The cell sets raise the same error when the cell is read; the store library's results show
    // the cell as one that cannot be computed.
    auto cmd = std::make_shared<KCommand>();
    cmd->setSession(session);
    auto self = session->newMemberSet();
    self->add(session->memberByName("[Measures].[Self]"));
    // The second argument is the axis: 1 is the columns and 2 the rows, as the row and column
    // indexes of the results show. Self is thus the one column here.
    cmd->moveDimension("[Measures]", 1, 0, self);
    cmd->moveDimension("[Time]", 2, 0, nullptr);
    cmd->prepare();
    int status = 0;
    Variant value;
    // This route does not throw. It hands back a status and a value, so a grid can still show its
    // other cells when one of them cannot be computed.
    cmd->result()->cells().getValue(0, 0, status, value);
    EXPECT_EQ(status, CellValue::Error);
    EXPECT_EQ(value.toString(), "#ERR");
    auto cn = std::make_shared<Connection>();
    cn->Open("Provider=MSOLAP.2;Data Source=" + cubePath);
    Cellset cs;
    // The cell set opens the text the command made of its own layout, so both routes answer the
    // same question and a difference can only come from how they read it.
    cs.Open(cmd->queryText(), cn);
    // Just the reading of the cell stands inside the lambda. Opening the set over a recursive cell
    // must succeed, since an error raised by Open above would fail the test.
    EXPECT_EQ(testkit::errorNumberOf([&] { cs.Item(0, 0); }), kErrRecursion);
}

// A formula reading its own cell is not a ring. Inside Plan's formula and condition, Sales of the
// covered cell is the value under the calculation, so a stored 10 becomes 20 and is not doubled
// again.
TEST_F(RecursionTest, AFormulaThatReadsItsOwnCellReadsTheValueBeneathIt) {
    // The cube model's example cell: Sales of Apple doubled where Sales is above 0.
    for (int m : {0, 7}) {
        const double apple = P::sales(m, 0, 0);
        expectCell(read({P::month(m), P::item(0), P::scenario("Actual"), P::measure("Sales")}), apple * 2, "Apple");
        expectCell(read({P::month(m), P::item(1), P::scenario("Actual"), P::measure("Sales")}), P::sales(m, 1, 0), "Pear");
        // The parent aggregates stored values; the calculation covers Apple's cells only.
        expectCell(read({P::month(m), P::category(0), P::scenario("Actual"), P::measure("Sales")}),
                   apple + P::sales(m, 1, 0), "Fruit");
    }
    // The calculation covers every measure of Apple: its Cost is the doubled Sales doubled again,
    // and an earlier calculation reads both through it.
    const double s = P::sales(0, 0, 0);
    // Only the very cell being computed is read beneath the calculation. From Apple's Cost, Sales
    // is a different cell that Plan also covers, so it comes already doubled: a stored Sales of 10
    // gives Sales 20 and Cost 40, whatever cost is stored.
    expectCell(read({P::month(0), P::item(0), P::scenario("Actual"), P::measure("Cost")}), s * 4, "Cost");
    // With those numbers Ratio is 20 / 40 = 0.5. Had Plan taken Ratio's cell as well, the result
    // would be 40, so this also fixes which of the two calculations prevails there.
    expectCell(read({P::month(0), P::item(0), P::scenario("Actual"), P::measure("Ratio")}), (s * 2) / (s * 4), "Ratio");
}

TEST_F(RulesTest, ResultsCellSetsAndFormattedValuesAgree) {
    auto cmd = std::make_shared<KCommand>();
    cmd->setSession(session);
    auto measures = session->newMemberSet();
    // The order matters: a name's place is its column in the loops below, which look up the
    // expected format by it. Adding a name here or a time below means changing the loop bounds of
    // 6 and 4.
    const QStringList names = {"Sales", "Ratio", "Margin", "GrowthPct", "WeekToDate", "Blank"};
    for (const QString& m : names) measures->add(session->memberByName(P::measure(m)));
    cmd->moveDimension("[Measures]", 1, 0, measures);
    auto times = session->newMemberSet();
    for (const QString& t : {P::month(0), P::month(1), P::quarter(0, 0), P::year(1)}) times->add(session->memberByName(t));
    cmd->moveDimension("[Time]", 2, 0, times);
    auto kale = session->newMemberSet();
    kale->add(session->memberByName(P::item(3)));
    // Axis 0 is neither columns nor rows: Kale holds for the whole result. It is chosen for its
    // missing costs, which make Ratio divide by an empty value and so bring errors into the grid.
    cmd->moveDimension("[Product]", 0, 0, kale);
    cmd->prepare();

    auto cn = std::make_shared<Connection>();
    cn->Open("Provider=MSOLAP.2;Data Source=" + cubePath);
    Cellset cs;
    cs.Open(cmd->queryText(), cn);
    int numbers = 0, errors = 0, empties = 0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c) {
            int status = -1;
            Variant value;
            cmd->result()->cells().getValue(r, c, status, value);
            // The two interfaces take their indexes in opposite order: getValue wants the row
            // first, Item the column first.
            const auto cell = cs.Item(c, r);
            switch (status) {
            case CellValue::Value:
                EXPECT_DOUBLE_EQ(cell->Value().toDouble(), value.toDouble());
                // A stored measure's format; a calculated measure has none.
                EXPECT_EQ(cell->FormattedValue(), format(value, names[c] == "Margin" ? "" : "#.##"));
                ++numbers;
                break;
            case CellValue::Error:
                // An error such as #DIV/0 is the cell's value on both routes, unlike a recursion,
                // which the cell set raises when the cell is read.
                EXPECT_TRUE(value.toString().startsWith('#'));
                EXPECT_EQ(cell->Value().toString(), value.toString());
                ++errors;
                break;
            default:
                EXPECT_TRUE(cell->Value().isNull());
                EXPECT_EQ(cell->FormattedValue(), "");
                ++empties;
            }
        }
    // These counts show that each branch of the switch was reached. Without them, a query giving
    // nothing but empty cells on both sides would pass.
    EXPECT_GT(numbers, 0);
    EXPECT_GT(errors, 0);  // Kale's ratio, the week-to-date
    EXPECT_GT(empties, 0);
}

// A dimension of 6000 days with a running total that reads the previous day's, and a ring of cells
// each reading the next day's, the last the first's.
class LongChainTest : public EvalTest {
protected:
    // Pads the number to five digits, so day(17) is "D00017" and the names sort as text in the
    // order of the days.
    static QString day(int i) { return QStringLiteral("D%1").arg(i, 5, 10, QLatin1Char('0')); }
    CubeSpec spec() const override {
        CubeSpec c;
        c.name = "Days";
        SpecDimension days{"Day", false, {{"Day", ""}}, {}};
        for (int i = 0; i < kDays; ++i) days.rows.push_back({{day(i), ""}});
        c.dimensions = {days};
        // Running and Ring get no stored values from the facts below, so whatever they show comes
        // from their calculations.
        c.measures = {{"Sales", "SUM"}, {"Running", "SUM"}, {"Ring", "SUM"}};
        for (int i = 0; i < kDays; ++i) c.facts.push_back({{day(i)}, {double(i % 10), std::nullopt, std::nullopt}});
        // The first day ends the chain: it has no previous member, that read is empty, and an
        // empty plus Sales is Sales. Each later day needs the one before it, so day n rests on n +
        // 1 cells.
        c.cellCalculations.push_back({"Running", "({[Measures].[Running]})",
                                      "([Measures].[Running], [Day].CurrentMember.PrevMember) + [Measures].[Sales]", ""});
        // The last day's branch leads back to the first, which closes the ring over all 6000
        // cells. A read must follow the whole length before it meets its starting cell again, so a
        // ring cannot be told from a long chain early on.
        c.cellCalculations.push_back({"Ring", "({[Measures].[Ring]})",
                                      "IIF([Day].CurrentMember.Name = \"" + day(kDays - 1) +
                                          "\", ([Measures].[Ring], [Day].[" + day(0) +
                                          "]), ([Measures].[Ring], [Day].CurrentMember.NextMember)) + 1",
                                      ""});
        return c;
    }
    // Sets the length of both the chain and the ring. The test takes kDays - 1 as its longest
    // chain, which starts at the last day.
    static constexpr int kDays = 6000;
};

TEST_F(LongChainTest, LongChainsAreFollowedWithoutExhaustingTheStackAndRingsRaise) {
    // Each ten days sell 0 + 1 + ... + 9 = 45, and day n itself is included. Day 10 therefore
    // shows 45, day 2500 shows 250 * 45 = 11250, and day 5999 shows 600 * 45 = 27000.
    for (int n : {10, 2500, kDays - 1}) {
        double total = 0;
        for (int i = 0; i <= n; ++i) total += i % 10;
        expectCell(read({"[Day].[" + day(n) + "]", "[Measures].[Running]"}), total, day(n));
    }
    // Starting inside the ring makes the walk pass the last day and come round through the first
    // before it returns to day 17.
    const ErrorOf e = errorOf([&] { read({"[Day].[" + day(17) + "]", "[Measures].[Ring]"}); });
    EXPECT_EQ(e.number, kErrRecursion);
    EXPECT_TRUE(e.description.contains("calculated cell 'Ring'")) << e.description.toStdString();
}

TEST_F(RulesTest, ADimensionLeftOffAQueryTakesItsDefaultMemberByEveryRoute) {
    // Scenario has no ALL level: left off, it stands at its first top member, Actual.
    const QString query = "SELECT {" + P::measure("Sales") + ", " + P::measure("Margin") + "} ON COLUMNS, {" + P::year(0) +
                          "} ON ROWS FROM [" + session->cube()->name() + "] WHERE (" + P::category(0) + ")";
    auto cmd = std::make_shared<KCommand>();
    cmd->setSession(session);
    // The layout is given as query text here, not by moving dimensions, so the command and the
    // cell set start from the same string, in which Scenario is not named.
    cmd->setQueryText(query);
    auto cn = std::make_shared<Connection>();
    cn->Open("Provider=MSOLAP.2;Data Source=" + cubePath);
    Cellset cs;
    cs.Open(query, cn);

    const std::optional<double> actual = fruitSales(P::months(0));
    // Margin is Sales less Cost over the same months and products. The lambda takes each cost
    // without testing for it, so this holds only while Apple and Pear have a cost in each month of
    // the first year.
    const std::optional<double> margin = *actual - *fruitOf([](int m, int i, int s) { return *P::cost(m, i, s); }, P::months(0));
    const std::optional<double> expected[] = {actual, margin};
    for (int c = 0; c < 2; ++c) {
        int status = -1;
        Variant value;
        cmd->result()->cells().getValue(0, c, status, value);
        ASSERT_EQ(status, CellValue::Value);
        EXPECT_DOUBLE_EQ(value.toDouble(), *expected[c]) << c;
        EXPECT_DOUBLE_EQ(cs.Item(c, 0)->Value().toDouble(), *expected[c]) << c;
    }
    // The third route goes by members, without a query. The measure is left off along with the
    // scenario, and the expected value shows that it falls to Sales.
    expectCell(read({P::year(0), P::category(0)}), actual, "the members alone");
}

TEST_F(RulesTest, ADimensionGivenAsASetOfMembersCountsEachFactOnce) {
    KCubeCore& core = *session->core();
    // The members fix one member per dimension, and each list in sets stands for one further
    // dimension given as several members. A cell is then the facts under the fixed members and
    // under the union of each set.
    auto cell = [&](const QStringList& members, const std::vector<QStringList>& sets) {
        std::vector<std::vector<MemberId>> setIds;
        for (const QStringList& s : sets) setIds.push_back(ids(session, s));
        return evaluateCell(core, ids(session, members), setIds);
    };
    // Month 4 of the second year, counted from 0, is index 12 + 4 = 16, the month that
    // P::month(16) names in the cases.
    const std::vector<int> may2001 = P::months(1, 1, 4);
    // Works out the expected values from the single facts, without the evaluator, so that the two
    // sides of the comparison share no code.
    auto over = [&](double (*f)(int, int, int), const std::vector<int>& items, const std::vector<int>& scenarios) {
        return P::sum([f](int m, int i, int s) { return std::optional<double>(f(m, i, s)); }, may2001, items, scenarios);
    };
    // A missing cost adds nothing, hence the 0. The lambda captures nothing because over takes a
    // plain function pointer.
    auto costOf = [](int m, int i, int s) { return P::cost(m, i, s).value_or(0); };
    const double apple = P::sales(16, 0, 0), pear = P::sales(16, 1, 0), leek = P::sales(16, 2, 0), kale = P::sales(16, 3, 0);
    struct Case {
        const char* what;
        QStringList members;
        std::vector<QStringList> sets;
        std::optional<double> expected;
    };
    // In the first case adding the members one by one would give Apple three times and Pear once,
    // where the union holds each once. For Boost, one calculation covers both Apple and Pear and
    // is applied once to their joint Sales, times 3. Pear and Leek fall under different
    // calculations, times 3 and times 4, and neither covers both, so neither applies. An empty set
    // gives an empty cell, not the total of the dimension.
    const Case cases[] = {
        {"a member and its parent count once", {P::month(16), P::measure("Sales")}, {{P::item(0), P::category(0), P::item(0)}},
         over(P::sales, {0, 1}, {0})},
        {"two sets cross", {P::month(16), P::measure("Sales")}, {{P::item(0), P::item(2)}, {P::scenario("Actual"), P::scenario("Budget")}},
         over(P::sales, {0, 2}, {0, 1})},
        {"every top member is the whole", {P::month(16), P::measure("Sales"), P::scenario("Actual")}, {{P::category(0), P::category(1)}},
         over(P::sales, {0, 1, 2, 3}, {0})},
        {"a MIN measure", {P::month(16), P::measure("Smallest")}, {{P::item(1), P::item(3)}}, std::min(pear, kale)},
        {"a calculated measure over the union", {P::month(16), P::measure("Margin")}, {{P::item(0), P::item(2)}},
         *over(P::sales, {0, 2}, {0}) - *over(costOf, {0, 2}, {0})},
        {"a cell calculation covering every member", {P::month(16), P::measure("Boost")}, {{P::item(0), P::item(1)}}, (apple + pear) * 3},
        {"no calculation covers every member: the stored value", {P::month(16), P::measure("Boost")}, {{P::item(1), P::item(2)}},
         std::nullopt},  // Boost has no facts
        {"a set of one member is that member", {P::month(16), P::measure("Boost")}, {{P::item(2)}}, leek * 4},
        {"an empty set", {P::month(16), P::measure("Sales")}, {{}}, std::nullopt},
    };
    for (const Case& c : cases) expectCell(cell(c.members, c.sets), c.expected, QString::fromUtf8(c.what));

    // The current member of a dimension given as a set cannot be taken.
    const CellValue growth = cell({P::item(0), P::measure("Growth")}, {{P::month(15), P::month(16)}});
    // Growth needs the current month, and two months offer none. The cell holds the error as its
    // value; nothing is thrown.
    EXPECT_EQ(growth.status, CellValue::Error);
    EXPECT_EQ(growth.text, "#ERR");
    // A set holds members of one hierarchy.
    EXPECT_EQ(errorOf([&] { cell({P::month(16)}, {{P::item(0), P::scenario("Actual")}}); }).description,
              "A set of members of a cell must hold members of one hierarchy");
}

TEST_F(RulesTest, AGridsCellsReadWhatEachCellReadsAlone) {
    // A grid's cells are made from the background and the positions' members in turn: a later
    // member replaces its dimension's (the rows' Apple the background's Fruit), a position's
    // measure the background's, and a dimension named nowhere takes its default member.
    KCubeCore& core = *session->core();
    struct Grid {
        const char* what;
        QStringList background;
        std::vector<QStringList> columns, rows;
    };
    // The three grids have 36, 12 and 4 cells. Some positions name a single dimension, some two,
    // and one row names nothing, which leaves its cells to the column and the background.
    // Positions of the same axis need not name the same dimensions.
    const Grid grids[] = {
        {"measures by times, Fruit in the background",
         {P::category(0), P::measure("Sales")},
         {{P::measure("Sales")}, {P::measure("Margin")}, {P::measure("Growth")}, {P::measure("GrowthPct")}, {P::measure("Ratio")}, {P::measure("Boost")}},
         {{P::month(0)}, {P::month(13)}, {P::quarter(1, 2)}, {P::year(1)}, {P::month(5), P::item(0)}, {P::item(3)}}},
        {"two dimensions a position, the scenario left to its default",
         {P::measure("Cost")},
         {{P::item(0), P::month(2)}, {P::item(2), P::year(0)}, {P::category(1), P::measure("MarginShare")}},
         {{P::scenario("Budget")}, {}, {P::scenario("Actual"), P::measure("Sales")}, {P::scenario("Variance")}}},
        {"no background", {}, {{P::month(1)}, {P::quarter(0, 0)}}, {{P::item(1)}, {P::category(0), P::measure("Growth")}}},
    };
    int numbers = 0, errors = 0, empties = 0;
    for (const Grid& g : grids) {
        std::vector<std::vector<MemberId>> columns, rows;
        for (const QStringList& c : g.columns) columns.push_back(ids(session, c));
        for (const QStringList& r : g.rows) rows.push_back(ids(session, r));
        CellGrid grid(core, ids(session, g.background), columns, rows);
        grid.readAhead();
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < columns.size(); ++c) {
                const CellValue v = grid.value(c, r);
                // Evaluating at the grid's own coordinate checks the values read ahead, not how
                // the coordinate was put together. The two cells at the end of the test check
                // that, against the facts.
                const CellValue alone = evaluateCell(core, grid.coordinate(c, r));
                const std::string where = std::string(g.what) + ", cell " + std::to_string(c) + "," + std::to_string(r);
                ASSERT_EQ(v.status, alone.status) << where;
                EXPECT_EQ(v.text, alone.text) << where;
                if (v.status == CellValue::Value) EXPECT_DOUBLE_EQ(v.number, alone.number) << where;
                numbers += v.status == CellValue::Value;
                errors += v.status == CellValue::Error;
                empties += v.status == CellValue::Empty;
            }
    }
    EXPECT_GT(numbers, 20);
    EXPECT_GT(errors, 0);
    EXPECT_GT(empties, 0);
    // The background's Fruit, replaced by the rows' Apple.
    CellGrid grid(core, ids(session, {P::category(0), P::measure("Sales")}), {ids(session, {P::month(0)})}, {{}, ids(session, {P::item(0)})});
    // The first row names no member and so keeps the background's Fruit; the second puts Apple in
    // its place. The indexes are column, then row.
    expectCell(grid.value(0, 0), fruitSales({0}), "Fruit");
    expectCell(grid.value(0, 1), P::sales(0, 0, 0), "Apple");
}

TEST_F(RulesTest, AGridOfColumnsByRowsReadsWhatAnotherSessionReadsCellByCell) {
    // Rows of one hierarchy at every level, columns of two others mixing theirs: the grid reads its
    // cells ahead as the product of the two, and each holds what a session of its own, with
    // nothing read ahead, reads for it alone.
    const KSessionRef apart = openSession(cubePath);
    std::vector<std::vector<MemberId>> columns, rows;
    // Six times by two scenarios make 12 columns, and with the six products below 72 cells for
    // each measure. Each column names the same two dimensions and each row the same one.
    for (const QString& time : {P::year(0), P::quarter(1, 2), P::month(0), P::month(7), P::month(23), P::year(1)})
        for (const QString& scenario : {P::scenario("Actual"), P::scenario("Budget")}) columns.push_back(ids(session, {time, scenario}));
    for (const QString& product : {P::item(3), P::category(1), P::item(0), P::item(2), P::category(0), P::item(1)})
        rows.push_back(ids(session, {product}));
    int factsRead = 0;
    testkit::watchPoints([&](const QString& operation, const QString& point) {
        if (operation == QLatin1String("olap") && point == QLatin1String("FactsRead")) ++factsRead;
    });
    for (const char* measure : {"Sales", "Cost"}) {
        CellGrid grid(*session->core(), ids(session, {P::measure(QString::fromLatin1(measure))}), columns, rows);
        // Set back after the grid is built, so that the count covers the read ahead and nothing
        // before it.
        factsRead = 0;
        grid.readAhead();
        EXPECT_LE(factsRead, 1) << "the facts read once for every cell of the grid";
        int numbers = 0;
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < columns.size(); ++c) {
                // Taken anew for each cell because the watcher hears both sessions: the separate
                // evaluation below may read facts and raise the count. It therefore comes after
                // the check that the grid's own value needed no read.
                const int before = factsRead;
                const CellValue v = grid.value(c, r);
                ASSERT_EQ(factsRead, before) << "cell " << c << "," << r << " read again";
                // The coordinate's member ids were resolved in the first session and are used in
                // the second. That works because both opened the same cube file, so an id has to
                // mean the same member in each.
                const CellValue alone = evaluateCell(*apart->core(), grid.coordinate(c, r));
                const std::string where = std::string(measure) + ", cell " + std::to_string(c) + "," + std::to_string(r);
                ASSERT_EQ(v.status, alone.status) << where;
                // Compared whatever the status, so an empty cell must carry the same number on
                // both sides too.
                EXPECT_DOUBLE_EQ(v.number, alone.number) << where;
                numbers += v.status == CellValue::Value;
            }
        // More than 40 of the 72 cells must hold numbers, so the agreement is not one of empty
        // cells.
        EXPECT_GT(numbers, 40) << measure;
    }
    testkit::watchPoints(nullptr);
}
