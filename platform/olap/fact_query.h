#pragma once
// The fact query of an INSERT INTO statement: what the provider needs to know about its text
// before running it in the fact database.

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace vt::olap {

// A result column of the query that is a plain table column ("[T].[c]", "T.c", "\"T\".\"c\"").
struct ColumnRef {
    QString table;
    QString column;
    bool isColumn = false;  // false for any other expression
    QString text;           // the select-list item as written
};

// One side of an equality in the WHERE clause: a column, or COALESCE of columns.
struct JoinOperand {
    std::vector<ColumnRef> columns;
    bool coalesce = false;
};

struct FactQueryShape {
    std::vector<ColumnRef> select;                       // one per select-list item
    std::vector<std::pair<ColumnRef, ColumnRef>> joins;  // "a.b = c.d" terms of a WHERE of ANDs
    // True when the query is no more than "SELECT items FROM t1, t2, .. [WHERE a.b = c.d AND ..]":
    // the FROM clause a list of table names (`from`), the WHERE clause (if any) nothing but
    // equalities of two table columns, and nothing after it.
    bool plain = false;
    std::vector<QString> from;
    std::vector<std::pair<JoinOperand, JoinOperand>> terms;  // the WHERE clause of a plain query
};

// Reads the select list and the equality joins of a SELECT text. Raises the layer's error when the
// text does not start with SELECT or its select list does not end at FROM.
FactQueryShape readFactQuery(const QString& query);

// The query as SQLite runs it: names in square brackets ("]]" for "]") become double-quoted names;
// quoted texts and comments are left as they are.
QByteArray sqliteText(const QString& query);

// A name in double quotes, an inner double quote doubled.
QString sqlName(const QString& name);

}  // namespace vt::olap
