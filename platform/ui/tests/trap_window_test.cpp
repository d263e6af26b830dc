// The trap's window rule: a failing form unloads itself, a failing user control unloads its host
// form; the caller carries on with objects that stay valid until the dispatch ends.

#include "ui/controls/basic.h"
#include "ui/form.h"
#include "ui/testing/simulator.h"
#include "ui/testing/ui_test.h"
#include "ui/usercontrol.h"
#include "runtime/trap.h"
#include "runtime/testing/fresh_start.h"

#include <QPointer>
#include <functional>

using namespace vt::ui;

namespace {

class FakeReporter : public vt::ErrorReporter {
public:
    QStringList facts;
    QString shown;
    void setErrModName(const QString& v) override { facts << v; }
    void setErrProcName(const QString& v) override { facts << v; }
    void setVtErrDescription(const QString& v) override { facts << v; }
    void setVtErrNumber(int32_t v) override { facts << QString::number(v); }
    void setVtErrSource(const QString& v) override { facts << v; }
    void setVtErrLastDllError(int32_t v) override { facts << QString::number(v); }
    void showModeless() override {
        if (modalDepth() > 0) vt::raiseError(vt::err::CantShowNonModal);
        shown = "modeless";
    }
    void showModal() override { shown = "modal"; }
};

vt::DeliverableContext& context() {
    static vt::DeliverableContext ctx(vt::DeliverableInfo{"VtTrapTest", "Product", "", 1, 0, 0, "01/01/2024 00:00:00"});
    return ctx;
}

class VmFailingCtrl : public UserControl {
    Q_OBJECT
public:
    using UserControl::UserControl;
    Ctl<CommandButton> butGo{this, "butGo"};
    bool afterTrap = false;
    // What the click saw once the trap had run (read after the dispatch, when the control is gone).
    std::function<void(bool afterTrap, bool terminated, bool pending)> seen;

protected:
    void build() override {
        add(butGo, {0, 0, 1000, 375});
        butGo->Click = [this] {
            vt::trap({context(), "VmFailingCtrl.ctl", this}, "Private Sub butGo_Click()", [] { vt::raiseError(9); });
            butGo->setCaption("still valid");
            afterTrap = true;
            if (seen) seen(afterTrap, terminated(), hostForm()->isUnloadPending());
        };
    }
};

class frmHost : public Form {
public:
    explicit frmHost(FormSet* set) : Form(set, "frmHost") {}
    Ctl<TextBox> txtName{this, "txtName"};
    Ctl<VmFailingCtrl> ctlFailing{this, "ctlFailing"};

protected:
    void build() override {
        add(txtName, {120, 120, 2000, 315});
        add(ctlFailing, {120, 600, 2000, 1000});
        txtName->Change = [this] {
            vt::trap({context(), "frmHost.frm", this}, "Private Sub txtName_Change()", [] { vt::raiseError(13); });
            txtName->setSelStart(0);  // the caller carries on
        };
    }
};

class TrapWindowTest : public vt::ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        vt::freshStart(context());
        context().setReporterProvider([this] { return &reporter; });
    }
    void TearDown() override {
        context().setReporterProvider({});
        UiTest::TearDown();
    }
    FakeReporter reporter;
};

TEST_F(TrapWindowTest, AFailingFormUnloadsItselfAndTheReportShowsModeless) {
    auto& f = forms(context()).get<frmHost>();
    f.show();
    QPointer<QWidget> window = f.window();
    vt::ui::testing::Simulator(f).type("txtName", "x");
    // The form unloaded itself; its window went when the key's dispatch returned to the event loop.
    EXPECT_FALSE(f.isLoaded());
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(reporter.shown, "modeless");
    EXPECT_EQ(reporter.facts.mid(0, 4), QStringList({"frmHost.frm", "Private Sub txtName_Change()", "Type mismatch", "13"}));
    EXPECT_TRUE(context().errorShown());
}

TEST_F(TrapWindowTest, AFailingUserControlUnloadsItsHostForm) {
    auto& f = forms(context()).get<frmHost>();
    f.show();
    QPointer<VmFailingCtrl> ctl = f.ctlFailing.get();
    bool afterTrap = false, terminated = false, pending = false;
    ctl->seen = [&](bool a, bool t, bool p) { afterTrap = a, terminated = t, pending = p; };
    vt::ui::testing::Simulator(f).click("butGo");
    // The click carried on after the trap with its control terminated and its form unloading;
    // the control went when the dispatch returned to the event loop.
    EXPECT_TRUE(afterTrap);
    EXPECT_TRUE(terminated);
    EXPECT_TRUE(pending);
    EXPECT_TRUE(ctl.isNull());
}

TEST_F(TrapWindowTest, AFailureWhileAModalFormIsUpShowsTheReportModal) {
    auto& f = forms(context()).get<frmHost>();
    user().onModal("frmHost", [](Form& form) { vt::ui::testing::Simulator(form).type("txtName", "y"); });
    f.show(vbModal);
    EXPECT_EQ(reporter.shown, "modal");
    EXPECT_FALSE(f.visible());
}

}  // namespace

#include "trap_window_test.moc"
