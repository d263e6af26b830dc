#pragma once
// The value of one cell of an open cube, as the store library's results and the ADO MD cell sets
// read it: a coordinate of members (one per hierarchy at most, plus a measure) gives a number, an
// empty cell, or an error text beginning with "#".
//
// Stored measures are aggregated by the in-memory cube; a dimension the coordinate leaves out
// takes its default member (the ALL member where there is an ALL level, else the first top
// member), so every reader gives a tuple the same value. A total over a subset of a dimension's
// members is asked with `memberSets` (one set per dimension, evaluator.h). Calculated members, cell
// calculations and write-back are applied by the evaluator; reading a cell raises 0x80040E21 for
// recursion and the write-back table's error when that table cannot be read.

#include "olap/k_metadata.h"

#include <QString>
#include <span>
#include <vector>

namespace vt::olap {

class KCubeCore;

struct CellValue {
    enum Status { Value = 0, Error = 1, Empty = 12 };
    int status = Empty;
    double number = 0;
    QString text;  // the error text for Error; the text for a Value that is a text
    bool isText = false;
};

CellValue evaluateCell(KCubeCore& core, std::span<const MemberId> coordinate,
                       std::span<const std::vector<MemberId>> memberSets = {});

// Grids of more cells than this are read cell by cell.
constexpr size_t kReadAheadCells = size_t(1) << 18;

// Reads ahead the stored values of many cells (a grid's) in one pass over the facts, so that
// evaluating them one by one finds them in place. Cells that cannot be read ahead are left out.
void prefetchCells(KCubeCore& core, const std::vector<std::vector<MemberId>>& coordinates);

}  // namespace vt::olap
