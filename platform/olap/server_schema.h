#pragma once
// The schema "vantrel" of an OLAP server (server_cubes.md, "Objects"): the shared objects every
// catalog and cube is listed in, and the version of the layout of everything in it. The schema
// records its version; the program reads and writes a server of its own version only, and the
// administrator's setup (the first `vtpublish grant` or `publish` of a role that may make roles,
// and each one after the program was updated) brings a server of an earlier version up to it, one
// migration after another, all of them here.
//
//   ensureServerSchema(pg, context);     // an administrator: made or migrated; anyone else: checked
//   requireCurrentSchema(pg, context);   // before a cube is read or written back to

#include "olap/pg_connection.h"

#include <QString>

namespace vt::olap {

// The version of the layout this program makes, reads and writes back to.
//   1: the shared objects, catalogs with their group roles; set up before versions were recorded
//      (the schema has no version), its cubes' write-back with or without what allocations' cells
//      held before them.
//   2: the version recorded; every write-back table keeps what allocations' cells held before
//      them, and every commit function takes it.
//   3: each catalog's cubes in a schema of its own (only its publishers create there); the shared
//      objects are read by everyone and changed only through the administrator's functions; every
//      commit function refuses figures that are no finite number and tuples that name no cell.
constexpr int kServerSchemaVersion = 3;

// The version the server's schema is of: 0 when there is none.
int serverSchemaVersion(PgConnection& pg, const QString& context);

// Makes the schema, or brings it up to this program's version; nothing when it is of that version.
// Only an administrator (a role that may make roles and schemas) can: anyone else is told whom to
// ask (kErrNoAccess), and so is anyone when the schema is of a later version than the program's.
void ensureServerSchema(PgConnection& pg, const QString& context);

// Raises kErrNoAccess, saying what to do, unless the schema is of this program's version.
void requireCurrentSchema(PgConnection& pg, const QString& context);

}  // namespace vt::olap
