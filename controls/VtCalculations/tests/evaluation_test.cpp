// The calculations the wizard makes, built into a local cube through cubFile and read back through
// the OLAP provider: one kind per test, each checked against values worked out from the facts.
// Facts (Actual; Budget adds 3 to Sales): month m = 0..23 has Sales 10 + 2m, Cost 4 + m, Opening
// 100 + m and Closing 200 + 5m; Result and the Scenario member Variance hold no facts.

#include "calc_fixture.h"

#include "cubebuild/cub_file.h"
#include "dao/dao.h"
#include "olap/cell_value.h"
#include "olap/k_connection.h"
#include "olap/k_cube_core.h"
#include "olap/k_session.h"
#include "runtime/testing/test_env.h"
#include "ui/controls/basic.h"
#include "ui/controls/lists.h"

#include <QDir>
#include <optional>

namespace vt::calculations::test {
namespace {

// Computes expected values from the month number, and the same functions fill the fact table, so a
// cell read from the built cube can be checked against plain arithmetic. A test makes one or more
// cells through the wizard, build() writes the facts and creates the cube, and read() or
// expectValue() evaluates cells in the session build() opened. The order matters: a cell made
// after build() is not in that cube, and another build() replaces the session. Tests that make
// several cells on the same target clear the earlier ones first where they would overlap.
double salesAt(int m, int s = 0) { return 10 + 2 * m + 3 * s; }
double costAt(int m) { return 4 + m; }
double openingAt(int m) { return 100 + m; }
double closingAt(int m) { return 200 + 5 * m; }
// Months run on across both years: 14 gives 14 % 12 + 1 = 3 and 2000 + 1, so [Time].[M3 2001].
// Quarters work alike, with 5 giving [Time].[Q2 2001].
QString month(int m) { return QStringLiteral("[Time].[M%1 %2]").arg(m % 12 + 1).arg(2000 + m / 12); }
QString quarter(int q) { return QStringLiteral("[Time].[Q%1 %2]").arg(q % 4 + 1).arg(2000 + q / 4); }
QString year(int y) { return QStringLiteral("[Time].[%1]").arg(2000 + y); }
// Both ends are included and the scenario is fixed to Actual: sum(salesAt, 3, 5) is 16 + 18 + 20 =
// 54. The pointer type takes two ints, so the one-argument functions do not fit and their sums are
// written out in the tests.
double sum(double (*f)(int, int), int from, int to) {
    double total = 0;
    for (int m = from; m <= to; ++m) total += f(m, 0);
    return total;
}

class CalcEvaluationTest : public CalcTest {
protected:
    void SetUp() override {
        CalcTest::SetUp();
        // The build takes one hierarchy per dimension and no empty dimension.
        cube->deleteDimension(product);
        // Has no rows in the fact table, so a value read at it can come only from a calculated
        // cell.
        variance = addTop(scenario->hierarchyAt(1)->levelAt(1), "Variance");
        for (const DimensionRef& d : {time, scenario}) d->setIsParentChild(false);
    }

    // Builds the model as it stands into a local cube with the facts, and opens it.
    void build() {
        // The counter gives each build its own folder, since some tests build several times and
        // must not meet the files of the build before.
        const QString folder = testkit::freshFolder(QStringLiteral("cube%1").arg(++builds));
        cubFile builder;
        builder.setTheCube(cube);
        builder.setTheMDB(QDir(folder).filePath("Sales.VTF"));
        builder.setTheCub(QDir(folder).filePath("Sales.CUB"));
        builder.setTheProvider("MSOLAP.2");
        // Runs in two steps because the rows have to be in the Fact table before MAKE_CUB reads
        // it. A failed ASSERT leaves build() alone, not the test that called it.
        ASSERT_EQ(builder.execute(CREATE_MDB | INITIALIZE_FACT), cuberrorsuccess) << builder.lastError().toStdString();
        {
            auto& ws = dao::DBEngine::instance().Workspaces(0);
            auto db = ws.OpenDatabase(builder.theMDB());
            auto rs = db->OpenRecordset("Fact");
            for (int m = 0; m < 24; ++m) {
                // One row per month and scenario, 48 in all. The scenario changes Sales alone; the
                // other measures get the same value in both rows.
                for (int s = 0; s < 2; ++s) {
                    rs->AddNew();
                    rs->setValue("Time", QStringLiteral("M%1 %2").arg(m % 12 + 1).arg(2000 + m / 12));
                    rs->setValue("Scenario", s == 0 ? "Actual" : "Budget");
                    rs->setValue("Sales", salesAt(m, s));
                    // The column name is taken from the measure at run time, because one test
                    // renames Cost before it builds.
                    rs->setValue(cost->caption(), costAt(m));
                    rs->setValue("Opening", openingAt(m));
                    rs->setValue("Closing", closingAt(m));
                    rs->Update();
                }
            }
            // Both are closed, and the block ends, before the builder opens the same database for
            // the cube.
            rs->Close();
            db->Close();
        }
        ASSERT_EQ(builder.execute(MAKE_CUB), cuberrorsuccess) << builder.lastError().toStdString();
        auto cn = std::make_shared<olap::KConnection>();
        cn->openLocalCube("MSOLAP.2", builder.theCub());
        session = cn->catalogs().item(0)->cubes().item(0)->session();
    }

