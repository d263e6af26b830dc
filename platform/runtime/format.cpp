/*
 * Turns a value into text by a pattern, using the names, separators and default patterns of the
 * current locale. The entry point looks at the kind of the variant and at the pattern: a pattern
 * with a digit place outside quotes is a number pattern, another one is read as a date pattern. On
 * the date side the pattern is cut into tokens, ambiguous "m" runs are settled from their
 * neighbours, and the tokens are written in order. On the number side the pattern is split into
 * leading text, digit places and trailing text, and the rounded value is fitted into the places.
 * No state is kept between calls.
 */
#include "runtime/format.h"

#include "runtime/dates.h"
#include "runtime/locale.h"
#include "runtime/numtext.h"

#include <cmath>
#include <vector>

namespace vt {

namespace {

bool isNamed(const QString& pattern, const char* name) { return pattern.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

// True when the pattern has a digit place ("0" or "#") outside quotes and escapes.
bool isNumberPattern(const QString& pattern) {
    // A quoted or escaped digit does not count: "\0 d" skips the "0" after the backslash, finds no
    // digit place and so is read as a date pattern.
    bool quoted = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('"')) quoted = !quoted;
        else if (quoted) continue;
        else if (c == QLatin1Char('\\')) ++i;
        else if (c == QLatin1Char('0') || c == QLatin1Char('#')) return true;
    }
    return false;
}

// ---- dates ----

struct DateToken {
    // MonthOrMinute exists while tokenizing; the last pass of tokenizeDate turns it into Month or
    // Minute.
    enum Kind { Literal, Day, Month, MonthOrMinute, Year, Hour, Minute, Second, AmPm, Weekday, Quarter, LongTime, ShortDate } kind;
    // Length of the letter run, which picks the form: 1 plain, 2 padded, 3 abbreviated, 4 the full
    // name for days and months.
    int count = 1;
    QString text;  // literal text, or the AM/PM token as written
};

// Cuts the pattern into runs of one letter, whatever its case: "dd/mm" gives Day with count 2, the
// literal "/", and a two-letter "m" run. Runs without a meaning are kept as literal text.
std::vector<DateToken> tokenizeDate(const QString& pattern) {
    std::vector<DateToken> out;
    // Adjoining pieces of literal text are joined into one token.
    auto literal = [&](const QString& t) {
        if (!out.empty() && out.back().kind == DateToken::Literal) out.back().text += t;
        else out.push_back({DateToken::Literal, 1, t});
    };
    for (int i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"')) {
            const int end = pattern.indexOf(QLatin1Char('"'), i + 1);
            // A quote that is not closed takes the rest of the pattern as literal text.
            literal(pattern.mid(i + 1, (end < 0 ? pattern.size() : end) - i - 1));
            i = end < 0 ? pattern.size() : end + 1;
            continue;
        }
        if (c == QLatin1Char('\\')) {
            // A backslash at the very end adds nothing; the step of two then ends the loop.
            if (i + 1 < pattern.size()) literal(pattern.mid(i + 1, 1));
            i += 2;
            continue;
        }
        // Tested before the letter runs, because the "M" in the marker would otherwise be taken
        // for a month or minute.
        if (pattern.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            out.push_back({DateToken::AmPm, 1, pattern.mid(i, 5)});
            i += 5;
            continue;
        }
        if (pattern.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
            out.push_back({DateToken::AmPm, 1, pattern.mid(i, 3)});
            i += 3;
            continue;
        }
        int n = 1;
        while (i + n < pattern.size() && pattern[i + n].toLower() == lc) ++n;
        DateToken::Kind kind = DateToken::Literal;
        // Five "d" stand for the locale's whole short date; other lengths are forms of the day.
        if (lc == QLatin1Char('d')) kind = n == 5 ? DateToken::ShortDate : DateToken::Day;
        else if (lc == QLatin1Char('m')) kind = n >= 3 ? DateToken::Month : DateToken::MonthOrMinute;
        else if (lc == QLatin1Char('y')) kind = DateToken::Year;
        else if (lc == QLatin1Char('h')) kind = DateToken::Hour;
        else if (lc == QLatin1Char('n')) kind = DateToken::Minute;
        else if (lc == QLatin1Char('s')) kind = DateToken::Second;
        else if (lc == QLatin1Char('w') && n == 1) kind = DateToken::Weekday;
        else if (lc == QLatin1Char('q') && n == 1) kind = DateToken::Quarter;
        else if (lc == QLatin1Char('t') && n == 5) kind = DateToken::LongTime;
        if (kind == DateToken::Literal) literal(pattern.mid(i, n));
        else out.push_back({kind, n, QString()});
        i += n;
    }
    // "m" and "mm" are minutes right after an hour or right before a second.
    for (size_t k = 0; k < out.size(); ++k) {
        if (out[k].kind != DateToken::MonthOrMinute) continue;
        // Finds the nearest token that is not literal text in the given direction, so separators
        // such as ":" do not hide an hour or second. Literal means that there is none.
        auto neighbour = [&](int step) -> DateToken::Kind {
            for (int j = static_cast<int>(k) + step; j >= 0 && j < static_cast<int>(out.size()); j += step)
                if (out[j].kind != DateToken::Literal) return out[j].kind;
            return DateToken::Literal;
        };
        // In "d/m h:m" the first "m" lies between a day and an hour and becomes the month, while
        // the second follows the hour and becomes minutes. In "m:s" the second after it decides.
        out[k].kind = (neighbour(-1) == DateToken::Hour || neighbour(1) == DateToken::Second) ? DateToken::Minute
                                                                                              : DateToken::Month;
    }
    return out;
}

