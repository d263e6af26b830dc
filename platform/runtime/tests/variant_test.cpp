/*
 * Checks how `Variant` values convert between numbers, text and Booleans, how arrays inside them
 * behave, and how dates are built, formatted and parsed. Most tests convert one literal and
 * compare the result, or compare the error number where a conversion is refused. They share no
 * state and can run in any order.
 */
#include "runtime/dates.h"
#include "runtime/numtext.h"
#include "runtime/variant.h"

#include "runtime/testing/expect_error.h"

#include <gtest/gtest.h>

using namespace vt;
using vt::testkit::errorNumberOf;


TEST(Variant, EmptyConvertsToZeroAndEmptyTextAndIsNumeric) {
    Variant v;
    EXPECT_TRUE(v.isEmpty());
    EXPECT_EQ(v.toDouble(), 0.0);
    EXPECT_EQ(v.toString(), QString());
    EXPECT_TRUE(v.isNumeric());
    EXPECT_EQ(v.varType(), vbEmpty);
}

TEST(Variant, WideWholeNumbersBecomeLongOrDouble) {
    EXPECT_TRUE(Variant(qsizetype(7)).isInt32());
    EXPECT_TRUE(Variant(int64_t(-5)).isInt32());
    // 2^40 does not fit in 32 bits, so it is kept as a double, which still holds it exactly.
    EXPECT_TRUE(Variant(int64_t(1) << 40).isDouble());
    EXPECT_EQ(Variant(int64_t(1) << 40).toDouble(), 1099511627776.0);
}

TEST(Variant, NullRefusesConversionWithError94) {
    Variant v = Variant::null();
    EXPECT_EQ(errorNumberOf([&] { v.toString(); }), err::InvalidUseOfNull);
    EXPECT_EQ(errorNumberOf([&] { v.toInt32(); }), err::InvalidUseOfNull);
}

TEST(Variant, BooleanAsNumberIsMinusOneOrZero) {
    EXPECT_EQ(Variant(true).toInt32(), -1);
    EXPECT_EQ(Variant(false).toDouble(), 0.0);
    EXPECT_EQ(Variant(true).toString(), "True");
}

TEST(Variant, WholeNumberConversionRoundsHalvesToEvenAndOverflows) {
    struct Case { double in; int32_t out; };
    // Halves go to the even neighbour: 2.5 gives 2, but 3.5 gives 4.
    for (auto c : {Case{2.5, 2}, Case{3.5, 4}, Case{-2.5, -2}, Case{1.4999, 1}, Case{-0.5, 0}})
        EXPECT_EQ(Variant(c.in).toInt32(), c.out) << c.in;
    // 3e9 is above the 32-bit limit of 2147483647, and 40000 is above the 16-bit limit of 32767.
    EXPECT_EQ(errorNumberOf([] { Variant(3e9).toInt32(); }), err::Overflow);
    EXPECT_EQ(errorNumberOf([] { Variant(40000.0).toInt16(); }), err::Overflow);
}

TEST(Variant, TextConversions) {
    EXPECT_EQ(Variant("  1,234.5 ").toDouble(), 1234.5);
    EXPECT_EQ(Variant("&HFF").toInt32(), 255);
    // Four hex digits are taken as a signed 16-bit value, so FFFF is -1 and not 65535.
    EXPECT_EQ(Variant("&HFFFF").toInt32(), -1);
    EXPECT_EQ(Variant("1E3").toDouble(), 1000.0);
    // D marks an exponent just as E does: 2 times 10 to the power 2.
    EXPECT_EQ(Variant("2D2").toDouble(), 200.0);
    EXPECT_EQ(errorNumberOf([] { Variant("abc").toDouble(); }), err::TypeMismatch);
    EXPECT_TRUE(Variant("tRUe").toBool());
    EXPECT_TRUE(Variant("-3").toBool());
    EXPECT_FALSE(Variant("0").toBool());
    EXPECT_EQ(errorNumberOf([] { Variant("yes").toBool(); }), err::TypeMismatch);
}

