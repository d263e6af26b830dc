#pragma once
// Calendars worked out in the test, on the standard library's calendar, to compare the generated
// dimensions with: the same tree lines as treeLines() ("2001/Q1_2001/Jan_2001#0").
//
// Weeks are those of the Gregorian calendar (Sunday weeks, week 1 holds 1 January), each owned by
// the month or quarter its Saturday lies in (the year's last day for a week that runs into the next
// year); week 53 has no member. Fiscal years run from the start month, their months named after
// the calendar year they lie in; weeks are not worked out for fiscal calendars here.

#include <QString>
#include <QStringList>

namespace vt::calendar::test {

struct CalendarCase {
    int firstYear = 2001;
    int lastYear = 2001;
    int levels = 1;        // bits: 1 Year, 2 Quarter, 4 Month, 8 Week, 16 Day
    int dayFormat = 0;     // 0 "DD", 1 "DDD", 2 "DDDD"
    int monthFormat = 0;   // 0 "MM", 1 "MMM", 2 "MMMM"
    int fiscalMonth = 0;   // 0: Gregorian; else the month the fiscal year starts in
    int fiscalDay = 1;     // the day of the fiscal start (days under a fiscal year)
};

QStringList expectedTree(const CalendarCase& c);

// Sunday 1 ... Saturday 7, and the Gregorian week (Sunday weeks, week 1 holds 1 January).
int weekdayOf(int year, int month, int day);
int calendarWeek(int year, int month, int day);

}  // namespace vt::calendar::test
