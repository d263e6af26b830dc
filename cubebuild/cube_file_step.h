#pragma once
// The cube file step of cubFile (makeCub) and the checks that frame it (checkSchema,
// checkStructure): makeCub brings "Fact" in line with the model, writes the cube definition and
// the insert statement, points the data source Vantrel at the fact database and has the OLAP
// provider build the local cube file through one connection.

#include "model/cube.h"

#include <QString>
#include <optional>

namespace vt::makecub {

// The data source the provider reads the fact database through, and its registry key.
inline const QString kDataSourceName = QStringLiteral("Vantrel");
inline const QString kDataSourceKey = QStringLiteral("Software\\ODBC\\ODBC.INI\\Vantrel\\");

// The debug file of debugMode: "DDL.txt" in the user's temporary folder.
QString debugFilePath();

// The connection string of a build (PROVIDER, DATA SOURCE, SOURCE_DSN, CREATECUBE, INSERTINTO).
QString providerConnectionString(const QString& provider, const QString& cubePath, const QString& createCube,
                                 const QString& insertHead, const QString& cSelect, const QString& cFrom,
                                 const QString& cWhere);

// The schema check: gives "Fact" a column for every measure and dimension of the model that lacks
// one (filled with 0, or with the name of the dimension's first leaf), and a missing "Fact" is
// made anew, empty, beside the other tables. Nothing happens without a database file. Returns the
// failure's description when the check failed.
std::optional<QString> checkSchema(const CubeRef& theCube, const QString& theMDB);

}  // namespace vt::makecub
