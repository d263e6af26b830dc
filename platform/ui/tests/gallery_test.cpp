// Every control kind created on one form, driven through its events and grabbed to a picture.

#include "ui/controls/bars.h"
#include "ui/controls/basic.h"
#include "ui/controls/commondialog.h"
#include "ui/controls/containers.h"
#include "ui/controls/filelists.h"
#include "ui/controls/flexgrid.h"
#include "ui/controls/imagelist.h"
#include "ui/controls/listview.h"
#include "ui/controls/menu.h"
#include "ui/controls/ranges.h"
#include "ui/controls/richtext.h"
#include "ui/controls/tabbed.h"
#include "ui/controls/timer.h"
#include "ui/controls/treeview.h"
#include "ui/drag.h"
#include "ui/form.h"
#include "ui/latebound.h"
#include "ui/testing/simulator.h"
#include "ui/testing/ui_test.h"
#include "runtime/clock.h"
#include "runtime/testing/expect_error.h"
#include "runtime/testing/test_env.h"
#include "runtime/testing/manual_clock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <initializer_list>

using namespace vt::ui;
using vt::ui::testing::Simulator;
using vt::testkit::errorNumberOf;

namespace {

// Both forms' handlers append one string per event here, and the tests read it back to learn what
// was raised. It is shared by the whole test program, so the fixture clears it before each test. A
// test that compares the complete list clears it again just before the step it checks, or earlier
// events would break the comparison.
QStringList g_events;

// The fill is needed because a QImage made from a size alone starts with undefined pixels.
QImage square(QColor c) {
    QImage i(16, 16, QImage::Format_RGB32);
    i.fill(c);
    return i;
}

// Each member pairs a control with the name the simulator and the late-bound calls find it by;
// build() then creates and places the controls when the form loads. Tests first load or show the
// form, then fill its lists and trees themselves.
class frmGallery : public Form {
public:
    explicit frmGallery(FormSet* set) : Form(set, "frmGallery") {}
    Ctl<Label> lblInfo{this, "lblInfo"};
    Ctl<TextBox> txtName{this, "txtName"};
    Ctl<CommandButton> butOK{this, "butOK"};
    Ctl<CheckBox> chkSkip{this, "chkSkip"};
    Ctl<Frame> fraStep{this, "fraStep"};
    CtlArray<OptionButton> optnKind{this, "optnKind"};
    Ctl<PictureBox> picPanel{this, "picPanel"};
    Ctl<Image> Image1{this, "Image1"};
    Ctl<Line> Line1{this, "Line1"};
    Ctl<ComboBox> cmbServer{this, "cmbServer"};
    Ctl<ListBox> lstErrors{this, "lstErrors"};
    Ctl<ProgressBar> prg1{this, "prg1"};
    Ctl<UpDown> UpDown1{this, "UpDown1"};
    Ctl<Label> lblFreq{this, "lblFreq"};
    Ctl<VScrollBar> vRowScroll{this, "vRowScroll"};
    Ctl<TimerControl> tmrScroll{this, "tmrScroll"};
    Ctl<Menu> mnuMember{this, "mnuMember"};
    Ctl<Menu> mnuMemberAdd{this, "mnuMemberAdd"};
    Ctl<Menu> mnuMemberDelete{this, "mnuMemberDelete"};
    Ctl<CommonDialog> dlgOpen{this, "dlgOpen"};
    Ctl<ImageList> imgIcons{this, "imgIcons"};
    Ctl<TreeView> trvMembers{this, "trvMembers"};
    Ctl<ListView> lvwItems{this, "lvwItems"};
    // The name differs from the member: simulator calls must say "Toolbar", while the code uses
    // Toolbar1.
    Ctl<Toolbar> Toolbar1{this, "Toolbar"};
    Ctl<StatusBar> stbInfo{this, "stbInfo"};
    Ctl<TabbedDialog> tabCube{this, "tabCube"};
    Ctl<Label> lblOnTab1{this, "lblOnTab1"};
    Ctl<FlexGrid> grdPreview{this, "grdPreview"};
    Ctl<RichTextBox> edtAudit{this, "edtAudit"};
    Ctl<DriveListBox> Drive1{this, "Drive1"};
    Ctl<DirListBox> Dir1{this, "Dir1"};
    Ctl<FileListBox> FileInput{this, "FileInput"};

protected:
    // Containers are added before what they hold, since the frame, the menu and the tab page are
    // handed over as parents. Handlers are assigned last, once the controls exist.
    void build() override {
        resizeClient(12000, 9000);
        add(lblInfo, {120, 120, 3000, 255})->setCaption("Info");
        add(txtName, {120, 420, 3000, 315});
        add(butOK, {3240, 420, 1215, 375})->setCaption("OK");
        add(chkSkip, {120, 840, 2000, 255})->setCaption("Skip");
        add(fraStep, {120, 1140, 3000, 1000})->setCaption("Step");
        // Positions inside a container count from its own corner: the second button ends at 540 +
        // 255 = 795, within the frame's height of 1000.
        add(optnKind, 0, {120, 240, 1500, 255}, fraStep)->setCaption("One");
        add(optnKind, 1, {120, 540, 1500, 255}, fraStep)->setCaption("Two");
        add(picPanel, {3240, 1140, 1000, 1000})->setPicture(square(Qt::blue));
        add(Image1, {4300, 1140, 600, 1000})->setStretch(true);
        add(Line1)->setPoints(120, 2200, 4560, 2200);
        add(cmbServer, {120, 2300, 2000, 315})->setStyle(2);
        add(lstErrors, {2240, 2300, 2000, 900});
        add(prg1, {120, 2700, 2000, 135});
        add(lblFreq, {120, 3000, 500, 255});
        // The buddy's Caption follows the value of the UpDown, so one step up in the test shows as
        // "1" in lblFreq without a handler here.
        add(UpDown1, {640, 3000, 255, 315})->setBuddy(lblFreq, "Caption");
        add(vRowScroll, {4400, 2300, 255, 1200});
        add(tmrScroll);
        add(mnuMember)->setCaption("Member");
        add(mnuMemberAdd, {}, mnuMember)->setCaption("Add...");
        add(mnuMemberDelete, {}, mnuMember)->setCaption("Delete...");
        add(dlgOpen);
        add(imgIcons);
        add(trvMembers, {5000, 120, 3000, 3000});
        add(lvwItems, {8200, 120, 3600, 3000});
        add(Toolbar1, {5000, 3200, 3000, 400});
        add(tabCube, {120, 3600, 6000, 2500});
        // Pages count from 0, so this label is on the second one: it shows after setTab(1) and
        // hides after setTab(0).
        add(lblOnTab1, {240, 600, 2000, 255}, tabCube->page(1))->setCaption("on tab 1");
        add(grdPreview, {6200, 3600, 3000, 2000});
        add(edtAudit, {9300, 3600, 2500, 2000});
        add(Drive1, {120, 6300, 2000, 315});
        add(Dir1, {2240, 6300, 2000, 1500});
        add(FileInput, {4360, 6300, 2000, 1500});
        add(stbInfo);

        txtName->Change = [this] { g_events << "txtName_Change"; };
        butOK->Click = [] { g_events << "butOK_Click"; };
        chkSkip->Click = [] { g_events << "chkSkip_Click"; };
        // wire() hands over each element with its index. The inner lambda copies the index,
        // because the parameter is gone by the time a click arrives.
        optnKind.wire([](OptionButton* o, int i) { o->Click = [i] { g_events << QString("optnKind_Click(%1)").arg(i); }; });
        cmbServer->Click = [] { g_events << "cmbServer_Click"; };
        lstErrors->Click = [] { g_events << "lstErrors_Click"; };
        UpDown1->Change = [] { g_events << "UpDown1_Change"; };
        vRowScroll->Change = [] { g_events << "vRowScroll_Change"; };
        // The timer switches itself off at its first tick, so later event rounds in the test
        // cannot log it again.
        tmrScroll->Timer = [this] {
            g_events << "tmrScroll_Timer";
            tmrScroll->setEnabled(false);
        };
        // The parent menu's Click runs before its items are presented, which lets it decide their
        // state at the last moment. The popup test relies on this: Delete is enabled until then
        // and is recorded as disabled.
        mnuMember->Click = [this] { mnuMemberDelete->setEnabled(false); };
        mnuMemberAdd->Click = [] { g_events << "mnuMemberAdd_Click"; };
        trvMembers->NodeClick = [](Node* n) { g_events << "NodeClick:" + n->key(); };
        trvMembers->Expand = [](Node* n) { g_events << "Expand:" + n->key(); };
        trvMembers->MouseDown = [](int16_t b, int16_t, float, float) { g_events << QString("MouseDown:%1").arg(b); };
        trvMembers->MouseUp = [](int16_t b, int16_t, float, float) { g_events << QString("MouseUp:%1").arg(b); };
        trvMembers->Click = [] { g_events << "trvMembers_Click"; };
        lvwItems->ItemClick = [](ListItem* i) { g_events << "ItemClick:" + i->key(); };
        Toolbar1->ButtonClick = [](ToolButton* b) { g_events << "ButtonClick:" + b->key(); };
        // The argument is the page being left, not the one entered: going from 0 to 1 logs 0, and
        // going back logs 1.
        tabCube->TabClick = [](int16_t prev) { g_events << QString("tabCube_Click(%1)").arg(prev); };
        FileInput->Click = [] { g_events << "FileInput_Click"; };
        Dir1->Change = [] { g_events << "Dir1_Change"; };
    }
};

// A frame holding a label and a picture, each telling what the pointer does to it.
class frmPointer : public Form {
public:
    explicit frmPointer(FormSet* set) : Form(set, "frmPointer") {}
    Ctl<Frame> fraKey{this, "fraKey"};
    Ctl<Label> lblKey{this, "lblKey"};
    Ctl<PictureBox> picSample{this, "picSample"};

protected:
    void build() override {
        resizeClient(4000, 2000);
        add(fraKey, {120, 120, 3700, 1700})->setCaption("Key");
        add(lblKey, {120, 300, 2000, 255}, fraKey)->setCaption("Key text");
        add(picSample, {120, 700, 1200, 300}, fraKey)->setPicture(square(Qt::green));
        // The list's type is spelled out because the three pointers have different types, from
        // which the compiler could not deduce a common one.
        for (Control* c : std::initializer_list<Control*>{fraKey.get(), lblKey.get(), picSample.get()}) {
            // The handlers keep their own copy of the name, as they run long after this loop has
            // ended.
            const QString n = c->name();
            c->MouseMove = [n](int16_t b, int16_t, float, float) { g_events << QString("%1_MouseMove:%2").arg(n).arg(b); };
            c->MouseDown = [n](int16_t, int16_t, float, float) { g_events << n + "_MouseDown"; };
            c->Click = [n] { g_events << n + "_Click"; };
        }
    }
};

class GalleryTest : public vt::ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        g_events.clear();
    }
    // A member of the fixture, so each test gets a new set and starts with no form loaded.
    FormSet forms{"VtGallery"};
};

