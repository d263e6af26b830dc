// VmCubeEditCtrl's shell: its child controls and their layout, the borders and zoom, the toolbar,
// a press on the tree with its popup menus, and hot-tip mode.

#include "controls/VtCubeEdit/cube_edit_private.h"
#include "controls/VtCubeEdit/vm_cube_edit_ctrl.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "ui/windows.h"
#include "ui/cube_picture.h"
#include "ui/tool_pictures.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

namespace vt::cubeedit {
namespace {

// The smallest size in twips that layout accepts; at this width the tree still gets 2685 - 960 =
// 1725.
constexpr int kMinWidth = 2685;
constexpr int kMinHeight = 3255;

// ----- pictures -----

// A cube seen from a corner.
QImage cubePicture(int size) {
    // Drawn on a grid of 16 units and scaled to the size asked for: the 32 pixel header picture
    // has a factor of 2, which doubles the pen width along with the shape.
    QImage img = ui::blankPicture(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size / 16.0;
    p.scale(s, s);
    p.setPen(QPen(QColor(40, 40, 120), 1));
    ui::drawCubeFaces(p);
    return img;
}

// An axis with ticks: a dimension.
QImage dimensionPicture() {
    QImage img = ui::blankPicture(16);
    QPainter p(&img);
    p.setPen(QPen(QColor(0, 110, 60), 2));
    p.drawLine(2, 13, 14, 13);
    p.drawLine(2, 13, 2, 2);
    p.setPen(QPen(QColor(0, 110, 60), 1));
    // Four ticks, at x = 5, 8, 11 and 14, standing on the horizontal axis.
    for (int x = 5; x <= 14; x += 3) p.drawLine(x, 11, x, 13);
    return img;
}

// Three boxes joined as a small tree: a hierarchy.
QImage hierarchyPicture() {
    QImage img = ui::blankPicture(16);
    QPainter p(&img);
    p.setPen(QPen(QColor(90, 60, 20), 1));
    p.drawLine(7, 5, 7, 8);
    p.drawLine(3, 8, 12, 8);
    p.drawLine(3, 8, 3, 10);
    p.drawLine(12, 8, 12, 10);
    p.setBrush(QColor(230, 180, 80));
    p.drawRect(5, 1, 5, 4);
    p.drawRect(1, 10, 5, 4);
    p.drawRect(10, 10, 5, 4);
    return img;
}

// A bar indented by the level's depth, with the depth written small.
QImage levelImage(int depth) {
    QImage img = ui::blankPicture(16);
    QPainter p(&img);
    // The indent grows by one pixel a level and stops at 6, so that a bar remains visible: depth 1
    // gives a bar 15 wide, depth 7 and deeper one 9 wide. From there on only the number tells the
    // depths apart.
    const int indent = std::min(depth - 1, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 120, 200));
    p.drawRect(indent, 6, 16 - indent - 1, 4);
    ui::drawDepthNumber(p, depth, Qt::AlignLeft, QColor(20, 20, 20));
    return img;
}

// The toolbar's pictures, drawn in colour or in grey.
QImage toolPicture(const QString& key, bool enabled) {
    // A key without a branch of its own ends at the zoom picture, so a new toolbar key needs a
    // branch here as well as its entry in kButtonKeys.
    if (key == QLatin1String("UP")) return ui::toolPicture(ui::ToolPicture::Up, enabled);
    if (key == QLatin1String("DOWN")) return ui::toolPicture(ui::ToolPicture::Down, enabled);
    if (key == QLatin1String("DELETE")) return ui::toolPicture(ui::ToolPicture::Delete, enabled);
    if (key == QLatin1String("PROPERTIES"))
        return ui::toolPicture(enabled, [](QPainter& p, const QColor&) {
            p.setBrush(Qt::NoBrush);
            p.drawRect(3, 2, 10, 12);
            p.drawLine(5, 6, 11, 6);
            p.drawLine(5, 10, 11, 10);
        });
    if (key == QLatin1String("ACTIONS"))
        return ui::toolPicture(enabled, [](QPainter& p, const QColor&) {
            p.drawPolygon(QPolygonF({{9, 1}, {3, 9}, {8, 9}, {6, 15}, {13, 6}, {8, 6}}));
        });
    return ui::toolPicture(ui::ToolPicture::Zoom, enabled);
}

// The order is binding: it sets the place of each button and the position of its picture in both
// image lists, from UP at 1 to ZOOM at 6.
const char* const kButtonKeys[] = {"UP", "DOWN", "DELETE", "PROPERTIES", "ACTIONS", "ZOOM"};

}  // namespace

void VmCubeEditCtrl::build() {
    // The design size, unless the host gave one.
    if (width() == 0 && height() == 0) move(left(), top(), 3735, 5970);

    // Pictures: 1 the cube, 2 a dimension, 3 a hierarchy, 4 to 15 a level by depth, 16 unused.
    add(imgIcons);
    imgIcons->add(cubePicture(16));
    imgIcons->add(dimensionPicture());
    imgIcons->add(hierarchyPicture());
    // A level of depth d gets picture d + 3, so depth 1 is 4 and depth 12 is 15. Adding a picture
    // ahead of these would shift them all.
    for (int depth = 1; depth <= 12; ++depth) imgIcons->add(levelImage(depth));
    imgIcons->add(cubePicture(16));
    add(imgToolBarEnabled);
    add(imgToolBarDisabled);
    for (const char* key : kButtonKeys) {
        imgToolBarEnabled->add(toolPicture(QLatin1String(key), true));
        imgToolBarDisabled->add(toolPicture(QLatin1String(key), false));
    }

    // Header.
    add(imgFormIcon, {180, 180, 480, 480});
    imgFormIcon->setPicture(cubePicture(32));
    add(lblCubeName, {840, 240, 2775, 495});
    lblCubeName->setFontSize(18);
    // A white line with a grey one 15 twips below it, one pixel at 96 dpi, reads as a single
    // engraved rule under the header.
    add(Line1)->setPoints(120, 840, 3600, 840);
    Line1->setBorderColor(0xFFFFFF);
    add(Line2)->setPoints(120, 855, 3600, 855);
    Line2->setBorderColor(0x808080);

    // Body: the toolbar strip left of the tree, inside the frame. The strip is as tall as its six
    // buttons, so that every button can be reached.
    add(fraCubeDisplay, {105, 945, 3495, 4935})->setCaption(QStringLiteral("Cube"));
    add(Toolbar, {120, 240, 375, 2160}, fraCubeDisplay);
    Toolbar->setVertical(true);
    Toolbar->setImageList(imgToolBarEnabled);
    Toolbar->setDisabledImageList(imgToolBarDisabled);
    int image = 1;
    // One number serves both image lists, since the loop above filled them in the same key order.
    for (const char* key : kButtonKeys) Toolbar->addButton(QLatin1String(key), QString(), image++);
    add(trvCube, {600, 240, 2775, 4575}, fraCubeDisplay);
    trvCube->setImageList(imgIcons);
    trvCube->setHideSelection(false);

    // Bottom: the status bar with three panels that never receive text.
    add(stbInfo);
    stbInfo->setPanelCount(3);
    // Header and status bar show once a host asks for them: until then the frame takes their room.
    imgFormIcon->setVisible(false);
    lblCubeName->setVisible(false);
    Line1->setVisible(false);
    Line2->setVisible(false);
    stbInfo->setVisible(false);

    // Popup menus, hidden as a menu bar.
    auto menu = [this](ui::Ctl<ui::Menu>& m, ui::Menu* under, const char* caption, bool visible = true, bool enabled = true) {
        add(m, {}, under);
        m->setCaption(QString::fromUtf8(caption));
        m->setVisible(visible);
        m->setEnabled(enabled);
    };
    // A menu must be added before the items under it, because each item is given its parent when
    // it is added.
    menu(mnuCube, nullptr, "Cube", false);
    menu(mnuCubeRenameCube, mnuCube, "Rename Cube");
    menu(mnuCubeAddDimension, mnuCube, "Add Dimension");
    menu(mnuCCalculationRules, mnuCube, "Calculation Rules");
    menu(mnuDimension, nullptr, "Dimension", false);
    menu(mnuDimensionRenameDimension, mnuDimension, "Rename Dimension");
    menu(mnuDimensionDeleteDimension, mnuDimension, "Delete Dimension");
    menu(mnuDimensionAddHierarchy, mnuDimension, "Add Hierarchy");
    menu(mnuDimensionDefineAttr, mnuDimension, "Define Attributes", false, false);
    menu(mnuDimensionCalendar, mnuDimension, "Generate Calendar");
    menu(mnuDCalculationRules, mnuDimension, "Calculation Rules");
    menu(mnuHierarchy, nullptr, "Hierarchy", false);
    menu(mnuHierarchyRenameHierarchy, mnuHierarchy, "Rename Hierarchy");
    menu(mnuHierarchyDeleteHierarchy, mnuHierarchy, "Delete Hierarchy");
    menu(mnuHierarchyAddLevel, mnuHierarchy, "Add Level");
    menu(mnuHierarchyDefineAttr, mnuHierarchy, "Define Attributes", false, false);
    menu(mnuHCalculationRules, mnuHierarchy, "Calculation Rules");
    menu(mnuLevel, nullptr, "Summary Level", false);
    menu(mnuLevelRenameLevel, mnuLevel, "Rename Summary Level");
    menu(mnuLevelDeleteLevel, mnuLevel, "Delete Summary Level");
    menu(mnuLevelDefineAttr, mnuLevel, "Define Attributes", false, false);
    menu(mnuLevelDefinedProperties, mnuLevel, "Define Properties");
    menu(mnuLCalculationRules, mnuLevel, "Calculation Rules");

    mnuCube->Click = [this] { mnuCube_Click(); };
    mnuCubeRenameCube->Click = [this] { mnuCubeRenameCube_Click(); };
    mnuCubeAddDimension->Click = [this] { mnuCubeAddDimension_Click(); };
    mnuCCalculationRules->Click = [this] { mnuCCalculationRules_Click(); };
    mnuDimension->Click = [this] { mnuDimension_Click(); };
    mnuDimensionRenameDimension->Click = [this] { mnuDimensionRenameDimension_Click(); };
    mnuDimensionDeleteDimension->Click = [this] { mnuDimensionDeleteDimension_Click(); };
    mnuDimensionCalendar->Click = [this] { mnuDimensionCalendar_Click(); };
    mnuDCalculationRules->Click = [this] { mnuDCalculationRules_Click(); };
    mnuHierarchy->Click = [this] { mnuHierarchy_Click(); };
    mnuHierarchyRenameHierarchy->Click = [this] { mnuHierarchyRenameHierarchy_Click(); };
    mnuHierarchyAddLevel->Click = [this] { mnuHierarchyAddLevel_Click(); };
    mnuHCalculationRules->Click = [this] { mnuHCalculationRules_Click(); };
    mnuLevel->Click = [this] { mnuLevel_Click(); };
    mnuLevelRenameLevel->Click = [this] { mnuLevelRenameLevel_Click(); };
    mnuLevelDeleteLevel->Click = [this] { mnuLevelDeleteLevel_Click(); };
    mnuLevelDefinedProperties->Click = [this] { mnuLevelDefinedProperties_Click(); };
    mnuLCalculationRules->Click = [this] { mnuLCalculationRules_Click(); };

    // A click on a button can arrive here and then in ButtonClick. The mark records that help was
    // already asked for, so that one click in hot-tip mode does not ask twice.
    Toolbar->Click = [this] {
        Toolbar_Click();
        toolbarHelpRaised_ = Toolbar->mousePointer() == kHotTipPointer;
    };
    Toolbar->ButtonClick = [this](ui::ToolButton* b) { Toolbar_ButtonClick(b); };
    trvCube->MouseDown = [this](int16_t b, int16_t s, float x, float y) { trvCube_MouseDown(b, s, x, y); };
    // The tree's own click after a press: the press has asked for help already.
    trvCube->Click = [this] {
        // The mark is used up by one click; a later click without a press before it asks for help
        // again.
        if (treeHelpRaised_) {
            treeHelpRaised_ = false;
            return;
        }
        trvCube_Click();
    };
}

// ----- layout and borders -----

void VmCubeEditCtrl::UserControl_Resize() { layout(); }

// Places everything from the current size and the two border flags. It runs on a resize and also
// from the border properties, which change the room left for the frame.
void VmCubeEditCtrl::layout() {
    trap(ctrlSite(this), "Private Sub UserControl_Resize()", [&] {
        // The status bar is docked along the whole bottom edge.
        stbInfo->dock();
        const int panels = stbInfo->panelCount();
        for (int i = 1; i <= panels; ++i) stbInfo->setPanelWidth(i, width() / panels);
        // A control that is too small is enlarged first, and W and H are read only afterwards, so
        // the widths and heights below never come from a size under the minimum.
        if (width() < kMinWidth) setWidth(kMinWidth);
        if (height() < kMinHeight) setHeight(kMinHeight);
        const int W = width();
        const int H = height();
        fraCubeDisplay->setWidth(W - 240);
        // The tree starts 600 inside the frame, which is W - 240 wide, so a width of W - 960
        // leaves 120 free at its right.
        trvCube->setWidth(W - 960);
        Line1->setX2(W - 135);
        Line2->setX2(W - 135);
        // The header moves the frame down by 840 and takes the same 840 from its height, so the
        // bottom edge stays put. At the design height of 5970 with both borders, the frame starts
        // at 960, is 4650 high and ends at 5610, leaving 360 for the status bar. With neither it
        // runs from 120 to 5850.
        const int frameTop = showTopBorder_ ? 960 : 120;
        const int frameHeight = H - (showTopBorder_ ? 840 : 0) - (showBottomBorder_ ? 480 : 240);
        fraCubeDisplay->setTop(frameTop);
        fraCubeDisplay->setHeight(frameHeight);
        trvCube->setHeight(frameHeight - 330);
        Toolbar->setTop(400);
        Toolbar->button(QStringLiteral("PROPERTIES"))->setVisible(false);
    });
}

void VmCubeEditCtrl::setShowBottomBorder(bool show) {
    trap(ctrlSite(this), "Public Property Let showBottomBorder(ByVal aValue As Boolean)", [&] {
        // The flag has to be set before layout is called, because layout reads it to size the
        // frame; showing the bar alone would leave the frame lying over it.
        stbInfo->setVisible(show);
        showBottomBorder_ = show;
        layout();
    });
}

void VmCubeEditCtrl::setShowTopBorder(bool show) {
    trap(ctrlSite(this), "Public Property Let showTopBorder(ByVal aValue As Boolean)", [&] {
        // The header consists of four separate controls, which are shown and hidden together; the
        // flag then tells layout whether to keep room for them.
        imgFormIcon->setVisible(show);
        lblCubeName->setVisible(show);
        Line1->setVisible(show);
        Line2->setVisible(show);
        showTopBorder_ = show;
        layout();
    });
}

void VmCubeEditCtrl::setEnableZoom(bool enable) {
    trap(ctrlSite(this), "Public Property Let enableZoom(ByVal aValue As Boolean)", [&] {
        enableZoom_ = enable;
        Toolbar->button(QStringLiteral("ZOOM"))->setEnabled(enable);
    });
}

// ----- hot-tip mode -----

void VmCubeEditCtrl::hotTipSet() {
    trap(ctrlSite(this), "Public Sub hotTipSet()", [&] {
        // The mouse pointer is itself the record of hot-tip mode: the click handlers compare it
        // with kHotTipPointer. Giving either control another pointer during the mode would end the
        // mode for that control.
        trvCube->setMousePointer(kHotTipPointer);
        Toolbar->setMousePointer(kHotTipPointer);
    });
}

void VmCubeEditCtrl::hotTipEnd() {
    trap(ctrlSite(this), "Public Sub hotTipEnd()", [&] {
        trvCube->setMousePointer(0);
        Toolbar->setMousePointer(0);
    });
}

void VmCubeEditCtrl::trvCube_Click() {
    trap(ctrlSite(this), "Public Sub trvCube_Click()", [&] {
        if (trvCube->mousePointer() == kHotTipPointer) emit lookForHelp(kTreeHelp);
    });
}

void VmCubeEditCtrl::Toolbar_Click() {
    trap(ctrlSite(this), "Private Sub Toolbar_Click()", [&] {
        if (Toolbar->mousePointer() == kHotTipPointer) emit lookForHelp(kToolbarHelp);
    });
}

// ----- toolbar -----

void VmCubeEditCtrl::Toolbar_ButtonClick(ui::ToolButton* Button) {
    trap(ctrlSite(this), "Private Sub Toolbar_ButtonClick(ByVal Button As MSComctlLib.Button)", [&] {
        // Asks for help here only when the toolbar's own Click has not already done so for this
        // click. The mark is then cleared for the next one.
        if (Toolbar->mousePointer() == kHotTipPointer && !toolbarHelpRaised_) Toolbar_Click();
        toolbarHelpRaised_ = false;
        ui::Node* node = trvCube->selectedItem();
        const QString key = Button->key();
        // Zoom concerns the whole control, so it is handled before the test for a selected node.
        if (key == QLatin1String("ZOOM")) {
            emit zoomClicked();
            return;
        }
        if (key != QLatin1String("DELETE") || !node) return;
        const Found f = objectsOf(node);
        // The caption is copied while the node still exists: the deletion events need it after the
        // object has left the model.
        const QString text = node->text();
        switch (f.kind) {
        // A dimension goes through the menu command, which brings its own confirmation, the check
        // for the last time dimension and the refresh event. Asking here too would prompt the user
        // twice.
        case NODE_DIMENSION: mnuDimensionDeleteDimension_Click(); break;
        case NODE_HIERARCHY:
            if (ui::MsgBox(QStringLiteral("Really delete ") + text, kConfirmStyle, QStringLiteral("Delete Hierarchy")) != ui::vbYes)
                return;
            if (!f.hier) return;
            // The event is raised after the model has lost the hierarchy and before the tree is
            // redrawn, so a handler should rely on the model and not on the nodes. Levels follow
            // the same order.
            f.dim->deleteHierarchy(f.hier);
            emit hierarchyDeleted(text, Variant(f.dim));
            drawCube(QString());
            break;
        case NODE_LEVEL:
            if (ui::MsgBox(QStringLiteral("Really delete ") + text, kConfirmStyle, QStringLiteral("Delete Level")) != ui::vbYes)
                return;
            if (!f.lev) return;
            f.hier->deleteLevel(f.lev);
            emit levelDeleted(text, Variant(f.dim));
            drawCube(QString());
            break;
        default: break;
        }
    });
}

// ----- a press on the tree -----

void VmCubeEditCtrl::trvCube_MouseDown(int16_t Button, int16_t Shift, float x, float y) {
    trap(ctrlSite(this), "Private Sub trvCube_MouseDown(Button As Integer, Shift As Integer, x As Single, y As Single)", [&] {
        // Each press starts without the mark, so one left by an earlier press whose click never
        // came cannot swallow this press's click.
        treeHelpRaised_ = false;
        if (trvCube->mousePointer() == kHotTipPointer) {
            trvCube_Click();
            treeHelpRaised_ = true;
        }
        ui::Node* node = trvCube->hitTest(x, y);
        // A press beside the nodes clears the selection and the highlight and adjusts the buttons;
        // no selection event goes to the host.
        if (!node) {
            trvCube->setDropHighlight(nullptr);
            trvCube->setSelectedItem(nullptr);
            updateButtons();
            return;
        }
        // The node has to be selected before a popup opens, because the menu commands find their
        // target through the tree's selection.
        node->setSelected(true);
        trvCube->setDropHighlight(node);
        const Found f = objectsOf(node);

        if (Button == ui::vbRightButton) {
            const QPoint at = ui::GetCursorPos();
            // There are 15 twips to a pixel at 96 dpi. The result is clamped to what 16 bits hold:
            // 1000 pixels give 15000, but 2560 would give 38400 and become 32767 instead of
            // wrapping to a negative position.
            auto twips16 = [](int pixels) {
                return static_cast<int16_t>(std::clamp(pixels * 15, -32768, 32767));
            };
            // Stored before the menu opens, since a command chosen from it may show the add
            // dialog, which takes its position from here.
            rightClick().x = twips16(at.x());
            rightClick().y = twips16(at.y());
            switch (f.kind) {
            case NODE_CUBE: form()->popupMenu(mnuCube); break;
            case NODE_DIMENSION: form()->popupMenu(mnuDimension); break;
            case NODE_HIERARCHY: form()->popupMenu(mnuHierarchy); break;
            case NODE_LEVEL:
                // Set at this point because it depends on the dimension of the level pressed:
                // levels of a measures dimension have no properties to define.
                mnuLevelDefinedProperties->setEnabled(f.dim && f.dim->dimensionType() != DIMENSION_TYPE_MEASURES);
                form()->popupMenu(mnuLevel);
                break;
            case NODE_NONE: break;
            }
        }

        // The host hears of the selection after any command of the popup has run; an item that
        // command deleted is not announced.
        switch (f.kind) {
        case NODE_DIMENSION:
            // The lookup uses the dimension's present name, so one just renamed from the popup is
            // still found and announced, while a deleted one is not.
            if (f.dim && cube_ && cube_->dimensionByName(f.dim->name())) emit dimensionClicked(Variant(f.dim));
            break;
        case NODE_HIERARCHY:
            if (f.hier) emit hierarchyClicked(Variant(f.hier));
            break;
        case NODE_LEVEL:
            // The level found by name must be this very object; another level that now bears the
            // same name does not count.
            if (f.lev && f.hier && f.hier->levelByName(f.lev->name()) == f.lev) emit levelClicked(Variant(f.lev));
            break;
        default: break;
        }
        // Comes last because a popup command may have redrawn the tree or changed the selection
        // since the press.
        updateButtons();
    });
}

}  // namespace vt::cubeedit
