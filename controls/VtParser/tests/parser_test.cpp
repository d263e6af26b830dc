// The formula parser as a host reaches it: created by ProgID on a form, driven late-bound.
#include "controls/VtParser/parser_library.h"
#include "controls/VtParser/vm_parser_ctrl.h"
#include "runtime/error.h"
#include "runtime/testing/expect_error.h"
#include "ui/factory.h"
#include "ui/form.h"
#include "ui/latebound.h"
#include "ui/testing/simulator.h"
#include "ui/testing/ui_test.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QStringList>
#include <vector>

namespace {

using vt::Variant;
using vt::VariantArray;
using namespace vt::ui;

// The smallest host: one form whose only control is the parser, created through the factory as an
// outside program would do it rather than by naming the class.
class frmParserHost : public Form {
public:
    explicit frmParserHost(FormSet* set) : Form(set, "frmParserHost") {}
    // Set only when build() has run, and a QPointer, so it turns null by itself if the control is
    // destroyed with its form.
    QPointer<Control> parserCtrl;

protected:
    void build() override {
        // Slightly larger than the control's 5295 by 3495, so the control fits inside the form
        // whole.
        resizeClient(5400, 3600);
        parserCtrl = createControl(*this, vt::parser::kProgId, "VmParserCtrl1", {0, 0, 5295, 3495});
    }
};

// The texts of a list property; the list must have lower bound 0.
QStringList texts(const Variant& v) {
    // A reference into the caller's Variant: a temporary passed as argument lives until the end of
    // the full expression, and the result holds copies, so nothing dangles.
    const VariantArray& a = v.array();
    // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and cannot
    // be used in a function that returns one.
    EXPECT_TRUE(a.isAllocated());
    EXPECT_EQ(a.lbound(), 0);
    QStringList out;
    // ubound() is the last valid index, not the size, hence <=. An emptied list has bounds 0 to 1
    // and yields two strings.
    for (int i = a.lbound(); i <= a.ubound(); ++i) out << a.at(i).toString();
    return out;
}

QList<int> numbers(const Variant& v) {
    const VariantArray& a = v.array();
    EXPECT_TRUE(a.isAllocated());
    EXPECT_EQ(a.lbound(), 0);
    QList<int> out;
    // toInt32() reads 16-bit and 32-bit elements alike, which the order list needs because it
    // holds both kinds once a formula has more than 32,767 functions and operators.
    for (int i = a.lbound(); i <= a.ubound(); ++i) out << a.at(i).toInt32();
    return out;
}

// A list as the control keeps it: the entries framed by an empty slot at each end.
QStringList framed(const QStringList& entries) { return QStringList{QString()} + entries + QStringList{QString()}; }
// The number form of the same frame, with 0 as the empty slot: {2, 1} becomes {0, 2, 1, 0}.
QList<int> framed(const QList<int>& entries) { return QList<int>{0} + entries + QList<int>{0}; }

// Shared ground for the tests: it registers the library, shows the host form on demand and drives
// the control through late-bound property calls, so names and Variant types are tested along with
// the results.
class ParserTest : public vt::ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Has to come before any test shows the host form, since the form's build() creates the
        // control by its program identifier.
        vt::parser::DllRegisterServer();
    }
    void TearDown() override {
        // Tests that showed the form leave it loaded; it is unloaded here, before the base class
        // takes down its own set-up. The check skips a form that was never shown.
        if (auto& f = hostForms.get<frmParserHost>(); f.isLoaded()) f.unload();
        UiTest::TearDown();
    }
    QObject* parserCtrl() {
        auto& f = hostForms.get<frmParserHost>();
        // The form is shown before the pointer is read, because the pointer is filled in only by
        // build().
        f.show();
        return f.parserCtrl;
    }
    QObject* parse(const QString& formula) {
        QObject* c = parserCtrl();
        // Writing the property runs the whole parse, so the lists can be read as soon as this call
        // returns.
        lateLet(c, "functionToParse", Variant(formula));
        return c;
    }
    // The two empty slots every list holds after an initialisation that parsed nothing.
    void expectEmptied(QObject* c) {
        // Two empty slots are not the same as a list that was never allocated: texts() also checks
        // the allocation, so a new control would fail here.
        EXPECT_EQ(texts(lateGet(c, "componentsListProp")), framed(QStringList{}));
        EXPECT_EQ(texts(lateGet(c, "typeListProp")), framed(QStringList{}));
        EXPECT_EQ(texts(lateGet(c, "functionListProp")), framed(QStringList{}));
        EXPECT_EQ(texts(lateGet(c, "paramListProp")), framed(QStringList{}));
        EXPECT_EQ(numbers(lateGet(c, "orderListProp")), framed(QList<int>{}));
    }

    FormSet hostForms{QStringLiteral("ParserHost")};
};

