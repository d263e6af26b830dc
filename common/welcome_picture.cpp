/*
 * Paints a wizard page of fixed layout into a QImage and then attaches the drawn texts to that
 * image as metadata.
 */
#include "common/welcome_picture.h"

#include <QFont>
#include <QPainter>

namespace vt::common {

QImage wizardWelcomePicture(const QString& title, const QString& text, const QString& productLine) {
    QImage img(553, 385, QImage::Format_RGB32);
    // A new QImage starts with undefined pixels, so this fill has to come before any drawing.
    img.fill(Qt::white);
    QPainter p(&img);
    const QColor band(0, 51, 102);
    p.fillRect(0, 0, 170, 385, band);
    const QFont titleFont(QStringLiteral("DejaVu Sans"), 16, QFont::Bold);
    p.setFont(titleFont);
    p.setPen(band);
    // The text column starts at 190, 20 pixels right of the 170 pixel band, and ends at 540,
    // inside the 553 pixel width.
    p.drawText(QRect(190, 40, 350, 80), Qt::AlignLeft | Qt::TextWordWrap, title);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    p.setPen(Qt::black);
    p.drawText(QRect(190, 130, 340, 120), Qt::AlignLeft | Qt::TextWordWrap, text);
    if (!productLine.isEmpty()) p.drawText(QRect(240, 290, 300, 30), Qt::AlignLeft, productLine);
    p.setPen(Qt::white);
    p.setFont(titleFont);
    p.drawText(QRect(10, 160, 150, 60), Qt::AlignCenter, QStringLiteral("Vantrel"));
    // Painting ends before the image is changed by setText and returned.
    p.end();
    // The texts drawn, kept with the picture as an image file keeps its text chunks.
    img.setText(QStringLiteral("Title"), title);
    img.setText(QStringLiteral("Description"), text);
    if (!productLine.isEmpty()) img.setText(QStringLiteral("Product"), productLine);
    return img;
}

}  // namespace vt::common
