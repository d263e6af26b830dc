// The wizard's surface: the seven pages, their banners and controls, and the command strip, at
// their design places (twips) with their design texts. Handlers are wired last, so the design
// values raise nothing.

#include "common/product_names.h"
#include "common/welcome_picture.h"
#include "controls/VtDataEntry/data_entry_private.h"
#include "controls/VtDataEntry/vm_data_entry_ctrl.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/controls/listview.h"
#include "ui/controls/lists.h"
#include "ui/controls/ranges.h"
#include "ui/controls/tabbed.h"
#include "ui/factory.h"
#include "ui/latebound.h"

#include <QFont>
#include <QImage>
#include <QPainter>

namespace vt::dataentry {

using namespace vt::ui;

namespace {

// The strip begins where the pages end, and 5880 + 615 gives the control's height of 6495, so a
// change to kStripTop moves the strip and resizes the pages and the control together.
constexpr int kWidth = 8415;
constexpr int kStripTop = 5880;
constexpr int kStripHeight = 615;
constexpr int kBannerHeight = 975;
constexpr OleColor kWhite = 0xFFFFFF;

// The grid picture of the banners and of the help button.
QImage gridPicture(int size) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(QColor(0, 51, 102));
    p.setBrush(QColor(0xcc, 0xdd, 0xff));
    // A quarter of the size per cell leaves a margin of half a cell around the three by three
    // grid. For 48 the cells are 12 wide and start at 6, 18 and 30, ending at 42; for 32 they are
    // 8 wide and run from 4 to 28.
    const int cell = size / 4;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) p.drawRect(cell / 2 + c * cell, cell / 2 + r * cell, cell, cell);
    return img;
}

}  // namespace

// Builds in three stages whose order matters: the page containers, then the contents of the pages
// and the strip, then the handlers. The page builders look their container up with fraStep(step),
// and the wiring below dereferences controls those builders create, so neither can move ahead of
// the stage before it.
void VmDataEntryCtrl::build() {
    setWidth(kWidth);
    setHeight(kStripTop + kStripHeight);
    for (int step = 1; step <= kPages; ++step) add(fraStep, step, {0, 0, kWidth, kStripTop})->setBackColor(kWhite);
    buildWelcome();
    buildCubePage();
    buildLayoutPage();
    for (int step = 4; step <= 6; ++step) buildMemberPage(step);
    buildOptionsPage();
    buildCommandStrip();
    // All pages occupy the same rectangle, so page 1 has to be brought to the front; otherwise
    // another page could cover it when the wizard opens.
    fraStep(1)->zOrder(0);

    chkSkip->Click = [this] { chkSkip_Click(); };
    butNext->Click = [this] { butNext_Click(); };
    butBack->Click = [this] { butBack_Click(); };
    butFinish->Click = [this] { butFinish_Click(); };
    butCancel->Click = [this] { butCancel_Click(); };
    butHelp.wire([this](CommandButton* b, int i) { b->Click = [this, i] { butHelp_Click(i); }; });

    tabCube->TabClick = [this](int16_t previous) { tabCube_Click(previous); };
    // The store list is created by ProgID and has no class to bind to here, so its event is
    // connected by name and its arguments arrive as a list. value(0) yields an empty Variant
    // rather than failing if that list is empty.
    lateConnect(VmStoreLoadCtrl1, QStringLiteral("itemClicked"),
                [this](QList<Variant>& a) { VmStoreLoadCtrl1_itemClicked(a.value(0).toString()); });
    butConnect->Click = [this] { butConnect_Click(); };
    cmbCatalog->Click = [this] { cmbCatalog_Click(); };
    cmbServer->LostFocus = [this] { cmbServer_LostFocus(); };

    // The order of this array fixes the source numbers: 1 rows, 2 columns, 3 background. The press
    // and drop handlers receive them along with the list, while drag-over takes just the list. The
    // lambdas copy list and source, because both are loop locals that are gone when an event
    // arrives.
    const std::array<ListView*, 3> lists{lstRows, lstCols, lstSlice};
    for (int i = 0; i < 3; ++i) {
        ListView* list = lists[i];
        const int source = i + 1;
        list->MouseDown = [this, list, source](int16_t, int16_t, float x, float y) { listMouseDown(list, source, x, y); };
        list->DragOver = [this, list](Control*, float x, float y, int16_t) { listDragOver(list, x, y); };
        list->DragDrop = [this, list, source](Control*, float x, float y) { listDragDrop(list, source, x, y); };
    }
    butRowUp->Click = [this] { move(lstRows, true); };
    butRowDown->Click = [this] { move(lstRows, false); };
    butColUp->Click = [this] { move(lstCols, true); };
    butColDown->Click = [this] { move(lstCols, false); };
    butSliceUp->Click = [this] { move(lstSlice, true); };
    butSliceDown->Click = [this] { move(lstSlice, false); };

    // The number is the step of the page holding the list, the same one buildMemberPage is called
    // with: 4 rows, 5 columns, 6 background.
    lstRowDims->Click = [this] { memberList_Click(4); };
    lstColDims->Click = [this] { memberList_Click(5); };
    lstSliceDims->Click = [this] { memberList_Click(6); };

    chkMerge->Click = [this] { chkMerge_Click(); };
    butSelectStart->Click = [this] { butSelectStart_Click(); };
}

