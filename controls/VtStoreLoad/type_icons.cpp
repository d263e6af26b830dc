#include "controls/VtStoreLoad/type_icons.h"

#include <QColor>
#include <QPainter>

namespace vt::storeload {

QImage typeIcon(int type) {
    // A sheet of paper with a folded corner and a band in the type's own colour.
    static const QColor bands[] = {
        QColor(0x7f, 0x7f, 0x7f),  // templates
        QColor(0x1f, 0x5f, 0xbf),  // cubes
        QColor(0x2f, 0x9f, 0x4f),  // data loading profiles
        QColor(0x3f, 0x8f, 0x3f),  // data entry views
        QColor(0x9f, 0x3f, 0x9f),  // reports
        QColor(0xcf, 0x7f, 0x1f),  // pivot tables
        QColor(0xbf, 0x2f, 0x2f),  // briefing books
        QColor(0x1f, 0x1f, 0x7f),  // applications
        QColor(0x5f, 0x5f, 0x5f),  // general
        QColor(0xdf, 0xaf, 0x1f),  // graphics
        QColor(0x2f, 0x7f, 0x8f),  // audit trails
    };
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QColor band = type >= 0 && type < int(std::size(bands)) ? bands[type] : QColor(Qt::gray);
    const QPointF sheet[] = {{2.5, 0.5}, {10.5, 0.5}, {13.5, 3.5}, {13.5, 15.5}, {2.5, 15.5}};
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.setBrush(Qt::white);
    p.drawPolygon(sheet, int(std::size(sheet)));
    p.fillRect(QRect(4, 6, 9, 6), band);
    p.drawLine(QPointF(10.5, 0.5), QPointF(10.5, 3.5));
    p.drawLine(QPointF(10.5, 3.5), QPointF(13.5, 3.5));
    return image;
}

}  // namespace vt::storeload
