#pragma once
// The committed write-back of a server cube: its write-back table on the server (server_cube.h,
// server_cubes.md), one row per entry in the order committed:
//   tuple      the written cell: the unique names of its members and its measure, "(a, b, ...)"
//   method     "ALLOCATION" or "INCREMENT" (writeback.h)
//   value      the entry's value
//   user_name  the writing connection's User ID; written: the time (ISO 8601, local)
// A write-enabled cube without the table, or a row that no longer names cells of the cube, makes
// the cube's write-back unreadable: every value read then raises
// "The writeback table of cube <c> does not exist or is invalid". A local cube file has no
// committed write-back: its writes stay in the open transaction.

#include "olap/writeback.h"

#include <QString>
#include <memory>
#include <vector>

namespace vt::olap {

class KCubeCore;

// Reads a server cube's committed entries (none for a local cube file or a cube that is not
// write-enabled).
std::shared_ptr<Writeback> loadWriteback(KCubeCore& core);

// Appends a server cube's entries to its table in one transaction, in commit order among every
// writer; raises the table's error when the cube has no table, and the layer's error when the
// server cannot be written (a local cube file raises "Local cube files cannot be written back").
void commitWriteback(KCubeCore& core, const std::vector<WritebackEntry>& entries);

// Reads the entries others committed since the last read (at most once a second unless `force`).
// Between syncs a cube shows what it last read.
void syncWriteback(KCubeCore& core, Writeback& writeback, bool force);

// The tuple text of an entry's cell.
QString writebackTupleText(KCubeCore& core, const WritebackEntry& entry);

// "The writeback table of cube <c> does not exist or is invalid".
QString writebackTableError(const QString& cubeName);

}  // namespace vt::olap