// ----- The splits --------------------------------------------------------------------------------

struct Split {
    // With the leading "=", as a host writes it.
    const char* formula;
    QStringList components;  // 1 to C
    // One code for each component, in step with it: S for a parenthesis, N for a number, V for
    // other text, and a blank, a number and F or O for a function or an operator.
    QStringList types;
    QStringList functions;   // 1 to F
    // The numbers as the host reads them, last found first, so F functions and operators give F
    // down to 1.
    QList<int> order;
};

// googletest finds this by argument-dependent lookup and prints the formula when a row fails,
// instead of the raw bytes of the struct. It has to stay in the namespace of Split.
void PrintTo(const Split& s, std::ostream* os) { *os << s.formula; }

// Adds the row of the table to the common fixture, so each formula runs with its own set-up, host
// form and control.
class ParserSplitTest : public ParserTest, public ::testing::WithParamInterface<Split> {};

TEST_P(ParserSplitTest, SplitsTheFormula) {
    const Split& s = GetParam();
    // A fresh control parses one formula per test, so no row depends on what another left behind.
    QObject* c = parse(QString::fromUtf8(s.formula));
    EXPECT_EQ(texts(lateGet(c, "componentsListProp")), framed(s.components));
    EXPECT_EQ(texts(lateGet(c, "typeListProp")), framed(s.types));
    EXPECT_EQ(texts(lateGet(c, "functionListProp")), framed(s.functions));
    EXPECT_EQ(numbers(lateGet(c, "orderListProp")), framed(s.order));
    // The parameter list is only sized like the function list.
    EXPECT_EQ(texts(lateGet(c, "paramListProp")), QStringList(s.functions.size() + 2));
    // The control takes the "=" off the formula it keeps, so "=A1" reads back as "A1".
    EXPECT_EQ(lateGet(c, "functionToParse").toString(), QString::fromUtf8(s.formula).mid(1));
}

