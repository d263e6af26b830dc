/*
 * Takes SQL text apart without running it. One path splits a SELECT into tokens and walks them
 * once with a single index: the select list, then the FROM list, then the WHERE terms, each stage
 * starting where the one before stopped. A missing SELECT or FROM raises an error, while a form
 * that is merely too rich clears a flag and the walk goes on. The other path rewrites bracketed
 * names for SQLite and works on the characters, not the tokens, so that spacing and line comments
 * survive.
 */
#include "olap/fact_query.h"

#include "olap/olap_error.h"
#include "olap/quoted_scan.h"

#include <optional>

namespace vt::olap {

namespace {

struct SqlToken {
    // Quoted names are kept apart from bare words so that a column called [FROM] or "select" is
    // not taken for a keyword.
    enum Kind { Name, Word, Literal, Punct } kind = Punct;
    QString text;  // names unquoted; words as written
    // Tells 'x' from 12, which are both Literal, so that tokenText can put the quotes back.
    bool quoted = false;  // a text literal
};

// Splits a SELECT text into tokens. Quoted names ([x], "x", `x`) become Name, identifiers and
// keywords Word, strings and numbers Literal; comments are dropped.
std::vector<SqlToken> sqlTokens(const QString& s) {
    std::vector<SqlToken> out;
    const int n = static_cast<int>(s.size());
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n') ++i;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const int end = static_cast<int>(s.indexOf(QStringLiteral("*/"), i + 2));
            // A block comment that is not closed swallows the rest of the text.
            i = end < 0 ? n : end + 2;
        } else if (c == u'[' || c == u'"' || c == u'`' || c == u'\'') {
            SqlToken t;
            t.kind = c == u'\'' ? SqlToken::Literal : SqlToken::Name;
            t.quoted = c == u'\'';
            scanQuoted(s, i, c == u'[' ? QChar(u']') : c, t.text);
            out.push_back(std::move(t));
        } else if (c.isLetterOrNumber() || c == u'_') {
            SqlToken t;
            t.kind = c.isDigit() ? SqlToken::Literal : SqlToken::Word;
            // A dot belongs to a token only when it began with a digit: 1.5 is one Literal, while
            // T.c becomes the three tokens T, dot and c that columnRef looks for.
            while (i < n && (s[i].isLetterOrNumber() || s[i] == u'_' || (t.kind == SqlToken::Literal && s[i] == u'.')))
                t.text += s[i++];
            out.push_back(std::move(t));
        } else {
            SqlToken t;
            t.text = c;
            ++i;
            // Operators of two characters stay together, so a Punct of "=" alone is a real
            // equality and not the tail of <= or !=.
            if ((c == u'<' || c == u'>' || c == u'!') && i < n && (s[i] == u'=' || s[i] == u'>')) t.text += s[i++];
            out.push_back(std::move(t));
        }
    }
    return out;
}