// One long session on a shown form: results are checked on the spot, while the events pile up in
// g_events and are checked near the end. Later steps build on earlier ones, such as the image list
// used by both the tree and the toolbar.
TEST_F(GalleryTest, EveryControlKindIsDrivenThroughItsEventsAndGrabbed) {
    auto& f = forms.get<frmGallery>();
    f.show();
    Simulator sim(f);

    sim.type("txtName", "ab");
    sim.click("butOK");
    sim.tick("chkSkip");
    sim.choose("optnKind", 1);
    f.cmbServer->addItem("LOCAL");
    f.cmbServer->addItem("REMOTE");
    sim.pick("cmbServer", "REMOTE");
    f.lstErrors->addItem("line 1");
    sim.pick("lstErrors", 0);
    // No maximum was set, so the default of 100 applies.
    f.prg1->setValue(150);  // clamped
    EXPECT_EQ(f.prg1->value(), 100);
    f.UpDown1->setMax(60);
    sim.upDown("UpDown1", true);
    EXPECT_EQ(f.lblFreq->caption(), "1");
    // A range wholly below zero: with Max at -1 the value stands at -1, and one step towards Min
    // makes it -2.
    f.vRowScroll->setMin(-32767);
    f.vRowScroll->setMax(-1);
    sim.scroll("vRowScroll", -1);  // the up arrow: towards Min
    EXPECT_EQ(f.vRowScroll->value(), -2);

    // The tree and the toolbar refer to these pictures by position, counted from 1: red is 1 and
    // green is 2. They must be in the list before nodes and buttons name them.
    f.imgIcons->add(square(Qt::red));
    f.imgIcons->add(square(Qt::green));
    f.trvMembers->setImageList(f.imgIcons);
    Node* top = f.trvMembers->nodes().add("K[Time].[2000]", "2000", 1, 1);
    f.trvMembers->nodes().add(top, tvwChild, "K[Time].[2000].[Q1]", "Q1", 2, 2);
    // The key alone must be unique; the different text does not help.
    EXPECT_EQ(errorNumberOf([&] { f.trvMembers->nodes().add("K[Time].[2000]", "again"); }), vt::err::KeyNotUnique);
    // The child must be uncovered first, as a node under a collapsed parent has no row to click.
    sim.expandNode("trvMembers", "K[Time].[2000]");
    sim.clickNode("trvMembers", "K[Time].[2000].[Q1]");
    f.lvwItems->setView(lvwReport);
    f.lvwItems->columnHeaders().add(-1, "", "Name", 3625);
    f.lvwItems->listItems().add(-1, "A", "Alpha")->setSubItem(1, "x");
    sim.clickItem("lvwItems", "A");
    f.Toolbar1->setImageList(f.imgIcons);
    f.Toolbar1->addButton("UP", "", 1);
    f.Toolbar1->addButton("DOWN", "", 2)->setEnabled(false);
    sim.clickToolButton("Toolbar", "UP");
    // Changing the page from code raises TabClick as a person's click would, which is where both
    // tabCube_Click entries come from.
    f.tabCube->setTab(1);
    // isVisibleTo() leaves the window's own visibility out of the answer, so only the tab page
    // decides it.
    EXPECT_TRUE(f.lblOnTab1->widget()->isVisibleTo(f.window()));
    f.tabCube->setTab(0);
    EXPECT_FALSE(f.lblOnTab1->widget()->isVisibleTo(f.window()));
    f.stbInfo->setPanelCount(3);
    f.stbInfo->setPanelText(2, "level 2");
    // The status bar was added without a position and docks itself: its lower edge meets the
    // bottom of the client area.
    EXPECT_EQ(f.stbInfo->top() + f.stbInfo->height(), f.scaleHeight());
    f.grdPreview->setRows(3);
    f.grdPreview->setCols(3);
    f.grdPreview->setTextMatrix(1, 2, "cell");
    f.grdPreview->setRows(0);  // allowed; the fixed rows drop with it
    EXPECT_EQ(f.grdPreview->fixedRows(), 0);
    // The folder must start empty, since the counts below expect exactly one subfolder and one
    // matching file in it.
    const QString folder = vt::testkit::freshFolder("gallery");
    QFile log(folder + "/audit.txt");
    // Opened without the Text flag, so the bytes reach the disk unchanged and the CR LF check
    // holds on every platform.
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("first\r\nsecond");
    // Closing flushes the buffered text; before that the control could load an empty file.
    log.close();
    QDir(folder).mkdir("sub");
    f.edtAudit->loadFile(folder + "/audit.txt");
    EXPECT_EQ(f.edtAudit->text(), "first\r\nsecond");
    f.Dir1->setPath(folder);
    EXPECT_EQ(f.Dir1->listCount(), 1);
    f.FileInput->setPath(folder);
    // Patterns are separated by semicolons and ignore case, so "*.TXT" finds audit.txt.
    f.FileInput->setPattern("*.csv;*.TXT");
    ASSERT_EQ(f.FileInput->listCount(), 1);
    sim.pick("lstErrors", 0);
    // Selecting by code raises Click too; FileInput_Click in the expected list comes from here.
    f.FileInput->setListIndex(0);
    EXPECT_EQ(f.FileInput->fileName(), "audit.txt");
    EXPECT_EQ(errorNumberOf([&] { f.Dir1->setPath(folder + "/missing"); }), vt::err::PathNotFound);

    // The answer is queued before the menu opens, because popupMenu() returns only once a choice
    // has been made.
    user().choose("mnuMemberAdd");
    f.popupMenu(f.mnuMember);
    ASSERT_EQ(user().prompts(PromptKind::PopupMenu).size(), 1);
    EXPECT_FALSE(user().prompts(PromptKind::PopupMenu)[0].menu[1].enabled);  // as the builder left it

    user().cancelDialog();
    // With CancelError on, a cancelled dialog raises an error instead of just returning. The title
    // is still recorded, as the dialog was presented before it was cancelled.
    f.dlgOpen->setCancelError(true);
    f.dlgOpen->setDialogTitle("Select Cub File");
    EXPECT_EQ(errorNumberOf([&] { f.dlgOpen->showOpen(); }), vt::err::CancelSelected);
    EXPECT_EQ(user().record().last().title, "Select Cub File");

    auto clock = std::make_shared<vt::ManualClock>(QDateTime(QDate(2024, 1, 1), QTime(9, 0)));
    // The clock is replaced before the timer is enabled, so the interval is measured on it:
    // advancing 60 passes the 50 at once, without real waiting, and doEvents() then delivers the
    // tick.
    vt::setClock(clock);
    f.tmrScroll->setInterval(50);
    f.tmrScroll->setEnabled(true);
    EXPECT_FALSE(g_events.contains("tmrScroll_Timer"));  // never inside the call that enables it
    clock->advance(60);
    vt::doEvents();
    // The clock is global, so the real one must be back before other tests run.
    vt::useRealClock();

    const QStringList expected = {"txtName_Change", "txtName_Change", "butOK_Click", "chkSkip_Click", "optnKind_Click(1)",
                                  "cmbServer_Click", "lstErrors_Click", "UpDown1_Change", "vRowScroll_Change",
                                  "Expand:K[Time].[2000]", "trvMembers_Click", "MouseDown:1", "NodeClick:K[Time].[2000].[Q1]",
                                  "MouseUp:1", "trvMembers_Click", "ItemClick:A", "ButtonClick:UP", "tabCube_Click(0)",
                                  "tabCube_Click(1)", "Dir1_Change", "FileInput_Click", "mnuMemberAdd_Click"};
    // Each entry is looked up by itself: order, repeats and additional events play no part.
    for (const QString& e : expected) EXPECT_TRUE(g_events.contains(e)) << e.toStdString();
    EXPECT_TRUE(g_events.contains("tmrScroll_Timer"));

    // Each control grabs to a picture on the offscreen platform.
    for (ControlBase* c : f.controls())
        if (QWidget* w = c->widget()) EXPECT_FALSE(w->grab().isNull()) << c->name().toStdString();
    EXPECT_FALSE(f.window()->grab().isNull());
}

