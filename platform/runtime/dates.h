#pragma once
// Dates as the old platform keeps them (DateValue: days since 30 December 1899) and the date
// functions the system uses.

#include "runtime/variant.h"

#include <QDateTime>
#include <optional>

namespace vt {

// DateSerial with the old normalisation: day 0 is the last day of the previous month, days past
// the month's end run on, month 13 is January of the next year, month 0 December of the last.
DateValue dateSerial(int year, int month, int day);
DateValue timeSerial(int hour, int minute, int second);

DateValue fromQDateTime(const QDateTime& dt);
QDateTime toQDateTime(DateValue d);

int yearOf(DateValue d);
int monthOf(DateValue d);
int dayOf(DateValue d);
int weekdayOf(DateValue d);  // Sunday = 1
int hourOf(DateValue d);
int minuteOf(DateValue d);
int secondOf(DateValue d);

// "General date": the short date, a blank and the long time; the date alone at exactly midnight.
QString formatGeneralDate(DateValue d);

// Reads a date written in the short date form, optionally followed by a time; nullopt otherwise.
std::optional<DateValue> parseDateText(const QString& text);

}  // namespace vt
