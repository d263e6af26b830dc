/*
 * Paints a cube with QPainter onto a transparent image, from corner points that scale with the
 * requested size.
 */
#include "addin/product_picture.h"

#include <QLinearGradient>
#include <QPainter>

namespace vt::vtmain {

QImage productPicture(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A cube standing on one corner: three faces in the product's blues.
    const double w = width, h = height;
    // Corners are fractions of the size: at 32 x 48, mid lies at (16, 26.4). The three faces meet
    // in mid and share their edge points, so no gap shows between them.
    const QPointF top(w / 2, h * 0.15), left(w * 0.08, h * 0.35), right(w * 0.92, h * 0.35),
        mid(w / 2, h * 0.55), bottomLeft(w * 0.08, h * 0.75), bottomRight(w * 0.92, h * 0.75), bottom(w / 2, h * 0.95);
    p.setPen(QPen(QColor(20, 40, 90), 1));
    p.setBrush(QColor(120, 170, 230));
    p.drawPolygon(QPolygonF({top, right, mid, left}));
    p.setBrush(QColor(40, 90, 170));
    p.drawPolygon(QPolygonF({left, mid, bottom, bottomLeft}));
    p.setBrush(QColor(70, 120, 200));
    p.drawPolygon(QPolygonF({mid, right, bottomRight, bottom}));
    return image;
}

}  // namespace vt::vtmain
