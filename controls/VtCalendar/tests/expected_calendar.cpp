/*
 * Works out, with std::chrono, the member tree a generated calendar should have, as one text line
 * per member. expectedTree hands the years to a Builder, whose methods each call the next chosen
 * level down, from year through quarter and month to week or day. A parent's line is appended
 * before those of its children, so the list is in tree order. The path and the year suffix are
 * passed down the calls, while the lines gather in the Builder.
 */
#include "expected_calendar.h"

#include <chrono>
#include <stdexcept>

namespace vt::calendar::test {

namespace chr = std::chrono;

namespace {

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

chr::sys_days dayOf(int y, int m, int d) {
    return chr::sys_days{chr::year{y} / chr::month{static_cast<unsigned>(m)} / chr::day{static_cast<unsigned>(d)}};
}

int daysIn(int y, int m) {
    return static_cast<int>(static_cast<unsigned>(
        chr::year_month_day_last{chr::year{y} / chr::month{static_cast<unsigned>(m)} / chr::last}.day()));
}

// The month that owns Gregorian week w of year y: where its Saturday lies (at the latest 31 December).
int ownerMonth(int y, int w) {
    const chr::sys_days jan1 = dayOf(y, 1, 1);
    // c_encoding counts from Sunday 0, so this is the number of days from 1 January to the first
    // Saturday. In 2001, which starts on a Monday, it is 5 (6 January); week 5 then ends 33 days
    // after 1 January, on 3 February, and belongs to February.
    const int firstSaturday = 6 - static_cast<int>(chr::weekday{jan1}.c_encoding());
    chr::sys_days saturday = jan1 + chr::days{firstSaturday + 7 * (w - 1)};
    if (saturday > dayOf(y, 12, 31)) saturday = dayOf(y, 12, 31);
    return static_cast<int>(static_cast<unsigned>(chr::year_month_day{saturday}.month()));
}

struct Builder {
    const CalendarCase& c;
    QStringList lines;

    bool has(int bit) const { return (c.levels & bit) != 0; }
    // Within a single year the names are unique as they are; across several years Q1 would repeat,
    // so the year is added.
    bool suffixes() const { return has(1) && c.lastYear > c.firstYear; }
    int startMonth() const { return c.fiscalMonth ? c.fiscalMonth : 1; }

    // The number after # is the member's order: years, quarters and months count from 0, weeks and
    // days from 1.
    void add(const QString& path, int order) { lines << path + QLatin1Char('#') + QString::number(order); }
    static QString join(const QString& above, const QString& name) {
        return above.isEmpty() ? name : above + QLatin1Char('/') + name;
    }
    QString monthText(int m) const {
        const QString full = QString::fromLatin1(kMonths[m - 1]);
        return c.monthFormat == 0 ? QString::number(m) : c.monthFormat == 1 ? full.left(3) : full;
    }
    QString weekdayText(int weekday) const {
        const QString full = QString::fromLatin1(kWeekdays[weekday - 1]);
        return c.dayFormat == 2 ? full : full.left(3);
    }
    QString weekPrefix() const { return c.monthFormat == 0 ? "W" : c.monthFormat == 1 ? "Wk " : "Week "; }
    QString quarterPrefix() const { return c.monthFormat == 0 ? "Q" : c.monthFormat == 1 ? "Qtr " : "Quarter "; }
    QString suffix(int year) const { return suffixes() ? QLatin1Char('_') + QString::number(year) : QString(); }

