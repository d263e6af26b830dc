#pragma once
// The private part of the workbook files this layer writes ("vantrel/workbook-state.xml"): what
// the standard parts cannot say exactly. Other programs ignore it; the reader prefers it.
//   - every cell format exactly as the layer keeps it (colour indexes 0 and none, automatic
//     pattern colours and the like have no form of their own in the stylesheet);
//   - per sheet: whether it is a chart sheet (written as a worksheet when the workbook has no
//     worksheet for the chart to point at), exact column widths (files keep whole pixels),
//     the comments in the order of their shapes with their exact box sizes, and the cells that
//     hold dates (files keep them as numbers).
// Each piece is tied to the part it completes by a digest of that part's bytes: a program that
// keeps the private part while it rewrites the others (some do) leaves digests that no longer
// fit, and the reader then goes by the standard parts alone.
// Layer internals.

#include "sheet/xlsx_styles.h"

#include <QByteArray>
#include <map>
#include <optional>
#include <vector>

namespace vt::sheet::xlsx {

struct CommentState {
    int row = 1, column = 1;
    double width = 0, height = 0;  // points
    bool visible = false;
};

struct SheetState {
    QString digest;  // of the sheet's part as written
    bool chart = false;
    std::map<int, double> widths;
    std::vector<CommentState> comments;
    std::vector<std::pair<int, int>> dates;
};

struct WorkbookState {
    QString stylesDigest;               // of the stylesheet part as written
    std::map<int, CellFormat> formats;  // by the index cells use in the file
    std::vector<SheetState> sheets;     // by sheet position
};

// The digest the state keeps of a part.
QString partDigest(const QByteArray& bytes);

QByteArray writeState(const WorkbookState& state);
// Nothing when the part is damaged or of another version (the standard parts are read alone).
std::optional<WorkbookState> readState(const QByteArray& xml);

}  // namespace vt::sheet::xlsx