// Puts the heading on a page that must already exist, as fraStep(step) is the parent. The step is
// appended to each control name to keep names distinct between pages, such as lblTitle3 on page 3.
// Title, text and picture are children of the banner box, so their places count from its corner.
void VmDataEntryCtrl::banner(int step, const QString& title, const QString& text) {
    PictureBox* page = fraStep(step);
    PictureBox* head = add<PictureBox>(QStringLiteral("banner%1").arg(step), {0, 0, kWidth, kBannerHeight}, page);
    head->setBackColor(kWhite);
    Label* t = add<Label>(QStringLiteral("lblTitle%1").arg(step), {390, 120, 6900, 300}, head);
    t->setCaption(title);
    t->setFontBold(true);
    t->setFontSize(10);
    t->setBackColor(kWhite);
    Label* s = add<Label>(QStringLiteral("lblText%1").arg(step), {810, 450, 6480, 480}, head);
    s->setCaption(text);
    s->setWordWrap(true);
    s->setBackColor(kWhite);
    // 720 twips are 48 pixels at 96 dots per inch, 15 twips to a pixel, so the picture is drawn at
    // the size of the image control.
    add<Image>(QStringLiteral("imgBanner%1").arg(step), {7440, 120, 720, 720}, head)->setPicture(gridPicture(48));
}

void VmDataEntryCtrl::buildWelcome() {
    PictureBox* page = fraStep(1);
    page->setPicture(common::wizardWelcomePicture(QStringLiteral("Welcome to the Data Entry Wizard"),
                                  QStringLiteral("This wizard creates a data entry worksheet for a cube: choose the cube, lay out its "
                                                 "dimensions, pick the members and the sheet options.")));
    add(chkSkip, {5400, 5415, 2655, 255}, page)->setCaption(QStringLiteral("&Skip this screen in the future"));
}

