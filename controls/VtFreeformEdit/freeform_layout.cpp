// The surface of VmFreeformEditCtrl: the editor page with its six tabs, the build page, the
// calculation menu, and the editors hosted by their ProgIDs.

#include "controls/VtCalculations/calculations.h"
#include "controls/VtFreeformEdit/freeform_private.h"
#include "controls/VtFreeformEdit/vm_freeform_edit_ctrl.h"
#include "runtime/error.h"
#include "ui/factory.h"
#include "ui/cube_picture.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>

namespace vt::freeform {
namespace {

// Builds the whole surface of the control in code: build() lays out the editor page in mainFrame
// and the build page in finalFrame, two frames over the same rectangle, and wires each button,
// tree and menu to its handler. The tab pages are filled first and the separate editors are placed
// on them last, through hostByProgId, which leaves a null pointer for a library that is not
// installed. Controls that exist once per kind of element, such as cmbHidden, are arrays whose
// index tells the kind. Positions are fixed numbers, so a moved control has to be checked against
// its neighbours by hand.
constexpr int kWidth = 8280;
constexpr int kHeight = 5760;
// The upper controls of the tab pages are placed relative to this, but the buttons at the bottom
// stand at a fixed 5280. The tree trvCube runs from 660 to 5160, which leaves 120 above its
// button, so raising this value by more than that makes them overlap.
constexpr int kTabTop = 360;

// The loop in buildGeneralTab runs over exactly five rows, so a row added or removed here needs
// the same change there.
const char* const kGuidelines[] = {
    "Click on the 'Cube Definition' tab and right click in left window to define dimensions, hierarchies and levels.",
    "Select a dimension, right click in the right hand window and define dimension members. Drag and drop to organize "
    "members hierarchically.",
    "Right click in dimension, hierarchy or level and define relevant properties and attributes.",
    "Right click on dimensions name and select option to define and maintain calculation rules.",
    "Once your cube definition is complete, click on the 'Next' button and create your cube",
};

// The build page's toolbar pictures, 16 pixels square: a disk, scissors, two sheets, a clipboard,
// a printer, a cube and a server.
QImage toolbarPicture(const QString& key) {
    QImage img(16, 16, QImage::Format_ARGB32);
    // A new QImage of a given size holds undefined pixels, so it must be cleared before painting;
    // transparent lets the button show through around the drawing.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(30, 30, 60);
    p.setPen(QPen(ink, 1));
    if (key == QLatin1String("SAVE")) {
        p.setBrush(QColor(40, 80, 170));
        // The half coordinates keep the outline sharp: a pen one pixel wide centred on 1.5 fills
        // the pixel from 1 to 2 exactly, where a whole coordinate would spread it, antialiased,
        // over two.
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(QColor(235, 235, 235));
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(3.5, 9.5, 9, 5));
    } else if (key == QLatin1String("CUT")) {
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(4, 1), QPointF(10, 10));
        p.drawLine(QPointF(12, 1), QPointF(6, 10));
        // The red pen for the handles need not be put back, as the painter lives for one picture
        // only.
        p.setPen(QPen(QColor(170, 30, 30), 1.5));
        p.drawEllipse(QRectF(2, 10, 4, 4));
        p.drawEllipse(QRectF(10, 10, 4, 4));
    } else if (key == QLatin1String("COPY")) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, 8, 10));
        p.drawRect(QRectF(6.5, 4.5, 8, 10));
        p.drawLine(QPointF(8.5, 8), QPointF(12.5, 8));
        p.drawLine(QPointF(8.5, 11), QPointF(12.5, 11));
    } else if (key == QLatin1String("PASTE")) {
        p.setBrush(QColor(190, 140, 70));
        p.drawRect(QRectF(1.5, 2.5, 11, 12));
        p.setBrush(QColor(160, 160, 160));
        p.drawRect(QRectF(4.5, 1.5, 5, 3));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6.5, 6.5, 8, 8));
    } else if (key == QLatin1String("PRINT")) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(150, 150, 160));
        p.drawRect(QRectF(1.5, 6.5, 13, 6));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10.5, 7, 4));
    } else if (key == QLatin1String("CUBE")) {
        ui::drawCubeFaces(p);
    } else {  // SERV
        // Any key not matched above also ends here, so a new button needs its own branch before
        // this one or it shows the server.
        p.setBrush(QColor(170, 170, 180));
        p.drawRect(QRectF(3.5, 1.5, 9, 13));
        p.setPen(QPen(ink, 1));
        for (double y : {4.5, 7.5, 10.5}) p.drawLine(QPointF(5, y), QPointF(11, y));
        // The light is only 2 pixels wide, so an outline in ink would cover much of its green.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 180, 60));
        p.drawEllipse(QRectF(9.5, 11.5, 2, 2));
    }
    return img;
}

