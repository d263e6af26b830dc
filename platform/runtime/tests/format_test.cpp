/*
 * Checks how numbers and dates become text, by pattern, by the current locale and in a form
 * independent of it, and the rounding beneath. Patterns round halves away from zero, while
 * roundHalfEven goes to the even neighbour; both judge the half by the decimal digits, not by the
 * binary value. The expected texts rely on the fixed English locale, which a guard restores after
 * the one test that changes it.
 */
#include "runtime/dates.h"
#include "runtime/format.h"
#include "runtime/locale.h"
#include "runtime/numtext.h"

#include "runtime/testing/qt_printers.h"

#include <gtest/gtest.h>

using namespace vt;

namespace {
// Adds the serials of the day and of the time; without a time the result is midnight, which format
// shows as a date alone.
DateValue at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return DateValue{dateSerial(y, mo, d).serial + timeSerial(h, mi, s).serial};
}

// Restores the test locale when a test changes it.
struct LocaleGuard {
    // Runs even when a failed ASSERT leaves the test early, so the changed locale cannot reach
    // later tests.
    ~LocaleGuard() { setCurrentLocale(RtLocale::fixedEnglish()); }
};
}  // namespace

TEST(Format, NumberPatternsRoundHalvesAwayFromZero) {
    struct Case { double value; const char* pattern; const char* text; };
    // In binary 2.675 lies slightly below the half, yet 2.68 is expected, so the decimal digits
    // decide. A negative value that rounds to zero loses its sign: -0.001 gives 0.00. With # no
    // zero is written, so 0.5 gives ".5" and 5 gives "5.", where the point stays.
    for (const Case& c : {Case{0, "###0.00", "0.00"}, Case{1234.5, "###0.00", "1234.50"}, Case{1234.5, "#0.00", "1234.50"},
                          Case{2.675, "#0.00", "2.68"}, Case{2.665, "#0.00", "2.67"}, Case{-2.665, "#0.00", "-2.67"},
                          Case{0.125, "#0.00", "0.13"}, Case{-0.001, "#0.00", "0.00"}, Case{2.5, "###0", "3"},
                          Case{3.5, "#0", "4"}, Case{-2.5, "#0", "-3"}, Case{12.25, "#0.0", "12.3"},
                          Case{7, "00", "07"}, Case{10, "00", "10"}, Case{0.5, "#.##", ".5"}, Case{5, "#.##", "5."},
                          Case{1234567.891, "#,##0.00", "1,234,567.89"}, Case{0.256, "0.0%", "25.6%"},
                          Case{3, "\"Step \"0", "Step 3"}}) {
        EXPECT_EQ(formatNumber(c.value, c.pattern), c.text) << c.value << " " << c.pattern;
    }
    EXPECT_EQ(format(Variant(int32_t(42)), "###0.00"), "42.00");
    EXPECT_EQ(format(Variant("1234.5"), "###0.00"), "1234.50");  // text that reads as a number
    EXPECT_EQ(format(Variant("abc"), "###0.00"), "abc");
}

TEST(Format, DatePatterns) {
    const DateValue d = at(2026, 12, 12, 13, 5, 9);
    struct Case { const char* pattern; const char* text; };
    // mm means the month in dd/mm/yy but the minutes after an hour: 12 and 05 for this value.
    // AM/PM turns hour 13 into 1, and a backslash makes the next letter plain text.
    for (const Case& c : {Case{"ddd mmm d yyyy", "Sat Dec 12 2026"}, Case{"hh.mm.ss", "13.05.09"},
                          Case{"hh:mm:ss", "13:05:09"}, Case{"dd/mm/yy", "12/12/26"}, Case{"mmmm", "December"},
                          Case{"h:nn AM/PM", "1:05 PM"}, Case{"\"at\" hh\\h", "at 13h"}, Case{"General Date", "12/12/2026 13:05:09"},
                          Case{"Short Date", "12/12/2026"}, Case{"Long Time", "13:05:09"}}) {
        EXPECT_EQ(formatDate(d, c.pattern), c.text) << c.pattern;
    }
    EXPECT_EQ(format(Variant(at(2004, 1, 5)), "dddd, mmm d yyyy"), "Monday, Jan 5 2004");
    EXPECT_EQ(format(Variant(at(2004, 1, 5))), "05/01/2004");           // the date alone at midnight
    EXPECT_EQ(format(Variant(DateValue{timeSerial(6, 7, 8).serial})), "06:07:08");  // the time alone
    // Text that reads as a date is converted first, with the day before the month.
    EXPECT_EQ(format(Variant("05/01/2004 06:07:08"), "yyyy-mm-dd hh:nn"), "2004-01-05 06:07");
}

