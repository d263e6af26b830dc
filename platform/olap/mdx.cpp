/*
 * Turns the text of an MDX formula into a tree of MdxNode objects by recursive descent. The Parser
 * constructor splits the whole text into tokens, so a bad character raises before any grammar is
 * read. expression() then descends from orExpr() through one method per precedence level down to
 * primary(), each building its node from what the level below returns. The methods share the token
 * list and the position pos_, which only moves forward. Errors leave through raiseOlap;
 * findMdxProblem catches them and reports the offset that the parser stored just before raising.
 */
#include "olap/mdx.h"

#include "olap/olap_error.h"
#include "olap/quoted_scan.h"

namespace vt::olap {

namespace {

// One lexical unit. offset is the index in the source text where the unit starts; syntax messages
// cut their excerpt from the source there, so it has to be set before the scan moves on.
struct Tok {
    enum Kind { End, Number, String, Bracket, Word, Punct } kind = End;
    QString text;
    double number = 0;
    int offset = 0;
};

// One row of the two tables below. The parser compares the argument count with minArgs and maxArgs
// inclusively, and puts name into the tree in the spelling used here.
struct FunctionSpec {
    const char* name;
    int minArgs;
    int maxArgs;
};

// Functions of the subset, with their argument counts.
constexpr FunctionSpec kFunctions[] = {
    {"IIF", 3, 3},          {"Sum", 1, 2},           {"Avg", 1, 2},       {"Min", 1, 2},
    {"Max", 1, 2},          {"Count", 1, 2},         {"CoalesceEmpty", 2, 16}, {"IsEmpty", 1, 1},
    {"ParallelPeriod", 0, 3}, {"Ancestor", 2, 2},    {"DESCENDANTS", 1, 2}, {"YTD", 0, 1},
    {"QTD", 0, 1},          {"MTD", 0, 1},           {"WTD", 0, 1},       {"PERIODSTODATE", 0, 2},
    {"LASTPERIODS", 1, 2},  {"CROSSJOIN", 2, 2},
};

// Member functions and properties written after a ".", with their argument counts (-1: written
// without parentheses).
constexpr FunctionSpec kMethods[] = {
    {"CurrentMember", -1, -1}, {"Parent", -1, -1},     {"FirstChild", -1, -1}, {"LastChild", -1, -1},
    {"PrevMember", -1, -1},    {"NextMember", -1, -1}, {"FirstSibling", -1, -1}, {"LastSibling", -1, -1},
    {"Lag", 1, 1},             {"Lead", 1, 1},         {"Name", -1, -1},       {"Level", -1, -1},
    {"UniqueName", -1, -1},    {"Members", -1, -1},    {"Children", -1, -1},
};

// A linear search without regard to case; null means the name is not in the table. Since callers
// store the row's spelling, "sum(...)" and "SUM(...)" both give a node with the text "Sum", and
// code reading the tree need not fold case.
template <size_t N>
const FunctionSpec* findSpec(const FunctionSpec (&specs)[N], const QString& name) {
    for (const FunctionSpec& f : specs)
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

// Holds one text and reads it once: expression() consumes the tokens, while isWholeCube() only
// looks at them and so has to be asked first. toks_ is not changed after the constructor, which is
// why the methods may keep a reference to a token while they take further ones.
class Parser {
public:
    // `failedAt`, when given, receives the offset of the character at which reading stopped.
    Parser(const QString& text, const QString& what, int* failedAt = nullptr) : text_(text), what_(what), failedAt_(failedAt) {
        lex();
    }

    // The check for End refuses leftovers: in "1 2" the first number is a complete expression, and
    // without the check the 2 would be dropped silently.
    MdxTree expression() {
        MdxTree e = orExpr();
        if (peek().kind != Tok::End) syntax();
        return e;
    }

    // Three tokens because lex() adds End after the two parentheses. Spaces between them make no
    // difference, as they give no token.
    bool isWholeCube() const {
        return toks_.size() == 3 && toks_[0].kind == Tok::Punct && toks_[0].text == u'(' &&
               toks_[1].kind == Tok::Punct && toks_[1].text == u')';
    }

private:
    void markFailure(int offset) const {
        if (failedAt_) *failedAt_ = offset;
    }
    // Reports at the given token, or at the current one when none is given. End needs its own
    // message, since the excerpt cut from the end of the text would be empty.
    [[noreturn]] void syntax(const Tok* at = nullptr) const {
        const Tok& t = at ? *at : peek();
        markFailure(t.offset);
        if (t.kind == Tok::End) raiseOlap(what_ + QStringLiteral(" has a syntax error at its end"));
        raiseOlap(what_ + QStringLiteral(" has a syntax error near '%1'").arg(text_.mid(t.offset, 30).trimmed()));
    }
    [[noreturn]] void unsupported(const Tok& construct) const {
        markFailure(construct.offset);
        raiseOlap(what_ + QStringLiteral(" uses '%1', which this provider does not support").arg(construct.text));
    }

    void lex() {
        const int n = static_cast<int>(text_.size());
        int i = 0;
        while (i < n) {
            const QChar c = text_[i];
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Tok t;
            t.offset = i;
            if (c == u'[' || c == u'"') {
                t.kind = c == u'[' ? Tok::Bracket : Tok::String;
                // i moves during the scan, so a failure is reported from t.offset, the opening
                // quote or bracket.
                if (!scanQuoted(text_, i, c == u'[' ? QChar(u']') : c, t.text)) syntaxAt(t.offset);
            } else if (c.isDigit() || (c == u'.' && i + 1 < n && text_[i + 1].isDigit())) {
                t.kind = Tok::Number;
                const int start = i;
                while (i < n && (text_[i].isDigit() || text_[i] == u'.')) ++i;
                // The exponent is taken only when a digit follows the e and its optional sign.
                // "2e5" is one number, while "2e" stays the number 2 followed by the word "e",
                // because i is moved only after j has found a digit.
                if (i < n && (text_[i] == u'e' || text_[i] == u'E')) {
                    int j = i + 1;
                    if (j < n && (text_[j] == u'+' || text_[j] == u'-')) ++j;
                    if (j < n && text_[j].isDigit()) {
                        i = j;
                        while (i < n && text_[i].isDigit()) ++i;
                    }
                }
                // The loop above accepts any number of points, so "1.2.3" arrives here as one
                // piece; the conversion fails and the error points to its start.
                t.text = text_.mid(start, i - start);
                bool ok = false;
                t.number = t.text.toDouble(&ok);
                if (!ok) syntaxAt(start);
            } else if (c.isLetter() || c == u'_') {
                t.kind = Tok::Word;
                while (i < n && (text_[i].isLetterOrNumber() || text_[i] == u'_')) t.text += text_[i++];
            } else {
                t.kind = Tok::Punct;
                t.text = c;
                ++i;
                // Joins "<>", "<=" and ">=" into one token, so the parser can compare whole
                // operators and "<" never matches the start of "<=".
                if ((c == u'<' && i < n && (text_[i] == u'>' || text_[i] == u'=')) || (c == u'>' && i < n && text_[i] == u'='))
                    t.text += text_[i++];
                // Must come before the check against the known characters, which would otherwise
                // give "%" the general syntax message.
                if (c == u'%') markFailure(t.offset);
                if (c == u'%') raiseOlap(what_ + QStringLiteral(" uses '%', which is not an operator"));
                static const QString known = QStringLiteral("()[]{},.:+-*/=<>&");
                if (t.text.size() == 1 && !known.contains(c)) syntaxAt(t.offset);
            }
            toks_.push_back(std::move(t));
        }
        // The closing End token guarantees that toks_ is not empty, which peek() and take() rely
        // on. Its offset is the length of the text, so a text ending too early is reported one
        // past its last character.
        Tok end;
        end.offset = n;
        toks_.push_back(end);
    }

    // The lexer's counterpart of syntax(). That one asks peek(), which would index -1 while toks_
    // is still empty.
    [[noreturn]] void syntaxAt(int offset) const {
        markFailure(offset);
        raiseOlap(what_ + QStringLiteral(" has a syntax error near '%1'").arg(text_.mid(offset, 30).trimmed()));
    }

    // Looking beyond the list gives End, so callers can test the next token without checking
    // bounds.
    const Tok& peek(int ahead = 0) const { return toks_[std::min(pos_ + ahead, static_cast<int>(toks_.size()) - 1)]; }
    // Stays on End once there, so pos_ is always a valid index.
    const Tok& take() {
        const Tok& t = toks_[pos_];
        if (pos_ + 1 < static_cast<int>(toks_.size())) ++pos_;
        return t;
    }
    bool punct(const char* p) const { return peek().kind == Tok::Punct && peek().text == QLatin1String(p); }
    bool word(const char* w) const {
        return peek().kind == Tok::Word && peek().text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    void expectPunct(const char* p) {
        if (!punct(p)) syntax();
        take();
    }

    static MdxTree node(MdxNode::Kind kind, const QString& text, std::vector<MdxTree> args = {}) {
        auto n = std::make_shared<MdxNode>();
        n->kind = kind;
        n->text = text;
        n->args = std::move(args);
        return n;
    }

    // Operators of the same level group to the left: "a OR b OR c" becomes (a OR b) OR c. AND
    // binds tighter because the operands come from andExpr().
    MdxTree orExpr() {
        MdxTree left = andExpr();
        while (word("OR")) {
            take();
            left = node(MdxNode::Binary, QStringLiteral("OR"), {left, andExpr()});
        }
        return left;
    }
    MdxTree andExpr() {
        MdxTree left = notExpr();
        while (word("AND")) {
            take();
            left = node(MdxNode::Binary, QStringLiteral("AND"), {left, notExpr()});
        }
        return left;
    }
    // NOT covers a whole comparison: "NOT a = b" reads as NOT (a = b). The recursion allows "NOT
    // NOT a".
    MdxTree notExpr() {
        if (word("NOT")) {
            take();
            return node(MdxNode::Unary, QStringLiteral("NOT"), {notExpr()});
        }
        return comparison();
    }
    // Takes at most one operator. In "a = b = c" the second "=" is left over, and the caller
    // refuses it as a syntax error.
    MdxTree comparison() {
        MdxTree left = additive();
        for (const char* op : {"=", "<>", "<=", ">=", "<", ">"})
            if (punct(op)) {
                take();
                return node(MdxNode::Binary, QLatin1String(op), {left, additive()});
            }
        return left;
    }
    // The loop makes subtraction group to the left: "10 - 4 - 3" becomes (10 - 4) - 3, which is 3;
    // recursion on the right would give 9.
    MdxTree additive() {
        MdxTree left = multiplicative();
        while (punct("+") || punct("-")) {
            const QString op = take().text;
            left = node(MdxNode::Binary, op, {left, multiplicative()});
        }
        return left;
    }
    MdxTree multiplicative() {
        MdxTree left = unary();
        while (punct("*") || punct("/")) {
            const QString op = take().text;
            left = node(MdxNode::Binary, op, {left, unary()});
        }
        return left;
    }
    // A sign binds tighter than "*" but looser than ":", so "-2 * 3" is (-2) * 3.
    MdxTree unary() {
        if (punct("-") || punct("+")) {
            const QString op = take().text;
            return node(MdxNode::Unary, op, {unary()});
        }
        return range();
    }
    // Both ends are postfix expressions, so an end cannot carry a sign unless it is in
    // parentheses. Ranges do not chain.
    MdxTree range() {
        MdxTree left = postfix();
        if (punct(":")) {
            take();
            return node(MdxNode::Binary, QStringLiteral(":"), {left, postfix()});
        }
        return left;
    }

    // A primary followed by ".Method", ".Method(args)" or further name segments.
    MdxTree postfix() {
        MdxTree e = primary();
        while (punct(".")) {
            take();
            const Tok& t = peek();
            if (t.kind == Tok::Word) {
                // An unbracketed word is tried as a method first: "Measures.Name" gives the method
                // Name, while "Measures.[Name]" gives a reference with two segments.
                const FunctionSpec* m = findSpec(kMethods, t.text);
                const bool call = peek(1).kind == Tok::Punct && peek(1).text == u'(';
                if (m) {
                    take();
                    std::vector<MdxTree> args{e};
                    if (call) {
                        std::vector<MdxTree> callArgs = arguments();
                        // Properties have a minimum of -1 and refuse parentheses even when empty,
                        // so "[a].Parent()" is an error. Lag and Lead need exactly one argument,
                        // and the branch below refuses them without parentheses.
                        if (m->minArgs < 0 || static_cast<int>(callArgs.size()) < m->minArgs ||
                            static_cast<int>(callArgs.size()) > m->maxArgs)
                            syntax(&t);
                        args.insert(args.end(), callArgs.begin(), callArgs.end());
                    } else if (m->minArgs > 0) {
                        syntax(&t);
                    }
                    e = node(MdxNode::Method, QLatin1String(m->name), std::move(args));
                    continue;
                }
                if (call) unsupported(t);
            }
            // Only a reference can take another segment. In "[a].Parent.[b]" the object is already
            // a Method node, so reading stops at "[b]".
            if (e->kind != MdxNode::Reference) syntax(&t);
            // Nodes are shared as const, so a longer reference is made as a copy with one more
            // segment instead of changing the existing node.
            auto extended = std::make_shared<MdxNode>(*e);
            extended->segments.push_back(segment());
            e = extended;
        }
        return e;
    }

    // Reads a bracketed name or a bare word; after "&" only a bracketed one is accepted.
    MdxSegment segment() {
        MdxSegment s;
        if (punct("&")) {
            take();
            s.key = true;
            if (peek().kind != Tok::Bracket) syntax();
        }
        const Tok& t = peek();
        if (t.kind == Tok::Bracket) {
            s.bracketed = true;
        } else if (t.kind != Tok::Word) {
            syntax();
        }
        s.name = take().text;
        return s;
    }

    // Starts at the opening parenthesis and consumes the closing one. "()" gives an empty list,
    // but a trailing comma is an error, because an expression must follow each comma.
    std::vector<MdxTree> arguments() {
        expectPunct("(");
        std::vector<MdxTree> args;
        if (punct(")")) {
            take();
            return args;
        }
        for (;;) {
            args.push_back(orExpr());
            if (punct(",")) {
                take();
                continue;
            }
            expectPunct(")");
            return args;
        }
    }

    MdxTree primary() {
        const Tok& t = peek();
        switch (t.kind) {
        case Tok::Number: {
            take();
            auto n = std::make_shared<MdxNode>();
            n->kind = MdxNode::Number;
            n->text = t.text;
            n->number = t.number;
            return n;
        }
        case Tok::String: take(); return node(MdxNode::String, t.text);
        case Tok::Bracket: {
            auto n = std::make_shared<MdxNode>();
            n->kind = MdxNode::Reference;
            n->segments.push_back(segment());
            return n;
        }
        case Tok::Word: {
            const bool call = peek(1).kind == Tok::Punct && peek(1).text == u'(';
            if (call) {
                const FunctionSpec* f = findSpec(kFunctions, t.text);
                if (!f) unsupported(t);
                take();
                std::vector<MdxTree> args = arguments();
                // A wrong count is reported at the function's name, not where reading has got to:
                // "IIF(a, b)" fails near "IIF".
                if (static_cast<int>(args.size()) < f->minArgs || static_cast<int>(args.size()) > f->maxArgs) syntax(&t);
                return node(MdxNode::Function, QLatin1String(f->name), std::move(args));
            }
            // A function that needs arguments cannot stand as a bare word. One that may have none,
            // such as YTD, passes and is read as a plain reference.
            if (findSpec(kFunctions, t.text) && (findSpec(kFunctions, t.text)->minArgs > 0)) syntax(&t);
            auto n = std::make_shared<MdxNode>();
            n->kind = MdxNode::Reference;
            n->segments.push_back(segment());
            return n;
        }
        case Tok::Punct:
            if (t.text == u'(') {
                take();
                std::vector<MdxTree> items{orExpr()};
                while (punct(",")) {
                    take();
                    items.push_back(orExpr());
                }
                expectPunct(")");
                // Parentheses around one item only group, so "(1 + 2) * 3" leaves no Tuple node; a
                // tuple has at least two items.
                if (items.size() == 1) return items[0];
                return node(MdxNode::Tuple, QString(), std::move(items));
            }
            if (t.text == u'{') {
                take();
                std::vector<MdxTree> items;
                // An empty set is accepted here, whereas empty parentheses are not: orExpr() above
                // fails on the ")".
                if (!punct("}")) {
                    items.push_back(orExpr());
                    while (punct(",")) {
                        take();
                        items.push_back(orExpr());
                    }
                }
                expectPunct("}");
                return node(MdxNode::Set, QString(), std::move(items));
            }
            if (t.text == u'&') {
                auto n = std::make_shared<MdxNode>();
                n->kind = MdxNode::Reference;
                n->segments.push_back(segment());
                return n;
            }
            syntax();
        case Tok::End: syntax();
        }
        syntax();
    }

    QString text_;
    QString what_;
    int* failedAt_ = nullptr;
    std::vector<Tok> toks_;
    int pos_ = 0;
};

}  // namespace

MdxTree parseMdx(const QString& text, const QString& what) {
    if (text.trimmed().isEmpty()) raiseOlap(what + QStringLiteral(" has no formula"));
    return Parser(text, what).expression();
}

// The whole-cube test comes before expression(), which would refuse "()". Blank text passes the
// lexer as a lone End token and gets its own message here.
MdxTree parseMdxSet(const QString& text, const QString& what) {
    Parser p(text, what);
    if (p.isWholeCube()) {
        auto n = std::make_shared<MdxNode>();
        n->kind = MdxNode::WholeCube;
        return n;
    }
    if (text.trimmed().isEmpty()) raiseOlap(what + QStringLiteral(" has no set"));
    return p.expression();
}

MdxProblem findMdxProblem(const QString& text, const QString& what, bool asSet) {
    MdxProblem problem;
    // Declared outside the try block so the handler can read it. It stays 0 for a blank text,
    // which gives position 1; for "[a] +" the parser stores 5, the length, which gives 6.
    int failedAt = 0;
    try {
        if (!asSet && text.trimmed().isEmpty()) raiseOlap(what + QStringLiteral(" has no formula"));
        Parser p(text, what, &failedAt);
        if (!(asSet && p.isWholeCube())) {
            if (asSet && text.trimmed().isEmpty()) raiseOlap(what + QStringLiteral(" has no set"));
            p.expression();
        }
    } catch (const VtError& e) {
        problem.position = failedAt + 1;
        problem.message = e.description();
    }
    return problem;
}

}  // namespace vt::olap
