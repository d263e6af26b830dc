#include "addin/frm_about.h"

#include "addin/product_picture.h"
#include "addin/shell_context.h"
#include "sheet/application.h"
#include "runtime/trap.h"
#include "ui/desktop.h"
#include "ui/windows.h"

namespace vt::vtmain {

namespace {
// The maker's web site and its customer help site.
const char* const kAddresses[2] = {"www.vantrel.com", "help.vantrel.com"};
constexpr ui::OleColor kLinkBlue = 0xFF0000;  // blue, as 0x00BBGGRR
}  // namespace

void frmAbout::build() {
    setCaption(QStringLiteral("About..."));
    setBorderStyle(ui::vbFixedDialog);
    setMinButton(false);
    setMaxButton(false);
    setStartUpPosition(ui::vbStartUpScreen);
    resizeClient(5040, 4605);
    add(Image1, {240, 240, 480, 720})->setPicture(productPicture());
    add(lblProdName, {960, 240, 3840, 375})->setFontBold(true);
    add(lblBuild, {960, 660, 3840, 255});
    add(lblCopy, {960, 1020, 3840, 255});
    add(Line1)->setPoints(240, 1440, 4800, 1440);
    add(lblProClarity1, {240, 1560, 4560, 735})
        ->setCaption(QStringLiteral("The OLAP components used by this product are copyright of their vendor. All rights reserved."));
    lblProClarity1->setWordWrap(true);
    add(lblProClarity2, {240, 2340, 4560, 735})
        ->setCaption(QStringLiteral("The OLAP components used by this product are protected by their vendor's patents."));
    lblProClarity2->setWordWrap(true);
    add(Line2)->setPoints(240, 3180, 4800, 3180);
    for (int i = 0; i < 2; ++i) {
        ui::Label* link = add(lblWWW, i, {240, 3300 + i * 300, 3000, 255});
        link->setCaption(QString::fromLatin1(kAddresses[i]));
        link->setForeColor(kLinkBlue);
        link->setFontUnderline(true);
        link->setMousePointer(ui::vbCustom);
    }
    add(butClose, {3720, 4080, 1095, 375})->setCaption(QStringLiteral("OK"));
    butClose->setDefault(true);
    // The index is captured by value, so one handler can tell which of the two labels was clicked.
    lblWWW.wire([this](ui::Label* l, int i) { l->Click = [this, i] { lblWWW_Click(i); }; });
    butClose->Click = [this] { butClose_Click(); };
}

void frmAbout::Form_Load() {
    trap({deliverable(), "frmAbout.frm", this}, "Private Sub Form_Load()", [&] {
        // SWP_NOMOVE and SWP_NOSIZE make the four zeros count for nothing: the call only puts the
        // window above the others.
        ui::SetWindowPos(hWnd(), ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
        const DeliverableInfo& info = deliverable().info();
        // Major 4, minor 1 and revision 7 give "4.1.7".
        const QString version = QStringLiteral("%1.%2.%3").arg(info.major).arg(info.minor).arg(info.revision);
        lblProdName->setCaption(info.productName);
        lblCopy->setCaption(info.copyright);
        lblBuild->setCaption(QStringLiteral("Version ") + version);
    });
}

void frmAbout::lblWWW_Click(int Index) {
    trap({deliverable(), "frmAbout.frm", this}, "Private Sub lblWWW_Click(Index As Integer)", [&] {
        ui::ShellExecuteA(hWnd(), QStringLiteral("open"), QStringLiteral("http://") + lblWWW(Index)->caption(), QString(),
                          QString(), 1);
    });
}

void frmAbout::butClose_Click() {
    trap({deliverable(), "frmAbout.frm", this}, "Private Sub butClose_Click()", [&] { unload(); });
}

}  // namespace vt::vtmain
