#pragma once
// The data entry workbook: the one thing the data entry wizard hands to the add-in. Every reader
// and writer of its cells lives here, so the wizard (which writes a new workbook) and the add-in's
// data entry sheet support (which reads it, rewrites the saved query and trims member lists) agree
// on one definition.
//
// ----- The six sheets (found by name only; the tab order is the spreadsheet's) --------------------
//   "Data Entry"              the grid the user types into (visible)
//   "Data Entry Hidden"       at each cell's layout position: ='Data Entry'!$E$7 (points to it)
//   "Data Entry Coordinates"  at the same positions: the unique names behind the grid cell
//   "Data Entry If"           at each data cell's own address: the change detector formula
//   "Data Entry Copy"         at each data cell's own address: the value the grid was filled with
//   "Data Entry Details"      column A 1..19 the settings, A20.. the saved query, columns B.. the
//                             dimensions and their chosen members
// The five other sheets are very hidden (visibility 2) unless the debug preference is on.
//
// ----- Text cells --------------------------------------------------------------------------------
// Text is written with a leading apostrophe ("'" + text) so that it stays text; readers get it back
// without the apostrophe (writeText / readText). "Raw" cells are written as they are.
//
// ----- The grid (r0, c0: start cell; S, NR, NC: background, row and column dimension counts) ------
//   background name s      (r0+s, c0)       text, font colour 5, bold
//   background member s    (r0+s, c0+1)     text, font colour 5, bold, hidden comment
//                                           "Double click here to change the selected <dim>"
//   separator              row r0+S         empty
//   column header (k, j)   (H+k, DC+j)      text, right aligned, fill 36 solid
//   row header (k, i)      (D+i, c0+k)      text, fill 36 solid           (not merged)
//   merged row header i    (D+i, c0)        captions joined by "   ", trimmed, fill 36 solid
//   data cell (i, j)       (D+i, DC+j)      number (or the nulls text), format "0.00", only while
//                                           D+i < 65535; optional hidden comment naming members
//   with H = r0+S+1, D = r0+S+NC+1, DC = c0+NR (c0+1 when merged). Comments are 200 points wide.
//
// ----- Layout positions on Hidden and Coordinates (from A1, independent of r0 and c0) -------------
//   background name s       (s+1, 1)        Coordinates: the dimension's unique name
//   background member s     (s+1, 2)        Coordinates: the member's unique name
//   column header (k, j)    (S+2+k, NR+1+j) Coordinates: the member's unique name
//   row header (k, i)       (S+NC+2+i, k+1) Coordinates: the member's unique name
//   merged row header i     (S+NC+1+i, 1)   Coordinates: the row key
//   data cell (i, j)        (S+NC+2+i, NR+1+j) Coordinates: row key, char 2, column key
// A row key (column key) is the unique names of the position's members, each followed by char 1.
//
// ----- "Data Entry Details" ---------------------------------------------------------------------
//   A1 R, A2 C, A3 S (numbers)          A4 text store path       A5 cube identity (text for a
//   store cube: the cube's name; raw for a server cube: catalog "_" cube)    A6, A7 text start row
//   and column    A8 merge (0/1)    A9 empty    A10 raw nulls text    A11, A12 grid row and
//   column counts    A13 server cube (Boolean)    A14..A17 raw server, catalog, cube, provider
//   (server cube only)    A18, A19 highlight calculated cells, parent members (0/1)
//   A20 down: the saved query in text pieces of 1000 characters, ended by the first empty cell.
//   Column 1+i: row dimension i (row 1 its name, rows 2.. its members as text); then the column
//   dimensions, then the background dimensions.

#include "sheet/fwd.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vt::dataentry::workbook {

inline const QString kGridSheet = QStringLiteral("Data Entry");
inline const QString kHiddenSheet = QStringLiteral("Data Entry Hidden");
inline const QString kCoordinatesSheet = QStringLiteral("Data Entry Coordinates");
inline const QString kIfSheet = QStringLiteral("Data Entry If");
inline const QString kCopySheet = QStringLiteral("Data Entry Copy");
inline const QString kDetailsSheet = QStringLiteral("Data Entry Details");

// The spreadsheet's visibility value of a sheet that is not in the Unhide list.
constexpr int kVeryHidden = 2;
// The end of each unique name in a key, and the separator of a data cell's row and column keys.
inline const QChar kMemberEnd = QChar(1);
inline const QChar kAxisSeparator = QChar(2);
// Data cells are written only above this row.
constexpr int kFirstRowWithoutData = 65535;
// The formats of the grid.
constexpr int kHeaderFill = 36;
constexpr int kBackgroundFont = 5;
constexpr double kCommentWidth = 200.0;
inline const QString kDataFormat = QStringLiteral("0.00");

