/*
 * Reads numbers from text, rounds them and prints them. parseNumber does all the reading: it
 * rewrites locale text into C-locale form and answers nullopt on bad input, which textToDouble and
 * textToBool turn into an error. Decimal rounding and printing both start from toDecimal15, so a
 * value rounds according to the 15 digits it shows rather than its exact binary value. The current
 * locale matters in parseNumber and numberToText; the invariant texts do not depend on it.
 */
#include "runtime/numtext.h"

#include "runtime/error.h"
#include "runtime/locale.h"

#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <limits>

namespace vt {

namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

std::optional<double> parseRadix(const QString& digits, int radix) {
    if (digits.isEmpty()) return std::nullopt;
    uint64_t v = 0;
    for (QChar c : digits) {
        int d = -1;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d = c.unicode() - '0';
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('f')) d = c.unicode() - 'a' + 10;
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('F')) d = c.unicode() - 'A' + 10;
        if (d < 0 || d >= radix) return std::nullopt;
        v = v * radix + d;
        // Checking after each digit keeps v within 32 bits before the next multiplication, so the
        // 64-bit sum cannot wrap on long input.
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    // Up to 16 bits the value is a signed 16-bit integer, above that a signed 32-bit one.
    if (v <= 0xFFFF && ((radix == 16 && digits.size() <= 4) || (radix == 8 && v <= 0xFFFF)))
        return static_cast<double>(static_cast<int16_t>(v));
    // Hexadecimal text of five or more digits comes here even for a small value: "&HFFFF" gives
    // -1, but "&H0FFFF" gives 65535. "&HFFFFFFFF" gives -1.
    return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(v)));
}

}  // namespace

std::optional<double> parseNumber(const QString& text) {
    const RtLocale& loc = currentLocale();
    qsizetype i = 0, n = text.size();
    while (i < n && isBlank(text[i])) ++i;
    while (n > i && isBlank(text[n - 1])) --n;
    // Past this test the view holds at least one character, which the read of s[pos] below relies
    // on.
    if (i >= n) return std::nullopt;
    const QStringView s = QStringView(text).mid(i, n - i);

    if (s.size() >= 2 && s[0] == QLatin1Char('&')) {
        const QChar p = s[1].toUpper();
        if (p == QLatin1Char('H')) return parseRadix(s.mid(2).toString(), 16);
        if (p == QLatin1Char('O')) return parseRadix(s.mid(2).toString(), 8);
        // A bare "&" means octal too, so "&17" reads as 15.
        return parseRadix(s.mid(1).toString(), 8);
    }

    // With "," as decimal and "." as thousands separator, "-1.234,5" becomes "-1234.5" here.
    QVarLengthArray<char, 64> normal;  // C-locale form
    qsizetype pos = 0;
    if (s[pos] == QLatin1Char('+') || s[pos] == QLatin1Char('-')) {
        // A plus sign is dropped, because std::from_chars does not accept a leading one.
        if (s[pos] == QLatin1Char('-')) normal.append('-');
        ++pos;
    }
    int intDigits = 0, fracDigits = 0;
    bool seenPoint = false;
    for (; pos < s.size(); ++pos) {
        const QChar c = s[pos];
        // isDigit is also true for digits of other scripts, which would not survive the cast to
        // char, hence the ASCII limit.
        if (c.isDigit() && c.unicode() < 128) {
            normal.append(static_cast<char>(c.unicode()));
            (seenPoint ? fracDigits : intDigits)++;
        } else if (c == loc.decimalSeparator && !seenPoint) {
            seenPoint = true;
            normal.append('.');
        } else if (c == loc.thousandsSeparator && !seenPoint && intDigits > 0) {
            // grouping is accepted wherever it stands in the whole part
        } else {
            // A second decimal separator, or a thousands separator after the first, also stops the
            // loop; the exponent test below then refuses the text.
            break;
        }
    }
    // Digits on one side of the point are enough: ".5" and "5." pass, "." does not.
    if (intDigits + fracDigits == 0) return std::nullopt;
    const bool exponent = pos < s.size();
    if (exponent) {
        const QChar e = s[pos].toUpper();
        if (e != QLatin1Char('E') && e != QLatin1Char('D')) return std::nullopt;
        // D is written as e as well, so "1.5D3" reads as 1500.
        normal.append('e');
        ++pos;
        if (pos < s.size() && (s[pos] == QLatin1Char('+') || s[pos] == QLatin1Char('-')))
            normal.append(static_cast<char>(s[pos++].unicode()));
        int expDigits = 0;
        for (; pos < s.size() && s[pos].isDigit() && s[pos].unicode() < 128; ++pos, ++expDigits)
            normal.append(static_cast<char>(s[pos].unicode()));
        // Refuses an exponent without digits ("1E") and anything left after it ("1E5x").
        if (expDigits == 0 || pos != s.size()) return std::nullopt;
    }
    // Up to 15 digits without an exponent the value can neither overflow nor underflow: read it
    // directly (correctly rounded, as the general reading below).
    if (!exponent && intDigits + fracDigits <= 15) {
        double v = 0;
        const char* end = normal.data() + normal.size();
        const auto [stop, ec] = std::from_chars(normal.data(), end, v);
        if (ec == std::errc() && stop == end) return v;
    }
    bool ok = false;
    const double v = QString::fromLatin1(normal.data(), normal.size()).toDouble(&ok);
    if (!ok && !std::isinf(v)) return std::nullopt;
    // A magnitude beyond the range of a double, such as "1E400", counts as text that is not a
    // number.
    if (std::isinf(v)) return std::nullopt;
    return v;
}

