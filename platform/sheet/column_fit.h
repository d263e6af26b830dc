#pragma once
// Column widths fitted to what the cells show.

#include "sheet/geometry.h"

namespace vt::sheet {

class Worksheet;

// Each column of the area as wide as the longest text its cells in the area show (at most 255
// characters); a column with nothing shown there keeps its width.
void fitColumnWidths(Worksheet& sheet, const Rect& area);

}  // namespace vt::sheet
