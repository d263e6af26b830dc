/*
 * Turns typed text into cell values and cell values into displayed text. parseTypedEntry sorts an
 * entry into formula, number, Boolean, error, date or plain text, trying them in a fixed order. In
 * the other direction displayText and displayTextUnlimited share valueText, which tries date
 * formats, plain digit patterns, scientific patterns and then General. Numbers are built with an
 * invariant "." and "," and localised as the last step, while formula text stays invariant.
 * valueText reports whether the value was numeric, and displayText uses that to choose between
 * text and a row of "#".
 */
#include "sheet/display.h"

#include "runtime/dates.h"
#include "runtime/format.h"
#include "runtime/locale.h"
#include "sheet/constants.h"

#include <QRegularExpression>
#include <cmath>

namespace vt::sheet {

namespace {

struct ErrorName {
    int code;
    const char* text;
};
// Read in both directions, by errorText and errorCodeFromText, so a code and its text stay paired
// in one row.
constexpr ErrorName kErrors[] = {{xlErrNull, "#NULL!"}, {xlErrDiv0, "#DIV/0!"}, {xlErrValue, "#VALUE!"},
                                 {xlErrRef, "#REF!"},   {xlErrName, "#NAME?"},  {xlErrNum, "#NUM!"},
                                 {xlErrNA, "#N/A"}};

// Puts the locale's decimal sign and thousands separator into an invariant number text.
QString localise(const QString& invariant) {
    const RtLocale& loc = currentLocale();
    QString s;
    s.reserve(invariant.size());
    // Each character is mapped once. Two replacements in turn would mix the signs up in a locale
    // that swaps them, where 1,234.5 must become 1.234,5.
    for (QChar ch : invariant) {
        if (ch == QLatin1Char('.')) s += loc.decimalSeparator;
        else if (ch == QLatin1Char(',')) s += loc.thousandsSeparator;
        else s += ch;
    }
    return s;
}

QString fixedText(double v, int decimals, bool grouping) {
    // Halves round away from zero, as the display does (a nudge keeps 2.675 from reading 2.67499...).
    const double p = std::pow(10.0, decimals);
    // Rounding works on the magnitude, so both signs round alike; the minus is put back at the
    // end.
    const double x = std::fabs(v) * p;
    // 1.005 times 100 comes out just below 100.5. The nudge of one part in 1e14 lifts it over, so
    // it rounds to 101 and shows as 1.01.
    const double rounded = std::round(x + x * 1e-14) / p;
    QString s = QString::number(rounded, 'f', decimals);
    if (grouping) {
        qsizetype point = s.indexOf(QLatin1Char('.'));
        if (point < 0) point = s.size();
        // Works leftwards from the point so that earlier insertions don't shift later ones:
        // 1234567 gets commas at 4 and then at 1. Stopping at i > 0 keeps 123 from starting with a
        // comma.
        for (qsizetype i = point - 3; i > 0; i -= 3) s.insert(i, QLatin1Char(','));
    }
    // A value that rounds to zero shows without a sign.
    bool allZero = true;
    for (QChar ch : s)
        if (ch.isDigit() && ch != QLatin1Char('0')) allZero = false;
    // -0.004 with two decimals has become "0.00" here and stays without a minus.
    if (v < 0 && !allZero) s.prepend(QLatin1Char('-'));
    return s;
}

QString stripZeros(QString s) {
    // Without a point the zeros are part of the number: "100" must stay, while "1.500" becomes
    // "1.5" and "2.00" becomes "2".
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    return s;
}

QString scientific(double v, int mantissaDecimals) {
    QString s = QString::number(v, 'E', mantissaDecimals);  // d.ddddE+XX
    // The mantissa is cut off before its zeros are stripped. In 1.5E+10 the last zero belongs to
    // the exponent, which keeps at least two digits.
    const qsizetype e = s.indexOf(QLatin1Char('E'));
    QString mant = stripZeros(s.left(e));
    QString exp = s.mid(e + 1);
    const QChar sign = exp[0];
    exp = exp.mid(1);
    while (exp.size() > 2 && exp.startsWith(QLatin1Char('0'))) exp.remove(0, 1);
    if (exp.size() < 2) exp.prepend(QLatin1Char('0'));
    return mant + QLatin1Char('E') + sign + exp;
}

}  // namespace

QString errorText(int code) {
    for (const auto& e : kErrors)
        if (e.code == code) return QString::fromLatin1(e.text);
    // A code outside the table still shows as an error.
    return QStringLiteral("#VALUE!");
}

std::optional<int> errorCodeFromText(const QString& text) {
    for (const auto& e : kErrors)
        if (text.compare(QLatin1String(e.text), Qt::CaseInsensitive) == 0) return e.code;
    return std::nullopt;
}

std::optional<double> parseLocaleNumber(const QString& raw, bool* percent) {
    const RtLocale& loc = currentLocale();
    QString t = raw.trimmed();
    bool pct = false;
    if (t.endsWith(QLatin1Char('%'))) {
        pct = true;
        t.chop(1);
        t = t.trimmed();
    }
    // Catches blank text and a lone "%", and must come before t[0] is read.
    if (t.isEmpty()) return std::nullopt;
    QString inv;
    qsizetype i = 0;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
        if (t[0] == QLatin1Char('-')) inv += QLatin1Char('-');
        ++i;
    }
    // Integer part, with optional groups of three digits.
    int digits = 0, groupDigits = -1;
    bool grouped = false;
    // groupDigits is -1 until the first separator, then counts the digits since the latest one.
    for (; i < t.size(); ++i) {
        const QChar ch = t[i];
        // isDigit also accepts digits of other scripts, so the range check keeps the invariant
        // text to ASCII.
        if (ch.isDigit() && ch.unicode() < 128) {
            inv += ch;
            ++digits;
            if (groupDigits >= 0) ++groupDigits;
        } else if (ch == loc.thousandsSeparator && digits > 0) {
            if (groupDigits >= 0 && groupDigits != 3) return std::nullopt;
            // The first group may hold one to three digits: "1234,567" is refused here, and "1,23"
            // by the check after the loop.
            if (!grouped && digits > 3) return std::nullopt;
            grouped = true;
            groupDigits = 0;
        } else {
            break;
        }
    }
    if (grouped && groupDigits != 3) return std::nullopt;
    int fraction = 0;
    if (i < t.size() && t[i] == loc.decimalSeparator) {
        inv += QLatin1Char('.');
        for (++i; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
            inv += t[i];
            ++fraction;
        }
    }
    // Digits on one side of the decimal sign are enough, so "5." and ".5" pass and "." alone
    // doesn't.
    if (digits == 0 && fraction == 0) return std::nullopt;
    if (i < t.size() && (t[i] == QLatin1Char('E') || t[i] == QLatin1Char('e'))) {
        inv += QLatin1Char('e');
        ++i;
        if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) inv += t[i++];
        int expDigits = 0;
        for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++expDigits) inv += t[i];
        if (expDigits == 0) return std::nullopt;
    }
    // Anything left over, as in "12 kg", means the text isn't a number.
    if (i != t.size()) return std::nullopt;
    bool ok = false;
    double v = inv.toDouble(&ok);
    // A number too large for a double, such as 1E999, is refused, and parseTypedEntry then keeps
    // it as text.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    if (pct) v /= 100.0;
    if (percent) *percent = pct;
    return v;
}

