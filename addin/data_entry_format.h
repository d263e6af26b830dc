#pragma once
// The data entry workbook as its readers see it: the six sheets by name, the cells of "Data Entry
// Details", the member keys of "Data Entry Coordinates", the links of "Data Entry Hidden" and the
// saved query. The data entry wizard writes these workbooks; the add-in reads them back every time
// one is taken into use, so the positions below are a file format shared by both.
//
//   Details column A: A1 row dimensions, A2 column dimensions, A3 background dimensions, A4 store
//   file, A5 cube name (tracking database and local cube file name), A6/A7 start row/column, A8
//   merged row headers, A10 nulls text, A11/A12 grid rows/columns, A13 server cube, A14 server,
//   A15 catalog, A16 cube, A17 provider, A18 highlight calculated cells, A19 highlight parents,
//   A20 down: the saved query in pieces of 1000 characters up to the first empty cell.
//   Details columns B on: row 1 a dimension name (row, then column, then background dimensions),
//   rows 2 down its members up to the first empty cell.
//
//   A data cell's coordinate text: row key, char 2, column key; a key is unique names each followed
//   by char 1. A Hidden cell's formula "='Data Entry'!$E$7" names its grid cell.
//
//   int rows = deformat::detailsNumber(details, deformat::kRowDims);
//   QStringList members = deformat::memberTexts(details, 2);
//   QStringList rowElements, colElements;
//   deformat::splitCoordinates(coordText, rowElements, colElements);

#include "sheet/fwd.h"

#include <QString>
#include <QStringList>

namespace vt::vtmain::deformat {

inline const QString kGridSheet = QStringLiteral("Data Entry");
inline const QString kDetailsSheet = QStringLiteral("Data Entry Details");
inline const QString kHiddenSheet = QStringLiteral("Data Entry Hidden");
inline const QString kCoordSheet = QStringLiteral("Data Entry Coordinates");
inline const QString kIfSheet = QStringLiteral("Data Entry If");
inline const QString kCopySheet = QStringLiteral("Data Entry Copy");

// Ends every unique name of a member key.
inline const QChar kMemberEnd(1);
// Separates the row key from the column key of a data cell.
inline const QChar kAxisSeparator(2);

// Rows of the Details sheet's column A.
enum DetailsRow {
    kRowDims = 1,
    kColDims = 2,
    kSliceDims = 3,
    kStoreFile = 4,
    kCubeName = 5,
    kStartRow = 6,
    kStartCol = 7,
    kMergeRows = 8,
    kNullText = 10,
    kGridRows = 11,
    kGridCols = 12,
    kServerCube = 13,
    kServerName = 14,
    kCatalogName = 15,
    kServerCubeName = 16,
    kProviderName = 17,
    kHighlightCalcs = 18,
    kHighlightParents = 19,
    kQueryFirstRow = 20,
};
constexpr int kQueryPieceLength = 1000;

// The text a cell holds, without the apostrophe that marks text ("" for an empty cell).
QString cellText(const sheet::WorksheetRef& sheet, int row, int column);
// Details A<row> as text.
QString detailsText(const sheet::WorksheetRef& details, int row);
// Details A<row> as a whole number (0 for an empty cell or a text that is not a number).
int detailsNumber(const sheet::WorksheetRef& details, int row);
// Details A<row> as a switch: any non-zero number, or True, is on.
bool detailsFlag(const sheet::WorksheetRef& details, int row);

// The block of "Data Entry Coordinates" and "Data Entry Hidden" that holds every layout position of
// the grid, from A1: rows 1 to C + S + grid rows + 1, columns 1 to R + grid columns (Details A2, A3,
// A11, A1, A12). Cells whose members were dropped are emptied inside it; it does not shrink.
struct LayoutExtent {
    int rows = 0;
    int columns = 0;
};
LayoutExtent layoutExtent(const sheet::WorksheetRef& details);

// The dimension name in row 1 of a Details column (columns from 2).
QString dimensionName(const sheet::WorksheetRef& details, int column);
// The member texts of a Details column, row 2 down to the first empty cell.
QStringList memberTexts(const sheet::WorksheetRef& details, int column);

// The saved query: A20, A21, ... joined up to the first empty cell.
QString savedQuery(const sheet::WorksheetRef& details);
// Writes the saved query from A20 in pieces of 1000 characters (each as text) and empties the cell
// after the last piece.
void writeSavedQuery(const sheet::WorksheetRef& details, const QString& text);

// Splits a data cell's coordinate text into the unique names of its row and column members.
// False when the text holds no char 2.
bool splitCoordinates(const QString& coordText, QStringList& rowElements, QStringList& colElements);
// The unique names of a member key (each ended by char 1; an unended last name counts too).
QStringList splitKey(const QString& key);
// A member key made of unique names.
QString joinKey(const QStringList& uniqueNames);

// The grid address a Hidden formula names: the text after its first "!" ("" when none).
QString linkedAddress(const QString& hiddenFormula);
// The formula text of a cell ("" for an empty cell).
QString formulaText(const sheet::WorksheetRef& sheet, int row, int column);

}  // namespace vt::vtmain::deformat