TEST(Format, LocaleSeparatorsAndNames) {
    LocaleGuard guard;
    RtLocale german = RtLocale::fixedEnglish();
    german.decimalSeparator = QLatin1Char(',');
    german.thousandsSeparator = QLatin1Char('.');
    // Index 6 is Saturday and index 11 December, the two names this date needs.
    german.dayAbbrevs[6] = "Sa";
    german.monthAbbrevs[11] = "Dez";
    setCurrentLocale(german);
    // In the pattern the comma and the point keep their fixed meaning; only the result uses the
    // separators of the locale.
    EXPECT_EQ(formatNumber(1234.5, "#,##0.00"), "1.234,50");
    EXPECT_EQ(formatDate(at(2026, 12, 12), "ddd mmm d yyyy"), "Sa Dez 12 2026");
    EXPECT_EQ(numberToText(0.5), "0,5");
    EXPECT_EQ(numberToInvariantText(0.5), ".5");
}

TEST(NumberRules, RoundingAndNumberTexts) {
    // Conversions round halves to even, on the value as it prints.
    EXPECT_EQ(roundHalfEven(2.675, 2), 2.68);
    // The neighbours are 2.66 and 2.67, and 2.66 ends in an even digit; the pattern "#0.00" gives
    // 2.67 for the same value.
    EXPECT_EQ(roundHalfEven(2.665, 2), 2.66);
    EXPECT_EQ(roundHalfEven(1000000.0055, 2), 1000000.01);
    EXPECT_EQ(roundHalfEven(-2.5, 0), -2.0);
    EXPECT_EQ(roundHalfAway(-2.5, 0), -3.0);
    EXPECT_EQ(roundHalfEven(1234.5678, 6), 1234.5678);

    struct Case { double value; const char* locale; const char* invariant; };
    // Texts carry at most 15 significant digits, and the exponent form is chosen after rounding to
    // them: 999999999999999 is written out, but with .9 added it rounds up to 1E+15. At the small
    // end 0.0001 is still written out and 0.00001 is not.
    for (const Case& c : {Case{0, "0", "0"}, Case{0.5, "0.5", ".5"}, Case{-0.25, "-0.25", "-.25"},
                          Case{1e15, "1E+15", "1E+15"}, Case{999999999999999.0, "999999999999999", "999999999999999"},
                          Case{999999999999999.9, "1E+15", "1E+15"}, Case{1.5e16, "1.5E+16", "1.5E+16"},
                          Case{0.0001, "0.0001", ".0001"}, Case{0.00001, "1E-05", "1E-05"},
                          Case{-1.25e-7, "-1.25E-07", "-1.25E-07"}, Case{1.0 / 3.0, "0.333333333333333", ".333333333333333"},
                          Case{100, "100", "100"}, Case{0.1 + 0.2, "0.3", ".3"}, Case{1e300, "1E+300", "1E+300"}}) {
        EXPECT_EQ(numberToText(c.value), c.locale) << c.value;
        EXPECT_EQ(numberToInvariantText(c.value), c.invariant) << c.value;
    }
}
