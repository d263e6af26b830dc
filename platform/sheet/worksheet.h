#pragma once
// Sheets: what every sheet has (name, visibility, activation, deletion), worksheets with their
// cells, formats, comments, shapes and protection, and chart sheets.

#include "runtime/variant.h"
#include "sheet/cellstore.h"
#include "sheet/events.h"
#include "sheet/fwd.h"
#include "sheet/geometry.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace vt::sheet {

struct Formula;
class FormulaEnv;

class Sheet : public Object, public std::enable_shared_from_this<Sheet> {
public:
    Sheet(const WorkbookRef& wb, QString name);
    virtual bool isChart() const = 0;
    virtual QString typeName() const = 0;  // "Worksheet", "Chart"

    QString Name() const;
    // Refused (1004): empty, over 31 characters, any of : \ / ? * [ ], another sheet's name
    // (letter case ignored), or a workbook whose structure is protected.
    void setName(const QString& name);
    WorkbookRef Parent() const;
    int Index() const;  // 1-based position among all sheets
    int Visible() const;
    // xlSheetVisible (-1, or True), xlSheetHidden (0, or False), xlSheetVeryHidden (2). Hiding the
    // last visible sheet raises 1004.
    void setVisible(const Variant& v);
    // Makes the sheet active (events in the guide); 1004 for a hidden sheet.
    void Activate();
    // 1004 when its workbook is not the active one.
    void Select();
    // Asks first when alerts are on; refused for the last visible sheet and under structure protection.
    void Delete();

    // ---- layer internals
    bool alive() const { return alive_; }
    void check() const;  // 424 when deleted or closed
    Workbook* workbook() const { return wb_.lock().get(); }
    WorkbookRef workbookRef() const { return wb_.lock(); }
    Application* app() const;
    void setNameDirect(const QString& n) { name_ = n; }
    QString nameDirect() const { return name_; }
    void setVisibleDirect(int v) { visible_ = v; }
    virtual void markDeleted() { alive_ = false; }
    QString qualifiedName() const;  // "Book1!Sheet1" for logs

protected:
    std::weak_ptr<Workbook> wb_;
    QString name_;
    int visible_ = -1;
    bool alive_ = true;
};

class ChartSheet : public Sheet {
public:
    using Sheet::Sheet;
    bool isChart() const override { return true; }
    QString typeName() const override { return QStringLiteral("Chart"); }
    // The chart the sheet shows, and moving it into a worksheet (chart.h).
    std::shared_ptr<class Chart> Chart();
    std::shared_ptr<class Chart> Location(int Where, const QString& Name = QString());

private:
    std::shared_ptr<class Chart> chart_;
};

class Shape : public Object {
public:
    Shape(QString name, double width, double height) : name_(std::move(name)), width_(width), height_(height) {}
    QString Name() const;
    double Width() const;
    void setWidth(double w);
    double Height() const;
    void setHeight(double h);
    bool alive() const { return alive_; }
    void markDeleted() { alive_ = false; }

private:
    void check() const;
    QString name_;
    double width_, height_;
    bool alive_ = true;
};

class Shapes : public Object {
public:
    explicit Shapes(WorksheetRef sheet) : sheet_(std::move(sheet)) {}
    int Count() const;
    ShapeRef Item(int index) const;  // creation order; 9 when out of range

private:
    WorksheetRef sheet_;
};

class Comment : public Object {
public:
    Comment(std::weak_ptr<Worksheet> sheet, QString text, ShapeRef shape)
        : sheet_(std::move(sheet)), text_(std::move(text)), shape_(std::move(shape)) {}
    QString Text() const;
    // Replaces the text (line feeds kept) and returns it.
    QString Text(const QString& text);
    bool Visible() const;
    void setVisible(bool v);
    ShapeRef Shape() const;
    RangeRef Parent() const;
    void Delete();

    // ---- layer internals
    bool alive() const { return alive_; }
    void markDeleted();
    void setCell(int row, int column) { row_ = row; column_ = column; }
    int row() const { return row_; }
    int column() const { return column_; }
    std::shared_ptr<Comment> cloneFor(std::weak_ptr<Worksheet> sheet, ShapeRef shape) const;

private:
    void check() const;
    std::weak_ptr<Worksheet> sheet_;
    QString text_;
    ShapeRef shape_;
    bool visible_ = false;
    bool alive_ = true;
    int row_ = 1, column_ = 1;
};

// Default size of a new comment's box, in points.
constexpr double kCommentWidth = 96.0;
constexpr double kCommentHeight = 55.5;

class Worksheet : public Sheet {
public:
    using Sink = WorksheetEvents;
    Worksheet(const WorkbookRef& wb, QString name);
    ~Worksheet() override;
    bool isChart() const override { return false; }
    QString typeName() const override { return QStringLiteral("Worksheet"); }

    RangeRef Cells() const;  // every cell
    RangeRef Cells(int row, int column) const;
    // A1 text; a qualifier must name this sheet (another sheet's raises 1004).
    RangeRef Range(const QString& reference) const;
    RangeRef Range(const RangeRef& cell1, const RangeRef& cell2) const;
    RangeRef Rows() const;
    RangeRef Rows(int row) const;
    RangeRef Columns() const;
    RangeRef Columns(int column) const;
    RangeRef UsedRange() const;
    std::shared_ptr<class Shapes> Shapes() const;
    // Pivot tables and embedded charts (pivot.h, chart.h). Paste places the chart object cut last
    // at the destination.
    std::shared_ptr<class PivotTables> PivotTables();
    std::shared_ptr<class ChartObjects> ChartObjects();
    void Paste(const RangeRef& Destination = nullptr);
    // Copies the sheet before or after a sheet, possibly of another workbook; the copy becomes active.
    void Copy(const SheetRef& Before = nullptr, const SheetRef& After = nullptr);

