#pragma once
// A server cube's committed write-back entries as this program worked them out from the rows of
// its write-back table (writeback_store.h): each entry's cell by member numbers, its measure,
// method and value, what its cell held before it where the commit kept that or the opening worked
// it out, who wrote it and when;
// the rows that name no cell of the cube, skipped, as they came; and the number of the last row
// they hold. Kept on the person's disk beside the cube's definition (definition_cache.h), so that
// opening the cube again reads only the entries committed after that number, in a compact binary
// form of our own:
//
//   const QByteArray bytes = compactEntries(writeback, identity);
//   Writeback again;
//   if (readCompactEntries(bytes, identity, cube, again)) ...   // false: not a whole copy of this cube's
//
// The form is checked whole (compact_form.h) and holds the identity of the cube it was kept for;
// every number in it is checked against the cube: a damaged copy, one of another version or of
// another cube reads as nothing, never as other entries.

#include "olap/cube_data.h"
#include "olap/writeback.h"

#include <QByteArray>

namespace vt::olap {

// The committed entries, the skipped rows and the last row's number (serverMark) of `writeback`.
QByteArray compactEntries(const Writeback& writeback, const QByteArray& identity);
// Fills `out`'s committed entries, skipped rows and serverMark with those kept in `bytes`, when
// they are a whole copy kept for `identity` and name cells of `cube`; else leaves `out` as it was
// and answers false.
bool readCompactEntries(const QByteArray& bytes, const QByteArray& identity, const CubeData& cube, Writeback& out);
// The same whichever cube the copy was kept for, whose identity is given in `identity`: for the
// caller to compare with the cube's before it uses them.
bool readCompactEntriesOfAnyCube(const QByteArray& bytes, const CubeData& cube, Writeback& out, QByteArray& identity);

}  // namespace vt::olap
