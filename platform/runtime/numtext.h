#pragma once
// The old runtime's rules for numbers and text: what reads as a number, conversions with
// halves-to-even rounding, the locale and invariant number texts, trimming and comparison.

#include <QString>
#include <cstdint>
#include <optional>

namespace vt {

// "Reads as a number": blanks around, optional sign, digits with the locale's thousands
// separators, one decimal separator, optional exponent (E or D), "&H" / "&O" prefixes.
bool isNumericText(const QString& text);

// Parses by the same rules; nullopt when the text does not read as a number.
std::optional<double> parseNumber(const QString& text);

// Text to number; error 13 when it does not read as one.
double textToDouble(const QString& text);

// Nearest whole number, halves to the even neighbour; error 6 beyond 32 bits.
int32_t roundToInt32(double value);
// Same, to 16 bits (error 6 beyond).
int16_t roundToInt16(double value);
// Round to d decimals, halves to even. The value is taken as it prints (15 significant digits), so
// 2.675 is a half: roundHalfEven(2.675, 2) gives 2.68, roundHalfEven(2.665, 2) gives 2.66.
double roundHalfEven(double value, int decimals);
// Round to d decimals, halves away from zero (Format's rounding): 2.665 gives 2.67, -0.5 gives -1.
double roundHalfAway(double value, int decimals);

// Int(): the largest whole number not above the value.
double vbInt(double value);
// Mod with the sign of the dividend; error 11 for a zero divisor. Operands are rounded to whole
// numbers first, as the old runtime does.
int32_t vbMod(double dividend, double divisor);
// Integer division (\); error 11 for zero.
int32_t vbIntDiv(double dividend, double divisor);

// Text to Boolean: "True"/"False" in any case, numeric text true unless 0; otherwise error 13.
bool textToBool(const QString& text);
QString boolToText(bool value);

// Locale form: the locale's decimal separator, up to 15 significant digits, leading "0" before the point.
QString numberToText(double value);
// Invariant form: "." decimal point, no grouping, ".5" for magnitudes below 1, exponent form
// "1E+16" / "1E-05" beyond 1E+15 or below 1E-4.
QString numberToInvariantText(double value);
// Invariant form with a leading blank for a non-negative number (" 12").
QString numberToSignedText(double value);

// Upper-case hexadecimal without prefix; a negative 16-bit value gives its four-digit two's complement.
QString hexText(int32_t value, bool asInt16 = false);

// Trim removes spaces (32) only.
QString trimSpaces(const QString& text);
QString ltrimSpaces(const QString& text);
QString rtrimSpaces(const QString& text);

// Comparison without regard to case (full case folding).
bool equalsNoCase(const QString& a, const QString& b);
QString foldCase(const QString& text);

}  // namespace vt
