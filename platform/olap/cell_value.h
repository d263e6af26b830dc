#pragma once
// The value of one cell of an open cube, as the store library's results and the ADO MD cell sets
// read it: a coordinate of members (one per hierarchy at most, plus a measure) gives a number, an
// empty cell, or an error text beginning with "#".
//
// Stored measures are aggregated by the in-memory cube; hierarchies the coordinate leaves out are
// not restricted (each hierarchy's default member is its whole). Calculated members, cell
// calculations and write-back are applied by the evaluator (evaluator.h); reading a cell raises
// 0x80040E21 for recursion and the write-back table's error when that table cannot be read.

#include "olap/k_metadata.h"

#include <QString>
#include <span>

namespace vt::olap {

class KCubeCore;

struct CellValue {
    enum Status { Value = 0, Error = 1, Empty = 12 };
    int status = Empty;
    double number = 0;
    QString text;  // the error text for Error; the text for a Value that is a text
    bool isText = false;
};

CellValue evaluateCell(KCubeCore& core, std::span<const MemberId> coordinate);

}  // namespace vt::olap
