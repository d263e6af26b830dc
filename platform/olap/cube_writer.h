#pragma once
// Writing a value into a cell of an open cube: the checks every write passes and the write-back
// entries it leaves (writeback.h) in the cube's pending list.
//
// A write names members of the cell (at most one per dimension, from each dimension's first
// hierarchy) and at most one measure; dimensions left out take their default member, a missing
// measure the first visible stored one. Refused, each with a plain description: a calculated
// member, a measure other than SUM, a cell that a cell calculation computes, and a weighted write
// whose weights cannot be computed or add up to 0.
//
//   CellWrite w;
//   w.members = {timeQ1, amount};
//   w.value = 1250.5;
//   writeCell(*core, *writeback, w);   // the cell reads 1250.5 on this cube from now on

#include "olap/k_metadata.h"
#include "olap/update_cube.h"

#include <QString>
#include <vector>

namespace vt::olap {

class KCubeCore;
class Writeback;

struct CellWrite {
    std::vector<MemberId> members;
    double value = 0;
    UpdateCubeStatement::Allocation allocation = UpdateCubeStatement::EqualAllocation;
    QString weight;  // the weighted forms' expression
    QString user;
};

// The most atomic cells a weighted write shares its value among.
constexpr double kMaxWeightedCells = 100000;

// Appends the write's entries to `writeback.pending`; `core` must show `writeback`.
void writeCell(KCubeCore& core, Writeback& writeback, const CellWrite& write);

}  // namespace vt::olap