bool isWord(const SqlToken& t, const char* w) {
    return t.kind == SqlToken::Word && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

bool isPunct(const SqlToken& t, const char* p) { return t.kind == SqlToken::Punct && t.text == QLatin1String(p); }

QString tokenText(const SqlToken& t) {
    switch (t.kind) {
    // Every quoted name comes out in brackets, whichever quotes it had: "a]b" becomes [a]]b]. The
    // text is copied first because replace changes the string it is called on.
    case SqlToken::Name: return QLatin1Char('[') + QString(t.text).replace(QStringLiteral("]"), QStringLiteral("]]")) + QLatin1Char(']');
    case SqlToken::Literal: return t.quoted ? QLatin1Char('\'') + QString(t.text).replace(QStringLiteral("'"), QStringLiteral("''")) + QLatin1Char('\'') : t.text;
    default: return t.text;
    }
}

// "T.c" with each part a name or a word.
ColumnRef columnRef(const std::vector<SqlToken>& tokens, size_t from, size_t to) {
    ColumnRef ref;
    for (size_t i = from; i < to; ++i) ref.text += tokenText(tokens[i]);
    auto isIdent = [](const SqlToken& t) { return t.kind == SqlToken::Name || t.kind == SqlToken::Word; };
    // Exactly three tokens make a column. A bare c, or a name with a further part such as S.T.c,
    // only fills the text and leaves isColumn false.
    if (to - from == 3 && isIdent(tokens[from]) && isPunct(tokens[from + 1], ".") && isIdent(tokens[from + 2])) {
        ref.table = tokens[from].text;
        ref.column = tokens[from + 2].text;
        ref.isColumn = true;
    }
    return ref;
}

// A column "T.c" or "COALESCE(T.c, ..)" from tokens [from, to); nothing for anything else.
std::optional<JoinOperand> joinOperand(const std::vector<SqlToken>& tokens, size_t from, size_t to) {
    JoinOperand operand;
    if (to - from == 3) {
        const ColumnRef ref = columnRef(tokens, from, to);
        if (!ref.isColumn) return std::nullopt;
        operand.columns.push_back(ref);
        return operand;
    }
    // The parenthesis tested last must be the final token of the range, so COALESCE(T.a, T.b) + 1
    // is turned down.
    if (to - from < 5 || !isWord(tokens[from], "COALESCE") || !isPunct(tokens[from + 1], "(") || !isPunct(tokens[to - 1], ")"))
        return std::nullopt;
    operand.coalesce = true;
    // Each argument takes four tokens: three for the column and one for the comma. In
    // COALESCE(T.a, T.b), with from 0 and to 10, the columns start at 2 and 6, and the second ends
    // at 9, the closing parenthesis.
    for (size_t i = from + 2; i < to - 1; i += 4) {
        if (i + 3 > to - 1) return std::nullopt;
        const ColumnRef ref = columnRef(tokens, i, i + 3);
        if (!ref.isColumn) return std::nullopt;
        operand.columns.push_back(ref);
        if (i + 3 < to - 1 && !isPunct(tokens[i + 3], ",")) return std::nullopt;
    }
    if (operand.columns.empty()) return std::nullopt;
    return operand;
}

}  // namespace

