// The layout check catches each kind of fault a person would see, in the windows as the tests show
// them: each row of the table is a small window with one fault.

#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/controls/listview.h"
#include "ui/form.h"
#include "ui/msgbox.h"
#include "ui/prompt_dialogs.h"
#include "ui/testing/realinput.h"
#include "ui/testing/layout_check.h"
#include "ui/testing/simulator.h"
#include "ui/testing/ui_test.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolBar>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace vt::ui;
using vt::ui::testing::LayoutCheck;

namespace {

// A form its test lays out.
class frmCheck : public Form {
public:
    explicit frmCheck(FormSet* set) : Form(set, "frmCheck") {}
    // Runs as the last step of build(), so what it sets wins over the defaults there. It is read
    // while the form loads, so a test sets it between FormSet::get and show or load. The form is
    // passed in, so goodForm and the table's lambdas need no captures.
    std::function<void(frmCheck&)> builder;
    // Called from Form_Resize. Left empty, the controls stay where builder put them when the
    // window changes size.
    std::function<void(frmCheck&)> onResize;
    // Read by build(), so it too has to be set before the form loads.
    int border = vbFixedSingle;
    // A case adds just the controls it needs. The names given here turn up in the reports, as in
    // "frmCheck.lblName", so the expected texts in the tests depend on them.
    Ctl<Label> lblName{this, "lblName"};
    Ctl<TextBox> txtName{this, "txtName"};
    Ctl<CommandButton> butOK{this, "butOK"};
    Ctl<CommandButton> butCancel{this, "butCancel"};
    Ctl<Frame> fraKind{this, "fraKind"};
    Ctl<ListView> lvwItems{this, "lvwItems"};

    using Form::add;
    using Form::resizeClient;

protected:
    void build() override {
        setCaption("Check");
        setBorderStyle(border);
        // The cases below are laid out against this size. A button at left 4200 with width 1215
        // ends at 5415, beyond the 4800 available.
        resizeClient(4800, 2400);
        if (builder) builder(*this);
    }
    void Form_Resize() override {
        if (onResize) onResize(*this);
    }
};

// A form that would pass: a label, a box and two buttons in their places.
void goodForm(frmCheck& f) {
    // The label ends at 120 + 1200 = 1320, before the box starts at 1440, and the buttons leave a
    // gap between 2040 + 1215 = 3255 and 3360. The lowest edge is 1800 + 375 = 2175, inside the
    // height of 2400.
    f.add(f.lblName, {120, 120, 1200, 255})->setCaption("Name:");
    f.add(f.txtName, {1440, 120, 3000, 315});
    f.add(f.butOK, {2040, 1800, 1215, 375})->setCaption("OK");
    f.add(f.butCancel, {3360, 1800, 1215, 375})->setCaption("Cancel");
}

// Turns the layout check from something that fails a test into something a test can read: reports
// gather in `reported`, and the helpers show a window, take the reports and leave the list empty
// for the next one.
class LayoutCheckTest : public vt::ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // What the check reports is collected here instead of failing the test.
        LayoutCheck::instance().setReporter([this](const QString& m) { reported.append(m); });
    }
    // Shows a form laid out by `build` (its Resize by `resize`) and returns what the check reported.
    QStringList reportFor(const std::function<void(frmCheck&)>& build, const std::function<void(frmCheck&)>& resize = {},
                          int borderStyle = vbFixedSingle) {
        // A form set per call gives each table row a new form, so no control or size carries over
        // from the row before.
        FormSet forms("VtLayoutCheckTest");
        auto& f = forms.get<frmCheck>();
        f.builder = build;
        f.onResize = resize;
        f.border = borderStyle;
        f.show();
        pumpEvents();
        // Copied and cleared before the form unloads, so the result holds what was reported while
        // the form was up.
        const QStringList r = reported;
        reported.clear();
        f.unload();
        pumpEvents();
        return r;
    }
    // The same for a plain Qt window. The caller keeps ownership: the window is closed here, not
    // deleted.
    QStringList reportForWindow(QWidget& w) {
        w.show();
        vt::ui::input::settle();
        pumpEvents();
        const QStringList r = reported;
        reported.clear();
        w.close();
        return r;
    }
    QStringList reported;
};

// For failure messages: an empty list becomes "(nothing)", so a missing report can be told from a
// blank one.
QString joined(const QStringList& l) { return l.isEmpty() ? QStringLiteral("(nothing)") : l.join(QStringLiteral("\n")); }

