#pragma once
// The date rules of the calendar generator: two-digit years, leap years, month and weekday names,
// and the week numbering of the Gregorian and fiscal calendars.
//
// Weeks start on Sunday and week 1 is the week that holds 1 January: a date with day-of-year d in
// a year whose 1 January has weekday j (Sunday 1) lies in week (d - 1 + j - 1) div 7 + 1, from 1
// up to 53 (54 for 31 December of a leap year that begins on a Saturday). A fiscal calendar counts
// its weeks from the calendar week in which the fiscal year begins (the shift):
//
//   weekNumber(2001, 4, 1, 14) == 1     // 1 April 2001 is in calendar week 14
//   weekNumber(2002, 1, 1, 14) == 40    // week 1 of the next calendar year: 1 + 53 - 14
//
// Dates are built from year, month and day with the old normalisation: day 0 is the last day of
// the previous month, a day past the month's end runs on, month 13 is January of the next year.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace vt::calendar {

// "January" ... "December" (index 0 is January).
const QStringList& monthFullNameList();
// 31, 28, 31, 30, ... (index 0 is January; February as in a common year).
const std::array<int, 12>& monthDayCountList();
// "Sunday" ... "Saturday" (index 0 is Sunday).
const QStringList& weekdayFullNameList();

// A year below 1000 becomes year + 1900 when it is 50 or more, year + 2000 below 50 ("99" is
// 1999, "49" 2049, "0" 2000, "150" 2050); 1000 and above stay.
int32_t expandYear(int32_t year);

bool isLeapYear(int32_t year);
// 366 in a leap year, else 365.
int yearNoDays(int32_t year);

// The month number of a month name, as text without leading zero: the first three characters,
// upper-cased, looked up among JAN ... DEC ("Jan" gives "1", "december" "12", "Sept" "9");
// anything else gives "0".
QString convertMonth(const QString& aMonth);

// The calendar week (Sunday weeks, week 1 holds 1 January) of a date, after normalisation.
int weekOfYear(int year, int month, int day);
// The week of the date counted from the fiscal shift: w - shift + 1 when the calendar week w is at
// least shift, else w + 53 - shift. Shift 1 gives the calendar week itself.
int weekNumber(int year, int month, int day, int shift);
// The weekday (Sunday 1 ... Saturday 7) of 1 January of the year.
int weekdayNumber(int32_t year);

}  // namespace vt::calendar
