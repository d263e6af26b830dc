// The help panel, its hot tips and the wizard help form: a wizard's Help button opens the form,
// the panel starts the tutorial through the ".pdf" association and the help file, and its Close
// button ends the help with the wizard's hotTipEnd.

#include "controls/VtHelp/frm_hot_tip.h"
#include "controls/VtHelp/help_launch.h"
#include "controls/VtHelp/help_library.h"
#include "controls/VtHelp/vm_help_ctrl.h"
#include "controls/VtHelp/wizard_help.h"
#include "registry/registry.h"
#include "registry/seed.h"
#include "runtime/process.h"
#include "runtime/testing/qt_printers.h"
#include "runtime/testing/test_env.h"
#include "ui/controls/basic.h"
#include "ui/desktop.h"
#include "ui/factory.h"
#include "ui/helpwindow.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"
#include "ui/testing/ui_test.h"
#include "ui/usercontrol.h"
#include "ui/windows.h"
#include "ui/testing/desktop_double.h"
#include "runtime/testing/fresh_start.h"
#include "runtime/testing/process_recorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPointer>
#include <QTextBrowser>
#include <QWidget>
#include <functional>

using namespace vt;
using namespace vt::ui;
using vt::ui::testing::Simulator;

namespace {

// The library of a wizard that offers help.
DeliverableContext& wizardLibrary() {
    static DeliverableContext context(DeliverableInfo{"VmTestWizard", "Vantrel Tessivo", "", 1, 0, 0, "13/12/2026 10:00:00"});
    return context;
}

// A wizard control with a Help button and the two write-only hot-tip members every wizard has.
class VmTestWizardCtrl : public UserControl {
    Q_OBJECT
public:
    using UserControl::UserControl;
    Q_INVOKABLE void hotTipSet(short value) { hotTipSets.append(value); }
    Q_INVOKABLE void hotTipEnd(short value) { hotTipEnds.append(value); }
    QList<short> hotTipSets, hotTipEnds;
    Ctl<CommandButton> butHelp{this, "butHelp"};

protected:
    void build() override {
        add(butHelp, {120, 120, 1215, 375})->setCaption("Help");
        butHelp->Click = [this] { help::showWizardHelp(wizardLibrary(), this); };
    }
};

class frmWizard : public Form {
public:
    explicit frmWizard(FormSet* set) : Form(set, "frmWizard") {}
    Ctl<VmTestWizardCtrl> VmTestWizardCtrl1{this, "VmTestWizardCtrl1"};

protected:
    void build() override { add(VmTestWizardCtrl1, {0, 0, 4800, 3000}); }
};

// Two panels on one form, as two wizards' help windows would hold them.
class frmPanels : public Form {
public:
    explicit frmPanels(FormSet* set) : Form(set, "frmPanels") {}
    QPointer<Control> panelA, panelB;

protected:
    void build() override {
        resizeClient(6300, 1800);
        panelA = createControl(*this, help::kHelpProgId, "panelA", {0, 0, 3075, 1800});
        panelB = createControl(*this, help::kHelpProgId, "panelB", {3200, 0, 3075, 1800});
    }
};

// A modal window, up while a panel is asked to show its hot tip.
class frmBlock : public Form {
public:
    explicit frmBlock(FormSet* set) : Form(set, "frmBlock") {}
};

class HelpTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        savedHome_ = qgetenv("VANTREL_HOME");
        qputenv("VANTREL_HOME", testkit::freshFolder("home").toLocal8Bit());
        reg::closeAllHives();
        installDir = testkit::freshFolder("install");
        ASSERT_EQ(reg::seedUserDefaults(testkit::freshFolder("app"), installDir), 0);
        help::registerControls();
        starts = &recordProcessStarts();
        clearDesktopCallLog();
        clearCursorPosForTests();
    }
    void TearDown() override {
        for (const char* book : {"VtHelp", "Vt Tutorials"})
            if (QWidget* w = helpWindowFor(installDir + "/Help/" + book)) w->close();
        for (Form* f : forms(wizardLibrary()).forms())
            if (f->isLoaded()) f->unload();
        for (Form* f : forms(help::deliverable()).forms())
            if (f->isLoaded()) f->unload();
        for (Form* f : local.forms())
            if (f->isLoaded()) f->unload();
        pumpEvents();
        vt::freshStart(wizardLibrary());
        reg::closeAllHives();
        qputenv("VANTREL_HOME", savedHome_);
        UiTest::TearDown();
    }

    // The wizard's host form, shown, and its Help button clicked.
    help::frmHelp& openHelp() {
        auto& w = wizard();
        w.show();
        Simulator(w).click("butHelp");
        return forms(wizardLibrary()).get<help::frmHelp>();
    }
    frmWizard& wizard() { return forms(wizardLibrary()).get<frmWizard>(); }
    help::frmHotTip& hotTip() { return forms(help::deliverable()).get<help::frmHotTip>(); }
    void clickPanelButton(help::frmHelp& f, const QString& key) { Simulator(f).clickToolButton("tbHelp", key); }

    // A help book in the installation's "Help" folder, as the installation puts it there: its
    // folder with "context.map" and one page for each topic.
    void installHelpBook(const QString& book, const QMap<int, QString>& topics) {
        const QString folder = installDir + "/Help/" + book;
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile map(folder + "/context.map");
        ASSERT_TRUE(map.open(QIODevice::WriteOnly));
        for (auto t = topics.begin(); t != topics.end(); ++t) {
            map.write(QStringLiteral("%1=%2\n").arg(t.key()).arg(t.value()).toUtf8());
            QFile page(folder + "/" + t.value());
            ASSERT_TRUE(page.open(QIODevice::WriteOnly));
            page.write(QStringLiteral("<html><head><title>%1</title></head><body><p>%1</p></body></html>").arg(t.value()).toUtf8());
        }
    }
    // The page the help window of a book shows; "" when that window is not up.
    QString shownPage(const QString& book) {
        QWidget* w = helpWindowFor(installDir + "/Help/" + book);
        if (!w || !w->isVisible()) return {};
        auto* page = w->findChild<QTextBrowser*>("helpPage");
        return page ? QFileInfo(page->source().toLocalFile()).fileName() : QString();
    }

    QString installDir;
    ProcessRecorder* starts = nullptr;
    FormSet local{"VtHelpTest"};

