#include "runtime/locale.h"

#include <QLocale>

namespace vt {

namespace {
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
    if (dec.size() == 1) l.decimalSeparator = dec.at(0);
    if (grp.size() == 1) l.thousandsSeparator = grp.at(0);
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
void setCurrentLocale(const RtLocale& locale) { slot() = locale; }

}  // namespace vt
