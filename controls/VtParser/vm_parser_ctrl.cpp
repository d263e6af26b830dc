/*
 * Splits a spreadsheet formula into components and hands the result to the host as lists. Writing
 * functionToParse or pressing the button runs initialiseParser(), which empties the lists and
 * takes off the leading "=", and then parseString(), which scans the text and reverses the order
 * list. During the scan componentCount_ and functionCount_ are the next free slots, so
 * initialisation must come first, and a name must be stored before detectFunction() gives it a
 * code. Each list keeps an empty slot at both ends: C components stand at 1 to C in a list of C +
 * 2.
 */
#include "controls/VtParser/vm_parser_ctrl.h"

#include "controls/VtParser/parser_library.h"
#include "runtime/numtext.h"
#include "runtime/trap.h"

#include <algorithm>
#include <limits>

namespace vt::parser {

namespace {

constexpr const char* kModule = "VmParserCtrl";

Variant textArray(const QStringList& list, bool allocated) {
    // Before the first initialisation the host gets an array without bounds, which it can tell
    // from an emptied list with bounds 0 to 1.
    if (!allocated) return Variant(VariantArray());
    VariantArray a(0, static_cast<int>(list.size()) - 1);
    for (int i = 0; i < list.size(); ++i) a.at(i) = Variant(list[i]);
    return Variant(std::move(a));
}

// Function numbers stay 16-bit Integers as long as they fit; a formula long enough to number more
// gets Longs beyond that.
Variant numberOf(int n) {
    if (n >= std::numeric_limits<int16_t>::min() && n <= std::numeric_limits<int16_t>::max())
        return Variant(static_cast<int16_t>(n));
    return Variant(static_cast<int32_t>(n));
}

// The signed text puts a blank where a minus would stand, so function 1 gives " 1F" and operator
// 10 gives " 10O".
QString numberedCode(int number, QChar kind) { return numberToSignedText(number) + kind; }

}  // namespace

void VmParserCtrl::build() {
    add(Frame1, {0, 0, width(), height()});
    const int tops[] = {480, 1080, 1680, 2280};
    for (int i = 0; i < 4; ++i) {
        // The four boxes are one control array with indexes 0 to 3; their tab positions 1 to 4
        // lead on to the button at 5.
        auto* box = add(Text1, i, {480, tops[i], 4335, 375}, Frame1);
        box->setTabIndex(i + 1);
    }
    add(parser, {1800, 2880, 1455, 255}, Frame1);
    parser->setCaption(QStringLiteral("Run Parser"));
    parser->setTabIndex(5);
    parser->Click = [this] { parser_Click(); };
}

void VmParserCtrl::UserControl_Resize() {
    // The frame fills the control.
    if (Frame1) Frame1->move(0, 0, width(), height());
}

// ----- Properties --------------------------------------------------------------------------------

Variant VmParserCtrl::typeListProp() {
    return trapResult<Variant>({deliverable(), kModule, this}, "Public Property Get typeListProp() As String()",
                               [&](Variant& result) { result = textArray(typeList_, listsAllocated_); });
}

QString VmParserCtrl::functionToParse() {
    return trapResult<QString>({deliverable(), kModule, this}, "Public Property Get functionToParse() As String",
                               [&](QString& result) { result = formula_; });
}

void VmParserCtrl::setFunctionToParse(const QString& aString) {
    trap({deliverable(), kModule, this}, "Public Property Let functionToParse(ByVal aString As String)", [&] {
        formula_ = aString;
        // A formula without its "=" is not parsed: the lists stay emptied to two slots, as the button
        // leaves them, rather than depending on what an earlier parse left in the counters.
        formulaInvalid_ = false;
        initialiseParser();
        if (!formulaInvalid_) parseString();
    });
}

Variant VmParserCtrl::functionListProp() {
    return trapResult<Variant>({deliverable(), kModule, this}, "Public Property Get functionListProp() As String()",
                               [&](Variant& result) { result = textArray(functionList_, listsAllocated_); });
}

Variant VmParserCtrl::paramListProp() {
    return trapResult<Variant>({deliverable(), kModule, this}, "Public Property Get paramListProp() As String()",
                               [&](Variant& result) { result = textArray(paramList_, listsAllocated_); });
}

Variant VmParserCtrl::orderListProp() {
    return trapResult<Variant>({deliverable(), kModule, this}, "Public Property Get orderListProp() As Integer()",
                               [&](Variant& result) {
                                   if (!listsAllocated_) {
                                       result = Variant(VariantArray());
                                       return;
                                   }
                                   VariantArray a(0, static_cast<int>(orderList_.size()) - 1);
                                   // The type is chosen for each element, so a long list holds
                                   // 16-bit numbers up to 32,767 and 32-bit ones above that.
                                   for (int i = 0; i < orderList_.size(); ++i) a.at(i) = numberOf(orderList_[i]);
                                   result = Variant(std::move(a));
                               });
}

Variant VmParserCtrl::componentsListProp() {
    return trapResult<Variant>({deliverable(), kModule, this}, "Public Property Get componentsListProp() As String()",
                               [&](Variant& result) { result = textArray(componentsList_, listsAllocated_); });
}

// ----- The parse ---------------------------------------------------------------------------------

void VmParserCtrl::parser_Click() {
    trap({deliverable(), kModule, this}, "Private Sub parser_Click()", [&] {
        // Cleared before each run, because initialiseParser() only ever sets it. The formula is
        // the one already stored; after a successful parse its "=" is gone, so a click then just
        // empties the lists.
        formulaInvalid_ = false;
        initialiseParser();
        if (!formulaInvalid_) parseString();
    });
}

void VmParserCtrl::initialiseParser() {
    trap({deliverable(), kModule, this}, "Private Sub initialiseParser()", [&] {
        // All five lists are emptied before the formula is checked, so an invalid one never leaves
        // entries of an earlier parse.
        functionList_ = QStringList(2);
        paramList_ = QStringList(2);
        orderList_ = QList<int>(2, 0);
        componentsList_ = QStringList(2);
        typeList_ = QStringList(2);
        listsAllocated_ = true;
        if (!formula_.startsWith(QLatin1Char('='))) {
            formulaInvalid_ = true;
            return;
        }
        formula_ = formula_.mid(1);
        functionsList();
        functionFound_ = false;
        // Both counts start at 1 because slot 0 stays empty.
        functionCount_ = 1;
        componentCount_ = 1;
    });
}

void VmParserCtrl::functionsList() {
    trap({deliverable(), kModule, this}, "Private Sub functionsList()",
         [&] { functionNames_ = worksheetFunctionNames(); });
}

void VmParserCtrl::parseString() {
    trap({deliverable(), kModule, this}, "Private Sub parseString()", [&] {
        separateComponents();
        // The numbers were recorded first found first; the host reads them last found first.
        const int upper = static_cast<int>(orderList_.size()) - 1;
        // Turns around only the entries between the two empty slots: with three functions 0, 1, 2,
        // 3, 0 becomes 0, 3, 2, 1, 0. The end iterator is exclusive, so the last slot stays put.
        if (upper > 1) std::reverse(orderList_.begin() + 1, orderList_.begin() + upper);
    });
}

void VmParserCtrl::separateComponents() {
    trap({deliverable(), kModule, this}, "Private Sub separateComponents()", [&] {
        QString element;
        int depth = 0;
        bool singleQuoted = false;
        bool doubleQuoted = false;
        const QString text = formula_;
        for (const QChar c : text) {
            // Each kind of quote switches only its own flag, and the marks themselves are never
            // kept. A doubled quote switches twice and so stays inside the string; an apostrophe
            // counts even between double quotes.
            if (c == QLatin1Char('\'')) {
                singleQuoted = !singleQuoted;
                continue;
            }
            if (c == QLatin1Char('"')) {
                doubleQuoted = !doubleQuoted;
                continue;
            }
            if (singleQuoted || doubleQuoted) continue;  // quoted text is dropped
            switch (c.unicode()) {
            case '(':
                ++depth;
                // A parenthesis with nothing before it adds no element, so "((A1" gives "(", "("
                // and "A1".
                if (!element.isEmpty()) {
                    // Stored first, because detectFunction() puts its code on the component stored
                    // last.
                    storeElement(element);
                    detectFunction(element);
                    // The count moves on only after the name has used its number, in both the
                    // function list and the type code.
                    if (functionFound_) ++functionCount_;
                    functionFound_ = false;
                    element.clear();
                }
                storeComponent(QStringLiteral("("), QStringLiteral("S"));
                break;
            case ')':
                --depth;
                if (!element.isEmpty()) {
                    storeElement(element);
                    element.clear();
                }
                storeComponent(QStringLiteral(")"), QStringLiteral("S"));
                break;
            case ',':
                // Stored even when empty, unlike at a parenthesis: IF(A1,,B1) keeps its missing
                // parameter as an empty V component, and a comma right after ")" adds one too.
                storeElement(element);
                // A name before a comma is looked up as well, so TRUE in IF(A1,TRUE,FALSE) is
                // numbered as a function, while FALSE before ")" is not.
                detectFunction(element);
                if (functionFound_) ++functionCount_;
                functionFound_ = false;
                element.clear();
                break;
            case '+':
            case '-':
            case '*':
            case '/':
                // Operators split the formula only at depth 0. Inside parentheses, and after a
                // surplus ")" has made the depth negative, they stay in the element.
                if (depth != 0) {
                    element += c;
                    break;
                }
                if (!element.isEmpty()) {
                    storeElement(element);
                    element.clear();
                }
                // The code and the list entry must carry the same number, so the count is raised
                // only after both are written.
                storeComponent(QString(c), numberedCode(functionCount_, QLatin1Char('O')));
                numberFunction(QString(c));
                ++functionCount_;
                break;
            default:
                element += c;
                break;
            }
        }
        if (!element.isEmpty()) {
            if (componentCount_ == 0) componentCount_ = 1;
            // The rest of the text is stored without a function lookup, so =SUM gives a plain V.
            // The count stays on this slot, as nothing is stored after it.
            storeElement(element, false);
        }
    });
}

void VmParserCtrl::detectFunction(QString& element) {
    trap({deliverable(), kModule, this}, "Private Sub detectFunction(element As String)", [&] {
        // Only the lookup uses upper case; the lists keep the name as the user typed it.
        const QString upper = element.toUpper();
        if (!functionNames_.contains(upper)) return;
        functionFound_ = true;
        numberFunction(element);
        componentId(element, numberedCode(functionCount_, QLatin1Char('F')));
    });
}

int VmParserCtrl::componentId(const QString& component, const QString& varType) {
    return trapResult<int>(
        {deliverable(), kModule, this},
        "Private Function componentId(ByVal component As String, ByVal varType As String) As Integer",
        [&](int& result) {
            // The function's name is the component stored last. (Searching for the first equal text
            // from the function's number on would tag an earlier, unrelated component of the same
            // text: PI in =SUM(PI)*PI().)
            const int index = componentCount_ - 1;
            if (index < 0 || index >= componentsList_.size() || componentsList_[index] != component) return;
            typeList_[index] = varType;
            result = index;
        });
}

void VmParserCtrl::storeComponent(const QString& component, const QString& typeCode, bool advance) {
    // Two more than the index: one slot for this component and one for the empty end. Storing at
    // index 1 makes a list of three.
    componentsList_.resize(componentCount_ + 2);
    typeList_.resize(componentCount_ + 2);
    componentsList_[componentCount_] = component;
    typeList_[componentCount_] = typeCode;
    if (advance) ++componentCount_;
}

void VmParserCtrl::storeElement(const QString& element, bool advance) {
    // 2.5 and 1E3 become N; references, names, comparisons and empty text become V.
    // detectFunction() may replace the V afterwards.
    storeComponent(element, isNumericText(element) ? QStringLiteral("N") : QStringLiteral("V"), advance);
}

void VmParserCtrl::numberFunction(const QString& text) {
    // The three lists grow together so that their bounds agree, though the parameter list never
    // receives a text.
    functionList_.resize(functionCount_ + 2);
    orderList_.resize(functionCount_ + 2);
    paramList_.resize(functionCount_ + 2);
    functionList_[functionCount_] = text;
    // Each entry is its own index at first; the finding order shows only after parseString() has
    // reversed the list.
    orderList_[functionCount_] = functionCount_;
}

}  // namespace vt::parser
