// The form resizer on a real form: recorded at activation, laid out again when the user resizes
// the window, by the anchor letters in the controls' Tags.

#include "controls/VtSizer/sizer_library.h"
#include "controls/VtSizer/vm_sizer_ctrl.h"
#include "runtime/testing/expect_error.h"
#include "runtime/testing/qt_printers.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/controls/menu.h"
#include "ui/controls/timer.h"
#include "ui/factory.h"
#include "ui/form.h"
#include "ui/latebound.h"
#include "ui/testing/layout_check.h"
#include "ui/testing/simulator.h"
#include "ui/testing/ui_test.h"

#include <QPointer>
#include <algorithm>
#include <gmock/gmock.h>

using namespace vt;
using namespace vt::ui;
using vt::ui::testing::Simulator;

namespace {

// Outer size of the form when the layout is recorded (a sizable border adds 120 x 405 twips).
constexpr int kFormWidth = 6000;
constexpr int kFormHeight = 4500;

// Anchor cases, each label on its own place of frmAnchors, 900 x 255; after the form grows by 600 x
// 300 twips a label has moved or grown by these amounts.
struct AnchorCase {
    const char* tag;
    Geom change;  // left, top, width, height
};
const AnchorCase kAnchorCases[] = {
    {"", {0, 0, 0, 0}},
    {"L", {0, 0, 0, 0}},
    {"T", {0, 0, 0, 0}},
    {"lr", {0, 0, 600, 0}},
    {"LR", {0, 0, 600, 0}},
    {"R", {600, 0, 0, 0}},
    {"B", {0, 300, 0, 0}},
    {"bottom", {0, 0, 0, 300}},  // holds both T and B
    {"rb", {600, 300, 0, 0}},
    {"x-trlb-y", {0, 0, 600, 300}},
};

// Where anchor case i stands at design: two columns of five, each with room to move and grow.
Geom anchorPlace(int i) { return {120 + (i / 5) * 2880, 120 + (i % 5) * 705, 900, 255}; }

class frmResizable : public Form {
public:
    explicit frmResizable(FormSet* set) : Form(set, "frmResizable") {}

    Ctl<CommandButton> butOK{this, "butOK"};
    Ctl<TextBox> txtArea{this, "txtArea"};
    Ctl<Label> lblCorner{this, "lblCorner"};
    Ctl<Label> lblHidden{this, "lblHidden"};
    Ctl<Frame> fraBottom{this, "fraBottom"};
    Ctl<OptionButton> optInside{this, "optInside"};
    CtlArray<CommandButton> butPair{this, "butPair"};
    Ctl<Line> Line1{this, "Line1"};
    Ctl<TimerControl> Timer1{this, "Timer1"};
    Ctl<Menu> mnuFile{this, "mnuFile"};
    QPointer<Control> VmSizerCtrl1;
    int activations = 0;

protected:
    void build() override {
        setCaption("Resizable");
        resizeClient(kFormWidth - 120, kFormHeight - 405);
        add(mnuFile)->setCaption("File");
        add(lblCorner, {0, 0, 600, 255})->setCaption("corner");
        // Two elements of an array, one above the other.
        add(butPair, 0, {3000, 60, 600, 375})->setTag("R");
        add(butPair, 1, {2000, 465, 600, 375})->setTag("R");
        add(txtArea, {120, 900, 5640, 1920})->setTag("trlb");
        txtArea->setMultiLine(true);
        add(lblHidden, {2000, 2000, 600, 255})->setTag("R");
        lblHidden->setVisible(false);
        // A control in a frame moves by the change of the form's size; the frame grows by as much.
        add(fraBottom, {120, 2880, 3000, 900})->setTag("BLR");
        add(optInside, {120, 300, 1500, 255}, fraBottom)->setTag("R");
        add(butOK, {4500, 3600, 1200, 375})->setTag("rb");
        add(Line1)->setPoints(0, 2850, 5880, 2850);
        Line1->setTag("LR");
        add(Timer1)->setTag("R");
        mnuFile->setTag("R");
        VmSizerCtrl1 = createControl(*this, sizer::kSizerProgId, "VmSizerCtrl1", {240, 1320, 450, 450});
    }
    void Form_Activate() override {
        ++activations;
        lateSet(VmSizerCtrl1, "theControls", fromQObject(this));
    }
    void Form_Resize() override { lateCall(VmSizerCtrl1, "doResize"); }
};

// The anchor letters, one label each.
class frmAnchors : public Form {
public:
    explicit frmAnchors(FormSet* set) : Form(set, "frmAnchors") {}
    QPointer<Control> VmSizerCtrl1;