    // Password protection; DrawingObjects and Contents as passed; UserInterfaceOnly lets code write.
    void Protect(const QString& Password = QString(), bool DrawingObjects = true, bool Contents = true,
                 bool Scenarios = true, bool UserInterfaceOnly = false);
    void Unprotect(const QString& Password = QString());
    bool ProtectContents() const;
    bool ProtectDrawingObjects() const;
    bool ProtectScenarios() const;

    EventSource<WorksheetEvents>& events() { return events_; }

    // ---- layer internals: storage
    WorksheetRef self() const { return std::static_pointer_cast<Worksheet>(const_cast<Worksheet*>(this)->shared_from_this()); }
    CellStore& cells() { return cells_; }
    const CellStore& cells() const { return cells_; }
    StyleTable& styles() { return styles_; }
    const Style& styleAt(int row, int column) const;
    // The cell to write to, created with the row's or column's format when missing.
    Cell& cellForWrite(int row, int column);
    double columnWidth(int column) const;
    void setColumnWidthDirect(int column, double width);
    double rowHeight(int row) const;
    void setRowHeightDirect(int row, double height);
    // What workbook files keep: set widths and heights, and the formats of whole rows and columns.
    const std::map<int, double>& columnWidthMap() const { return columnWidths_; }
    const std::map<int, double>& rowHeightMap() const { return rowHeights_; }
    const std::map<int, uint32_t>& rowStyleMap() const { return rowStyles_; }
    const std::map<int, uint32_t>& columnStyleMap() const { return columnStyles_; }
    void setRowStyleDirect(int row, uint32_t style) { rowStyles_[row] = style; }
    void setColumnStyleDirect(int column, uint32_t style) { columnStyles_[column] = style; }
    // Applies a change to the format of every cell of the areas (rows and columns get their own format).
    void changeStyle(const AreaList& areas, const std::function<void(Style&)>& change);
    // Value and display.
    Variant valueAt(int row, int column);  // calculates a stale formula first
    QString textAt(int row, int column);
    QString formulaTextAt(int row, int column);
    // Content writes: checks protection (locked cells of the target when requireUnlocked), keeps
    // the person's change for Undo (a change by code empties the record), runs mutate, drops cells
    // left blank, marks the workbook changed, recalculates and raises Change with the target.
    void writeContents(const AreaList& target, const std::function<void()>& mutate, bool requireUnlocked = true);
    // What one cell receives, taken as typed; dr, dc shift a formula's relative references.
    void putValue(int row, int column, const Variant& v, int dr = 0, int dc = 0);
    void putFormula(int row, int column, const QString& formulaWithoutEquals, const Variant* cachedResult = nullptr,
                    int dr = 0, int dc = 0);
    void clearContentsAt(int row, int column);
    // Formulas.
    FormulaEnv& formulaEnv();
    void evaluateCell(int row, int column, Cell& cell);
    void recalculate();
    const std::set<std::pair<int, int>>& formulaCells() const { return formulaCells_; }
    void noteFormula(int row, int column, bool has);
    void rebuildFormulaIndex();
    void applyStructuralEdit(const StructuralEdit& edit);  // cells, formats, comments; formulas everywhere
    // Comments and shapes.
    CommentRef commentAt(int row, int column) const;
    CommentRef addComment(int row, int column, const QString& text);
    void removeComment(const CommentRef& c);
    std::vector<ShapeRef>& shapeList() { return shapes_; }
    const std::map<std::pair<int, int>, CommentRef>& comments() const { return comments_; }
    // Selection.
    const AreaList& selectionAreas() const { return selection_; }
    std::pair<int, int> activeCell() const { return activeCell_; }
    void setSelectionDirect(const AreaList& areas, std::pair<int, int> active) {
        selection_ = areas;
        activeCell_ = active;
    }
    // Protection checks.
    bool codeMayWrite() const;
    void requireContentsUnprotected() const;  // formats, structure
    void requireDrawingUnprotected() const;   // comments
    void requireUnlocked(const AreaList& areas) const;
    uint16_t protectionHash() const { return passwordHash_; }
    void restoreProtection(bool contents, bool drawing, bool scenarios, uint16_t hash);
    // Find's remembered settings.
    struct FindState {
        Variant what;
        int lookIn = -4123;
        int lookAt = 2;
        bool set = false;
    } lastFind;
    void copyContentsFrom(Worksheet& source);
    void markDeleted() override;
    // Pivot tables and chart objects, in creation order.
    std::vector<std::shared_ptr<class PivotTable>>& pivotTableList() { return pivotTables_; }
    std::vector<std::shared_ptr<class ChartObject>>& chartObjectList() { return chartObjects_; }

private:
    CellStore cells_;
    StyleTable styles_;
    std::map<int, double> columnWidths_;
    std::map<int, double> rowHeights_;
    std::map<int, uint32_t> rowStyles_, columnStyles_;
    std::map<std::pair<int, int>, CommentRef> comments_;
    std::vector<ShapeRef> shapes_;
    std::set<std::pair<int, int>> formulaCells_;
    AreaList selection_{Rect::cell(1, 1)};
    std::pair<int, int> activeCell_{1, 1};
    bool protectContents_ = false, protectDrawing_ = false, protectScenarios_ = false, uiOnly_ = false;
    uint16_t passwordHash_ = 0;
    EventSource<WorksheetEvents> events_;
    std::unique_ptr<FormulaEnv> env_;
    int shapeCounter_ = 0;
    std::vector<std::shared_ptr<class PivotTable>> pivotTables_;
    std::vector<std::shared_ptr<class ChartObject>> chartObjects_;
};

}  // namespace vt::sheet
