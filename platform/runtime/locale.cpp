/*
 * Builds the date and number conventions from Qt's system locale and holds the single current
 * value that callers read through currentLocale. fromSystem starts from the fixed English values
 * and overlays what the system supplies, passing the date and time patterns through fromQtPattern.
 * The current value is created from the system on first use, unless a caller replaces it.
 */
#include "runtime/locale.h"

#include <QLocale>

namespace vt {

namespace {
// A Qt date or time format in the letters of Format: M month, m minutes (as n), H hour, AP AM/PM.
QString fromQtPattern(const QString& qt) {
    QString out;
    for (int i = 0; i < qt.size(); ++i) {
        const QChar c = qt[i];
        if (c == QLatin1Char('\'')) {
            const int end = qt.indexOf(QLatin1Char('\''), i + 1);
            const QString text = qt.mid(i + 1, (end < 0 ? qt.size() : end) - i - 1);
            if (!text.isEmpty()) out += QLatin1Char('"') + text + QLatin1Char('"');
            // The loop's own ++i then steps past the closing quote; an unclosed quote takes the
            // rest of the text and ends the loop.
            i = end < 0 ? qt.size() : end;
        } else if (c == QLatin1Char('M')) {
            out += QLatin1Char('m');
        } else if (c == QLatin1Char('m')) {
            // The letter m already means month, so minutes need n: "HH:mm:ss" becomes "hh:nn:ss".
            out += QLatin1Char('n');
        } else if (c == QLatin1Char('H')) {
            out += QLatin1Char('h');
        } else if (c == QLatin1Char('A') || c == QLatin1Char('a')) {
            const bool lower = c == QLatin1Char('a');
            // Qt writes the marker as "AP" or "A"; the P is skipped so that "h:mm AP" gives "h:nn
            // AM/PM" without a stray letter.
            if (i + 1 < qt.size() && qt[i + 1].toLower() == QLatin1Char('p')) ++i;
            out += lower ? QStringLiteral("am/pm") : QStringLiteral("AM/PM");
        } else if (c == QLatin1Char('t')) {
            // time zone: not part of the old patterns
            while (!out.isEmpty() && out.back() == QLatin1Char(' ')) out.chop(1);
        } else {
            out += c;
        }
    }
    return out.trimmed();
}

RtLocale& slot() {
    static RtLocale current = RtLocale::fromSystem();
    return current;
}
}  // namespace

RtLocale RtLocale::fixedEnglish() {
    RtLocale l;
    l.dayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    l.dayAbbrevs = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    l.monthNames = {"January", "February", "March",     "April",   "May",      "June",
                    "July",    "August",   "September", "October", "November", "December"};
    l.monthAbbrevs = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return l;
}

RtLocale RtLocale::fromSystem() {
    QLocale sys = QLocale::system();
    if (sys.language() == QLocale::C) return fixedEnglish();
    RtLocale l = fixedEnglish();
    const QString dec = sys.decimalPoint();
    const QString grp = sys.groupSeparator();
    // The field holds one character, so an empty or longer separator leaves the English one in
    // place.
    if (dec.size() == 1) l.decimalSeparator = dec.at(0);
    if (grp.size() == 1) l.thousandsSeparator = grp.at(0);
    l.shortDatePattern = fromQtPattern(sys.dateFormat(QLocale::ShortFormat));
    l.longTimePattern = fromQtPattern(sys.timeFormat(QLocale::LongFormat));
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d;  // Qt counts Monday = 1 .. Sunday = 7
        l.dayNames[d] = sys.dayName(qtDay, QLocale::LongFormat);
        l.dayAbbrevs[d] = sys.dayName(qtDay, QLocale::ShortFormat);
    }
    for (int m = 0; m < 12; ++m) {
        l.monthNames[m] = sys.monthName(m + 1, QLocale::LongFormat);
        l.monthAbbrevs[m] = sys.monthName(m + 1, QLocale::ShortFormat);
    }
    return l;
}

const RtLocale& currentLocale() { return slot(); }
// Assigns into the same object, so references obtained earlier from currentLocale see the new
// values.
void setCurrentLocale(const RtLocale& locale) { slot() = locale; }

}  // namespace vt
