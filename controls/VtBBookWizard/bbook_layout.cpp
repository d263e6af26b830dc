// The wizard's surface: the three step panels, the command strip and the hosted cube selector and
// briefing book viewer at their design places with their design texts. Handlers are wired last, so
// the design values raise nothing.

#include "controls/VtBBookWizard/vm_brief_book_wizard_ctrl.h"

#include "common/welcome_picture.h"
#include "controls/VtBBookWizard/bbook_wizard.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/factory.h"
#include "ui/latebound.h"

#include <QFont>
#include <QImage>
#include <QPainter>

namespace vt::bbookwizard {

using namespace vt::ui;

namespace {

constexpr int kWidth = 8415;
constexpr int kHeight = 6480;
// The step panels end where the strip begins, and together they fill the control: 5865 + 615 =
// 6480.
constexpr int kStripTop = 5865;
constexpr int kStripHeight = 615;
constexpr OleColor kWhite = 0xFFFFFF;
constexpr OleColor kGrey = 0x808080;
// Both controls are created by these names through the factory, so their libraries must be
// registered before build runs.
constexpr QLatin1StringView kViewerProgId{"KProClarityCtrl.KProClarity"};
constexpr QLatin1StringView kSelectorProgId{"VmCubeSelector.VmCubeSelectorCtrl"};


// A small header picture: an open book.
QImage headerPicture(int size) {
    QImage img(size, size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared before the two pages are painted.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 102, 153));
    p.setPen(Qt::NoPen);
    // For size 48 the left page starts at 6, 12 and measures 18 by 24; the right one starts at 24,
    // so they meet at the spine. Integer division keeps them touching at 49 as well, since 6 + 18
    // = 24.
    p.drawRect(size / 8, size / 4, size * 3 / 8, size / 2);
    p.setBrush(QColor(0, 153, 204));
    p.drawRect(size / 2, size / 4, size * 3 / 8, size / 2);
    return img;
}

void headerTitles(Form* form, ControlHost& host, PictureBox* box, const QString& prefix, int titleLeft, int subLeft,
                  const QString& title, const QString& subtitle) {
    // The prefix keeps the names apart between pages, for example "lblCubeTitle" and
    // "lblBookTitle". The labels lie in box, so their positions count from its corner.
    Label* t = host.add<Label>(prefix + QStringLiteral("Title"), {titleLeft, 120, 6000, 300}, box);
    t->setCaption(title);
    t->setFontBold(true);
    t->setFontSize(10);
    t->setBackColor(kWhite);
    Label* s = host.add<Label>(prefix + QStringLiteral("Subtitle"), {subLeft, 480, 6000, 255}, box);
    s->setCaption(subtitle);
    s->setBackColor(kWhite);
    (void)form;
}

}  // namespace

void VmBriefBookWizardCtrl::build() {
    setWidth(kWidth);
    setHeight(kHeight);
    // The panels come first, because the page builders fetch them with fraStep(1) to fraStep(3) as
    // containers. They share one rectangle, so they are meant to be shown one at a time, and their
    // indexes are the wizard's step numbers.
    for (int step = 1; step <= 3; ++step) {
        PictureBox* panel = add(fraStep, step, {0, 0, kWidth, kStripTop});
        panel->setBackColor(kWhite);
    }
    buildWelcome();
    buildCubePage();
    buildBookPage();
    buildCommandStrip();

    chkSkip->Click = [this] { chkSkip_Click(); };
    lblProclarityWeb->Click = [this] { lblProclarityWeb_Click(); };
    butNext->Click = [this] { butNext_Click(); };
    butBack->Click = [this] { butBack_Click(); };
    butCancel->Click = [this] { butCancel_Click(); };
    butFinish->Click = [this] { butFinish_Click(); };
    // The inner handler copies i, since it runs long after wire has returned. The button array
    // must already be filled, which buildCommandStrip has done.
    butHelp.wire([this](CommandButton* b, int i) { b->Click = [this, i] { butHelp_Click(i); }; });
}

void VmBriefBookWizardCtrl::buildWelcome() {
    PictureBox* panel = fraStep(1);
    // The briefing books are this system's own, shown in its own viewer.
    const DeliverableInfo& product = deliverable().info();
    // Heading, sentence and version are handed to the picture instead of being labels. With major
    // 3 and minor 2 the last text would be the product name followed by "3.2".
    panel->setPicture(common::wizardWelcomePicture(
        QStringLiteral("Welcome to the Briefing Book Wizard"),
        QStringLiteral("This wizard creates a %1 briefing book on a cube of your application.").arg(product.productName),
        QStringLiteral("%1 %2.%3").arg(product.productName).arg(product.major).arg(product.minor)));
    CheckBox* skip = add(chkSkip, {5400, 5415, 2415, 255}, panel);
    skip->setCaption(QStringLiteral("&Skip this screen in the future"));
    Label* web = add(lblProclarityWeb, {3600, 4320, 4215, 445}, panel);
    web->setBackColor(kWhite);
    web->setMousePointer(vbCustom);
}