void VmDataEntryCtrl::buildCubePage() {
    banner(2, QStringLiteral("Select A Cube"),
           QStringLiteral("Please select the cube for which you are designing this data entry worksheet"));
    PictureBox* page = fraStep(2);
    add(tabCube, {120, 1080, 8175, 4680}, page);
    // The tab count has to be set before captions and pages are addressed by index. Controls go on
    // tab 0 for store cubes and tab 3 for server cubes; tabs 1 and 2 get captions but no controls
    // here.
    tabCube->setTabs(4);
    tabCube->setStyle(1);  // each tab as wide as its caption: the server tab's is longer than an even share
    tabCube->setTabCaption(0, QStringLiteral("Personal Vt Cubes"));
    tabCube->setTabCaption(1, QStringLiteral("Not Applicable"));
    tabCube->setTabCaption(2, QStringLiteral("Published Vt Cubes"));
    tabCube->setTabCaption(3, common::kServerCubesCaption);

    TabPage* store = tabCube->page(0);
    VmStoreLoadCtrl1 = createControl(*this, kStoreListProgId, QStringLiteral("VmStoreLoadCtrl1"), {120, 360, 4335, 3855}, store);
    Frame* description = add<Frame>(QStringLiteral("fraCubeDesc"), {4680, 480, 3255, 2055}, store);
    description->setCaption(QStringLiteral("Cube Description"));
    add(lblCubeDesc, {120, 360, 3015, 1575}, description)->setBackColor(kWhite);
    lblCubeDesc->setWordWrap(true);
    Label* hint = add<Label>(QStringLiteral("lblSelectCube"), {4680, 2805, 3255, 720}, store);
    hint->setCaption(QStringLiteral("Select the cube you wish to access from the list to the left."));
    hint->setWordWrap(true);

    TabPage* server = tabCube->page(3);
    Frame* servers = add<Frame>(QStringLiteral("fraServers"), {810, 420, 6225, 690}, server);
    servers->setCaption(QStringLiteral("List of available servers"));
    // Style 0 lets the user type a server name that is not in the list; the provider, catalog and
    // cube boxes use style 2, which allows picking from the list only.
    add(cmbServer, {495, 255, 5295, 315}, servers)->setStyle(0);
    Frame* providers = add<Frame>(QStringLiteral("fraProviders"), {810, 1200, 6240, 675}, server);
    providers->setCaption(QStringLiteral("List of providers"));
    add(cmbProvider, {495, 240, 5295, 315}, providers)->setStyle(2);
    add(butConnect, {3075, 1980, 1455, 375}, server)->setCaption(QStringLiteral("Connect"));
    Frame* cubes = add<Frame>(QStringLiteral("fraCatalogs"), {810, 2460, 6255, 1395}, server);
    cubes->setCaption(QStringLiteral("List of available catalogs and cubes for selected server"));
    add<Label>(QStringLiteral("lblCatalogs"), {510, 360, 900, 210}, cubes)->setCaption(QStringLiteral("Catalogs"));
    add(cmbCatalog, {1470, 330, 4275, 315}, cubes)->setStyle(2);
    add<Label>(QStringLiteral("lblCubes"), {510, 885, 900, 330}, cubes)->setCaption(QStringLiteral("Cubes"));
    add(cmbCube, {1470, 840, 4275, 315}, cubes)->setStyle(2);
}

void VmDataEntryCtrl::buildLayoutPage() {
    banner(3, QStringLiteral("Specify Data Entry Worksheet Layout"),
           QStringLiteral("Use drag and drop to specify the dimensions you want in the rows, columns and background"));
    PictureBox* page = fraStep(3);
    // Places a list and its caption from one rectangle. The label starts 255 twips above the list
    // and is 240 high, so for a list at 1440 it spans 1185 to 1425, clear of the banner that ends
    // at 975.
    const auto list = [&](Ctl<ListView>& l, const char* label, const QString& caption, Geom g) {
        add<Label>(QString::fromLatin1(label), {g.left, g.top - 255, g.width, 240}, page)->setCaption(caption);
        add(l, g, page)->setView(lvwList);
    };
    list(lstRows, "lblRows", QStringLiteral("Row Dimension"), {240, 1440, 2415, 3375});
    list(lstCols, "lblCols", QStringLiteral("Column Dimensions"), {2895, 1440, 2415, 3375});
    list(lstSlice, "lblSlice", QStringLiteral("Background Dimensions"), {5550, 1440, 2415, 3375});
    // Two buttons of 1170 with a gap of 75 add up to 2415, the width of a list, so passing the
    // list's left edge lines the pair up under it. Changing the list width means changing these
    // numbers too.
    const auto buttons = [&](Ctl<CommandButton>& up, Ctl<CommandButton>& down, int left) {
        add(up, {left, 4890, 1170, 330}, page)->setCaption(QStringLiteral("Up"));
        add(down, {left + 1245, 4890, 1170, 330}, page)->setCaption(QStringLiteral("Down"));
    };
    buttons(butRowUp, butRowDown, 240);
    buttons(butColUp, butColDown, 2895);
    buttons(butSliceUp, butSliceDown, 5550);
    add<Label>(QStringLiteral("lblDrag"), {240, 5400, 7725, 255}, page)
        ->setCaption(QStringLiteral("Drag and drop dimensions into row, column or background areas."));
}

