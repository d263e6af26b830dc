#pragma once
// The committed write-back of a server cube: its write-back table on the server (server_cube.h,
// server_cubes.md), one row per entry in the order committed:
//   tuple      the written cell: the unique names of its members and its measure, "(a, b, ...)"
//   method     "ALLOCATION" or "INCREMENT" (writeback.h)
//   value      the entry's value
//   user_name  the role that committed it, and written the server's time: set by the server
// A write-enabled cube without the table makes the cube's write-back unreadable: every value read
// then raises "The writeback table of cube <c> does not exist or is invalid". A row that names no
// cell of the cube is skipped (Writeback::skipped) and the others apply. A local cube file has no
// committed write-back: its writes stay in the open transaction.

#include "olap/k_metadata.h"
#include "olap/server_cube.h"
#include "olap/writeback.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace vt::olap {

class KCubeCore;

// Reads a server cube's committed entries (none for a local cube file or a cube that is not
// write-enabled).
std::shared_ptr<Writeback> loadWriteback(KCubeCore& core);

// Appends a server cube's entries to its table in one transaction, in commit order among every
// writer, under a commit id of the caller's (ServerCube::appendWriteback: sent again under the same
// id, they land once); answers the count the server gives (negative: they had landed before).
// Raises the table's error when the cube has no table, and the layer's error when the server cannot
// be written (a local cube file raises "Local cube files cannot be written back").
// Each allocation's `before`, where known, goes with it, worked out over the cube's committed
// entries up to `after`; when others committed since, nothing is written and
// ServerCube::kOthersCommittedSince is answered (ServerCube::appendWriteback).
// `receipt`, when given, is filled when the server wrote the entries right after `after`
// (ServerCube::CommitReceipt): keepCommitted then takes them in without reading them back.
int64_t commitWriteback(KCubeCore& core, const std::vector<WritebackEntry>& entries, int64_t after, const QString& commitId,
                        ServerCube::CommitReceipt* receipt = nullptr);
// Moves the first `n` pending entries of `writeback`, which the server wrote right after the last
// entry the writeback had read, to its committed ones as a read of them would: with the user and time
// of `receipt`, numbered up to its last.
void keepCommitted(KCubeCore& core, Writeback& writeback, size_t n, const ServerCube::CommitReceipt& receipt);

// Works out what the cell of each pending allocation of `writeback` (the cube's) held before it.
void workOutPendingBefores(KCubeCore& core, const Writeback& writeback);

// The entry a committed row names in a cube: false when its tuple names no cell of the cube (a
// member or measure it does not have, a calculated member, a measure that is not a sum) or its
// method is unknown.
bool writebackEntryOf(KCubeCore& core, const QString& tuple, const QString& method, double value, WritebackEntry& e);
// The same with the members already looked up by unique name (filled as it goes).
bool writebackEntryOf(KCubeCore& core, const QString& tuple, const QString& method, double value, WritebackEntry& e,
                      QHash<QString, std::optional<MemberId>>* known);

// Reads the entries others committed since the last read (at most once a second unless `force`).
// Between syncs a cube shows what it last read.
void syncWriteback(KCubeCore& core, Writeback& writeback, bool force);

// The tuple text of an entry's cell.
QString writebackTupleText(KCubeCore& core, const WritebackEntry& entry);

// "The writeback table of cube <c> does not exist or is invalid".
QString writebackTableError(const QString& cubeName);

}  // namespace vt::olap
