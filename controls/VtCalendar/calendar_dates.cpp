/*
 * Turns typed years, month names and dates into the numbers the generator counts with. weekNumber
 * builds on weekOfYear, which goes through dateSerial, so callers may pass months past 12 to reach
 * into the next year. The functions keep no state between calls; the name and day lists are
 * constants built on first use and handed out by reference.
 */
#include "calendar_dates.h"

#include "runtime/dates.h"

namespace vt::calendar {

const QStringList& monthFullNameList() {
    static const QStringList names{
        QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
        QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
        QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
        QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    return names;
}

// February stays 28 here, so a caller must add the leap day itself, as addDays does.
const std::array<int, 12>& monthDayCountList() {
    static const std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return days;
}

const QStringList& weekdayFullNameList() {
    static const QStringList names{QStringLiteral("Sunday"),   QStringLiteral("Monday"), QStringLiteral("Tuesday"),
                                   QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
                                   QStringLiteral("Saturday")};
    return names;
}

int32_t expandYear(int32_t year) {
    if (year >= 1000) return year;
    return year >= 50 ? year + 1900 : year + 2000;
}

bool isLeapYear(int32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int yearNoDays(int32_t year) { return isLeapYear(year) ? 366 : 365; }

QString convertMonth(const QString& aMonth) {
    static const QStringList keys{QStringLiteral("JAN"), QStringLiteral("FEB"), QStringLiteral("MAR"),
                                  QStringLiteral("APR"), QStringLiteral("MAY"), QStringLiteral("JUN"),
                                  QStringLiteral("JUL"), QStringLiteral("AUG"), QStringLiteral("SEP"),
                                  QStringLiteral("OCT"), QStringLiteral("NOV"), QStringLiteral("DEC")};
    const int at = static_cast<int>(keys.indexOf(aMonth.left(3).toUpper()));
    return QString::number(at < 0 ? 0 : at + 1);
}

int weekOfYear(int year, int month, int day) {
    const DateValue date = dateSerial(year, month, day);
    // The year comes from the normalised date, not from the argument: month 13 of 2001 must be
    // counted from 1 January 2002.
    const DateValue jan1 = dateSerial(yearOf(date), 1, 1);
    const int dayOfYear = static_cast<int>(date.serial - jan1.serial) + 1;
    // For 1 April 2001, day 91 of a year that begins on a Monday (2): (90 + 2 - 1) / 7 + 1 = 14.
    return (dayOfYear - 1 + weekdayOf(jan1) - 1) / 7 + 1;
}

int weekNumber(int year, int month, int day, int shift) {
    const int w = weekOfYear(year, month, day);
    // With shift 14, 31 December 2001 (week 53) and 1 January 2002 (week 1) both give 40, as they
    // share one Sunday week.
    return w >= shift ? w - shift + 1 : w + 53 - shift;
}

int weekdayNumber(int32_t year) { return weekdayOf(dateSerial(year, 1, 1)); }

}  // namespace vt::calendar
