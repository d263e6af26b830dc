// Forms: loading on touch, show and hide, unload with its events, deferred destruction, the
// Activate rule and the 401 rule.

#include "ui/controls/basic.h"
#include "ui/form.h"
#include "ui/msgbox.h"
#include "ui/owner.h"
#include "ui/testing/layout_check.h"
#include "ui/testing/realinput.h"
#include "ui/testing/simulator.h"
#include "ui/testing/stacking.h"
#include "ui/testing/ui_test.h"
#include "runtime/testing/expect_error.h"

#include <QApplication>
#include <QMainWindow>
#include <QStringList>
#include <QWidget>

using namespace vt::ui;
using vt::testkit::errorNumberOf;

namespace {

QStringList g_log;

class frmOne : public Form {
public:
    explicit frmOne(FormSet* set) : Form(set, "frmOne") {}
    Ctl<TextBox> txtName{this, "txtName"};
    Ctl<CommandButton> butOK{this, "butOK"};
    Ctl<CheckBox> chkSkip{this, "chkSkip"};
    CtlArray<OptionButton> optnKind{this, "optnKind"};
    QString theAnswer;  // survives Unload
    bool cancelQuery = false;
    bool cancelUnload = false;
    int16_t lastUnloadMode = -1;

protected:
    void build() override {
        g_log << "build";
        setCaption("One");
        resizeClient(4800, 2400);
        add(txtName, {120, 120, 3000, 315});
        add(butOK, {3240, 120, 1215, 375})->setDefault(true);
        add(chkSkip, {120, 600, 2000, 255});
        add(optnKind, 0, {120, 900, 1500, 255});
        add(optnKind, 1, {120, 1200, 1500, 255});
        txtName->Change = [this] { g_log << "Change:" + txtName->text(); };
        butOK->Click = [this] {
            g_log << "butOK_Click";
            theAnswer = txtName->text();
            hide();
        };
        chkSkip->Click = [this] { g_log << QString("chkSkip_Click:%1").arg(chkSkip->value()); };
        optnKind.wire([](OptionButton* o, int i) { o->Click = [i] { g_log << QString("optnKind_Click:%1").arg(i); }; });
    }
    void Form_Initialize() override { g_log << "Initialize"; }
    void Form_Load() override { g_log << "Load"; }
    void Form_Activate() override { g_log << "Activate:" + name(); }
    void Form_Resize() override { g_log << "Resize"; }
    void Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) override {
        g_log << QString("QueryUnload:%1").arg(UnloadMode);
        lastUnloadMode = UnloadMode;
        if (cancelQuery) Cancel = 1;
    }
    void Form_Unload(int16_t& Cancel) override {
        g_log << "Unload";
        if (cancelUnload) Cancel = 1;
    }
};

class frmTwo : public Form {
public:
    explicit frmTwo(FormSet* set) : Form(set, "frmTwo") {}
    Ctl<CommandButton> butClose{this, "butClose"};

protected:
    void build() override {
        add(butClose, {120, 120, 1215, 375})->setCancel(true);
        butClose->Click = [this] { unload(); };
    }
    void Form_Activate() override { g_log << "Activate:" + name(); }
};

class FormsTest : public vt::ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // These tests follow the forms' events one by one: no resizes of the layout check among them.
        vt::ui::testing::LayoutCheck::instance().setResizing(false);
        g_log.clear();
    }
    FormSet forms{"VtTest"};
};

TEST_F(FormsTest, TouchingAControlLoadsTheFormOnceAndInitializeRunsOnlyTheFirstTime) {
    auto& f = forms.get<frmOne>();
    EXPECT_FALSE(f.isLoaded());
    f.txtName->setText("x");  // touching a control loads the form
    EXPECT_TRUE(f.isLoaded());
    EXPECT_EQ(g_log, QStringList({"Initialize", "build", "Load", "Change:x"}));
    EXPECT_FALSE(f.visible());

    g_log.clear();
    f.theAnswer = "kept";
    ASSERT_TRUE(f.unload());
    pumpEvents();
    EXPECT_FALSE(f.isLoaded());
    EXPECT_EQ(f.txtName->text(), "");  // fresh controls at the next load
    EXPECT_EQ(f.theAnswer, "kept");    // the form's variables survive
    EXPECT_EQ(g_log, QStringList({"QueryUnload:1", "Unload", "build", "Load"}));
    EXPECT_EQ(&forms.get<frmOne>(), &f);  // one instance per form
}

TEST_F(FormsTest, ShowRaisesResizeBeforeTheFirstActivateAndHideKeepsState) {
    auto& f = forms.get<frmOne>();
    f.show();
    EXPECT_EQ(g_log, QStringList({"Initialize", "build", "Load", "Resize", "Activate:frmOne"}));
    f.txtName->setText("abc");
    f.hide();
    EXPECT_TRUE(f.isLoaded());
    EXPECT_FALSE(f.visible());
    EXPECT_EQ(f.txtName->text(), "abc");
}

