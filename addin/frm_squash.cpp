/*
 * Lays out a small fixed window with one line of text; it has no control box and no handlers of
 * its own, so closing it is left to the code that shows it.
 */
#include "addin/frm_squash.h"

namespace vt::vtmain {

void frmSquash::build() {
    setCaption(QStringLiteral("Optimizing Application Store"));
    setBorderStyle(ui::vbFixedDialog);
    setControlBox(false);
    setMinButton(false);
    setMaxButton(false);
    setShowInTaskbar(false);
    setStartUpPosition(ui::vbStartUpScreen);
    resizeClient(4500, 735);
    add(Label1, {120, 240, 4260, 255})->setCaption(QStringLiteral("Please wait while your application store is optimized"));
}

}  // namespace vt::vtmain