// Gives all the Yes/No boxes the same rows in the same order, Yes first, so a row position means
// the same in each of them.
void yesNo(ui::ComboBox* c) {
    c->setStyle(2);
    c->addItem(QStringLiteral("Yes"));
    c->addItem(QStringLiteral("No"));
}

// Shared by the dimension and the level lists, so both offer the same four rows in the same order;
// a change here alters both.
void options(ui::ListBox* l) {
    l->setMultiSelect(1);
    for (const char* row : {"Allow Siblings With Same Name", "Not related to Fact Table", "Unique Key", "Unique Name"})
        l->addItem(QLatin1String(row));
}

}  // namespace

// Creates a control by its ProgID inside the given container. The caller must test the result,
// since null is a normal answer here; a QPointer also turns null by itself if the hosted control
// is destroyed later.
QPointer<ui::Control> VmFreeformEditCtrl::hostByProgId(const QString& progId, const QString& name, ui::Geom g,
                                                       ui::ControlBase* container) {
    try {
        return ui::createControl(*this, progId, name, g, container);
    } catch (const VtError& e) {
        // 429 is the classic runtime error for a component that cannot be created. Any other
        // number is passed on, so a real failure is not mistaken for a library that is not
        // installed.
        if (e.number() != 429) throw;
        return nullptr;  // the library is not installed: the tab goes without it
    }
}

// The order matters: mainFrame has to exist before the tab control is put into it, the tabs before
// their pages are fetched, and the pages before hostEditors places the editors on them.
void VmFreeformEditCtrl::build() {
    add(mainFrame, {0, 0, kWidth, kHeight})->setBorderStyle(0);
    add(SSTab1, {0, 0, kWidth, kHeight}, mainFrame);
    SSTab1->setTabs(6);
    const char* captions[] = {"General", "Cube Definition", "Attributes", "Calendar Generation", "Properties",
                              "Calculation Rules"};
    // Captions go by position while the pages are fetched by the TAB_ constants, so the order of
    // the array has to follow those constants.
    for (int i = 0; i < 6; ++i) SSTab1->setTabCaption(i, QLatin1String(captions[i]));
    SSTab1->TabClick = [this](int16_t previous) { SSTab1_Click(previous); };
    buildGeneralTab();
    buildDefinitionTab();
    buildAttributesTab();
    buildPropertiesTab();
    buildCalculationsTab();
    buildFinalFrame();
    hostEditors();
}

void VmFreeformEditCtrl::buildGeneralTab() {
    ui::TabPage* page = SSTab1->page(TAB_GENERAL);
    add(lblGeneral1, {1200, kTabTop, 6840, 255}, page)
        ->setCaption(QStringLiteral("The free form editor allows you to build and maintain cubes in free form mode."));
    add(lblGeneral2, {1200, kTabTop + 300, 6840, 255}, page)
        ->setCaption(QStringLiteral("Right click on any element in your cube for a list of available options."));
    add(fraGuidelines, {240, 1200, 7800, 4300}, page)->setCaption(QStringLiteral("Guidelines"));
    // The step of 780 leaves 80 between texts 700 high. The last row starts at 360 + 4 * 780 =
    // 3480 and ends at 4180, just inside the frame's height of 4300; a sixth row would not fit.
    for (int i = 0; i < 5; ++i) {
        add(lblStep, i, {240, 360 + i * 780, 900, 255}, fraGuidelines)->setCaption(QStringLiteral("Step %1").arg(i + 1));
        ui::Label* text = add(lblGuide, i, {1200, 360 + i * 780, 6400, 700}, fraGuidelines);
        text->setCaption(QLatin1String(kGuidelines[i]));
        text->setWordWrap(true);
    }
}

