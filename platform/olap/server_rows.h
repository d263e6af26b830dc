#pragma once
// Rows of the server's own tables as the program reads them: a cube's row of vantrel.cubes and
// the entries of a write-back table; and the cube published under a name (server_cubes.md,
// "Objects").

#include "olap/pg_connection.h"
#include "olap/server_catalog.h"
#include "olap/server_cube.h"

#include <QByteArray>
#include <QDateTime>
#include <optional>

namespace vt::olap {

// The columns of a cube's row of vantrel.cubes as entryOf reads them, from an answer in binary.
extern const char* const kEntryColumns;
// How many columns kEntryColumns names: a statement's own columns after them start there.
constexpr int kEntryFieldCount = 12;
ServerCubeEntry entryOf(const PgResult& r, int row);

// The columns of a write-back row as writebackRowOf reads them, from an answer in binary.
extern const char* const kWritebackColumns;
constexpr int kWritebackColumnCount = 8;
ServerCube::WritebackRow writebackRowOf(const PgResult& r, int row);

// The cube published under a name in a catalog: its number and whether it takes write-back.
struct PublishedCube {
    int64_t id = 0;
    bool writeEnabled = false;
};
std::optional<PublishedCube> publishedCube(PgConnection& pg, const ServerCatalog& catalog, const QString& cube, const QString& context);

// Whether a table (a quoted name) is there.
bool tableExists(PgConnection& pg, const QByteArray& table, const QString& context);

}  // namespace vt::olap
