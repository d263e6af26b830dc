#pragma once
// Cell rectangles, A1 address texts and the area algebra behind Union and Intersect.

#include <QString>
#include <optional>
#include <vector>

namespace vt::sheet {

// A rectangle of cells, 1-based and inclusive.
struct Rect {
    int r1 = 1, c1 = 1, r2 = 1, c2 = 1;
    int rows() const { return r2 - r1 + 1; }
    int columns() const { return c2 - c1 + 1; }
    long long cellCount() const { return static_cast<long long>(rows()) * columns(); }
    bool contains(int r, int c) const { return r >= r1 && r <= r2 && c >= c1 && c <= c2; }
    bool overlaps(const Rect& o) const { return r1 <= o.r2 && o.r1 <= r2 && c1 <= o.c2 && o.c1 <= c2; }
    bool wholeRows() const;     // spans every column
    bool wholeColumns() const;  // spans every row
    bool operator==(const Rect&) const = default;
    static Rect cell(int r, int c) { return Rect{r, c, r, c}; }
};
using AreaList = std::vector<Rect>;

// "A" .. "IV".
QString columnLetters(int column);
// Absolute texts: "$C$7", "$A$1:$F$30", "$3:$3", "$A:$B", "$1:$65536".
QString rectAddress(const Rect& r);
QString areasAddress(const AreaList& areas);
// A cell with optional "$" signs, as a formula writes it.
QString cellText(int row, int column, bool absRow, bool absColumn);

// One area of an A1 text, "$" signs optional, any letter case: a cell, a range, whole rows, whole
// columns. Nothing when the text is not one.
struct ParsedArea {
    Rect rect;
    bool absR1 = false, absC1 = false, absR2 = false, absC2 = false;
    bool isRange = false;  // written with ":"
};
std::optional<ParsedArea> parseArea(const QString& text);

// A reference text: an optional sheet qualifier (Name! or 'Quoted Name'!) before each area,
// areas separated by ",". Texts longer than 255 characters, bad areas and areas of different
// sheets raise 1004.
struct ParsedReference {
    QString sheetName;  // empty when unqualified
    AreaList areas;
};
ParsedReference parseReference(const QString& text);

// Area algebra. addDistinct appends the cells of r not covered by the areas already there, as
// rectangles in row order, each merged into the last area when it continues it (directly below
// with the same columns, or directly right with the same rows), so the first cell stays first.
void addDistinct(AreaList& areas, const Rect& r);
AreaList unionAreas(const AreaList& first, const AreaList& later);
// Pairwise intersections (every area of a with every area of b), made free of overlaps.
AreaList intersectAreas(const AreaList& a, const AreaList& b);
// The cells of r not covered by cover, as rectangles: rows top to bottom, each row's runs left
// to right, a run merged with the same run of the row below.
AreaList subtractAreas(const Rect& r, const AreaList& cover);
// Cells given as a sorted list of (row, column) turned into rectangles in the same order.
AreaList cellsToAreas(const std::vector<std::pair<int, int>>& cells);

// A structural edit of one sheet: cells removed or inserted, the rest moving up, left, down or right.
struct StructuralEdit {
    enum Kind { DeleteShiftUp, DeleteShiftLeft, InsertShiftDown, InsertShiftRight } kind;
    Rect region;  // the cells removed, or where the new cells go
    // Where a cell goes; nothing when it was deleted.
    std::optional<std::pair<int, int>> mapCell(int row, int column) const;
    // Where a referenced rectangle goes; nothing when all of it was deleted.
    std::optional<Rect> mapRect(const Rect& r) const;
    // The cells whose position may change.
    Rect affected() const;
};

}  // namespace vt::sheet