// The apostrophe and "=" are looked for in the untrimmed text, so " =A1" with a leading space is
// no formula. The first test that matches decides the kind of the entry.
TypedEntry parseTypedEntry(const QString& text, bool textFormat, bool dates) {
    TypedEntry e;
    if (text.isEmpty()) return e;
    e.kind = TypedEntry::Constant;
    if (text.startsWith(QLatin1Char('\''))) {
        e.value = text.mid(1);
        e.prefix = true;
        if (text.size() == 1) e.value = QString();
        return e;
    }
    // A lone "=" isn't a formula and falls through to end as text.
    if (text.startsWith(QLatin1Char('=')) && text.size() > 1) {
        e.kind = TypedEntry::Formula;
        e.formulaText = text.mid(1);
        return e;
    }
    // Comes after the formula test, so a formula still works in a cell formatted "@", and before
    // the number test, so "007" keeps its zeros there.
    if (textFormat) {
        e.value = text;
        return e;
    }
    if (auto n = parseLocaleNumber(text, &e.percent)) {
        e.value = *n;
        return e;
    }
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) {
        e.value = true;
        return e;
    }
    if (t.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
        e.value = false;
        return e;
    }
    if (auto code = errorCodeFromText(t)) {
        e.value = ErrorValue{*code};
        return e;
    }
    if (dates)
        if (auto date = parseDateText(t)) {
            e.value = *date;
            return e;
        }
    // The text is stored untrimmed, with its outer spaces.
    e.value = text;
    return e;
}

