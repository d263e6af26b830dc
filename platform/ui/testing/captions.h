#pragma once
// Captions as a person reads them: "&" marks the underlined letter and "&&" shows one ampersand;
// letter case does not tell two entries apart.

#include <QList>
#include <QString>

class QAction;

namespace vt::ui::testing {

// The text a caption shows ("Save &As" shows "Save As", "R&&D" shows "R&D").
QString shownCaption(QString caption);
bool sameCaption(const QString& a, const QString& b);
// The visible entry (not a separator) of a menu, menu bar or toolbar with this caption, or nullptr.
QAction* entryByCaption(const QList<QAction*>& actions, const QString& caption);

}  // namespace vt::ui::testing
