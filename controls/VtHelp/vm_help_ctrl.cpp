/*
 * Draws a help panel and turns its two toolbar buttons into a tutorial or help-file launch, picked
 * by button key. The click handlers are wired at the end of the build, and their work runs inside
 * the library's trap. The hot-tip window belongs to the library's form set, while the flag saying
 * that it was put up belongs to the panel. The wizard number and step are only stored and handed
 * back; they steer nothing here.
 */
#include "controls/VtHelp/vm_help_ctrl.h"

#include "controls/VtHelp/frm_hot_tip.h"
#include "controls/VtHelp/help_launch.h"
#include "controls/VtHelp/help_library.h"
#include "runtime/trap.h"
#include "ui/form.h"
#include "ui/windows.h"

#include <QImage>
#include <QLayout>
#include <QPainter>

namespace vt::help {
namespace {

const char* const kModule = "VmHelpCtrl.ctl";
constexpr ui::OleColor kMaskColour = 0xC0C0C0;  // RGB(192, 192, 192)
constexpr int kHotTipOffset = 20;               // twips from the pointer

// The four 32 x 32 pictures of HelpIcons: a coloured disc with a sign, on the mask colour.
QImage helpIcon(QColor colour, const QString& sign) {
    // This format has no alpha channel, so the background is marked by colour alone: the fill must
    // equal the colour given to setMaskColor.
    QImage img(32, 32, QImage::Format_RGB32);
    img.fill(ui::toQColor(kMaskColour));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(150), 2));
    p.setBrush(colour);
    // The disc spans 3 to 29 and the pen, 2 wide, adds 1 on each side, so the ring stays within
    // the 32 pixels.
    p.drawEllipse(3, 3, 26, 26);
    QFont f = p.font();
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, sign);
    return img;
}

}  // namespace

void VmHelpCtrl::build() {
    // The design size, unless the host gave one.
    if (width() == 0 && height() == 0) move(left(), top(), 3075, 1800);

    add(HelpIcons);
    HelpIcons->setImageSize(32, 32);
    HelpIcons->setMaskColor(kMaskColour);
    // The order of these four calls matters, because the toolbar picks pictures by position
    // counted from 1: 2 is the question mark and 4 is the "i".
    HelpIcons->add(helpIcon(QColor(0, 128, 0), QStringLiteral("!")));
    HelpIcons->add(helpIcon(QColor(0, 64, 160), QStringLiteral("?")));
    HelpIcons->add(helpIcon(QColor(192, 128, 0), QStringLiteral("*")));
    HelpIcons->add(helpIcon(QColor(128, 0, 128), QStringLiteral("i")));

    add(Picture1, {0, 0, 3045, 1800})->setTabIndex(0);
    add(tbHelp, {30, 60, 2685, 570}, Picture1)->setTabIndex(2);
    // Buttons 2310 x 570 with their captions beside the pictures, one under the other; set before
    // the buttons come, so the strip grows only to the two rows it holds.
    tbHelp->setVertical(true);
    tbHelp->setCaptionsBeside(true);
    tbHelp->setButtonSize(2310, 570);
    tbHelp->setImageList(HelpIcons);
    tbHelp->setDisabledImageList(HelpIcons);
    // The key, not the caption, is what tbHelp_ButtonClick compares, so a key changed here must
    // change there too.
    tbHelp->addButton(QStringLiteral("TM"), QStringLiteral("Teach Me the concepts"), 2,
                      QStringLiteral("Explains OLAP concepts related to the Wizard step"));
    tbHelp->addButton(QStringLiteral("AH"), QStringLiteral("Application Help"), 4,
                      QStringLiteral("Opens the Vantrel Tessivo Help file"));

    // Two rows of 570 from top 60 end at 1200, above this line at 1335; the Close button runs from
    // 1425 to 1740, inside the height of 1800.
    add(Line2, {}, Picture1)->setPoints(15, 1335, 3105, 1335);
    add(btClose, {2085, 1425, 825, 315}, Picture1)->setCaption(QStringLiteral("Close"));
    btClose->setTabIndex(1);

    btClose->Click = [this] { btClose_Click(); };
    tbHelp->ButtonClick = [this](ui::ToolButton* b) { tbHelp_ButtonClick(b); };
}

void VmHelpCtrl::UserControl_Initialize() {
    trap({deliverable(), kModule, this}, "Private Sub UserControl_Initialize()", [&] { hotTip_ = false; });
}

short VmHelpCtrl::theWizard() {
    return trapResult<short>({deliverable(), kModule, this}, "Public Property Get theWizard() As Integer",
                             [&](short& result) { result = wizard_; });
}

void VmHelpCtrl::setTheWizard(short aWizard) {
    trap({deliverable(), kModule, this}, "Public Property Let theWizard(ByVal aWizard As Integer)",
         [&] { wizard_ = aWizard; });
}

short VmHelpCtrl::theWStep() {
    return trapResult<short>({deliverable(), kModule, this}, "Public Property Get theWStep() As Integer",
                             [&](short& result) { result = step_; });
}

void VmHelpCtrl::setTheWStep(short aStep) {
    trap({deliverable(), kModule, this}, "Public Property Let theWStep(ByVal aStep As Integer)", [&] { step_ = aStep; });
}

void VmHelpCtrl::hotTipDisplay(short mesTag) {
    trap({deliverable(), kModule, this}, "Public Property Let hotTipDisplay(ByVal mesTag As Integer)", [&] {
        auto& tip = ui::forms(deliverable()).get<frmHotTip>();
        // The panel's own flag picks the branch and mesTag is not read, so two calls in a row show
        // the tip and then hide it.
        if (hotTip_) {
            hotTip_ = false;
            tip.unload();
            return;
        }
        hotTip_ = true;
        const QPoint at = ui::GetCursorPos();
        // The pointer comes in pixels and the form is placed in twips: at 15 twips to the pixel, y
        // = 200 gives 3020. Placing comes before show, so the tip first appears at the pointer.
        tip.setTop(static_cast<int32_t>(at.y()) * ui::kTwipsPerPixel + kHotTipOffset);
        tip.setLeft(static_cast<int32_t>(at.x()) * ui::kTwipsPerPixel + kHotTipOffset);
        tip.show();
    });
}

void VmHelpCtrl::btClose_Click() {
    trap({deliverable(), kModule, this}, "Private Sub btClose_Click()", [&] {
        ui::forms(deliverable()).get<frmHotTip>().unload();
        // Raised last, since a host may unload the form holding this panel while it handles the
        // event, as frmHelp does.
        emit wizardResult(false);
    });
}

void VmHelpCtrl::tbHelp_ButtonClick(ui::ToolButton* Button) {
    trap({deliverable(), kModule, this}, "Private Sub tbHelp_ButtonClick(ByVal Button As MSComctlLib.Button)", [&] {
        const QString& key = Button->key();
        if (key == QStringLiteral("TM"))
            openTutorial();
        else if (key == QStringLiteral("AH"))
            openHelpFile();
    });
}

}  // namespace vt::help
