#pragma once
// Writes the grid of a new data entry workbook from its query and the query's result: the
// background rows, the row and column headers and the data cells, each with its pointer on the
// hidden sheet, its unique names on the coordinates sheet and, for a data cell, its copy and its
// change detector (data_entry_workbook.h gives every cell).
//
//   GridWriter writer(sheets, layout, options);
//   writer.backgroundRows(command);
//   writer.rowHeaders(result);
//   writer.columnHeaders(result);
//   writer.dataCells(result);
//   writer.fitHeaderColumns();

#include "controls/VtDataEntry/data_entry_workbook.h"
#include "olap/k_types.h"
#include "sheet/fwd.h"

#include <QString>
#include <set>
#include <utility>

namespace vt::dataentry {

// The sheets of the workbook in the making.
struct EntrySheets {
    sheet::WorkbookRef book;
    sheet::SheetRef first;  // the sheet the new workbook came with
    sheet::WorksheetRef grid, hidden, coords, ifs, copy, details;
};

struct GridOptions {
    bool removeDuplicates = false;  // a caption equal to the one before it is left out
    bool comments = false;          // each data cell names its members in a hidden comment
    QString nulls;                  // what an empty cell shows
};

class GridWriter {
public:
    GridWriter(EntrySheets sheets, workbook::Layout layout, GridOptions options)
        : sheets_(std::move(sheets)), layout_(layout), options_(std::move(options)) {}

    // One row per dimension of the background axis: its name and its one member.
    void backgroundRows(const olap::KCommandRef& command);
    void rowHeaders(const olap::KResultRef& result);
    void columnHeaders(const olap::KResultRef& result);
    void dataCells(const olap::KResultRef& result);
    // Fits the width of every column that holds a header.
    void fitHeaderColumns();

private:
    // A header cell: its column is fitted at the end.
    void header(const sheet::RangeRef& cell);
    // The hidden sheet's cell at a layout position points to the grid cell.
    void pointTo(const workbook::Cell& position, const sheet::RangeRef& gridCell);
    // A member's header cell with its pointer and unique name; its caption is left out when the
    // duplicates are removed and it repeats `before` (the caption above or to the left), which
    // it then becomes.
    sheet::RangeRef memberHeader(const workbook::Cell& gridCell, const workbook::Cell& position, const olap::KMemberRef& member,
                                 QString& before);

    EntrySheets sheets_;
    workbook::Layout layout_;
    GridOptions options_;
    std::set<int> headerColumns_;
};

}  // namespace vt::dataentry
