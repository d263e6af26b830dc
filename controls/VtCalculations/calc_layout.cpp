// The wizard's surface: the stacked page panels, each page's controls at their design places with
// their design texts, and the button bar. Handlers are wired last, so the design values raise
// nothing.

#include "vm_calculations_ctrl.h"

#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/controls/imagelist.h"
#include "ui/controls/lists.h"
#include "ui/controls/listview.h"
#include "ui/controls/ranges.h"
#include "ui/controls/treeview.h"

#include <QColor>
#include <QImage>
#include <QPainter>

namespace vt::calculations {

using namespace vt::ui;

namespace {

// The button bar lies directly below the pages, so the whole control is 4695 + 600 = 5295 high.
// Positions further down are relative to the parent control, not to the wizard as a whole.
constexpr int kWidth = 7815;
constexpr int kPageHeight = 4695;
constexpr int kBarHeight = 600;
// Captions start at 240 and fields at 2160, which leaves 1920 for a caption column; the field
// column ends at 2160 + 3000 = 5160.
constexpr int kLabelLeft = 240;
constexpr int kFieldLeft = 2160;
constexpr int kFieldWidth = 3000;
constexpr OleColor kLightBack = 0x80000018;  // the tool-tip background: bordered labels that stand in for lists

// Icon n of the custom formula tree: n small blue squares, one per level depth.
QImage depthIcon(int n) {
    // The squares fill rows of four from the top left, 4 pixels apart. For n = 5 the fifth square
    // has i = 4 and lands at x = 0, y = 6. Twelve squares fill three rows; a fourth row would
    // start at y = 14 and be cut off at the bottom edge.
    QImage img(16, 16, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it must be cleared before the squares are painted.
    img.fill(Qt::transparent);
    QPainter p(&img);
    for (int i = 0; i < n; ++i) p.fillRect((i % 4) * 4, (i / 4) * 4 + 2, 3, 3, QColor(0, 0, 200));
    return img;
}

// Hands the label back so that a caller can create it, caption it and chain a further setter in
// one expression.
Label* captionLabel(Label* l, const QString& text) {
    l->setCaption(text);
    return l;
}

}  // namespace

// The page frames come first because each page builder looks up its own frame with fraStep(page)
// and adds controls to it. The builders use pages 1 to 14, so kPages must cover them. Wiring has
// to stay last: the builders set texts and option values that would otherwise run handlers on a
// half-built wizard.
void VmCalculationsCtrl::build() {
    setWidth(kWidth);
    setHeight(kPageHeight + kBarHeight);
    // The index starts at 1, so a frame's index is its page number. The frames share one rectangle
    // and lie on top of each other; which of them is visible is not decided here.
    for (int page = 1; page <= kPages; ++page) add(fraStep, page, {0, 0, kWidth, kPageHeight})->setBorderStyle(0);
    buildFrame();
    buildWelcome();
    buildGrowth();
    buildTimeSeries();
    for (int page = 4; page <= 7; ++page) buildTwoMeasurePage(page);
    buildCustom();
    buildBalance();
    buildVariance();
    buildMovement();
    buildAllocations();
    buildSubcube();
    buildCondition();
    wireHandlers();
}

// Adds the bold title and, if text is given, the explanation below it, to the page frame or to a
// banner passed as container. labelIndex is used for both fralabel and lblsubheader and must be
// unused in both. It is not always the page number: page 8 passes 10, page 9 passes 8 and page 10
// passes 9.
void VmCalculationsCtrl::addTitle(int page, int labelIndex, const QString& title, const QString& text, ControlBase* container) {
    ControlBase* in = container ? container : fraStep(page);
    Label* t = add(fralabel, labelIndex, {kLabelLeft, 120, kWidth - 480, 375}, in);
    t->setCaption(title);
    t->setFontSize(12);
    t->setFontBold(true);
    // Without a text no lblsubheader exists for this index, as on page 12, so code that looks one
    // up by index must allow for that.
    if (!text.isEmpty()) {
        // Inside a banner the text takes the banner's room below the title.
        auto* banner = qobject_cast<Control*>(container);
        const int top = banner ? 510 : 540;
        // In the 1095 high banner of page 8 the text gets 1095 - 510 = 585. Directly on a page it
        // ends at 540 + 615 = 1155, just above the highest name box at 1200.
        const int height = banner ? banner->height() - top : 615;
        Label* s = add(lblsubheader, labelIndex, {kLabelLeft, top, kWidth - 480, height}, in);
        s->setCaption(text);
        s->setWordWrap(true);
    }
}

// Creates the caption and the name box at the given height and stores the box in the member passed
// by reference. The page number tells apart the lblName labels, which share one name. Pages 8 and
// 13 lay out their name boxes themselves.
TextBox* VmCalculationsCtrl::addNameBox(int page, Ctl<TextBox>& box, int top) {
    // The caption sits 30 lower than the box so that its text lines up with the text inside the
    // border; the other caption rows use the same offset.
    captionLabel(add<Label>(QStringLiteral("lblName"), {kLabelLeft, top + 30, 1800, 255}, fraStep(page), page), QStringLiteral("Name"));
    TextBox* t = add(box, {kFieldLeft, top, kFieldWidth, 315}, fraStep(page));
    t->setText(QStringLiteral("Indicator"));
    return t;
}

// The bar is a child of the control itself and not of a page frame, so the buttons stay in place
// whichever page is shown.
void VmCalculationsCtrl::buildFrame() {
    Frame* bar = add(fraCommand, {0, kPageHeight, kWidth, kBarHeight});
    bar->setBorderStyle(0);
    add(butBack, {2640, 120, 1095, 375}, bar)->setCaption(QStringLiteral("<- Back"));
    add(butNext, {3780, 120, 1095, 375}, bar)->setCaption(QStringLiteral("Next ->"));
    add(butFinish, {4980, 120, 1095, 375}, bar)->setCaption(QStringLiteral("Finish"));
    add(butCancel, {6180, 120, 1095, 375}, bar)->setCaption(QStringLiteral("Cancel"));
    // butHelp is a control array with the single element 0; its handler gets that index, so it
    // must be created with one.
    CommandButton* help = add(butHelp, 0, {7335, 120, 375, 375}, bar);
    help->setStyle(1);
    help->setCaption(QStringLiteral("?"));
}

// Uses fralabel 0 and 1 for its two heading lines, which is why the titles of the other pages
// start at index 2. It does not go through addTitle because the second line has a larger font and
// the lines sit lower.
void VmCalculationsCtrl::buildWelcome() {
    Frame* p = fraStep(1);
    add(fralabel, 1, {kLabelLeft, 600, kWidth - 480, 375}, p)->setCaption(QStringLiteral("Welcome to the"));
    Label* t = add(fralabel, 0, {kLabelLeft, 1020, kWidth - 480, 495}, p);
    t->setCaption(QStringLiteral("Calculations Wizard"));
    t->setFontSize(16);
    t->setFontBold(true);
    Label* w = add(lblWelcome, {kLabelLeft, 1800, kWidth - 480, 615}, p);
    w->setCaption(QStringLiteral("Using the Calculations Wizard you can define simple or advanced calculations in your cube"));
    w->setWordWrap(true);
    add(chkSkip, {kLabelLeft, 4200, 3600, 255}, p)->setCaption(QStringLiteral("&Skip this screen in the future"));
}

// Lays out one row each for measure, time dimension, hierarchy and level, with the choice between
// percentage and absolute change to the right. The lists stay empty here; choices in the time and
// hierarchy lists are passed on by the handlers set in wireHandlers.
void VmCalculationsCtrl::buildGrowth() {
    Frame* p = fraStep(2);
    addTitle(2, 2, QStringLiteral("Growth Calculation"),
             QStringLiteral("Use this calculation if you want to calculate the net change, as a value or percentage, for a selected measure."));
    addNameBox(2, txtIndGrowth, 1320);
    const struct {
        int top;
        const char* caption;
    } rows[] = {{1740, "Based on"}, {2160, "Time"}, {2580, "Time Hierarchy"}, {3000, "Growth from previous"}};
    // The four labels share the name lblSCGrowth, and the row's top serves as their index, so no
    // two rows may have the same top.
    for (const auto& r : rows)  // two lines where a caption is longer than its column
        captionLabel(add<Label>(QStringLiteral("lblSCGrowth"), {kLabelLeft, r.top + 30, 1860, 390}, p, r.top), QString::fromLatin1(r.caption))
            ->setWordWrap(true);
    add(cmbSCGrowthBased, {kFieldLeft, 1740, kFieldWidth, 315}, p)->setStyle(2);
    add(cmbSCGrowthTime, 0, {kFieldLeft, 2160, kFieldWidth, 315}, p)->setStyle(2);
    add(cmbSCGrowthHier, 0, {kFieldLeft, 2580, kFieldWidth, 315}, p)->setStyle(2);
    add(cmbSCGrowthLevel, 0, {kFieldLeft, 3000, kFieldWidth, 315}, p)->setStyle(2);
    // Each label has exactly the rectangle of the time, hierarchy or level list above and starts
    // hidden, so that either can be shown in the same spot. A list that is moved or resized needs
    // the same change to its label.
    for (auto* l : {add(lblSCGrowthTime, {kFieldLeft, 2160, kFieldWidth, 315}, p), add(lblSCGrowthHier, {kFieldLeft, 2580, kFieldWidth, 315}, p),
                    add(lblSCGrowthLevel, {kFieldLeft, 3000, kFieldWidth, 315}, p)}) {
        l->setBackColor(kLightBack);
        l->setVisible(false);
    }
    Frame* view = add(fraSCGrowthView, {5400, 1320, 2295, 1095}, p);
    view->setCaption(QStringLiteral("View as"));
    // The index carries the meaning: 0 is percentage and 1 is absolute change. Percentage is
    // preselected below.
    add(badSCGrowthView, 0, {120, 300, 2115, 255}, view)->setCaption(QStringLiteral("Percentage Change"));
    add(badSCGrowthView, 1, {120, 660, 2115, 255}, view)->setCaption(QStringLiteral("Absolute Change"));
    badSCGrowthView(0)->setValue(true);
}

// The fourth row reads as a sentence: Summarize, the lowest level's name, figures by, and the
// level chosen in the list. Below it are two separate choices, period-to-date or rolling and total
// or average, which match the rolling and average arguments of timeSeriesFormula.
void VmCalculationsCtrl::buildTimeSeries() {
    Frame* p = fraStep(3);
    addTitle(3, 3, QStringLiteral("Time Series Calculation"),
             QStringLiteral("Use this calculation if you want to calculate time based calculations like year-to-date and rolling-3-months."));
    addNameBox(3, txtIndTime, 1320);
    const struct {
        int top;
        const char* caption;
    } rows[] = {{1740, "Based on"}, {2160, "Time"}, {2580, "Time Hierarchy"}, {3000, "Summarize"}};
    for (const auto& r : rows) captionLabel(add<Label>(QStringLiteral("lblSCTime"), {kLabelLeft, r.top + 30, 1860, 255}, p, r.top),
                                            QString::fromLatin1(r.caption));
    add(cmbSCTimeBased, 0, {kFieldLeft, 1740, kFieldWidth, 315}, p)->setStyle(2);
    add(cmbSCTime, 0, {kFieldLeft, 2160, kFieldWidth, 315}, p)->setStyle(2);
    add(cmbSCTimeHier, 0, {kFieldLeft, 2580, kFieldWidth, 315}, p)->setStyle(2);
    add(lblSCTimeLowestLevel, {kFieldLeft, 3030, 1200, 255}, p);
    // The index is 3001 because the loop above has already used 3000, the top of the Summarize
    // row, for a label of the same name.
    captionLabel(add<Label>(QStringLiteral("lblSCTime"), {3420, 3030, 900, 255}, p, 3001), QStringLiteral("figures by "));
    add(cmbSCTimeLevel, 0, {4320, 3000, 1560, 315}, p)->setStyle(2);
    // As on the growth page, the hidden labels cover the same rectangles as their lists; the third
    // one follows the narrower level list at 4320.
    for (auto* l : {add(lblSCTimeDim, {kFieldLeft, 2160, kFieldWidth, 315}, p), add(lblSCTimeHier, {kFieldLeft, 2580, kFieldWidth, 315}, p),
                    add(lblSCTimeLevel, {4320, 3000, 1560, 315}, p)}) {
        l->setBackColor(kLightBack);
        l->setVisible(false);
    }
    Frame* period = add(fraSCTimePeriod, {kLabelLeft, 3420, 4200, 1095}, p);
    // Index 0 means period-to-date and 1 means rolling; only the rolling choice has a use for the
    // number beside it.
    add(radSCTimePeriod, 0, {120, 240, 1800, 255}, period)->setCaption(QStringLiteral("Period-to-date"));
    add(radSCTimePeriod, 1, {120, 600, 1000, 255}, period)->setCaption(QStringLiteral("Rolling"));
    radSCTimePeriod(0)->setValue(true);
    Label* num = add(lblSCTimeNum, {1200, 600, 420, 255}, period);
    num->setCaption(QStringLiteral("2"));
    num->setAlignment(1);
    // The spinner keeps the number of rolling periods between 1 and 99. Its range is set before
    // its value, and the value 2 matches the caption given to the label above. The buddy link
    // names the Caption property because the number is shown in a label and not in a text box.
    UpDown* ud = add(UpDown1, {1620, 570, 255, 315}, period);
    ud->setMin(1);
    ud->setMax(99);
    ud->setValue(2);
    ud->setBuddy(num, QStringLiteral("Caption"));
    captionLabel(add<Label>(QStringLiteral("lblSCTimePeriods"), {1980, 600, 900, 255}, period), QStringLiteral("Periods"));
    Frame* by = add(fraSCTimeBy, {4560, 3420, 2400, 1095}, p);
    by->setCaption(QStringLiteral("Calculated by"));
    // Index 0 is the total and 1 the average. These options have their own frame, apart from the
    // period options, as one of each group is selected at the same time.
    add(radSCTimeBy, 0, {120, 300, 1800, 255}, by)->setCaption(QStringLiteral("Total"));
    add(radSCTimeBy, 1, {120, 660, 1800, 255}, by)->setCaption(QStringLiteral("Average"));
    radSCTimeBy(0)->setValue(true);
}

// Builds pages 4 to 7 from one set of tables. Page 4 stacks its two lists as a fraction, page 5
// puts them on either side of a minus sign, and pages 6 and 7 add a divisor below that difference.
void VmCalculationsCtrl::buildTwoMeasurePage(int page) {
    static const char* const titles[] = {"Ratio Calculation", "Difference Calculation", "Percent of Difference", "Percent of Markup"};
    static const char* const texts[] = {
        "Use this calculation if you want to calculate the ratio between two measures in the cube.",
        "Use this calculation if you want to calculate the difference between any two measures in the cube.",
        "Use this formula if you want to calculate the difference between two selected measures in the cube.",
        "Use this calculation if you want to calculate how much products and services are marked up. For example (Sales "
        "Price - Purchase Price) / Purchase Price"};
    static const char* const captions[] = {"Ratio = X / Y", "Difference = X - Y", "Percent of Difference = (X - Y) / X",
                                           "Percent of Markup = (X - Y) / Y"};
    Frame* p = fraStep(page);
    // Page 4 gives k = 0 and page 7 gives k = 3; any other page would read outside the three
    // tables. The order is also that of TwoMeasureKind, so a new kind has to be added at the same
    // position in each.
    const int k = page - 4;
    addTitle(page, page, QString::fromLatin1(titles[k]), QString::fromLatin1(texts[k]));
    addNameBox(page, twoMeasureNameBox(page), 1320);
    captionLabel(add<Label>(QStringLiteral("lblFormula"), {kLabelLeft, 1800, 4500, 255}, p, page), QString::fromLatin1(captions[k]));
    CtlArray<ComboBox>& lists = twoMeasureLists(page);
    // Pages 6 and 7 get style 0, a list with a text that can be typed in, and start with the text
    // Measure. Pages 4 and 5 get style 2, where an entry can only be picked.
    const bool editable = page >= 6;
    if (page == 4) {
        add(lists, 0, {kFieldLeft, 2280, kFieldWidth, 315}, p);
        add<Line>(QStringLiteral("linFraction"), {}, p)->setPoints(kFieldLeft, 2700, kFieldLeft + kFieldWidth, 2700);
        add(lists, 1, {kFieldLeft, 2820, kFieldWidth, 315}, p);
    } else {
        // The first list ends at 240 + 3000 = 3240, the minus sign stands at 3330, and the second
        // list runs from 3600 to 6600, where the fraction line of pages 6 and 7 also ends.
        add(lists, 0, {kLabelLeft, 2280, 3000, 315}, p);
        captionLabel(add<Label>(QStringLiteral("lblMinus"), {3330, 2310, 180, 255}, p, page), QStringLiteral("-"));
        add(lists, 1, {3600, 2280, 3000, 315}, p);
    }
    for (int i = 0; i <= 1; ++i) {
        lists(i)->setStyle(editable ? 0 : 2);
        if (editable) lists(i)->setText(QStringLiteral("Measure"));
    }
    if (editable) {
        add<Line>(QStringLiteral("linFraction"), {}, p)->setPoints(kLabelLeft, 2700, 6600, 2700);
        // The divisor is a label and not a third list because it repeats a measure chosen above
        // the line: X on page 6 and Y on page 7, as the formula captions say. Its text here is
        // only a design value.
        Label* divisor = add(page == 6 ? lblSCPDiff4 : lblSCPMarkup4, {2040, 2820, 3000, 315}, p);
        divisor->setCaption(QStringLiteral("Label3"));
        divisor->setAlignment(2);
        divisor->setBackColor(kLightBack);
    }
}

// The left side holds the dimension list, the hierarchy list and the member tree; the right side
// holds the name, the formula text, a hint and the keypad. Clicks in the tree and on the keypad
// reach tvwSCCustom_Click and butPad_Click.
void VmCalculationsCtrl::buildCustom() {
    Frame* p = fraStep(8);
    // The banner is created before the title because addTitle places its labels inside it and
    // reads its height.
    PictureBox* b = add(banner, 6, {0, 0, kWidth, 1095}, p);
    addTitle(8, 10, QStringLiteral("Custom Formula"),
             QStringLiteral("You can define any valid mdx expression as a custom formula. Members can be selected from all cube "
                            "dimensions and all mdx functions are supported."),
             b);
    Frame* f = add(fraSCCustom1, {kLabelLeft, 1140, 3600, 735}, p);
    f->setBorderStyle(0);
    captionLabel(add(lblSCCustom1, {0, 30, 600, 255}, f), QStringLiteral("Name"));
    add(txtIndCustom, {4080, 1140, 3000, 315}, p)->setText(QStringLiteral("Indicator"));
    // This position is relative to fraSCCustom1, which starts at 240, 1140, so on the page the
    // list is at 240, 1500, just above the hierarchy list at 1920.
    ComboBox* dims = add(cmbSCCustom, {0, 360, 3600, 315}, f);
    dims->setStyle(0);
    dims->setText(QStringLiteral("Dimension"));
    ComboBox* hiers = add(cmbSCHierarchies, {kLabelLeft, 1920, 3600, 315}, p);
    hiers->setStyle(2);
    ImageList* icons = add(imgIcons, {}, p);
    // The icons are added in order of depth, so the first has one square and the twelfth has
    // twelve. A different order would show the wrong depth in the tree.
    for (int n = 1; n <= 12; ++n) icons->add(depthIcon(n));
    TreeView* tree = add(tvwSCCustom, {kLabelLeft, 2280, 3600, 2295}, p);
    tree->setImageList(icons);
    TextBox* formula = add(txtSCCustom2, {4080, 1560, 3495, 1215}, p);
    formula->setMultiLine(true);
    formula->setScrollBars(2);
    Label* hint = add(Label28, {4080, 2880, 1875, 1695}, p);
    hint->setCaption(QStringLiteral("Click on the member you wish to include in the calculation.") + QString(59, QLatin1Char(' ')) +
                     QStringLiteral("When using hierarchical dimensions, calculation formulas should only include members from the same level."));
    hint->setWordWrap(true);
    hint->setFontSize(7);  // both sentences beside the keypad
    PictureBox* pad = add(boxSCCustom1, {6075, 2880, 1500, 1815}, p);
    // Each key gives its caption, its cell and how many rows and columns it spans. The grid has 5
    // rows and 4 columns; 18 keys fill its 20 cells because + is two rows high and 0 is two
    // columns wide.
    const struct {
        const char* caption;
        int row, column, rows, columns;
    } keys[] = {{"%", 0, 0, 1, 1}, {"/", 0, 1, 1, 1}, {"*", 0, 2, 1, 1}, {"-", 0, 3, 1, 1}, {"7", 1, 0, 1, 1}, {"8", 1, 1, 1, 1},
                {"9", 1, 2, 1, 1}, {"+", 1, 3, 2, 1}, {"4", 2, 0, 1, 1}, {"5", 2, 1, 1, 1}, {"6", 2, 2, 1, 1}, {"1", 3, 0, 1, 1},
                {"2", 3, 1, 1, 1}, {"3", 3, 2, 1, 1}, {"(", 3, 3, 1, 1}, {"0", 4, 0, 1, 2}, {".", 4, 2, 1, 1}, {")", 4, 3, 1, 1}};
    // The bound must equal the number of entries in keys. The position in the table becomes the
    // index passed to butPad_Click, so reordering the keys changes what that handler receives.
    for (int i = 0; i < 18; ++i) {
        const auto& k = keys[i];
        // A cell is 360 by 360. The 0 key, at row 4 and column 0 with two columns, gets left 0,
        // top 1440, width 720 and height 360. The full grid of 1440 by 1800 fits into the 1500 by
        // 1815 pad.
        add(butPad, i, {k.column * 360, k.row * 360, k.columns * 360, k.rows * 360}, pad)->setCaption(QString::fromLatin1(k.caption));
    }
}

// The name box is at 1200, higher than on most pages, to leave room for two group frames, the
// measure row and the explanation.
void VmCalculationsCtrl::buildBalance() {
    Frame* p = fraStep(9);
    addTitle(9, 8, QStringLiteral(" Balance Based Calculations"),
             QStringLiteral("Use this calculation if you want to define a balance related calculation. "));
    addNameBox(9, txtIndBalance, 1200);
    Frame* type = add(fraACBalance1, {kLabelLeft, 1620, 3000, 975}, p);
    type->setCaption(QStringLiteral("Balance Type"));
    // Index 0 is the opening balance and 1 the closing balance, the choice that the open argument
    // of balanceFormula expresses.
    add(radACBalance1, 0, {120, 270, 2700, 255}, type)->setCaption(QStringLiteral("Open Balance"));
    add(radACBalance1, 1, {120, 600, 2700, 255}, type)->setCaption(QStringLiteral("Close Balance"));
    radACBalance1(0)->setValue(true);
    Frame* level = add(fraACBalance2, 0, {3480, 1620, 4095, 975}, p);
    level->setCaption(QStringLiteral("Time Level "));
    // The labels have the same rectangles as the two lists created next, so the sizes must be
    // changed together.
    for (auto* l : {add(lblACBalTime, 0, {120, 240, 3855, 315}, level), add(lblACBalHier, 0, {120, 600, 3855, 315}, level)})
        l->setBackColor(kLightBack);
    add(cmbACBalTime, 0, {120, 240, 3855, 315}, level)->setStyle(2);
    add(cmbACBalHier, 0, {120, 600, 3855, 315}, level)->setStyle(2);
    // Index 0 is the measure to the left of the equals sign, and index 1, created below, the one
    // to the right.
    add(cmbACBalMeasures, 0, {kLabelLeft, 2760, 3300, 315}, p)->setStyle(2);
    captionLabel(add<Label>(QStringLiteral("lblEquals"), {3630, 2790, 240, 255}, p, 9), QStringLiteral("="));
    add(cmbACBalMeasures, 1, {3960, 2760, 3300, 315}, p)->setStyle(2);
    Label* help = add<Label>(QStringLiteral("lblBalanceNote"), {kLabelLeft, 3240, kWidth - 480, 1095}, p);
    help->setCaption(QStringLiteral(
        "The balance indicator will be equal to the previous value of the measure selected for every time period defined by the "
        "Time dimension and the hierarchy selected. For example: the opening balance of every month will be equal to the closing "
        "balance of the previous month."));
    help->setWordWrap(true);
}

// The row of two lists mirrors varianceFormula: the first value minus the second, both members of
// the dimension chosen above them.
void VmCalculationsCtrl::buildVariance() {
    Frame* p = fraStep(10);
    addTitle(10, 9, QStringLiteral("Variance Calculations"),
             QStringLiteral("Use this calculation to define actual to budget variance calculations. Calculations can also be based on "
                            "level properties."));
    addNameBox(10, txtIndVariance, 1320);
    captionLabel(add<Label>(QStringLiteral("lblVarDim"), {kLabelLeft, 1770, 1800, 255}, p), QStringLiteral("Dimension"));
    add(cmbACVarDim, {kFieldLeft, 1740, kFieldWidth, 315}, p)->setStyle(2);
    add(cmbACVarValue1, {kLabelLeft, 2400, 3300, 315}, p)->setStyle(2);
    // The label name lblMinus is also used on pages 5 to 7, so the page number is passed as index
    // to keep them apart.
    captionLabel(add<Label>(QStringLiteral("lblMinus"), {3630, 2430, 180, 255}, p, 10), QStringLiteral("-"));
    add(cmbACVarValue2, {3960, 2400, 3300, 315}, p)->setStyle(2);
}

void VmCalculationsCtrl::buildMovement() {
    Frame* p = fraStep(11);
    addTitle(11, 11, QStringLiteral("Movement Type Calculations"),
             QStringLiteral("Use this calculation to track movement between different periods in the cube."));
    addNameBox(11, txtIndMovement, 1200);
    add(cmbACMovMeasures, {kFieldLeft, 1620, kFieldWidth, 315}, p)->setStyle(2);
    Frame* f = add(fraACMovement1, {kLabelLeft, 2040, 5400, 1455}, p);
    f->setCaption(QStringLiteral("Select the Time Level"));
    // Lists and labels take their tops from this one array, so each hidden label stays exactly
    // over its list when a row is moved.
    const int tops[] = {270, 660, 1050};
    add(cmbACMovTime, {120, tops[0], 5160, 315}, f)->setStyle(2);
    add(cmbACMovHier, {120, tops[1], 5160, 315}, f)->setStyle(2);
    add(cmbACMovLevel, {120, tops[2], 5160, 315}, f)->setStyle(2);
    for (auto* l : {add(lblACMovTme, {120, tops[0], 5160, 315}, f), add(lblACMovHier, {120, tops[1], 5160, 315}, f),
                    add(lblACMovLevel, {120, tops[2], 5160, 315}, f)}) {
        l->setBackColor(kLightBack);
        l->setVisible(false);
    }
    captionLabel(add<Label>(QStringLiteral("lblMovementFormula"), {kLabelLeft, 3660, 5400, 255}, p),
                 QStringLiteral("Current_Month = Current_Month - Previous _Month"));
}

// This page has a title only: the empty text makes addTitle leave out the explanation, and no
// input is created.
void VmCalculationsCtrl::buildAllocations() { addTitle(12, 12, QStringLiteral("Advanced Calculations - Allocations"), QString()); }

// The left side lists the rules by dimension and member set; the right side edits a set through an
// operation list, a member tree or MDX text, and a level list. The title is placed by hand because
// the banner is only 855 high and the title sits at 60 instead of 120.
void VmCalculationsCtrl::buildSubcube() {
    Frame* p = fraStep(13);
    PictureBox* b = add(banner, 11, {0, 0, kWidth, 855}, p);
    Label* t = add(fralabel, 15, {kLabelLeft, 60, kWidth - 480, 375}, b);
    t->setCaption(QStringLiteral("Define the calculation subcube"));
    t->setFontBold(true);
    captionLabel(add(Label22, {kLabelLeft, 450, kWidth - 480, 375}, b),
                 QStringLiteral("You specify a subcube to refine how many members a celll based calculation will affect."));
    captionLabel(add(Label7, {kLabelLeft, 900, kWidth - 480, 420}, p),
                 QStringLiteral("A calculation subcube defines the subset of cube that is computed using the calculation formula."))
        ->setWordWrap(true);
    captionLabel(add(Label8, {kLabelLeft, 1320, kWidth - 480, 420}, p),
                 QStringLiteral("Select a dimension, and then select a member set definition from the Members Set drop-down list."))
        ->setWordWrap(true);
    captionLabel(add(Label9, {kLabelLeft, 1830, 600, 255}, p), QStringLiteral("Name"));
    add(txtIndSubcube, {900, 1800, 2700, 315}, p)->setText(QStringLiteral("Indicator"));
    captionLabel(add(Label5, {kLabelLeft, 2190, 2000, 255}, p), QStringLiteral("Business Views"));
    ListView* rules = add(lstRules, {kLabelLeft, 2460, 3960, 2115}, p);
    // The report view is the one that shows column headers. The three columns of 1300 add up to
    // 3900 and so fit the list's width of 3960.
    rules->setView(lvwReport);
    rules->setFullRowSelect(true);
    for (const char* c : {"Dimension", "Member Set", "Member Name"}) rules->columnHeaders().add(-1, QString(), QString::fromLatin1(c), 1300);
    captionLabel(add(Label6, {4320, 2190, 1800, 255}, p), QStringLiteral("Members Set:"));
    add(cmbOperations, {4320, 2460, 3255, 315}, p)->setStyle(2);
    add(trvView, {4320, 2820, 3255, 1395}, p);
    // The text box takes the same rectangle as the tree and starts hidden, so the page opens with
    // the tree. Code that shows one of them has to hide the other.
    TextBox* mdx = add(edtMDX, {4320, 2820, 3255, 1395}, p);
    mdx->setMultiLine(true);
    mdx->setScrollBars(2);
    mdx->setVisible(false);
    add(cmbLevels, {4320, 4260, 3255, 315}, p)->setStyle(2);
}

// Offers the whole subcube or a criterion; the criterion is either a condition picked from lists
// or a typed expression. The page starts with the whole subcube selected, and the inputs for a
// criterion start disabled to match.
void VmCalculationsCtrl::buildCondition() {
    Frame* p = fraStep(14);
    PictureBox* b = add(banner, 12, {0, 0, kWidth, 615}, p);
    Label* t = add(fralabel, 16, {kLabelLeft, 120, kWidth - 480, 375}, b);
    t->setCaption(QStringLiteral("Advanced Calculations - Define the calculation conditon (optional)"));
    t->setFontBold(true);
    add(radEntireCube, {kLabelLeft, 720, kWidth - 480, 255}, p)
        ->setCaption(QStringLiteral("Apply the calculation formula to the entire calculation subcube"));
    add(radCriteria, {kLabelLeft, 1020, kWidth - 480, 255}, p)
        ->setCaption(QStringLiteral("Apply the calculation formula to cells in the calculation subcube that meet the following condition"));
    radEntireCube->setValue(true);
    Frame* cond = add(fraCondition, {480, 1320, 7095, 1215}, p);
    add(radCondition, {120, 240, 2000, 255}, cond)->setCaption(QStringLiteral("Pick a condition"));
    radCondition->setValue(true);
    // The controls of this row read as one sentence: A, condition, comparison, item, In Dimension,
    // dimension. Their order from left to right therefore matters.
    captionLabel(add(lblCondition1, {120, 600, 240, 255}, cond), QStringLiteral("A"));
    add(cmbConditions, {420, 570, 1500, 315}, cond);
    add(cmbEquals, {1980, 570, 900, 315}, cond);
    add(cmbItem, {2940, 570, 1500, 315}, cond);
    captionLabel(add(lblCondition2, {4500, 600, 1000, 255}, cond), QStringLiteral("In Dimension"));
    add(cmbDimensions, {5520, 570, 1455, 315}, cond);
    // The get calls hand plain pointers to the loop, because the members are Ctl wrappers and not
    // pointers themselves.
    for (ComboBox* c : {cmbConditions.get(), cmbEquals.get(), cmbItem.get(), cmbDimensions.get()}) {
        c->setStyle(2);
        c->setEnabled(false);
    }
    Frame* expr = add(Frame1, {480, 2580, 7095, 2055}, p);
    add(radExpression, {120, 240, 2400, 255}, expr)->setCaption(QStringLiteral("Enter an Expression"));
    CommandButton* builder = add(butMDXBuilder, {5400, 180, 1500, 375}, expr);
    builder->setCaption(QStringLiteral("MDX Builder"));
    // The button starts both disabled and hidden, so making it usable takes both settings.
    builder->setEnabled(false);
    builder->setVisible(false);
    TextBox* e = add(edtCondition, {120, 600, 6855, 855}, expr);
    e->setMultiLine(true);
    e->setScrollBars(2);
    e->setEnabled(false);
    Label* note = add(lblNote, {120, 1500, 6855, 495}, expr);
    note->setCaption(QStringLiteral("Note: The MDX expression must evaluate to a Boolean value.  It is used to determine whether the "
                                    "calculation formula will be applied to a given cell in the calculation subcube."));
    note->setWordWrap(true);
    note->setEnabled(false);
}

// Needs every control it touches to exist already, as it assigns straight through the members. For
// control arrays, wire passes each control with its index, and the inner handler copies that
// index, so one method can tell which element was clicked.
void VmCalculationsCtrl::wireHandlers() {
    butNext->Click = [this] { butNext_Click(); };
    butBack->Click = [this] { butBack_Click(); };
    butFinish->Click = [this] { butFinish_Click(); };
    butCancel->Click = [this] { butCancel_Click(); };
    butHelp.wire([this](CommandButton* b, int i) { b->Click = [this, i] { butHelp_Click(i); }; });

    // Ten name boxes share nameBoxChange. Each handler passes its own box together with a text
    // naming that box's event, so a copied line needs all three names changed.
    txtIndGrowth->Change = [this] { nameBoxChange(txtIndGrowth, "Private Sub txtIndGrowth_Change()"); };
    txtIndTime->Change = [this] { nameBoxChange(txtIndTime, "Private Sub txtIndTime_Change()"); };
    txtIndRatio->Change = [this] { nameBoxChange(txtIndRatio, "Private Sub txtIndRatio_Change()"); };
    txtIndDiff->Change = [this] { nameBoxChange(txtIndDiff, "Private Sub txtIndDiff_Change()"); };
    txtIndPDiff->Change = [this] { nameBoxChange(txtIndPDiff, "Private Sub txtIndPDiff_Change()"); };
    txtIndMarkup->Change = [this] { nameBoxChange(txtIndMarkup, "Private Sub txtIndMarkup_Change()"); };
    txtIndCustom->Change = [this] { nameBoxChange(txtIndCustom, "Private Sub txtIndCustom_Change()"); };
    txtIndBalance->Change = [this] { nameBoxChange(txtIndBalance, "Private Sub txtIndBalance_Change()"); };
    txtIndVariance->Change = [this] { nameBoxChange(txtIndVariance, "Private Sub txtIndVariance_Change()"); };
    txtIndMovement->Change = [this] { nameBoxChange(txtIndMovement, "Private Sub txtIndMovement_Change()"); };

    cmbSCGrowthTime.wire([this](ComboBox* c, int i) { c->Click = [this, i] { cmbSCGrowthTime_Click(i); }; });
    cmbSCGrowthHier.wire([this](ComboBox* c, int i) { c->Click = [this, i] { cmbSCGrowthHier_Click(i); }; });
    cmbSCTime.wire([this](ComboBox* c, int i) { c->Click = [this, i] { cmbSCTime_Click(i); }; });
    cmbSCTimeHier.wire([this](ComboBox* c, int i) { c->Click = [this, i] { cmbSCTimeHier_Click(i); }; });

    // Of the two-measure pages only 6 and 7 have their lists wired; they are also the ones with a
    // divisor label that depends on the chosen measure.
    cmbSCPDiff.wire([this](ComboBox* c, int i) { c->Click = [this, i] { cmbSCPDiff_Click(i); }; });
    cmbSCPMarkup.wire([this](ComboBox* c, int i) { c->Click = [this, i] { cmbSCPMarkup_Click(i); }; });

    cmbSCCustom->Click = [this] { cmbSCCustom_Click(); };
    // The method is named after a change, but it runs on the list's Click event; cmbOperations and
    // cmbLevels below are wired in the same way.
    cmbSCHierarchies->Click = [this] { cmbSCHierarchies_Change(); };
    tvwSCCustom->Click = [this] { tvwSCCustom_Click(); };
    // Expanding and collapsing both run the same method, and the node is dropped, so that method
    // cannot tell from its arguments which node or direction it was.
    tvwSCCustom->Expand = [this](Node*) { tvwSCCustom_Expand(); };
    tvwSCCustom->Collapse = [this](Node*) { tvwSCCustom_Expand(); };
    butPad.wire([this](CommandButton* b, int i) { b->Click = [this, i] { butPad_Click(i); }; });

    cmbACBalTime.wire([this](ComboBox* c, int i) { c->Click = [this, i] { cmbACBalTime_Click(i); }; });
    cmbACBalHier.wire([this](ComboBox* c, int i) { c->Click = [this, i] { cmbACBalHier_Click(i); }; });
    cmbACVarDim->Click = [this] { cmbACVarDim_Click(); };
    cmbACMovTime->Click = [this] { cmbACMovTime_Click(); };
    cmbACMovHier->Click = [this] { cmbACMovHier_Click(); };

    lstRules->ItemClick = [this](ListItem* item) { lstRules_ItemClick(item); };
    cmbOperations->Click = [this] { cmbOperations_Change(); };
    // Unlike the custom formula tree, this one has separate methods for expanding and collapsing,
    // and each receives the node.
    trvView->Expand = [this](Node* n) { trvView_Expand(n); };
    trvView->Collapse = [this](Node* n) { trvView_Collapse(n); };
    trvView->NodeClick = [this](Node* n) { trvView_NodeClick(n); };
    cmbLevels->Click = [this] { cmbLevels_Change(); };
    edtMDX->Change = [this] { edtMDX_Change(); };
}

// Returns the member array itself, so that buildTwoMeasurePage fills the real lists and not a
// copy. Page 7 falls under default, as would any page outside 4 to 7, so callers must keep to that
// range.
CtlArray<ComboBox>& VmCalculationsCtrl::twoMeasureLists(int page) {
    switch (page) {
    case 4: return cmbSCRatio;
    case 5: return cmbSCDiff;
    case 6: return cmbSCPDiff;
    default: return cmbSCPMarkup;
    }
}

// Goes with twoMeasureLists and must map the same pages. The reference is passed on to addNameBox,
// which creates the text box in it.
Ctl<TextBox>& VmCalculationsCtrl::twoMeasureNameBox(int page) {
    switch (page) {
    case 4: return txtIndRatio;
    case 5: return txtIndDiff;
    case 6: return txtIndPDiff;
    default: return txtIndMarkup;
    }
}

}  // namespace vt::calculations
