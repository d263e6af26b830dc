#pragma once
// Sorting the rows of a range, as the person's Sort Ascending and Sort Descending do.

#include "sheet/fwd.h"

namespace vt::sheet {

// Sorts the rows of the range (one area) by the column of the sheet's active cell when it lies in
// the range, else by the range's first column. A single cell sorts the block of filled cells
// around it, its first row kept in place as a heading when it holds only text and the key column
// below it does not. Numbers and dates come first, then texts (letter case ignored), TRUE and
// FALSE, errors; empty cells last in either order; rows with equal keys keep their order. Rows
// move with their contents and formats, their formulas as a copy would move them. Refused on a
// protected sheet. Undo, recalculation and the Change event as for any write of contents.
void sortRows(const RangeRef& range, bool descending);

}  // namespace vt::sheet