TEST_F(GalleryTest, TheControlsCollectionAnswersByNameAndRefusesWhatAKindLacks) {
    auto& f = forms.get<frmGallery>();
    // Loading is enough here, as the collection and the properties do not need a visible window.
    f.load();
    QStringList names;
    for (ControlBase* c : f.controls()) names << c->name();
    EXPECT_EQ(names.indexOf("mnuMemberAdd"), names.indexOf("mnuMember") + 1);  // creation order
    EXPECT_EQ(lateGet(f.txtName, "Left").toInt32(), 120);
    EXPECT_EQ(lateGet(f.optnKind(1), "Index").toInt32(), 1);
    // A line is placed by its two end points and has no Left. Like the menu and the timer below,
    // it answers with an error rather than a made-up value.
    EXPECT_EQ(errorNumberOf([&] { lateGet(f.Line1, "Left"); }), vt::err::NotSupported);
    EXPECT_EQ(errorNumberOf([&] { lateGet(f.mnuMember, "Left"); }), vt::err::NotSupported);
    EXPECT_EQ(errorNumberOf([&] { lateGet(f.tmrScroll, "Visible"); }), vt::err::NotSupported);
    EXPECT_EQ(toQObject(lateGet(f.txtName, "Parent")), &f);
}

TEST_F(GalleryTest, TreeNodesKeepOrderAndSelectANeighbourWhenTheSelectedOneGoes) {
    auto& f = forms.get<frmGallery>();
    f.show();
    auto& nodes = f.trvMembers->nodes();
    Node* a = nodes.add("a", "A");
    Node* b = nodes.add("b", "B");
    // Siblings now run a, c, b, while the index still follows adding: a is 1, b is 2, c is 3.
    Node* c = nodes.add(b, tvwPrevious, "c", "C");  // directly before B
    Node* a1 = nodes.add(a, tvwChild, "a1", "A1");
    EXPECT_EQ(a->next(), c);
    EXPECT_EQ(c->next(), b);
    EXPECT_EQ(nodes.item(3), c);  // index order is adding order
    // a1 is a child of a, so making it a's parent would close a loop.
    EXPECT_EQ(errorNumberOf([&] { a->setParent(a1); }), 35614);
    g_events.clear();
    a1->ensureVisible();  // raises Expand for the collapsed ancestor
    EXPECT_EQ(g_events, QStringList({"Expand:a"}));
    f.trvMembers->setSelectedItem(c);
    EXPECT_TRUE(g_events.size() == 1);  // a code selection raises nothing
    nodes.remove("c");
    EXPECT_EQ(f.trvMembers->selectedItem(), b);  // the next sibling
    nodes.remove(b);
    EXPECT_EQ(f.trvMembers->selectedItem(), a);  // then the previous one
    // a1 has no siblings, so removing it leaves only the parent to select.
    f.trvMembers->setSelectedItem(a1);
    nodes.remove(a1);
    EXPECT_EQ(f.trvMembers->selectedItem(), a);  // then the parent
}

