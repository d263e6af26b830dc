#pragma once
// Data sources: a name given as SOURCE_DSN stands for the fact database that the machine's data
// source registration names in its value DBQ (HKLM "Software\ODBC\ODBC.INI\<name>").

#include <QString>

namespace vt::olap {

// The database path of a data source. Raises the layer's error "The data source '<name>' names no
// database (no DBQ value)" when the registration or its value is missing or empty.
QString dataSourceDatabase(const QString& dataSourceName);

}  // namespace vt::olap
