// The input box on a host form, as the member property editor's new-property dialog uses it: the
// host fills it when activated, OK and Enter hand over the text, Close and Escape cancel.

#include "common/error_report.h"
#include "common/frm_error_hand.h"
#include "controls/VtInput/input_library.h"
#include "controls/VtInput/vm_input_ctrl.h"
#include "runtime/testing/qt_printers.h"
#include "ui/desktop.h"
#include "ui/factory.h"
#include "ui/latebound.h"
#include "ui/testing/simulator.h"
#include "ui/testing/ui_test.h"
#include "ui/testing/desktop_double.h"

#include <QPointer>
#include <memory>

using namespace vt;
using namespace vt::ui;
using vt::ui::testing::Simulator;

namespace {

class frmAsk : public Form {
public:
    explicit frmAsk(FormSet* set) : Form(set, "frmAsk") {}
    QPointer<Control> VmInputCtrl1;
    QStringList values;
    int cancels = 0;
    bool fillWhenActivated = true;
    bool closeOnValue = false;

    input::VmInputCtrl* box() { return qobject_cast<input::VmInputCtrl*>(VmInputCtrl1.data()); }

protected:
    void build() override {
        setCaption("New Property");
        setBorderStyle(vbFixedDialog);
        resizeClient(5520, 2040);
        VmInputCtrl1 = createControl(*this, input::kInputProgId, "VmInputCtrl1", {0, 0, 5520, 2040});
        lateConnect(VmInputCtrl1, "valueEntered", [this](QList<Variant>& a) {
            values.append(a.at(0).toString());
            if (closeOnValue) unload();
        });
        lateConnectId(VmInputCtrl1, 1, [this](QList<Variant>&) {  // cancelled
            ++cancels;
            unload();
        });
    }
    void Form_Activate() override {
        if (!fillWhenActivated) return;
        lateLet(VmInputCtrl1, "inputCaption", "Property Name");
        lateLet(VmInputCtrl1, "formTitle", "Add A New Property");
        lateLet(VmInputCtrl1, "defaultValue", "New Property");
    }
};

class InputTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        input::registerControls();
        mail = std::make_shared<FakeMailService>();
        setMailService(mail);
    }
    void TearDown() override {
        for (Form* f : forms.forms())
            if (f->isLoaded()) f->unload();
        auto& report = common::errorReportForm(input::deliverable());
        if (report.isLoaded()) report.unload();
        pumpEvents();
        setMailService(nullptr);
        UiTest::TearDown();
    }
    frmAsk& ask() { return forms.get<frmAsk>(); }
    // The whole text of the box is selected and the box has the focus.
    static void expectSelectedWithFocus(frmAsk& f) {
        TextBox* t = f.box()->txtInput;
        EXPECT_EQ(t->selStart(), 0);
        EXPECT_EQ(t->selLength(), t->text().size());
        EXPECT_EQ(f.activeControl(), t);
    }
    FormSet forms{"VtInputTest"};
    std::shared_ptr<FakeMailService> mail;
};

TEST_F(InputTest, TheHostFillsTheBoxAndOkOrEnterHandsOverTheTextSelectedAgain) {
    auto& f = ask();
    f.show();
    input::VmInputCtrl* box = f.box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->lblInfo->caption(), "Add A New Property");
    EXPECT_EQ(box->lblInput->caption(), "Property Name");
    EXPECT_EQ(box->txtInput->text(), "New Property");
    expectSelectedWithFocus(f);
    EXPECT_EQ(lateGet(f.VmInputCtrl1, "formTitle").toString(), "Add A New Property");
    EXPECT_EQ(lateGet(f.VmInputCtrl1, "inputCaption").toString(), "Property Name");
    EXPECT_FALSE(box->VmSizerCtrl1->visible());  // the hosted resizer, invisible at run time

    Simulator sim(f);
    sim.type("txtInput", "Colour");  // replaces the selected text
    sim.click("butOK");
    EXPECT_EQ(f.values, QStringList{"Colour"});
    expectSelectedWithFocus(f);
    // The default read back is the one written, not the text the user typed.
    EXPECT_EQ(lateGet(f.VmInputCtrl1, "defaultValue").toString(), "New Property");

    // Enter in the box is OK; an empty box hands over an empty text.
    sim.key("txtInput", vbKeyBack);  // the selected text goes
    EXPECT_EQ(box->txtInput->text(), "");
    sim.pressEnter("txtInput");
    EXPECT_EQ(f.values, (QStringList{"Colour", ""}));
    EXPECT_TRUE(f.isLoaded());
    EXPECT_EQ(f.cancels, 0);
    EXPECT_EQ(input::deliverable().trapCount(), 0);
}

TEST_F(InputTest, CloseAndEscapeInTheBoxCancelEscapeOnAButtonDoesNothing) {
    auto& f = ask();
    f.show();
    Simulator(f).pressEscape("butOK");
    EXPECT_EQ(f.cancels, 0);
    Simulator(f).pressEscape("txtInput");
    EXPECT_EQ(f.cancels, 1);
    EXPECT_FALSE(f.isLoaded());
    EXPECT_TRUE(f.values.isEmpty());

    pumpEvents();
    f.show();
    Simulator(f).click("butClose");
    EXPECT_EQ(f.cancels, 2);
    EXPECT_FALSE(f.isLoaded());
}

TEST_F(InputTest, AHostThatClosesItsFormOnTheValueEndsTheBoxQuietly) {
    auto& f = ask();
    f.closeOnValue = true;
    f.show();
    Simulator(f).click("butOK");
    EXPECT_EQ(f.values, QStringList{"New Property"});
    EXPECT_FALSE(f.isLoaded());
    EXPECT_EQ(input::deliverable().trapCount(), 0);
}

TEST_F(InputTest, ADefaultWrittenBeforeTheFormIsShownTakesTheErrorPath) {
    auto& f = ask();
    f.fillWhenActivated = false;
    f.load();
    lateLet(f.VmInputCtrl1, "defaultValue", "Early");
    ASSERT_EQ(input::deliverable().trapCount(), 1);
    const TrapRecord& r = *input::deliverable().lastTrap();
    EXPECT_EQ(r.moduleName, "VmInputCtrl.ctl");
    EXPECT_EQ(r.procedure, "Public Property Let defaultValue(ByVal aDefault As String)");
    EXPECT_EQ(r.number, err::InvalidProcedureCall);
    EXPECT_TRUE(input::deliverable().errorShown());
    EXPECT_FALSE(f.isLoaded());  // the form hosting the box
    // The library's own report shows the failure.
    auto& report = common::errorReportForm(input::deliverable());
    EXPECT_TRUE(report.visible());
    EXPECT_EQ(report.errProcName, r.procedure);
    EXPECT_EQ(report.VtErrNumber, err::InvalidProcedureCall);
}

}  // namespace