QString formulaNumberText(double v) {
    if (v == 0) return QStringLiteral("0");
    const double a = std::fabs(v);
    QString s;
    // From 1e15 upwards and below 1e-9 the exponent form is used; 1e15 itself gives 1E+15.
    if (a >= 1e15 || a < 1e-9) {
        s = QString::number(v, 'E', 14);
        const qsizetype e = s.indexOf(QLatin1Char('E'));
        QString mant = stripZeros(s.left(e));
        QString exp = s.mid(e + 1);
        const QChar sign = exp[0];
        exp = exp.mid(1);
        while (exp.size() > 2 && exp.startsWith(QLatin1Char('0'))) exp.remove(0, 1);
        s = mant + QLatin1Char('E') + sign + exp;
    } else {
        s = QString::number(v, 'g', 15);
        // 'g' changes to an exponent for small values. 0.0000125 comes back as 1.25e-05 and is
        // written again in fixed form, then stripped to 0.0000125.
        if (s.contains(QLatin1Char('e'))) s = stripZeros(QString::number(v, 'f', 15));
    }
    return s;
}

QString generalNumberText(double v, int maxLength) {
    if (maxLength < 1) return QString();
    if (v == 0) return QStringLiteral("0");
    const double a = std::fabs(v);
    const int sign = v < 0 ? 1 : 0;
    if (a < 1e11 && a >= 1e-9) {
        // Digits before the point: 1234.5 has a log10 of about 3.09, giving 4. Values below 1
        // count their leading zero.
        const int intDigits = a >= 1 ? static_cast<int>(std::floor(std::log10(a))) + 1 : 1;
        // Starts with the most decimals that can fit beside the sign, the integer digits and the
        // point. For 1234.56789 in 7 characters that is 7 - 0 - 4 - 1 = 2, giving 1234.57.
        for (int decimals = std::max(0, maxLength - sign - intDigits - 1); decimals >= 0; --decimals) {
            QString s = stripZeros(QString::number(v, 'f', std::min(decimals, 15)));
            // With too many integer digits no decimal count helps: 123456 in 5 characters runs out
            // of tries here and becomes 1E+05 below.
            if (s.size() > maxLength) continue;
            const double shown = s.toDouble();
            if (shown == 0) break;  // too small for the fixed form
            // Gives up the fixed form when rounding moves the value by more than half. 0.0006 in 5
            // characters would read 0.001, so it is shown as 6E-04.
            if (std::fabs(shown - v) > std::fabs(v) * 0.5) break;
            return localise(s);
        }
    }
    // Scientific: sign + d.ddd + E+XX.
    for (int decimals = 5; decimals >= 0; --decimals) {
        // Drops mantissa decimals until the text fits: 123456789012 in 11 characters fits at once
        // as 1.23457E+11.
        QString s = scientific(v, decimals);
        if (s.size() <= maxLength) return localise(s);
    }
    return QString();
}

