#pragma once
// The help window: the program's own viewer of its help pages (HTML with pictures), as the old
// help viewer was a window of the program. One window per help file; links, Back, Forward and
// Contents (the folder's index page) move through the pages.

#include <QString>
#include <cstdint>

class QWidget;

namespace vt::ui {

// Shows a page in the help window of its folder (made on first use) and brings the window to the
// front; returns a number standing for the window, or 0 when the page cannot be read.
int32_t showHelpPage(const QString& page);
// The help window showing a folder's pages, or nullptr.
QWidget* helpWindowFor(const QString& folder);
// The page the last help request tried to show, whether or not it was there.
QString lastHelpPage();
void setLastHelpPage(const QString& page);

}  // namespace vt::ui
