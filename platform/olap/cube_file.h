#pragma once
// The cube file: one cube in a SQLite database of our own (rollback journal, never WAL), marked by
// its application id and a format version. Tables:
//   cube_meta (key, value)       format version, cube and catalog name, times, user, description,
//                                write-enabled flag, the CREATE CUBE and INSERT INTO texts
//   dimensions, hierarchies, levels, properties
//   members (hierarchy, ordinal in hierarchy order, parent ordinal, depth, key, name)
//   member_values (member, property ordinal, value)
//   measures, calculated_members, cell_calculations
//   facts (chunk, row_count, members, vals, present): the fact rows in chunks, column by column
//         (little-endian 32-bit member ordinals per hierarchy, doubles per measure, one byte per
//         value telling whether it is present)
// Reading is CubeData::load.

#include "olap/cube_data.h"

#include <QString>

namespace vt::olap {

// Writes `cube` into a new file at `path`, which must not exist yet. Raises the layer's error when
// the file cannot be written; a partly written file is removed.
void writeCubeFile(const QString& path, const CubeData& cube);

}  // namespace vt::olap