namespace {

// Decimals of "0.00", "#,##0.0", "0.000%".
bool simpleFormat(const QString& f, int* decimals, bool* grouping, bool* percent) {
    QString s = f;
    *percent = s.endsWith(QLatin1Char('%'));
    if (*percent) s.chop(1);
    *grouping = s.startsWith(QLatin1String("#,##0"));
    // Drops "#,##" and keeps the "0", so "#,##0.00" is checked further as "0.00".
    if (*grouping) s = s.mid(4);
    if (!s.startsWith(QLatin1Char('0'))) return false;
    s = s.mid(1);
    *decimals = 0;
    if (s.isEmpty()) return true;
    if (!s.startsWith(QLatin1Char('.'))) return false;
    // Only zeros may follow the point. A refusal can come after percent and grouping were set, so
    // the outputs count only when true is returned.
    for (qsizetype i = 1; i < s.size(); ++i)
        if (s[i] != QLatin1Char('0')) return false;
    *decimals = static_cast<int>(s.size() - 1);
    return true;
}

// "0.00E+00": digits before the point (a "#" among them groups the exponent by their number,
// "##0.0E+0" writes 12.3E+3), decimals, whether "+" shows on positive exponents, least exponent digits.
struct Scientific {
    int intDigits = 1;
    bool engineering = false;
    int decimals = 0;
    bool plus = true;
    int expDigits = 1;
};

std::optional<Scientific> scientificFormat(const QString& f) {
    // Anchored at both ends, so a scientific format with further sections or quoted text doesn't
    // match.
    static const QRegularExpression re(QStringLiteral("^([#0]+)(?:\\.(0*))?[Ee]([+-])(0+)$"));
    const auto m = re.match(f);
    if (!m.hasMatch()) return std::nullopt;
    Scientific s;
    s.intDigits = static_cast<int>(m.capturedLength(1));
    // "##0.0E+0" has three digit places and a "#", so exponents go in steps of three. "00.0E+0"
    // has no "#" and only pads with zeros.
    s.engineering = s.intDigits > 1 && m.captured(1).contains(QLatin1Char('#'));
    s.decimals = static_cast<int>(m.capturedLength(2));
    s.plus = m.captured(3) == QLatin1String("+");
    s.expDigits = static_cast<int>(m.capturedLength(4));
    return s;
}

QString scientificText(double v, const Scientific& f) {
    int exponent = 0;
    if (v != 0) {
        exponent = static_cast<int>(std::floor(std::log10(std::fabs(v))));
        // Floors towards minus infinity, as truncation would go wrong for negative exponents. With
        // "##0", 0.00012 has exponent -4; -4 / 3 floors to -2, giving -6 and the mantissa 120.
        // Truncating would give 0.12E-3.
        if (f.engineering) exponent = static_cast<int>(std::floor(exponent / static_cast<double>(f.intDigits))) * f.intDigits;
    }
    double mantissa = v / std::pow(10.0, exponent);
    // Rounding may carry into another digit (9.999 with two decimals): one step further.
    const double p = std::pow(10.0, f.decimals);
    const double limit = f.engineering ? std::pow(10.0, f.intDigits) : 10.0;
    // Tests the mantissa as it will be rounded. With "##0.0E+0", 999.96 would read 1000.0, so the
    // exponent rises by 3 and the text becomes 1.0E+3.
    if (std::round(std::fabs(mantissa) * p) / p >= limit) {
        const int step = f.engineering ? f.intDigits : 1;
        exponent += step;
        mantissa /= std::pow(10.0, step);
    }
    QString text = fixedText(mantissa, f.decimals, false);
    if (!f.engineering && f.intDigits > 1) {
        // "00.0E+0": leading zeros up to the digits asked for.
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        const qsizetype sign = text.startsWith(QLatin1Char('-')) ? 1 : 0;
        const qsizetype digits = (point < 0 ? text.size() : point) - sign;
        // The zeros go in after any minus: "00.0E+0" shows 12345 as 01.2E+4.
        if (digits < f.intDigits) text.insert(sign, QString(f.intDigits - digits, QLatin1Char('0')));
    }
    QString exp = QString::number(std::abs(exponent));
    if (exp.size() < f.expDigits) exp.prepend(QString(f.expDigits - exp.size(), QLatin1Char('0')));
    const QString sign = exponent < 0 ? QStringLiteral("-") : f.plus ? QStringLiteral("+") : QString();
    return localise(text) + QLatin1Char('E') + sign + exp;
}

// The first section of a number format with what only decorates it taken out: bracketed colours
// and locales ("[Red]", "[$-409]"; elapsed-time brackets keep their letters), "_x" spaces and "*x"
// fills. Quoted text and escaped characters stay, as the date formatting copies them. Date codes in
// capitals ("DD/MM/YYYY", as some programs write them) become the small letters it reads.
QString dateSection(const QString& code) {
    // For example, "[$-409]DD/MM/YYYY;@" comes out as "dd/mm/yyyy": the locale bracket is dropped,
    // the capitals are lowered and the ";" ends the section.
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (!quoted) {
            const QStringView rest = QStringView(code).mid(i);
            const qsizetype marker = rest.startsWith(u"AM/PM", Qt::CaseInsensitive) ? 5
                                     : rest.startsWith(u"A/P", Qt::CaseInsensitive) ? 3 : 0;
            // The marker is copied whole before capitals are lowered, or the M in "AM/PM" would
            // turn into a month or minute code.
            if (marker) {
                out += code.mid(i, marker);
                i += marker - 1;
                continue;
            }
            if (QStringLiteral("DMYHS").contains(ch)) {
                out += ch.toLower();
                continue;
            }
        }
        if (quoted) {
            out += ch;
            if (ch == QLatin1Char('"')) quoted = false;
            continue;
        }
        if (ch == QLatin1Char('"')) {
            quoted = true;
            out += ch;
        } else if (ch == QLatin1Char('\\')) {
            out += ch;
            // The escaped character is taken along with its backslash, so it is neither lowered
            // nor read as a code.
            if (i + 1 < code.size()) out += code[++i];
        } else if (ch == QLatin1Char(';')) {
            break;
        } else if (ch == QLatin1Char('[')) {
            const qsizetype end = code.indexOf(QLatin1Char(']'), i);
            // An unclosed bracket ends the section, and the rest of the format is dropped.
            if (end < 0) break;
            const QString inside = code.mid(i + 1, end - i - 1);
            static const QRegularExpression elapsed(QStringLiteral("^([hH]+|[mM]+|[sS]+)$"));
            // "[HH]" leaves "hh"; a colour or locale leaves nothing.
            if (elapsed.match(inside).hasMatch()) out += inside.toLower();
            i = end;
        } else if (ch == QLatin1Char('_') || ch == QLatin1Char('*')) {
            if (ch == QLatin1Char('_')) out += QLatin1Char(' ');
            // Skips the character that gives the width or the fill, so that "_d" isn't taken for a
            // day code.
            ++i;
        } else {
            out += ch;
        }
    }
    return out;
}