// Pads to two digits; longer numbers are not cut.
QString two(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

// Writes the tokens of a date pattern for one value. The short date and long time tokens call this
// method again with the locale's own pattern, so those locale patterns must not contain a token
// that leads back to themselves, or the recursion would not end.
QString applyDate(const QString& pattern, DateValue value) {
    const RtLocale& loc = currentLocale();
    const std::vector<DateToken> tokens = tokenizeDate(pattern);
    // Settled before writing starts, because the AM/PM marker usually comes after the hour that it
    // changes.
    bool twelveHour = false;
    for (const DateToken& t : tokens) twelveHour = twelveHour || t.kind == DateToken::AmPm;

    const int year = yearOf(value), month = monthOf(value), day = dayOf(value), weekday = weekdayOf(value);
    const int hour = hourOf(value), minute = minuteOf(value), second = secondOf(value);
    QString out;
    for (const DateToken& t : tokens) {
        switch (t.kind) {
        case DateToken::Literal: out += t.text; break;
        case DateToken::Day:
            // Weekdays and months count from 1 and the name lists from 0, hence the "- 1" in the
            // lookups.
            if (t.count == 1) out += QString::number(day);
            else if (t.count == 2) out += two(day);
            else if (t.count == 3) out += loc.dayAbbrevs.value(weekday - 1);
            else out += loc.dayNames.value(weekday - 1);
            break;
        case DateToken::ShortDate: out += applyDate(loc.shortDatePattern, value); break;
        case DateToken::LongTime: out += applyDate(loc.longTimePattern, value); break;
        case DateToken::Month:
            if (t.count == 1) out += QString::number(month);
            else if (t.count == 2) out += two(month);
            else if (t.count == 3) out += loc.monthAbbrevs.value(month - 1);
            else out += loc.monthNames.value(month - 1);
            break;
        case DateToken::MonthOrMinute:
        case DateToken::Minute: out += t.count >= 2 ? two(minute) : QString::number(minute); break;
        case DateToken::Year:
            // A single "y" is the day of the year: 1 March 2023 gives 31 + 28 + 1 = 60.
            if (t.count == 1) out += QString::number(QDate(year, month, day).dayOfYear());
            else if (t.count == 2) out += two(year % 100);
            else out += QString::number(year).rightJustified(4, QLatin1Char('0'));
            break;
        case DateToken::Hour: {
            int h = hour;
            // Midnight and noon both show as 12; hour 13 gives 1.
            if (twelveHour) h = h % 12 == 0 ? 12 : h % 12;
            out += t.count >= 2 ? two(h) : QString::number(h);
            break;
        }
        case DateToken::Second: out += t.count >= 2 ? two(second) : QString::number(second); break;
        case DateToken::AmPm: {
            const bool pm = hour >= 12;
            // The first letter of the marker as written sets the case of the result: "am/pm" gives
            // "pm".
            const bool lower = t.text[0].isLower();
            QString mark = t.text.size() == 3 ? QString(pm ? QLatin1Char('P') : QLatin1Char('A'))
                                              : QString(pm ? QStringLiteral("PM") : QStringLiteral("AM"));
            out += lower ? mark.toLower() : mark;
            break;
        }
        case DateToken::Weekday: out += QString::number(weekday); break;
        // August: (8 - 1) / 3 is 2 in whole numbers, plus 1 gives quarter 3.
        case DateToken::Quarter: out += QString::number((month - 1) / 3 + 1); break;
        }
    }
    return out;
}

// ---- numbers ----

QString groupThousands(const QString& digits, QChar separator) {
    // A separator goes in where the number of digits still to come is a multiple of three:
    // "1234567" gets one before "2" (six left) and one before "5" (three left).
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

// Needs a pattern with a digit place, which formatNumber checks first; without one there would be
// no range to cut out. Example: 1234.5 by "#,##0.00" has one required whole digit, two required
// decimals and grouping, giving "1", "234" and "50" joined by the locale's separators.
QString applyNumber(const QString& pattern, double value) {
    const RtLocale& loc = currentLocale();
    // Split the pattern into the text before the first digit place, the digit places, and the rest.
    int first = -1, last = -1;
    bool quoted = false, percent = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('"')) quoted = !quoted;
        else if (quoted) continue;
        else if (c == QLatin1Char('\\')) ++i;
        else if (c == QLatin1Char('%')) percent = true;
        else if (c == QLatin1Char('0') || c == QLatin1Char('#') || ((c == QLatin1Char('.') || c == QLatin1Char(',')) && first >= 0)) {
            if (first < 0) first = i;
            last = i;
        } else if (c == QLatin1Char('.') && first < 0) {
            // A point ahead of the digit places starts the number itself, so ".00" has an empty
            // whole part and 0.5 gives ".50".
            first = last = i;
        }
    }
    // Removes quotes and escapes from the text around the number. A "%" is copied like other text,
    // which is how the sign reaches the output.
    auto literalText = [](const QString& part) {
        QString out;
        for (int i = 0; i < part.size(); ++i) {
            const QChar c = part[i];
            if (c == QLatin1Char('"')) {
                const int end = part.indexOf(QLatin1Char('"'), i + 1);
                out += part.mid(i + 1, (end < 0 ? part.size() : end) - i - 1);
                // Stops on the closing quote; the loop's own step moves past it.
                i = end < 0 ? part.size() : end;
            } else if (c == QLatin1Char('\\')) {
                if (i + 1 < part.size()) out += part[++i];
            } else {
                out += c;
            }
        }
        return out;
    };
    const QString places = pattern.mid(first, last - first + 1);
    const int point = places.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? places : places.left(point);
    const QString fraction = point < 0 ? QString() : places.mid(point + 1);
    const int minWhole = static_cast<int>(whole.count(QLatin1Char('0')));
    const bool grouping = whole.contains(QLatin1Char(','));
    const int minDecimals = static_cast<int>(fraction.count(QLatin1Char('0')));
    const int maxDecimals = minDecimals + static_cast<int>(fraction.count(QLatin1Char('#')));

    // 0.25 by "0%" becomes 25 here, and the sign follows from the trailing text.
    if (percent) value *= 100.0;
    // Rounded before conversion to text, so that halves follow this rule and not that of
    // QString::number.
    const double rounded = roundHalfAway(value, maxDecimals);
    QString digits = QString::number(std::fabs(rounded), 'f', maxDecimals);
    // QString::number writes "." whatever the locale, so the split looks for that; the locale's
    // separator is put in later.
    QString intPart = point >= 0 || maxDecimals > 0 ? digits.section(QLatin1Char('.'), 0, 0) : digits;
    // Decimals beyond the required ones lose their trailing zeros: 1.5 by "0.0##" is first "500",
    // then "5".
    QString fracPart = maxDecimals > 0 ? digits.section(QLatin1Char('.'), 1, 1) : QString();
    while (fracPart.size() > minDecimals && fracPart.endsWith(QLatin1Char('0'))) fracPart.chop(1);
    // Without a required whole digit a zero is left out: 0.5 by "#.00" gives ".50".
    if (intPart == QLatin1String("0") && minWhole == 0) intPart.clear();
    // Padding comes before grouping so that added zeros are grouped too: 5 by "0,000" becomes
    // "0005", then 0 and 005 with a separator between.
    intPart = intPart.rightJustified(minWhole, QLatin1Char('0'));
    if (grouping) intPart = groupThousands(intPart, loc.thousandsSeparator);

    QString number = intPart;
    // A point in the pattern is shown even when no decimals are left: 3 by "#.#" ends in the
    // separator.
    if (point >= 0) number += loc.decimalSeparator + fracPart;
    // The sign comes from the rounded value, so -0.001 by "0.00" shows no minus.
    const bool negative = rounded < 0.0;
    // The minus goes ahead of the leading text: -5 by "$0" gives "-$5".
    return (negative ? QStringLiteral("-") : QString()) + literalText(pattern.left(first)) + number +
           literalText(pattern.mid(last + 1));
}

}  // namespace

