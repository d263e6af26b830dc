/*
 * Builds, splits and parses dates held as one double, whose whole part counts days from kEpoch and
 * whose fraction is the time of day. The part readers share dateOf and secondsOfDay, which both
 * truncate toward zero, so the fraction's size means the same on either side of the epoch. Parsing
 * depends on the current locale for the order of day, month and year.
 */
#include "runtime/dates.h"

#include "runtime/format.h"
#include "runtime/locale.h"
#include "runtime/numtext.h"

#include <QRegularExpression>
#include <cmath>

namespace vt {

namespace {
const QDate kEpoch(1899, 12, 30);

// Seconds of the day, rounded to the nearest second (the old platform keeps whole seconds).
int secondsOfDay(DateValue d) {
    const double frac = std::fabs(d.serial - std::trunc(d.serial));
    return static_cast<int>(std::llround(frac * 86400.0)) % 86400;
}

QDate dateOf(DateValue d) { return kEpoch.addDays(static_cast<qint64>(std::trunc(d.serial))); }

}  // namespace

// Month 0 of 2024 leaves m at -1, which becomes 11 with y 2023: December 2023. Day 0 of March 2024
// steps back from 1 March to 29 February.
DateValue dateSerial(int year, int month, int day) {
    // Normalise the month first, then let the day run on from the first of that month.
    int y = year + (month - 1) / 12;
    int m = (month - 1) % 12;
    if (m < 0) {
        m += 12;
        y -= 1;
    }
    const QDate first(y, m + 1, 1);
    const QDate result = first.addDays(day - 1);
    return DateValue{static_cast<double>(kEpoch.daysTo(result))};
}

// Parts are not range-checked: hour 25 gives about 1.0417, one day and one hour. The double
// factors keep large arguments from overflowing int.
DateValue timeSerial(int hour, int minute, int second) {
    return DateValue{(hour * 3600.0 + minute * 60.0 + second) / 86400.0};
}

DateValue fromQDateTime(const QDateTime& dt) {
    const double days = static_cast<double>(kEpoch.daysTo(dt.date()));
    const QTime t = dt.time();
    const double frac = (t.hour() * 3600.0 + t.minute() * 60.0 + t.second() + t.msec() / 1000.0) / 86400.0;
    // Negative serials keep the time as a positive fraction away from zero.
    return DateValue{days >= 0 ? days + frac : days - frac};
}

QDateTime toQDateTime(DateValue d) {
    return QDateTime(dateOf(d), QTime(0, 0).addSecs(secondsOfDay(d)));
}

int yearOf(DateValue d) { return dateOf(d).year(); }
int monthOf(DateValue d) { return dateOf(d).month(); }
int dayOf(DateValue d) { return dateOf(d).day(); }
// Qt counts Monday as 1 and Sunday as 7, so Sunday gives 7 % 7 + 1 = 1 and Saturday 7.
int weekdayOf(DateValue d) { return dateOf(d).dayOfWeek() % 7 + 1; }
int hourOf(DateValue d) { return secondsOfDay(d) / 3600; }
int minuteOf(DateValue d) { return secondsOfDay(d) / 60 % 60; }
int secondOf(DateValue d) { return secondsOfDay(d) % 60; }

QString formatGeneralDate(DateValue d) { return formatDate(d, QString()); }

std::optional<DateValue> parseDateText(const QString& text) {
    const RtLocale& loc = currentLocale();
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{1,4})[/.-](\\d{1,2})[/.-](\\d{1,4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    int a = m.captured(1).toInt(), b = m.captured(2).toInt(), c = m.captured(3).toInt();
    int day, month, year;
    const QString p = loc.shortDatePattern.toLower();
    // A four-digit first number can only be a year, so 2024-03-05 is 5 March whatever the locale's
    // order.
    if (p.startsWith(QLatin1Char('y')) || m.capturedLength(1) == 4) {
        year = a, month = b, day = c;
    } else if (p.startsWith(QLatin1Char('m'))) {
        month = a, day = b, year = c;
    } else {
        day = a, month = b, year = c;
    }
    // Short years fall between 1930 and 2029: 29 becomes 2029, 30 becomes 1930.
    if (year < 100) year += year < 30 ? 2000 : 1900;
    // Unlike dateSerial, an impossible date such as 31 February is refused, not carried into the
    // next month.
    if (!QDate::isValid(year, month, day)) return std::nullopt;
    double serial = static_cast<double>(kEpoch.daysTo(QDate(year, month, day)));
    if (m.capturedLength(4) > 0) {
        // Left-out seconds are an empty capture, which toInt turns into 0.
        const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), s = m.captured(6).toInt();
        if (h > 23 || mi > 59 || s > 59) return std::nullopt;
        serial += (h * 3600.0 + mi * 60.0 + s) / 86400.0;
    }
    return DateValue{serial};
}

}  // namespace vt