    Label* anchorCase(int i) { return qobject_cast<Label*>(control(QStringLiteral("lblCase%1").arg(i))); }

protected:
    void build() override {
        setCaption("Anchors");
        resizeClient(kFormWidth - 120, kFormHeight - 405);
        int i = 0;
        for (const AnchorCase& c : kAnchorCases) {
            add<Label>(QStringLiteral("lblCase%1").arg(i), anchorPlace(i))->setTag(QString::fromLatin1(c.tag));
            ++i;
        }
        VmSizerCtrl1 = createControl(*this, sizer::kSizerProgId, "VmSizerCtrl1", {5000, 3500, 450, 450});
    }
    void Form_Activate() override { lateSet(VmSizerCtrl1, "theControls", fromQObject(this)); }
    void Form_Resize() override { lateCall(VmSizerCtrl1, "doResize"); }
};

Geom geomOf(Control* c) { return c->geometry(); }

MATCHER_P4(IsAt, left, top, width, height, "") {
    return arg.left == left && arg.top == top && arg.width == width && arg.height == height;
}

class SizerTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        sizer::registerControls();
    }
    void TearDown() override {
        for (Form* f : forms.forms())
            if (f->isLoaded()) f->unload();
        pumpEvents();
        UiTest::TearDown();
    }
    frmResizable& form() { return forms.get<frmResizable>(); }
    sizer::VmSizerCtrl* sizerOf(frmResizable& f) { return qobject_cast<sizer::VmSizerCtrl*>(f.VmSizerCtrl1.data()); }
    FormSet forms{"VtSizerTest"};
};

TEST_F(SizerTest, AnchoredControlsKeepTheirDistancesWhenTheUserResizesTheForm) {
    auto& f = form();
    f.show();
    ASSERT_EQ(f.width(), kFormWidth);
    ASSERT_EQ(f.height(), kFormHeight);
    // The form's first Resize came before its first Activate, while the resizer still held its own,
    // empty collection: nothing moved then, not even the control at 0, 0.
    EXPECT_THAT(geomOf(f.lblCorner), IsAt(0, 0, 600, 255));
    ASSERT_EQ(f.activations, 1);

    Simulator(f).resize(7500, 5250);
    ASSERT_EQ(f.width(), 7500);
    EXPECT_THAT(geomOf(f.butOK), IsAt(6000, 4350, 1200, 375));
    EXPECT_THAT(geomOf(f.txtArea), IsAt(120, 900, 7140, 2670));
    EXPECT_THAT(geomOf(f.lblCorner), IsAt(1, 1, 600, 255));  // raised to 1, without anchor letters
    EXPECT_THAT(geomOf(f.fraBottom), IsAt(120, 3630, 4500, 900));
    EXPECT_THAT(geomOf(f.optInside), IsAt(1620, 300, 1500, 255));  // in the frame, moved by the form's change
    // Both elements of the array find the first element's entry, so both end where its right gap puts them.
    EXPECT_THAT(geomOf(f.butPair(0)), IsAt(4500, 60, 600, 375));
    EXPECT_THAT(geomOf(f.butPair(1)), IsAt(4500, 465, 600, 375));
    // A hidden control is neither recorded nor moved; a line, a timer and a menu are left alone.
    EXPECT_THAT(geomOf(f.lblHidden), IsAt(2000, 2000, 600, 255));
    EXPECT_EQ(f.Line1->x2(), 5880);
}

TEST_F(SizerTest, TheAnchorLettersOfATagDecideWhatMovesAndWhatGrows) {
    // Labels that grow with the form run into their neighbours at other sizes than the one tested.
    ui::testing::LayoutCheck::instance().setResizing(false);
    auto& f = forms.get<frmAnchors>();
    f.show();
    Simulator(f).resize(kFormWidth + 600, kFormHeight + 300);
    int i = 0;
    for (const AnchorCase& c : kAnchorCases) {
        SCOPED_TRACE(c.tag);
        const Geom g = anchorPlace(i);
        EXPECT_THAT(geomOf(f.anchorCase(i++)), IsAt(g.left + c.change.left, g.top + c.change.top, g.width + c.change.width,
                                                     g.height + c.change.height));
    }
}

