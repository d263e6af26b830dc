#pragma once
// A person's clicks on the menus of a window that is not a form (the spreadsheet host window, its
// dialogs): the menu bar entry is clicked, each sub-menu opened by clicking its entry, and the last
// entry clicked. Captions are the entries' texts with their ampersands ("Va&ntrel", "&New").
// Fails (throws std::logic_error) with what a person could not reach.

#include <QStringList>

class QMenu;
class QMenuBar;
class QWidget;

namespace vt::ui::testing {

void clickMenuBar(QMenuBar* bar, const QStringList& captions);
// The entries (texts) of a menu of the bar as a person sees them when opening it, without choosing.
QStringList menuEntries(QMenuBar* bar, const QStringList& captions);
// Clicks a push button of a window by its text (ampersands ignored).
void clickButton(QWidget* window, const QString& text);

}  // namespace vt::ui::testing
