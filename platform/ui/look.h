#pragma once
// The look every window of the system shares, on a person's screen and in the tests alike: the
// Fusion style and the interface font, Liberation Sans at 10 pixels (as wide as the font the
// forms' twip layouts were drawn for), with vertical hinting only, so that every screen measures
// text the same way.
//
// prepareInterfaceLook() runs before the QApplication is made (it fixes the font resolution at 96
// dots per inch); useInterfaceLook() runs after.

#include <QFont>

namespace vt::ui {

void prepareInterfaceLook();
void useInterfaceLook();
// The interface font (also for windows made before useInterfaceLook ran).
QFont interfaceFont();
// The width a window needs for its whole title to show in its title bar: the title in a bold font
// a size larger than the interface font (as desktops draw titles), beside room for the window's
// icon and three buttons.
int titleBarWidth(const QString& title);

}  // namespace vt::ui
