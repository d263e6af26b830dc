#pragma once
// Pivot caches and pivot tables over OLAP cubes.
//
//   auto cache = wb->PivotCaches()->Add(xlExternal);
//   cache->setConnection(arrayOf("OLEDB;Provider=MSOLAP.2;Data Source=/apps/Sales.cub;Initial Catalog=Sales"));
//   cache->setCommandType(xlCmdCube);
//   cache->setCommandText(arrayOf("Sales"));
//   auto table = cache->CreatePivotTable(ws->Range("B5"), "Table Sales");   // 1004 when the cube cannot be opened
//   table->CubeFields()->Item("[Region]")->setOrientation(xlColumnField);
//   table->CubeFields()->Item("[Product]")->setOrientation(xlRowField);
//   table->CubeFields()->Item("[Product]")->TreeviewControl()->setDrilled(levels);  // 2-D array of member names
//   table->CubeFields()->Item("[Measures].[Amount]")->setOrientation(xlDataField);
//
// Fields. A cube field per hierarchy of every dimension, named by its unique name ("[Product]",
// "[Time].[Fiscal]" when the dimension has several), and one per measure that is not hidden
// ("[Measures].[Amount]", stored measures first, then calculated ones). A dimension takes the
// orientations hidden 0, row 1, column 2 and page 3; a measure hidden 0 and data 4; anything else,
// and a position outside 1 to the count of the field's orientation, raises 1004. Pivot fields: one
// per level (the all level excepted) of each placed hierarchy, named by the level's unique name
// ("[Product].[Item]"), then the data fields, named like their measures.
//
// Member names (Drilled, Hidden, HiddenItemsList) are the unique names the cube reports; any other
// text, a member of another hierarchy or (for HiddenItemsList) of another level raises 1004 and
// changes nothing. HiddenItemsList exists from version 10 on: under "9.0" it raises 438.
//
// Display. While ManualUpdate is False every change of the layout draws the table as cells at its
// destination: the page fields above it, each with what its values stand for ("(All)" for the all
// member, the member a dimension without an all level stands at, the one item a field shows, or
// "(Multiple Items)"), a header row, the column members, the row members (indented by level, a
// drilled member's children below it), the values of the data fields
// and the grand totals (RowGrand: a column on the right, ColumnGrand: a row at the bottom). Totals
// are the cube's own values, hidden members included; a drilled member's row shows its values only
// while its level's subtotals are on. Setting ManualUpdate back to False draws once. The cube is
// opened for each drawing and released after it, so a table never keeps its cube file open. Cells
// of a table refuse writes (1004); a drawing that would overlap another table or leave the sheet
// raises 1004 and leaves the layout as it was.
//
// Files keep every table with its cache, layout and drawn area (pivot_file.h).

#include "runtime/variant.h"
#include "sheet/constants.h"
#include "sheet/fwd.h"
#include "sheet/geometry.h"
#include "sheet/pivot_layout.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vt::sheet {

class PivotCaches;
class PivotCache;
class PivotTables;
class PivotTable;
class CubeFields;
class CubeField;
class TreeviewControl;
class PivotFields;
class PivotField;
struct PivotLayout;
struct PivotDrawing;
using PivotCacheRef = std::shared_ptr<PivotCache>;
using PivotTableRef = std::shared_ptr<PivotTable>;
using CubeFieldRef = std::shared_ptr<CubeField>;
using PivotFieldRef = std::shared_ptr<PivotField>;

// Orientations, field kinds, command types and formats.
constexpr int xlHidden = 0;
constexpr int xlRowField = 1;
constexpr int xlColumnField = 2;
constexpr int xlPageField = 3;
constexpr int xlDataField = 4;
constexpr int xlHierarchy = 1;
constexpr int xlMeasure = 2;
constexpr int xlCmdSql = 2;
constexpr int xlCmdTable = 3;
constexpr int xlCmdDefault = 4;
constexpr int xlReport1 = 0;
constexpr int xlTable1 = 10;
constexpr int xlTable4 = 13;
constexpr int xlPTClassic = 20;
constexpr int xlPTNone = 21;

// The caches of a workbook.
class PivotCaches : public Object {
public:
    explicit PivotCaches(std::weak_ptr<Workbook> wb) : wb_(std::move(wb)) {}
    int Count() const;
    PivotCacheRef Item(int index) const;  // 1-based; 1004 out of range
    // A new empty cache; only external sources (xlExternal) are supported, others raise 1004.
    PivotCacheRef Add(int SourceType, const Variant& SourceData = Variant());

    // ---- layer internals
    void adopt(const PivotCacheRef& cache) { caches_.push_back(cache); }
    const std::vector<PivotCacheRef>& list() const { return caches_; }

private:
    Workbook& workbook() const;
    std::weak_ptr<Workbook> wb_;
    std::vector<PivotCacheRef> caches_;
};

