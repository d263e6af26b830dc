#pragma once
// A picture of what a person sees: every visible top-level window drawn where it stands on the
// screen, the ones in front last (the active window, then open popups), on the screen's
// background; with a window manager, the screen as it shows them. Tests of whole jobs save one
// after each step.

#include <QImage>
#include <QString>

namespace vt::ui::testing {

QImage screenPicture();
// Saves the picture as a PNG file (the folder is made); false when it cannot be written.
bool saveScreenPicture(const QString& path);

}  // namespace vt::ui::testing