void VmFreeformEditCtrl::buildDefinitionTab() {
    ui::TabPage* page = SSTab1->page(TAB_DEFINITION);
    add(butNewDim, {120, 5280, 1500, 375}, page)->setCaption(QStringLiteral("Add Dimension"));
    add(butNewMember, {4200, 5280, 1500, 375}, page)->setCaption(QStringLiteral("Add Member"));
    // Takes the place where the dimension editor would stand, and stays hidden unless hostEditors
    // finds that editor missing.
    add(lblNoDimEditor, {4200, kTabTop + 240, 3960, 600}, page)->setVisible(false);
    butNewDim->Click = [this] { butNewDim_Click(); };
    butNewMember->Click = [this] { butNewMember_Click(); };
}

void VmFreeformEditCtrl::buildAttributesTab() {
    ui::TabPage* page = SSTab1->page(TAB_ATTRIBUTES);
    // All four frames share this rectangle and lie on top of each other, so no more than one
    // should be visible at a time.
    const ui::Geom frameGeom{240, kTabTop + 120, 7800, 4700};
    // Runs on through all four frames, as the labels form one array: the dimension rows take 0 to
    // 4, the hierarchy 5 and 6, the level 7 to 13 and the member 14 to 19. A row inserted early
    // shifts the index of every later label.
    int label = 0;
    auto row = [&](ui::Frame* frame, int y, const char* caption) {
        add(lblAttr, label++, {240, y, 1800, 255}, frame)->setCaption(QLatin1String(caption));
    };
    // dimension
    add(dimensionFrame, frameGeom, page);
    row(dimensionFrame, 360, "Hidden");
    // In cmbHidden, cmbReadOnly and cmbType the index tells the kind of element, not the order of
    // building: 0 is the member, 1 the dimension, 2 the level and 3 the hierarchy. The hierarchy
    // has no cmbType.
    yesNo(add(cmbHidden, 1, {2160, 360, 2400, 315}, dimensionFrame));
    row(dimensionFrame, 780, "Read Only");
    yesNo(add(cmbReadOnly, 1, {2160, 780, 2400, 315}, dimensionFrame));
    row(dimensionFrame, 1200, "Parent Child");
    yesNo(add(cmbParentChild, {2160, 1200, 2400, 315}, dimensionFrame));
    row(dimensionFrame, 1620, "Type");
    // This method gives rows only to the member's type box, index 0; those of the dimension and
    // the level leave it without any.
    add(cmbType, 1, {2160, 1620, 2400, 315}, dimensionFrame)->setStyle(2);
    row(dimensionFrame, 2040, "Options");
    options(add(lstDimOptions, {2160, 2040, 3600, 1000}, dimensionFrame));
    // hierarchy
    add(hierarchyFrame, frameGeom, page);
    row(hierarchyFrame, 360, "Hidden");
    yesNo(add(cmbHidden, 3, {2160, 360, 2400, 315}, hierarchyFrame));
    row(hierarchyFrame, 780, "Read Only");
    yesNo(add(cmbReadOnly, 3, {2160, 780, 2400, 315}, hierarchyFrame));
    // level
    add(levelFrame, frameGeom, page);
    row(levelFrame, 360, "Type");
    add(cmbType, 2, {2160, 360, 2400, 315}, levelFrame)->setStyle(2);
    row(levelFrame, 780, "Rollup");
    add(edtAttRollup, {2160, 780, 4800, 315}, levelFrame);
    row(levelFrame, 1200, "Hole Def");
    ui::ComboBox* hole = add(cmbHoleDef, {2160, 1200, 3600, 315}, levelFrame);
    hole->setStyle(2);
    for (const char* r : {"Only child and blank name", "Only child and parent name", "Blank name", "Parent Name"})
        hole->addItem(QLatin1String(r));
    row(levelFrame, 1620, "Hidden");
    yesNo(add(cmbHidden, 2, {2160, 1620, 2400, 315}, levelFrame));
    row(levelFrame, 2040, "Read Only");
    yesNo(add(cmbReadOnly, 2, {2160, 2040, 2400, 315}, levelFrame));
    row(levelFrame, 2460, "Options");
    options(add(lstLevelOptions, {2160, 2460, 3600, 1000}, levelFrame));
    row(levelFrame, 3600, "Root Name");
    ui::ComboBox* root = add(cmbRootName, {2160, 3600, 3600, 315}, levelFrame);
    root->setStyle(2);
    for (const char* r : {"Root if parent is blank", "Root is parent is missing", "Root if parent is self",
                          "Root if parent is blank, missing of self"})
        root->addItem(QLatin1String(r));
    // member
    add(memberFrame, frameGeom, page);
    row(memberFrame, 360, "Format");
    add(edtAttFormat, {2160, 360, 2400, 315}, memberFrame);
    row(memberFrame, 780, "Hidden");
    yesNo(add(cmbHidden, 0, {2160, 780, 2400, 315}, memberFrame));
    row(memberFrame, 1200, "Read Only");
    yesNo(add(cmbReadOnly, 0, {2160, 1200, 2400, 315}, memberFrame));
    row(memberFrame, 1620, "Type");
    ui::ComboBox* type = add(cmbType, 0, {2160, 1620, 2400, 315}, memberFrame);
    type->setStyle(2);
    for (const char* r : {"Integer 1", "Integer 2", "Integer 4", "Integer 8", "U Integer 1", "U Integer 2", "U Integer 4",
                          "U Integer 8", "Real 4", "Real 8", "Currency", "Decimal", "Numeric", "Date"})
        type->addItem(QLatin1String(r));
    row(memberFrame, 2040, "Function");
    ui::ComboBox* fn = add(cmbFunction, {2160, 2040, 2400, 315}, memberFrame);
    fn->setStyle(2);
    for (const char* r : {"Sum", "Min", "Max", "Count"}) fn->addItem(QLatin1String(r));
    row(memberFrame, 2460, "Command Expression");
    add(txtCommand, {2160, 2460, 5400, 315}, memberFrame);
    // Nothing is shown until a frame is made visible for the kind of element being edited.
    for (ui::Frame* f : {dimensionFrame.get(), hierarchyFrame.get(), levelFrame.get(), memberFrame.get()})
        f->setVisible(false);

    add(btCubeDefA, {6000, 5280, 2100, 375}, page)->setCaption(QStringLiteral("Return to Cube Definition"));
    // Each return button passes the tab it stands on, so one method can serve all the detail tabs
    // and still know which one is being left.
    btCubeDefA->Click = [this] { returnToDefinition(TAB_ATTRIBUTES); };
}

