// The members a run generates, compared with calendars worked out on the standard library's
// calendar, and the member property values of years and quarters.

#include "calendar_fixture.h"
#include "expected_calendar.h"

#include "model/member.h"
#include "ui/controls/lists.h"

namespace vt::calendar::test {
namespace {

// Turns a CalendarCase into user actions and reads back the tree. The panel keeps its state
// between runs within a test, so run sets every input afresh and does not rely on initial values.
class CalendarMembersTest : public CalendarTest {
protected:
    // Sets the whole panel for a case (dates from the fiscal start, or 1 January, of the first year
    // to 31 December of the last year) and runs it.
    QStringList run(const CalendarCase& c) {
        // A fiscalMonth of 0 means a Gregorian case: the start is then 1 January and fiscalDay is
        // ignored.
        sim().choose("calendarType", c.fiscalMonth ? 1 : 0);
        // Pads to two digits: 4 is typed as "04", 10 stays "10".
        const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
        typeDates(two(c.fiscalMonth ? c.fiscalDay : 1), two(c.fiscalMonth ? c.fiscalMonth : 1), QString::number(c.firstYear),
                  "31", "12", QString::number(c.lastYear));
        auto* list = sim().as<ui::ListBox>("availableList");
        // A pick toggles an item, so only those whose state differs from the case are picked.
        // Going from Year and Month to Year and Day picks positions 2 and 4 and leaves 0 alone.
        for (int i = 0; i <= 4; ++i)
            if (list->selected(i) != ((c.levels & (1 << i)) != 0)) sim().pick("availableList", i);
        pickFormats(c.dayFormat, c.monthFormat);
        generate();
        return treeLines(firstHierarchy());
    }
    static void expectSameTree(const QStringList& actual, const QStringList& expected) {
        // Only the first difference is reported, because one missing member shifts all lines after
        // it. When the common part agrees, the size check still catches missing or surplus lines
        // at the end.
        const qsizetype n = std::min(actual.size(), expected.size());
        for (qsizetype i = 0; i < n; ++i)
            if (actual[i] != expected[i]) {
                ADD_FAILURE() << "line " << i << ": generated " << actual[i].toStdString() << ", expected "
                              << expected[i].toStdString();
                return;
            }
        EXPECT_EQ(actual.size(), expected.size());
    }
    // Finds a member by its captions, such as "2004/Q1_2004/2_2004": the first part among the
    // members of level 1, each further part among the children of the last match. Gives null as
    // soon as a part is not found.
    MemberRef member(const QString& path) {
        const HierarchyRef h = firstHierarchy();
        const QStringList parts = path.split('/');
        MemberCollection candidates = h->levelAt(1)->membersByCaption(parts[0]);
        MemberRef m = candidates.count() ? candidates.item(1) : nullptr;
        for (int i = 1; m && i < parts.size(); ++i) m = m->childByCaption(parts[i]);
        return m;
    }
};

// A case lists first year, last year, levels, day format and month format; the fiscal month is
// left out. All cases run on the same control and dimension, so each one also shows that nothing
// of the previous tree remains.
TEST_F(CalendarMembersTest, GregorianCalendarsMatchTheWorkedOutOnes) {
    const struct {
        const char* what;
        CalendarCase c;
    } cases[] = {
        {"years and quarters", {2001, 2002, kYear | kQuarter, 0, 0}},
        {"one year of quarters and months", {2001, 2001, kYear | kQuarter | kMonth, 0, 2}},
        {"months by number", {2001, 2001, kYear | kMonth, 0, 0}},
        {"weeks of one year", {2001, 2001, kYear | kMonth | kWeek, 0, 0}},
        {"weeks on each year's own calendar", {2001, 2002, kYear | kMonth | kWeek, 0, 1}},
        {"a leap year with 54 calendar weeks", {2000, 2000, kYear | kMonth | kWeek, 0, 2}},
        {"weeks of quarters", {2003, 2004, kYear | kQuarter | kWeek, 0, 1}},
        {"weeks of years", {2001, 2002, kYear | kWeek, 0, 0}},
        {"weeks alone", {2001, 2001, kWeek, 0, 0}},
        {"weekdays of weeks", {2001, 2001, kYear | kWeek | kDay, 2, 0}},
        {"days of months", {2004, 2005, kYear | kMonth | kDay, 0, 0}},
        {"dates of years", {2004, 2005, kYear | kDay, 0, 1}},
        {"dates of one year, full names", {2001, 2001, kYear | kDay, 2, 2}},
        {"quarters and months without years", {2001, 2003, kQuarter | kMonth, 0, 0}},
        {"months, weeks and days without years", {2004, 2004, kMonth | kWeek | kDay, 1, 1}},
        {"every level", {2003, 2004, kYear | kQuarter | kMonth | kWeek | kDay, 1, 1}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        expectSameTree(run(k.c), expectedTree(k.c));
    }
}

// The sixth value is the month the fiscal year starts in and the seventh, where given, the day:
// 10, 15 types a start of 15 October.
TEST_F(CalendarMembersTest, FiscalCalendarsMatchTheWorkedOutOnes) {
    const struct {
        const char* what;
        CalendarCase c;
    } cases[] = {
        {"April years with quarters and months", {2001, 2003, kYear | kQuarter | kMonth, 0, 1, 4}},
        {"October years: quarters after January carry the next year", {2001, 2002, kYear | kQuarter | kMonth, 0, 0, 10}},
        {"a fiscal year starting in January", {2001, 2002, kYear | kMonth, 0, 1, 1}},
        {"February in the calendar year it lies in", {2003, 2004, kYear | kMonth | kDay, 0, 1, 4}},
        {"dates from the fiscal start", {2003, 2004, kYear | kDay, 0, 1, 4}},
        {"dates from a start within the month", {2003, 2003, kYear | kDay, 1, 2, 10, 15}},
        {"weeks of fiscal years", {2001, 2002, kYear | kWeek, 0, 0, 4}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        expectSameTree(run(k.c), expectedTree(k.c));
    }
}

// Quarters carry the number of their fiscal year, months that of the calendar year they lie in.
// With an April start, the fourth quarter of 2001 therefore holds January to March 2002.
TEST_F(CalendarMembersTest, FiscalYearsNameTheirMonthsAfterTheCalendarYear) {
    const QStringList lines = run({2001, 2003, kYear | kQuarter | kMonth, 0, 1, 4});
    EXPECT_EQ(childNames(lines, "2001"), QStringList({"Qtr 1_2001", "Qtr 2_2001", "Qtr 3_2001", "Qtr 4_2001"}));
    EXPECT_EQ(childNames(lines, "2001/Qtr 1_2001"), QStringList({"Apr_2001", "May_2001", "Jun_2001"}));
    EXPECT_EQ(childNames(lines, "2001/Qtr 4_2001"), QStringList({"Jan_2002", "Feb_2002", "Mar_2002"}));
    EXPECT_EQ(childNames(lines, "2002/Qtr 1_2002"), QStringList({"Apr_2002", "May_2002", "Jun_2002"}));
    // Months are numbered from 0 within their fiscal year: April is 0, the following March 11, and
    // the next April 0 again.
    EXPECT_TRUE(lines.contains("2001/Qtr 4_2001/Mar_2002#11"));
    EXPECT_TRUE(lines.contains("2003/Qtr 1_2003/Apr_2003#0"));
}

TEST_F(CalendarMembersTest, AMonthHoldsTheWeeksFromItsFirstDayToTheNextMonthsWeek) {
    const QStringList one = run({2001, 2001, kYear | kMonth | kWeek, 0, 0});
    // 28 to 31 January also lie in week 5, but a week that contains the first day of the next
    // month goes to that month alone. With a single year, the names carry no year suffix.
    EXPECT_EQ(childNames(one, "2001/1"), QStringList({"W1", "W2", "W3", "W4"}));  // 1 February is in week 5
    EXPECT_EQ(childNames(one, "2001/2").first(), "W5");
    EXPECT_EQ(childNames(one, "2001/12"), QStringList({"W48", "W49", "W50", "W51", "W52"}));
    EXPECT_TRUE(one.filter("W53").isEmpty());  // 30 and 31 December 2001 get no week

    // Every year on its own calendar: 1 September 2002 is in week 36.
    const QStringList two = run({2001, 2002, kYear | kMonth | kWeek, 0, 0});
    EXPECT_EQ(childNames(two, "2001/9_2001"), QStringList({"W35_2001", "W36_2001", "W37_2001", "W38_2001", "W39_2001"}));
    EXPECT_EQ(childNames(two, "2002/9_2002"), QStringList({"W36_2002", "W37_2002", "W38_2002", "W39_2002"}));
}

TEST_F(CalendarMembersTest, FiscalWeeksCountFromTheWeekOfEachFiscalStart) {
    // 1 April 2001 is in calendar week 14, 1 April 2002 as well.
    const QStringList lines = run({2001, 2002, kYear | kMonth | kWeek, 0, 0, 4});
    // The number is the calendar week - 14 + 1, so 1 December 2001 in week 48 gives W35.
    EXPECT_EQ(childNames(lines, "2001/4_2001"), QStringList({"W1_2001", "W2_2001", "W3_2001", "W4_2001"}));
    EXPECT_EQ(childNames(lines, "2001/12_2001"), QStringList({"W35_2001", "W36_2001", "W37_2001", "W38_2001", "W39_2001"}));
    // In the new calendar year the count runs on: week 1 gives 1 + 53 - 14 = 40. The suffix
    // changes to 2002 while the parent remains fiscal year 2001.
    EXPECT_EQ(childNames(lines, "2001/1_2002"), QStringList({"W40_2002", "W41_2002", "W42_2002", "W43_2002"}));
    EXPECT_EQ(childNames(lines, "2001/3_2002"), QStringList({"W48_2002", "W49_2002", "W50_2002", "W51_2002", "W52_2002"}));
    // September lies in week 35 of 2001 but in week 36 of 2002.
    EXPECT_EQ(childNames(lines, "2001/9_2001"), QStringList({"W22_2001", "W23_2001", "W24_2001", "W25_2001", "W26_2001"}));
    EXPECT_EQ(childNames(lines, "2002/9_2002"), QStringList({"W23_2002", "W24_2002", "W25_2002", "W26_2002"}));

    // 1 April 2005 is in calendar week 14, 1 April 2006 (a Saturday) in week 13: each fiscal year
    // counts from its own start.
    const QStringList later = run({2005, 2006, kYear | kMonth | kWeek, 0, 0, 4});
    EXPECT_EQ(childNames(later, "2005/4_2005"), QStringList({"W1_2005", "W2_2005", "W3_2005", "W4_2005", "W5_2005"}));
    // Counted from the week 14 of 2005, 1 April 2006 in week 13 would fall before the start of the
    // count and not in W1.
    EXPECT_EQ(childNames(later, "2006/4_2006"), QStringList({"W1_2006", "W2_2006", "W3_2006", "W4_2006", "W5_2006"}));
}

TEST_F(CalendarMembersTest, YearsAndQuartersCarryTheirPropertyValues) {
    // The month level is included for the last check below, which needs a month member to look at.
    run({2003, 2004, kYear | kQuarter | kMonth, 0, 0});
    const struct {
        const char* year;
        const char* leap;
        const char* days;
        // The number is the year's position in the run, counted from 0, so 2003 gets 0 and 2004
        // gets 1.
        const char* number;
    } years[] = {{"2003", "No", "365", "0"}, {"2004", "Yes", "366", "1"}};
    for (const auto& y : years) {
        const MemberRef m = member(y.year);
        ASSERT_TRUE(m) << y.year;
        EXPECT_EQ(m->getPropertyValue("YearLeapYear"), y.leap);
        EXPECT_EQ(m->getPropertyValue("YearNumberOfDays"), y.days);
        EXPECT_EQ(m->getPropertyValue("YearYearNo"), y.number);
        for (int q = 1; q <= 4; ++q) {
            // The first arg call fills both places marked %1, the second fills %2: "2003/Q1_2003"
            // for the first quarter of 2003.
            const MemberRef quarter = member(QStringLiteral("%1/Q%2_%1").arg(y.year).arg(q));
            ASSERT_TRUE(quarter);
            EXPECT_EQ(quarter->getPropertyValue("QuarterNumberInYear"), QString::number(q - 1));
            EXPECT_EQ(quarter->getPropertyValue("QuarterQtrNo"), QString::number(q - 1));
            EXPECT_EQ(quarter->getPropertyValue("QuarterNumberOfMonths"), "3");
            EXPECT_EQ(quarter->getPropertyValue("QuarterNumberOfWeeks"), "");
            EXPECT_EQ(quarter->getPropertyValue("QuarterNumberOfDays"), "");
            // All five defined properties are stored, including the two with empty text; the count
            // tells an empty value from one that was not set.
            EXPECT_EQ(quarter->propertyValues().count(), 5);
        }
    }
    const MemberRef month = member("2004/Q1_2004/2_2004");
    ASSERT_TRUE(month);
    EXPECT_EQ(month->propertyValues().count(), 0);  // months, weeks and days get no values
}

TEST_F(CalendarMembersTest, DatesOfALeapYearIncludeTheTwentyNinthOfFebruary) {
    const QStringList lines = run({2004, 2005, kYear | kDay, 0, 1});
    const QStringList days2004 = branch(lines, "2004");
    ASSERT_EQ(days2004.size(), 366);
    EXPECT_EQ(days2004.first(), "Thu 1 Jan_2004#1");
    // Index 59 is the 60th day, 31 + 29. Days are numbered from 1, unlike months and quarters, and
    // start again with each year, so 2005 ends at 365.
    EXPECT_EQ(days2004[59], "Sun 29 Feb_2004#60");
    EXPECT_EQ(days2004.last(), "Fri 31 Dec_2004#366");
    EXPECT_EQ(branch(lines, "2005").size(), 365);
    EXPECT_EQ(branch(lines, "2005").last(), "Sat 31 Dec_2005#365");
}

// The first run leaves year names behind in the control. The second differs only in the Year
// level, so a suffix such as "1_2002" in its tree could only come from the first run's years.
TEST_F(CalendarMembersTest, ARunWithoutYearsNamesNothingAfterTheYearsOfAnEarlierRun) {
    run({2001, 2003, kYear | kQuarter | kMonth, 0, 0, 4});
    const CalendarCase noYears{2001, 2003, kQuarter | kMonth, 0, 0, 4};
    const QStringList lines = run(noYears);
    expectSameTree(lines, expectedTree(noYears));
    // With an April start, the fourth quarter holds January to March, here as plain month numbers.
    EXPECT_EQ(childNames(lines, "Q4"), QStringList({"1", "2", "3"}));
}

}  // namespace
}  // namespace vt::calendar::test
