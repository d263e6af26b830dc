/*
 * Fills the left front face, the slanted top and the right side in three blues, the shared edges
 * meeting at (9, 5).
 */
#include "ui/cube_picture.h"

#include <QPainter>
#include <QPolygonF>

namespace vt::ui {

void drawCubeFaces(QPainter& p) {
    p.setBrush(QColor(120, 150, 220));
    p.drawPolygon(QPolygonF({{2, 5}, {9, 5}, {9, 14}, {2, 14}}));
    p.setBrush(QColor(170, 190, 240));
    p.drawPolygon(QPolygonF({{2, 5}, {6, 1}, {13, 1}, {9, 5}}));
    p.setBrush(QColor(80, 110, 190));
    p.drawPolygon(QPolygonF({{9, 5}, {13, 1}, {13, 10}, {9, 14}}));
}

}  // namespace vt::ui