void VmFreeformEditCtrl::buildPropertiesTab() {
    ui::TabPage* page = SSTab1->page(TAB_PROPERTIES);
    add(lblDimLevels, {120, kTabTop, 2700, 255}, page)->setCaption(QStringLiteral("Dimension and Levels"));
    // Keeps the chosen node marked when the focus moves to the property editor on the right, so
    // the user still sees whose properties are being edited.
    add(trvCubeProperties, {120, kTabTop + 300, 2700, 3300}, page)->setHideSelection(false);
    trvCubeProperties->MouseDown = [this](int16_t b, int16_t s, float x, float y) { trvCubeProperties_MouseDown(b, s, x, y); };
    trvCubeProperties->Click = [this] { trvCubeProperties_Click(); };
    add(lblDescription, {120, 4020, 2700, 255}, page)->setCaption(QStringLiteral("Description"));
    ui::TextBox* desc = add(edtCubeDesc, {120, 4320, 2700, 800}, page);
    desc->setMultiLine(true);
    // The description is for reading only on this tab; the box that takes typed text is
    // txtCubeDesc on the build page.
    desc->setLocked(true);
    add(lblProperties, {3000, kTabTop, 2700, 255}, page)->setCaption(QStringLiteral("Properties"));
    add(btCubeDefP, {6000, 5280, 2100, 375}, page)->setCaption(QStringLiteral("Return to Cube Definition"));
    btCubeDefP->Click = [this] { returnToDefinition(TAB_PROPERTIES); };
}

