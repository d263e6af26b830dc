#include "controls/VtHelp/frm_hot_tip.h"

namespace vt::help {
namespace {
constexpr ui::OleColor kWindowColour = 0x80000005;
constexpr ui::OleColor kInactiveTitleColour = 0x80000003;
constexpr ui::OleColor kLightYellow = 0xC0FFFF;  // RGB(255, 255, 192)
}  // namespace

void frmHotTip::build() {
    setCaption(QStringLiteral("Hot Tip"));
    setBorderStyle(ui::vbBSNone);
    // The panel places the window at the pointer.
    setStartUpPosition(ui::vbStartUpManual);
    setBackColor(kWindowColour);
    resizeClient(4575, 1200);

    // The note lies on a borderless frame of the shadow's colour that fills the window, so the
    // frame shows only as a shadow strip along the note's right and bottom edges.
    add(Frame2, {0, 0, 4575, 1200});
    Frame2->setBorderStyle(0);
    Frame2->setBackColor(kInactiveTitleColour);

    add(Frame1, {0, 0, 4485, 1110}, Frame2);
    Frame1->setBackColor(kLightYellow);
    add(lblHotTipMes, {30, 45, 4440, 1035}, Frame1)->setCaption(QStringLiteral("This is a hot tip message"));
    lblHotTipMes->setBackColor(kLightYellow);
}

}  // namespace vt::help
