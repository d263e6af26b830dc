/*
 * Turns the text of a cell formula into a tree, prints the tree back as text, calculates it, and
 * keeps its references right when sheets change. Parser descends one method per precedence level
 * and returns the root node, while the references it meets go into the formula's refs list, where
 * nodes find them by index. Printing and evaluation both walk that same tree, asking FormulaEnv
 * for sheet names and cell values. The functions for edits, deletions and copies leave the tree
 * alone and change only the refs list, so the next print or evaluation picks up the new state.
 */
#include "sheet/formula.h"

#include "runtime/numtext.h"
#include "sheet/constants.h"
#include "sheet/display.h"

#include <QStringList>
#include <cmath>

namespace vt::sheet {

namespace {

// ---------------------------------------------------------------- parsing

class Parser {
public:
    // Keeps its own copy of the text but only references to env and f, so both must outlive the
    // parser. References and the unknown-function flag are written into f during the parse; the
    // root node is returned instead.
    Parser(const QString& text, FormulaEnv& env, Formula& f) : s_(text), env_(env), f_(f) {}

    // Anything left after a complete expression is an error: "1 2" parses the 1, stops at the 2
    // and fails.
    FormulaNode parseAll() {
        FormulaNode n = comparison();
        skipSpace();
        if (pos_ < s_.size()) fail();
        return n;
    }

private:
    // Being noreturn lets the parsing methods end in fail() without a return value, and lets
    // callers go on as if the checked condition held.
    [[noreturn]] void fail() { refuse(QStringLiteral("The formula contains an error: =%1").arg(s_)); }
    void skipSpace() {
        while (pos_ < s_.size() && s_[pos_] == QLatin1Char(' ')) ++pos_;
    }
    // Looks without consuming the character, though the spaces before it are skipped for good.
    bool peek(QChar c) {
        skipSpace();
        return pos_ < s_.size() && s_[pos_] == c;
    }
    // Consumes the operator only on a match; otherwise nothing but leading spaces is consumed, so
    // the caller can try the next operator from the same place.
    bool accept(const char* op) {
        skipSpace();
        const QLatin1String o(op);
        if (QStringView(s_).mid(pos_).startsWith(o)) {
            pos_ += o.size();
            return true;
        }
        return false;
    }
    static FormulaNode binary(const QString& op, FormulaNode a, FormulaNode b) {
        FormulaNode n;
        n.kind = FormulaNode::Binary;
        n.text = op;
        n.args.push_back(std::move(a));
        n.args.push_back(std::move(b));
        return n;
    }

    // The loosest level of the grammar, and the entry point for parentheses and function
    // arguments. Chains group from the left: 1<2<3 is (1<2)<3, which compares TRUE with 3 and
    // gives FALSE, as Booleans rank above numbers.
    FormulaNode comparison() {
        FormulaNode a = concat();
        while (true) {
            // The two-character operators must come first. Were "<" tried before "<=", it would
            // match the first half and leave a stray "=" for concat() to fail on.
            const char* ops[] = {"<>", "<=", ">=", "=", "<", ">"};
            const char* found = nullptr;
            for (const char* op : ops)
                if (accept(op)) {
                    found = op;
                    break;
                }
            if (!found) return a;
            a = binary(QString::fromLatin1(found), std::move(a), concat());
        }
    }
    // Binds looser than + and -, so "a"&1+2 joins "a" with 3.
    FormulaNode concat() {
        FormulaNode a = additive();
        while (accept("&")) a = binary(QStringLiteral("&"), std::move(a), additive());
        return a;
    }
    // Looping rather than recursing on the right side makes the operators group from the left:
    // 10-4-3 is (10-4)-3 = 3, not 9.
    FormulaNode additive() {
        FormulaNode a = multiplicative();
        while (true) {
            if (accept("+")) a = binary(QStringLiteral("+"), std::move(a), multiplicative());
            else if (accept("-")) a = binary(QStringLiteral("-"), std::move(a), multiplicative());
            else return a;
        }
    }
    FormulaNode multiplicative() {
        FormulaNode a = power();
        while (true) {
            if (accept("*")) a = binary(QStringLiteral("*"), std::move(a), power());
            else if (accept("/")) a = binary(QStringLiteral("/"), std::move(a), power());
            else return a;
        }
    }
    // Groups from the left as well, so 2^3^2 is 8^2 = 64. The operands come from unary(), so a
    // sign binds tighter than the power: -2^2 is (-2)^2 = 4.
    FormulaNode power() {
        FormulaNode a = unary();
        while (accept("^")) a = binary(QStringLiteral("^"), std::move(a), unary());
        return a;
    }
    // Signs nest by recursion, so --3 becomes two Negate nodes. The percent sign is taken after
    // the primary and before the sign is applied: -5% is the negation of 5%.
    FormulaNode unary() {
        if (accept("-")) {
            FormulaNode n;
            n.kind = FormulaNode::Negate;
            n.args.push_back(unary());
            return n;
        }
        if (accept("+")) {
            FormulaNode n;
            n.kind = FormulaNode::Plus;
            n.args.push_back(unary());
            return n;
        }
        FormulaNode p = primary();
        // Each further % wraps what has been read so far, so 50%% is 50 divided by 100 twice,
        // 0.005.
        while (accept("%")) {
            FormulaNode n;
            n.kind = FormulaNode::Percent;
            n.args.push_back(std::move(p));
            p = std::move(n);
        }
        return p;
    }