TEST(Variant, IsNumericRules) {
    for (const char* yes : {"1", " -1.5 ", "+3", "1,000", "1e5", "1E-3", "&H1F", "&O17", ".5"})
        EXPECT_TRUE(isNumericText(yes)) << yes;
    for (const char* no : {"", "   ", "abc", "1.2.3", "1e", "-", ".", "12abc", "&HZZ"})
        EXPECT_FALSE(isNumericText(no)) << no;
}

TEST(Variant, NumberTexts) {
    EXPECT_EQ(Variant(0.5).toString(), "0.5");
    EXPECT_EQ(numberToInvariantText(0.5), ".5");
    EXPECT_EQ(numberToInvariantText(-0.25), "-.25");
    EXPECT_EQ(numberToInvariantText(1e16), "1E+16");
    EXPECT_EQ(numberToInvariantText(0.00001), "1E-05");
    // Fifteen significant digits are kept, and the zero before the point is dropped.
    EXPECT_EQ(numberToInvariantText(1.0 / 3.0), ".333333333333333");
    EXPECT_EQ(numberToInvariantText(123456.75), "123456.75");
    // A number that is not negative gets a space where the minus sign would stand.
    EXPECT_EQ(numberToSignedText(12), " 12");
    EXPECT_EQ(numberToSignedText(-12), "-12");
    EXPECT_EQ(hexText(-1, true), "FFFF");
    EXPECT_EQ(hexText(255), "FF");
}

TEST(Variant, ArraysResizeAndKeepContents) {
    // The first index runs from 1 to 2 and the second from 0 to 1.
    VariantArray a(1, 2, 0, 1);
    a.at(1, 0) = Variant("a");
    a.at(2, 1) = Variant(7);
    // Raises only the upper bound of the last dimension, from 1 to 3. The old cells keep their
    // values, the new ones are empty, and first index 3 stays out of range.
    a.redimPreserve(3);
    EXPECT_EQ(a.ubound(2), 3);
    EXPECT_EQ(a.at(1, 0), Variant("a"));
    EXPECT_EQ(a.at(2, 1), Variant(7));
    EXPECT_TRUE(a.at(2, 3).isEmpty());
    EXPECT_EQ(errorNumberOf([&] { a.at(3, 0); }), err::SubscriptOutOfRange);

    Variant v(a);
    Variant copy = v;
    copy.array().at(1, 0) = Variant("b");
    EXPECT_EQ(v.array().at(1, 0), Variant("a"));  // arrays copy by value
}

TEST(Dates, SerialNormalisesDaysAndMonths) {
    // Day 0 is the day before the first of the month, here 29 February in a leap year.
    EXPECT_EQ(dateSerial(2004, 3, 0), dateSerial(2004, 2, 29));
    EXPECT_EQ(dateSerial(2003, 13, 1), dateSerial(2004, 1, 1));
    EXPECT_EQ(dateSerial(2004, 1, 32), dateSerial(2004, 2, 1));
    EXPECT_EQ(dateSerial(2004, 0, 1), dateSerial(2003, 12, 1));
    EXPECT_EQ(dateSerial(1899, 12, 30).serial, 0.0);
    // Days count from Sunday as 1, so Monday is 2.
    EXPECT_EQ(weekdayOf(dateSerial(2004, 1, 5)), 2);  // a Monday
    DateValue d{dateSerial(2026, 12, 12).serial + timeSerial(13, 5, 9).serial};
    EXPECT_EQ(formatGeneralDate(d), "12/12/2026 13:05:09");
    EXPECT_EQ(formatGeneralDate(dateSerial(2026, 1, 2)), "02/01/2026");
    EXPECT_EQ(parseDateText("2026-01-02").value(), dateSerial(2026, 1, 2));
    // Parsing refuses a day the month does not have, whereas `dateSerial` carries it over.
    EXPECT_FALSE(parseDateText("31/02/2026").has_value());
    EXPECT_EQ(parseDateText("02/01/2026 13:05:09").value(), DateValue{dateSerial(2026, 1, 2).serial + timeSerial(13, 5, 9).serial});
}