    void year(int y, int index) {
        QString above;
        if (has(1)) {
            above = QString::number(y);
            add(above, index);
        }
        // The highest chosen level below the year takes over and looks after the levels under it,
        // so at most one branch runs.
        if (has(2)) {
            for (int q = 1; q <= 4; ++q) quarter(above, y, q);
        } else if (has(4)) {
            for (int i = 0; i < 12; ++i) month(above, y, i);
        } else if (has(8)) {
            for (int w = 1; w <= 52; ++w) week(above, w, above.isEmpty() ? QString() : suffix(y));
        } else if (has(16)) {
            yearDays(above, y);
        }
    }
    void quarter(const QString& above, int y, int q) {
        // A quarter is named with the year in force when it is made: a fiscal year's months switch
        // it to the next year at January, so a quarter after that carries the next year.
        const int januaryIndex = 13 - startMonth();
        // With a July start January has index 6: quarter 3 begins at that index and is made before
        // January, so it keeps y, while quarter 4 (index 9) gets y + 1.
        const bool switched = has(4) && startMonth() > 1 && januaryIndex < 3 * (q - 1);
        const QString name = quarterPrefix() + QString::number(q) + (above.isEmpty() ? QString() : suffix(switched ? y + 1 : y));
        const QString path = join(above, name);
        add(path, q - 1);
        if (has(4)) {
            for (int i = 3 * (q - 1); i < 3 * q; ++i) month(path, y, i);
        } else if (has(8)) {
            if (c.fiscalMonth) throw std::logic_error("fiscal weeks are not worked out here");
            for (int w = 1; w <= 52; ++w)
                if ((ownerMonth(y, w) - 1) / 3 + 1 == q) week(path, w, suffix(y));
        }
    }
    void month(const QString& above, int y, int index) {
        // For an April start and index 9, (3 + 9) % 12 + 1 gives January, and 12 >= 12 puts it in
        // year y + 1.
        const int m = (startMonth() - 1 + index) % 12 + 1;
        const int calendarYear = startMonth() - 1 + index >= 12 ? y + 1 : y;
        const QString name = monthText(m) + (above.isEmpty() ? QString() : suffix(calendarYear));
        const QString path = join(above, name);
        add(path, index);
        if (has(8)) {
            if (c.fiscalMonth) throw std::logic_error("fiscal weeks are not worked out here");
            for (int w = 1; w <= 52; ++w)
                if (ownerMonth(y, w) == m) week(path, w, suffix(calendarYear));
        } else if (has(16)) {
            // calendarYear matters for February: in a fiscal year starting in April 2003 it lies
            // in 2004 and has 29 days.
            for (int d = 1; d <= daysIn(calendarYear, m); ++d) add(join(path, name + QLatin1Char('_') + QString::number(d)), d);
        }
    }
    // Week w with the year suffix in force (empty without a parent or a multi-year run).
    void week(const QString& above, int w, const QString& yearSuffix) {
        const QString name = weekPrefix() + QString::number(w) + yearSuffix;
        const QString path = join(above, name);
        add(path, w);
        if (has(16))
            for (int d = 1; d <= 7; ++d) add(join(path, weekdayText(d) + QLatin1Char('_') + name), d);
    }
    void yearDays(const QString& above, int y) {
        // A Gregorian year from 1 January, a fiscal year from its start, each up to the next one.
        const int startDay = c.fiscalMonth ? c.fiscalDay : 1;
        const chr::sys_days from = dayOf(y, startMonth(), startDay);
        const chr::sys_days to = dayOf(y + 1, startMonth(), startDay);
        int position = 0;
        for (chr::sys_days d = from; d < to; d += chr::days{1}) {
            const chr::year_month_day ymd{d};
            const int weekday = static_cast<int>(chr::weekday{d}.c_encoding()) + 1;
            const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
            // Unlike monthText, format 0 gives the short month name here, not a number.
            const QString monthPart = c.monthFormat == 2 ? QString::fromLatin1(kMonths[m - 1]) : QString::fromLatin1(kMonths[m - 1]).left(3);
            const QString text = weekdayText(weekday) + QLatin1Char(' ') + QString::number(static_cast<unsigned>(ymd.day())) +
                                 QLatin1Char(' ') + monthPart;
            // above is the year's name here, so the year is part of the day's name even in a
            // single-year run, as in "Mon 1 Jan_2001" with order 1.
            add(join(above, text + QLatin1Char('_') + above), ++position);
        }
    }
};

}  // namespace

QStringList expectedTree(const CalendarCase& c) {
    Builder b{c, {}};
    if (c.levels & 1) {
        for (int y = c.firstYear; y <= c.lastYear; ++y) b.year(y, y - c.firstYear);
    } else {
        // Without the Year level a single tree is made, from the first year; lastYear has no
        // effect.
        b.year(c.firstYear, 0);
    }
    return b.lines;
}

int weekdayOf(int year, int month, int day) {
    return static_cast<int>(chr::weekday{dayOf(year, month, day)}.c_encoding()) + 1;
}

int calendarWeek(int year, int month, int day) {
    const int dayOfYear = static_cast<int>((dayOf(year, month, day) - dayOf(year, 1, 1)).count()) + 1;
    // Adds the days of week 1 that lie before 1 January. In 2001 that is one: 6 January gives (5 +
    // 1) / 7 + 1 = 1, and Sunday 7 January gives (6 + 1) / 7 + 1 = 2.
    return (dayOfYear - 1 + weekdayOf(year, 1, 1) - 1) / 7 + 1;
}

}  // namespace vt::calendar::test
