#pragma once
// What a pivot table keeps of its cube and its layout: the fields as the cube had them when the
// table was made, where each one is placed, the member selection, the totals and formats. It is
// all the table needs to draw itself again (with the cube opened afresh) and all a workbook file
// keeps of it. Layer internals.

#include "sheet/geometry.h"

#include <QString>
#include <array>
#include <vector>

namespace vt::sheet {

struct PivotLevelState {
    QString uniqueName, name;
    bool allLevel = false;
    // Automatic, Sum, Count, Average, Max, Min, Product, Count Nums, StdDev, StdDevp, Var, Varp.
    std::array<bool, 12> subtotals{true, false, false, false, false, false, false, false, false, false, false, false};
    bool subtotalsShown() const {
        for (bool b : subtotals)
            if (b) return true;
        return false;
    }
};

// A member of a field's selection: its unique name and its level depth (0 for the top level).
struct PivotMemberName {
    QString uniqueName;
    int depth = 0;
    bool operator==(const PivotMemberName&) const = default;
};

struct PivotFieldState {
    QString name;     // the unique name of the hierarchy or the measure
    QString caption;  // the dimension's (or hierarchy's) caption, the measure's name
    bool measure = false;
    QString measureFormat;  // the FORMAT text of the measure
    std::vector<PivotLevelState> levels;
    std::vector<PivotMemberName> drilled, hidden;
    QString numberFormat;  // of the data field; empty: the measure's own
    // The member a page field stands at, chosen by the person (its unique name); empty: "(All)".
    QString currentPage;
};

struct PivotLayout {
    std::vector<PivotFieldState> fields;  // in the order of CubeFields
    std::vector<int> rows, columns, pages, data;  // field indexes in position order
    bool rowGrand = true, columnGrand = true;
    bool manualUpdate = false;
    int format = -1;  // the AutoFormat applied last, -1 for none

    std::vector<int>& list(int orientation);
    const std::vector<int>& list(int orientation) const;
    int orientationOf(int field) const;  // 0 when not placed
    int positionOf(int field) const;     // 1-based; 0 when not placed
    void remove(int field);
    // The first level a person sees (1 when the top level is an all level).
    static int firstShownLevel(const PivotFieldState& f) { return !f.levels.empty() && f.levels.front().allLevel ? 1 : 0; }
};

// A member a drawing shows as a row or column label: its cell, its field (the index in the layout's
// fields), how deep below the field's first shown level it stands, and whether it has children to
// show (detail) and shows them now.
struct PivotItemCell {
    int row = 0, column = 0;
    int field = -1;
    PivotMemberName member;
    int indent = 0;
    bool hasDetail = false, showsDetail = false;
};

// Where a drawing put things: the whole area, the value cells and the column of the innermost row
// labels (a chart shows those labels against the first column of values), and the member labels.
struct PivotDrawing {
    Rect area;               // the destination cell while nothing is drawn
    bool cellsDrawn = false;  // the area holds cells the table wrote
    Rect values;
    int labelColumn = 0;
    bool hasValues = false;
    // Not kept in files: a table read from one works them out again when a person drills it.
    std::vector<PivotItemCell> items;
};

// An entry of a page field's drop-down list: "(All)" (its unique name empty), then the field's
// members in tree order, each indented by its depth below the first shown level.
struct PivotPageChoice {
    QString uniqueName;
    QString caption;
    int indent = 0;
};

}  // namespace vt::sheet