// One builder serves steps 4, 5 and 6; any other step would index outside the tables below. Their
// entries run in the order rows, columns, background, so step 5 gives i = 1 and with it the column
// texts, controls and names.
void VmDataEntryCtrl::buildMemberPage(int step) {
    static const char* const kTitles[] = {"Select Row Members", "Select Column Members", "Select Background Members"};
    static const char* const kTexts[] = {
        "For each of the dimensions included in the rows, select the members you want to include in the worksheet.",
        "For each of the dimensions included in the columns, select the members you want to include in the worksheet.",
        "For each of the dimensions included in the background, select which members to make available for selection "
        "in the worksheet."};
    static const char* const kHints[] = {"Use checkboxes to select row members", "Use checkboxes to select column members",
                                         "Use checkboxes to select background members"};
    static const char* const kEditors[] = {"VmDimEditRows", "VmDimEditCols", "VmDimEditSlice"};
    static const char* const kTrees[] = {"dimRows", "dimCols", "dimSlice"};
    const int i = step - 4;
    banner(step, QString::fromLatin1(kTitles[i]), QString::fromLatin1(kTexts[i]));
    PictureBox* page = fraStep(step);
    std::array<Ctl<ListBox>*, 3> lists{&lstRowDims, &lstColDims, &lstSliceDims};
    std::array<Ctl<Frame>*, 3> locals{&fraRowLocal, &fraColLocal, &fraSliceLocal};
    std::array<Ctl<Frame>*, 3> servers{&fraRowServer, &fraColServer, &fraSliceServer};
    add<Label>(QStringLiteral("lblDimensions%1").arg(step), {240, 1080, 2175, 240}, page)->setCaption(QStringLiteral("Dimensions"));
    add(*lists[i], {240, 1335, 2175, 4335}, page);

    // The server frame and the local frame below take the same rectangle: the first holds the
    // member tree for server cubes, the second the dimension editor. One has to be out of the way
    // for the other to be used.
    Frame* server = add(*servers[i], {2535, 1080, 5640, 4695}, page);
    server->setBorderStyle(0);
    add<Label>(QStringLiteral("lblServerHint%1").arg(step), {120, 3990, 5400, 480}, server)
        ->setCaption(QStringLiteral("Right click for selection methods, or individually select members with Ctrl"));
    // When the tree cannot be created, the branch puts an explanation in its place and the page is
    // still completed. The assignment is then not reached, so dimTrees_[i] keeps the value it had,
    // and code that uses the array must allow for a missing tree.
    if (auto tree = ignoreErrors([&] {
            dimTrees_[i] = createControl(*this, kMemberTreeProgId, QString::fromLatin1(kTrees[i]), {120, 120, 5400, 3735}, server);
        }))
        add<Label>(QStringLiteral("lblNoTree%1").arg(step), {120, 120, 5400, 735}, server)
            ->setCaption(QStringLiteral("The member tree (KDimTreeCtrl.KDimTree) is not installed, so members of a server "
                                        "cube cannot be chosen here: every dimension keeps the members already chosen."));

    Frame* local = add(*locals[i], {2535, 1080, 5640, 4695}, page);
    local->setBorderStyle(0);
    add<Label>(QStringLiteral("lblLocalHint%1").arg(step), {120, 3690, 5400, 255}, local)->setCaption(QString::fromLatin1(kHints[i]));
    add<Label>(QStringLiteral("lblLocalMenu%1").arg(step), {120, 3990, 5400, 480}, local)
        ->setCaption(QStringLiteral("Right click in the window to the left for more selection options"));
    // Same pattern as the tree: on an error the notice takes the editor's position, dimEditors_[i]
    // stays as it was and the rest of the wizard is still built.
    if (auto editor = ignoreErrors([&] {
            dimEditors_[i] = createControl(*this, kDimEditProgId, QString::fromLatin1(kEditors[i]), {120, 120, 5400, 3495}, local);
        }))
        add<Label>(QStringLiteral("lblNoEditor%1").arg(step), {120, 120, 5400, 735}, local)
            ->setCaption(QStringLiteral("The dimension editor (VmDimEdit) is not installed, so members cannot be chosen "
                                        "here: the members chosen so far are used (at first every member of each "
                                        "dimension)."));
}