// Each row gives the formula, its components, their types, the functions and the order. In
// =SUM(A1:B2,3)*2 the "(" closes the name SUM, which gets number 1; the comma closes A1:B2 and the
// ")" closes 3. The "*" stands outside the parentheses, so it is a component of its own with
// number 2, and the last 2 is stored when the text ends. The numbers were recorded as 1, 2 and are
// read as 2, 1.
const std::vector<Split> kSplits = {
    // Shapes of the smallest formulas.
    {"=", {}, {}, {}, {}},
    {"=A1", {"A1"}, {"V"}, {}, {}},
    {"=2.5", {"2.5"}, {"N"}, {}, {}},
    {"=1E3", {"1E3"}, {"N"}, {}, {}},
    // Worked examples.
    {"=SUM(A1:B2,3)*2", {"SUM", "(", "A1:B2", "3", ")", "*", "2"}, {" 1F", "S", "V", "N", "S", " 2O", "N"},
     {"SUM", "*"}, {2, 1}},
    {"=IF(A1>0,SUM(B1:B3),\"none\")", {"IF", "(", "A1>0", "SUM", "(", "B1:B3", ")", "", ")"},
     {" 1F", "S", "V", " 2F", "S", "V", "S", "V", "S"}, {"IF", "SUM"}, {2, 1}},
    // Function names: case kept, table membership, looked up only before "(" or ",".
    {"=sum(a1)", {"sum", "(", "a1", ")"}, {" 1F", "S", "V", "S"}, {"sum"}, {1}},
    {"=Sum(a1)", {"Sum", "(", "a1", ")"}, {" 1F", "S", "V", "S"}, {"Sum"}, {1}},
    {"=FOO(A1)", {"FOO", "(", "A1", ")"}, {"V", "S", "V", "S"}, {}, {}},
    {"=FOO(1,SUM(2))", {"FOO", "(", "1", "SUM", "(", "2", ")", ")"}, {"V", "S", "N", " 1F", "S", "N", "S", "S"},
     {"SUM"}, {1}},
    {"=IF(A1,TRUE,FALSE)", {"IF", "(", "A1", "TRUE", "FALSE", ")"}, {" 1F", "S", "V", " 2F", "V", "S"},
     {"IF", "TRUE"}, {2, 1}},
    {"=ZTEST(A1:A9,0)", {"ZTEST", "(", "A1:A9", "0", ")"}, {" 1F", "S", "V", "N", "S"}, {"ZTEST"}, {1}},
    {"=N(A1)+T(A1)", {"N", "(", "A1", ")", "+", "T", "(", "A1", ")"},
     {" 1F", "S", "V", "S", " 2O", " 3F", "S", "V", "S"}, {"N", "+", "T"}, {3, 2, 1}},
    {"=ERROR.TYPE(A1)*ERRORTYPE(A1)", {"ERROR.TYPE", "(", "A1", ")", "*", "ERRORTYPE", "(", "A1", ")"},
     {" 1F", "S", "V", "S", " 2O", "V", "S", "V", "S"}, {"ERROR.TYPE", "*"}, {2, 1}},
    {"=REGISTER.ID(A1)", {"REGISTER.ID", "(", "A1", ")"}, {" 1F", "S", "V", "S"}, {"REGISTER.ID"}, {1}},
    {"=NORMSDIST(FINW(NORINV(1)))", {"NORMSDIST", "(", "FINW", "(", "NORINV", "(", "1", ")", ")", ")"},
     {" 1F", "S", " 2F", "S", " 3F", "S", "N", "S", "S", "S"}, {"NORMSDIST", "FINW", "NORINV"}, {3, 2, 1}},
    {"=MAX( SUM(A1),SUM (A1))", {"MAX", "(", " SUM", "(", "A1", ")", "", "SUM ", "(", "A1", ")", ")"},
     {" 1F", "S", "V", "S", "V", "S", "V", "V", "S", "V", "S", "S"}, {"MAX"}, {1}},
    {"=SUM", {"SUM"}, {"V"}, {}, {}},
    {"=PI()", {"PI", "(", ")"}, {" 1F", "S", "S"}, {"PI"}, {1}},
    // The name just stored gets its code, not an earlier component of the same text.
    {"=SUM(PI)*PI()", {"SUM", "(", "PI", ")", "*", "PI", "(", ")"}, {" 1F", "S", "V", "S", " 2O", " 3F", "S", "S"},
     {"SUM", "*", "PI"}, {3, 2, 1}},
    // Nested functions.
    {"=ROUND(SUM(A1:A3)/3,2)", {"ROUND", "(", "SUM", "(", "A1:A3", ")", "/3", "2", ")"},
     {" 1F", "S", " 2F", "S", "V", "S", "V", "N", "S"}, {"ROUND", "SUM"}, {2, 1}},
    {"=IF(AND(A1>0,B1<5),MAX(A1,B1),MIN(A1,B1))",
     {"IF", "(", "AND", "(", "A1>0", "B1<5", ")", "", "MAX", "(", "A1", "B1", ")", "", "MIN", "(", "A1", "B1", ")", ")"},
     {" 1F", "S", " 2F", "S", "V", "V", "S", "V", " 3F", "S", "V", "V", "S", "V", " 4F", "S", "V", "V", "S", "S"},
     {"IF", "AND", "MAX", "MIN"}, {4, 3, 2, 1}},
    // Top-level operators and signs; inside parentheses they stay in the element.
    {"=-A1*2+B1", {"-", "A1", "*", "2", "+", "B1"}, {" 1O", "V", " 2O", "N", " 3O", "V"}, {"-", "*", "+"}, {3, 2, 1}},
    {"=-5", {"-", "5"}, {" 1O", "N"}, {"-"}, {1}},
    {"=2*-3", {"2", "*", "-", "3"}, {"N", " 1O", " 2O", "N"}, {"*", "-"}, {2, 1}},
    {"=(A1+B1)*2", {"(", "A1+B1", ")", "*", "2"}, {"S", "V", "S", " 1O", "N"}, {"*"}, {1}},
    {"=SUM(-A1,-2)", {"SUM", "(", "-A1", "-2", ")"}, {" 1F", "S", "V", "N", "S"}, {"SUM"}, {1}},
    {"=A1>=B1&C1^2", {"A1>=B1&C1^2"}, {"V"}, {}, {}},
    // A tenth number and beyond: one blank before the number, whatever its length.
    {"=1+2+3+4+5+6+7+8+9+SUM(1)",
     {"1", "+", "2", "+", "3", "+", "4", "+", "5", "+", "6", "+", "7", "+", "8", "+", "9", "+", "SUM", "(", "1", ")"},
     {"N", " 1O", "N", " 2O", "N", " 3O", "N", " 4O", "N", " 5O", "N", " 6O", "N", " 7O", "N", " 8O", "N", " 9O",
      " 10F", "S", "N", "S"},
     {"+", "+", "+", "+", "+", "+", "+", "+", "+", "SUM"}, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    // References of every form; a quoted sheet name leaves what follows it.
    {"=SUM($A$1,Sheet2!B2:C3,'My Sheet'!A1,[Book1.xls]Sheet1!A1,Sheet1:Sheet3!A1,A:A,1:1,Sales)",
     {"SUM", "(", "$A$1", "Sheet2!B2:C3", "!A1", "[Book1.xls]Sheet1!A1", "Sheet1:Sheet3!A1", "A:A", "1:1", "Sales", ")"},
     {" 1F", "S", "V", "V", "V", "V", "V", "V", "V", "V", "S"}, {"SUM"}, {1}},
    {"='My Sheet'!A1", {"!A1"}, {"V"}, {}, {}},
    {"=R[-1]C*2", {"R[", "-", "1]C", "*", "2"}, {"V", " 1O", "V", " 2O", "N"}, {"-", "*"}, {2, 1}},
    // Strings: the quoted text is dropped, commas in it included; a doubled quote stays inside.
    {"=CONCATENATE(\"a,b\",A1)", {"CONCATENATE", "(", "", "A1", ")"}, {" 1F", "S", "V", "V", "S"}, {"CONCATENATE"},
     {1}},
    {"=IF(A1=\"say \"\"hi\"\"\",1,2)", {"IF", "(", "A1=", "1", "2", ")"}, {" 1F", "S", "V", "N", "N", "S"}, {"IF"},
     {1}},
    // An apostrophe inside a string opens single quoting: the rest of the formula is quoted.
    {"=IF(A1=\"it's\",1,2)", {"IF", "(", "A1="}, {" 1F", "S", "V"}, {"IF"}, {1}},
    // Error values.
    {"=IF(ISERROR(A1),#DIV/0!,A1)", {"IF", "(", "ISERROR", "(", "A1", ")", "", "#DIV/0!", "A1", ")"},
     {" 1F", "S", " 2F", "S", "V", "S", "V", "V", "V", "S"}, {"IF", "ISERROR"}, {2, 1}},
    {"=#N/A", {"#N", "/", "A"}, {"V", " 1O", "V"}, {"/"}, {1}},
    // Empty parameters.
    {"=IF(A1,,B1)", {"IF", "(", "A1", "", "B1", ")"}, {" 1F", "S", "V", "V", "V", "S"}, {"IF"}, {1}},
    {"=SUM(,)", {"SUM", "(", "", ")"}, {" 1F", "S", "V", "S"}, {"SUM"}, {1}},
    {"=IF(SUM(A1),1,2)", {"IF", "(", "SUM", "(", "A1", ")", "", "1", "2", ")"},
     {" 1F", "S", " 2F", "S", "V", "S", "V", "N", "N", "S"}, {"IF", "SUM"}, {2, 1}},
    {"=,A1", {"", "A1"}, {"V", "V"}, {}, {}},
    // Unbalanced parentheses: no error; after a surplus ")" operators stay in the element.
    {"=SUM(A1", {"SUM", "(", "A1"}, {" 1F", "S", "V"}, {"SUM"}, {1}},
    {"=((A1", {"(", "(", "A1"}, {"S", "S", "V"}, {}, {}},
    {"=A1)+B1", {"A1", ")", "+B1"}, {"V", "S", "V"}, {}, {}},
    {"=SUM(A1))*2", {"SUM", "(", "A1", ")", ")", "*2"}, {" 1F", "S", "V", "S", "S", "V"}, {"SUM"}, {1}},
    {"=)(", {")", "("}, {"S", "S"}, {}, {}},
    // Unterminated strings: the rest of the formula is dropped.
    {"=IF(A1=\"abc,1,2)", {"IF", "(", "A1="}, {" 1F", "S", "V"}, {"IF"}, {1}},
    {"='Sheet1!A1+1", {}, {}, {}, {}},
    {"=\"", {}, {}, {}, {}},
};

// Makes one test per row, named by its index, so inserting a row in the middle renumbers the tests
// after it.
INSTANTIATE_TEST_SUITE_P(Formulas, ParserSplitTest, ::testing::ValuesIn(kSplits));

// ----- Formulas the parse does not take ----------------------------------------------------------

TEST_F(ParserTest, AFormulaWithoutItsEqualsSignEmptiesTheListsAndStaysAsItWas) {
    // A leading blank, a missing sign and an empty text all fail the same test on the first
    // character.
    for (const QString& formula : {QStringLiteral(" =A1"), QStringLiteral("A1+1"), QString()}) {
        // A good parse comes first in each round, so the lists hold entries that the invalid
        // formula has to clear.
        QObject* c = parse(QStringLiteral("=SUM(A1)*2"));
        lateLet(c, "functionToParse", Variant(formula));
        expectEmptied(c);
        // Nothing is taken off an invalid formula, because the check comes before the "=" is
        // removed.
        EXPECT_EQ(lateGet(c, "functionToParse").toString(), formula);
    }
    EXPECT_TRUE(user().record().isEmpty());  // no message
}

TEST_F(ParserTest, AValidFormulaAfterAnInvalidOneIsParsedFromAFreshStart) {
    // Leaves the counters advanced by one operator; the formulas below show whether they start
    // again.
    QObject* c = parse(QStringLiteral("=1+2"));
    lateLet(c, "functionToParse", Variant(QStringLiteral("A1*2")));
    lateLet(c, "functionToParse", Variant(QStringLiteral("=B1-3")));
    EXPECT_EQ(texts(lateGet(c, "componentsListProp")), framed({"B1", "-", "3"}));
    EXPECT_EQ(texts(lateGet(c, "typeListProp")), framed({"V", " 1O", "N"}));
    // The minus gets number 1 again. Had the count gone on from the "+" of the first formula, the
    // number would be 2 and the list longer.
    EXPECT_EQ(numbers(lateGet(c, "orderListProp")), framed(QList<int>{1}));
}

TEST_F(ParserTest, AFormulaBeyondSixteenBitCountsIsParsedWhole) {
    // 40,000 top-level operators: more characters, components and function numbers than 32,767.
    const int operators = 40000;
    QString formula = QStringLiteral("=");
    // Each round adds one number and one operator, so the k-th operator is component 2k and has
    // function number k.
    for (int i = 0; i < operators; ++i) formula += QStringLiteral("1+");
    formula += QStringLiteral("SUM(2)");
    QObject* c = parse(formula);

    const QStringList components = texts(lateGet(c, "componentsListProp"));
    const QStringList types = texts(lateGet(c, "typeListProp"));
    // 80,000 components for the pairs, 4 for SUM, "(", "2" and ")", and 2 empty slots: 80,006.
    // ASSERT stops the test here on a wrong size, since the lines below index into the lists.
    ASSERT_EQ(components.size(), 2 * operators + 4 + 2);
    EXPECT_EQ(types[2 * operators], QStringLiteral(" 40000O"));
    EXPECT_EQ(components[2 * operators + 1], QStringLiteral("SUM"));
    EXPECT_EQ(types[2 * operators + 1], QStringLiteral(" 40001F"));
    EXPECT_EQ(types.last(), QString());

    const QList<int> order = numbers(lateGet(c, "orderListProp"));
    // 40,000 operators, SUM and two empty slots: 40,003.
    ASSERT_EQ(order.size(), operators + 3);
    // SUM was found last, as number 40,001, so after the reversal it stands first, and the first
    // operator's 1 stands at index 40,001.
    EXPECT_EQ(order[1], operators + 1);
    EXPECT_EQ(order[operators + 1], 1);
    EXPECT_EQ(texts(lateGet(c, "functionListProp"))[operators + 1], QStringLiteral("SUM"));
    // One character shorter than what was written, the "=" that the control removed.
    EXPECT_EQ(lateGet(c, "functionToParse").toString().size(), formula.size() - 1);
}

// ----- The control and its host ------------------------------------------------------------------

TEST_F(ParserTest, ANewControlHasNoListsAndNoFormula) {
    QObject* c = parserCtrl();
    for (const char* list : {"componentsListProp", "typeListProp", "functionListProp", "paramListProp", "orderListProp"}) {
        const Variant v = lateGet(c, list);
        // ASSERT, because the next line treats the value as an array. An unallocated array is
        // still an array, only without bounds.
        ASSERT_TRUE(v.isArray()) << list;
        EXPECT_FALSE(v.array().isAllocated()) << list;
    }
    EXPECT_EQ(lateGet(c, "functionToParse").toString(), QString());
}

TEST_F(ParserTest, RunParserAfterAParseOnlyEmptiesTheLists) {
    QObject* c = parse(QStringLiteral("=SUM(A1:B2,3)*2"));
    // The first parse left the formula without its "=", so the button finds it invalid: the lists
    // are emptied and the text stays as it is.
    vt::ui::testing::Simulator(hostForms.get<frmParserHost>()).click("parser");
    expectEmptied(c);
    EXPECT_EQ(lateGet(c, "functionToParse").toString(), QStringLiteral("SUM(A1:B2,3)*2"));
}

TEST_F(ParserTest, RunParserOnANewControlEmptiesTheLists) {
    QObject* c = parserCtrl();
    auto* button = qobject_cast<CommandButton*>(vt::ui::testing::Simulator(hostForms.get<frmParserHost>()).find("parser"));
    // Stops the test before the pointer is used, should the button be missing or of another class.
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->caption(), QStringLiteral("Run Parser"));
    // No formula was written, so there is no "=" to find; the click still takes the lists from
    // unallocated to two empty slots.
    vt::ui::testing::Simulator(hostForms.get<frmParserHost>()).click("parser");
    expectEmptied(c);
}

