// The selector's surface: the tabbed dialog and the controls of each tab, at their design places
// (twips, inside the tab page or, where indented, inside a frame).

#include "common/product_names.h"
#include "controls/VtCubeSelector/selector_private.h"
#include "controls/VtCubeSelector/vm_cube_selector_ctrl.h"
#include "controls/VtStoreLoad/store_load.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/controls/filelists.h"
#include "ui/controls/lists.h"
#include "ui/controls/tabbed.h"
#include "ui/factory.h"
#include "ui/latebound.h"

#include <QPainter>

namespace vt::cubeselector {

namespace {
// Builds the selector's window: build() makes the tab control first, then each tab's function puts
// its controls on one page, and the frames take their own children in turn. Control pointers are
// stored in members of the selector, which the event handlers in its other sources read and fill.
// Events are wired only after the controls they concern exist. Lists stay empty here; they are
// filled later, when a tab is entered, a store path is set or a connection is made.
constexpr ui::OleColor kWhite = 0xFFFFFF;
}  // namespace

// Draws three faces of a cube that meet at the point (16, 24), lit from above: the top is lightest
// and the right side darkest. The background stays transparent, so the page shows around the cube.
QImage cubePicture() {
    QImage image(32, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x20, 0x30, 0x60));
    const QPointF top[] = {{4, 18}, {16, 12}, {28, 18}, {16, 24}};
    const QPointF left[] = {{4, 18}, {16, 24}, {16, 40}, {4, 34}};
    const QPointF right[] = {{16, 24}, {28, 18}, {28, 34}, {16, 40}};
    p.setBrush(QColor(0x9f, 0xbf, 0xef));
    p.drawPolygon(top, 4);
    p.setBrush(QColor(0x3f, 0x6f, 0xbf));
    p.drawPolygon(left, 4);
    p.setBrush(QColor(0x2f, 0x4f, 0x9f));
    p.drawPolygon(right, 4);
    return image;
}

void VmCubeSelectorCtrl::build() {
    // Applies only when both dimensions are zero; a size the host has already given is kept. The
    // controls below keep their fixed places either way.
    if (width() == 0 && height() == 0) move(left(), top(), 7935, 4695);  // the design size
    add(tabCube, {45, 0, 7815, 4335});
    // The count comes before the captions and the page() calls, which use indexes 0 to 3.
    tabCube->setTabs(4);
    tabCube->setStyle(1);  // the server tab's caption is longer than an even share of the row
    tabCube->setTabCaption(0, QStringLiteral("Personal Vt Cubes"));
    tabCube->setTabCaption(1, QStringLiteral("Local Cubes (CUB)"));
    tabCube->setTabCaption(2, QStringLiteral("Published Vt Cubes"));
    tabCube->setTabCaption(3, common::kServerCubesCaption);
    buildPersonalTab();
    buildLocalTab();
    buildPublishedTab();
    buildServerTab();
    // Connected last, so a tab click can reach the handler only once all four pages have their
    // controls.
    tabCube->TabClick = [this](int16_t PreviousTab) { tabCube_Click(PreviousTab); };
}

void VmCubeSelectorCtrl::buildPersonalTab() {
    ui::TabPage* page = tabCube->page(0);
    VmStoreLoadCtrl1 = ui::createControl(*this, storeload::kProgId, QStringLiteral("VmStoreLoadCtrl1"), {120, 360, 4335, 3615}, page);
    add(Frame1, {4680, 480, 2895, 2055}, page)->setCaption(QStringLiteral("Cube Description"));
    // Places inside a frame count from the frame's corner: 120, 360 here is 4800, 840 on the page.
    add(lblCubeDesc, {120, 360, 2655, 1575}, Frame1)->setBackColor(kWhite);
    lblCubeDesc->setWordWrap(true);
    // 480 by 720 twips is the picture's 32 by 48 pixels at 15 twips to the pixel.
    add(Image1, {4800, 2805, 480, 720}, page)->setPicture(cubePicture());
    add(Label2, {5550, 2970, 1800, 720}, page)
        ->setCaption(QStringLiteral("Select the cube you wish to access from the list to the left."));
    Label2->setWordWrap(true);
    // The store list is reached by name, so its event arrives as a list of variants; value(0)
    // yields an empty one if no argument comes.
    ui::lateConnect(VmStoreLoadCtrl1, QStringLiteral("itemClicked"),
                    [this](QList<Variant>& a) { VmStoreLoadCtrl1_itemClicked(a.value(0).toString()); });
}

