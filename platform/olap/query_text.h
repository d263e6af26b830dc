#pragma once
// The query text of a command and of a cell set:
//
//   SELECT <set> ON COLUMNS, <set> ON ROWS FROM [<cube>] [WHERE (<member>, <member>, ...)]
//   <set> ::= { <member>, ... } | {} | CROSSJOIN(<set>, <set>)
//
// Members are unique names; keywords compare without regard to case; an axis may be left out. A
// cross join lists its sets first to last, the first varying slowest.

#include <QString>
#include <QStringList>
#include <vector>

namespace vt::olap {

struct QueryAxisText {
    bool present = false;
    std::vector<QStringList> sets;  // one list of member texts per dimension
};

struct QueryText {
    QString cube;
    QueryAxisText columns, rows;
    QStringList where;
};

// Raises the layer's error "The query has a syntax error near '…'" on a text outside the grammar.
QueryText parseQueryText(const QString& text);

// The text of one axis from the unique names of its member sets ("{}" for an axis without sets).
QString axisSetText(const std::vector<QStringList>& sets);
QString buildQueryText(const QString& cube, const std::vector<QStringList>& columns, const std::vector<QStringList>& rows,
                       const QStringList& where);

}  // namespace vt::olap