class PivotCache : public Object, public std::enable_shared_from_this<PivotCache> {
public:
    explicit PivotCache(std::weak_ptr<Workbook> wb) : wb_(std::move(wb)) {}
    int SourceType() const { return xlExternal; }
    // The connection text. Let takes a text, or an array whose elements are joined.
    QString Connection() const;
    void setConnection(const Variant& value);
    int CommandType() const;
    void setCommandType(int type);  // xlCmdCube 1 to 5; others 1004
    QString CommandText() const;
    void setCommandText(const Variant& value);
    // Opens the cube (provider, file or server, catalog, cube) and creates the table at the
    // destination cell; 1004 when the cube cannot be opened, the name is taken on that sheet, the
    // destination lies in another table or the sheet is protected.
    PivotTableRef CreatePivotTable(const RangeRef& TableDestination, const QString& TableName = QString());
    WorkbookRef Parent() const;

    // ---- layer internals
    Workbook& workbook() const;  // 424 when closed

private:
    std::weak_ptr<Workbook> wb_;
    QString connection_, commandText_;
    int commandType_ = xlCmdDefault;
};

// The pivot tables of a worksheet.
class PivotTables : public Object {
public:
    explicit PivotTables(WorksheetRef sheet) : sheet_(std::move(sheet)) {}
    int Count() const;
    PivotTableRef Item(int index) const;            // 1-based; 1004 out of range
    PivotTableRef Item(const QString& name) const;  // letter case ignored; 1004 when missing

private:
    WorksheetRef sheet_;
};

class PivotTable : public Object, public std::enable_shared_from_this<PivotTable> {
public:
    PivotTable(std::weak_ptr<Worksheet> sheet, PivotCacheRef cache, QString name, int row, int column);
    ~PivotTable() override;

    QString Name() const;
    WorksheetRef Parent() const;
    PivotCacheRef PivotCache() const;
    bool RowGrand() const;
    void setRowGrand(bool on);
    bool ColumnGrand() const;
    void setColumnGrand(bool on);
    bool ManualUpdate() const;
    void setManualUpdate(bool on);  // False draws the table
    // An AutoFormat: xlReport1 0 to xlPTNone 21; other values raise 1004.
    void Format(int format);
    std::shared_ptr<class CubeFields> CubeFields();
    std::shared_ptr<class PivotFields> PivotFields();
    std::shared_ptr<class PivotFields> DataFields();
    // The cells the table covers (page fields included).
    RangeRef TableRange2() const;
    // Reads the cube again and draws the table with what it holds now.
    bool RefreshTable();

    // ---- layer internals
    void check() const;  // 424 when its sheet was deleted or its workbook closed
    Worksheet& sheet() const;
    const PivotLayout& layout() const { return *layout_; }
    PivotLayout& layout() { return *layout_; }
    // Applies a change of the layout and draws the table (unless ManualUpdate is on); when the
    // drawing fails the layout goes back to what it was and the failure is raised.
    void change(const std::function<void(PivotLayout&)>& edit);
    // Draws the table now (opens the cube).
    void draw();
    // Where the last drawing put the table (charts read its labels and values).
    const PivotDrawing& drawing() const { return *drawing_; }
    void restoreDrawing(const PivotDrawing& drawing);
    int row() const { return row_; }
    int column() const { return column_; }
    void moveTo(int row, int column) { row_ = row, column_ = column; }
    // Forgets the drawing (the sheet is going away).
    void markDeleted() { alive_ = false; }
    CubeFieldRef cubeField(int index);
    PivotFieldRef levelField(int field, int level);
    PivotFieldRef dataField(int field);
    // The member labels of the drawing (worked out again from the cube for a table read from a
    // file, whose drawing does not keep them).
    const std::vector<PivotItemCell>& itemCells();
    // Shows the children of a member of a row or column field (field: its index in the layout)
    // below or beside it, the ones the member selection hid too; or hides them, with whatever
    // detail they show. The table is drawn again. 1004 for a member the field does not have.
    void showDetail(int field, const QString& uniqueName, bool show);
    // The entries of a page field's drop-down list (the cube is opened for them).
    std::vector<PivotPageChoice> pageChoices(int field);
    // Puts a page field at a member (its unique name; "" for "(All)") and draws the table again.
    // 1004 for a field that is no page field or a member its hierarchy does not have.
    void setCurrentPage(int field, const QString& uniqueName);

private:
    std::weak_ptr<Worksheet> sheet_;
    PivotCacheRef cache_;
    QString name_;
    int row_, column_;
    bool alive_ = true;
    std::unique_ptr<PivotLayout> layout_;
    std::unique_ptr<PivotDrawing> drawing_;
    std::vector<CubeFieldRef> cubeFields_;
    std::vector<std::pair<std::pair<int, int>, PivotFieldRef>> pivotFields_;
};

class CubeFields : public Object {
public:
    explicit CubeFields(PivotTableRef table) : table_(std::move(table)) {}
    int Count() const;
    CubeFieldRef Item(int index) const;            // 1-based; 1004 out of range
    CubeFieldRef Item(const QString& name) const;  // exact name; 1004 when missing
    std::vector<CubeFieldRef> list() const;

private:
    PivotTableRef table_;
};

