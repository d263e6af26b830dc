/*
 * Reads query text into its parts by recursive descent over one cursor, and builds such text from
 * member names. Each step skips leading white space and then either moves the cursor past what it
 * took or raises the syntax error. Member texts keep their brackets as written, while a bracketed
 * cube name is unquoted. Nested cross joins become one flat list of sets, which axisSetText nests
 * again.
 */
#include "olap/query_text.h"

#include "olap/k_types.h"
#include "olap/olap_error.h"
#include "olap/quoted_scan.h"

namespace vt::olap {

namespace {

// Keeps a reference to the text, not a copy, so the text must outlive the reader.
class QueryReader {
public:
    explicit QueryReader(const QString& text) : t_(text) {}

    QueryText read() {
        QueryText q;
        keyword("SELECT");
        for (;;) {
            // FROM is looked for only after a set and its ON, so at least one axis must be
            // written. `present` tells an axis written as {} from one left out.
            QueryAxisText axis;
            axis.present = true;
            readSet(axis.sets);
            keyword("ON");
            if (tryKeyword("COLUMNS")) {
                q.columns = std::move(axis);
            } else if (tryKeyword("ROWS")) {
                q.rows = std::move(axis);
            } else {
                fail();
            }
            if (!tryChar(',')) break;
        }
        keyword("FROM");
        q.cube = readCubeName();
        if (tryKeyword("WHERE")) {
            expectChar('(');
            // An empty WHERE () is accepted and reads like no WHERE at all.
            if (!tryChar(')')) {
                do q.where << readMember();
                while (tryChar(','));
                expectChar(')');
            }
        }
        skip();
        if (i_ < t_.size()) fail();
        return q;
    }

private:
    void skip() {
        while (i_ < t_.size() && t_[i_].isSpace()) ++i_;
    }
    // Skips white space first so that the message quotes the offending word itself; at the end of
    // the text the quote is empty.
    [[noreturn]] void fail() {
        skip();
        raiseOlap(QStringLiteral("The query has a syntax error near '%1'").arg(t_.mid(i_, 30)));
    }
    bool tryChar(char c) {
        skip();
        if (i_ < t_.size() && t_[i_] == QLatin1Char(c)) {
            ++i_;
            return true;
        }
        return false;
    }
    void expectChar(char c) {
        if (!tryChar(c)) fail();
    }
    bool tryKeyword(const char* word) {
        skip();
        const QLatin1String w(word);
        if (t_.mid(i_, w.size()).compare(w, Qt::CaseInsensitive) != 0) return false;
        const int end = i_ + static_cast<int>(w.size());
        // Only whole words count: ROWS does not match the start of "ROWSET". On a mismatch the
        // cursor has passed white space only, so the next keyword can be tried from the same
        // place.
        if (end < t_.size() && (t_[end].isLetterOrNumber() || t_[end] == QLatin1Char('_'))) return false;
        i_ = end;
        return true;
    }
    void keyword(const char* word) {
        if (!tryKeyword(word)) fail();
    }

    QString readMember() {
        skip();
        const int start = i_;
        // The scan moves the cursor even when it fails, so "[a].x" is reported near 'x'.
        if (!scanMemberReference(t_, i_)) fail();
        return t_.mid(start, i_ - start);
    }

    // Appends to `sets` from left to right: CROSSJOIN(CROSSJOIN({a}, {b}), {c}) gives a, b, c. An
    // empty {} still adds an empty list, which keeps the later sets in their places.
    void readSet(std::vector<QStringList>& sets) {
        if (tryKeyword("CROSSJOIN")) {
            expectChar('(');
            readSet(sets);
            expectChar(',');
            readSet(sets);
            expectChar(')');
            return;
        }
        expectChar('{');
        QStringList members;
        if (!tryChar('}')) {
            do members << readMember();
            while (tryChar(','));
            expectChar('}');
        }
        sets.push_back(members);
    }

    QString readCubeName() {
        skip();
        if (i_ < t_.size() && t_[i_] == QLatin1Char('[')) {
            QString name;
            if (!scanQuoted(t_, i_, QLatin1Char(']'), name)) fail();
            return name;
        }
        // A name without brackets runs to the next white space, whatever else it holds; it is
        // empty only at the end of the text.
        const int start = i_;
        while (i_ < t_.size() && !t_[i_].isSpace()) ++i_;
        if (i_ == start) fail();
        return t_.mid(start, i_ - start);
    }

    const QString& t_;
    int i_ = 0;
};

}  // namespace

QueryText parseQueryText(const QString& text) { return QueryReader(text).read(); }

QString axisSetText(const std::vector<QStringList>& sets) {
    if (sets.empty()) return QStringLiteral("{}");
    auto one = [](const QStringList& s) { return QLatin1Char('{') + s.join(QStringLiteral(", ")) + QLatin1Char('}'); };
    QString out = one(sets.front());
    // Nests to the left, so three sets become CROSSJOIN(CROSSJOIN({a}, {b}), {c}). Both arguments
    // go into one arg call, so a "%1" within a member name is not filled in.
    for (size_t i = 1; i < sets.size(); ++i) out = QStringLiteral("CROSSJOIN(%1, %2)").arg(out, one(sets[i]));
    return out;
}

// Both axes are written, an empty one as {}. Members are joined as given, so they must already be
// in the bracketed form that readMember takes.
QString buildQueryText(const QString& cube, const std::vector<QStringList>& columns, const std::vector<QStringList>& rows,
                       const QStringList& where) {
    QString out = QStringLiteral("SELECT %1 ON COLUMNS, %2 ON ROWS FROM %3")
                      .arg(axisSetText(columns), axisSetText(rows), bracketName(cube));
    if (!where.isEmpty()) out += QStringLiteral(" WHERE (%1)").arg(where.join(QStringLiteral(", ")));
    return out;
}

}  // namespace vt::olap