private:
    QByteArray savedHome_;
};

TEST_F(HelpTest, TheHelpButtonShowsThePanelWithTheWizardsNumberAndStepAndCloseEndsTheHotTip) {
    auto& f = openHelp();
    ASSERT_TRUE(f.isLoaded());
    EXPECT_TRUE(f.visible());
    EXPECT_FALSE(f.isModal());
    EXPECT_EQ(f.caption(), "Vt Tessivo - Help");
    // The window holds the whole panel.
    EXPECT_GE(f.scaleWidth(), f.VmHelpCtrl1->left() + f.VmHelpCtrl1->width());
    EXPECT_EQ(f.scaleHeight(), 1800);
    EXPECT_EQ(f.VmHelpCtrl1->width(), 3075);
    // The activation gave the panel the wizard's number and step, by dispatch id.
    EXPECT_EQ(lateGetId(f.VmHelpCtrl1, 0x68030002).toInt32(), 5);
    EXPECT_EQ(lateGetId(f.VmHelpCtrl1, 0x68030001).toInt32(), 1);

    QList<Variant> results;
    lateConnectId(f.VmHelpCtrl1, 1, [&](QList<Variant>& args) { results.append(args.at(0)); });
    lateLet(f.VmHelpCtrl1, "hotTipDisplay", 1);
    ASSERT_TRUE(hotTip().visible());
    Simulator(f).click("btClose");
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0], Variant(false));
    EXPECT_FALSE(hotTip().isLoaded());  // the hot tip went first
    EXPECT_FALSE(f.isLoaded());
    EXPECT_TRUE(f.theControl.isNull());
    EXPECT_EQ(wizard().VmTestWizardCtrl1->hotTipEnds, QList<short>{1});
    EXPECT_TRUE(wizard().VmTestWizardCtrl1->hotTipSets.isEmpty());  // the panel never asks for a hot tip
    EXPECT_EQ(wizardLibrary().trapCount(), 0);
}