QString formatDate(DateValue value, const QString& pattern) {
    const RtLocale& loc = currentLocale();
    if (pattern.isEmpty() || isNamed(pattern, "General Date")) {
        // The general form leaves out the part that is zero. The time is tested first, so a serial
        // of exactly 0 still gives a date and not an empty text.
        const bool hasTime = hourOf(value) != 0 || minuteOf(value) != 0 || secondOf(value) != 0;
        const bool hasDate = std::trunc(value.serial) != 0.0;
        if (!hasTime) return applyDate(loc.shortDatePattern, value);
        if (!hasDate) return applyDate(loc.longTimePattern, value);
        return applyDate(loc.shortDatePattern, value) + QLatin1Char(' ') + applyDate(loc.longTimePattern, value);
    }
    if (isNamed(pattern, "Short Date")) return applyDate(loc.shortDatePattern, value);
    if (isNamed(pattern, "Long Time")) return applyDate(loc.longTimePattern, value);
    return applyDate(pattern, value);
}

QString formatNumber(double value, const QString& pattern) {
    // Tested before the digit places, because the name holds none and would otherwise be read as a
    // date pattern.
    if (pattern.isEmpty() || isNamed(pattern, "General Number")) return numberToText(value);
    // The number is taken as a date serial when the pattern has no digit place.
    if (!isNumberPattern(pattern)) return applyDate(pattern, DateValue{value});
    return applyNumber(pattern, value);
}