void VmFreeformEditCtrl::buildCalculationsTab() {
    ui::TabPage* page = SSTab1->page(TAB_CALCULATIONS);
    add(lblCalcInfo, {120, kTabTop, 6000, 255}, page)
        ->setCaption(QStringLiteral("Right click on a member to add a calculation rule."));
    add(trvCube, {120, kTabTop + 300, 8000, 4500}, page)->setHideSelection(false);
    trvCube->MouseDown = [this](int16_t b, int16_t s, float x, float y) { trvCube_MouseDown(b, s, x, y); };
    add(btCubeDefinitionC, {6000, 5280, 2100, 375}, page)->setCaption(QStringLiteral("Return to Cube Definition"));
    btCubeDefinitionC->Click = [this] { returnToDefinition(TAB_CALCULATIONS); };

    // Adds one menu entry below the given parent, or at the top when the parent is null. Entries
    // appear in the order of the calls, and mnuCalcs must come first because the others hang under
    // it.
    auto menu = [this](ui::Ctl<ui::Menu>& m, ui::Menu* under, const char* caption) {
        add(m, {}, under);
        m->setCaption(QString::fromUtf8(caption));
    };
    menu(mnuCalcs, nullptr, "Calcs");
    // Only the root is hidden, so its entries do not stand in view as a menu of their own.
    mnuCalcs->setVisible(false);
    menu(mnuGrowth, mnuCalcs, "Growth");
    menu(mnuTimeSeries, mnuCalcs, "Time Series");
    menu(mnuRatio, mnuCalcs, "Ratio");
    menu(mnuDifference, mnuCalcs, "Difference");
    menu(mnuPercentDifference, mnuCalcs, "Percent Of Difference");
    menu(mnuPercentMarkup, mnuCalcs, "Percent Markup");
    menu(mnuCustom, mnuCalcs, "Custom Formula");
    menu(mnuBalance, mnuCalcs, "Balance");
    menu(mnuVariance, mnuCalcs, "Variance");
    // By the usual menu convention a caption of a single dash is a separating line, so this entry
    // gets no click handler.
    menu(mnuBlank1, mnuCalcs, "-");
    menu(mnuEditExisting, mnuCalcs, "Edit Existing Rule");
    menu(mnuBlank2, mnuCalcs, "-");
    menu(mnuRemove, mnuCalcs, "Remove");
    mnuCalcs->Click = [this] { mnuCalcs_Click(); };
    // Pairs each rule entry with its option, so that one loop can wire all nine. The pointers are
    // used only inside this method; the handlers do not keep them.
    const std::pair<ui::Ctl<ui::Menu>*, int> pages[] = {
        {&mnuGrowth, calculations::calcOptionsGrowth},
        {&mnuTimeSeries, calculations::calcOptionsTime},
        {&mnuRatio, calculations::calcOptionsRatio},
        {&mnuDifference, calculations::calcOptionsDifference},
        {&mnuPercentDifference, calculations::calcOptionsPercDiff},
        {&mnuPercentMarkup, calculations::calcOptionsMarkup},
        {&mnuCustom, calculations::calcOptionsCustom},
        {&mnuBalance, calculations::calcOptionsBalance},
        {&mnuVariance, calculations::calcOptionsVariance},
    };
    for (const auto& [m, option] : pages) {
        // The page passed to newRule is one above the option's value, so an option of 2 would open
        // page 3. The handler captures this copy by value, as it runs long after the loop has
        // ended.
        const int16_t page16 = static_cast<int16_t>(option + 1);
        (*m)->Click = [this, page16] { newRule(page16); };
    }
    mnuEditExisting->Click = [this] { mnuEditExisting_Click(); };
    mnuRemove->Click = [this] { mnuRemove_Click(); };
}