bool isNumericText(const QString& text) { return parseNumber(text).has_value(); }

double textToDouble(const QString& text) {
    auto v = parseNumber(text);
    // The dereference below relies on raiseError not returning.
    if (!v) raiseError(err::TypeMismatch);
    return *v;
}

namespace {

// A number as the old runtime sees it when it rounds or prints: 15 significant decimal digits.
struct Decimal15 {
    bool negative = false;
    QString digits;  // 15 digits, the first not 0 (for a value other than 0)
    int exponent = 0;  // the value is 0.d1d2...d15 x 10^(exponent + 1)
};

Decimal15 toDecimal15(double value) {
    Decimal15 d;
    d.negative = std::signbit(value);
    // Rounding to 15 digits can carry into the exponent, so both are taken from the printed text:
    // 2.675 gives digits "267500000000000" and exponent 0.
    const QString t = QString::number(std::fabs(value), 'e', 14);  // d.dddddddddddddde+XX
    const int e = t.indexOf(QLatin1Char('e'));
    d.digits = t.left(e).remove(QLatin1Char('.'));
    d.exponent = t.mid(e + 1).toInt();
    return d;
}

// Rounds to `decimals` places the decimal form of the value, halves to even or away from zero.
double roundDecimal(double value, int decimals, bool halfEven) {
    if (!std::isfinite(value) || value == 0.0) return value;
    const Decimal15 d = toDecimal15(value);
    // For 2.675 to 2 places keep is 3: kept is "267", the rest is exactly a half, and 267 is odd,
    // so k becomes 268 and the result 2.68. Negative decimals work too: 1250 to -2 places keeps
    // "12" and gives 1200 with halves to even.
    const int keep = d.exponent + 1 + decimals;  // digits that stay
    if (keep >= 15) return value;
    // The value is below a tenth of the last place kept, so it cannot reach a half. With keep
    // equal to 0 it still can: 0.5 to 0 places gives 0 to even and 1 away from zero.
    if (keep < 0) return d.negative ? -0.0 : 0.0;
    const QString kept = d.digits.left(keep);
    const QString rest = d.digits.mid(keep);
    const QString half = QStringLiteral("5").leftJustified(rest.size(), QLatin1Char('0'));
    // Both texts have the same length and hold only digits, so comparing them as text orders them
    // as numbers.
    const int cmp = rest.compare(half);
    qint64 k = kept.isEmpty() ? 0 : kept.toLongLong();
    bool up = cmp > 0;
    if (cmp == 0) up = halfEven ? (k % 2 != 0) : true;
    if (up) ++k;
    // Reading the result from decimal text gives the double nearest to it, without the error that
    // scaling by a power of ten could add.
    const double r = QStringLiteral("%1e%2").arg(k).arg(-decimals).toDouble();
    return d.negative ? -r : r;
}

}  // namespace

double roundHalfEven(double value, int decimals) { return roundDecimal(value, decimals, true); }

double roundHalfAway(double value, int decimals) { return roundDecimal(value, decimals, false); }

int32_t roundToInt32(double value) {
    // NaN must be caught first: both range comparisons are false for it, and the cast would be
    // undefined.
    if (std::isnan(value)) raiseError(err::Overflow);
    // Under the default rounding mode halves go to even: 2.5 gives 2, 3.5 gives 4. The range is
    // tested after rounding, so 2147483647.4 passes and 2147483647.5 overflows.
    const double r = std::nearbyint(value);
    if (r < static_cast<double>(std::numeric_limits<int32_t>::min()) ||
        r > static_cast<double>(std::numeric_limits<int32_t>::max()))
        raiseError(err::Overflow);
    return static_cast<int32_t>(r);
}

int16_t roundToInt16(double value) {
    const int32_t v = roundToInt32(value);
    if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max()) raiseError(err::Overflow);
    return static_cast<int16_t>(v);
}