    // Characters of an unquoted sheet name, a function name or a cell address with $ marks.
    // reference() leaves the dot out again when it reads an address.
    static bool identChar(QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('$');
    }

    // Chooses by the first character. Where that is not enough, it reads ahead and then sets pos_
    // back to the start, so that number() or reference() reads the text from its beginning.
    FormulaNode primary() {
        skipSpace();
        if (pos_ >= s_.size()) fail();
        const QChar c = s_[pos_];
        if (c == QLatin1Char('(')) {
            ++pos_;
            FormulaNode n;
            // Parentheses keep a node of their own although the tree already holds the grouping,
            // because print() writes none by itself: without the node, (1+2)*3 would print as
            // 1+2*3.
            n.kind = FormulaNode::Paren;
            n.args.push_back(comparison());
            if (!accept(")")) fail();
            return n;
        }
        if (c == QLatin1Char('"')) return stringLiteral();
        if (c == QLatin1Char('#')) {
            for (const char* e : {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"}) {
                const QLatin1String t(e);
                if (QStringView(s_).mid(pos_).startsWith(t, Qt::CaseInsensitive)) {
                    pos_ += t.size();
                    FormulaNode n;
                    n.kind = FormulaNode::Error;
                    // The lookup gets the spelling from the list above, not the typed one, so #n/a
                    // works too. The result is dereferenced unchecked, so a spelling added to the
                    // list must also be known to errorCodeFromText.
                    n.error = *errorCodeFromText(t);
                    return n;
                }
            }
            fail();
        }
        if (c == QLatin1Char('\'')) {
            const QString sheet = quotedName();
            if (!accept("!")) fail();
            return reference(sheet, true);
        }
        if (c.isDigit() || c == QLatin1Char('.')) {
            // A number, or whole rows such as 3:5.
            const qsizetype start = pos_;
            while (pos_ < s_.size() && (s_[pos_].isDigit())) ++pos_;
            // Digits directly followed by a colon are a row range. Requiring at least one digit
            // keeps a leading "." out of this branch; 1.5 stops at its dot and goes on to
            // number().
            if (pos_ < s_.size() && s_[pos_] == QLatin1Char(':') && pos_ > start) {
                pos_ = start;
                return reference(QString(), false);
            }
            pos_ = start;
            return number();
        }
        if (identChar(c) || c == QLatin1Char('[')) {
            const qsizetype start = pos_;
            QString word;
            // The brackets stay part of the word, so findSheet() receives "[Book1]Sheet1" in one
            // piece.
            if (c == QLatin1Char('[')) {  // [Book]Sheet!
                const qsizetype close = s_.indexOf(QLatin1Char(']'), pos_);
                if (close < 0) fail();
                word = s_.mid(pos_, close - pos_ + 1);
                pos_ = close + 1;
            }
            while (pos_ < s_.size() && identChar(s_[pos_])) word += s_[pos_++];
            // The "!" must follow the name directly, so this test comes before the spaces are
            // skipped.
            if (pos_ < s_.size() && s_[pos_] == QLatin1Char('!')) {
                ++pos_;
                return reference(word, true);
            }
            skipSpace();
            // Spaces are allowed between a function name and its parenthesis. A word with a $ can
            // only be an address, so it is not taken for a function.
            if (pos_ < s_.size() && s_[pos_] == QLatin1Char('(') && !word.contains(QLatin1Char('$'))) {
                ++pos_;
                return function(word.toUpper());
            }
            if (word.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
                word.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
                FormulaNode n;
                n.kind = FormulaNode::Boolean;
                n.number = word.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ? 1 : 0;
                return n;
            }
            // What remains must be an address such as A1, $B$2:C9 or $3:$5. The word stopped at
            // the colon, so reference() starts over to read both ends. A bracketed name without
            // "!" also lands here and fails, as an address cannot start with "[".
            pos_ = start;
            return reference(QString(), false);
        }
        fail();
    }

    // Entered on the opening quote and left just past the closing one. A doubled quote stands for
    // one: 'It''s' gives It's. Reaching the end of the text first is an error.
    QString quotedName() {
        ++pos_;  // opening quote
        QString name;
        while (true) {
            if (pos_ >= s_.size()) fail();
            if (s_[pos_] == QLatin1Char('\'')) {
                if (pos_ + 1 < s_.size() && s_[pos_ + 1] == QLatin1Char('\'')) {
                    name += QLatin1Char('\'');
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return name;
            }
            name += s_[pos_++];
        }
    }

    // Follows the same doubling rule with double quotes: "a""b" holds a"b. The node stores the
    // unescaped text, and print() doubles the quotes again.
    FormulaNode stringLiteral() {
        ++pos_;
        FormulaNode n;
        n.kind = FormulaNode::Text;
        while (true) {
            if (pos_ >= s_.size()) fail();
            if (s_[pos_] == QLatin1Char('"')) {
                if (pos_ + 1 < s_.size() && s_[pos_ + 1] == QLatin1Char('"')) {
                    n.text += QLatin1Char('"');
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return n;
            }
            n.text += s_[pos_++];
        }
    }

    FormulaNode number() {
        const qsizetype start = pos_;
        while (pos_ < s_.size() && (s_[pos_].isDigit() || s_[pos_] == QLatin1Char('.'))) ++pos_;
        // The exponent is taken only when a digit follows it, with or without a sign. In "2E+" the
        // number ends at 2 and the rest is left over for parseAll() to reject.
        if (pos_ < s_.size() && (s_[pos_] == QLatin1Char('E') || s_[pos_] == QLatin1Char('e'))) {
            qsizetype p = pos_ + 1;
            if (p < s_.size() && (s_[p] == QLatin1Char('+') || s_[p] == QLatin1Char('-'))) ++p;
            if (p < s_.size() && s_[p].isDigit()) {
                pos_ = p;
                while (pos_ < s_.size() && s_[pos_].isDigit()) ++pos_;
            }
        }
        bool ok = false;
        const double v = s_.mid(start, pos_ - start).toDouble(&ok);
        if (!ok) fail();
        FormulaNode n;
        n.kind = FormulaNode::Number;
        n.number = v;
        return n;
    }

    // Reads one address, or two joined by a colon without spaces, and leaves its meaning to
    // parseArea(). When qualified, the caller has already consumed the name and its "!", and the
    // sheet must exist at this moment; an unqualified reference stores no sheet.
    FormulaNode reference(const QString& sheetName, bool qualified) {
        skipSpace();
        const qsizetype start = pos_;
        auto token = [&]() {
            const qsizetype b = pos_;
            while (pos_ < s_.size() && identChar(s_[pos_]) && s_[pos_] != QLatin1Char('.')) ++pos_;
            return s_.mid(b, pos_ - b);
        };
        QString text = token();
        if (pos_ < s_.size() && s_[pos_] == QLatin1Char(':')) {
            ++pos_;
            text += QLatin1Char(':') + token();
        }
        auto area = parseArea(text);
        if (!area || text.isEmpty()) {
            pos_ = start;
            fail();
        }
        FormulaRef r;
        r.rect = area->rect;
        r.absR1 = area->absR1;
        r.absC1 = area->absC1;
        r.absR2 = area->absR2;
        r.absC2 = area->absC2;
        r.isRange = area->isRange;
        if (qualified) {
            auto sheet = env_.findSheet(sheetName);
            if (!sheet) refuse(QStringLiteral("Reference is not valid: %1").arg(sheetName));
            r.sheet = sheet;
            r.qualified = true;
        }
        f_.refs.push_back(r);
        FormulaNode n;
        n.kind = FormulaNode::Reference;
        // An index rather than a pointer, since refs may reallocate while it grows and
        // copyFormula() copies the list along with the tree.
        n.ref = static_cast<int>(f_.refs.size() - 1);
        return n;
    }

    // Entered with the opening parenthesis consumed and the name in capitals. F() has no
    // arguments, while F(1,) has two, the second one missing.
    FormulaNode function(const QString& name) {
        static const QStringList known = {"SUM",   "IF",    "AND",  "OR",  "NOT", "MIN",     "MAX",
                                          "AVERAGE", "COUNT", "COUNTA", "ABS", "ROUND", "LEN", "ISERROR",
                                          "ISBLANK"};
        FormulaNode n;
        n.kind = FormulaNode::Function;
        n.text = name;
        // An unknown name is no parse error: its arguments are parsed as usual, so the formula
        // still prints in full, while evaluating the call gives #NAME?. A function added to
        // Evaluator::function() belongs in this list too, or its formulas stay flagged.
        if (!known.contains(name)) f_.unknownFunction = true;
        if (accept(")")) return n;
        while (true) {
            skipSpace();
            // Only peeks, so that the comma or parenthesis is still there for the checks below.
            // IF(A1,,2) thus gets a Missing node as its second argument, and the third keeps its
            // position.
            if (peek(QLatin1Char(',')) || peek(QLatin1Char(')'))) {
                FormulaNode m;
                m.kind = FormulaNode::Missing;
                n.args.push_back(m);
            } else {
                n.args.push_back(comparison());
            }
            if (accept(",")) continue;
            if (accept(")")) return n;
            fail();
        }
    }

    QString s_;
    // Index of the next unread character; it may equal the size of the text, so it is checked
    // before each direct access.
    qsizetype pos_ = 0;
    FormulaEnv& env_;
    Formula& f_;
};

// ---------------------------------------------------------------- printing

QString refText(const FormulaRef& r, FormulaEnv& env) {
    // Builds the qualifier and the cells separately, because either can be gone. Deleted cells on
    // a living sheet give Data!#REF!, a deleted sheet gives #REF!A1, and with both gone a single
    // #REF! remains.
    QString q;
    if (r.sheetGone) {
        q = QString();
    } else if (r.qualified) {
        auto s = r.sheet.lock();
        // The name is asked for at each print, not stored at parse time, which is how a renamed
        // sheet shows up in the text.
        q = quoteSheetName(s ? env.qualifierOf(s.get()) : r.goneSheetName) + QLatin1Char('!');
    }
    if (r.cellsGone) return q + QStringLiteral("#REF!");
    QString cells;
    // Full-width rows are written as 3:5 and full-height columns as A:C, each end with its own $
    // mark, instead of as a pair of corner cells.
    if (r.rect.wholeRows() && r.isRange) {
        cells = (r.absR1 ? "$" : "") + QString::number(r.rect.r1) + ':' + (r.absR2 ? "$" : "") +
                QString::number(r.rect.r2);
    } else if (r.rect.wholeColumns() && r.isRange) {
        cells = (r.absC1 ? "$" : "") + columnLetters(r.rect.c1) + ':' + (r.absC2 ? "$" : "") +
                columnLetters(r.rect.c2);
    } else {
        cells = cellText(r.rect.r1, r.rect.c1, r.absR1, r.absC1);
        if (r.isRange) cells += QLatin1Char(':') + cellText(r.rect.r2, r.rect.c2, r.absR2, r.absC2);
    }
    if (r.sheetGone) return QStringLiteral("#REF!") + cells;
    return q + cells;
}

// Appends to out as it walks the tree. Spaces in the typed formula were not kept, so "sum( 1 , 2
// )" comes back as SUM(1,2).
void print(const FormulaNode& n, const Formula& f, FormulaEnv& env, QString& out) {
    switch (n.kind) {
    case FormulaNode::Number: out += formulaNumberText(n.number); break;
    case FormulaNode::Text: out += QLatin1Char('"') + QString(n.text).replace("\"", "\"\"") + QLatin1Char('"'); break;
    case FormulaNode::Boolean: out += n.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); break;
    case FormulaNode::Error: out += errorText(n.error); break;
    case FormulaNode::Reference: out += refText(f.refs[n.ref], env); break;
    case FormulaNode::Negate: out += QLatin1Char('-'); print(n.args[0], f, env, out); break;
    case FormulaNode::Plus: out += QLatin1Char('+'); print(n.args[0], f, env, out); break;
    case FormulaNode::Percent: print(n.args[0], f, env, out); out += QLatin1Char('%'); break;
    // Adds no parentheses of its own; the grouping in the text comes from the Paren nodes, so a
    // tree changed or built by other means needs them wherever precedence asks for them.
    case FormulaNode::Binary:
        print(n.args[0], f, env, out);
        out += n.text;
        print(n.args[1], f, env, out);
        break;
    case FormulaNode::Paren:
        out += QLatin1Char('(');
        print(n.args[0], f, env, out);
        out += QLatin1Char(')');
        break;
    case FormulaNode::Function:
        out += n.text + QLatin1Char('(');
        for (size_t i = 0; i < n.args.size(); ++i) {
            if (i) out += QLatin1Char(',');
            print(n.args[i], f, env, out);
        }
        out += QLatin1Char(')');
        break;
    // Prints nothing, so the commas around it alone mark the gap, as in IF(A1,,2).
    case FormulaNode::Missing: break;
    }
}

// ---------------------------------------------------------------- evaluation

struct Value {
    // Left empty when ref is set: the cell is not read until scalar() or a range walk needs it.
    Variant v;
    const FormulaRef* ref = nullptr;  // set when the value is a reference
};

Variant err(int code) { return Variant(ErrorValue{code}); }

// Calculates a parsed formula without changing it. eval() leaves references unresolved so that
// functions can tell a range from a plain value; operators and one-value arguments resolve them
// through scalar(). Errors travel as ordinary values, not as exceptions.
class Evaluator {
public:
    Evaluator(const Formula& f, Worksheet* host, FormulaEnv& env) : f_(f), host_(host), env_(env) {}

    Variant result() {
        Variant v = scalar(eval(f_.root));
        if (v.isEmpty()) return 0.0;
        return v;
    }

private:
    // Unqualified references mean the sheet the formula sits on. Null means the qualified sheet no
    // longer exists; eval() turns that into #REF! before a cell is read.
    Worksheet* sheetOf(const FormulaRef& r) {
        if (!r.qualified) return host_;
        auto s = r.sheet.lock();
        return s ? s.get() : nullptr;
    }

    Value eval(const FormulaNode& n) {
        switch (n.kind) {
        case FormulaNode::Number: return {n.number};
        case FormulaNode::Text: return {n.text};
        case FormulaNode::Boolean: return {n.number != 0};
        case FormulaNode::Error: return {err(n.error)};
        case FormulaNode::Missing: return {Variant()};
        case FormulaNode::Reference: {
            const FormulaRef& r = f_.refs[n.ref];
            if (r.sheetGone || r.cellsGone || !sheetOf(r)) return {err(xlErrRef)};
            // Points into f_.refs, so it stays valid only while the formula is unchanged.
            return {Variant(), &r};
        }
        // Passes a reference through unresolved, so SUM((A1:A3)) still sees a range.
        case FormulaNode::Paren: return eval(n.args[0]);
        // An error operand is handed on as it is; anything else must read as a number. Plus
        // converts too, so +TRUE is 1, not TRUE.
        case FormulaNode::Negate:
        case FormulaNode::Plus:
        case FormulaNode::Percent: {
            Variant a = scalar(eval(n.args[0]));
            if (a.isError()) return {a};
            auto x = toNumber(a);
            if (!x) return {err(xlErrValue)};
            if (n.kind == FormulaNode::Negate) return {-*x};
            if (n.kind == FormulaNode::Percent) return {*x / 100.0};
            return {*x};
        }
        case FormulaNode::Binary: return {binary(n)};
        case FormulaNode::Function: return {function(n)};
        }
        return {err(xlErrValue)};
    }

    // The value of a one-cell reference; a larger one is #VALUE! in a scalar place.
    Variant scalar(const Value& v) {
        if (!v.ref) return v.v;
        const FormulaRef& r = *v.ref;
        // Compares the corners and not isRange, so A1:A1 still counts as one cell.
        if (r.rect.r1 != r.rect.r2 || r.rect.c1 != r.rect.c2) return err(xlErrValue);
        return env_.valueAt(sheetOf(r), r.rect.r1, r.rect.c1);
    }

    // An empty value counts as 0 and TRUE as 1, a date gives its serial, and text is read by the
    // locale's rules. An error yields nullopt, so callers test for errors first; otherwise the
    // original error would turn into #VALUE!.
    static std::optional<double> toNumber(const Variant& v) {
        if (v.isEmpty()) return 0.0;
        if (v.isBool()) return v.toBool() ? 1.0 : 0.0;
        if (v.isNumber()) return v.toDouble();
        if (v.isDate()) return v.toDate().serial;
        if (v.isString()) return parseLocaleNumber(v.toString());
        return std::nullopt;
    }

    static QString toText(const Variant& v) {
        if (v.isEmpty()) return QString();
        if (v.isBool()) return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (v.isNumber()) return generalNumberText(v.toDouble(), 20);
        return v.toString();
    }

    // Sorting class for comparisons: numbers < texts < Booleans.
    static int rank(const Variant& v) {
        // Dates share the class of numbers. Empties and errors would also fall into it, but
        // binary() has dealt with both before it asks.
        if (v.isString()) return 1;
        if (v.isBool()) return 2;
        return 0;
    }

    // Evaluates both sides before looking at errors, and the left one wins: 1/0+#N/A is #DIV/0!.
    Variant binary(const FormulaNode& n) {
        Variant a = scalar(eval(n.args[0]));
        Variant b = scalar(eval(n.args[1]));
        if (a.isError()) return a;
        if (b.isError()) return b;
        const QString& op = n.text;
        if (op == QLatin1String("&")) return toText(a) + toText(b);
        if (op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<") ||
            op == QLatin1String(">") || op == QLatin1String("<=") || op == QLatin1String(">=")) {
            // An empty cell compares as the other side's empty value.
            if (a.isEmpty()) a = b.isString() ? Variant(QString()) : b.isBool() ? Variant(false) : Variant(0.0);
            // By now a is already filled in, so when both cells are empty, a became 0 and b
            // follows as 0: they compare as equal.
            if (b.isEmpty()) b = a.isString() ? Variant(QString()) : a.isBool() ? Variant(false) : Variant(0.0);
            int c;
            // Comparison converts no text, unlike arithmetic: "10">9 is TRUE merely because texts
            // rank above numbers, and "1"=1 is FALSE.
            if (rank(a) != rank(b)) {
                c = rank(a) < rank(b) ? -1 : 1;
            } else if (a.isString()) {
                // Letter case is ignored, so "abc"="ABC" is TRUE.
                c = QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
            } else {
                const double x = toNumber(a).value_or(0), y = toNumber(b).value_or(0);
                c = x < y ? -1 : (x > y ? 1 : 0);
            }
            if (op == QLatin1String("=")) return c == 0;
            if (op == QLatin1String("<>")) return c != 0;
            if (op == QLatin1String("<")) return c < 0;
            if (op == QLatin1String(">")) return c > 0;
            if (op == QLatin1String("<=")) return c <= 0;
            return c >= 0;
        }
        auto x = toNumber(a), y = toNumber(b);
        if (!x || !y) return err(xlErrValue);
        double r = 0;
        if (op == QLatin1String("+")) r = *x + *y;
        else if (op == QLatin1String("-")) r = *x - *y;
        else if (op == QLatin1String("*")) r = *x * *y;
        else if (op == QLatin1String("/")) {
            // Tested before dividing, since the infinite quotient would otherwise be reported as
            // #NUM! below.
            if (*y == 0) return err(xlErrDiv0);
            r = *x / *y;
        } else if (op == QLatin1String("^")) {
            r = std::pow(*x, *y);
        }
        // Catches overflow as well as powers without a real result: (-8)^0.5 is NaN and 0^-1 is
        // infinite, and both become #NUM!.
        if (!std::isfinite(r)) return err(xlErrNum);
        return r;
    }

    // Numbers of the arguments as SUM takes them: referenced cells count only when they hold
    // numbers; direct arguments also when they read as numbers. The first error stops.
    std::optional<Variant> collectNumbers(const FormulaNode& n, std::vector<double>& out, bool countAll,
                                          int* nonEmpty) {
        // With countAll, errors and unreadable text no longer stop the walk; they only add to
        // nonEmpty. Take COUNT over cells holding 1, "2" and #N/A, plus the direct arguments "x"
        // and "5": out receives 1 and 5, so COUNT is 2, while nonEmpty reaches 5, which COUNTA
        // would return.
        for (const FormulaNode& a : n.args) {
            Value v = eval(a);
            if (v.ref) {
                std::optional<Variant> error;
                env_.forEachValue(sheetOf(*v.ref), v.ref->rect, [&](const Variant& x) {
                    // The callback cannot end the walk, so once an error is found the remaining
                    // cells are just ignored.
                    if (error) return;
                    if (x.isError() && !countAll) error = x;
                    else if (x.isNumber()) out.push_back(x.toDouble());
                    if (nonEmpty && !x.isEmpty()) ++*nonEmpty;
                });
                if (error) return error;
                continue;
            }
            if (v.v.isError()) {
                if (!countAll) return v.v;
                if (nonEmpty) ++*nonEmpty;
                continue;
            }
            // An omitted argument is skipped before toNumber() could turn it into a 0, which would
            // lower the average in AVERAGE(4,).
            if (a.kind == FormulaNode::Missing) continue;
            if (nonEmpty) ++*nonEmpty;
            auto x = toNumber(v.v);
            if (x) out.push_back(*x);
            else if (!countAll) return err(xlErrValue);
        }
        return std::nullopt;
    }

    Variant logical(const FormulaNode& n, bool isAnd) {
        // Starts at the value that changes nothing, TRUE for AND and FALSE for OR.
        bool acc = isAnd;
        bool any = false;
        for (const FormulaNode& a : n.args) {
            Value v = eval(a);
            std::vector<Variant> items;
            if (v.ref) env_.forEachValue(sheetOf(*v.ref), v.ref->rect, [&](const Variant& x) { items.push_back(x); });
            else items.push_back(v.v);
            for (const Variant& x : items) {
                // There is no early exit once the outcome is settled, so OR(TRUE,1/0) is #DIV/0!,
                // not TRUE.
                if (x.isError()) return x;
                // Text in a referenced cell is ignored, but text given directly must read as a
                // number, so AND("x") is #VALUE!. Empty cells and omitted arguments are skipped
                // either way.
                if (x.isEmpty() || (v.ref && x.isString())) continue;
                auto d = toNumber(x);
                if (!d) return err(xlErrValue);
                any = true;
                acc = isAnd ? (acc && *d != 0) : (acc || *d != 0);
            }
        }
        // Nothing usable was found, for instance only empty cells, so the starting value must not
        // pass for a result.
        if (!any) return err(xlErrValue);
        return acc;
    }

    // Compares names in capitals, as the parser stored them. A wrong number of arguments gives
    // #VALUE! at calculation time, not a parse error.
    Variant function(const FormulaNode& n) {
        const QString& name = n.text;
        const size_t argc = n.args.size();
        if (name == QLatin1String("IF")) {
            if (argc < 2 || argc > 3) return err(xlErrValue);
            Variant c = scalar(eval(n.args[0]));
            if (c.isError()) return c;
            auto d = toNumber(c);
            if (!d) return err(xlErrValue);
            // Only the chosen branch is evaluated, so IF(B1=0,0,A1/B1) gives 0 and no #DIV/0! when
            // B1 is 0. With no third argument a false condition yields FALSE, whereas an omitted
            // one, as in IF(A1,2,), yields 0.
            if (*d != 0) return scalarOrEmpty(n.args[1]);
            if (argc == 3) return scalarOrEmpty(n.args[2]);
            return false;
        }
        if (name == QLatin1String("SUM") || name == QLatin1String("MIN") || name == QLatin1String("MAX") ||
            name == QLatin1String("AVERAGE") || name == QLatin1String("COUNT") || name == QLatin1String("COUNTA")) {
            std::vector<double> xs;
            int nonEmpty = 0;
            // True for both COUNT and COUNTA, the two that must not stop at errors.
            const bool counting = name.startsWith(QLatin1String("COUNT"));
            if (auto e = collectNumbers(n, xs, counting, &nonEmpty)) return *e;
            if (name == QLatin1String("COUNT")) return double(xs.size());
            if (name == QLatin1String("COUNTA")) return double(nonEmpty);
            if (name == QLatin1String("SUM")) {
                double s = 0;
                for (double x : xs) s += x;
                return s;
            }
            // Must come before xs[0] is read. With no numbers, AVERAGE is #DIV/0! while MIN and
            // MAX are 0.
            if (xs.empty()) return name == QLatin1String("AVERAGE") ? err(xlErrDiv0) : Variant(0.0);
            // Seeding with the first number rather than 0 keeps MAX(-3,-1) at -1.
            double r = xs[0], s = 0;
            for (double x : xs) {
                s += x;
                if (name == QLatin1String("MIN")) r = std::min(r, x);
                if (name == QLatin1String("MAX")) r = std::max(r, x);
            }
            return name == QLatin1String("AVERAGE") ? Variant(s / double(xs.size())) : Variant(r);
        }
        if (name == QLatin1String("AND") || name == QLatin1String("OR")) return logical(n, name == QLatin1String("AND"));
        if (name == QLatin1String("NOT") || name == QLatin1String("ABS") || name == QLatin1String("LEN") ||
            name == QLatin1String("ISERROR") || name == QLatin1String("ISBLANK")) {
            if (argc != 1) return err(xlErrValue);
            // The unresolved value is kept beside the scalar because ISBLANK needs to know that
            // its argument was a reference.
            Value v = eval(n.args[0]);
            Variant x = scalar(v);
            // Has to run before errors are handed on, or ISERROR would return the error it is
            // meant to detect. A range of several cells is #VALUE! as a scalar, so ISERROR gives
            // TRUE for it.
            if (name == QLatin1String("ISERROR")) return x.isError();
            if (name == QLatin1String("ISBLANK")) return v.ref != nullptr && x.isEmpty();
            if (x.isError()) return x;
            // Measures the text form of any value, so LEN(TRUE) is 4.
            if (name == QLatin1String("LEN")) return double(toText(x).size());
            auto d = toNumber(x);
            if (!d) return err(xlErrValue);
            if (name == QLatin1String("NOT")) return *d == 0;
            return std::fabs(*d);
        }
        if (name == QLatin1String("ROUND")) {
            if (argc != 2) return err(xlErrValue);
            Variant a = scalar(eval(n.args[0])), b = scalar(eval(n.args[1]));
            if (a.isError()) return a;
            if (b.isError()) return b;
            auto x = toNumber(a), d = toNumber(b);
            if (!x || !d) return err(xlErrValue);
            // A fractional digit count is cut off, and a negative one rounds left of the decimal
            // point. ROUND(1234,-2) has p = 0.01: 12.34 rounds to 12, and dividing by p gives
            // 1200.
            const double p = std::pow(10.0, std::trunc(*d));
            return std::round(*x * p) / p;  // halves away from zero
        }
        return err(xlErrName);
    }

    // Used for the branches of IF. An omitted branch counts as 0, but a reference to an empty cell
    // stays empty here, so joining it with & adds no text.
    Variant scalarOrEmpty(const FormulaNode& n) {
        if (n.kind == FormulaNode::Missing) return 0.0;
        return scalar(eval(n));
    }

    const Formula& f_;
    Worksheet* host_;
    FormulaEnv& env_;
};

}  // namespace

QString quoteSheetName(const QString& name) {
    // A leading digit forces quotes because primary() would read the name as a number: 2024 is
    // written '2024'. Brackets stay bare, since primary() reads a [Book] prefix by itself. An
    // empty name comes out as a pair of quotes.
    bool plain = !name.isEmpty() && !name[0].isDigit();
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('[') ||
              c == QLatin1Char(']')))
            plain = false;
    // A name that reads as a cell ("A1") needs quotes too.
    if (plain && parseArea(name)) plain = false;
    if (plain) return name;
    // Doubles the quotes inside the name, which quotedName() undoes when reading.
    return QLatin1Char('\'') + QString(name).replace("'", "''") + QLatin1Char('\'');
}

// The parser fills the formula's refs before its root is set. When parsing fails nothing is
// returned, so a caller never sees a half-built formula.
std::shared_ptr<Formula> parseFormula(const QString& text, FormulaEnv& env) {
    auto f = std::make_shared<Formula>();
    Parser p(text, env, *f);
    f->root = p.parseAll();
    return f;
}

QString printFormula(const Formula& f, FormulaEnv& env) {
    QString out = QStringLiteral("=");
    print(f.root, f, env, out);
    return out;
}

// Takes the formula as const and neither reads nor sets stamp and busy, so marking a formula as
// calculated or in progress is not done here.
Variant evaluateFormula(const Formula& f, Worksheet* host, FormulaEnv& env) {
    Evaluator e(f, host, env);
    return e.result();
}

bool formulaSourcesAlive(const Formula& f, FormulaEnv& env) {
    for (const FormulaRef& r : f.refs) {
        // References already marked as gone do not count: they evaluate to #REF! without their
        // sheet, so they are no reason to keep an old result.
        if (!r.qualified || r.sheetGone) continue;
        auto s = r.sheet.lock();
        if (!s || !env.isAlive(s.get())) return false;
    }
    return true;
}

// References to other sheets are left as they are, so a formula on any sheet can be passed in. The
// $ marks play no part: $A$1 moves just as A1 does. Once cellsGone is set, later edits skip the
// reference, so its old rectangle is never moved back to life.
void adjustFormula(Formula& f, const Worksheet* host, const Worksheet* edited, const StructuralEdit& edit) {
    for (FormulaRef& r : f.refs) {
        if (r.sheetGone || r.cellsGone) continue;
        const Worksheet* target = r.qualified ? r.sheet.lock().get() : host;
        if (target != edited) continue;
        auto m = edit.mapRect(r.rect);
        if (m) r.rect = *m;
        else r.cellsGone = true;
    }
}

// Has to run while the sheet object still exists: once it is freed, the weak pointer yields null
// and no longer matches. Unqualified references are marked too when the formula's own sheet is the
// deleted one.
void markSheetDeleted(Formula& f, const Worksheet* host, const Worksheet* deleted, const QString& name) {
    for (FormulaRef& r : f.refs) {
        const Worksheet* target = r.qualified ? r.sheet.lock().get() : host;
        if (target == deleted) {
            r.sheetGone = true;
            r.goneSheetName = name;
        }
    }
}

// Copies tree and refs together, so the indices in the nodes stay right. The evaluation state is
// reset because the copy has not been calculated, while the flags for unknown functions and cached
// results carry over. Unqualified references need no change, as they resolve against whatever host
// is passed in; those qualified with a third sheet keep pointing there.
std::shared_ptr<Formula> copyFormula(const Formula& f, const std::shared_ptr<Worksheet>& from,
                                     const std::shared_ptr<Worksheet>& to) {
    auto c = std::make_shared<Formula>(f);
    c->stamp = 0;
    c->busy = false;
    for (FormulaRef& r : c->refs)
        if (r.qualified && r.sheet.lock() == from) r.sheet = to;
    return c;
}

}  // namespace vt::sheet