// The cells of column A of the Details sheet.
enum DetailsRow : int {
    kRowDimensionCount = 1,
    kColumnDimensionCount = 2,
    kBackgroundDimensionCount = 3,
    kStorePath = 4,
    kCubeIdentity = 5,
    kStartRow = 6,
    kStartColumn = 7,
    kMergeRowHeaders = 8,
    kNullsText = 10,
    kGridRowCount = 11,
    kGridColumnCount = 12,
    kServerCube = 13,
    kServerName = 14,
    kCatalogName = 15,
    kServerCubeName = 16,
    kProviderName = 17,
    kHighlightCalculated = 18,
    kHighlightParents = 19,
    kSavedQueryRow = 20,
};
constexpr int kSavedQueryPiece = 1000;

struct Cell {
    int row = 0, column = 0;
    bool operator==(const Cell&) const = default;
};

// The shape of one generated grid.
struct Layout {
    int r0 = 1, c0 = 1;      // start cell
    int S = 0, NR = 0, NC = 0;
    bool merged = false;     // row headers merged into one column

    int headerRow() const { return r0 + S + 1; }        // H
    int dataRow() const { return r0 + S + NC + 1; }     // D
    int dataColumn() const { return merged ? c0 + 1 : c0 + NR; }  // DC

    // Grid cells.
    Cell backgroundNameCell(int s) const { return {r0 + s, c0}; }
    Cell backgroundMemberCell(int s) const { return {r0 + s, c0 + 1}; }
    Cell columnHeaderCell(int k, int j) const { return {headerRow() + k, dataColumn() + j}; }
    Cell rowHeaderCell(int k, int i) const { return {dataRow() + i, c0 + k}; }
    Cell mergedRowHeaderCell(int i) const { return {dataRow() + i, c0}; }
    Cell dataCell(int i, int j) const { return {dataRow() + i, dataColumn() + j}; }

    // Layout positions on Hidden and Coordinates.
    static Cell backgroundNamePosition(int s) { return {s + 1, 1}; }
    static Cell backgroundMemberPosition(int s) { return {s + 1, 2}; }
    Cell columnHeaderPosition(int k, int j) const { return {S + 2 + k, NR + 1 + j}; }
    Cell rowHeaderPosition(int k, int i) const { return {S + NC + 2 + i, k + 1}; }
    Cell mergedRowHeaderPosition(int i) const { return {S + NC + 1 + i, 1}; }
    Cell dataPosition(int i, int j) const { return {S + NC + 2 + i, NR + 1 + j}; }
};

// ----- keys -----
// The unique names, each followed by the member end character.
QString memberKey(const QStringList& uniqueNames);
// A data cell's coordinates: row key, axis separator, column key.
QString cellCoordinates(const QString& rowKey, const QString& columnKey);
// The unique names of a key (the empty piece after the last end character is dropped).
QStringList keyMembers(const QString& key);
// Splits a data cell's coordinates; false when the text does not hold exactly one separator.
bool splitCellCoordinates(const QString& text, QStringList& rowMembers, QStringList& columnMembers);

// ----- cell texts -----
void writeText(const sheet::RangeRef& cell, const QString& text);
// A cell's value as text (numbers in their text form); "" for an empty cell.
QString readText(const sheet::RangeRef& cell);
// "='<grid sheet>'!<address>".
QString hiddenFormula(const QString& gridSheetName, const QString& address);
// The address a Hidden formula points to ("" when the formula is not one).
QString addressOfHiddenFormula(const QString& formula);
// The change detector of a data cell.
QString ifFormula(const QString& gridSheetName, const QString& copySheetName, const QString& address);

// ----- the saved query -----
// Writes text in pieces from A20 down; with clearBelow the cell after the last piece is emptied
// (a rewrite over an older, longer text).
void writeSavedQuery(const sheet::WorksheetRef& details, const QString& text, bool clearBelow);
// A20, A21, ... joined, up to the first empty cell.
QString readSavedQuery(const sheet::WorksheetRef& details);

// ----- the Details record -----
struct DetailsDimension {
    QString name;          // row 1
    QStringList members;   // rows 2 .. up to the first empty cell
};
struct Details {
    int rowDimensions = 0, columnDimensions = 0, backgroundDimensions = 0;
    QString storePath, cubeIdentity, startRow, startColumn, nullsText;
    bool merged = false, serverCube = false, highlightCalculated = false, highlightParents = false;
    int gridRows = 0, gridColumns = 0;
    QString serverName, catalogName, serverCubeName, providerName;
    std::vector<DetailsDimension> rows, columns, background;
};
Details readDetails(const sheet::WorksheetRef& details);

}  // namespace vt::dataentry::workbook
