// VmDimEditCtrl's shell: its child controls, pictures and popup menus, the layout with its two
// borders, the toolbar and the hierarchy box.

#include "controls/VtDimEdit/dim_edit_private.h"
#include "controls/VtDimEdit/vm_dim_edit_ctrl.h"

#include "model/dimension.h"
#include "model/hierarchy.h"
#include "ui/tool_pictures.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

namespace vt::dimedit {
namespace {

// layout() widens a narrower control to this, which still leaves the trees and the hierarchy box
// 2010 - 960 = 1050.
constexpr int kMinWidth = 2010;
constexpr int kMinHeight = 2000;

// A member at a depth: a dot indented by the depth, the depth written small.
QImage memberPicture(int depth) {
    QImage img = ui::blankPicture(16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The indent stops at 8 so that the dot, 7 wide, stays inside the 16-wide picture: depth 1
    // starts at 0, and depth 9 and deeper start at 8.
    const int indent = std::min(depth - 1, 8);
    p.setPen(Qt::NoPen);
    // The hue moves on by 37 per depth, so neighbouring depths differ clearly; the remainder keeps
    // it in the valid range, as depth 10 gives 370 and so hue 10.
    p.setBrush(QColor::fromHsv((depth * 37) % 360, 150, 200));
    p.drawEllipse(QRectF(indent, 6, 7, 7));
    ui::drawDepthNumber(p, depth, Qt::AlignRight, QColor(30, 30, 30));
    return img;
}

// The header picture: three stacked bars, a dimension's members.
QImage headerPicture() {
    QImage img = ui::blankPicture(32);
    QPainter p(&img);
    p.setPen(QPen(QColor(20, 60, 120), 1));
    const QColor fills[] = {QColor(90, 130, 210), QColor(130, 170, 230), QColor(170, 200, 240)};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(fills[i]);
        // Each bar starts 5 further right and is 5 narrower, so all three end at x = 27: 3 + 24, 8
        // + 19 and 13 + 14.
        p.drawRect(3 + i * 5, 3 + i * 9, 24 - i * 5, 7);
    }
    return img;
}

// Toolbar pictures 1 to 8 (1 up, 2 down, 3 delete, 5 zoom, 8 collective names), in colour or grey.
QImage toolPicture(int index, bool enabled) {
    switch (index) {
    case 1: return ui::toolPicture(ui::ToolPicture::Up, enabled);
    case 2: return ui::toolPicture(ui::ToolPicture::Down, enabled);
    case 3: return ui::toolPicture(ui::ToolPicture::Delete, enabled);
    case 5: return ui::toolPicture(ui::ToolPicture::Zoom, enabled);
    case 8:
        return ui::toolPicture(enabled, [](QPainter& p, const QColor&) {
            p.setBrush(Qt::NoBrush);
            for (int y = 3; y <= 12; y += 4) p.drawLine(3, y, 13, y);
        });
    // Numbers without a picture of their own still yield a blank one, so that 5 and 8 keep their
    // places in the image lists.
    default: return ui::blankPicture(16);
    }
}

}  // namespace

// Creates the child controls, then the menus, then connects the handlers. A container has to be
// added before the controls that name it, so the frame precedes the hierarchy box, both trees and
// the toolbar.
void VmDimEditCtrl::build() {
    // A size is supplied only if the control has none at all. The widths given below are those
    // that layout() computes for 4695: 4455 for the frame and 3735 for the trees.
    if (width() == 0 && height() == 0) move(left(), top(), 4695, 5685);

    add(tmrScroll);
    tmrScroll->setInterval(50);
    // The timer starts switched off, so tmrScroll_Timer does not run until something enables it.
    tmrScroll->setEnabled(false);
    add(dlgOpen);
    add(prg1, {120, 5280, 4455, 135});

    add(fraDimDisplay, {120, 960, 4455, 4695})->setCaption(QStringLiteral("Members"));
    add(cmbHierarchies, {600, 240, 3735, 315}, fraDimDisplay);
    cmbHierarchies->setStyle(2);
    // The store tree lies below the member tree: until TreeType is written the member tree shows.
    add(trvKMembers, {600, 600, 3735, 3975}, fraDimDisplay);
    add(trvMembers, {600, 600, 3735, 3975}, fraDimDisplay);
    add(Toolbar, {135, 225, 375, 1710}, fraDimDisplay);

    add(imgIcons);
    // The pictures are added in order of depth, so a picture's position in the list equals its
    // depth; there are pictures for depths 1 to 12.
    for (int depth = 1; depth <= 12; ++depth) imgIcons->add(memberPicture(depth));
    add(imgToolBarDisabled);
    add(imgToolBarEnabled);
    // Both lists are filled in step, because a button has one picture number that must find the
    // same symbol in colour and in grey.
    for (int i = 1; i <= 8; ++i) {
        imgToolBarEnabled->add(toolPicture(i, true));
        imgToolBarDisabled->add(toolPicture(i, false));
    }
    trvMembers->setImageList(imgIcons);
    trvKMembers->setImageList(imgIcons);
    Toolbar->setVertical(true);
    Toolbar->setImageList(imgToolBarEnabled);
    Toolbar->setDisabledImageList(imgToolBarDisabled);
    // The first argument is the key by which Toolbar_ButtonClick recognises the button, so the two
    // places must change together. The number is the picture's place in the image lists, not the
    // button's position: the fifth button uses picture 8.
    Toolbar->addButton(QStringLiteral("UP"), QString(), 1);
    Toolbar->addButton(QStringLiteral("DOWN"), QString(), 2);
    Toolbar->addButton(QStringLiteral("DELETE"), QString(), 3);
    Toolbar->addButton(QStringLiteral("ZOOM"), QString(), 5);
    Toolbar->addButton(QStringLiteral("LEVEL"), QString(), 8, QStringLiteral("Collective Names"));

    add(imgFormIcon, {195, 240, 480, 480});
    imgFormIcon->setPicture(headerPicture());
    add(stbInfo);
    stbInfo->setPanelCount(3);
    // The grey line lies 15 below the white one, and together they look like an engraved groove
    // between the header and the frame.
    add(Line2)->setPoints(120, 855, 4560, 855);
    Line2->setBorderColor(0x808080);
    add(Line1)->setPoints(120, 840, 4560, 840);
    Line1->setBorderColor(0xFFFFFF);
    add(lblDimName, {840, 240, 3735, 495});
    lblDimName->setFontSize(18);

    // The menus must exist before wireEvents(), which assigns a handler through each entry's
    // pointer.
    buildMenus();
    wireEvents();
}

// Builds four popups, each under a hidden top-level entry. A parent is added before its entries
// because it is passed as their container, and a null parent makes a top-level entry. Entries are
// visible and enabled unless stated otherwise.
void VmDimEditCtrl::buildMenus() {
    auto menu = [this](ui::Ctl<ui::Menu>& m, ui::Menu* under, const char* caption, bool visible = true, bool enabled = true) {
        add(m, {}, under);
        m->setCaption(QString::fromUtf8(caption));
        m->setVisible(visible);
        m->setEnabled(enabled);
    };
    constexpr bool hidden = false;
    constexpr bool disabled = false;
    menu(mnuMemberS, nullptr, "Member", hidden);
    menu(mnuAddMember, mnuMemberS, "Add...");
    menu(mnuDeleteMember, mnuMemberS, "Delete...");
    menu(mnuRenameMember, mnuMemberS, "Rename...");

    menu(mnuMemberSFree, nullptr, "MemberFree", hidden);
    menu(mnuAddMemberF, mnuMemberSFree, "Add...");
    // Delete and Rename start disabled in this popup, although the same commands start enabled in
    // the one above; they stay grey until code enables them.
    menu(mnuDeleteMemberF, mnuMemberSFree, "Delete...", true, disabled);
    menu(mnuRenameMemberF, mnuMemberSFree, "Rename...", true, disabled);
    // This entry and the rules below it each start both hidden and disabled, so offering a rule
    // takes both settings on the rule and on this parent.
    menu(mnuEditRule, mnuMemberSFree, "Calculation Rule", hidden, disabled);
    menu(mnuGrowth, mnuEditRule, "Growth", hidden, disabled);
    menu(mnuTimeSeries, mnuEditRule, "Time Series", hidden, disabled);
    menu(mnuRatio, mnuEditRule, "Ratio", hidden, disabled);
    menu(mnuDifference, mnuEditRule, "Difference", hidden, disabled);
    menu(mnuPercentOfDifference, mnuEditRule, "Percent of Difference", hidden, disabled);
    menu(mnuPercentMarkup, mnuEditRule, "Percent Markup", hidden, disabled);
    menu(mnuCustomFormula, mnuEditRule, "Custom Formula", hidden, disabled);
    menu(mnuBalance, mnuEditRule, "Balance", hidden, disabled);
    menu(mnuVariance, mnuEditRule, "Variance", hidden, disabled);
    menu(mnuMovement, mnuEditRule, "Movement", hidden, disabled);
    menu(mnuBlank3, mnuEditRule, "-");
    menu(mnuEditExistingRule, mnuEditRule, "Edit Existing Rule", hidden, disabled);
    menu(mnuBlank4, mnuEditRule, "-");
    menu(mnuRemove, mnuEditRule, "Remove", hidden, disabled);
    menu(mnuGenerateCalendar, mnuMemberSFree, "Generate Calendar");
    menu(mnuMemberDefineAttr, mnuMemberSFree, "Define Attributes", hidden, disabled);
    menu(mnuMCalculationRules, mnuMemberSFree, "Calculation Rules", true, disabled);
    menu(mnuBlank1, mnuMemberSFree, "-");
    menu(mnuClearAll, mnuMemberSFree, "Clear All Members");
    menu(mnuBlank2, mnuMemberSFree, "-");
    menu(mnuImportSpreadsheet, mnuMemberSFree, "Import from spreadsheet", true, disabled);
    menu(mnuImportSpreadsheetUnder, mnuMemberSFree, "Import from spreadsheet under");
    menu(mnuImport, mnuMemberSFree, "Import CSV", true, disabled);
    menu(mnuImportUnder, mnuMemberSFree, "Import CSV Under", true, disabled);

    // The Select and Deselect branches mirror each other; wireEvents() connects each pair to the
    // same command with opposite flags.
    menu(mnuSelection, nullptr, "SelectionMethod", hidden);
    menu(mnuSelectionSelect, mnuSelection, "Select");
    menu(mnuSelectionSelectChildren, mnuSelectionSelect, "Children");
    menu(mnuSelectionSelectSiblings, mnuSelectionSelect, "Siblings");
    menu(mnuSelectionSelectDescendants, mnuSelectionSelect, "Descendants");
    menu(mnuSelectionSelectAtThisLevel, mnuSelectionSelect, "All At This Level");
    menu(mnuSelectionDeselect, mnuSelection, "Deselect");
    menu(mnuSelectionDeselectChildren, mnuSelectionDeselect, "Children");
    menu(mnuSelectionDeselectSiblings, mnuSelectionDeselect, "Siblings");
    menu(mnuSelectionDeselectDescendants, mnuSelectionDeselect, "Descendants");
    menu(mnuSelectionDeselectAtThisLevel, mnuSelectionDeselect, "All At This Level");

    menu(mnuMeasuresSelection, nullptr, "Measures Selection", hidden);
    menu(mnuMeasuresSelectAll, mnuMeasuresSelection, "Select All");
    menu(mnuMeasuresSelectNone, mnuMeasuresSelection, "Select None");
}

// Connects each child control's events to this control's methods. Most handlers just forward; some
// menu entries raise an event instead and leave the work to the host.
void VmDimEditCtrl::wireEvents() {
    // Popups and their entries.
    mnuMemberS->Click = [this] { mnuMembers_Click(); };
    mnuMemberSFree->Click = [this] { mnuMembersFree_Click(); };
    // Both Add entries run the same method. The trap is placed here, around the call, so that a
    // failure is reported under the name of the entry that was clicked.
    mnuAddMember->Click = [this] { trap(ctrlSite(this), "Private Sub mnuAddMember_Click()", [&] { mnuAddMember_Click(); }); };
    mnuAddMemberF->Click = [this] { trap(ctrlSite(this), "Private Sub mnuAddMemberF_Click()", [&] { mnuAddMember_Click(); }); };
    mnuRenameMember->Click = [this] { mnuRenameMember_Click(); };
    mnuRenameMemberF->Click = [this] { mnuRenameMember_Click(); };
    mnuDeleteMember->Click = [this] { mnuDeleteMember_Click(); };
    mnuDeleteMemberF->Click = [this] { mnuDeleteMember_Click(); };
    mnuClearAll->Click = [this] { mnuClearAll_Click(); };
    // Pairs each rule entry with the number handed to calculationRule(), so a click on Growth
    // calls calculationRule(2) and one on Movement calls calculationRule(11).
    const std::pair<ui::Menu*, int16_t> rules[] = {{mnuGrowth, 2},   {mnuTimeSeries, 3}, {mnuRatio, 4},
                                                   {mnuDifference, 5}, {mnuPercentOfDifference, 6},
                                                   {mnuPercentMarkup, 7}, {mnuCustomFormula, 8},
                                                   {mnuBalance, 9},  {mnuVariance, 10}, {mnuMovement, 11}};
    // The page number is copied into the handler because the table is local and is gone by the
    // time of a click. The form page = page is needed since C++17 does not let a lambda capture a
    // structured binding by its plain name.
    for (const auto& [entry, page] : rules) entry->Click = [this, page = page] { calculationRule(page); };
    mnuEditExistingRule->Click = [this] { mnuEditExistingRule_Click(); };
    mnuMCalculationRules->Click = [this] {
        trap(ctrlSite(this), "Private Sub mnuMCalculationRules_Click()", [&] { emit calculationRules(); });
    };
    mnuGenerateCalendar->Click = [this] {
        trap(ctrlSite(this), "Private Sub mnuGenerateCalendar_Click()", [&] { emit generateCalendar(); });
    };
    mnuMemberDefineAttr->Click = [this] { mnuMemberDefineAttr_Click(); };
    // The flag is the only difference between the two CSV commands: true for the import under a
    // member, false for the plain one.
    mnuImport->Click = [this] { importCSV(false); };
    mnuImportUnder->Click = [this] { importCSV(true); };
    // Without a dimension the event carries Variant::nothing() instead of a Variant made from a
    // null reference, so a handler has to expect that case.
    mnuImportSpreadsheet->Click = [this] {
        trap(ctrlSite(this), "Private Sub mnuImportSpreadsheet_Click()",
             [&] { emit dimImportedFromSheet(theDimension ? Variant(theDimension) : Variant::nothing()); });
    };
    mnuImportSpreadsheetUnder->Click = [this] { mnuImportSpreadsheetUnder_Click(); };

    // The second argument is true to select and false to deselect. The third is true only for the
    // two entries of the measures popup, which act on all members.
    mnuSelectionSelectChildren->Click = [this] { selectionCommand(SelectWhat::Children, true, false); };
    mnuSelectionDeselectChildren->Click = [this] { selectionCommand(SelectWhat::Children, false, false); };
    mnuSelectionSelectSiblings->Click = [this] { selectionCommand(SelectWhat::Siblings, true, false); };
    mnuSelectionDeselectSiblings->Click = [this] { selectionCommand(SelectWhat::Siblings, false, false); };
    mnuSelectionSelectDescendants->Click = [this] { selectionCommand(SelectWhat::Descendants, true, false); };
    mnuSelectionDeselectDescendants->Click = [this] { selectionCommand(SelectWhat::Descendants, false, false); };
    mnuSelectionSelectAtThisLevel->Click = [this] { selectionCommand(SelectWhat::AtThisLevel, true, false); };
    mnuSelectionDeselectAtThisLevel->Click = [this] { selectionCommand(SelectWhat::AtThisLevel, false, false); };
    mnuMeasuresSelectAll->Click = [this] { selectionCommand(SelectWhat::All, true, true); };
    mnuMeasuresSelectNone->Click = [this] { selectionCommand(SelectWhat::All, false, true); };

    // Toolbar, hierarchy box, timer.
    Toolbar->ButtonClick = [this](ui::ToolButton* b) { Toolbar_ButtonClick(b); };
    cmbHierarchies->Click = [this] { cmbHierarchies_Click(); };
    tmrScroll->Timer = [this] { tmrScroll_Timer(); };

    // The member tree.
    trvMembers->Click = [this] { trvMembers_Click(); };
    trvMembers->Expand = [this](ui::Node* n) { trvMembers_Expand(n); };
    trvMembers->Collapse = [this](ui::Node* n) { trvMembers_Collapse(n); };
    trvMembers->NodeCheck = [this](ui::Node* n) { trvMembers_NodeCheck(n); };
    trvMembers->MouseDown = [this](int16_t b, int16_t s, float x, float y) { trvMembers_MouseDown(b, s, x, y); };
    trvMembers->MouseMove = [this](int16_t b, int16_t s, float x, float y) { trvMembers_MouseMove(b, s, x, y); };
    trvMembers->MouseUp = [this](int16_t b, int16_t s, float x, float y) { trvMembers_MouseUp(b, s, x, y); };
    trvMembers->DragOver = [this](ui::Control* src, float x, float y, int16_t st) { trvMembers_DragOver(src, x, y, st); };
    trvMembers->DragDrop = [this](ui::Control* src, float x, float y) { trvMembers_DragDrop(src, x, y); };
    trvMembers->OLEStartDrag = [this](Variant& d, int32_t& e) { trvMembers_OLEStartDrag(d, e); };

    // The store tree.
    trvKMembers->Expand = [this](ui::Node* n) { trvKMembers_Expand(n); };
    // The store tree has handlers for expanding, ticking and pressing the mouse only. Clicking,
    // collapsing and dragging are connected for the member tree alone.
    trvKMembers->NodeCheck = [this](ui::Node* n) { trvKMembers_NodeCheck(n); };
    trvKMembers->MouseDown = [this](int16_t b, int16_t s, float x, float y) { trvKMembers_MouseDown(b, s, x, y); };
}

// ----- layout and borders -----

void VmDimEditCtrl::UserControl_Resize() { layout(); }

// Places everything from the current size and the two border flags. It runs on each resize and
// after either border is switched, so a new child control that depends on the size belongs here
// too.
void VmDimEditCtrl::layout() {
    trap(ctrlSite(this), "Private Sub UserControl_Resize()", [&] {
        // The minimum is applied before W and H are read, so that all positions below follow from
        // the corrected size.
        if (width() < kMinWidth) setWidth(kMinWidth);
        if (height() < kMinHeight) setHeight(kMinHeight);
        const int W = width();
        const int H = height();
        // The trees start at 600 inside the frame, so this width ends them at W - 360, which is
        // 120 short of the frame's right edge at W - 240.
        trvMembers->setWidth(W - 960);
        trvKMembers->setWidth(W - 960);
        cmbHierarchies->setWidth(W - 960);
        Line1->setX2(W - 135);
        Line2->setX2(W - 135);
        fraDimDisplay->setWidth(W - 240);
        // The name ends where the frame below it ends.
        lblDimName->setWidth(W - 960);
        prg1->setWidth(W - 240);
        // Hiding the top border moves the frame up by 840 and makes it 840 taller, so its lower
        // edge stays put. At height 5685 with both borders it starts at 960, is 5685 - 840 - 705 =
        // 4140 high and ends at 5100.
        const int frameTop = topBorderShown ? 960 : 120;
        const int frameHeight = H - (topBorderShown ? 840 : 0) - (bottomBorderShown ? 705 : 465);
        // Hiding the bottom border moves this down by 240, as it does the frame's lower edge, so
        // the gap of 105 remains: 5100 to 5205 with the border, 5340 to 5445 without. Change these
        // offsets together with those in frameHeight.
        const int progressTop = H - (bottomBorderShown ? 480 : 240);
        fraDimDisplay->setTop(frameTop);
        fraDimDisplay->setHeight(frameHeight);
        prg1->setTop(progressTop);
        // The 720 is the trees' top of 600 plus 120 left free below them: in a frame 4140 high
        // they get 3420 and end at 4020.
        trvMembers->setHeight(frameHeight - 720);
        trvKMembers->setHeight(frameHeight - 720);
        // Docking comes first because the panel widths are taken from the bar's width afterwards.
        stbInfo->dock();
        const int panels = stbInfo->panelCount();
        // Panels are numbered from 1 and share the width equally: three in 4695 get 1565 each.
        // With no panels the loop does not run, so nothing is divided by zero.
        for (int i = 1; i <= panels; ++i) stbInfo->setPanelWidth(i, stbInfo->width() / panels);
    });
}

void VmDimEditCtrl::setShowTopBorder(bool v) {
    trap(ctrlSite(this), "Public Property Let showTopBorder(ByVal aValue As Boolean)", [&] {
        imgFormIcon->setVisible(v);
        lblDimName->setVisible(v);
        Line1->setVisible(v);
        Line2->setVisible(v);
        // The flag must be set before layout(), which reads it to place the frame; in the other
        // order the old arrangement would remain until the next resize.
        topBorderShown = v;
        layout();
    });
}

void VmDimEditCtrl::setShowBottomBorder(bool v) {
    trap(ctrlSite(this), "Public Property Let showBottomBorder(ByVal aValue As Boolean)", [&] {
        stbInfo->setVisible(v);
        // As with the top border, layout() depends on the new value, here for both the frame's
        // height and the progress bar's position.
        bottomBorderShown = v;
        layout();
    });
}

// ----- toolbar and hierarchy box -----

void VmDimEditCtrl::Toolbar_ButtonClick(ui::ToolButton* Button) {
    trap(ctrlSite(this), "Private Sub Toolbar_ButtonClick(ByVal Button As MSComctlLib.Button)", [&] {
        // The keys are those given in build(). Moving and deleting are done by this control, while
        // ZOOM and LEVEL are only passed to the host as events; an unknown key does nothing.
        const QString key = Button->key();
        if (key == QLatin1String("UP"))
            moveUp();
        else if (key == QLatin1String("DOWN"))
            moveDown();
        else if (key == QLatin1String("DELETE"))
            deleteMem();
        else if (key == QLatin1String("ZOOM"))
            emit zoomClicked();
        else if (key == QLatin1String("LEVEL"))
            emit levelClicked();
    });
}

void VmDimEditCtrl::cmbHierarchies_Click() {
    trap(ctrlSite(this), "Private Sub cmbHierarchies_Click()", [&] {
        // With the store tree, choosing a hierarchy only redraws; hierarchySelected is raised for
        // the member tree alone.
        if (treeType != TREE_VANTREL) {
            drawKTree();
            return;
        }
        drawTree(QString());
        // Read and announced after the drawing, so a host that handles the event finds the new
        // tree in place. If no hierarchy is shown, the event carries Variant::nothing().
        const HierarchyRef h = shownHierarchy();
        emit hierarchySelected(h ? Variant(h) : Variant::nothing());
    });
}

}  // namespace vt::dimedit
