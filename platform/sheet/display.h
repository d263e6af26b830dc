#pragma once
// What a typed text becomes in a cell, and how a cell's value is shown through its number format
// and its column's width (widths count characters of the standard font).

#include "runtime/variant.h"

#include <QString>
#include <optional>

namespace vt::sheet {

// A text entered in a cell, as a person types it or code assigns it.
struct TypedEntry {
    enum Kind { Clear, Constant, Formula } kind = Clear;
    Variant value;        // the constant (number, text, Boolean or error value)
    QString formulaText;  // the formula without its "="
    bool prefix = false;  // text kept as text by a leading apostrophe
    bool percent = false; // a number typed with "%"
};
// textFormat: the cell is formatted "@", so everything but a formula stays text.
// dates: a date in the short date form of the locale or as yyyy-mm-dd, with or without a time,
// becomes a date (what a person types; code that writes such a text keeps it as text).
TypedEntry parseTypedEntry(const QString& text, bool textFormat = false, bool dates = false);

// A number typed in the user's locale ("1,234.5", "-3", "1E3", "12%"); nothing when it is not one.
std::optional<double> parseLocaleNumber(const QString& text, bool* percent = nullptr);

// "#REF!" and the other error texts, and back.
QString errorText(int code);
std::optional<int> errorCodeFromText(const QString& text);

// A number in the General format in at most maxLength characters (fewer decimals, then the
// scientific form); an empty text when it cannot fit.
QString generalNumberText(double value, int maxLength = 11);
// A number as a formula writes it: invariant, no grouping, "1E+16" beyond 15 digits.
QString formulaNumberText(double value);

// A number format that shows dates or times ("dd/mm/yyyy", "m/d/yyyy h:mm", "[h]:mm:ss"): one with
// day, month, year, hour or second codes outside quoted text, escaped characters and bracketed
// colours or locales.
bool isDateFormat(const QString& numberFormat);

// The text a cell shows: the value through the format; a number wider than the column shows "#"
// repeated. Formats: General, "0", "0.0…", "#,##0", "#,##0.0…", "0%", "0.0…%", "@", the scientific
// forms ("0.00E+00", "##0.0E+0") and date formats; others show as General. A date shows by a date
// format, or in General as the short date (and the time when it has one).
QString displayText(const Variant& value, const QString& numberFormat, double columnWidth);
// The same without a width limit (what AutoFit measures).
QString displayTextUnlimited(const Variant& value, const QString& numberFormat);

}  // namespace vt::sheet
