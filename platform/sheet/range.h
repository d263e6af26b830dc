#pragma once
// Ranges: one sheet and an ordered list of rectangular areas, with their contents, formats,
// comments and operations.

#include "runtime/variant.h"
#include "sheet/constants.h"
#include "sheet/fwd.h"
#include "sheet/geometry.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace vt::sheet {

using InteriorRef = std::shared_ptr<Interior>;
using FontRef = std::shared_ptr<Font>;
class RangeAreas;

class Range : public Object, public std::enable_shared_from_this<Range> {
public:
    // What Count and Item count: cells, or the rows or columns of the first area (Rows, Columns).
    enum class View { Cells, Rows, Columns };
    Range(WorksheetRef sheet, AreaList areas, View view = View::Cells);
    static RangeRef make(WorksheetRef sheet, AreaList areas, View view = View::Cells);

    WorksheetRef Worksheet() const;
    WorksheetRef Parent() const { return Worksheet(); }
    // "$C$7", "$A$1:$F$30", "$3:$3", "$A:$B", "$A$1,$C$3:$D$4".
    QString Address() const;
    std::shared_ptr<RangeAreas> Areas() const;
    // Number of cells over all areas (of rows or columns for a Rows or Columns range).
    long long Count() const;
    // The i-th cell, or the i-th row or column of a Rows or Columns range.
    RangeRef Item(long long index) const;
    RangeRef Cells() const { return make(sheet_, areas_); }
    // The i-th cell in enumeration order (area by area, row by row, left to right).
    RangeRef Cells(long long index) const;
    // A cell relative to the first area's top left corner (may lie outside the range).
    RangeRef Cells(int row, int column) const;
    RangeRef Item(int row, int column) const { return Cells(row, column); }
    int Row() const;
    int Column() const;
    // Rows and columns of the first area.
    RangeRef Rows() const { return make(sheet_, {areas_.front()}, View::Rows); }
    RangeRef Rows(int index) const;
    RangeRef Columns() const { return make(sheet_, {areas_.front()}, View::Columns); }
    RangeRef Columns(int index) const;
    long long rowCount() const { return areas_.front().rows(); }
    long long columnCount() const { return areas_.front().columns(); }
    RangeRef EntireRow() const;
    RangeRef EntireColumn() const;
    RangeRef Offset(int rows, int columns) const;  // every area moves; 1004 off the sheet
    RangeRef Resize(int rows, int columns) const;
    void Select();    // 1004 when its sheet is not the active sheet
    void Activate() { Select(); }

    // ---- contents
    // One cell: its value (a formula's result). Several: a two-dimensional array of the first area.
    Variant Value() const;
    // Taken as typed (see the guide); a scalar fills every cell; an array fills by position.
    void setValue(const Variant& v);
    Variant Formula() const;
    void setFormula(const Variant& v);
    bool HasFormula() const;
    // The displayed text; Null when the cells show different texts.
    Variant Text() const;
    Variant NumberFormat() const;
    void setNumberFormat(const QString& format);
    void ClearContents();
    // Layer use: writes a formula with the result it had when it was saved (file readers).
    void setFormulaWithResult(const QString& formula, const Variant& cachedResult);

    // ---- formats
    InteriorRef Interior() const;
    FontRef Font() const;
    Variant HorizontalAlignment() const;
    void setHorizontalAlignment(int alignment);
    Variant Locked() const;
    void setLocked(bool locked);
    Variant ColumnWidth() const;  // Null when the columns differ
    void setColumnWidth(double width);
    Variant RowHeight() const;
    void setRowHeight(double height);
    // Fits the widths of the range's columns to their longest displayed text.
    void AutoFit();

    // ---- comments
    CommentRef Comment() const;  // of the first cell; nullptr when none
    CommentRef AddComment(const QString& text = QString());
    void ClearComments();

    // ---- operations
    RangeRef SpecialCells(int Type, std::optional<int> Value = std::nullopt) const;
    RangeRef Find(const Variant& What, const RangeRef& After = nullptr, int LookIn = xlFormulas,
                  int LookAt = xlPart) const;
    RangeRef FindNext(const RangeRef& After = nullptr) const;
    void Copy();
    void PasteSpecial(int Paste = xlPasteValues);
    // Removes the cells, the rest moving up (xlUp) or left (xlToLeft); whole rows and columns
    // delete as such. Formulas follow; those pointing at deleted cells show #REF!.
    void Delete(std::optional<int> Shift = std::nullopt);
    void Insert(std::optional<int> Shift = std::nullopt);

    // ---- layer internals
    const AreaList& areas() const { return areas_; }
    const WorksheetRef& sheet() const { return sheet_; }
    void check() const;  // 424 when its sheet was deleted or its workbook closed
    // Visits each cell position in enumeration order.
    void forEachPosition(const std::function<void(int row, int column)>& f) const;

private:
    void writeEach(const std::function<Variant(int row, int column, long long index)>& valueFor, bool asFormula);
    std::optional<std::pair<int, int>> nextMatch(const QString& what, int lookIn, int lookAt, int afterRow,
                                                 int afterColumn) const;
    WorksheetRef sheet_;
    AreaList areas_;
    View view_;
};

class RangeAreas : public Object {
public:
    explicit RangeAreas(RangeRef r) : range_(std::move(r)) {}
    int Count() const;
    RangeRef Item(int index) const;  // 9 when out of range

private:
    RangeRef range_;
};

class Interior : public Object {
public:
    explicit Interior(RangeRef r) : range_(std::move(r)) {}
    // -4142 for a cell never filled; reads back what was set; Null when the cells differ.
    Variant ColorIndex() const;
    void setColorIndex(int index);
    Variant Pattern() const;
    void setPattern(int pattern);
    Variant PatternColorIndex() const;
    void setPatternColorIndex(int index);

private:
    RangeRef range_;
};

class Font : public Object {
public:
    explicit Font(RangeRef r) : range_(std::move(r)) {}
    Variant ColorIndex() const;  // -4105 (automatic) for a fresh cell
    void setColorIndex(int index);
    Variant Bold() const;
    void setBold(bool bold);
    Variant Italic() const;
    void setItalic(bool italic);

private:
    RangeRef range_;
};

}  // namespace vt::sheet