TEST_F(HelpTest, TheCloseBoxEndsTheHelpWithoutHotTipEndAndAnErrorReportSkipsTheNextActivation) {
    auto& f = openHelp();
    Simulator(f).close();
    EXPECT_FALSE(f.isLoaded());
    EXPECT_TRUE(f.theControl.isNull());
    EXPECT_TRUE(wizard().VmTestWizardCtrl1->hotTipEnds.isEmpty());

    // While an error report of the wizard's library shows, the form's activation only clears the flag.
    wizardLibrary().setErrorShown(true);
    pumpEvents();
    Simulator(wizard()).click("butHelp");
    ASSERT_TRUE(f.isLoaded());
    EXPECT_FALSE(wizardLibrary().errorShown());
    EXPECT_EQ(lateGet(f.VmHelpCtrl1, "theWizard").toInt32(), 0);
    EXPECT_EQ(lateGet(f.VmHelpCtrl1, "theWStep").toInt32(), 0);
}

TEST_F(HelpTest, TeachMeStartsTheProgramRegisteredForPdfAndApplicationHelpShowsTheHelpInItsWindow) {
    ASSERT_EQ(reg::seedPdfOpener("\"/usr/bin/pdf viewer\"  \"%1\""), 0);
    installHelpBook("VtHelp", {{1, "contents.html"}, {2, "other.html"}});
    auto& f = openHelp();
    clickPanelButton(f, "TM");
    ASSERT_EQ(starts->starts().size(), 1u);
    const ProcessStart& s = starts->starts()[0];
    EXPECT_EQ(s.program, "/usr/bin/pdf viewer");
    EXPECT_EQ(s.arguments, QStringList{installDir + "/Help/VantrelTessivo_Tutorial.pdf"});
    EXPECT_EQ(s.windowState, vbMinimizedFocus);
    EXPECT_TRUE(user().record().isEmpty());

    clickPanelButton(f, "AH");
    ASSERT_EQ(desktopCallLog().size(), 1);
    EXPECT_EQ(desktopCallLog()[0].call, "HtmlHelpA");
    EXPECT_EQ(desktopCallLog()[0].path, installDir + "/Help/VtHelp.chm");
    EXPECT_EQ(desktopCallLog()[0].command, HH_HELP_CONTEXT);
    EXPECT_EQ(desktopCallLog()[0].data, 1);
    EXPECT_EQ(shownPage("VtHelp"), "contents.html");  // topic 1, in the program's help window
    EXPECT_TRUE(user().record().isEmpty());
    EXPECT_TRUE(f.isLoaded());
    EXPECT_EQ(help::deliverable().trapCount(), 0);
}

TEST_F(HelpTest, ApplicationHelpThatIsNotInstalledNamesThePageItLookedFor) {
    // No help at all, then a help whose first topic has no page.
    auto& f = openHelp();
    for (bool partly : {false, true}) {
        if (partly) installHelpBook("VtHelp", {{2, "other.html"}});
        user().clearRecord();
        user().answerMsgBox(vbOK);
        clickPanelButton(f, "AH");
        ASSERT_EQ(user().record().size(), 1);
        EXPECT_EQ(user().record()[0].title, "Help");
        const QString tried = QDir::toNativeSeparators(installDir + "/Help/VtHelp/index.html");
        EXPECT_EQ(user().record()[0].text,
                  "The help page '" + tried + "' could not be opened: the help is not installed.");
        EXPECT_EQ(shownPage("VtHelp"), "");
    }
    EXPECT_TRUE(f.isLoaded());
    EXPECT_EQ(help::deliverable().trapCount(), 0);
}

TEST_F(HelpTest, TheTutorialCommandKeepsTheRegisteredCommandAndPutsThePathInForTheQuotedPlaceholder) {
    const QString doc = "/opt/prog/Help/VantrelTessivo_Tutorial.pdf";
    struct Case {
        const char* command;
        QString line;
    } cases[] = {
        {R"("/opt/My Viewer/view" "%1")", R"("/opt/My Viewer/view" ")" + doc + "\""},
        {R"(viewer -a "%1" "%2" "%L" -b)", R"(viewer -a ")" + doc + R"(" -b)"},
        {R"(viewer %1)", "viewer %1"},  // unquoted: stays, without the path
        {R"(viewer  "%1" )", R"(viewer  ")" + doc + "\""},
    };
    for (const Case& c : cases) EXPECT_EQ(help::openCommandLine(c.command, doc), c.line) << c.command;

    EXPECT_EQ(help::helpFilePath("/opt/prog", "VantrelTessivo_Tutorial.pdf"), doc);
    EXPECT_EQ(help::helpFilePath("/opt/prog/", "VantrelTessivo_Tutorial.pdf"), doc);
    EXPECT_EQ(help::helpFilePath("", "VtHelp.chm"), "/Help/VtHelp.chm");
}