// Whether one line holds every part.
bool anyContains(const QStringList& l, const QStringList& parts) {
    // The parts must all be in the same line, in whatever order. With "enlarged to " in one line
    // and "overlap" in another the answer is false, and an empty list gives false too.
    for (const QString& s : l) {
        bool all = true;
        for (const QString& p : parts) all = all && s.contains(p);
        if (all) return true;
    }
    return false;
}

TEST_F(LayoutCheckTest, EachRuleCatchesItsFaultInAFormAndAGoodFormPasses) {
    struct Case {
        const char* fault;
        std::function<void(frmCheck&)> build;
        std::function<void(frmCheck&)> resize;
        int borderStyle;
        // Empty means that nothing at all may be reported. Otherwise one line must hold all of
        // these parts, and further lines beside it are accepted.
        QStringList expected;  // what one line reported says
    };
    // The first two rows guard against false alarms, the rest against missed faults. Apart from
    // the last row, no case needs Resize code.
    const Case cases[] = {
        {"good form", goodForm, {}, vbFixedSingle, {}},
        {"good form a person can resize", goodForm, {}, vbSizable, {}},
        {"label text cut off",
         [](frmCheck& f) { f.add(f.lblName, {120, 120, 600, 255})->setCaption("The name of the new cube:"); },
         {}, vbFixedSingle, {"the text \"The name of the new cube:\" of frmCheck.lblName is cut off"}},
        {"button text cut off",
         [](frmCheck& f) { f.add(f.butOK, {120, 120, 500, 375})->setCaption("Save and Close"); },
         {}, vbFixedSingle, {"the text \"Save and Close\" of frmCheck.butOK is cut off"}},
        {"text box too low", [](frmCheck& f) { f.add(f.txtName, {120, 120, 3000, 90}); }, {}, vbFixedSingle,
         {"frmCheck.txtName is too low for its text"}},
        {"overlap",
         [](frmCheck& f) {
             // OK covers 120 to 1335 across and 120 to 495 down. Cancel starts at 900, 300, so the
             // two share an area 435 wide and 195 high.
             f.add(f.butOK, {120, 120, 1215, 375})->setCaption("OK");
             f.add(f.butCancel, {900, 300, 1215, 375})->setCaption("Cancel");
         },
         {}, vbFixedSingle, {"frmCheck.butOK and frmCheck.butCancel overlap"}},
        {"outside the window", [](frmCheck& f) { f.add(f.butOK, {4200, 1800, 1215, 375})->setCaption("OK"); }, {}, vbFixedSingle,
         {"frmCheck.butOK reaches outside the window"}},
        {"outside its container",
         [](frmCheck& f) {
             // The button ends at 1800 + 1215 = 3015, past the frame's width of 2400 but well
             // inside the form's 4800, so the fault is against the frame and not the window.
             f.add(f.fraKind, {120, 120, 2400, 1500})->setCaption("Kind");
             f.add(f.butOK, {1800, 600, 1215, 375}, f.fraKind)->setCaption("OK");
         },
         {}, vbFixedSingle, {"frmCheck.butOK reaches outside frmCheck.fraKind"}},
        {"frame title cut off", [](frmCheck& f) { f.add(f.fraKind, {120, 120, 600, 900})->setCaption("Kind of the members"); }, {},
         vbFixedSingle, {"the title \"Kind of the members\" of frmCheck.fraKind is cut off"}},
        {"column header cut off",
         [](frmCheck& f) {
             f.add(f.lvwItems, {120, 120, 4000, 1500})->setView(lvwReport);
             // The columns take 450 + 900 = 1350 of the list's 4000, so they fit in the list. The
             // fault lies in the first header's text alone.
             f.lvwItems->columnHeaders().add(-1, QString(), QStringLiteral("Description of the member"), 450);
             f.lvwItems->columnHeaders().add(-1, QString(), QStringLiteral("Kind"), 900);
         },
         {}, vbFixedSingle, {"the column header \"Description of the member\" of frmCheck.lvwItems is cut off"}},
        // Resize code that stretches the box with the form but leaves the button where it was.
        {"overlap when enlarged",
         [](frmCheck& f) {
             // As built there is no fault: the box ends at 3120 and the button starts at 3240.
             f.add(f.txtName, {120, 120, 3000, 315});
             f.add(f.butOK, {3240, 120, 1215, 375})->setCaption("OK");
         },
         [](frmCheck& f) {
             // At the built width of 4800 this gives 3000, the width the box already has. At 5400
             // it gives 3600, so the box ends at 3720 and runs over the button at 3240. The
             // overlap starts once the form is wider than 4920.
             if (f.scaleWidth() > 1500) f.txtName->setWidth(f.scaleWidth() - 1800);
         },
         vbSizable, {"enlarged to ", "frmCheck.txtName and frmCheck.butOK overlap"}},
    };
    for (const Case& c : cases) {
        const QStringList r = reportFor(c.build, c.resize, c.borderStyle);
        if (c.expected.isEmpty())
            EXPECT_TRUE(r.isEmpty()) << c.fault << ": " << joined(r).toStdString();
        else
            EXPECT_TRUE(anyContains(r, c.expected)) << c.fault << ": expected \"" << c.expected.join(" ... ").toStdString()
                                                    << "\", got " << joined(r).toStdString();
    }
}