TEST_F(GalleryTest, AManualDragFromTheTreeDropsOnTheList) {
    auto& f = forms.get<frmGallery>();
    f.show();
    f.trvMembers->nodes().add("n", "Node");
    f.lvwItems->listItems().add(-1, "i", "Item");
    QString dropped;
    // The tree does not start a drag on its own; the handler does so at a move with the left
    // button held, and the simulator's drag supplies that move.
    f.trvMembers->MouseMove = [&](int16_t button, int16_t, float, float) {
        if (button == vbLeftButton) f.trvMembers->drag(vbBeginDrag);
    };
    f.lvwItems->DragDrop = [&](Control* source, float, float) { dropped = source->name(); };
    Simulator(f).drag("trvMembers", "n", "lvwItems", "i");
    EXPECT_EQ(dropped, "trvMembers");
    EXPECT_FALSE(DragManager::active());
}

TEST_F(GalleryTest, AManualDragOwnsThePointerUntilTheDrop) {
    auto& f = forms.get<frmGallery>();
    f.show();
    f.trvMembers->nodes().add("n", "Node");
    f.lvwItems->listItems().add(-1, "i", "Item");
    // The usual handler: the first move with the button held begins the drag; a move that reached
    // it later would cancel it. While the drag runs the pointer is the drag's: DragOver, no MouseMove.
    int heldMoves = 0;
    f.trvMembers->MouseMove = [&](int16_t button, int16_t, float, float) {
        // A second held move would take the vbCancel branch and leave dropped empty, so the test
        // fails if the tree still gets moves during the drag.
        if (button == vbLeftButton) f.trvMembers->drag(++heldMoves == 1 ? vbBeginDrag : vbCancel);
    };
    int overs = 0;
    f.lvwItems->DragOver = [&](Control*, float, float, int16_t) { ++overs; };
    QString dropped;
    f.lvwItems->DragDrop = [&](Control* source, float, float) { dropped = source->name(); };
    Simulator(f).drag("trvMembers", "n", "lvwItems", "i");
    EXPECT_EQ(heldMoves, 1);
    // How many DragOver events arrive depends on the steps of the pointer's path, so only their
    // presence is checked.
    EXPECT_GT(overs, 0);
    EXPECT_EQ(dropped, "trvMembers");
    EXPECT_FALSE(DragManager::active());
}

TEST_F(GalleryTest, ThePointerActsOnTheControlUnderItAlone) {
    auto& f = forms.get<frmPointer>();
    f.show();
    Simulator sim(f);
    // Moving over a picture, without a button, is its MouseMove and not also the frame's.
    sim.mouseMove("picSample", 0, 300, 150);
    EXPECT_EQ(g_events, QStringList({"picSample_MouseMove:0"}));
    g_events.clear();
    // The point is clear of both children: the label ends at 2120 across and 555 down, the picture
    // at 1320 and 1000.
    sim.mouseMove("fraKey", 0, 3000, 1500);
    EXPECT_EQ(g_events, QStringList({"fraKey_MouseMove:0"}));
    // A click on a label inside the frame is the label's click alone.
    g_events.clear();
    sim.click("lblKey");
    // A click also brings the label's own MouseDown and perhaps moves, so single entries are
    // checked instead of the whole list.
    EXPECT_FALSE(g_events.contains("fraKey_MouseDown")) << g_events.join(", ").toStdString();
    EXPECT_FALSE(g_events.contains("fraKey_Click")) << g_events.join(", ").toStdString();
    EXPECT_TRUE(g_events.contains("lblKey_Click")) << g_events.join(", ").toStdString();
}

}  // namespace
