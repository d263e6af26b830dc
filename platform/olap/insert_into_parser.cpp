/*
 * Splits an INSERT INTO statement at the parenthesis that closes its column list, then reads the
 * two halves differently: the head is tokenised, the query behind it is kept as text. Each column
 * is read as a dotted path and resolved against the cube definition, giving a kind and indexes
 * instead of names. The checks run from the outside in, from cube to dimension, hierarchy, level
 * and last part, and each later step indexes with what the earlier ones found. The first mismatch
 * raises an error, so a returned definition has every column resolved.
 */
#include "olap/insert_into_parser.h"

#include "olap/ddl_lexer.h"
#include "olap/olap_error.h"
#include "olap/quoted_scan.h"

namespace vt::olap {

namespace {

const QString kStatement = QStringLiteral("INSERT INTO");

// The offset of the ")" that closes the column list, or -1. Names in brackets and quoted texts are
// skipped as a whole.
int columnListEnd(const QString& text) {
    // Depth counts open parentheses, so the result is the partner of the first one. In "INSERT
    // INTO [S] ([A)].[B].KEY) SELECT f(x)" the one inside [A)] is skipped with its brackets, and
    // the scan stops before the query's own parentheses are reached.
    int depth = 0;
    const int n = static_cast<int>(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'[' || c == u'\'' || c == u'"') {
            QString skipped;
            scanQuoted(text, i, c == u'[' ? QChar(u']') : c, skipped);
            --i;  // the loop steps past the closer
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth == 0) return i;
        }
    }
    return -1;
}

// Doubles a closing bracket inside the name so that it cannot be taken for the end: a]b becomes
// [a]]b].
QString bracketed(const QString& name) {
    QString out = name;
    out.replace(QStringLiteral("]"), QStringLiteral("]]"));
    return QLatin1Char('[') + out + QLatin1Char(']');
}

// One part of a dotted column. Whether it was bracketed matters as much as its text: KEY is a
// keyword, while [KEY] is looked up as a property name.
struct Segment {
    QString text;
    bool keyword = false;  // an unbracketed word (KEY, NAME, PARENT)
};

class Resolver {
public:
    Resolver(DdlTokens& t, const CubeDef& cube) : t_(t), cube_(cube) {}

    // Reads one column up to the comma or parenthesis behind it, which stays for the caller. The
    // shape common to all columns is checked here, before resolve looks at the cube.
    InsertColumn column() {
        const DdlToken& at = t_.peek();
        std::vector<Segment> segs;
        do {
            const DdlToken& tok = t_.next();
            if (tok.kind == DdlToken::Bracket)
                segs.push_back({tok.text, false});
            else if (tok.kind == DdlToken::Word)
                segs.push_back({tok.text, true});
            else
                t_.failAt(tok, QStringLiteral("a column name expected"));
        } while (t_.acceptPunct('.'));
        // The text is put together before the checks because fail quotes it. Keywords are
        // upper-cased and names bracketed again, so [Product].[Item].key is reported as
        // [Product].[Item].KEY.
        InsertColumn c;
        for (size_t i = 0; i < segs.size(); ++i) {
            if (i) c.text += QLatin1Char('.');
            c.text += segs[i].keyword ? segs[i].text.toUpper() : bracketed(segs[i].text);
        }
        // After this check only the last part can be a keyword, so resolve may treat the others as
        // names without testing them.
        for (size_t i = 0; i + 1 < segs.size(); ++i)
            if (segs[i].keyword) fail(at, c, QStringLiteral("only the last part of a column may be unbracketed"));
        // The level name is later taken from the part before the last, which needs at least two
        // parts.
        if (segs.size() < 2) fail(at, c, QStringLiteral("a column has at least two parts"));
        resolve(at, segs, c);
        return c;
    }

private:
    [[noreturn]] void fail(const DdlToken& at, const InsertColumn& c, const QString& why) {
        t_.failAt(at, QStringLiteral("the column %1: %2").arg(c.text, why));
    }

