#pragma once
// The user's number and date conventions. The program takes them from the system; tests pin the
// fixed English locale ("." decimal, "," thousands, dd/mm/yyyy, 24-hour hh:mm:ss).

#include <QString>
#include <QStringList>

namespace vt {

struct RtLocale {
    QChar decimalSeparator = QLatin1Char('.');
    QChar thousandsSeparator = QLatin1Char(',');
    QString shortDatePattern = QStringLiteral("dd/mm/yyyy");  // d, m, y letters as in Format
    QString longTimePattern = QStringLiteral("hh:mm:ss");
    QStringList dayNames;       // Sunday first
    QStringList dayAbbrevs;     // "Sun" ...
    QStringList monthNames;     // January first
    QStringList monthAbbrevs;   // "Jan" ...

    static RtLocale fixedEnglish();
    static RtLocale fromSystem();
};

const RtLocale& currentLocale();
void setCurrentLocale(const RtLocale& locale);

}  // namespace vt
