#pragma once
// Charts: the chart of a chart sheet or of a chart object embedded in a worksheet, based on a
// pivot table when the selection lay in one as it was added.
//
//   ws->Range("B5")->Select();                          // inside the pivot table
//   auto sheet = std::static_pointer_cast<ChartSheet>(app->Charts()->Add());   // active, ActiveChart
//   ChartRef chart = sheet->Location(xlLocationAsObject, ws->Name());            // the chart sheet goes
//   auto holder = std::dynamic_pointer_cast<ChartObject>(chart->Parent());    // holder->Parent() == ws
//   holder->Cut();
//   ws->Paste(ws->Range("D7"));                        // the chart object now sits at D7
//
// Location makes the named worksheet active (the events of activating it) and removes the chart
// sheet without asking; it is refused (1004) for another Where than xlLocationAsObject, a name that
// is no worksheet of the workbook, and under structure protection. Worksheet::Paste places the
// chart object cut last; it needs the worksheet to be active and something cut (1004 otherwise).
// Workbook files keep chart objects (name, place, size, the pivot table they show) and the pivot
// table of chart sheets.

#include "sheet/fwd.h"
#include "sheet/pivot.h"

#include <QString>
#include <memory>
#include <vector>

namespace vt::sheet {

class Chart;
class ChartObject;
class ChartObjects;
using ChartRef = std::shared_ptr<Chart>;
using ChartObjectRef = std::shared_ptr<ChartObject>;

// A chart object's default size, in points.
constexpr double kChartWidth = 360.0;
constexpr double kChartHeight = 216.0;

class Chart : public Object, public std::enable_shared_from_this<Chart> {
public:
    // The chart object that holds it, or the workbook of its chart sheet.
    ObjectRef Parent() const;
    // Moves the chart into a worksheet as a chart object; returns the chart.
    ChartRef Location(int Where, const QString& Name = QString());
    // The pivot table the chart shows (nothing when none, or when it has gone).
    PivotTableRef PivotSource() const;

    // ---- layer internals
    void setSource(const PivotTableRef& table) { source_ = table; }
    void placeOnSheet(const std::shared_ptr<ChartSheet>& sheet);
    void placeInObject(const ChartObjectRef& holder);
    ChartObjectRef holder() const { return holder_.lock(); }
    std::shared_ptr<ChartSheet> chartSheet() const { return sheet_.lock(); }

private:
    void check() const;
    std::weak_ptr<ChartSheet> sheet_;
    std::weak_ptr<ChartObject> holder_;
    std::weak_ptr<PivotTable> source_;
};

class ChartObject : public Object, public std::enable_shared_from_this<ChartObject> {
public:
    ChartObject(std::weak_ptr<Worksheet> sheet, ChartRef chart, QString name, int row, int column);
    QString Name() const;
    ChartRef Chart() const;
    WorksheetRef Parent() const;
    // The cell under the object's top left corner.
    RangeRef TopLeftCell() const;
    double Width() const;
    double Height() const;
    // Takes the object off its sheet, to be pasted (Worksheet::Paste).
    void Cut();

    // ---- layer internals
    bool alive() const;
    bool isCut() const { return cutStamp_ != 0; }
    unsigned long cutStamp() const { return cutStamp_; }
    int row() const { return row_; }
    int column() const { return column_; }
    void place(const std::weak_ptr<Worksheet>& sheet, int row, int column);
    void setSize(double width, double height) { width_ = width, height_ = height; }
    void rename(const QString& name) {
        if (!name.isEmpty()) name_ = name;
    }

private:
    void check() const;
    std::weak_ptr<Worksheet> sheet_;
    ChartRef chart_;
    QString name_;
    int row_, column_;
    double width_ = kChartWidth, height_ = kChartHeight;
    unsigned long cutStamp_ = 0;
};

// The chart objects of a worksheet, in creation order (cut ones are not listed).
class ChartObjects : public Object {
public:
    explicit ChartObjects(WorksheetRef sheet) : sheet_(std::move(sheet)) {}
    int Count() const;
    ChartObjectRef Item(int index) const;            // 1-based; 1004 out of range
    ChartObjectRef Item(const QString& name) const;  // letter case ignored; 1004 when missing
    std::vector<ChartObjectRef> list() const;

private:
    WorksheetRef sheet_;
};

// ---- layer internals
// A chart sheet just added: it shows the pivot table under the selection of the sheet that was
// active before.
void noteNewChart(ChartSheet& chart, const SheetRef& activeBefore);
// A new chart object on a worksheet with the next free name "Chart n".
ChartObjectRef addChartObject(const WorksheetRef& sheet, const ChartRef& chart, int row, int column);

}  // namespace vt::sheet
