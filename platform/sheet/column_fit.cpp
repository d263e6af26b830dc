/*
 * Measures the displayed text of the filled cells one column strip at a time and uses the longest
 * length as that column's width.
 */
#include "sheet/column_fit.h"

#include "sheet/display.h"
#include "sheet/worksheet.h"

#include <algorithm>

namespace vt::sheet {

void fitColumnWidths(Worksheet& sheet, const Rect& area) {
    for (int c = area.c1; c <= area.c2; ++c) {
        qsizetype longest = 0;
        sheet.cells().forEach(Rect{area.r1, c, area.r2, c}, [&](int row, int column, const Cell& cell) {
            if (cell.hasContent())
                longest = std::max(longest, displayTextUnlimited(cell.value, sheet.styleAt(row, column).numberFormat).size());
        });
        // A longest text of 300 characters gives 255.
        if (longest > 0) sheet.setColumnWidthDirect(c, static_cast<double>(std::min<qsizetype>(255, longest)));
    }
}

}  // namespace vt::sheet
