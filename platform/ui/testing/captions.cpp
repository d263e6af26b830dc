/*
 * Compares captions by their displayed text, so tests can find menu entries without knowing the
 * mnemonics.
 */
#include "ui/testing/captions.h"

#include <QAction>
#include <QChar>

namespace vt::ui::testing {

QString shownCaption(QString caption) {
    // Doubled ampersands wait as a private-use character while single ones are removed: "A && &B"
    // becomes "A & B".
    caption.replace(QLatin1String("&&"), QString(QChar(0xE000)));
    caption.remove(QLatin1Char('&'));
    caption.replace(QChar(0xE000), QLatin1Char('&'));
    return caption;
}

bool sameCaption(const QString& a, const QString& b) { return shownCaption(a).compare(shownCaption(b), Qt::CaseInsensitive) == 0; }

QAction* entryByCaption(const QList<QAction*>& actions, const QString& caption) {
    for (QAction* a : actions)
        if (a->isVisible() && !a->isSeparator() && sameCaption(a->text(), caption)) return a;
    return nullptr;
}

}  // namespace vt::ui::testing
