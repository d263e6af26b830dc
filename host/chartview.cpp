/*
 * Reads the pivot table behind a chart from the sheet's cells and paints it as bars on a
 * see-through widget over the grid. Nothing is cached: scrolling and refresh() only ask for a
 * repaint, and paintEvent() then calls chartSeries() and paintChart() with what the cells hold at
 * that moment. A chart sheet covers the grid, while chart objects are placed by objectAreas() from
 * the view's current row and column positions.
 */
#include "host/chartview.h"

#include "sheet/application.h"
#include "sheet/chart.h"
#include "sheet/pivot_layout.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <cmath>

namespace vt::host {

using namespace vt::sheet;

// Gives an empty series without a table, only the title when the table has no drawn cells or no
// values, and otherwise one label and one value for each numeric row.
ChartSeries chartSeries(Chart& chart) {
    ChartSeries s;
    const PivotTableRef table = chart.PivotSource();
    if (!table) return s;
    s.title = table->Name();
    const PivotDrawing& d = table->drawing();
    if (!d.cellsDrawn || !d.hasValues) return s;
    Worksheet& ws = table->sheet();
    for (int r = d.values.r1; r <= d.values.r2; ++r) {
        const Variant v = ws.valueAt(r, d.values.c1);
        // Skipped before the label is added, so labels and values keep the same length and index.
        if (!v.isNumber()) continue;
        // The row's label: the nearest label above in the innermost label column.
        QString label;
        // Labels "North", "", "South" in three rows give "North", "North", "South". The search
        // stops at the first value row, so text above it is not taken; a row with no label up to
        // there gets an empty one.
        for (int k = r; k >= d.values.r1 && label.isEmpty(); --k) label = ws.valueAt(k, d.labelColumn).toString().trimmed();
        s.labels << label;
        s.values.push_back(v.toDouble());
    }
    return s;
}

void paintChart(QPainter& p, const QRect& area, const ChartSeries& s) {
    p.save();
    p.fillRect(area, Qt::white);
    p.setPen(QPen(Qt::darkGray));
    p.drawRect(area.adjusted(0, 0, -1, -1));
    const QFontMetrics fm = p.fontMetrics();
    // Leaves one text line above the bars for the title and one below for the labels.
    const QRect inner = area.adjusted(8, 6 + fm.height(), -8, -6 - fm.height());
    p.setPen(Qt::black);
    p.drawText(QRect(area.left(), area.top() + 3, area.width(), fm.height()), Qt::AlignHCenter, s.title.isEmpty() ? QStringLiteral("Chart") : s.title);
    // Without values the slot width below would divide by zero.
    if (!s.values.empty() && inner.width() > 0 && inner.height() > 0) {
        // Both start at 0, so the zero line lies within the range. For values 30 and -10 the span
        // is 40; in a height of 200 the zero line is 150 below the top, and the bars are 150 up
        // and 50 down.
        double top = 0, bottom = 0;
        for (double v : s.values) top = std::max(top, v), bottom = std::min(bottom, v);
        // When every value is 0 the span would be 0; using 1 avoids the division and gives bars of
        // no height.
        const double span = top - bottom > 0 ? top - bottom : 1;
        const int zero = inner.top() + static_cast<int>(std::lround(inner.height() * top / span));
        // Whole pixels: a width of 100 with 3 values gives slots of 33 and leaves 1 pixel at the
        // right. Each bar then starts 5 pixels into its slot and is 22 wide.
        const int slot = inner.width() / static_cast<int>(s.values.size());
        for (size_t i = 0; i < s.values.size(); ++i) {
            const int x = inner.left() + static_cast<int>(i) * slot;
            const int h = static_cast<int>(std::lround(inner.height() * std::abs(s.values[i]) / span));
            const QRect bar(x + slot / 6, s.values[i] >= 0 ? zero - h : zero, std::max(1, slot * 2 / 3), h);
            p.fillRect(bar, QColor(0x33, 0x66, 0x99));
            p.drawText(QRect(x, inner.bottom() + 2, slot, fm.height()), Qt::AlignHCenter, fm.elidedText(s.labels.value(static_cast<int>(i)), Qt::ElideRight, slot));
        }
        p.setPen(Qt::darkGray);
        p.drawLine(inner.left(), zero, inner.right(), zero);
    }
    p.restore();
}

ChartOverlay::ChartOverlay(Application& app, QTableView* view) : QWidget(view->viewport()), app_(app), view_(view) {
    setObjectName(QStringLiteral("charts"));
    // Clicks pass through to the cells under the charts.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // Qt does not resize a child along with its parent, so eventFilter() watches the viewport for
    // size changes.
    view->viewport()->installEventFilter(this);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    setGeometry(view->viewport()->rect());
}

bool ChartOverlay::eventFilter(QObject* watched, QEvent* event) {
    // The viewport is the parent: the view may be part way through its destruction when its
    // viewport is hidden, and must not be called.
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // The base class returns false, so the viewport still handles the event itself.
    return QWidget::eventFilter(watched, event);
}

void ChartOverlay::refresh() {
    raise();
    update();
}

std::vector<QRect> ChartOverlay::objectAreas() const {
    std::vector<QRect> out;
    const auto ws = std::dynamic_pointer_cast<Worksheet>(app_.ActiveSheet());
    if (!ws || !ws->alive()) return out;
    for (const ChartObjectRef& o : ws->ChartObjects()->list()) {
        // The sheet counts columns and rows from 1, the view from 0.
        const int x = view_->columnViewportPosition(o->column() - 1), y = view_->rowViewportPosition(o->row() - 1);
        // Sizes are scaled by 4/3 to pixels: a width of 72 becomes 96.
        out.emplace_back(x, y, static_cast<int>(std::lround(o->Width() * 4.0 / 3.0)), static_cast<int>(std::lround(o->Height() * 4.0 / 3.0)));
    }
    return out;
}

void ChartOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const SheetRef active = app_.ActiveSheet();
    if (const auto sheet = std::dynamic_pointer_cast<ChartSheet>(active); sheet && sheet->alive()) {
        p.fillRect(rect(), palette().window());
        paintChart(p, rect().adjusted(20, 20, -20, -20), chartSeries(*sheet->Chart()));
        return;
    }
    const auto ws = std::dynamic_pointer_cast<Worksheet>(active);
    if (!ws || !ws->alive()) return;
    const std::vector<QRect> areas = objectAreas();
    const auto objects = ws->ChartObjects()->list();
    // Areas and objects are paired by index, which holds because objectAreas() adds one area for
    // each object in list order.
    for (size_t i = 0; i < objects.size() && i < areas.size(); ++i)
        if (areas[i].left() >= 0 && areas[i].top() >= 0) paintChart(p, areas[i], chartSeries(*objects[i]->Chart()));
}

}  // namespace vt::host
