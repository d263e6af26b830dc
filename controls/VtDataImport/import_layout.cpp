// The wizard's pages: every page is a borderless frame at the top left of the page area; the
// command frame lies below them.

#include "vm_data_import_ctrl.h"

#include "import_private.h"

#include "common/product_names.h"
#include "ui/controls/basic.h"
#include "ui/controls/commondialog.h"
#include "ui/controls/containers.h"
#include "ui/controls/filelists.h"
#include "ui/controls/flexgrid.h"
#include "ui/controls/imagelist.h"
#include "ui/controls/listview.h"
#include "ui/controls/lists.h"
#include "ui/controls/treeview.h"
#include "ui/controls/menu.h"
#include "ui/controls/ranges.h"
#include "ui/factory.h"

#include <QImage>

namespace vt::dataimport {

using namespace vt::ui;

namespace {

constexpr int kWidth = 8415;
// The page height plus the 810 of the command frame makes the control's full height of 6465, set
// in build(). Change one and the other two must follow.
constexpr int kPageHeight = 5655;
constexpr Geom kPage{0, 0, kWidth, kPageHeight};
// Used twice: to ask whether the selector is registered, and then to create it.
const QString kCubeSelectorProgId = QStringLiteral("VmCubeSelector.VmCubeSelectorCtrl");

// Makes a plain 16 by 16 square of one colour, used as a list icon on the match page. The format
// has no transparency, so the whole square is painted.
QImage marker(QRgb colour) {
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

}  // namespace

// Adds a wrapping caption to the lblText control array, under the frame given. Mind the argument
// order: top comes first and height, left and width last, so (270, text, 375, 1380, 3300) lies at
// left 1380, top 270, and is 3300 wide and 375 high.
Label* VmDataImportCtrl::addText(Frame* page, int top, const QString& text, int height, int left, int width) {
    const QList<int> used = lblText.indexes();
    // The first caption gets 0 and later ones the last used index plus one, so indexes follow the
    // order of the calls. A caption inserted on an early page shifts the indexes of all captions
    // added after it.
    const int index = used.isEmpty() ? 0 : used.last() + 1;
    Label* l = add(lblText, index, {left, top, width, height}, page);
    l->setCaption(text);
    l->setWordWrap(true);
    return l;
}

// Creates every control once, in an order that matters. The frames come first because each page
// builder looks up its own frame and puts controls into it; wireHandlers comes last because it
// reaches through the controls to set their handlers. Values set by the builders therefore change
// before those handlers are in place.
void VmDataImportCtrl::build() {
    setWidth(kWidth);
    setHeight(6465);
    // Steps 1 and 2 serve both routes. From step 3 the file route goes on in fraStep (3 to 7) and
    // the report route in fraStepReports (3 to 6). All these frames share the same rectangle and
    // cover one another, so one has to be shown at a time.
    for (int i = 1; i <= 7; ++i) add(fraStep, i, kPage)->setBorderStyle(0);
    for (int i = 3; i <= 6; ++i) add(fraStepReports, i, kPage)->setBorderStyle(0);
    buildFrame();
    buildWelcome();
    buildCubePage();
    buildInputPage();
    buildPreviewPage();
    buildFormatPage();
    buildMatchPage();
    buildOptionsPage();
    buildReportPages();
    wireHandlers();
}

// Positions here are relative to fraCommand, not to the control. The last button ends at 7080 +
// 1095 = 8175, which leaves the same margin of 240 on the right as the Help button has on the
// left.
void VmDataImportCtrl::buildFrame() {
    Frame* f = add(fraCommand, {0, kPageHeight, kWidth, 810});
    f->setBorderStyle(0);
    // butHelp is a control array, hence the index 0; wireHandlers passes that index on to the
    // click handler.
    CommandButton* help = add(butHelp, 0, {240, 240, 495, 375}, f);
    help->setCaption(QStringLiteral("?"));
    help->setToolTipText(QStringLiteral("Help"));
    add(butBack, {3480, 240, 1095, 375}, f)->setCaption(QStringLiteral("<- Back"));
    add(butNext, {4620, 240, 1095, 375}, f)->setCaption(QStringLiteral("Next ->"));
    add(butFinish, {5880, 240, 1095, 375}, f)->setCaption(QStringLiteral("Finish"));
    add(butCancel, {7080, 240, 1095, 375}, f)->setCaption(QStringLiteral("Cancel"));
}

// The host program's name is filled in from common::kHostProgramName, so it isn't spelled out in
// the caption.
void VmDataImportCtrl::buildWelcome() {
    Frame* p = fraStep(1);
    addText(p, 600, QStringLiteral("Welcome to the"), 375)->setFontSize(14);
    Label* title = addText(p, 1020, QStringLiteral("Data Loading Wizard"), 495);
    title->setFontSize(18);
    title->setFontBold(true);
    addText(p, 1920, QStringLiteral("This wizard enables you to load data into a cube from a flat file, or a %1 Spreadsheet.")
                    .arg(common::kHostProgramName), 615);
    add(chkSkip, {240, 5040, 4500, 255}, p)->setCaption(QStringLiteral("&Skip this screen in the future"));
}

// The page on which the routes part: optnFromReport and optnFromFile decide which set of later
// pages applies.
void VmDataImportCtrl::buildCubePage() {
    Frame* p = fraStep(2);
    addText(p, 120, QStringLiteral("Select cube to load data into."))->setFontBold(true);
    addText(p, 420, QStringLiteral("Please select the cube to load data into.  You can also select any cub file available to you."));
    // The route choice lies below the selector, each description on one line.
    add(optnFromReport, {240, 5070, 3600, 255}, p)->setCaption(QStringLiteral("Import data from report"));
    add(lblImportFromReport, {480, 5325, 3600, 255}, p)->setWordWrap(true);
    add(optnFromFile, {4080, 5070, 3600, 255}, p)->setCaption(QStringLiteral("Import data from file"));
    add(lblImportFromFile, {4320, 5325, 3855, 255}, p)->setWordWrap(true);
    // The report route is the starting choice. Its Click handler isn't attached yet, so this line
    // doesn't run optnFromReport_Click, and whatever that handler sets up must not be counted on
    // at this point.
    optnFromReport->setValue(true);
    // The cube selector's library may not be installed: the page then says so.
    if (isProgIdRegistered(kCubeSelectorProgId)) {
        // Assigned only when the library is registered. In the other branch VmCubeSelectorCtrl1 is
        // left as it was, so code that uses the selector must first check that there is one. The
        // selector ends at 705 + 4335 = 5040, just above the route buttons at 5070.
        VmCubeSelectorCtrl1 = createControl(*this, kCubeSelectorProgId, QStringLiteral("VmCubeSelectorCtrl1"),
                                            {240, 705, 7935, 4335}, p);
    } else {
        addText(p, 1200, QStringLiteral("The cube selector is not installed, so no cube can be chosen."));
    }
}

// Drive, folder and file lists are separate controls; nothing here links them, and it is the
// Change and PathChange handlers attached in wireHandlers that react when one of them moves.
void VmDataImportCtrl::buildInputPage() {
    Frame* p = fraStep(3);
    addText(p, 120, QStringLiteral("Input File"))->setFontBold(true);
    addText(p, 420, QStringLiteral("Please select the input file to load into your selected cube."));
    add(DriveInput, {240, 900, 3600, 315}, p);
    add(DirInput, {240, 1320, 3600, 3600}, p);
    // Two patterns in one string, parted by a semicolon. A later change of pattern runs the same
    // handler as a change of folder.
    add(FileInput, {4080, 900, 4095, 3600}, p)->setPattern(QStringLiteral("*.txt;*.csv"));
    // Style 2 is a drop-down list without free typing. The list gets no entries here.
    add(cmbInputFileTypes, {4080, 4620, 4095, 315}, p)->setStyle(2);
}

void VmDataImportCtrl::buildPreviewPage() {
    Frame* p = fraStep(4);
    addText(p, 120, QStringLiteral("Input file Preview"))->setFontBold(true);
    addText(p, 420, QStringLiteral("Here you can preview the data input file, and also select the start row."));
    addText(p, 720, QStringLiteral("The selected file should be delimited, with characters such as commas or tabs seperating each field."));
    // Controls added with kind as their parent are placed relative to this inner frame, so their
    // tops start again near 0.
    Frame* kind = add(fraDataType, {240, 1020, 4800, 1095}, p);
    kind->setCaption(QStringLiteral("Original Data Type"));
    add(optDelimited, {120, 270, 1200, 255}, kind)->setCaption(QStringLiteral("Delimited"));
    addText(kind, 270, QStringLiteral("- Characters such as commas or tabs seperate each field."), 375, 1380, 3300);
    add(optFixedWidth, {120, 660, 1200, 255}, kind)->setCaption(QStringLiteral("Fixed Width"));
    addText(kind, 660, QStringLiteral("- Fields are aligned in columns with spaces between each field."), 375, 1380, 3300)->setEnabled(false);
    optDelimited->setValue(true);
    // Fixed width is shown but can't be chosen: the button and its description are both disabled,
    // and wireHandlers attaches nothing to either option. Delimited stays the value set above.
    optFixedWidth->setEnabled(false);
    addText(p, 1020, QStringLiteral("Choose the file type that best describes your data"), 375, 5160, 3000);
    addText(p, 1410, QStringLiteral("The import wizard has determined that your data is Delimited."), 435, 5160, 3000);
    addText(p, 1860, QStringLiteral("If this is correct, choose Next, or choose the data type that best describes your data."), 435, 5160, 3000);
    addText(p, 2280, QStringLiteral("Start import at row:"), 255, 240, 1800);
    // Despite its prefix this is an entry field: it takes text, and its typed keys are filtered to
    // digits in wireHandlers.
    add(lblStart, {2100, 2250, 900, 315}, p)->setText(QStringLiteral("1"));
    UpDown* spin = add(spnStart, {3000, 2250, 255, 315}, p);
    // Min and Max are both 1, so the spinner can't move until Max is raised to suit a file.
    spin->setMin(1);
    spin->setMax(1);
    addText(p, 2700, QStringLiteral("Sample of the selected file (up to first 20 rows)."));
    FlexGrid* g = add(grdPreview, {240, 3000, 7935, 2535}, p);
    // No fixed rows or columns, so the first line of the file is an ordinary row of cells and not
    // a heading. grdPreview2 on the next page is left with its own defaults.
    g->setFixedRows(0);
    g->setFixedCols(0);
}

void VmDataImportCtrl::buildFormatPage() {
    Frame* p = fraStep(5);
    addText(p, 120, QStringLiteral("Input file format"))->setFontBold(true);
    addText(p, 420, QStringLiteral("Please choose the delimiters and text qualifiers for your input file."));
    addText(p, 720, QStringLiteral("This screen lets you set the delimiters your data contains.  You can see how your text is affected in "
                                   "the preview below."), 435);
    Frame* d = add(fraDelimiters, {240, 1200, 4800, 975}, p);
    d->setCaption(QStringLiteral("Delimiters"));
    add(chkTab, {120, 270, 1000, 255}, d)->setCaption(QStringLiteral("Tab"));
    add(chkSemi, {1200, 270, 1300, 255}, d)->setCaption(QStringLiteral("Semicolon"));
    add(chkComma, {2600, 270, 1000, 255}, d)->setCaption(QStringLiteral("Comma"));
    add(chkColon, {120, 600, 1000, 255}, d)->setCaption(QStringLiteral("Colon"));
    add(chkOther, {1200, 600, 900, 255}, d)->setCaption(QStringLiteral("Other:"));
    // Holds the character that goes with the Other box. Its Change has a handler of its own, while
    // the five delimiter boxes go straight to DrawDataPreview.
    add(edtOther, {2100, 570, 900, 315}, d);
    add(chkConsecutive, {5280, 1290, 2895, 255}, p)->setCaption(QStringLiteral("Treat consecutive delimiters as one"));
    addText(p, 1650, QStringLiteral("Text Qualifier:"), 255, 5280, 1300);
    ComboBox* q = add(cmbTextQual, {6600, 1620, 900, 315}, p);
    q->setStyle(2);
    // The double quote is entry 0 and the single quote entry 1. No entry is selected here.
    q->addItem(QStringLiteral("\""));
    q->addItem(QStringLiteral("'"));
    add(chkHeaderLine, {5280, 2010, 2895, 255}, p)->setCaption(QStringLiteral("File Has Header Line"));
    addText(p, 2400, QStringLiteral("Sample of the selected file (up to first 20 rows)."));
    add(grdPreview2, {240, 2700, 7935, 2835}, p);
}

void VmDataImportCtrl::buildMatchPage() {
    Frame* p = fraStep(6);
    addText(p, 120, QStringLiteral("Match Fields"))->setFontBold(true);
    addText(p, 420, QStringLiteral("Here you must match the fields in your input file to the fields in the cube."));
    ImageList* icons = add(imgIcons);
    // Grey is added first and green second. That order gives each picture its place in the list,
    // so swapping the two lines would swap the colours wherever an icon is picked by its place.
    icons->add(marker(qRgb(192, 192, 192)));
    icons->add(marker(qRgb(0, 160, 0)));
    // Sets up one report-style list with equal columns. Each gets its share of the width less 60:
    // the single column of a 2655 wide list becomes 2595, and the four columns of lstRules about
    // 1923 each. The width is divided by the number of headings, so the heading list must not be
    // empty.
    auto list = [&](Ctl<ListView>& l, Geom g, QStringList columns) {
        ListView* v = add(l, g, p);
        v->setView(lvwReport);
        v->setIcons(icons);
        v->setSmallIcons(icons);
        for (const QString& c : columns) v->columnHeaders().add(-1, QString(), c, g.width / columns.size() - 60);
        return v;
    };
    list(lstInputFields, {240, 780, 2655, 2415}, {QStringLiteral("Input File Field")});
    list(lstCubeFields, {5520, 780, 2655, 2415}, {QStringLiteral("Cube Field")});
    list(lstRules, {240, 3300, 7935, 1335},
         {QStringLiteral("Input Field"), QStringLiteral("Rule"), QStringLiteral("Cube Field"), QStringLiteral("Member")});
    add(butGuess, {3240, 1800, 1935, 375}, p)->setCaption(QStringLiteral("Reset Rules"));
    // Fills the gap between the two field lists: they leave 2895 to 5520 free, and the label takes
    // 2985 to 5430, with 90 to spare on each side. It ends at 3195, level with the bottom of both
    // lists, and stays hidden until there is something to say.
    Label* time = add(lblTimeMembers, {2985, 2235, 2445, 960}, p);
    time->setWordWrap(true);
    time->setAlignment(2);  // centred under Reset Rules
    time->setVisible(false);
    add(lblDragInfo1, {240, 4680, 7935, 255}, p);
    add(lblDragInfo2, {240, 4950, 7935, 255}, p);
    add(lblDragInfo3, {240, 5220, 7935, 255}, p);
    // A popup menu has no place in the layout, hence the empty geometry and the null parent. It is
    // hidden so that it doesn't appear as a menu of its own, and it must exist before
    // mnuSetDefault, which is added under it.
    add(mnuCubePopup, {}, nullptr)->setCaption(QStringLiteral("CubePopup"));
    mnuCubePopup->setVisible(false);
    add(mnuSetDefault, {}, mnuCubePopup)->setCaption(QStringLiteral("Set Default"));
}

// The options of the file route. They are laid out separately from those of report step 6, yet
// most of them have a twin there; optionControls pairs the twins so that one set of handlers can
// serve both.
void VmDataImportCtrl::buildOptionsPage() {
    Frame* p = fraStep(7);
    addText(p, 120, QStringLiteral("Here you can select the options for loading data.  You can also specify error log and audit files."), 435);
    Frame* f = add(fraOptions, {240, 2520, 3855, 1335}, p);
    f->setCaption(QStringLiteral("Processing Options"));
    add(radInitialize, {120, 270, 1800, 255}, f)->setCaption(QStringLiteral("Initialize Cube"));
    add(radOverwrite, {120, 600, 1800, 255}, f)->setCaption(QStringLiteral("Overwrite Data"));
    add(radAppend, {1980, 270, 1800, 255}, f)->setCaption(QStringLiteral("Append Data"));
    add(radReverse, {1980, 600, 1800, 255}, f)->setCaption(QStringLiteral("Reverse Data"));
    add(chkErrorLog, {240, 720, 1800, 255}, p)->setCaption(QStringLiteral("Error Log File"));
    add(edtErrorLog, {2100, 690, 5400, 315}, p);
    add(butBrowse, {7560, 690, 495, 315}, p)->setCaption(QStringLiteral("..."));
    ComboBox* e = add(cmbError, {2100, 1110, 2400, 315}, p);
    e->setStyle(2);
    // Keep this order the same as in cmbErrorReports: both boxes report to errorChoiceClick, which
    // is told the route but not the wording, so an entry's place has to mean the same in each.
    e->addItem(QStringLiteral("Ignore Errors"));
    e->addItem(QStringLiteral("Stop on errors"));
    add(chkAuditLog, {240, 1560, 2400, 255}, p)->setCaption(QStringLiteral("Create an Audit File"));
    add(chkProcessAll, {240, 1980, 2400, 255}, p)->setCaption(QStringLiteral("Process all records"));
    add(lblNumToProcess, {2760, 1980, 1800, 255}, p)->setCaption(QStringLiteral("Records to process"));
    add(edtRecords, {4560, 1950, 1200, 315}, p);
    add(butViewAudit, {4320, 2640, 1800, 375}, p)->setCaption(QStringLiteral("View Audit File"));
    add(butViewError, {6240, 2640, 1800, 375}, p)->setCaption(QStringLiteral("View Error Log"));
    add(butRun, {4320, 3240, 1800, 375}, p)->setCaption(QStringLiteral("Execute Data Load"));
    add(butSave, {6240, 3240, 1800, 375}, p)->setCaption(QStringLiteral("Save Loading Profile"));
    add(trvProgress, {240, 3960, 7935, 1500}, p);
    // A dialog component without a place on the page, so it takes no geometry and no parent.
    add(cdlLogFile);
    // Both viewers start disabled, as no load has run yet that could have left a trail or a log to
    // show.
    butViewAudit->setEnabled(false);
    butViewError->setEnabled(false);
}

void VmDataImportCtrl::buildReportPages() {
    // Step 3: the report range.
    Frame* p3 = fraStepReports(3);
    addText(p3, 120, QStringLiteral("Select the report range"))->setFontBold(true);
    addText(p3, 420, QStringLiteral("Please select the report range which contains the data you want to import into the cube."));
    Frame* r = add(fraReportRange, {240, 900, 7935, 855}, p3);
    r->setCaption(QStringLiteral("Report Range"));
    TextBox* range = add(txtReportRange, {120, 330, 6900, 315}, r);
    // The range can't be typed; the button beside it is the way to choose one.
    range->setLocked(true);
    add(butGetRange, {7140, 330, 615, 315}, r)->setCaption(QStringLiteral("..."));
    add(lblSelectRange, {240, 1920, 7935, 495}, p3)->setWordWrap(true);
    add(lblHitNext, {240, 2520, 7935, 735}, p3)->setWordWrap(true);
    addText(p3, 3480, QStringLiteral("Scanning Report"))->setFontBold(true);
    add(prgBarScanReportRange, {240, 3780, 7935, 315}, p3);

    // Step 4: before the analysis.
    Frame* p4 = fraStepReports(4);
    add(lblUnlocatedDims, {240, 120, 7935, 1095}, p4)->setWordWrap(true);
    ListView* defaults = add(lstDefaultMembers, {240, 1320, 7935, 1695}, p4);
    defaults->setView(lvwReport);
    // The first two columns are about 3927 wide each and together take some 7854 of the 7935
    // available. The third column, 2400 wide, therefore begins at the right edge and is reached by
    // scrolling.
    defaults->columnHeaders().add(-1, QString(), QStringLiteral("Dimension"), 7935 / 2 - 40);
    defaults->columnHeaders().add(-1, QString(), QStringLiteral("Member"), 7935 / 2 - 40);
    defaults->columnHeaders().add(-1, QString(), QStringLiteral("Full Name"), 2400);
    add(butDefaultMember, {240, 3030, 2400, 375}, p4)->setCaption(QStringLiteral("Select default member"));
    add(chkLoadParents, {2880, 3060, 5295, 315}, p4)
        ->setCaption(QStringLiteral("Enable loading into parent members (Applys only to category dimensions)"));
    Frame* incorrect = add(fraIncorrectCells, {240, 3420, 7935, 1035}, p4);
    incorrect->setCaption(QStringLiteral("Incorrect marked cells"));
    add(butSelectDataCells, {120, 300, 1800, 375}, incorrect)->setCaption(QStringLiteral("Select Data Cells"));
    add(lblCheckDataCells, {2040, 270, 5775, 735}, incorrect)->setWordWrap(true);

    // Step 5: after the analysis.
    Frame* p5 = fraStepReports(5);
    Frame* pick = add(fraSelectDataCells, {240, 120, 7935, 975}, p5);
    pick->setCaption(QStringLiteral("Select data cells to be imported"));
    add(cmdDeselectDataCells, {120, 270, 1500, 315}, pick)->setCaption(QStringLiteral("Exclude Data"));
    add(lblExclude, {1740, 300, 6075, 255}, pick);
    add(cmdReselectDataCells, {120, 600, 1500, 315}, pick)->setCaption(QStringLiteral("Reinclude Data"));
    add(lblInclude, {1740, 630, 6075, 255}, pick);
    // Nothing has been excluded yet, so there is nothing to take back in.
    cmdReselectDataCells->setEnabled(false);
    Frame* made = add(fraNewMembers, {240, 1140, 7935, 1620}, p5);
    made->setCaption(QStringLiteral("Create new members"));
    add(cmdAddMembers, {120, 270, 1800, 375}, made)->setCaption(QStringLiteral("Add Members"));
    add(lblAddMembers, {2040, 330, 5775, 255}, made);
    add(cmdEditNewMembers, {120, 720, 1800, 375}, made)->setCaption(QStringLiteral("Edit New Members"));
    add(lblEditMembers, {2040, 780, 5775, 255}, made);
    add(lblNewMembers, {120, 1140, 7695, 435}, made)->setWordWrap(true);
    // Likewise there are no new members to edit before some have been added.
    cmdEditNewMembers->setEnabled(false);

    // Step 6: the load options of the report route.
    Frame* p6 = fraStepReports(6);
    // This page has no record limit and no button for saving a profile; those exist on the file
    // route only.
    addText(p6, 120, QStringLiteral("Here you can select the options for loading data. You can also specify error logs and audit files."), 435);
    Frame* f = add(Frame6, {240, 2040, 3855, 1335}, p6);
    f->setCaption(QStringLiteral("Processing Options"));
    add(radInitializeReports, {120, 270, 1800, 255}, f)->setCaption(QStringLiteral("Initialize Cube"));
    add(radOverwriteReports, {120, 600, 1800, 255}, f)->setCaption(QStringLiteral("Overwrite Data"));
    add(radAppendReports, {1980, 270, 1800, 255}, f)->setCaption(QStringLiteral("Append Data"));
    add(radReverseReports, {1980, 600, 1800, 255}, f)->setCaption(QStringLiteral("Reverse Data"));
    add(chkErrorReports, {240, 720, 1800, 255}, p6)->setCaption(QStringLiteral("Error Log File"));
    add(edterrorLogReports, {2100, 690, 5400, 315}, p6);
    add(cmderrorReports, {7560, 690, 495, 315}, p6)->setCaption(QStringLiteral("..."));
    ComboBox* e = add(cmbErrorReports, {2100, 1110, 2400, 315}, p6);
    e->setStyle(2);
    e->addItem(QStringLiteral("Ignore Errors"));
    e->addItem(QStringLiteral("Stop on errors"));
    add(chkAuditReports, {240, 1560, 2400, 255}, p6)->setCaption(QStringLiteral("Create an Audit File"));
    add(butViewAuditReports, {4320, 2160, 1800, 375}, p6)->setCaption(QStringLiteral("View Audit File"));
    add(butViewErrorsReports, {6240, 2160, 1800, 375}, p6)->setCaption(QStringLiteral("View Error Log"));
    add(butRunReports, {4320, 2760, 1800, 375}, p6)->setCaption(QStringLiteral("Execute Data Load"));
    // The run's outcome, with the figures named for a reason, gets the room the page has left.
    add(trvProgressReports, {240, 3480, 7935, 1980}, p6);
    butViewAuditReports->setEnabled(false);
    butViewErrorsReports->setEnabled(false);

    buildColourKeys();
}

// Returns the controls of one route's options in a fixed order, so that wireHandlers can treat
// both routes in one loop. The four data choices must stay in the order Initialize, Overwrite,
// Append, Reverse for both routes, because their position is the number handed to dataChoiceClick:
// Append is 2 on either page. Call it only after the option pages have been built.
VmDataImportCtrl::OptionControls VmDataImportCtrl::optionControls(bool reportRoute) {
    if (reportRoute)
        return {chkErrorReports, edterrorLogReports, cmderrorReports, cmbErrorReports, chkAuditReports,
                {radInitializeReports, radOverwriteReports, radAppendReports, radReverseReports}};
    return {chkErrorLog, edtErrorLog, butBrowse, cmbError, chkAuditLog, {radInitialize, radOverwrite, radAppend, radReverse}};
}

// Attaches the event handlers, mostly as thin calls to a method of the control. It runs once, at
// the end of build(), and relies on every control named here having been created. A control added
// to a page without a line here simply does nothing when used.
void VmDataImportCtrl::wireHandlers() {
    butNext->Click = [this] { butNext_Click(); };
    butBack->Click = [this] { butBack_Click(); };
    butFinish->Click = [this] { butFinish_Click(); };
    butCancel->Click = [this] { butCancel_Click(); };
    // Runs for each member of the control array and captures the index by value, so each button
    // keeps its own number.
    butHelp.wire([this](CommandButton* b, int i) { b->Click = [this, i] { butHelp_Click(i); }; });
    chkSkip->Click = [this] { chkSkip_Click(); };
    optnFromFile->Click = [this] { optnFromFile_Click(); };
    optnFromReport->Click = [this] { optnFromReport_Click(); };

    DriveInput->Change = [this] { DriveInput_Change(); };
    DirInput->Change = [this] { DirInput_Change(); };
    FileInput->PathChange = [this] { FileInput_PathChange(); };
    FileInput->PatternChange = [this] { FileInput_PathChange(); };
    cmbInputFileTypes->Click = [this] { cmbInputFileTypes_Click(); };

    spnStart->Change = [this] { spnStart_Change(); };
    lblStart->Change = [this] { lblStart_Change(); };
    // The key is passed by reference so that digitsOnly can alter it. This covers typed
    // characters; the text as a whole is dealt with in lblStart_Change.
    lblStart->KeyPress = [this](int16_t& k) { digitsOnly(k); };
    for (CheckBox* c : {chkTab.get(), chkSemi.get(), chkComma.get(), chkColon.get(), chkOther.get()})
        c->Click = [this] { DrawDataPreview(); };
    edtOther->Change = [this] { edtOther_Change(); };
    chkConsecutive->Click = [this] { chkConsecutive_Click(); };
    cmbTextQual->Click = [this] { cmbTextQual_Click(); };
    chkHeaderLine->Click = [this] { chkHeaderLine_Click(); };

    butGuess->Click = [this] { butGuess_Click(); };
    lstInputFields->Click = [this] { lstInputFields_Click(); };
    lstCubeFields->Click = [this] { lstCubeFields_Click(); };
    // Both lists can start a drag and both can receive one, so they share the press, move, release
    // and drag-over handlers, which are told which list is meant. The pointer l is captured by
    // value because the loop variable is gone when the events arrive. Releasing the button disarms
    // whatever the press had prepared. Only the drop differs by list, and so has two handlers.
    for (ListView* l : {lstInputFields.get(), lstCubeFields.get()}) {
        l->MouseDown = [this, l](int16_t b, int16_t, float x, float y) { listMouseDown(l, b, x, y); };
        l->MouseMove = [this, l](int16_t b, int16_t, float x, float y) { listMouseMove(l, b, x, y); };
        l->MouseUp = [this](int16_t, int16_t, float, float) { disarm(); };
        l->DragOver = [this, l](Control*, float x, float y, int16_t) { listDragOver(l, x, y); };
    }
    lstCubeFields->DragDrop = [this](Control*, float x, float y) { lstCubeFields_DragDrop(x, y); };
    lstInputFields->DragDrop = [this](Control*, float x, float y) { lstInputFields_DragDrop(x, y); };
    mnuSetDefault->Click = [this] { mnuSetDefault_Click(); };

    for (bool report : {false, true}) {
        // o lives for one pass of the loop only. The handlers therefore capture the route flag, or
        // a copy of the control, by value and never o itself.
        const OptionControls o = optionControls(report);
        o.errorLog->Click = [this, report] { errorLogClick(report); };
        o.onError->Click = [this, report] { errorChoiceClick(report); };
        o.errorPath->Change = [this, report] { errorLogChange(report); };
        // Every key is set to 0, so the path can't be edited by hand and changes through the
        // browse button or from code. Both events are needed: keys such as Delete raise KeyDown
        // without a KeyPress.
        o.errorPath->KeyDown = [](int16_t& k, int16_t) { k = 0; };
        o.errorPath->KeyPress = [](int16_t& k) { k = 0; };
        o.browse->Click = [this, report] { browseLog(report); };
        // Both audit boxes write the same doAuditLog, so the box clicked last decides, whichever
        // route it belongs to.
        o.audit->Click = [this, report, box = o.audit] {
            trap(site(this), report ? "Private Sub chkAuditReports_Click()" : "Private Sub chkAuditLog_Click()",
                 [&] { doAuditLog = box->value(); });
        };
        // i is the position in the order fixed by optionControls, so 0 stands for Initialize and 3
        // for Reverse.
        for (int i = 0; i < 4; ++i) o.data[i]->Click = [this, i, report] { dataChoiceClick(i, report); };
    }
    chkProcessAll->Click = [this] { chkProcessAll_Click(); };
    edtRecords->Change = [this] { edtRecords_Change(); };
    edtRecords->KeyPress = [this](int16_t& k) { digitsOnly(k); };
    butViewAudit->Click = [this] { butViewAudit_Click(); };
    // The viewers are shared by the two routes, so each pair of buttons leads to one handler. The
    // run buttons further down have separate handlers, since the routes load in different ways.
    butViewAuditReports->Click = [this] { butViewAudit_Click(); };
    butViewError->Click = [this] { butViewError_Click(); };
    butViewErrorsReports->Click = [this] { butViewError_Click(); };
    butRun->Click = [this] { butRun_Click(); };
    cmdAddMembers->Click = [this] { cmdAddMembers_Click(); };
    cmdEditNewMembers->Click = [this] { cmdEditNewMembers_Click(); };
    butRunReports->Click = [this] { butRunReports_Click(); };
    butSave->Click = [this] { butSave_Click(); };
    butGetRange->Click = [this] { butGetRange_Click(); };
    butDefaultMember->Click = [this] { butDefaultMember_Click(); };
    lstDefaultMembers->DblClick = [this] { lstVwDefaultMembers_DblClick(); };
    chkLoadParents->Click = [this] { chkLoadParents_Click(); };
    butSelectDataCells->Click = [this] { butSelectDataCells_Click(); };
    cmdDeselectDataCells->Click = [this] { cmdDeselectDataCells_Click(); };
    cmdReselectDataCells->Click = [this] { cmdReselectDataCells_Click(); };
}

}  // namespace vt::dataimport
