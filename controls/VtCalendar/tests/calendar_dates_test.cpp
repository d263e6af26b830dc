// The date rules: two-digit years, leap years, month names, weekdays and week numbers, checked
// against the standard library's calendar.

#include "calendar_dates.h"
#include "expected_calendar.h"

#include "runtime/testing/qt_printers.h"

#include <chrono>
#include <gtest/gtest.h>

namespace vt::calendar {
namespace {

namespace chr = std::chrono;

TEST(CalendarDates, TwoDigitYearsExpandAroundFifty) {
    const struct {
        int typed, expanded;
    } cases[] = {{99, 1999}, {49, 2049}, {50, 1950}, {0, 2000}, {1, 2001}, {150, 2050}, {999, 2899}, {1000, 1000}, {2004, 2004}};
    for (const auto& c : cases) EXPECT_EQ(expandYear(c.typed), c.expanded) << c.typed;
}

TEST(CalendarDates, LeapYearsAndYearLengthsFollowTheGregorianRule) {
    for (int y = 1600; y <= 2500; ++y) {
        const bool leap = chr::year{y}.is_leap();
        EXPECT_EQ(isLeapYear(y), leap) << y;
        EXPECT_EQ(yearNoDays(y), leap ? 366 : 365) << y;
    }
}

TEST(CalendarDates, MonthNamesGiveTheirNumberFromTheFirstThreeLetters) {
    const struct {
        const char* name;
        const char* number;
    } cases[] = {{"jan", "1"}, {"January", "1"}, {"december", "12"}, {"Sept", "9"}, {"MAY", "5"},
                 {"Ja", "0"},  {"", "0"},        {"Foo", "0"},       {"Mar", "3"}};
    for (const auto& c : cases) EXPECT_EQ(convertMonth(QString::fromLatin1(c.name)), c.number) << c.name;
}

TEST(CalendarDates, WeekdaysAndCalendarWeeksMatchTheStandardCalendar) {
    for (int y = 1996; y <= 2032; ++y) {
        EXPECT_EQ(weekdayNumber(y), test::weekdayOf(y, 1, 1)) << y;
        for (chr::sys_days d = chr::sys_days{chr::year{y} / 1 / 1}; d <= chr::sys_days{chr::year{y} / 12 / 31};
             d += chr::days{1}) {
            const chr::year_month_day ymd{d};
            const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
            const int day = static_cast<int>(static_cast<unsigned>(ymd.day()));
            ASSERT_EQ(weekOfYear(y, m, day), test::calendarWeek(y, m, day)) << y << "-" << m << "-" << day;
            ASSERT_EQ(weekNumber(y, m, day, 1), test::calendarWeek(y, m, day));
        }
    }
    EXPECT_EQ(weekdayNumber(2001), 2);  // a Monday
    // 2000 is a leap year that begins on a Saturday: its last day is in week 54.
    EXPECT_EQ(weekOfYear(2000, 12, 31), 54);
    EXPECT_EQ(weekOfYear(2001, 12, 30), 53);
}

TEST(CalendarDates, DatesAreNormalisedBeforeTheirWeekIsTaken) {
    EXPECT_EQ(weekOfYear(2001, 13, 1), weekOfYear(2002, 1, 1));   // month 13: January of the next year
    EXPECT_EQ(weekOfYear(2001, 3, 0), weekOfYear(2001, 2, 28));   // day 0: the last day of the month before
    EXPECT_EQ(weekOfYear(2001, 1, 32), weekOfYear(2001, 2, 1));   // a day past the month's end runs on
    EXPECT_EQ(weekOfYear(2001, 16, 1), weekOfYear(2002, 4, 1));
}

TEST(CalendarDates, FiscalWeeksCountFromTheWeekTheFiscalYearBeginsIn) {
    const int shift = weekOfYear(2001, 4, 1);  // 1 April 2001, a Sunday
    EXPECT_EQ(shift, 14);
    EXPECT_EQ(weekNumber(2001, 4, 1, shift), 1);
    EXPECT_EQ(weekNumber(2001, 4, 8, shift), 2);
    EXPECT_EQ(weekNumber(2001, 12, 23, shift), 39);  // calendar week 52
    EXPECT_EQ(weekNumber(2001, 12, 30, shift), 40);  // calendar week 53
    EXPECT_EQ(weekNumber(2002, 1, 1, shift), 40);    // calendar week 1 of the next year: 1 + 53 - 14
    EXPECT_EQ(weekNumber(2002, 3, 30, shift), 52);   // calendar week 13, the last before the next start
    EXPECT_EQ(weekNumber(2002, 3, 31, shift), 1);    // calendar week 14 again
}

}  // namespace
}  // namespace vt::calendar