TEST_F(ParserTest, ListsAreCopies) {
    QObject* c = parse(QStringLiteral("=SUM(A1)"));
    Variant parts = lateGet(c, "componentsListProp");
    // Writes into the array this test received. The getters build a new array at each reading, so
    // the control's own list must not change.
    parts.array().at(1) = Variant(QStringLiteral("changed"));
    Variant order = lateGet(c, "orderListProp");
    // For =SUM(A1) the order list is 0, 1, 0; index 1 is its only real entry.
    order.array().at(1) = Variant(int16_t(7));
    EXPECT_EQ(texts(lateGet(c, "componentsListProp"))[1], QStringLiteral("SUM"));
    EXPECT_EQ(numbers(lateGet(c, "orderListProp"))[1], 1);
}

TEST_F(ParserTest, HostsReachTheControlByProgIdAndItsEventsByNumber) {
    QObject* c = parserCtrl();
    ASSERT_NE(qobject_cast<vt::parser::VmParserCtrl*>(c), nullptr);
    // Written in lower case on purpose: the lookup of a program identifier ignores case.
    EXPECT_TRUE(isProgIdRegistered(QStringLiteral("vmparser.vmparserctrl")));
    // The numbers are part of what hosts rely on, so the declaration order of the events in the
    // control must hold.
    EXPECT_EQ(eventNameOf(c, 1), QStringLiteral("wizardResult"));
    EXPECT_EQ(eventNameOf(c, 2), QStringLiteral("stepDescription"));
    // A short order list keeps the 16-bit Integer elements hosts expect.
    lateLet(c, "functionToParse", Variant(QStringLiteral("=1+2")));
    EXPECT_EQ(lateGet(c, "orderListProp").array().at(1).varType(), vt::vbInteger);
}

TEST_F(ParserTest, WithoutItsRegistrationTheControlCannotBeCreated) {
    // Builds the form while the library is still registered; afterwards only the creation of a
    // second control is under test.
    parserCtrl();
    auto& host = hostForms.get<frmParserHost>();
    vt::parser::DllUnregisterServer();
    // Error 429 is the classic "can't create object" number that hosts test for. The failed call
    // leaves no control behind, so the name can be used again below.
    EXPECT_EQ(vt::testkit::errorNumberOf([&] { createControl(host, vt::parser::kProgId, "VmParserCtrl2"); }), 429);
    // Registering again restores creation, and the upper-case identifier shows that creating
    // ignores case as well.
    vt::parser::DllRegisterServer();
    EXPECT_NE(createControl(host, QStringLiteral("VMPARSER.VMPARSERCTRL"), "VmParserCtrl2"), nullptr);
}

}  // namespace
