/*
 * Paints small transparent icons with QPainter. The overload that takes a ToolPicture passes a
 * drawing function to the general one, which prepares the canvas, pen and brush and then calls it,
 * so shapes start in the ink of the enabled or disabled state.
 */
#include "ui/tool_pictures.h"

#include <QPainter>
#include <QPolygonF>

namespace vt::ui {

QImage blankPicture(int size) {
    QImage img(size, size, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so without this fill the undrawn parts would show
    // garbage.
    img.fill(Qt::transparent);
    return img;
}

QImage toolPicture(bool enabled, const std::function<void(QPainter&, const QColor& ink)>& draw) {
    QImage img = blankPicture(16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = enabled ? QColor(20, 60, 160) : QColor(160, 160, 160);
    p.setPen(QPen(ink, 2));
    p.setBrush(ink);
    draw(p, ink);
    return img;
}

QImage toolPicture(ToolPicture which, bool enabled) {
    return toolPicture(enabled, [which, enabled](QPainter& p, const QColor& ink) {
        switch (which) {
        case ToolPicture::Up:
            p.drawPolygon(QPolygonF({{8, 2}, {14, 9}, {2, 9}}));
            p.drawLine(8, 9, 8, 14);
            break;
        case ToolPicture::Down:
            p.drawPolygon(QPolygonF({{8, 14}, {14, 7}, {2, 7}}));
            p.drawLine(8, 2, 8, 7);
            break;
        case ToolPicture::Delete:
            // Replaces the prepared pen, since lines take their colour from the pen; a disabled
            // cross keeps the grey ink.
            p.setPen(QPen(enabled ? QColor(190, 20, 20) : ink, 2));
            p.drawLine(3, 3, 13, 13);
            p.drawLine(13, 3, 3, 13);
            break;
        case ToolPicture::Zoom:
            // Without this the prepared brush would fill the lens into a solid disc.
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(2, 2, 8, 8));
            p.drawLine(9, 9, 14, 14);
            break;
        }
    });
}

void drawDepthNumber(QPainter& p, int depth, Qt::Alignment side, const QColor& ink) {
    p.setPen(ink);
    QFont f = p.font();
    f.setPixelSize(7);
    p.setFont(f);
    p.drawText(QRect(0, 0, 16, 6), side | Qt::AlignTop, QString::number(depth));
}

}  // namespace vt::ui
