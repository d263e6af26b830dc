/*
 * Sets the font resolution, style and font the windows share, and estimates title bar widths from
 * the same font.
 */
#include "ui/look.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyleFactory>

namespace vt::ui {

void prepareInterfaceLook() {
    // Points become pixels at 96 per inch whatever the screen says.
    qputenv("QT_FONT_DPI", "96");
}

QFont interfaceFont() {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(10);
    f.setStyleHint(QFont::SansSerif);
    f.setHintingPreference(QFont::PreferVerticalHinting);
    return f;
}

int titleBarWidth(const QString& title) {
    QFont f = interfaceFont();
    f.setBold(true);
    // In whole numbers, 10 * 13 / 10 gives 13 pixels.
    f.setPixelSize(f.pixelSize() * 13 / 10);
    const QFontMetrics metrics(f);
    const int button = metrics.height() + 8;
    // With a font height of 15, a button is 23 wide and 108 is added to the text.
    return metrics.horizontalAdvance(title) + 4 * button + 16;
}

void useInterfaceLook() {
    if (QStyle* s = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(s);
    QApplication::setFont(interfaceFont());
}

}  // namespace vt::ui
