#pragma once
// Format: the old runtime's formatting of numbers and dates by pattern, in the current locale
// (locale.h). Number patterns round halves away from zero (conversions round them to even).
//
//   format(Variant(1234.5), "###0.00")              -> "1234.50"
//   format(Variant(0.0), "#0.00")                   -> "0.00"
//   format(Variant(7), "00")                        -> "07"
//   format(Variant(now()), "ddd mmm d yyyy")        -> "Sat Dec 12 2026"
//   format(Variant(now()), "dddd, mmm d yyyy")      -> "Saturday, Dec 12 2026"
//   format(Variant(now()), "hh:mm:ss")              -> "13:05:09"
//   format(Variant(now()), "General Date")          -> "12/12/2026 13:05:09"
//
// Number patterns: "0" a digit always shown, "#" a digit shown when significant, "." the locale's
// decimal separator, "," between digit places groups thousands; other characters are copied.
// Date patterns: d dd ddd dddd, m mm mmm mmmm (minutes right after h or before s), yy yyyy, h hh,
// n nn, s ss, AM/PM; "/" and ":" are copied; text in double quotes and a character after "\" are
// copied as they stand. Named formats: "General Date", "Long Date", "Short Date", "Long Time",
// "Short Time", "General Number", "Fixed", "Standard".
// A value that is neither a number nor a date (nor text that reads as one) is returned as text.

#include "runtime/variant.h"

#include <QString>

namespace vt {

QString format(const Variant& value, const QString& pattern = QString());

// A number by a number pattern.
QString formatNumber(double value, const QString& pattern);
// A date by a date pattern.
QString formatDate(DateValue value, const QString& pattern);

}  // namespace vt