void VmDataEntryCtrl::buildOptionsPage() {
    banner(7, QStringLiteral("Create Data Entry Sheet"), QStringLiteral("Please select the start point for your data entry sheet."));
    PictureBox* page = fraStep(7);
    Frame* position = add<Frame>(QStringLiteral("fraPosition"), {240, 1200, 3615, 2175}, page);
    position->setCaption(QStringLiteral("Position"));
    add<Label>(QStringLiteral("lblStartRow"), {240, 420, 1200, 255}, position)->setCaption(QStringLiteral("Start Row"));
    add(txtRow, {1560, 390, 855, 315}, position)->setCaption(QStringLiteral("1"));
    txtRow->setBackColor(kWhite);
    add(UpDown2, {2430, 390, 255, 315}, position);
    add<Label>(QStringLiteral("lblStartCol"), {240, 900, 1200, 255}, position)->setCaption(QStringLiteral("Start Column"));
    add(txtCol, {1560, 870, 855, 315}, position)->setCaption(QStringLiteral("1"));
    txtCol->setBackColor(kWhite);
    add(UpDown1, {2430, 870, 255, 315}, position);
    // UpDown2 belongs to the start row and UpDown1 to the start column, despite their numbering.
    // Both begin at 1, the first row and column of a sheet; the upper limits set below are the row
    // and column counts of an .xls worksheet.
    for (UpDown* u : {UpDown2.get(), UpDown1.get()}) {
        u->setMin(1);
        u->setIncrement(1);
    }
    UpDown2->setMax(65536);
    UpDown1->setMax(256);
    UpDown2->setValue(1);
    UpDown1->setValue(1);
    UpDown2->setBuddy(txtRow, QStringLiteral("Caption"));
    UpDown1->setBuddy(txtCol, QStringLiteral("Caption"));
    add(butSelectStart, {240, 1440, 2445, 375}, position)->setCaption(QStringLiteral("Get current cell"));

    Frame* layout = add<Frame>(QStringLiteral("fraLayout"), {4080, 1200, 4095, 2175}, page);
    layout->setCaption(QStringLiteral("Layout"));
    add(chkMerge, {240, 420, 3615, 255}, layout)->setCaption(QStringLiteral("Merge Row Headers"));
    add(chkRemoveDuplicates, {240, 900, 3615, 255}, layout)->setCaption(QStringLiteral("Remove Duplicate Headers"));

    Frame* formatting = add<Frame>(QStringLiteral("fraFormatting"), {240, 3495, 7935, 2175}, page);
    formatting->setCaption(QStringLiteral("Formatting"));
    add<Label>(QStringLiteral("lblNulls"), {240, 420, 1800, 255}, formatting)->setCaption(QStringLiteral("Display Nulls As :"));
    add(edtNulls, {2160, 390, 1455, 315}, formatting)->setText(QStringLiteral("0"));
    add(chkComments, {240, 900, 7455, 255}, formatting)->setCaption(QStringLiteral("Include Row and Column names as comments"));
    // 1 means checked. The comment and highlight options start on, while the two header options
    // above are given no value and keep the control's default.
    chkComments->setValue(1);
    add(chkHighlightCalcs, {240, 1260, 7455, 255}, formatting)->setCaption(QStringLiteral("Highlight Calculated Cells"));
    chkHighlightCalcs->setValue(1);
    add(chkHighlightParents, {240, 1620, 7455, 255}, formatting)->setCaption(QStringLiteral("Highlight Parent Members"));
    chkHighlightParents->setValue(1);
}

// The strip lies below the pages and is a child of the control, not of a page, so Back, Next,
// Finish and Cancel are not covered whichever page is in front.
void VmDataEntryCtrl::buildCommandStrip() {
    Frame* strip = add(fraCommand, {0, kStripTop, kWidth, kStripHeight});
    strip->setBorderStyle(0);
    add(butBack, {2565, 165, 1000, 345}, strip)->setCaption(QStringLiteral("<- Back"));
    add(butNext, {3585, 165, 1000, 345}, strip)->setCaption(QStringLiteral("Next ->"));
    add(butFinish, {4950, 165, 1000, 345}, strip)->setCaption(QStringLiteral("Finish"));
    add(butCancel, {5970, 165, 1000, 345}, strip)->setCaption(QStringLiteral("Cancel"));
    CommandButton* help = add(butHelp, 0, {7695, 60, 555, 555}, strip);
    // A command button shows a picture only in the graphical style, 1. The 32 pixel picture is 480
    // twips at 96 dots per inch and fits the 555 twip button with room for its border.
    help->setStyle(1);
    help->setPicture(QPixmap::fromImage(gridPicture(32)));
}

}  // namespace vt::dataentry