TEST_F(FormsTest, QueryUnloadOrUnloadCancelKeepsTheFormOpen) {
    auto& f = forms.get<frmOne>();
    f.show();
    f.cancelQuery = true;
    vt::ui::testing::Simulator(f).close();
    EXPECT_TRUE(f.isLoaded());
    EXPECT_EQ(f.lastUnloadMode, vbFormControlMenu);
    f.cancelQuery = false;
    f.cancelUnload = true;
    EXPECT_FALSE(f.unload());
    EXPECT_TRUE(f.visible());
    f.cancelUnload = false;
    EXPECT_TRUE(f.unload());
    EXPECT_FALSE(f.isLoaded());
    EXPECT_TRUE(f.unload());  // unloading a form that is not loaded does nothing
}

TEST_F(FormsTest, AnUnloadedFormsControlsStayValidAndSilentUntilTheDispatchEnds) {
    auto& f = forms.get<frmOne>();
    f.show();
    TextBox* old = f.txtName;
    QPointer<TextBox> watch(old);
    // The trap's case: a handler unloads its form, then its caller carries on with the controls.
    f.chkSkip->Click = [&] {
        f.unload();
        old->setText("after unload");  // no crash, no event
        EXPECT_TRUE(f.isUnloadPending());
        EXPECT_EQ(f.txtName.get(), old);  // touching does not load it again meanwhile
        EXPECT_FALSE(watch.isNull());
    };
    g_log.clear();
    vt::ui::testing::Simulator(f).tick("chkSkip");
    EXPECT_EQ(g_log, QStringList({"QueryUnload:1", "Unload"}));
    // Gone once the click's dispatch returned to the event loop.
    EXPECT_TRUE(watch.isNull());
    EXPECT_FALSE(f.isLoaded());
}

TEST_F(FormsTest, ModelessShowWhileAModalFormIsUpFailsWith401) {
    auto& one = forms.get<frmOne>();
    auto& two = forms.get<frmTwo>();
    int during = 0;
    user().onModal("frmOne", [&](Form& f) {
        during = errorNumberOf([&] { two.show(); });
        two.show(vbModal);  // modal over modal is allowed
        vt::ui::testing::Simulator(f).type("txtName", "Q1");
        vt::ui::testing::Simulator(f).pressEnter("txtName");  // the default button hides the form
    });
    user().onModal("frmTwo", [](Form& f) { vt::ui::testing::Simulator(f).pressEscape("butClose"); });
    one.show(vbModal);
    EXPECT_EQ(during, vt::err::CantShowNonModal);
    EXPECT_EQ(one.theAnswer, "Q1");
    EXPECT_FALSE(two.isLoaded());
    ASSERT_EQ(user().prompts(PromptKind::ModalForm).size(), 2);
    EXPECT_EQ(user().prompts(PromptKind::ModalForm)[1].formName, "frmTwo");
    EXPECT_EQ(modalDepth(), 0);
}

TEST_F(FormsTest, ADialogOpensOverTheWindowThePersonWorksInAndEscapeClosesIt) {
    // The window the person works in, away from the screen's corner.
    QWidget main;
    main.setGeometry(300, 200, 600, 400);
    main.show();
    vt::ui::input::activateWindow(&main);
    auto& one = forms.get<frmOne>();
    QRect shown;
    user().onModal("frmOne", [&](Form& f) {
        shown = f.window()->frameGeometry();
        // frmOne has a default button and no Cancel button: Escape is its close box.
        vt::ui::testing::Simulator(f).pressEscape("txtName");
    });
    one.show(vbModal);
    // Centred on it (within the height of a title bar, which the old measures count in the form).
    EXPECT_LE((shown.center() - main.frameGeometry().center()).manhattanLength(), 20);
    EXPECT_EQ(one.lastUnloadMode, vbFormControlMenu);
    EXPECT_FALSE(one.isLoaded());

    // A modeless window marked as a dialog (a wizard's) is closed by Escape too; another is not.
    for (const bool dialog : {true, false}) {
        SCOPED_TRACE(dialog);
        auto& modeless = forms.get<frmOne>();
        modeless.setEscapeCloses(dialog);
        modeless.show();
        vt::ui::testing::Simulator(modeless).pressEscape("txtName");
        EXPECT_EQ(modeless.isLoaded(), !dialog);
        if (modeless.isLoaded()) modeless.unload();
    }
}

// A form shown takes the keyboard from the window the person was in, on a desktop that gives a new
// window no focus of its own; showing a shown form again brings it back to the front.
TEST_F(FormsTest, AShownFormTakesTheKeyboard) {
    QWidget main;
    main.setGeometry(100, 100, 600, 400);
    main.show();
    vt::ui::input::activateWindow(&main);
    ASSERT_EQ(QApplication::activeWindow(), &main);
    auto& one = forms.get<frmOne>();
    auto& two = forms.get<frmTwo>();
    // A window manager under load hands the activation over a little later than the show.
    auto becomesActive = [](QWidget* w) { return vt::ui::input::waitFor([w] { return QApplication::activeWindow() == w; }); };
    one.show();
    EXPECT_TRUE(becomesActive(one.window()));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->window(), one.window());
    two.show();
    EXPECT_TRUE(becomesActive(two.window()));
    one.show();
    EXPECT_TRUE(becomesActive(one.window()));
}