TEST_F(HelpTest, WithoutAUsablePdfProgramTheConceptsShowInTheHelpWindow) {
    installHelpBook("Vt Tutorials", {{1, "quickstart.html"}, {3, "concepts.html"}});
    auto& f = openHelp();
    const QString tutorials = installDir + "/Help/Vt Tutorials";
    struct Case {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"no \".pdf\" class at all", [] {}},
        {"a class without an open command",
         [] { ASSERT_EQ(reg::seedKey(reg::Root::ClassesRoot, ".pdf", {reg::SeedValue::text("", "Stray.Document")}), 0); }},
        {"a registered program that cannot be started", [&] {
             ASSERT_EQ(reg::seedPdfOpener("/no/such/viewer \"%1\""), 0);
             starts->failNextStart();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        if (QWidget* w = helpWindowFor(tutorials)) w->close();
        clickPanelButton(f, "TM");
        EXPECT_EQ(shownPage("Vt Tutorials"), "concepts.html");
        EXPECT_TRUE(user().record().isEmpty());
    }
    EXPECT_EQ(starts->starts().size(), 1u);  // the program that could not be started

    // Without the tutorial's pages the user is told which page was looked for.
    QDir(tutorials).removeRecursively();
    if (QWidget* w = helpWindowFor(tutorials)) w->close();
    starts->failNextStart();
    user().answerMsgBox(vbOK);
    clickPanelButton(f, "TM");
    ASSERT_EQ(user().record().size(), 1);
    EXPECT_EQ(user().record()[0].text, "The help page '" + QDir::toNativeSeparators(tutorials + "/index.html") +
                                           "' could not be opened: the help is not installed.");
    EXPECT_TRUE(f.isLoaded());
    EXPECT_EQ(help::deliverable().trapCount(), 0);
}

TEST_F(HelpTest, HotTipsToggleAtThePointerAndThePanelsShareOneWindow) {
    auto& f = local.get<frmPanels>();
    f.show();
    setCursorPosForTests({100, 50});
    lateLet(f.panelA, "hotTipDisplay", 7);
    auto& tip = hotTip();
    ASSERT_TRUE(tip.visible());
    // Left 1520 and Top 770 twips; the window stands on the whole pixel.
    EXPECT_EQ(tip.window()->pos(), QPoint(toPixels(1520), toPixels(770)));
    EXPECT_EQ(tip.lblHotTipMes->caption(), "This is a hot tip message");
    EXPECT_EQ(tip.caption(), "Hot Tip");

    // The second panel has its own flag: it shows the same window at the new place.
    setCursorPosForTests({10, 20});
    lateLet(f.panelB, "hotTipDisplay", 1);
    EXPECT_EQ(forms(help::deliverable()).forms().size(), 1);
    EXPECT_EQ(tip.window()->pos(), QPoint(toPixels(170), toPixels(320)));
    // The first panel's next call, whatever its tag, hides the window.
    lateLet(f.panelA, "hotTipDisplay", 2);
    EXPECT_FALSE(tip.isLoaded());
    EXPECT_FALSE(qobject_cast<help::VmHelpCtrl*>(f.panelA)->hotTipShown());
    EXPECT_TRUE(qobject_cast<help::VmHelpCtrl*>(f.panelB)->hotTipShown());
}

TEST_F(HelpTest, AFailingMemberReportsItselfAndUnloadsTheFormHostingThePanel) {
    help::deliverable().setReporterProvider({});  // the trap records the failure instead of showing the report
    auto& f = local.get<frmPanels>();
    f.show();
    // The hot tip is a modeless window: it cannot be shown while a modal one is up.
    user().onModal("frmBlock", [&](Form& block) {
        lateLet(f.panelA, "hotTipDisplay", 1);
        Simulator(block).close();
    });
    local.get<frmBlock>().show(vbModal);
    ASSERT_EQ(help::deliverable().trapCount(), 1);
    const TrapRecord& r = *help::deliverable().lastTrap();
    EXPECT_EQ(r.moduleName, "VmHelpCtrl.ctl");
    EXPECT_EQ(r.procedure, "Public Property Let hotTipDisplay(ByVal mesTag As Integer)");
    EXPECT_EQ(r.number, err::CantShowNonModal);
    EXPECT_TRUE(help::deliverable().errorShown());
    EXPECT_FALSE(f.isLoaded());
}

}  // namespace

#include "help_test.moc"

