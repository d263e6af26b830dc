#pragma once
// The committed write-back of a server cube: the table `writeback` of its cube file, one row per
// entry in the order written:
//   tuple      the written cell: the unique names of its members and its measure, "(a, b, ...)"
//   method     "ALLOCATION" or "INCREMENT" (writeback.h)
//   value      the entry's value
//   user_name  the writing connection's User ID; written: the time (ISO 8601, local)
// A write-enabled cube file without the table, or a row that no longer names cells of the cube,
// makes the cube's write-back unreadable: every value read then raises
// "The writeback table of cube <c> does not exist or is invalid".

#include "olap/writeback.h"

#include <QString>
#include <memory>
#include <vector>

namespace vt::olap {

class KCubeCore;

// Reads the committed entries of the cube file `core` has open (none for a file without the
// table that is not write-enabled).
std::shared_ptr<Writeback> loadWriteback(KCubeCore& core);

// Appends entries to the cube file's table in one transaction; raises the table's error when the
// file has no table, and the layer's error when the file cannot be written.
void commitWriteback(KCubeCore& core, const std::vector<WritebackEntry>& entries);

// A server cube's committed entries live on its server (server_cube.h): loading reads them, a
// commit appends them in one transaction, and `syncWriteback` reads the entries others committed
// since (at most once a second unless `force`). Between syncs a cube shows what it last read.
bool isServerBacked(const KCubeCore& core);
void syncWriteback(KCubeCore& core, Writeback& writeback, bool force);

// The tuple text of an entry's cell.
QString writebackTupleText(KCubeCore& core, const WritebackEntry& entry);

// "The writeback table of cube <c> does not exist or is invalid".
QString writebackTableError(const QString& cubeName);

}  // namespace vt::olap