    // Picks the cell by one member each of Time, Scenario and Measures. A name the cube does not
    // know fails the test and is left out of the ids, so the evaluation still runs without a null
    // member.
    olap::CellValue read(const QString& timeMember, const QString& scenarioMember = "[Scenario].[Actual]",
                         const QString& measure = "[Measures].[Result]") {
        std::vector<olap::MemberId> ids;
        for (const QString& n : {timeMember, scenarioMember, measure}) {
            const olap::KMemberRef m = session->memberByName(n);
            EXPECT_TRUE(m) << n.toStdString();
            if (m) ids.push_back(m->id());
        }
        return olap::evaluateCell(*session->core(), ids);
    }
    // No expected value means the cell must be empty, which is not the same as zero: a cell
    // outside the calculation's reach must hold nothing at all.
    void expectValue(const QString& timeMember, std::optional<double> expected, const QString& scenarioMember = "[Scenario].[Actual]") {
        const olap::CellValue v = read(timeMember, scenarioMember);
        if (!expected) {
            EXPECT_EQ(v.status, olap::CellValue::Empty) << timeMember.toStdString() << " reads " << v.number;
            return;
        }
        // Stops here when there is no value, as the number would mean nothing. The small tolerance
        // below allows for rounding in the ratios and averages.
        ASSERT_EQ(v.status, olap::CellValue::Value) << timeMember.toStdString() << " reads " << v.text.toStdString();
        EXPECT_NEAR(v.number, *expected, 1e-9) << timeMember.toStdString();
    }
    // A new cell from a page with its default choices after `choose`, then the cube built.
    void make(int page, const MemberRef& member, const std::function<void()>& choose = nullptr) {
        open(page, member);
        if (choose) choose();
        ASSERT_TRUE(finish());
        build();
    }