// A form made smaller than its controls' distances draws them over one another, so the host's code
// sizes it here, not a person.
TEST_F(SizerTest, AFormShrunkPastTheGapsGivesSizesOfOneAndGrowingItRestoresTheLayout) {
    auto& f = form();
    f.show();
    pumpEvents();  // drawn as shown before the host's code shrinks it
    f.move(f.left(), f.top(), 300, 600);
    EXPECT_THAT(geomOf(f.txtArea), IsAt(120, 900, 1, 1));
    EXPECT_THAT(geomOf(f.butOK), IsAt(1, 1, 1200, 375));  // a right and bottom edge before the left and top
    f.move(f.left(), f.top(), kFormWidth, kFormHeight);
    EXPECT_THAT(geomOf(f.txtArea), IsAt(120, 900, 5640, 1920));
    EXPECT_THAT(geomOf(f.butOK), IsAt(4500, 3600, 1200, 375));

    // The next activation records the layout as it is then, clamped values included.
    f.move(f.left(), f.top(), 300, 600);
    // The person works in another window and comes back. (That window's labels grow with it into
    // their neighbours at other sizes than the one tested.)
    ui::testing::LayoutCheck::instance().setResizing(false);
    forms.get<frmAnchors>().show();
    Simulator(f).activate();
    ASSERT_EQ(f.activations, 2);
    f.move(f.left(), f.top(), kFormWidth, kFormHeight);
    // Recorded 1 twip wide on a form 300 wide: 0 units wide, 12 units (180 twips) from the right edge.
    EXPECT_EQ(f.txtArea->width(), kFormWidth - 120 - 180);
}

TEST_F(SizerTest, PositionsThatAreNoMultipleOf15ShiftOnTheFirstLayoutAndOversizeValuesAreSkipped) {
    auto& f = form();
    f.load();
    auto* odd = f.add<Label>("lblOdd", {22, 3800, 4400, 255});
    odd->setTag("LR");
    f.show();
    // A control far outside the window, which no person sees: the host records it with the rest.
    auto* far = f.add<Label>("lblFar", {600000, 2000, 600, 255});  // 40000 units: beyond 16 bits
    far->setTag("R");
    lateSet(f.VmSizerCtrl1, "theControls", fromQObject(&f));
    lateCall(f.VmSizerCtrl1, "doResize");  // the form keeps its size
    EXPECT_THAT(geomOf(odd), IsAt(22, 3800, 4395, 255));
    EXPECT_THAT(geomOf(far), IsAt(600000, 2000, 600, 255));
    auto& record = sizerOf(f)->record();
    EXPECT_TRUE(std::none_of(record.begin(), record.end(), [](auto& e) { return e.name == "lblFar"; }));

    // On a form wider than 32767 twips every control is skipped.
    const Geom before = f.butOK->geometry();
    f.setWidth(33000);
    EXPECT_THAT(geomOf(f.butOK), IsAt(before.left, before.top, before.width, before.height));
}

TEST_F(SizerTest, TheHeldCollectionDecidesWhatIsLaidOut) {
    auto& f = form();
    f.show();
    auto* s = sizerOf(f);
    const auto recorded = s->record().size();
    // The visible controls that have a place: the corner label, the pair, the text area, the frame
    // and its option button, OK.
    ASSERT_EQ(recorded, 7u);

    // An empty collection replaces the held one but keeps the record.
    s->theControls(s);
    EXPECT_EQ(s->record().size(), recorded);
    Simulator(f).resize(7500, 5250);
    EXPECT_THAT(geomOf(f.butOK), IsAt(4500, 3600, 1200, 375));

    // Nothing held: re-layout stops at once.
    lateSet(f.VmSizerCtrl1, "theControls", Variant::nothing());
    Simulator(f).resize(9000, 6000);
    EXPECT_THAT(geomOf(f.butOK), IsAt(4500, 3600, 1200, 375));

    // Something that is no collection fails back to the caller.
    EXPECT_EQ(testkit::errorNumberOf([&] { lateSet(f.VmSizerCtrl1, "theControls", fromQObject(f.butOK)); }),
              err::NotSupported);
}

TEST_F(SizerTest, TheControlKeepsItsDesignSizeAndIsCreatedByProgId) {
    auto& f = form();
    f.load();
    EXPECT_EQ(f.VmSizerCtrl1->width(), 450);
    f.VmSizerCtrl1->setWidth(2000);
    EXPECT_EQ(f.VmSizerCtrl1->width(), 450);
    f.VmSizerCtrl1->setVisible(true);  // invisible at run time, whatever the host asks
    EXPECT_FALSE(f.VmSizerCtrl1->visible());
    EXPECT_TRUE(isProgIdRegistered("vmsizer.vmsizerctrl"));
    EXPECT_EQ(f.control("VmSizerCtrl1"), f.VmSizerCtrl1.data());
}

}  // namespace
