/*
 * Exercises an ordered, one-based container of Variant values whose items may carry a text key.
 * Each test builds its own Collection, changes it through add, remove or rekey, and reads it back
 * by position, by key or by iteration. Failing calls run inside errorNumberOf, whose result is
 * compared with an err constant, and some are followed by a read showing that the content did not
 * change.
 */
#include "runtime/collection.h"

#include "runtime/testing/expect_error.h"

#include <gtest/gtest.h>

using namespace vt;
using vt::testkit::errorNumberOf;


TEST(Collection, KeysIgnoreCaseIncludingAccents) {
    Collection c;
    c.add(Variant(1), "Éclair");
    EXPECT_EQ(c.item("éCLAIR"), Variant(1));
    // The key differs from the stored one only in letter case, accented letter included, so it
    // counts as taken. The count below shows that the refused value was not stored.
    EXPECT_EQ(errorNumberOf([&] { c.add(Variant(2), "ÉCLAIR"); }), err::DuplicateKey);
    EXPECT_EQ(c.count(), 1);
}

TEST(Collection, PositionsBeforeAfterAndRemoval) {
    Collection c;
    c.add(Variant("a"), "a");
    c.add(Variant("c"), "c");
    // The optional arguments are the position to insert before, then the one to insert after. From
    // a, c this gives a, b, c, and the next add gives a, b, c, d.
    c.add(Variant("b"), "b", 2);          // before 2
    c.add(Variant("d"), "d", std::nullopt, 3);  // after 3
    ASSERT_EQ(c.count(), 4);
    QString order;
    for (const Variant& v : c) order += v.toString();
    EXPECT_EQ(order, "abcd");
    EXPECT_EQ(c.indexOf("C"), 3);
    // Removal closes the gap: a, c, d remain, so c moves to position 2, and to 1 once a is gone.
    c.remove("b");
    EXPECT_EQ(c.item(2), Variant("c"));
    c.remove(1);
    EXPECT_EQ(c.item(1), Variant("c"));
    EXPECT_FALSE(c.contains("a"));
}

TEST(Collection, ErrorsForMissingKeyAndBadPosition) {
    Collection c;
    c.add(Variant(1));
    c.add(Variant(1));  // unkeyed duplicates are fine
    EXPECT_EQ(errorNumberOf([&] { c.item("x"); }), err::InvalidProcedureCall);
    // With two items the valid positions are 1 and 2, so 3 and 0 test just past either end. A
    // missing key raises a different number.
    EXPECT_EQ(errorNumberOf([&] { c.item(3); }), err::SubscriptOutOfRange);
    EXPECT_EQ(errorNumberOf([&] { c.item(0); }), err::SubscriptOutOfRange);
    EXPECT_EQ(errorNumberOf([&] { c.remove("x"); }), err::InvalidProcedureCall);
    EXPECT_EQ(errorNumberOf([&] { c.add(Variant(2), "k", 5); }), err::SubscriptOutOfRange);
    EXPECT_EQ(c.count(), 2);
}

TEST(Collection, WalkByPositionSeesItemsAddedDuringIt) {
    Collection c;
    c.add(Variant(1));
    int seen = 0;
    // count() is read again on each pass. It goes 1, 2, 3 as the first two passes each add an
    // item, so the loop runs three times; a count taken once beforehand would end it after one.
    for (int i = 1; i <= c.count(); ++i) {
        ++seen;
        if (c.count() < 3) c.add(Variant(i + 1));
    }
    EXPECT_EQ(seen, 3);
}

TEST(Collection, IndexOrKeyArgumentsAndConflictingPositions) {
    Collection c;
    c.add(Variant("first"), "k1");
    c.add(Variant("second"), "k2");
    EXPECT_EQ(c.item(Variant("K2")), Variant("second"));
    EXPECT_EQ(c.item(Variant(int16_t(1))), Variant("first"));
    // Rounding up would give 3, which is out of range here.
    EXPECT_EQ(c.item(Variant(2.5)), Variant("second"));  // rounded to even
    EXPECT_EQ(errorNumberOf([&] { c.item(Variant(3)); }), err::SubscriptOutOfRange);
    EXPECT_EQ(errorNumberOf([&] { c.item(Variant("k3")); }), err::InvalidProcedureCall);
    // A default-constructed Variant and a null one are refused with different numbers.
    EXPECT_EQ(errorNumberOf([&] { c.item(Variant()); }), err::TypeMismatch);
    EXPECT_EQ(errorNumberOf([&] { c.item(Variant::null()); }), err::InvalidUseOfNull);
    // Position 1 exists, so the refusal comes from giving both a before and an after position.
    EXPECT_EQ(errorNumberOf([&] { c.add(Variant("x"), "k3", 1, 1); }), err::InvalidProcedureCall);
    c.remove(Variant("K1"));
    // Once k1 is gone the second item has moved to position 1, so this empties the collection.
    c.remove(Variant(1));
    EXPECT_EQ(c.count(), 0);
}

TEST(Collection, RekeyKeepsThePositionAndRefusesATakenKey) {
    Collection c;
    c.add(Variant("a"), "Ka");
    c.add(Variant("b"), "Kb");
    c.add(Variant("c"), "Kc");
    c.rekey("kB", "Kbee");
    EXPECT_EQ(c.keyAt(2), "Kbee");
    EXPECT_EQ(c.item("KBEE"), Variant("b"));
    EXPECT_EQ(errorNumberOf([&] { c.item("Kb"); }), err::InvalidProcedureCall);
    // Old and new key are equal when case is ignored, so the search for a taken key must not count
    // the item being renamed.
    c.rekey("Kbee", "KBEE");  // a change of letter case only
    EXPECT_EQ(c.keyAt(2), "KBEE");
    // A refused rekey must leave both items reachable under their old keys.
    EXPECT_EQ(errorNumberOf([&] { c.rekey("Ka", "Kc"); }), err::DuplicateKey);
    EXPECT_EQ(c.item("Ka"), Variant("a"));
    EXPECT_EQ(c.item("Kc"), Variant("c"));
    EXPECT_EQ(errorNumberOf([&] { c.rekey("Kz", "Ky"); }), err::InvalidProcedureCall);
}
