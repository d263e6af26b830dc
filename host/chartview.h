#pragma once
// Charts in the host window: the chart objects of the shown worksheet drawn over the grid at their
// cells, and the active chart sheet's chart drawn over the whole grid. A chart shows the pivot
// table it is based on as columns: one per row label of the table, as high as the table's first
// column of values (what the table shows now, read from its cells). A chart without a table shows
// its frame and its name.

#include "sheet/fwd.h"

#include <QStringList>
#include <QWidget>
#include <vector>

class QTableView;

namespace vt::sheet {
class Chart;
}

namespace vt::host {

// What a chart shows: the labels and values of its table.
struct ChartSeries {
    QString title;
    QStringList labels;
    std::vector<double> values;
};
ChartSeries chartSeries(sheet::Chart& chart);

// Draws a chart into a rectangle.
void paintChart(QPainter& painter, const QRect& area, const ChartSeries& series);

class ChartOverlay : public QWidget {
    Q_OBJECT
public:
    // Sits on the view's viewport and follows its size and scrolling.
    ChartOverlay(sheet::Application& app, QTableView* view);
    // Draws again what the active sheet holds now.
    void refresh();
    // Where each chart object of the shown worksheet is drawn (viewport pixels), in creation order.
    std::vector<QRect> objectAreas() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    sheet::Application& app_;
    QTableView* view_;
};

}  // namespace vt::host
