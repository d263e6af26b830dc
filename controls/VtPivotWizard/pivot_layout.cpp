// The wizard's surface: the seven pages, the button bar and the hosted cube selector and measures
// tree at their design places with their design texts. Handlers are wired last, so the design
// values raise nothing.

#include "controls/VtPivotWizard/vm_pivot_wizard_ctrl.h"

#include "common/welcome_picture.h"
#include "controls/VtPivotWizard/pivot_wizard.h"

#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/controls/lists.h"
#include "ui/controls/ranges.h"
#include "ui/factory.h"
#include "ui/latebound.h"
#include "runtime/trap.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>

namespace vt::pivotwizard {

using namespace vt::ui;

namespace {

constexpr int kPageWidth = 8390;
constexpr int kPageHeight = 5835;
constexpr int kBarHeight = 615;
constexpr OleColor kWhite = 0xFFFFFF;
constexpr QLatin1StringView kSelectorProgId{"VmCubeSelector.VmCubeSelectorCtrl"};


}  // namespace

// The panels come first because the page builders fetch theirs with fralayout(page) and put their
// controls inside it. All seven occupy the same rectangle, with the button bar directly below at
// kPageHeight; 5835 + 615 + 20 gives a control height of 6470.
void VmPivotWizardCtrl::build() {
    setWidth(kPageWidth - 10);
    setHeight(kPageHeight + kBarHeight + 20);
    for (int page = 0; page <= 6; ++page) {
        PictureBox* panel = add(fralayout, page, {0, 0, kPageWidth, kPageHeight});
        panel->setBackColor(kWhite);
    }
    buildWelcomePage();
    buildPage(1, QStringLiteral("Select the Cube to use "));
    buildCubePage();
    buildPage(2, QStringLiteral("Layout of PivotTable Report"));
    buildLayoutPage();
    buildPage(3, QStringLiteral("Select Measures to include in report"));
    buildMemberPage(3, 0, "VmDimEditMembers", QString());
    buildPage(4, QStringLiteral("Select Row Members to include in report"));
    buildMemberPage(4, 1, "VmDimEditRows", QStringLiteral("Select Dimension"));
    buildPage(5, QStringLiteral("Select Column Members to include in report"));
    buildMemberPage(5, 2, "VmDimEditCols", QStringLiteral("Select Dimension"));
    buildPage(6, QStringLiteral("How to display information"));
    buildFormatPage();
    buildCommandBar();
    wireHandlers();
}

// Serves pages 1 to 6, since the welcome page gets neither label. The panel must already exist,
// and the description is left without a text here.
void VmPivotWizardCtrl::buildPage(int page, const QString& title) {
    Label* t = add(lblTitle, page, {240, 120, 7000, 300}, fralayout(page));
    t->setCaption(title);
    t->setFontBold(true);
    t->setBackColor(kWhite);
    Label* d = add(lblStepDescription, page, {480, 420, 7800, 640}, fralayout(page));
    d->setBackColor(kWhite);
    d->setWordWrap(true);
}

void VmPivotWizardCtrl::buildWelcomePage() {
    PictureBox* panel = fralayout(0);
    // Both welcome texts go into the panel's picture, so page 0 needs no title label of its own.
    panel->setPicture(common::wizardWelcomePicture(QStringLiteral("Welcome to the PivotTable Wizard"),
                                  QStringLiteral("This wizard builds a PivotTable report, and optionally a chart, over a cube.")));
    add(chkSkip, {5400, 5415, 2415, 255}, panel)->setCaption(QStringLiteral("&Skip this screen in the future"));
}

void VmPivotWizardCtrl::buildCubePage() {
    // Created by ProgID, so the selector must be registered with the control factory before build
    // runs. Unlike the member trees, this call is not wrapped in ignoreErrors, and an error raised
    // here leaves build.
    VmCubeSelectorCtrl1 = createControl(*this, QString(kSelectorProgId), QStringLiteral("VmCubeSelectorCtrl1"),
                                        {120, 1080, 8055, 4455}, fralayout(1));
}

void VmPivotWizardCtrl::buildLayoutPage() {
    PictureBox* panel = fralayout(2);
    // captions and lefts run in parallel, and their index is also the one the list handlers
    // receive: 0 unselected, 1 background, 2 rows, 3 columns. The lists stand 2040 apart and are
    // 1900 wide, so the last ends at 6240 + 1900 = 8140, just short of the movement buttons at
    // 8160.
    const char* captions[] = {"Unselected", "Background", "Rows", "Columns"};
    const int lefts[] = {120, 2160, 4200, 6240};
    for (int i = 0; i < 4; ++i) {
        Label* l = add<Label>(QStringLiteral("lblLayout"), {lefts[i], 1080, 1900, 255}, panel, i);
        l->setCaption(QString::fromLatin1(captions[i]));
        l->setBackColor(kWhite);
        add(lstCubeDetails, i, {lefts[i], 1340, 1900, 2300}, panel);
    }
    add(butMovement, 0, {8160, 1800, 220, 400}, panel)->setCaption(QStringLiteral("^"));
    add(butMovement, 1, {8160, 2280, 220, 400}, panel)->setCaption(QStringLiteral("v"));
    Label* hint = add(lblReportLayout, {120, 3780, 8100, 1900}, panel);
    hint->setBackColor(kWhite);
    hint->setWordWrap(true);
}

// option is the page number less 3: 0 for measures, 1 for rows, 2 for columns. It selects the hint
// label and where the tree is kept, and must stay within these values because hint is null for any
// other and is used without a test.
void VmPivotWizardCtrl::buildMemberPage(int page, int option, const char* treeName, const QString& heading) {
    PictureBox* panel = fralayout(page);
    if (!heading.isEmpty()) {
        Label* h = add<Label>(QStringLiteral("lblSelectDimension"), {120, 1080, 3000, 255}, panel, page);
        h->setCaption(heading);
        h->setBackColor(kWhite);
    }
    add(lstCubeOptions, option, {120, 1340, 3000, 600}, panel);
    Label* hint = nullptr;
    if (option == 0) hint = add(lblSelectMeasures, {5400, 1280, 2800, 2400}, panel);
    if (option == 1) hint = add(lblSelectRows, {5400, 1280, 2800, 2400}, panel);
    if (option == 2) hint = add(lblSelectColumns, {5400, 1280, 2800, 2400}, panel);
    hint->setBackColor(kWhite);
    hint->setWordWrap(true);
    // The member trees are dimension editors; a missing library leaves the page without them.
    QPointer<Control> tree;
    ignoreErrors([&] {
        tree = createControl(*this, kDimEditProgId, QString::fromLatin1(treeName), {120, 2040, 5160, 3660}, panel,
                             option == 0 ? -1 : 0);
    });
    // Measures have a single tree, created with index -1 and kept in VmDimEditMembers, which
    // becomes null if the creation failed. Rows and columns begin with tree 0 of their own set,
    // and only a tree that was really created is entered there.
    if (option == 0) VmDimEditMembers = tree;
    if (tree && option > 0) treesOf(option)[0] = tree;
}

void VmPivotWizardCtrl::buildFormatPage() {
    PictureBox* panel = fralayout(6);
    // The option controls are children of this frame, so their positions count from its corner and
    // not from the page's.
    Frame* fmt = add<Frame>(QStringLiteral("fraFormat"), {120, 1080, 3600, 3000}, panel);
    fmt->setCaption(QStringLiteral("Formatting options"));
    add(chkColumnsGrand, {120, 300, 2000, 255}, fmt)->setCaption(QStringLiteral("Grandtotal columns"));
    add(chkRowGrand, {120, 600, 2000, 255}, fmt)->setCaption(QStringLiteral("Grandtotal rows"));
    add(chkColumnSubs, {120, 900, 2000, 255}, fmt)->setCaption(QStringLiteral("Subtotal columns"));
    add(chkRowSubs, {120, 1200, 2000, 255}, fmt)->setCaption(QStringLiteral("Subtotal rows"));
    for (CheckBox* c : {chkColumnsGrand.get(), chkRowGrand.get(), chkColumnSubs.get(), chkRowSubs.get()}) c->setValue(1);
    CheckBox* dps = add(chkDps, {120, 1500, 2000, 255}, fmt);
    dps->setCaption(QStringLiteral("Set decimal places"));
    dps->setValue(1);
    VScrollBar* bar = add(dpscrllbr, {2200, 1450, 255, 400}, fmt);
    // The range runs from 0 down to -15, so the bar holds the decimal places negated: its start
    // value of -2 belongs with the caption "2" in lblDps. That caption is set by hand here because
    // dpscrllbr_Change is not wired yet.
    bar->setMin(0);
    bar->setMax(-15);
    bar->setValue(-2);
    add(lblDps, {2500, 1500, 400, 255}, fmt)->setCaption(QStringLiteral("2"));
    add(chkDisplay, 0, {120, 1950, 3000, 255}, fmt)->setCaption(QStringLiteral("Alter Pivot Report Format"));
    add(chkDisplay, 1, {120, 2250, 3000, 255}, fmt)->setCaption(QStringLiteral("Include Chart"));

    Label* where = add<Label>(QStringLiteral("lblPosition"), {3840, 1080, 4500, 255}, panel);
    where->setCaption(QStringLiteral("Where would you like the pivot report to be positioned?"));
    where->setBackColor(kWhite);
    Frame* pos = add<Frame>(QStringLiteral("fraPosition"), {3840, 1340, 4500, 2740}, panel);
    add<Label>(QStringLiteral("lblRow"), {120, 400, 900, 255}, pos)->setCaption(QStringLiteral("Row"));
    add(fraText, 1, {1100, 380, 900, 300}, pos);
    VScrollBar* rows = add(vRowScroll, {2000, 340, 255, 380}, pos);
    // This bar also runs over negative values and starts at its maximum, -1. Small and large
    // change are both 1, so either kind of click moves it by a single step.
    rows->setMin(-32767);
    rows->setMax(-1);
    rows->setValue(-1);
    rows->setSmallChange(1);
    rows->setLargeChange(1);
    add<Label>(QStringLiteral("lblColumn"), {120, 900, 900, 255}, pos)->setCaption(QStringLiteral("Column"));
    // Neither this box nor cboInsertSheet is given any entries during build.
    add(cboAZ, {1100, 880, 1200, 315}, pos)->setStyle(2);
    add<Label>(QStringLiteral("lblWorksheet"), {120, 1400, 1000, 255}, pos)->setCaption(QStringLiteral("Worksheet"));
    add(cboInsertSheet, {1200, 1380, 2900, 315}, pos)->setStyle(2);
}

void VmPivotWizardCtrl::buildCommandBar() {
    Frame* bar = add(fraCommand, {0, kPageHeight, kPageWidth, kBarHeight});
    bar->setBorderStyle(0);
    const char* captions[] = {"<- Back", "Next ->", "Finish", "Cancel"};
    const int lefts[] = {2565, 3585, 4950, 5970};
    // The index is what butCommand_Click receives: 0 Back, 1 Next, 2 Finish, 3 Cancel. The
    // positions leave 20 between Back and Next but 365 between Next and Finish, which sets the two
    // pairs apart.
    for (int i = 0; i < 4; ++i) add(butCommand, i, {lefts[i], 165, 1000, 345}, bar)->setCaption(QString::fromLatin1(captions[i]));
    CommandButton* help = add(butHelp, 0, {7695, 60, 555, 555}, bar);
    help->setStyle(1);
    help->setCaption(QStringLiteral("?"));
}

// Must follow the builders, because it dereferences controls they create, such as chkSkip and
// dpscrllbr. Each lambda copies i, so one handler per control array serves all its elements and
// learns which one fired; a reference would not do, as i is a parameter that is gone by the time
// an event arrives.
void VmPivotWizardCtrl::wireHandlers() {
    chkSkip->Click = [this] { chkSkip_Click(); };
    butCommand.wire([this](CommandButton* b, int i) { b->Click = [this, i] { butCommand_Click(i); }; });
    butHelp.wire([this](CommandButton* b, int i) { b->Click = [this, i] { butHelp_Click(i); }; });
    lstCubeDetails.wire([this](ListBox* l, int i) {
        // The mouse arguments are dropped, since the handlers take only the list index; DragDrop
        // also passes on the dragged control.
        l->MouseDown = [this, i](int16_t, int16_t, float, float) { lstCubeDetails_MouseDown(i); };
        l->MouseMove = [this, i](int16_t, int16_t, float, float) { lstCubeDetails_MouseMove(i); };
        l->MouseUp = [this, i](int16_t, int16_t, float, float) { lstCubeDetails_MouseUp(i); };
        l->DragDrop = [this, i](Control* source, float, float) { lstCubeDetails_DragDrop(i, source); };
        l->GotFocus = [this, i] { lstCubeDetails_GotFocus(i); };
    });
    butMovement.wire([this](CommandButton* b, int i) { b->Click = [this, i] { butMovement_Click(i); }; });
    lstCubeOptions.wire([this](ListBox* l, int i) { l->Click = [this, i] { lstCubeOptions_Click(i); }; });
    dpscrllbr->Change = [this] { dpscrllbr_Change(); };
    chkDps->Click = [this] { chkDps_Click(); };
    vRowScroll->Change = [this] { vRowScroll_Change(); };
}

}  // namespace vt::pivotwizard
