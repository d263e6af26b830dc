// The MDX the system writes is read; anything outside the provider's subset is refused by name.

#include "olap/mdx.h"
#include "olap/olap_error.h"

#include "runtime/testing/qt_printers.h"

#include <gtest/gtest.h>

using namespace vt;
using namespace vt::olap;

namespace {

// Feeds formulas and sets to the MDX parser and checks which are accepted, what tree comes out,
// and how a refusal is worded and placed. This helper turns the parser's exception into its
// description, so an empty string means the text was read. The second argument of the parse calls
// names the thing being parsed, and messages start with it. findMdxProblem gives the same message
// without throwing, together with a position.
QString refusal(const QString& text, bool set = false) {
    try {
        if (set)
            parseMdxSet(text, QStringLiteral("The calculated cell 'Plan'"));
        else
            parseMdx(text, QStringLiteral("The calculated cell 'Plan'"));
    } catch (const VtError& e) {
        return e.description();
    }
    return QString();
}

}  // namespace

// Only reading is tested: no cube is passed in, so the dimensions and measures named here need not
// exist.
TEST(MdxTest, ReadsEveryFormTheSystemWrites) {
    // The IIF formula spans two source lines as adjacent literals that join into one entry. A
    // comma between them would make two broken formulas.
    const char* expressions[] = {
        "([Time].CurrentMember, [Measures].[Sales]) - ([Time].CurrentMember.Lag(1),[Measures].[Sales])",
        "([Time].CurrentMember, [Measures].[Sales]) / ([Time].CurrentMember.Lag(1),[Measures].[Sales])",
        "(ParallelPeriod([Time].[Year],1), [Measures].[Sales])",
        "[Time].currentMember.name<>[Time].currentMember.parent.firstChild",
        "Sum ( YTD(), [Measures].[Sales])",
        "Avg ( QTD(), [Measures].[Sales])",
        "Sum ( MTD(), [Measures].[Sales]) + Sum ( WTD(), [Measures].[Sales])",
        "Sum ( PERIODSTODATE(), [Measures].[Sales])",
        "Sum ( LASTPERIODS(3), [Measures].[Sales])",
        "[Measures].[Sales] / [Measures].[Cost]",
        "([Measures].[Sales] - [Measures].[Cost]) / [Measures].[Sales]",
        "Measures.Sales - Measures.Cost",
        "([Product].[Fruit] + [Product].[Catalog].[Nuts]) * 1.5 - -2",
        "IIF([Time].currentMember.level.name<>\"Month\",([Measures].[Open],[Time].currentMember.firstChild),"
        "([Measures].[Close],[Time].currentMember.PrevMember))",
        "[Time].currentMember.name<>\"Jan\" AND NOT IsEmpty([Measures].[Sales]) OR 1 = 2",
        "CoalesceEmpty([Measures].[Sales], 0) + Count({[Time].[2000]:[Time].[2001]})",
        "Max([Product].&[17].Children, [Measures].[Sales]) + Min([Product].[Fruit].Parent.Children)",
        "Ancestor([Time].CurrentMember, [Time].[Year]).UniqueName = \"[Time].[2000]\"",
        "[Scenario].[Actual] - [Scenario].[Budget]",
        "1E+16 + .5",
    };
    for (const char* e : expressions) EXPECT_EQ(refusal(QString::fromUtf8(e)), QString()) << e;

    const char* sets[] = {
        "()",
        "({[Product].[Fruit]})",
        "({[Product].[Catalog].[Fruit]}, [Time].[Month].MEMBERS)",
        "(DESCENDANTS([Region].[Europe]), DESCENDANTS([Time].[2000], [Time].[Month]))",
        "(CROSSJOIN({[Time].[2000]}, {[Region].[Rome]}))",
    };
    for (const char* s : sets) EXPECT_EQ(refusal(QString::fromUtf8(s), true), QString()) << s;
}