TEST_F(LayoutCheckTest, AWindowIsCheckedAtTheSmallestSizeItDeclares) {
    // A window laid out by Qt whose label may shrink below its text.
    QWidget w;
    w.setWindowTitle("Narrow");
    auto* row = new QHBoxLayout(&w);
    auto* label = new QLabel("The name of the new cube:");
    // An explicit minimum replaces the one the label would take from its text, so the layout lets
    // the window shrink until the text no longer fits.
    label->setMinimumWidth(20);
    row->addWidget(label);
    w.resize(400, 80);
    const QStringList r = reportForWindow(w);
    // The fragments leave out the size between them, which depends on fonts and style. The first
    // one ties the fault to the smallest size and not to the 400 by 80 the window is shown at.
    EXPECT_TRUE(anyContains(r, {"at its smallest size (", "the text \"The name of the new cube:\" of QLabel", "is cut off"}))
        << joined(r).toStdString();
}

TEST_F(LayoutCheckTest, AFormWithoutASmallestSizeComesBackToItsSizeAfterTheCheck) {
    // Resize code that keeps no smallest size: a person who shrinks it to nothing sees nothing.
    FormSet forms("VtLayoutCheckTest");
    auto& f = forms.get<frmCheck>();
    f.builder = goodForm;
    // Loading runs build(), which sets 4800 by 2400. The resize after it has to come second, or
    // build() would undo it.
    f.load();
    // Differs from the size in build(), so a form put back to its built size instead of its
    // current one would fail the comparison below.
    f.resizeClient(4815, 2415);
    // Read back from the form and not taken from the numbers above, so rounding to whole pixels
    // cannot upset the comparison.
    const int width = f.scaleWidth(), height = f.scaleHeight();
    f.show();
    pumpEvents();
    EXPECT_TRUE(reported.isEmpty()) << joined(reported).toStdString();
    EXPECT_EQ(f.scaleWidth(), width);
    EXPECT_EQ(f.scaleHeight(), height);
    f.unload();
}

TEST_F(LayoutCheckTest, MenusBarsAndToolbarsOfAWindowShowAllTheyHold) {
    // A menu bar and a toolbar too narrow for what they hold.
    QMainWindow main;
    main.setWindowTitle("Main");
    for (const char* m : {"&File", "&Edit", "&View", "&Insert", "F&ormat", "&Tools", "&Data", "&Window", "&Help"})
        main.menuBar()->addMenu(QString::fromLatin1(m))->addAction("Item");
    QToolBar* bar = main.addToolBar("Standard");
    bar->setObjectName("Standard");
    for (const char* t : {"New", "Open", "Save", "Print", "Preview", "Spelling", "Cut", "Copy", "Paste", "Undo", "Redo"})
        bar->addAction(QString::fromLatin1(t));
    main.setCentralWidget(new QWidget);
    // The fixed width overrides what the bars ask for, so nine menus and eleven buttons have to
    // share 160 pixels.
    main.setFixedSize(160, 200);
    const QStringList r = reportForWindow(main);
    EXPECT_TRUE(anyContains(r, {"the menu bar does not show all its menus"})) << joined(r).toStdString();
    EXPECT_TRUE(anyContains(r, {"does not show all its buttons"})) << joined(r).toStdString();

    // A menu as wide as its entries needs passes; one narrower cuts its longest entry.
    for (const bool narrow : {false, true}) {
        QMenu menu;
        menu.addAction("&Open");
        menu.addAction("Save the workbook under another name");
        if (narrow) menu.setFixedWidth(80);
        // popup() returns at once, where exec() would block, so the test itself can turn the
        // events and then hide the menu.
        menu.popup(QPoint(100, 100));
        vt::ui::input::settle();
        pumpEvents();
        menu.hide();
        if (narrow)
            EXPECT_TRUE(anyContains(reported, {"the entry \"Save the workbook under another name\" of the menu is cut off"}))
                << joined(reported).toStdString();
        else
            EXPECT_TRUE(reported.isEmpty()) << joined(reported).toStdString();
        // Both passes use the same list, so it is emptied before the next menu opens.
        reported.clear();
    }
}

