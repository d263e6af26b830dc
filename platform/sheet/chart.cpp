// Charts on chart sheets and in chart objects of worksheets.

#include "sheet/chart.h"

#include "sheet/application.h"
#include "sheet/pivot_layout.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"

namespace vt::sheet {

namespace {

// Counts up from 1, so 0 stays free to mean "not cut" and a larger stamp means a later cut.
unsigned long nextCutStamp() {
    static unsigned long stamp = 0;
    return ++stamp;
}

}  // namespace

// ---------------------------------------------------------------- Chart

void Chart::check() const {
    // A chart is usable through its chart sheet or through its holder, the sheet being asked
    // first. With neither left, or before it has been placed, it is stale.
    if (const auto s = sheet_.lock()) return s->check();
    if (const auto h = holder_.lock()) {
        if (h->alive()) return;
    }
    raiseStale();
}

ObjectRef Chart::Parent() const {
    check();
    if (const auto h = holder_.lock()) return h;
    // check() has passed and there is no holder, so the chart sheet must still be there to lock.
    return sheet_.lock()->Parent();
}

PivotTableRef Chart::PivotSource() const {
    check();
    const PivotTableRef t = source_.lock();
    if (!t) return nullptr;
    // The table object can outlive its place in the workbook. Its own check then raises, which is
    // turned into "no table" here.
    try {
        t->check();
    } catch (const VtError&) {
        return nullptr;
    }
    return t;
}

void Chart::placeOnSheet(const std::shared_ptr<ChartSheet>& sheet) {
    sheet_ = sheet;
    holder_.reset();
}

// The holder owns the chart and the chart points back weakly, so the two do not keep each other
// alive. The sheet link must go, because check() and Location() try it before the holder.
void Chart::placeInObject(const ChartObjectRef& holder) {
    holder_ = holder;
    sheet_.reset();
}

ChartRef Chart::Location(int Where, const QString& Name) {
    check();
    // A chart on a chart sheet is moved by its sheet, which also removes itself; the rest deals
    // with embedded charts only.
    if (const auto s = sheet_.lock()) return s->Location(Where, Name);
    // An embedded chart moved into another worksheet.
    if (Where != xlLocationAsObject) refuse(QStringLiteral("Method 'Location' of object 'Chart' failed."));
    const ChartObjectRef h = holder_.lock();
    const WorksheetRef from = h->Parent();
    const auto target = std::dynamic_pointer_cast<Worksheet>(from->workbook()->findSheet(Name));
    if (!target) refuse(QStringLiteral("Method 'Location' of object 'Chart' failed."));
    // Naming the sheet it already sits on leaves the object's position alone and just activates
    // the sheet. Otherwise h keeps the object alive between leaving one list and joining the
    // other, and it lands at the target's active cell.
    if (target != from) {
        std::erase(from->chartObjectList(), h);
        target->chartObjectList().push_back(h);
        h->place(target, target->activeCell().first, target->activeCell().second);
    }
    target->Activate();
    return shared_from_this();
}

std::shared_ptr<class Chart> ChartSheet::Chart() {
    check();
    // Made on first use, and the same chart is returned afterwards. The back link needs
    // shared_from_this, which works only once a shared_ptr owns the sheet.
    if (!chart_) {
        chart_ = std::make_shared<class Chart>();
        chart_->placeOnSheet(std::static_pointer_cast<ChartSheet>(shared_from_this()));
    }
    return chart_;
}

std::shared_ptr<class Chart> ChartSheet::Location(int Where, const QString& Name) {
    check();
    if (Where != xlLocationAsObject) refuse(QStringLiteral("Method 'Location' of object 'Chart' failed."));
    const WorkbookRef wb = workbookRef();
    WorksheetRef target = std::dynamic_pointer_cast<Worksheet>(wb->findSheet(Name));
    if (!target) refuse(QStringLiteral("Method 'Location' of object 'Chart' failed."));
    // The checks stand before the first change, so a refused call adds no chart object and removes
    // no sheet.
    wb->requireStructureUnprotected();
    const ChartRef chart = Chart();
    const auto [row, column] = target->activeCell();
    addChartObject(target, chart, row, column);
    // The worksheet becomes active, then the chart sheet goes (nothing is asked).
    auto self = shared_from_this();
    // Activation raises events whose handlers may delete this chart sheet, hence the alive() test
    // before removing it. self keeps the object in memory until the method is done.
    target->Activate();
    if (alive()) {
        wb->removeSheet(self);
        markDeleted();
        wb->setSaved(false);
    }
    // The sheet gives up its share; the chart lives on in the new chart object.
    chart_.reset();
    return chart;
}

// ---------------------------------------------------------------- ChartObject

ChartObject::ChartObject(std::weak_ptr<Worksheet> sheet, ChartRef chart, QString name, int row, int column)
    : sheet_(std::move(sheet)), chart_(std::move(chart)), name_(std::move(name)), row_(row), column_(column) {}

bool ChartObject::alive() const {
    const WorksheetRef ws = sheet_.lock();
    return ws && ws->alive() && ws->workbook() && ws->workbook()->alive();
}

void ChartObject::check() const {
    if (!alive()) raiseStale();
}

QString ChartObject::Name() const {
    check();
    return name_;
}

ChartRef ChartObject::Chart() const {
    check();
    return chart_;
}

WorksheetRef ChartObject::Parent() const {
    check();
    return sheet_.lock();
}

RangeRef ChartObject::TopLeftCell() const {
    check();
    return sheet_.lock()->Cells(row_, column_);
}

double ChartObject::Width() const {
    check();
    return width_;
}

double ChartObject::Height() const {
    check();
    return height_;
}

void ChartObject::Cut() {
    check();
    sheet_.lock()->requireDrawingUnprotected();
    // The object stays in its sheet's list. The stamp alone hides it from ChartObjects and lets
    // Worksheet::Paste find it; cutting it again makes it the newest.
    cutStamp_ = nextCutStamp();
    sheet_.lock()->workbook()->setSaved(false);
}

// Changes only the object's own fields and ends the cut; moving it between the sheets' lists is up
// to the caller.
void ChartObject::place(const std::weak_ptr<Worksheet>& sheet, int row, int column) {
    sheet_ = sheet;
    row_ = row;
    column_ = column;
    cutStamp_ = 0;
}

// Picks the lowest free number, letter case ignored: with "Chart 1" and "Chart 3" present the new
// one is "Chart 2". Names of cut objects count as taken, since they are still in the list.
ChartObjectRef addChartObject(const WorksheetRef& sheet, const ChartRef& chart, int row, int column) {
    int n = 1;
    auto taken = [&](int k) {
        for (const ChartObjectRef& o : sheet->chartObjectList())
            if (o->Name().compare(QStringLiteral("Chart %1").arg(k), Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    while (taken(n)) ++n;
    auto object = std::make_shared<ChartObject>(sheet, chart, QStringLiteral("Chart %1").arg(n), row, column);
    sheet->chartObjectList().push_back(object);
    // Needed so that the chart's Parent is the new object and no longer a chart sheet.
    chart->placeInObject(object);
    sheet->workbook()->setSaved(false);
    return object;
}

// ---------------------------------------------------------------- ChartObjects

std::vector<ChartObjectRef> ChartObjects::list() const {
    sheet_->check();
    std::vector<ChartObjectRef> out;
    for (const ChartObjectRef& o : sheet_->chartObjectList())
        if (!o->isCut()) out.push_back(o);
    return out;
}

int ChartObjects::Count() const { return static_cast<int>(list().size()); }

// Indexes count only objects that are not cut: of three, with the second cut, Item(2) is the
// third.
ChartObjectRef ChartObjects::Item(int index) const {
    const auto l = list();
    if (index < 1 || index > static_cast<int>(l.size())) refuse(QStringLiteral("Unable to get the ChartObjects property."));
    return l[index - 1];
}

ChartObjectRef ChartObjects::Item(const QString& name) const {
    for (const ChartObjectRef& o : list())
        if (o->Name().compare(name, Qt::CaseInsensitive) == 0) return o;
    refuse(QStringLiteral("Unable to get the ChartObjects property."));
}

std::shared_ptr<class ChartObjects> Worksheet::ChartObjects() {
    check();
    return std::make_shared<class ChartObjects>(self());
}

void Worksheet::Paste(const RangeRef& Destination) {
    check();
    Application* a = app();
    if (a->ActiveSheet().get() != this) refuse(QStringLiteral("Paste method of Worksheet class failed."));
    // Searches the worksheets of all open workbooks for the highest stamp. Of objects stamped 4
    // and 7 the one with 7 is pasted; the other stays cut and is next in turn.
    ChartObjectRef cut;
    for (const WorkbookRef& wb : a->workbookList())
        for (const SheetRef& s : wb->sheetList())
            if (auto ws = std::dynamic_pointer_cast<Worksheet>(s))
                for (const ChartObjectRef& o : ws->chartObjectList())
                    if (o->isCut() && (!cut || o->cutStamp() > cut->cutStamp())) cut = o;
    if (!cut) refuse(QStringLiteral("Paste method of Worksheet class failed."));
    int row = activeCell().first, column = activeCell().second;
    if (Destination) {
        Destination->check();
        if (Destination->Worksheet().get() != this) refuse(QStringLiteral("Paste method of Worksheet class failed."));
        row = Destination->areas().front().r1;
        column = Destination->areas().front().c1;
    }
    requireDrawingUnprotected();
    // Read before place() changes the parent. Within one sheet the object keeps its position in
    // the list; coming from another sheet it goes last.
    const WorksheetRef from = cut->Parent();
    if (from.get() != this) {
        std::erase(from->chartObjectList(), cut);
        chartObjectList().push_back(cut);
    }
    cut->place(self(), row, column);
    workbook()->setSaved(false);
}

// Goes by the active cell, not the whole selection, and the first table whose drawn area contains
// it wins. If the sheet active before was no worksheet, the chart gets no source.
void noteNewChart(ChartSheet& chart, const SheetRef& activeBefore) {
    const auto ws = std::dynamic_pointer_cast<Worksheet>(activeBefore);
    if (!ws) return;
    const auto [row, column] = ws->activeCell();
    for (const PivotTableRef& t : ws->pivotTableList())
        if (t->drawing().area.contains(row, column)) {
            chart.Chart()->setSource(t);
            return;
        }
}

}  // namespace vt::sheet