    MemberRef variance;
    olap::KSessionRef session;
    int builds = 0;
};

TEST_F(CalcEvaluationTest, GrowthAgainstThePreviousPeriod) {
    // View 1 is the plain difference; the default is the percentage. May to June 2000 rises from
    // 18 to 20, so 2. The second quarter gives 54 - 36 = 18 and the second year 540 - 252 = 288.
    make(2, result, [&] { sim().choose("badSCGrowthView", 1); });
    expectValue(month(5), salesAt(5) - salesAt(4));
    expectValue(quarter(1), sum(salesAt, 3, 5) - sum(salesAt, 0, 2));
    expectValue(year(1), sum(salesAt, 12, 23) - sum(salesAt, 0, 11));
}

TEST_F(CalcEvaluationTest, GrowthAsAPercentageLeavesOutEveryFirstChild) {
    make(2, result);
    // 2 / 18, about 0.111: a fraction, not multiplied by 100.
    expectValue(month(5), (salesAt(5) - salesAt(4)) / salesAt(4));
    expectValue(month(3), std::nullopt);  // the first month of its quarter
}

TEST_F(CalcEvaluationTest, GrowthAgainstTheParallelPeriodOnlyOnThatLevel) {
    make(2, result, [&] {
        sim().choose("badSCGrowthView", 1);
        sim().pick("cmbSCGrowthLevel", "Quarter", 0);
    });
    // On its own level the parallel period is the period before, across years.
    expectValue(quarter(5), sum(salesAt, 15, 17) - sum(salesAt, 12, 14));
    expectValue(quarter(4), sum(salesAt, 12, 14) - sum(salesAt, 9, 11));
    // The empty operand counts as nothing in the subtraction, so the first quarter shows its full
    // 10 + 12 + 14 = 36.
    expectValue(quarter(0), sum(salesAt, 0, 2));  // no quarter before: an empty operand
    expectValue(month(14), std::nullopt);          // the cell covers the quarters alone
}

TEST_F(CalcEvaluationTest, TimeSeriesToDateAndRolling) {
    make(3, result);
    expectValue(month(2), sum(salesAt, 0, 2));
    // Months 12 to 14 give 34 + 36 + 38 = 108; the running sum starts over in 2001 and does not
    // carry the year 2000 along.
    expectValue(month(14), sum(salesAt, 12, 14));
    // The first cell would cover the second one's cells: the rolling average alone.
    cube->calculatedCells().clear();
    // One step up on the counter gives a window of three months, and the second option turns the
    // sum into an average: (14 + 16 + 18) / 3 = 16.
    make(3, result, [&] {
        sim().choose("radSCTimePeriod", 1);
        sim().upDown("UpDown1", true);
        sim().choose("radSCTimeBy", 1);
    });
    expectValue(month(4), sum(salesAt, 2, 4) / 3);
    cube->calculatedCells().clear();
    make(3, result, [&] {
        // Sets both options back explicitly, since the block before had switched them. With
        // Quarter as the period, month 4 adds months 3 and 4, while month 12 opens its quarter and
        // stands alone.
        sim().choose("radSCTimePeriod", 0);
        sim().choose("radSCTimeBy", 0);
        sim().pick("cmbSCTimeLevel", "Quarter", 0);
    });
    expectValue(month(4), sum(salesAt, 3, 4));
    expectValue(month(12), salesAt(12));
    // A period level without a type: to date within the parent.
    cube->calculatedCells().clear();
    // Without a level type the formula falls back to PERIODSTODATE() with no arguments, which sums
    // from the first child of the same parent: months 3 to 5 give 54.
    quarterLevel->setLevelType(LEVEL_TYPE_NONE);
    make(3, result, [&] { sim().pick("cmbSCTimeLevel", "Quarter", 0); });
    EXPECT_TRUE(cube->calculatedCellAt(1)->subCubeFormula().contains("PERIODSTODATE()"));
    expectValue(month(5), sum(salesAt, 3, 5));
}

TEST_F(CalcEvaluationTest, RatiosAndDifferencesOfTwoMeasures) {
    // Sales is the default first operand, so each row changes just the second list. With Sales 12
    // and Cost 5 the results are 2.4, 7, 7/12 and 7/5: the third divides by the first measure, the
    // fourth by the second.
    const struct {
        int page, list;
        const char* lists;
        double expected;
    } pages[] = {
        {4, 1, "cmbSCRatio", salesAt(1) / costAt(1)},
        {5, 1, "cmbSCDiff", salesAt(1) - costAt(1)},
        {6, 1, "cmbSCPDiff", (salesAt(1) - costAt(1)) / salesAt(1)},
        {7, 1, "cmbSCPMarkup", (salesAt(1) - costAt(1)) / costAt(1)},
    };
    for (const auto& p : pages) {
        cube->calculatedCells().clear();
        make(p.page, result, [&] { sim().pick(p.lists, "Cost", p.list); });
        expectValue(month(1), p.expected);
    }
}

TEST_F(CalcEvaluationTest, CellsNamedWithMarksAndBracketsBuildIntoTheCube) {
    // Each a difference cell on Result; the first covers the cells, the others must still be
    // written and read by the build.
    for (const char* name : {"Margin %", "Sales-Cost", "Net.Sales", "Gross (EUR)", "Net [2]", "Cost's \"share\""}) {
        open(5, result);
        retype("txtIndDiff", QString::fromUtf8(name));
        sim().pick("cmbSCDiff", "Cost", 1);
        ASSERT_TRUE(finish()) << name;
    }
    build();
    // A failure in build() does not end this test, so the session is checked before it is used.
    ASSERT_TRUE(session);
    expectValue(month(1), salesAt(1) - costAt(1));
}

TEST_F(CalcEvaluationTest, CustomFormula) {
    make(8, result, [&] {
        sim().clickNode("tvwSCCustom", "K" + closing->fullPathI());
        sim().click("butPad", 3);
        sim().clickNode("tvwSCCustom", "K" + opening->fullPathI());
    });
    // 235 - 107 = 128.
    expectValue(month(7), closingAt(7) - openingAt(7));
}

TEST_F(CalcEvaluationTest, OpeningBalanceTakesTheFirstChildAboveTheMonthsAndThePreviousMonthBelow) {
    // The first list gives the measure for the levels above the months, the second the one for the
    // months themselves.
    make(9, result, [&] {
        sim().pick("cmbACBalMeasures", "Opening", 0);
        sim().pick("cmbACBalMeasures", "Closing", 1);
    });
    expectValue(quarter(1), openingAt(3));
    // A year takes its first quarter, whose stored opening sums its three months.
    expectValue(year(1), openingAt(12) + openingAt(13) + openingAt(14));
    // A month opens with what the month before closed with, 200 + 5 * 3 = 215. The first month has
    // none before it and stays empty.
    expectValue(month(4), closingAt(3));
    expectValue(month(0), std::nullopt);
}

TEST_F(CalcEvaluationTest, ClosingBalanceTakesTheLastChildAboveTheMonthsOnly) {
    make(9, result, [&] {
        sim().choose("radACBalance1", 1);
        sim().pick("cmbACBalMeasures", "Closing", 0);
        sim().pick("cmbACBalMeasures", "Closing", 1);
    });
    // The last month of the second quarter is month 5, so 225; summing the three closings would
    // give 660.
    expectValue(quarter(1), closingAt(5));
    // A year takes its last quarter, whose stored closing sums its three months.
    expectValue(year(1), closingAt(21) + closingAt(22) + closingAt(23));
    expectValue(month(4), std::nullopt);  // the months are left out
}

TEST_F(CalcEvaluationTest, ASubcubeLimitsTheCellToTheMembersChosen) {
    open(8, result);
    sim().type("txtSCCustom2", "[Measures].[Sales] * 2");
    sim().click("butNext");
    ASSERT_EQ(wizard()->shownPage(), 13);
    // A click selects the dimension's row, and the operation and the member chosen next apply to
    // that row, so the three steps must keep this order.
    auto row = [&](int i) { sim().clickItem("lstRules", "#" + QString::number(i)); };
    row(3);  // Scenario: the budget only
    sim().pick("cmbOperations", "A Single Member");
    sim().clickNode("trvView", "K" + budget->fullPathI());
    row(2);  // Time: 2001 and below
    sim().pick("cmbOperations", "Descendants of a member");
    sim().clickNode("trvView", "K" + calendar->memberByName("[Calendar].[2001]")->fullPathI());
    ASSERT_TRUE(finish());
    build();
    expectValue(month(14), 2 * salesAt(14, 1), "[Scenario].[Budget]");
    // Budget is 3 above Actual in each of the twelve months, hence 36: 2 * (540 + 36) = 1152. The
    // two empty reads below each step outside the subcube in one dimension only, the scenario
    // first and then the year.
    expectValue(year(1), 2 * (sum(salesAt, 12, 23) + 36), "[Scenario].[Budget]");
    expectValue(month(14), std::nullopt, "[Scenario].[Actual]");
    expectValue(month(2), std::nullopt, "[Scenario].[Budget]");
}

TEST_F(CalcEvaluationTest, QuotesInAMeasureNameStayPartOfTheName) {
    // The fact database takes no brackets in a measure's name; quotes reach the formula.
    cost->setName(QStringLiteral("Cost \"net\""));
    make(5, result, [&] { sim().pick("cmbSCDiff", "Cost \"net\"", 1); });
    EXPECT_EQ(cube->calculatedCellAt(1)->subCubeFormula(), "[Measures].[Sales] - [Measures].[Cost \"net\"]");
    expectValue(month(1), salesAt(1) - costAt(1));
}

TEST_F(CalcEvaluationTest, VarianceBetweenScenarios) {
    // The target is a scenario member here, so the result is read on Sales and not on Result: 22 -
    // 25 = -3.
    make(10, variance, [&] {
        sim().pick("cmbACVarValue1", "Actual");
        sim().pick("cmbACVarValue2", "Budget");
    });
    const olap::CellValue v = read(month(6), "[Scenario].[Variance]", "[Measures].[Sales]");
    ASSERT_EQ(v.status, olap::CellValue::Value) << v.text.toStdString();
    EXPECT_NEAR(v.number, salesAt(6, 0) - salesAt(6, 1), 1e-9);
}

TEST_F(CalcEvaluationTest, MovementOnTheMonths) {
    make(11, result, [&] {
        sim().pick("cmbACMovMeasures", "Closing");
        sim().pick("cmbACMovLevel", "Month");
    });
    expectValue(month(2), closingAt(2) - closingAt(1));
    // The step from December to January works like any other: 260 - 255 = 5.
    expectValue(month(12), closingAt(12) - closingAt(11));
    expectValue(quarter(0), std::nullopt);  // the months only
}

TEST_F(CalcEvaluationTest, EveryKindInOneCube) {
    // One target measure per kind, each cell made by its page; the custom formula's subcube keeps
    // it to the budget.
    const LevelRef level = measures->hierarchyAt(1)->levelAt(1);
    // The choices are kept as a function so that one loop can run them between open() and Finish;
    // a null one takes the page's defaults. The loop does not use make(), which would build a cube
    // for each kind.
    struct Kind {
        const char* measure;
        int page;
        std::function<void()> choose;
    };
    const Kind kinds[] = {
        {"Growth", 2, [&] { sim().choose("badSCGrowthView", 1); }},
        {"Series", 3, nullptr},
        {"Ratio", 4, [&] { sim().pick("cmbSCRatio", "Cost", 1); }},
        {"Diff", 5, [&] { sim().pick("cmbSCDiff", "Cost", 1); }},
        {"PDiff", 6, [&] { sim().pick("cmbSCPDiff", "Cost", 1); }},
        {"Markup", 7, [&] { sim().pick("cmbSCPMarkup", "Cost", 1); }},
        {"Balance", 9, [&] {
             sim().pick("cmbACBalMeasures", "Opening", 0);
             sim().pick("cmbACBalMeasures", "Closing", 1);
         }},
        {"Movement", 11, [&] {
             sim().pick("cmbACMovMeasures", "Closing");
             sim().pick("cmbACMovLevel", "Month");
         }},
    };
    for (const Kind& k : kinds) {
        // Each kind gets its own new measure without facts, so the cells do not cover each other
        // and nothing has to be cleared.
        open(k.page, addTop(level, QString::fromLatin1(k.measure)));
        if (k.choose) k.choose();
        ASSERT_TRUE(finish()) << k.measure;
    }
    open(8, addTop(level, QStringLiteral("Custom")));
    sim().type("txtSCCustom2", "[Measures].[Sales] * 2");
    sim().click("butNext");
    sim().clickItem("lstRules", "#3");
    sim().pick("cmbOperations", "A Single Member");
    sim().clickNode("trvView", "K" + budget->fullPathI());
    ASSERT_TRUE(finish());
    open(10, variance);
    // The first list is left at its default, Actual, as the difference checked at the end shows.
    sim().pick("cmbACVarValue2", "Budget");
    ASSERT_TRUE(finish());
    // Eight from the loop, the custom formula and the variance.
    ASSERT_EQ(cube->calculatedCellCount(), 10);
    build();

    const struct {
        const char* measure;
        QString time, scenario;
        std::optional<double> expected;
    } reads[] = {
        {"Growth", month(5), "Actual", salesAt(5) - salesAt(4)},
        {"Series", month(2), "Actual", sum(salesAt, 0, 2)},
        {"Ratio", month(1), "Actual", salesAt(1) / costAt(1)},
        {"Diff", month(1), "Actual", salesAt(1) - costAt(1)},
        {"PDiff", month(1), "Actual", (salesAt(1) - costAt(1)) / salesAt(1)},
        {"Markup", month(1), "Actual", (salesAt(1) - costAt(1)) / costAt(1)},
        {"Balance", quarter(1), "Actual", openingAt(3)},
        {"Balance", month(4), "Actual", closingAt(3)},
        {"Movement", month(2), "Actual", closingAt(2) - closingAt(1)},
        {"Custom", month(14), "Budget", 2 * salesAt(14, 1)},
        {"Custom", month(14), "Actual", std::nullopt},
        {"Sales", month(6), "Variance", salesAt(6, 0) - salesAt(6, 1)},
    };
    for (const auto& r : reads) {
        const QString what = QStringLiteral("%1 at %2, %3").arg(QLatin1String(r.measure), r.time, r.scenario);
        // Goes through read() because expectValue() looks at Result alone, while each row here
        // names its own measure.
        const olap::CellValue v = read(r.time, "[Scenario].[" + r.scenario + "]", QStringLiteral("[Measures].[%1]").arg(QLatin1String(r.measure)));
        if (!r.expected) {
            EXPECT_EQ(v.status, olap::CellValue::Empty) << what.toStdString();
            // Moves on to the next row, so an expected empty cell does not end the checks.
            continue;
        }
        ASSERT_EQ(v.status, olap::CellValue::Value) << what.toStdString() << " reads " << v.text.toStdString();
        EXPECT_NEAR(v.number, *r.expected, 1e-9) << what.toStdString();
    }
}

}  // namespace
}  // namespace vt::calculations::test