void VmBriefBookWizardCtrl::buildCubePage() {
    PictureBox* panel = fraStep(2);
    PictureBox* head = add(banner, 0, {0, 0, kWidth, 975}, panel);
    head->setBackColor(kWhite);
    headerTitles(parentForm(), *this, head, QStringLiteral("lblCube"), 390, 810, QStringLiteral("Select the Cube to use"),
                 QStringLiteral("Select the cube where the information is to be gathered from"));
    add<Image>(QStringLiteral("imgCubeSmall"), {60, 450, 480, 480}, head)->setPicture(headerPicture(32));
    add<Image>(QStringLiteral("imgCubeHeader"), {7440, 120, 720, 720}, head)->setPicture(headerPicture(48));
    // A grey line with a white one 15 units below it gives an engraved rule just under the header,
    // which ends at 975. The same pair is used on the book page and the command strip.
    add(Line4, 1, {}, panel)->setPoints(0, 980, kWidth - 15, 980);
    Line4(1)->setBorderColor(kGrey);
    add(Line3, 1, {}, panel)->setPoints(0, 995, kWidth - 15, 995);
    Line3(1)->setBorderColor(kWhite);
    // The pointer is kept because cubFileExists later reads the selector's cubeName through it.
    // The selector ends at 1080 + 4455 = 5535, above the end of the panel at 5865.
    VmCubeSelectorCtrl1 = createControl(*this, QString(kSelectorProgId), QStringLiteral("VmCubeSelectorCtrl1"),
                                        {120, 1080, 8055, 4455}, panel);
}

void VmBriefBookWizardCtrl::buildBookPage() {
    PictureBox* panel = fraStep(3);
    PictureBox* head = add(Picture1, {0, 0, kWidth, 975}, panel);
    head->setBackColor(kWhite);
    headerTitles(parentForm(), *this, head, QStringLiteral("lblBook"), 240, 480, QStringLiteral("ProClarity Control"),
                 QStringLiteral("Description"));
    add<Image>(QStringLiteral("imgBookHeader"), {7440, 120, 735, 735}, head)->setPicture(headerPicture(49));
    add(Line4, 0, {}, panel)->setPoints(0, 980, kWidth - 15, 980);
    Line4(0)->setBorderColor(kGrey);
    add(Line3, 0, {}, panel)->setPoints(0, 995, kWidth - 15, 995);
    Line3(0)->setBorderColor(kWhite);
    // The viewer gets the whole panel, 8415 by 5865, including the area of the header and the
    // rule. It must exist before its event can be connected below.
    KProClarity1 = createControl(*this, QString(kViewerProgId), QStringLiteral("KProClarity1"), {0, 0, kWidth, kStripTop}, panel);
    // QList::value gives a default value when an argument is absent, so a short list from the
    // event does not read past its end.
    lateConnect(KProClarity1, QStringLiteral("OnBBSaved"),
                [this](QList<Variant>& a) { KProClarity1_OnBBSaved(a.value(0), a.value(1).toString()); });
}

void VmBriefBookWizardCtrl::buildCommandStrip() {
    // Positions inside the strip count from its own top, so the buttons' 165 lies at 5865 + 165 in
    // the control.
    Frame* strip = add(fraCommand, {0, kStripTop, kWidth, kStripHeight});
    strip->setBorderStyle(0);
    add(butBack, {2565, 165, 1000, 345}, strip)->setCaption(QStringLiteral("<- Back"));
    add(butNext, {3585, 165, 1000, 345}, strip)->setCaption(QStringLiteral("Next ->"));
    add(butFinish, {4950, 165, 1000, 345}, strip)->setCaption(QStringLiteral("Finish"));
    add(butCancel, {5970, 165, 1000, 345}, strip)->setCaption(QStringLiteral("Cancel"));
    // A control array with the single index 0; the index reaches butHelp_Click through the wiring
    // in build.
    CommandButton* help = add(butHelp, 0, {7695, 60, 555, 555}, strip);
    help->setStyle(1);
    help->setCaption(QStringLiteral("?"));
    add(linebottom, 1, {}, strip)->setPoints(0, 15, 8400, 15);
    linebottom(1)->setBorderColor(kGrey);
    add(linebottom, 0, {}, strip)->setPoints(0, 30, 8400, 30);
    linebottom(0)->setBorderColor(kWhite);
}

}  // namespace vt::bbookwizard