TEST_F(FormsTest, ActivateFollowsTheActiveWindowWithinTheDeliverableOnly) {
    auto& one = forms.get<frmOne>();
    auto& two = forms.get<frmTwo>();
    FormSet other("VtOther");
    auto& foreign = other.get<frmTwo>();
    one.show();
    two.show();
    g_log.clear();
    vt::ui::testing::Simulator(one).activate();  // from a form of the same deliverable
    vt::ui::testing::Simulator::activateSpreadsheet();
    vt::ui::testing::Simulator(two).activate();  // from the spreadsheet: no Activate
    EXPECT_EQ(g_log, QStringList({"Activate:frmOne"}));
    foreign.show();
    g_log.clear();
    vt::ui::testing::Simulator(one).activate();  // from another deliverable's form: no Activate
    vt::ui::testing::Simulator(two).activate();  // from a form of the same deliverable again
    EXPECT_EQ(g_log, QStringList({"Activate:frmTwo"}));
    EXPECT_EQ(one.activateCount(), 2);
}

// A person's click on a window makes it the active one, as on a desktop: coming from another form
// of the deliverable, the form clicked is activated before the click does its work.
TEST_F(FormsTest, AClickOnAnotherFormActivatesIt) {
    auto& one = forms.get<frmOne>();
    auto& two = forms.get<frmTwo>();
    one.show();
    two.show();
    ASSERT_TRUE(vt::ui::input::waitFor([&] { return QApplication::activeWindow() == two.window(); }));
    g_log.clear();
    vt::ui::testing::Simulator(one).click("chkSkip");
    EXPECT_EQ(QApplication::activeWindow(), one.window());
    EXPECT_EQ(Activation::current(), &one);
    EXPECT_EQ(g_log, QStringList({"Activate:frmOne", "chkSkip_Click:1"}));
}

// Each form stays above the window it was opened from, which owns it: a click on the main window
// beside it leaves it in front; when its opener goes, the opener's own owner takes it over.
TEST_F(FormsTest, AFormStaysAboveTheWindowItWasOpenedFrom) {
    using vt::ui::testing::windowsOutOfPlace;
    QMainWindow main;
    main.setWindowTitle("Sheet");
    main.setGeometry(100, 100, 800, 560);
    main.show();
    const QPoint besideTheForms(20, 20);
    vt::ui::input::click(&main, besideTheForms);
    ASSERT_EQ(QApplication::activeWindow(), &main);

    auto& one = forms.get<frmOne>();
    auto& two = forms.get<frmTwo>();
    one.show();
    EXPECT_EQ(ownerOf(one.window()), &main);
    vt::ui::input::click(&main, besideTheForms);
    EXPECT_EQ(QApplication::activeWindow(), &main);
    EXPECT_EQ(windowsOutOfPlace(), "");

    vt::ui::testing::Simulator(one).click("chkSkip");
    two.show();  // opened from the first form
    EXPECT_EQ(ownerOf(two.window()), one.window());
    vt::ui::input::click(&main, besideTheForms);
    EXPECT_EQ(windowsOutOfPlace(), "");

    one.unload();
    EXPECT_EQ(ownerOf(two.window()), &main);
    vt::ui::input::click(&main, besideTheForms);
    EXPECT_EQ(windowsOutOfPlace(), "");

    two.unload();
}

TEST_F(FormsTest, UnloadingTheActiveFormActivatesTheOneBelow) {
    auto& one = forms.get<frmOne>();
    auto& two = forms.get<frmTwo>();
    one.show();
    two.show();
    g_log.clear();
    user().answerMsgBox(vbOK);
    MsgBox("no Activate when a message box closes");
    EXPECT_TRUE(g_log.isEmpty());
    two.unload();
    EXPECT_EQ(g_log, QStringList({"Activate:frmOne"}));
    EXPECT_EQ(Activation::current(), &one);
}

TEST_F(FormsTest, CodeWritesRaiseEventsOnlyOnAChange) {
    auto& f = forms.get<frmOne>();
    f.load();
    g_log.clear();
    f.chkSkip->setValue(1);
    f.chkSkip->setValue(1);
    f.txtName->setText("a");
    f.txtName->setText("a");
    f.optnKind(1)->setValue(true);
    f.optnKind(1)->setValue(true);
    f.optnKind(0)->setValue(true);
    EXPECT_FALSE(f.optnKind(1)->value());  // exclusive within its container
    EXPECT_EQ(g_log, QStringList({"chkSkip_Click:1", "Change:a", "optnKind_Click:1", "optnKind_Click:0"}));
}

}  // namespace
