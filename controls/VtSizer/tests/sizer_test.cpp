// The form resizer on a real form: recorded at activation, laid out again when the user resizes
// the window, by the anchor letters in the controls' Tags.

#include "controls/VtSizer/sizer_library.h"
#include "controls/VtSizer/vm_sizer_ctrl.h"
#include "testkit/expect_error.h"
#include "testkit/qt_printers.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/controls/menu.h"
#include "ui/controls/timer.h"
#include "ui/factory.h"
#include "ui/form.h"
#include "ui/latebound.h"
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

// Anchor cases: each label starts at 1500, 1500, 1500 x 600.
struct AnchorCase {
    const char* tag;
    Geom after;  // after the form grows to 7500 x 5250
};
const AnchorCase kAnchorCases[] = {
    {"", {1500, 1500, 1500, 600}},
    {"L", {1500, 1500, 1500, 600}},
    {"T", {1500, 1500, 1500, 600}},
    {"lr", {1500, 1500, 3000, 600}},
    {"LR", {1500, 1500, 3000, 600}},
    {"R", {3000, 1500, 1500, 600}},
    {"B", {1500, 2250, 1500, 600}},
    {"bottom", {1500, 1500, 1500, 1350}},  // holds both T and B
    {"rb", {3000, 2250, 1500, 600}},
    {"x-trlb-y", {1500, 1500, 3000, 1350}},
};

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

    Label* anchorCase(int i) { return qobject_cast<Label*>(control(QStringLiteral("lblCase%1").arg(i))); }

protected:
    void build() override {
        setCaption("Resizable");
        resizeClient(kFormWidth - 120, kFormHeight - 405);
        add(mnuFile)->setCaption("File");
        add(butOK, {4500, 3600, 1200, 375})->setTag("rb");
        add(txtArea, {120, 120, 5640, 3000})->setTag("trlb");
        txtArea->setMultiLine(true);
        add(lblCorner, {0, 0, 600, 255})->setCaption("corner");
        add(lblHidden, {2000, 2000, 600, 255})->setTag("R");
        lblHidden->setVisible(false);
        // A control in a frame moves by the change of the form's size, as the frame does.
        add(fraBottom, {120, 3300, 3000, 900})->setTag("B");
        add(optInside, {120, 300, 1500, 255}, fraBottom)->setTag("B");
        add(butPair, 0, {3000, 3960, 600, 375})->setTag("R");
        add(butPair, 1, {2000, 3960, 600, 375})->setTag("R");
        add(Line1)->setPoints(0, 3240, 6000, 3240);
        Line1->setTag("LR");
        add(Timer1)->setTag("R");
        mnuFile->setTag("R");
        int i = 0;
        for (const AnchorCase& c : kAnchorCases)
            add<Label>(QStringLiteral("lblCase%1").arg(i++), {1500, 1500, 1500, 600})->setTag(QString::fromLatin1(c.tag));
        VmSizerCtrl1 = createControl(*this, sizer::kSizerProgId, "VmSizerCtrl1", {240, 1320, 450, 450});
    }
    void Form_Activate() override {
        ++activations;
        lateSet(VmSizerCtrl1, "theControls", fromQObject(this));
    }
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
        if (form().isLoaded()) form().unload();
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
    EXPECT_THAT(geomOf(f.txtArea), IsAt(120, 120, 7140, 3750));
    EXPECT_THAT(geomOf(f.lblCorner), IsAt(1, 1, 600, 255));  // raised to 1, without anchor letters
    EXPECT_THAT(geomOf(f.fraBottom), IsAt(120, 4050, 3000, 900));
    EXPECT_THAT(geomOf(f.optInside), IsAt(120, 1050, 1500, 255));  // in the frame, moved by the form's change
    // Both elements of the array find the first element's entry, so both end where its right gap puts them.
    EXPECT_THAT(geomOf(f.butPair(0)), IsAt(4500, 3960, 600, 375));
    EXPECT_THAT(geomOf(f.butPair(1)), IsAt(4500, 3960, 600, 375));
    // A hidden control is neither recorded nor moved; a line, a timer and a menu are left alone.
    EXPECT_THAT(geomOf(f.lblHidden), IsAt(2000, 2000, 600, 255));
    EXPECT_EQ(f.Line1->x2(), 6000);
    int i = 0;
    for (const AnchorCase& c : kAnchorCases) {
        SCOPED_TRACE(c.tag);
        EXPECT_THAT(geomOf(f.anchorCase(i++)), IsAt(c.after.left, c.after.top, c.after.width, c.after.height));
    }
}

TEST_F(SizerTest, AFormShrunkPastTheGapsGivesSizesOfOneAndGrowingItRestoresTheLayout) {
    auto& f = form();
    f.show();
    Simulator sim(f);
    sim.resize(300, 600);
    EXPECT_THAT(geomOf(f.txtArea), IsAt(120, 120, 1, 1));
    EXPECT_THAT(geomOf(f.butOK), IsAt(1, 1, 1200, 375));  // a right and bottom edge before the left and top
    sim.resize(kFormWidth, kFormHeight);
    EXPECT_THAT(geomOf(f.txtArea), IsAt(120, 120, 5640, 3000));
    EXPECT_THAT(geomOf(f.butOK), IsAt(4500, 3600, 1200, 375));

    // The next activation records the layout as it is then, clamped values included.
    sim.resize(300, 600);
    f.hide();
    f.show();
    ASSERT_EQ(f.activations, 2);
    sim.resize(kFormWidth, kFormHeight);
    // Recorded 1 twip wide on a form 300 wide: 0 units wide, 12 units (180 twips) from the right edge.
    EXPECT_EQ(f.txtArea->width(), kFormWidth - 120 - 180);
}

TEST_F(SizerTest, PositionsThatAreNoMultipleOf15ShiftOnTheFirstLayoutAndOversizeValuesAreSkipped) {
    auto& f = form();
    f.load();
    auto* odd = f.add<Label>("lblOdd", {22, 2000, 5000, 255});
    odd->setTag("LR");
    auto* far = f.add<Label>("lblFar", {600000, 2000, 600, 255});  // 40000 units: beyond 16 bits
    far->setTag("R");
    f.show();
    lateCall(f.VmSizerCtrl1, "doResize");  // the form keeps its size
    EXPECT_THAT(geomOf(odd), IsAt(22, 2000, 4995, 255));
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
    ASSERT_GT(recorded, 10u);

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
