#include "ui/look.h"

#include <QApplication>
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

void useInterfaceLook() {
    if (QStyle* s = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(s);
    QApplication::setFont(interfaceFont());
}

}  // namespace vt::ui