double vbInt(double value) { return std::floor(value); }

int32_t vbMod(double dividend, double divisor) {
    const int32_t a = roundToInt32(dividend);
    const int32_t b = roundToInt32(divisor);
    // The test comes after rounding, so a divisor of 0.4 counts as zero. 19 and 6.7 become 19 % 7,
    // which is 5.
    if (b == 0) raiseError(err::DivisionByZero);
    return a % b;  // C++ keeps the sign of the dividend, as required
}

int32_t vbIntDiv(double dividend, double divisor) {
    const int32_t a = roundToInt32(dividend);
    const int32_t b = roundToInt32(divisor);
    if (b == 0) raiseError(err::DivisionByZero);
    // The quotient is cut toward zero, so -7 and 2 give -3, whereas vbInt(-3.5) gives -4.
    return a / b;
}

bool textToBool(const QString& text) {
    const QString t = trimSpaces(text);
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    auto v = parseNumber(t);
    if (!v) raiseError(err::TypeMismatch);
    return *v != 0.0;
}

QString boolToText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

namespace {

// Up to 15 significant digits, plain when the magnitude is from 1E-4 up to below 1E+15, else in
// exponent form ("1E+16", "1.5E-05"), as the old runtime prints numbers. "." as separator.
QString fifteenDigits(double value, bool leadingZero) {
    // Negative zero equals 0.0 as well, so it prints as "0" without a sign.
    if (value == 0.0 || !std::isfinite(value)) return value == 0.0 ? QStringLiteral("0") : QString::number(value);
    const Decimal15 d = toDecimal15(value);
    QString digits = d.digits;
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0'))) digits.chop(1);
    const int exp10 = d.exponent;  // of the first digit
    QString out;
    // The exponent is that of the rounded digits, so 999999999999999.9 already prints as "1E+15".
    if (exp10 >= 15 || exp10 < -4) {
        out = digits.left(1);
        if (digits.size() > 1) out += QLatin1Char('.') + digits.mid(1);
        out += QLatin1String(exp10 < 0 ? "E-" : "E+") + QString::number(std::abs(exp10)).rightJustified(2, QLatin1Char('0'));
    } else if (exp10 < 0) {
        // For 0.00123 exp10 is -3, which puts two zeros between the point and "123".
        out = (leadingZero ? QStringLiteral("0.") : QStringLiteral(".")) + QString(-exp10 - 1, QLatin1Char('0')) + digits;
    } else {
        const int whole = exp10 + 1;
        // Fills up the zeros stripped above: 1200 has digits "12" and whole 4. With digits "125"
        // and whole 2 the other branch gives "12.5".
        if (digits.size() <= whole) out = digits + QString(whole - digits.size(), QLatin1Char('0'));
        else out = digits.left(whole) + QLatin1Char('.') + digits.mid(whole);
    }
    return d.negative ? QLatin1Char('-') + out : out;
}

}  // namespace

QString numberToText(double value) {
    QString t = fifteenDigits(value, true);
    const QChar dec = currentLocale().decimalSeparator;
    if (dec != QLatin1Char('.')) t.replace(QLatin1Char('.'), dec);
    return t;
}

QString numberToInvariantText(double value) { return fifteenDigits(value, false); }

QString numberToSignedText(double value) {
    QString t = numberToInvariantText(value);
    // Tests the text rather than the value, so negative zero, printed as "0", also gets the blank.
    if (!t.startsWith(QLatin1Char('-'))) t.prepend(QLatin1Char(' '));
    return t;
}

QString hexText(int32_t value, bool asInt16) {
    // With asInt16, -1 gives "FFFF"; a value below the 16-bit range keeps its 32-bit form, so
    // -40000 gives "FFFF63C0".
    if (asInt16 && value < 0 && value >= -32768)
        return QString::number(static_cast<uint16_t>(value), 16).toUpper();
    return QString::number(static_cast<uint32_t>(value), 16).toUpper();
}

QString trimSpaces(const QString& text) { return rtrimSpaces(ltrimSpaces(text)); }

QString ltrimSpaces(const QString& text) {
    int i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' ')) ++i;
    return text.mid(i);
}

QString rtrimSpaces(const QString& text) {
    int n = text.size();
    while (n > 0 && text[n - 1] == QLatin1Char(' ')) --n;
    return text.left(n);
}

QString foldCase(const QString& text) { return text.toCaseFolded(); }

bool equalsNoCase(const QString& a, const QString& b) {
    // Only equality is decided early; texts of different lengths must still be folded, since full
    // folding can change a length.
    if (a.size() == b.size() && a == b) return true;
    return a.toCaseFolded() == b.toCaseFolded();
}

}  // namespace vt