TEST_F(LayoutCheckTest, EveryDialogIsWideEnoughForItsWholeTitle) {
    // A window narrower than its title, of every kind a test shows: the title bar cuts the title.
    struct Case {
        const char* kind;
        // Builds, shows and closes the window when called, so the work happens inside the loop,
        // under the trace that names the kind.
        std::function<QStringList()> report;
    };
    const QString title = QStringLiteral("Created Successfully");
    const Case cut[] = {
        {"message box",
         [&] {
             QMessageBox box;
             box.setWindowTitle(title);
             box.setFixedSize(120, 80);
             return reportForWindow(box);
         }},
        {"input box",
         [&] {
             QInputDialog box;
             box.setWindowTitle(title);
             box.setFixedSize(120, 100);
             return reportForWindow(box);
         }},
        {"form",
         [&] {
             return reportFor([&](frmCheck& f) {
                 f.setCaption(title);
                 // builder runs last in build(), so this small size replaces the 4800 by 2400 set
                 // there.
                 f.resizeClient(1800, 600);
             });
         }},
    };
    for (const Case& c : cut) {
        SCOPED_TRACE(c.kind);
        const QStringList r = c.report();
        EXPECT_TRUE(anyContains(r, {"the window's title \"Created Successfully\" is cut off"})) << joined(r).toStdString();
    }

    // The boxes the program shows are made as wide as their titles need, however short their text.
    QMessageBox box;
    // The text is much shorter than the title, so a box sized by its text alone would cut the
    // title.
    setUpMessageBox(box, "Done", vbOKOnly, title);
    const QStringList message = reportForWindow(box);
    EXPECT_TRUE(message.isEmpty()) << joined(message).toStdString();
    QInputDialog input;
    setUpInputBox(input, "Name:", QStringLiteral("Name of the new calculated member"), QString());
    const QStringList asked = reportForWindow(input);
    EXPECT_TRUE(asked.isEmpty()) << joined(asked).toStdString();
}

TEST_F(LayoutCheckTest, AControlUnderAWindowItsFormOwnsCannotBeClicked) {
    FormSet forms("VtLayoutCheckTest");
    auto& f = forms.get<frmCheck>();
    f.builder = goodForm;
    f.show();
    pumpEvents();
    int clicks = 0;
    f.butOK->Click = [&clicks] { ++clicks; };
    // A small window of the form's own lying over its OK button.
    QWidget over(f.window(), Qt::Tool);
    over.setWindowTitle("Palette");
    // In screen coordinates, because setGeometry and move on a top-level window take those.
    const QRect ok(f.butOK->widget()->mapToGlobal(QPoint(0, 0)), f.butOK->widget()->size());
    // Ten pixels larger on each side, so no edge of the button shows.
    over.setGeometry(ok.adjusted(-10, -10, 10, 10));
    over.show();
    pumpEvents();
    try {
        // The simulator has to refuse by throwing. If it returns, the next line records the
        // failure.
        vt::ui::testing::Simulator(f).click("butOK");
        ADD_FAILURE() << "the covered button was clicked";
    } catch (const std::logic_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("is covered by the window \"Palette\"")) << e.what();
    }
    // Moved away, it leaves the button to the person.
    over.move(ok.right() + 40, ok.bottom() + 40);
    pumpEvents();
    vt::ui::testing::Simulator(f).click("butOK");
    // Exactly one: the refused click never reached the handler, and the one after the move did.
    EXPECT_EQ(clicks, 1);
    over.close();
    f.unload();
}

}  // namespace
