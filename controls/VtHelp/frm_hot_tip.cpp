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
    setBackColor(kWindowColour);
    resizeClient(4575, 1200);

    // The borderless frame behind shows only as a shadow strip right and below the note.
    add(Frame2, {90, 90, 4500, 1110});
    Frame2->setBorderStyle(0);
    Frame2->setBackColor(kInactiveTitleColour);

    add(Frame1, {0, -75, 4530, 1200});
    Frame1->setBackColor(kLightYellow);
    add(lblHotTipMes, {30, 120, 4440, 1035}, Frame1)->setCaption(QStringLiteral("This is a hot tip message"));
    lblHotTipMes->setBackColor(kLightYellow);
    Frame1->zOrder(0);
}

}  // namespace vt::help