FactQueryShape readFactQuery(const QString& query) {
    const std::vector<SqlToken> t = sqlTokens(query);
    if (t.empty() || !isWord(t[0], "SELECT")) raiseOlap(QStringLiteral("The query of the INSERT INTO statement does not start with SELECT"));
    FactQueryShape shape;
    size_t i = 1;
    if (i < t.size() && (isWord(t[i], "DISTINCT") || isWord(t[i], "ALL"))) ++i;
    int depth = 0;
    size_t itemStart = i;
    bool sawFrom = false;
    for (; i < t.size(); ++i) {
        // Commas and FROM count only outside parentheses, so the arguments of a function or a
        // subquery within an item do not split the select list.
        if (isPunct(t[i], "(")) ++depth;
        else if (isPunct(t[i], ")")) --depth;
        else if (depth == 0 && (isPunct(t[i], ",") || isWord(t[i], "FROM"))) {
            size_t end = i;
            // "expr AS alias" keeps the expression.
            if (end - itemStart >= 2 && isWord(t[end - 2], "AS")) end -= 2;
            shape.select.push_back(columnRef(t, itemStart, end));
            itemStart = i + 1;
            if (isWord(t[i], "FROM")) {
                sawFrom = true;
                ++i;
                break;
            }
        }
    }
    if (!sawFrom) raiseOlap(QStringLiteral("The query of the INSERT INTO statement has no FROM clause"));
    // The statement may end with one semicolon.
    size_t last = t.size();
    if (last > i && isPunct(t[last - 1], ";")) --last;
    // A plain FROM clause: table names separated by commas.
    bool plain = !shape.select.empty() && !isWord(t[1], "DISTINCT") && !isWord(t[1], "ALL");
    bool expectName = true;
    const size_t fromStart = i;
    while (i < t.size() && !isWord(t[i], "WHERE")) {
        if (i < last) {
            const bool name = t[i].kind == SqlToken::Name || t[i].kind == SqlToken::Word;
            // Names and commas must alternate. In FROM a, b the flag goes false, true, false; an
            // alias, JOIN or GROUP stands where a comma is due and clears plain.
            if (expectName && name)
                shape.from.push_back(t[i].text);
            else if (expectName || !isPunct(t[i], ","))
                plain = false;
            expectName = !expectName;
        }
        ++i;
    }
    // Still expecting a name means that the list was empty or ended on a comma.
    if (expectName || i == fromStart) plain = false;
    if (i < t.size()) {
        ++i;
        depth = 0;
        size_t termStart = i;
        // The index runs one past the last token: that extra round closes the final term, and t[i]
        // is not read in it.
        for (; i <= t.size(); ++i) {
            const bool end = i == t.size();
            if (!end && isPunct(t[i], "(")) ++depth;
            else if (!end && isPunct(t[i], ")")) --depth;
            else if (end || (depth == 0 && (isWord(t[i], "AND") || isWord(t[i], "GROUP") || isWord(t[i], "ORDER")))) {
                // A term "a.b = c.d".
                bool join = false;
                // T.a = F.b is seven tokens: three, the equals sign at offset 3, and three more.
                if (i - termStart == 7 && isPunct(t[termStart + 3], "=")) {
                    const ColumnRef left = columnRef(t, termStart, termStart + 3);
                    const ColumnRef right = columnRef(t, termStart + 4, i);
                    if (left.isColumn && right.isColumn) {
                        shape.joins.emplace_back(left, right);
                        join = true;
                    }
                }
                if (!join) {
                    // "COALESCE(T.a, T.b) = F.c" and the like.
                    size_t eq = termStart;
                    int d = 0;
                    // Finds the first equals sign outside parentheses. In COALESCE(T.a, T.b) = F.c
                    // it is at offset 10, leaving F.c as the right side. A term without one gives
                    // no operands and clears plain, as does an OR, whose right side is then too
                    // long for a column.
                    for (; eq < i; ++eq) {
                        if (isPunct(t[eq], "(")) ++d;
                        else if (isPunct(t[eq], ")")) --d;
                        else if (d == 0 && isPunct(t[eq], "=")) break;
                    }
                    const auto left = eq < i ? joinOperand(t, termStart, eq) : std::nullopt;
                    const auto right = eq < i ? joinOperand(t, eq + 1, i) : std::nullopt;
                    if (left && right) shape.terms.emplace_back(*left, *right);
                    else plain = false;
                } else {
                    // A join of two plain columns is recorded twice, in joins and in terms; one
                    // with COALESCE goes into terms alone.
                    shape.terms.push_back({JoinOperand{{shape.joins.back().first}, false}, JoinOperand{{shape.joins.back().second}, false}});
                }
                // GROUP or ORDER ends the last term and the reading, and the query is no longer
                // plain.
                if (!end && !isWord(t[i], "AND")) plain = false;
                if (end || !isWord(t[i], "AND")) break;
                termStart = i + 1;
            }
        }
    }
    shape.plain = plain;
    // The select list and the joins found so far remain for a query that is not plain; only from
    // and terms are emptied, so no caller sees half a FROM or WHERE clause there.
    if (!plain) {
        shape.from.clear();
        shape.terms.clear();
    }
    return shape;
}

// Goes through the text once, copying all but the bracketed names.
QByteArray sqliteText(const QString& query) {
    QString out;
    out.reserve(query.size() + 16);
    const int n = static_cast<int>(query.size());
    int i = 0;
    while (i < n) {
        const QChar c = query[i];
        if (c == u'\'' || c == u'"' || c == u'`') {
            // Copy a quoted text or name as it is.
            out += c;
            for (++i; i < n; ++i) {
                out += query[i];
                if (query[i] == c) {
                    // A doubled quote is an escaped one and does not end the text: in 'it''s' both
                    // are copied and the scan goes on. A quote that is never closed copies to the
                    // end.
                    if (i + 1 < n && query[i + 1] == c) {
                        out += query[++i];
                        continue;
                    }
                    ++i;
                    break;
                }
            }
        } else if (c == u'-' && i + 1 < n && query[i + 1] == u'-') {
            while (i < n && query[i] != u'\n') out += query[i++];
        } else if (c == u'[') {
            QString name;
            // The name is unquoted and then quoted anew, because the two styles escape different
            // characters: [a"b] becomes "a""b".
            scanQuoted(query, i, u']', name);
            out += sqlName(name);
        } else {
            out += c;
            ++i;
        }
    }
    return out.toUtf8();
}

QString sqlName(const QString& name) {
    QString out = QStringLiteral("\"");
    for (QChar c : name) {
        if (c == u'"') out += u'"';
        out += c;
    }
    return out + QLatin1Char('"');
}

}  // namespace vt::olap
