// The level structure a run leaves in the time dimension's first hierarchy.

#include "calendar_fixture.h"

#include "model/property.h"

namespace vt::calendar::test {
namespace {

// Writes levels and property definitions as text, so that one list comparison checks their number,
// order and content together, and a failure prints both lists.
class CalendarLevelsTest : public CalendarTest {
protected:
    // Each level as "name:type", top down.
    QStringList levelLines(const HierarchyRef& h) {
        QStringList out;
        for (int i = 1; i <= h->levelCount(); ++i) out << h->levelAt(i)->name() + ":" + QString::number(h->levelAt(i)->levelType());
        return out;
    }
    // A level's property definitions as "name=caption", in order.
    static QStringList propertyLines(const LevelRef& l) {
        QStringList out;
        for (int i = 1; i <= l->propertyCount(); ++i) out << l->propertyAt(i)->name() + "=" + l->propertyAt(i)->caption();
        return out;
    }
};

TEST_F(CalendarLevelsTest, AllFiveLevelsGetTheirTypesAndPropertyDefinitions) {
    clickLevels(kYear | kQuarter | kMonth | kWeek | kDay);
    generate();
    // SetUp gives the dimension no hierarchy, so the one found here, with its name "Period", was
    // made by the run.
    ASSERT_EQ(time->hierarchyCount(), 1);
    const HierarchyRef h = firstHierarchy();
    EXPECT_EQ(h->name(), "Period");
    EXPECT_EQ(levelLines(h), QStringList({"Year:20", "Quarter:68", "Month:132", "Week:260", "Day:516"}));
    // Starts at 2 because the top level has no level above it to compare with.
    for (int i = 2; i <= 5; ++i) EXPECT_EQ(h->levelAt(i)->parent(), h->levelAt(i - 1));
    // Each property name starts with its level's name, which keeps similar properties apart:
    // YearNumberOfDays and QuarterNumberOfDays share the caption "Number of Days".
    EXPECT_EQ(propertyLines(h->levelAt(1)), QStringList({"YearLeapYear=Leap Year", "YearNumberOfDays=Number of Days", "YearYearNo=Year #"}));
    EXPECT_EQ(propertyLines(h->levelAt(2)),
              QStringList({"QuarterNumberInYear=Number In Year", "QuarterNumberOfMonths=Number of Months",
                           "QuarterNumberOfWeeks=Number of Weeks", "QuarterNumberOfDays=Number of Days", "QuarterQtrNo=Quarter #"}));
    EXPECT_EQ(propertyLines(h->levelAt(3)),
              QStringList({"MonthNumberInYear=# in Year", "MonthNumberInQuarter=# in Quarter", "MonthNumberOfWeeks=# of Weeks",
                           "MonthNumberOfDays=# of Days", "MonthFstDayInMonth=First Day in Month",
                           "MonthLstDayInMonth=Last Day in Month", "MonthMonthNumber=Month #"}));
    EXPECT_EQ(propertyLines(h->levelAt(4)),
              QStringList({"WeekNumberInYear=# in Year", "WeekNumberInQuarter=# in Quarter", "WeekNumberInMonth=# in Month",
                           "WeekNumberOfDays=# of Days", "WeekFstDayInWeek=First Day in Week", "WeekLstDayInWeek=Last Day in Week",
                           "WeekWeekNumber=Week #"}));
    EXPECT_EQ(propertyLines(h->levelAt(5)),
              QStringList({"DayNumberInYear=# in Year", "DayNumberInQuarter=# in Quarter", "DayNumberInMonth=# in Month",
                           "DayNumberInWeek=# in Week", "DayWeekday=Weekday", "DayHoliday=Holiday", "DayWeekend=Weekend",
                           "DayFstDayInWeek=First Day in Week", "DayLstDayInWeek=Last Day in Week",
                           "DayFstDayInMonth=First Day in Month", "DayLstDayInMonth=Last Day in Month",
                           "DayFstDayInQuarter=First Day in Quarter", "DayLstDayInQuarter=Last Day in Quarter",
                           "DayFstDayInYear=First Day in Year", "DayLstDayInYear=Last Day in Year", "DayDayNumber=Day #"}));
    // Definitions carry a name and a caption only.
    EXPECT_EQ(h->levelAt(5)->propertyAt(1)->propertyType(), 0);
}

TEST_F(CalendarLevelsTest, OnlyTheChosenLevelsAreMadeEachBelowTheNearestChosenOne) {
    const struct {
        int levels;
        QStringList expected;
    } cases[] = {
        {kYear, {"Year:20"}},
        {kYear | kDay, {"Year:20", "Day:516"}},
        {kWeek, {"Week:260"}},
        {kQuarter | kMonth, {"Quarter:68", "Month:132"}},
        {kMonth | kWeek | kDay, {"Month:132", "Week:260", "Day:516"}},
    };
    // The cases share one panel and one dimension, so each run must also clear away the levels
    // that the case before it made.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levels);
        clickLevels(c.levels);
        generate();
        // Clicks the same items again to deselect them. Without this, the Year left from the first
        // case would be switched off by the second case's clicks, leaving only Day.
        clickLevels(c.levels);
        const HierarchyRef h = firstHierarchy();
        EXPECT_EQ(levelLines(h), c.expected);  // a second run leaves only its own levels
        for (int i = 2; i <= h->levelCount(); ++i) EXPECT_EQ(h->levelAt(i)->parent(), h->levelAt(i - 1));
    }
    // Five runs still give one hierarchy: later runs reuse the first one instead of adding more.
    EXPECT_EQ(time->hierarchyCount(), 1);
}

TEST_F(CalendarLevelsTest, AnExistingFirstHierarchyIsEmptiedAndKeepsItsNameWhileOthersStay) {
    // Adds a hierarchy with the given levels and a small tree, FY2000 with its child H1. The list
    // of levels must not be empty, because the top member goes into level 1.
    const auto makeHierarchy = [&](const QString& name, const QStringList& levels) {
        auto h = std::make_shared<Hierarchy>();
        h->setName(name);
        time->addHierarchy(h);
        for (const QString& n : levels) {
            auto l = std::make_shared<level>();
            l->setName(n);
            h->addLevel(l);
        }
        auto top = std::make_shared<Member>();
        top->setName("FY2000");
        h->levelAt(1)->addMember(top);
        auto child = std::make_shared<Member>();
        child->setName("H1");
        // H1 is attached through its parent alone and not added to a level; the last check of this
        // test finds it below FY2000.
        child->setParent(top);
        return h;
    };
    // The order of these two calls matters: the hierarchy added first is the one the run refills,
    // the second is the bystander.
    const HierarchyRef fiscal = makeHierarchy("Fiscal", {"FiscalYear", "Half"});
    const HierarchyRef other = makeHierarchy("Other", {"Season", "Part"});
    clickLevels(kYear | kMonth);
    generate();
    ASSERT_EQ(time->hierarchyCount(), 2);
    // Compares the pointers, so a new hierarchy that merely had the same name would fail.
    EXPECT_EQ(firstHierarchy(), fiscal);
    EXPECT_EQ(fiscal->name(), "Fiscal");
    EXPECT_EQ(levelLines(fiscal), QStringList({"Year:20", "Month:132"}));
    const QStringList lines = treeLines(fiscal);
    // No dates are typed here, so the count relies on the panel starting out with a range that
    // yields the single year 2001: 1 + 12 = 13.
    EXPECT_EQ(lines.size(), 13);  // 2001 and its twelve months
    EXPECT_TRUE(lines.filter("FY2000").isEmpty());
    // Asks the hierarchy itself, so old members that were only cut out of the tree but still
    // counted would show up.
    EXPECT_EQ(fiscal->memberCount(), 13);
    // Type 0 is what these levels had before the run, since makeHierarchy sets none; the old tree
    // must be intact as well.
    EXPECT_EQ(levelLines(other), QStringList({"Season:0", "Part:0"}));
    EXPECT_EQ(treeLines(other), QStringList({"FY2000#0", "FY2000/H1#0"}));
}

}  // namespace
}  // namespace vt::calendar::test