    // Fills the kind and the indexes of the column, leaving at -1 those that do not apply to its
    // kind. Each path either returns with the kind set or ends in fail.
    void resolve(const DdlToken& at, const std::vector<Segment>& segs, InsertColumn& c) {
        const Segment& last = segs.back();
        const int d = cube_.dimensionIndex(segs[0].text);
        // Dimensions are tried first, so a cube dimension named Measures would win over the
        // measures.
        if (d < 0) {
            if (segs[0].text.compare(QStringLiteral("Measures"), Qt::CaseInsensitive) != 0)
                fail(at, c, QStringLiteral("the cube has no dimension [%1]").arg(segs[0].text));
            if (segs.size() != 2 || last.keyword) fail(at, c, QStringLiteral("a measure column is [Measures].[name]"));
            c.kind = InsertColumn::Measure;
            c.measure = cube_.measureIndex(last.text);
            if (c.measure < 0) fail(at, c, QStringLiteral("the cube has no measure [%1]").arg(last.text));
            return;
        }
        const DimensionDef& dim = cube_.dimensions[d];
        // Hierarchy 0 is the one meant by parent-child dimensions and by paths that name no
        // hierarchy. Only the longer path replaces it.
        c.dimension = d;
        c.hierarchy = 0;
        if (dim.parentChild) {
            if (segs.size() != 2) fail(at, c, QStringLiteral("a parent-child dimension names its columns [dimension].part"));
            if (last.keyword) {
                if (last.text.compare(QStringLiteral("KEY"), Qt::CaseInsensitive) == 0)
                    c.kind = InsertColumn::ParentKey;
                else if (last.text.compare(QStringLiteral("NAME"), Qt::CaseInsensitive) == 0)
                    c.kind = InsertColumn::ParentName;
                else if (last.text.compare(QStringLiteral("PARENT"), Qt::CaseInsensitive) == 0)
                    c.kind = InsertColumn::ParentParent;
                else
                    fail(at, c, QStringLiteral("KEY, NAME or PARENT expected"));
                return;
            }
            // Order is written in brackets like a property, so it has to be tested before the
            // properties. A property of that name cannot be reached from here.
            if (last.text.compare(QStringLiteral("Order"), Qt::CaseInsensitive) == 0) {
                c.kind = InsertColumn::ParentOrder;
                return;
            }
            // The path names no level, so the properties of all levels are searched and the first
            // match is taken. The level stays -1, and the name is stored in the definition's
            // spelling, not the statement's.
            for (const LevelDef& l : dim.hierarchies[0].levels)
                for (const PropertyDef& p : l.properties)
                    if (p.name.compare(last.text, Qt::CaseInsensitive) == 0) {
                        c.kind = InsertColumn::ParentProperty;
                        c.property = p.name;
                        return;
                    }
            fail(at, c, QStringLiteral("the dimension [%1] has no property [%2]").arg(dim.name, last.text));
        }
        // Regular: [d](.[h]).[l] followed by KEY, NAME, [Order] or [property].
        const int pathParts = static_cast<int>(segs.size()) - 2;
        if (pathParts < 1 || pathParts > 2) fail(at, c, QStringLiteral("[dimension].[level] or [dimension].[hierarchy].[level] expected"));
        if (pathParts == 1) {
            if (dim.hierarchies.size() > 1)
                fail(at, c, QStringLiteral("the dimension [%1] has several hierarchies; the column must name one").arg(dim.name));
        } else {
            // Cleared first, so that a hierarchy that is not found shows as negative instead of
            // passing for the default 0.
            c.hierarchy = -1;
            for (size_t h = 0; h < dim.hierarchies.size(); ++h)
                if (dim.hierarchies[h].name.compare(segs[1].text, Qt::CaseInsensitive) == 0) c.hierarchy = static_cast<int>(h);
            if (c.hierarchy < 0) fail(at, c, QStringLiteral("the dimension [%1] has no hierarchy [%2]").arg(dim.name, segs[1].text));
        }
        const HierarchyDef& hier = dim.hierarchies[c.hierarchy];
        // The level is the part before the last in both forms, with or without a hierarchy.
        const QString& levelName = segs[segs.size() - 2].text;
        for (size_t l = 0; l < hier.levels.size(); ++l)
            if (hier.levels[l].name.compare(levelName, Qt::CaseInsensitive) == 0) c.level = static_cast<int>(l);
        if (c.level < 0) fail(at, c, QStringLiteral("the hierarchy [%1] has no level [%2]").arg(hier.name, levelName));
        if (last.keyword) {
            if (last.text.compare(QStringLiteral("KEY"), Qt::CaseInsensitive) == 0)
                c.kind = InsertColumn::LevelKey;
            else if (last.text.compare(QStringLiteral("NAME"), Qt::CaseInsensitive) == 0)
                c.kind = InsertColumn::LevelName;
            else
                fail(at, c, QStringLiteral("KEY or NAME expected"));
            return;
        }
        if (last.text.compare(QStringLiteral("Order"), Qt::CaseInsensitive) == 0) {
            c.kind = InsertColumn::LevelOrder;
            return;
        }
        // Unlike in a parent-child dimension, only the named level is searched; a property of
        // another level does not match.
        for (const PropertyDef& p : hier.levels[c.level].properties)
            if (p.name.compare(last.text, Qt::CaseInsensitive) == 0) {
                c.kind = InsertColumn::LevelProperty;
                c.property = p.name;
                return;
            }
        fail(at, c, QStringLiteral("the level [%1] has no property [%2]").arg(levelName, last.text));
    }

    DdlTokens& t_;
    const CubeDef& cube_;
};

}  // namespace

// The end of the list is found before any token is read, so the query, which has a syntax of its
// own, is not tokenised when the list is closed.
InsertDef parseInsertInto(const QString& statement, const CubeDef& cube) {
    const int close = columnListEnd(statement);
    if (close < 0) {
        DdlTokens whole(statement, kStatement);
        whole.fail(QStringLiteral("the column list is not closed"));
    }
    DdlTokens t(statement.left(close + 1), kStatement);
    InsertDef ins;
    t.expect("INSERT");
    t.expect("INTO");
    // Kept so that a wrong cube name is reported at its own place and not at the token after it.
    const DdlToken& nameToken = t.peek();
    ins.cubeName = t.expectBracket(QStringLiteral("the cube name"));
    if (ins.cubeName.compare(cube.name, Qt::CaseInsensitive) != 0)
        t.failAt(nameToken, QStringLiteral("the cube [%1] is not the cube [%2] being built").arg(ins.cubeName, cube.name));
    t.expectPunct('(');
    Resolver r(t, cube);
    // The columns keep the order in which they are written, since they are bound to the query's
    // columns by position. At least one is needed: an empty list fails in column().
    do {
        ins.columns.push_back(r.column());
    } while (t.acceptPunct(','));
    t.expectPunct(')');
    // For "INSERT INTO [S] ([D].[L].KEY) SELECT x" this leaves "SELECT x". The query is not
    // examined beyond being non-empty.
    ins.query = statement.mid(close + 1).trimmed();
    if (ins.query.isEmpty()) raiseOlap(QStringLiteral("The INSERT INTO statement has no query after its column list"));
    return ins;
}

}  // namespace vt::olap