// The largest serial a date format shows (31 December 9999).
constexpr double kLastDate = 2958465.99999;

QString valueText(const Variant& value, const QString& numberFormat, int maxLength, bool* numeric) {
    *numeric = false;
    // Blanks, Booleans, errors and texts return before numeric is set, so displayText shows them
    // whole however narrow the column is.
    if (value.isEmpty()) return QString();
    if (value.isBool()) return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (value.isError()) return errorText(value.toErrorValue().code);
    if (value.isString()) return value.toString();
    if (!value.isNumber() && !value.isDate()) return value.toString();
    const double v = value.isDate() ? value.toDate().serial : value.toDouble();
    *numeric = true;
    // Depends on the format and not on the value's type, so a plain number under "dd/mm/yyyy" is
    // shown as a date too.
    if (isDateFormat(numberFormat)) {
        if (v < 0 || v > kLastDate) return QString();  // no date to show: the "#" of a number too wide
        return formatDate(DateValue{v}, dateSection(numberFormat));
    }
    int decimals = 0;
    bool grouping = false, percent = false;
    if (numberFormat != QLatin1String("@") && simpleFormat(numberFormat, &decimals, &grouping, &percent)) {
        // Multiplied before rounding: 0.125 under "0%" becomes 12.5 and shows as 13%.
        QString s = fixedText(percent ? v * 100 : v, decimals, grouping);
        if (percent) s += QLatin1Char('%');
        return localise(s);
    }
    if (auto scientific = scientificFormat(numberFormat)) return scientificText(v, *scientific);
    // Reached only when no numeric format matched, so a date under "0.00" shows its serial number
    // instead.
    if (value.isDate()) {
        if (v < 0 || v > kLastDate) return QString();
        return formatDate(value.toDate(), QString());
    }
    // General takes at most 11 characters even in a wide column; a narrower one lowers the limit
    // and costs decimals.
    const QString g = generalNumberText(v, std::min(11, maxLength));
    return g;
}

}  // namespace

bool isDateFormat(const QString& numberFormat) {
    if (numberFormat.isEmpty() || numberFormat == QLatin1String("General") || numberFormat == QLatin1String("@"))
        return false;
    // dateSection has already removed colours such as "[Red]", whose "d" would pass for a day
    // code, and lowered capital codes, so testing for small letters is enough.
    const QString section = dateSection(numberFormat);
    bool quoted = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar ch = section[i];
        if (quoted) {
            if (ch == QLatin1Char('"')) quoted = false;
        } else if (ch == QLatin1Char('"')) {
            quoted = true;
        } else if (ch == QLatin1Char('\\')) {
            ++i;
        } else if (QStringLiteral("dmyhs").contains(ch)) {
            return true;
        }
    }
    return false;
}

QString displayText(const Variant& value, const QString& numberFormat, double columnWidth) {
    // The nudge lets a width such as 9.9999999999 count as 10, and a negative width counts as 0.
    const int width = std::max(0, static_cast<int>(std::floor(columnWidth + 1e-9)));
    bool numeric = false;
    QString s = valueText(value, numberFormat, width, &numeric);
    // An empty numeric text means the value has no form to show. 1234.5 under "0.00" needs 7
    // characters, so a width of 6 gives six "#"; a width of 0 still gives one.
    if (numeric && (s.isEmpty() || s.size() > width)) return QString(std::max(width, 1), QLatin1Char('#'));
    return s;
}

QString displayTextUnlimited(const Variant& value, const QString& numberFormat) {
    bool numeric = false;
    // 11 is General's own ceiling, so passing it sets no further limit; the other formats don't
    // use the length.
    return valueText(value, numberFormat, 11, &numeric);
}

}  // namespace vt::sheet
