#pragma once
// Names in SQL text we build ourselves. Values never go into statement text: they are bound.

#include <QString>

namespace vt::dao {

// The name as an SQLite identifier: in double quotes, an inner double quote doubled.
QString quoteIdentifier(const QString& name);

}  // namespace vt::dao