class CubeField : public Object {
public:
    CubeField(std::weak_ptr<PivotTable> table, int index) : table_(std::move(table)), index_(index) {}
    QString Name() const;
    QString Caption() const;
    int CubeFieldType() const;  // xlHierarchy, xlMeasure
    int Orientation() const;
    void setOrientation(int orientation);
    // 1 to the number of fields of its orientation; 1004 for a hidden field.
    int Position() const;
    void setPosition(int position);
    std::shared_ptr<class TreeviewControl> TreeviewControl();
    PivotTableRef Parent() const;

    int index() const { return index_; }

private:
    PivotTable& table() const;
    std::weak_ptr<PivotTable> table_;
    int index_;
};

// The member selection of a cube field: drilled (expanded) and hidden members, each given as a
// two-dimensional array with one row per level depth (Empty and "" entries are passed over).
class TreeviewControl : public Object {
public:
    explicit TreeviewControl(CubeFieldRef field) : field_(std::move(field)) {}
    Variant Drilled() const;
    void setDrilled(const Variant& names);
    Variant Hidden() const;
    void setHidden(const Variant& names);
    CubeFieldRef Parent() const { return field_; }

private:
    CubeFieldRef field_;
};

class PivotFields : public Object {
public:
    PivotFields(PivotTableRef table, bool dataOnly) : table_(std::move(table)), dataOnly_(dataOnly) {}
    int Count() const;
    PivotFieldRef Item(int index) const;            // 1-based; 1004 out of range
    PivotFieldRef Item(const QString& name) const;  // exact name; 1004 when missing
    std::vector<PivotFieldRef> list() const;

private:
    PivotTableRef table_;
    bool dataOnly_;
};

class PivotField : public Object {
public:
    // level -1: the data field of a measure.
    PivotField(std::weak_ptr<PivotTable> table, int field, int level) : table_(std::move(table)), field_(field), level_(level) {}
    QString Name() const;
    int Orientation() const;
    void setOrientation(int orientation);  // as the cube field's
    // Twelve Booleans, 1 to 12 (the first: automatic); a data field has none (1004).
    Variant Subtotals() const;
    void setSubtotals(const Variant& flags);
    // Data fields only (1004 for others); a format the sheet cannot show raises 1004.
    QString NumberFormat() const;
    void setNumberFormat(const QString& format);
    // The hidden members of this level, as a one-dimensional array of unique names. Level fields
    // only; 438 under version 9.
    Variant HiddenItemsList() const;
    void setHiddenItemsList(const Variant& names);
    CubeFieldRef CubeField() const;
    PivotTableRef Parent() const;

    bool isDataField() const { return level_ < 0; }

private:
    PivotTable& table() const;
    void requireHiddenItemsList() const;
    std::weak_ptr<PivotTable> table_;
    int field_, level_;
};

// Drilling by the person. A member label of a table's row or column field shows or hides its
// detail: its children below it (rows) or beside it (columns), drawn again from the cube.
//
// The member label at a cell of a drawn table, and its table; nothing for any other cell.
std::optional<std::pair<PivotTableRef, PivotItemCell>> pivotItemAt(Worksheet& sheet, int row, int column);
// Show Detail (show) or Hide Detail on the cell: a member that shows no detail of its own hides the
// detail its parent shows (the level it stands on goes). 1004 when the cell shows no member, or
// none whose detail can be shown (hidden).
void showPivotDetailAt(Worksheet& sheet, int row, int column, bool show);
// The built-in action of a double click on a cell (after the double-click events, unless they
// cancelled): on a member label with detail, the detail is shown or hidden. A cell of a table
// never enters edit mode: whether the cell lies in a table.
bool pivotDoubleClick(Worksheet& sheet, int row, int column);

// Page fields. The cell right of a page field's name shows the member the field stands at, with a
// drop-down list to choose another ("(All)" first); the table is drawn again for the choice.
//
// The page field whose member a cell shows: its table and its index in the layout's fields.
std::optional<std::pair<PivotTableRef, int>> pivotPageAt(Worksheet& sheet, int row, int column);

// ---- layer internals
// Refuses (1004) a write of cell contents that touches a pivot table.
void requireOutsidePivotTables(Worksheet& sheet, const AreaList& target);
// Pivot tables and chart objects follow a structural edit of their sheet.
void followStructuralEdit(Worksheet& sheet, const StructuralEdit& edit);
// Members of pivot and chart objects reached by name (latebound.h); false when the object is none
// of them.
bool pivotGetMember(const ObjectRef& object, const QString& name, Variant& out);
bool pivotLetMember(const ObjectRef& object, const QString& name, const Variant& value);
QString pivotTypeName(const ObjectRef& object);

// A one-element array holding a text, as code passes connection and command texts.
Variant arrayOf(const QString& text);

}  // namespace vt::sheet
