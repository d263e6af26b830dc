#pragma once
// How a pivot table looks as cells: the layout worked out against the cube, cell by cell, before
// anything is written. Layer internals.

#include "olap/k_session.h"
#include "runtime/variant.h"
#include "sheet/pivot_layout.h"

#include <QString>
#include <vector>

namespace vt::sheet {

struct PivotCellOut {
    enum Kind { Value, Header, Label };
    int row = 0, column = 0;
    Variant value;
    Kind kind = Value;
    QString numberFormat;  // of a value cell
};

struct PivotGrid {
    std::vector<PivotCellOut> cells;
    PivotDrawing drawing;
};

// The table of `layout` with its top left corner at (row, column). Raises 1004 when it would
// leave the sheet.
PivotGrid layoutPivot(const olap::KSessionRef& session, const PivotLayout& layout, int row, int column);

// The entries of a page field's drop-down list: "(All)", then its members (pivot_layout.h).
std::vector<PivotPageChoice> pageChoicesOf(const olap::KSessionRef& session, const PivotFieldState& field);
// Whether a page field's hierarchy has the member of this unique name.
bool pageMemberExists(const olap::KSessionRef& session, const PivotFieldState& field, const QString& uniqueName);

// Whether the sheet shows numbers in this format (General, "0", "0.0…", "#,##0", "#,##0.0…",
// "0%", "0.0…%", "@").
bool sheetShowsFormat(const QString& format);

}  // namespace vt::sheet
