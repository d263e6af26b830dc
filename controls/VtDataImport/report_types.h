#pragma once
// What the report route keeps about a report besides the ranges of clsReportDetails: the
// dimension areas (the cells naming one dimension's members and the side of the data they stand
// on), the co-ordinates of one data cell, the texts kept on the detail sheets, and the range
// helpers every report procedure shares.
//
// Detail sheets. Two hidden worksheets laid out cell for cell like "Report Data": at the address of
// a report cell they hold
//   first sheet,  member cell:  dimension#~?@key#~?@label#~?@leaf#~?@   (leaf "1" or "0")
//   first sheet,  data cell:    the member cell addresses joined by ",", "BAD_DATA_CELL" appended
//                               when a co-ordinate is missing
//   second sheet, member cell:  name#~?@path#~?@caption
//   second sheet, data cell:    the user's corrections, dimension#~?@path#~?@caption per entry,
//                               entries joined by #~?@
//
// Range helpers take nothing as an empty set of cells: isect and unite of nothing are nothing and
// the other range, ranges of different sheets do not meet.

#include "model/model_types.h"
#include "sheet/fwd.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace vt::dataimport {

inline const QString kDetailSeparator = QStringLiteral("#~?@");
inline const QString kBadDataCell = QStringLiteral("BAD_DATA_CELL");

// One dimension area: RowOrColRange 0 for members in rows above or below the data (each heading
// data columns), 1 for members in columns beside the data (each heading data rows).
struct clsReportDimensionArea {
    QString DimensionName;
    sheet::RangeRef DimensionRange;
    int RowOrColRange = 0;
};
using ReportDimensionAreaRef = std::shared_ptr<clsReportDimensionArea>;
using ReportDimsList = QList<ReportDimensionAreaRef>;

// The co-ordinates of one data cell: entry i of the four lists describes one dimension.
struct cellInfo {
    QStringList Dimensions;
    QStringList Members;
    QStringList MemberCaptions;
    QStringList MemberPaths;
    double Data = 0;
    int MeasureInd = 0;
};

// A member the load is still to create, as the re-analysis after new members reads it: its
// caption in the report, its name, and the cube member it goes under (nothing for a top member).
struct PendingMember {
    QString MemCaption;
    QString MemName;
    MemberRef MemParentObj;
};
// What the re-analysis asks of the members still to create: whether a dimension has any, and the
// one of a dimension with a caption.
struct PendingMembers {
    std::function<bool(const QString& dimension)> HasNewMems;
    std::function<std::optional<PendingMember>(const QString& dimension, const QString& caption)> GetNewMemDetails;
};

namespace report {

// The cells at the same addresses on another worksheet; nothing for nothing.
sheet::RangeRef RangeOnWorksheet(const sheet::WorksheetRef& aSheet, const sheet::RangeRef& aRange);
sheet::RangeRef isect(const sheet::RangeRef& a, const sheet::RangeRef& b);
sheet::RangeRef unite(const sheet::RangeRef& a, const sheet::RangeRef& b);
// The cells of a range, one range per cell, in enumeration order (area by area, row by row).
QList<sheet::RangeRef> cellsOf(const sheet::RangeRef& r);
long long cellCount(const sheet::RangeRef& r);
// The whole rows (columns) that any area of the range covers.
sheet::RangeRef entireRowsOf(const sheet::RangeRef& r);
sheet::RangeRef entireColumnsOf(const sheet::RangeRef& r);
// The lines of a range's first area: its rows or its columns, one range each.
QList<sheet::RangeRef> rowsOf(const sheet::RangeRef& r);
QList<sheet::RangeRef> columnsOf(const sheet::RangeRef& r);
// The number of distinct worksheet columns (rows) that the areas of a range touch; 0 for nothing.
int NumColumnsInRange(const sheet::RangeRef& aRange);
long NumRowsInRange(const sheet::RangeRef& aRange);
// The displayed text of a cell, and the same trimmed.
QString textOf(const sheet::RangeRef& cell);
QString trimmedText(const sheet::RangeRef& cell);
// The cell dr rows and dc columns away, or nothing past the sheet's edge.
sheet::RangeRef offsetCell(const sheet::RangeRef& cell, int dr, int dc);
// The nearest cell to the left (horizontal) or above whose text is not blank; nothing when only
// blanks lie between the cell and the sheet's edge.
sheet::RangeRef cellBefore(const sheet::RangeRef& cell, bool horizontal);
// Writes a text as a cell's value, kept as text whatever it looks like.
void putText(const sheet::RangeRef& cell, const QString& text);
// Replaces a cell's comment and sizes its box.
void replaceComment(const sheet::RangeRef& cell, const QString& text, double width, double height);

// The texts of a member still to be created: its member details (dimension, its caption as the
// key, its name as the label, leaf "1") and its member path details (its name, its path "[" name
// "]", or under a parent the parent's path ".[" name "]", and its caption).
QString pendingMemberDetails(const QString& dimension, const QString& name, const QString& caption);
QString pendingPathDetails(const QString& name, const QString& caption, const MemberRef& parent);

// Splitting the detail texts.
void DecomposeCellDetails(const QString& text, QString& dimName, QString& memKey, QString* aCaption = nullptr,
                          bool* isChild = nullptr);
void DecomposeCellDetails2(const QString& cellDetails, QString* aName, QString* aMemPath, QString* aCaption);
void DecomposeCellDetails3(const QString& cellDetails, QStringList& dims, QStringList& memPaths, QStringList& memCaptions);

}  // namespace report
}  // namespace vt::dataimport