// Multiplication binds tighter, so the root is the "+", with the product on its left and the chain
// of calls on its right.
TEST(MdxTest, BuildsATreeOfTheExpression) {
    const MdxTree t = parseMdx(QStringLiteral("[Measures].[Amount] * 2 + [Time].CurrentMember.Lag(1).Name"), "x");
    ASSERT_EQ(t->kind, MdxNode::Binary);
    EXPECT_EQ(t->text, "+");
    const MdxTree& product = t->args[0];
    EXPECT_EQ(product->text, "*");
    ASSERT_EQ(product->args[0]->kind, MdxNode::Reference);
    ASSERT_EQ(product->args[0]->segments.size(), 2u);
    EXPECT_EQ(product->args[0]->segments[1].name, "Amount");
    EXPECT_EQ(product->args[1]->number, 2.0);
    // A chain nests from the outside in: Name holds Lag, which holds CurrentMember. In a method
    // node args[0] is what it is called on and its own arguments follow, so the 1 of Lag(1) is
    // args[1].
    const MdxTree& name = t->args[1];
    ASSERT_EQ(name->kind, MdxNode::Method);
    EXPECT_EQ(name->text, "Name");
    EXPECT_EQ(name->args[0]->text, "Lag");
    EXPECT_EQ(name->args[0]->args[1]->number, 1.0);
    EXPECT_EQ(name->args[0]->args[0]->text, "CurrentMember");
    // Empty parentheses are a valid set meaning the whole cube, unlike an empty text, which is
    // refused.
    EXPECT_EQ(parseMdxSet(QStringLiteral("()"), "x")->kind, MdxNode::WholeCube);
}

TEST(MdxTest, RefusesWhatItCannotCompute) {
    // Each refusal with the position at which reading stopped, for a user who typed the text.
    struct Case {
        const char* text;
        const char* description;
        // Counted from 1. In "[Product].[Fruit] % 10" the reference takes 17 characters and a
        // space follows, so "%" is at 19. A text that ends too early reports one past its length:
        // 18 characters give 19.
        int position;
    } cases[] = {
        {"XYZ([Measures].[A])", "The calculated cell 'Plan' uses 'XYZ', which this provider does not support", 1},
        {"[Time].CurrentMember.Cousin(1)", "The calculated cell 'Plan' uses 'Cousin', which this provider does not support", 22},
        {"[Product].[Fruit] % 10", "The calculated cell 'Plan' uses '%', which is not an operator", 19},
        {"([Measures].[A] * ", "The calculated cell 'Plan' has a syntax error at its end", 19},
        {"[Measures].[A] 3", "The calculated cell 'Plan' has a syntax error near '3'", 16},
        {"IIF(1, 2)", "The calculated cell 'Plan' has a syntax error near 'IIF(1, 2)'", 1},
        {"[Measures].[A", "The calculated cell 'Plan' has a syntax error near '[A'", 12},
        {"  ", "The calculated cell 'Plan' has no formula", 1},
        {"'quoted'", "The calculated cell 'Plan' has a syntax error near ''quoted''", 1},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(refusal(text), QString::fromUtf8(c.description)) << c.text;
        // The same text goes through the second entry point, which must agree with the thrown
        // message word for word.
        const MdxProblem p = findMdxProblem(text, QStringLiteral("The calculated cell 'Plan'"));
        EXPECT_EQ(p.message, QString::fromUtf8(c.description)) << c.text;
        EXPECT_EQ(p.position, c.position) << c.text;
    }
    // Position 0 means no problem, which cannot be mistaken for a place in the text since those
    // start at 1.
    EXPECT_EQ(findMdxProblem(QStringLiteral("[Measures].[A] - [Measures].[B]"), "x").position, 0);
    // With true as third argument the text is read as a set, and a single set needs no parentheses
    // around it.
    EXPECT_TRUE(findMdxProblem(QStringLiteral("DESCENDANTS([Time].[2000])"), "x", true).message.isEmpty());
    EXPECT_TRUE(findMdxProblem(QStringLiteral("()"), "x", true).message.isEmpty());
    EXPECT_EQ(findMdxProblem(QStringLiteral(""), "x", true).message, "x has no set");
}