void VmFreeformEditCtrl::buildFinalFrame() {
    // No container is given, so this frame lies directly on the control beside mainFrame and not
    // inside it; otherwise hiding the editor page would hide the build page too.
    add(finalFrame, {0, 0, kWidth, kHeight})->setBorderStyle(0);
    add(lblCubeName, {600, 720, 1800, 255}, finalFrame)->setCaption(QStringLiteral("Cube Name"));
    add(txtCubeName, {2520, 720, 4200, 315}, finalFrame);
    add(lblCubeDesc, {600, 1200, 1800, 255}, finalFrame)->setCaption(QStringLiteral("Cube Description"));
    ui::TextBox* desc = add(txtCubeDesc, {2520, 1200, 4200, 1500}, finalFrame);
    desc->setMultiLine(true);
    ui::CheckBox* init = add(chkInitialize, {2520, 2880, 3000, 255}, finalFrame);
    init->setCaption(QStringLiteral("Initialize Cube"));
    // The box starts with the value 1, so initializing is the default unless the user changes it.
    init->setValue(1);
    add(butBuild, {2520, 3360, 1500, 375}, finalFrame)->setCaption(QStringLiteral("Build Cube"));
    butBuild->Click = [this] { butBuild_Click(); };
    add(tlbMain, {0, 0, kWidth, 420}, finalFrame);
    // The strip a person knows: a picture on each button, its name in the tip. Only Save and Build
    // act on this page: the others are greyed, as a strip shows what cannot be used.
    const struct {
        const char* key;
        const char* caption;
        bool acts;
    } buttons[] = {{"SAVE", "Save", true},    {"CUT", "Cut", false},    {"COPY", "Copy", false},   {"PASTE", "Paste", false},
                   {"PRINT", "Print", false}, {"CUBE", "Build", true}, {"SERV", "Server", false}};
    add(imgToolbar);
    // The pictures must be in the list before the buttons are added, because each button looks up
    // its picture by key. The lookup also means that the two orders need not agree.
    for (const auto& b : buttons) imgToolbar->add(toolbarPicture(QLatin1String(b.key)), QLatin1String(b.key));
    tlbMain->setImageList(imgToolbar);
    // The button's text is left empty and the caption is passed in the last place, for the tip.
    // The key identifies the button as well as its picture, so a renamed key also has to be
    // changed in toolbarPicture.
    for (const auto& b : buttons)
        tlbMain->addButton(QLatin1String(b.key), QString(), imgToolbar->indexOf(QLatin1String(b.key)), QLatin1String(b.caption))
            ->setEnabled(b.acts);
    tlbMain->ButtonClick = [this](ui::ToolButton* b) { tlbMain_ButtonClick(b); };
    // Hidden from the start because it covers the same area as the editor page.
    finalFrame->setVisible(false);
}

// Needs the tab pages to exist already. Each of the four editors may be missing on its own, and
// the rest are still hosted.
void VmFreeformEditCtrl::hostEditors() {
    ui::TabPage* def = SSTab1->page(TAB_DEFINITION);
    // The cube editor ends at 120 + 3960 = 4080 and the dimension editor starts at 4200, so they
    // stand side by side with a gap of 120. Both end at 5160, above the buttons at 5280.
    VmCubeEditCtrl1 = hostByProgId(QStringLiteral("VmCubeEdit.VmCubeEditCtrl"), QStringLiteral("VmCubeEditCtrl1"),
                                   {120, kTabTop, 3960, 4800}, def);
    VmDimEditCtrl1 = hostByProgId(kDimEditProgId, QStringLiteral("VmDimEditCtrl1"), {4200, kTabTop, 3960, 4800}, def);
    // Only a missing dimension editor is announced on its tab. The other pointers may be null as
    // well, without a notice, so code that uses them has to test them first.
    if (!VmDimEditCtrl1) {
        lblNoDimEditor->setCaption(QStringLiteral("The dimension editor is not installed."));
        lblNoDimEditor->setVisible(true);
    }
    VmCalendarCtrl1 = hostByProgId(QStringLiteral("VmCalendar.VmCalendarCtrl"), QStringLiteral("VmCalendarCtrl1"),
                                   {120, kTabTop + 120, 6300, 3990}, SSTab1->page(TAB_CALENDAR));
    VmPropertyEditCtrl1 = hostByProgId(QStringLiteral("VmPropertyEdit.VmPropertyEditCtrl"),
                                       QStringLiteral("VmPropertyEditCtrl1"), {3000, kTabTop + 300, 5100, 4500},
                                       SSTab1->page(TAB_PROPERTIES));
    // Comes last, when all four pointers have their final value, null or not; an editor hosted
    // after this call would not be connected by it.
    connectEditors();
}

}  // namespace vt::freeform