void VmCubeSelectorCtrl::buildLocalTab() {
    ui::TabPage* page = tabCube->page(1);
    add(DirInput, {510, 630, 2895, 2340}, page);
    add(DriveInput, {510, 3045, 2895, 315}, page);
    // This pattern holds until the local tab is first entered. Before that, a store without cubes
    // can leave a text or CSV file's path in cubeName.
    add(FileInput, {3510, 600, 3735, 2235}, page)->setPattern(QStringLiteral("*.txt;*.csv"));
    add(cmbInputFileTypes, {3510, 3045, 3735, 315}, page)->setStyle(2);
    add(Image2, {525, 3480, 480, 720}, page)->setPicture(cubePicture());
    add(Label3, {1605, 3675, 5655, 450}, page)
        ->setCaption(QStringLiteral(
            "Select the drive, path and .CUB file name for the cube you wish to access from the above panels"));
    Label3->setWordWrap(true);
    cmbInputFileTypes->Click = [this] { cmbInputFileTypes_Click(); };
    DriveInput->Change = [this] { DriveInput_Change(); };
    DirInput->Change = [this] { DirInput_Change(); };
    FileInput->Click = [this] { FileInput_Click(); };
}

// No event is connected on this tab; switching to it changes only the selection type.
void VmCubeSelectorCtrl::buildPublishedTab() {
    ui::TabPage* page = tabCube->page(2);
    VmStoreLoadCtrl2 = ui::createControl(*this, storeload::kProgId, QStringLiteral("VmStoreLoadCtrl2"), {240, 480, 3975, 3375}, page);
    add(Frame2, {4515, 615, 2895, 2055}, page)->setCaption(QStringLiteral("Cube Description"));
    add(Label1, {120, 360, 2655, 1575}, Frame2)->setBackColor(kWhite);
}

void VmCubeSelectorCtrl::buildServerTab() {
    ui::TabPage* page = tabCube->page(3);
    add(Frame3, {810, 555, 6225, 690}, page)->setCaption(QStringLiteral("List of available servers"));
    // Style 0 lets the user type a server that is not listed; the style 2 boxes accept only listed
    // entries.
    add(cmbServer, {495, 255, 5295, 315}, Frame3)->setStyle(0);
    add(Frame4, {810, 1335, 6240, 675}, page)->setCaption(QStringLiteral("List of providers"));
    add(cmbProvider, {495, 240, 5295, 315}, Frame4)->setStyle(2);
    add(butConnect, {3075, 2115, 1455, 375}, page)->setCaption(QStringLiteral("Connect"));
    add(Frame5, {810, 2595, 6255, 1395}, page)
        ->setCaption(QStringLiteral("List of available catalogs and cubes for selected server"));
    add(Label4, {510, 360, 900, 210}, Frame5)->setCaption(QStringLiteral("Catalogs"));
    add(cmbCatalog, {1470, 330, 4275, 315}, Frame5)->setStyle(2);
    // Connect enables this box, and choosing a catalog enables the cube box.
    cmbCatalog->setEnabled(false);
    add(Label5, {510, 885, 900, 330}, Frame5)->setCaption(QStringLiteral("Cubes"));
    add(cmbCube, {1470, 840, 4275, 315}, Frame5)->setStyle(2);
    cmbCube->setEnabled(false);
    butConnect->Click = [this] { butConnect_Click(); };
    // Connect relies on this handler to list the cubes: it selects catalog 0, and the resulting
    // event fills cmbCube.
    cmbCatalog->Click = [this] { cmbCatalog_Click(); };
    cmbCatalog->Change = [this] { cmbCatalog_Click(); };
    cmbCube->Click = [this] { cmbCube_Click(); };
    cmbCube->Change = [this] { cmbCube_Click(); };
}

}  // namespace vt::cubeselector