QString format(const Variant& value, const QString& pattern) {
    // Empty and null give an empty text whatever the pattern.
    if (value.isEmpty() || value.isNull()) return QString();
    const bool datePattern = !pattern.isEmpty() && !isNamed(pattern, "General Number") && !isNumberPattern(pattern);
    // A date with a number pattern shows its serial as a number.
    if (value.isDate()) return datePattern || pattern.isEmpty() ? formatDate(value.toDate(), pattern)
                                                               : formatNumber(value.toDate().serial, pattern);
    if (value.isString()) {
        const QString text = value.toString();
        if (pattern.isEmpty()) return text;
        // Text that reads as a number is tried before text that reads as a date, so with a date
        // pattern such text counts as a serial.
        if (auto number = parseNumber(text)) return datePattern ? formatDate(DateValue{*number}, pattern)
                                                                 : formatNumber(*number, pattern);
        if (datePattern)
            if (auto date = parseDateText(text)) return formatDate(*date, pattern);
        return text;
    }
    // Without a pattern a Boolean gives its own text; with one it goes on below as a number.
    if (value.isBool() && pattern.isEmpty()) return value.toString();
    if (value.isNumber() || value.isBool()) {
        const double number = value.toDouble();
        return datePattern ? formatDate(DateValue{number}, pattern) : formatNumber(number, pattern);
    }
    return value.toString();
}

}  // namespace vt
