// The wizard's steps as the host and the user drive them: the welcome switch, the buttons of each
// step, the step events, the cube check's refusals, Cancel and Finish, help and the layout.

#include "controls/VtBBookWizard/tests/bbook_fixture.h"

#include "appstore/application_store.h"
#include "controls/VtHelp/wizard_help.h"
#include "runtime/testing/test_env.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"

#include <QFile>

namespace vt::bbookwizard::testing {
namespace {

using ui::testing::Simulator;

// No switch is set here, so SkipFirstPage falls back to "True" and step 1 is chosen during
// creation. currentStep is therefore already 1 while shownStep is still 0: the panel comes forward
// in setStep, which begin calls.
TEST_F(BookWizardTest, TheWelcomeSwitchChoosesTheFirstStepAndIsWrittenAtEachClick) {
    // Missing: the welcome step with the box cleared; nothing shows before begin.
    EXPECT_EQ(ui::lateGet(host().wizard, QStringLiteral("currentStep")).toInt32(), 1);
    EXPECT_EQ(wizard()->shownStep(), 0);
    EXPECT_TRUE(host().events.isEmpty());
    host().show();
    ui::lateCall(host().wizard, QStringLiteral("begin"));
    EXPECT_EQ(wizard()->shownStep(), 1);
    EXPECT_EQ(Simulator(host()).as<ui::CheckBox>(QStringLiteral("chkSkip"))->value(), 0);
    // Back and Finish are off; Next, Cancel and Help are on.
    EXPECT_EQ(buttons(), QStringLiteral("01011"));
    // Ticking writes "False" at once, clearing writes "True"; the step stays.
    Simulator(host()).tick(QStringLiteral("chkSkip"), true);
    EXPECT_EQ(welcomeSwitch(), QStringLiteral("False"));
    Simulator(host()).tick(QStringLiteral("chkSkip"), false);
    EXPECT_EQ(welcomeSwitch(), QStringLiteral("True"));
    Simulator(host()).tick(QStringLiteral("chkSkip"), true);
    // The tick counts for the next wizard that is created; the one on screen stays where it is.
    EXPECT_EQ(wizard()->shownStep(), 1);
    // ... also when the wizard is then cancelled.
    click(QStringLiteral("butCancel"));
    EXPECT_EQ(welcomeSwitch(), QStringLiteral("False"));
    // The whole list is compared, which also shows that the three clicks on the box raised no step
    // event.
    EXPECT_EQ(host().events, QStringList({"step 1 Briefing Book Wizard", "result False"}));
}

TEST_F(BookWizardTest, ASkippedWelcomeStartsOnTheCubeStepAndBackStillReachesIt) {
    // Has to come before the first host() call, because the wizard reads the switch once, while it
    // is created.
    setWelcomeSwitch(QStringLiteral("False"));
    host().show();
    // Given before begin, since entering step 2 is the moment when the path is passed on to the
    // selector.
    ui::lateLet(host().wizard, QStringLiteral("ApplicationPath"), Variant(storePath));
    ui::lateCall(host().wizard, QStringLiteral("begin"));
    EXPECT_EQ(wizard()->shownStep(), 2);
    EXPECT_EQ(Simulator(host()).as<ui::CheckBox>(QStringLiteral("chkSkip"))->value(), 1);
    EXPECT_EQ(buttons(), QStringLiteral("11011"));
    // The cube step handed the selector the store, which lists the application's cube.
    EXPECT_EQ(ui::lateGet(wizard()->cubeSelector(), QStringLiteral("SelectedApp")).toString(), storePath);
    EXPECT_EQ(ui::lateGet(wizard()->cubeSelector(), QStringLiteral("cubeName")).toString(), QStringLiteral("Sales"));
    click(QStringLiteral("butBack"));
    EXPECT_EQ(wizard()->shownStep(), 1);
    EXPECT_EQ(buttons(), QStringLiteral("01011"));
    click(QStringLiteral("butNext"));
    // One event each for begin, Back and Next. The skipped welcome step is only passed over at the
    // start and stays reachable.
    EXPECT_EQ(host().events, QStringList({"step 2 Briefing Book Wizard", "step 1 Briefing Book Wizard", "step 2 Briefing Book Wizard"}));
}

TEST_F(BookWizardTest, NextOnTheCubeStepRefusesNoCubeAndAMissingCubeFile) {
    setWelcomeSwitch(QStringLiteral("False"));
    host().show();
    // No store given: the selector holds no cube.
    ui::lateCall(host().wizard, QStringLiteral("begin"));
    // The answer is queued before the click because the message box opens and closes inside it.
    user().answerMsgBox(ui::vbOK);
    click(QStringLiteral("butNext"));
    ASSERT_EQ(user().record().size(), 1);
    EXPECT_EQ(user().record()[0].text, QStringLiteral("No file has been selected"));
    EXPECT_EQ(user().record()[0].title, QStringLiteral("Error..."));
    EXPECT_EQ(user().record()[0].style, kErrorStyle);
    // A refusal leaves both the panel and the buttons as they were, so the user can choose again.
    EXPECT_EQ(wizard()->shownStep(), 2);
    EXPECT_EQ(buttons(), QStringLiteral("11011"));

    // The store's cube whose local cube file is gone.
    user().clearRecord();
    // ApplicationPath only stores the path. Going Back and then Next enters step 2 again, and
    // there initializeStep hands the new store to the selector.
    ui::lateLet(host().wizard, QStringLiteral("ApplicationPath"), Variant(storePath));
    click(QStringLiteral("butBack"));
    click(QStringLiteral("butNext"));
    // Removed only after the selector has its cube, so the refusal comes from the file check at
    // the click and not from a missing choice.
    ASSERT_TRUE(QFile::remove(fx.cubePath));
    user().answerMsgBox(ui::vbOK);
    click(QStringLiteral("butNext"));
    ASSERT_EQ(user().record().size(), 1);
    EXPECT_EQ(user().record()[0].text, QStringLiteral("The file ") + fx.folder + QStringLiteral("/Sales.cub does not exist"));
    EXPECT_EQ(user().record()[0].title, QStringLiteral("Error..."));
    EXPECT_EQ(wizard()->shownStep(), 2);
    // The file check comes before the viewer is opened, so a refused cube leaves it closed.
    EXPECT_FALSE(viewer()->isOpen());
}

// Runs twice, once with nothing but the store in the folder and once with a text file beside it.
// Both passes must end in the same refusal as no choice at all.
TEST_F(BookWizardTest, AnApplicationWithoutCubesHasNoCubeToChoose) {
    // With no cube in the store the selector hands over the folder it shows (and a file it lists
    // there): a path, which names no cube.
    for (const char* file : {"", "notes.txt"}) {
        const QString folder = testkit::freshFolder(QStringLiteral("nocubes"));
        const QString store = folder + QStringLiteral("/Vantrel.VTS");
        applicationStore().createStore(store);
        // The empty name stands for the pass without an extra file; otherwise opening for writing
        // is enough to create one.
        if (*file) {
            QFile f(folder + QLatin1Char('/') + QString::fromLatin1(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        setWelcomeSwitch(QStringLiteral("False"));
        host().show();
        ui::lateLet(host().wizard, QStringLiteral("ApplicationPath"), Variant(store));
        ui::lateCall(host().wizard, QStringLiteral("begin"));
        // Makes sure the selector really offers a path here. With an empty name the refusal below
        // would prove nothing about paths.
        ASSERT_TRUE(ui::lateGet(wizard()->cubeSelector(), QStringLiteral("cubeName")).toString().startsWith(folder));
        // The record runs on across passes, so it is emptied to let the size check count this pass
        // alone.
        user().clearRecord();
        user().answerMsgBox(ui::vbOK);
        click(QStringLiteral("butNext"));
        ASSERT_EQ(user().record().size(), 1) << file;
        EXPECT_EQ(user().record()[0].text, QStringLiteral("No file has been selected")) << file;
        EXPECT_EQ(user().record()[0].title, QStringLiteral("Error..."));
        EXPECT_EQ(wizard()->shownStep(), 2);
        EXPECT_FALSE(viewer()->isOpen());
        // The next pass needs a new wizard; this one is already on step 2 with the old store.
        forms.unloadAll();
    }
}

// Sends two store paths through the file check and reads the path it built from the refusal.
// Neither expected file exists, so each click ends in the message and the wizard stays on step 2
// for the next case.
TEST_F(BookWizardTest, TheCubeFileIsCutFromTheStorePathAtItsSeparators) {
    // The last part goes, so a trailing separator takes the last folder with it. (The store's own
    // path is the book link test's.)
    const QString parent = fx.folder.left(fx.folder.lastIndexOf(u'/') + 1);
    const struct {
        QString store;
        QString expected;
    } cases[] = {
        {fx.folder + QStringLiteral("/"), parent + QStringLiteral("Sales.cub")},
        {parent + QStringLiteral("Other/Vantrel.VTS"), parent + QStringLiteral("Other/Sales.cub")},
    };
    setWelcomeSwitch(QStringLiteral("False"));
    host().show();
    ui::lateLet(host().wizard, QStringLiteral("ApplicationPath"), Variant(storePath));
    ui::lateCall(host().wizard, QStringLiteral("begin"));
    for (const auto& c : cases) {
        user().clearRecord();
        // Set while step 2 is already showing, so the selector is not given this path and still
        // offers "Sales" from the first store. Only the folder of the cube file changes.
        ui::lateLet(host().wizard, QStringLiteral("ApplicationPath"), Variant(c.store));
        user().answerMsgBox(ui::vbOK);
        click(QStringLiteral("butNext"));
        // The path is kept even when the file is missing, which is why it can be read after the
        // refusal.
        EXPECT_EQ(wizard()->cubeFilePath(), c.expected) << c.store.toStdString();
        ASSERT_EQ(user().record().size(), 1);
        EXPECT_EQ(user().record()[0].text, QStringLiteral("The file ") + c.expected + QStringLiteral(" does not exist"));
        EXPECT_EQ(wizard()->shownStep(), 2);
    }
}

TEST_F(BookWizardTest, OnTheBookStepOnlyFinishAndHelpWorkAndDoCancelStillCancels) {
    setWelcomeSwitch(QStringLiteral("False"));
    host().show();
    ui::lateLet(host().wizard, QStringLiteral("ApplicationPath"), Variant(storePath));
    ui::lateCall(host().wizard, QStringLiteral("begin"));
    click(QStringLiteral("butNext"));
    ASSERT_EQ(wizard()->shownStep(), 3);
    EXPECT_EQ(buttons(), QStringLiteral("00101"));
    // The Cancel button is disabled on this step, but DoCancel calls its handler directly and does
    // not depend on the button's state.
    ui::lateCall(host().wizard, QStringLiteral("DoCancel"));
    EXPECT_EQ(host().events.last(), QStringLiteral("result False"));
    EXPECT_FALSE(viewer()->isOpen());
    EXPECT_FALSE(viewer()->visible());
}

// The texts are filled in while the wizard is created, so neither show nor begin is needed before
// reading them.
TEST_F(BookWizardTest, StepDescriptionsComeInStepOrderInANewCollectionEachTime) {
    const Collection a = wizard()->stepDescriptions();
    const Collection b = wizard()->stepDescriptions();
    ASSERT_EQ(a.count(), 3);
    EXPECT_EQ(a.item(1).toString(), QStringLiteral("Welcome to the briefing book wizard"));
    EXPECT_EQ(a.item(2).toString(), QStringLiteral("Select a cube"));
    EXPECT_EQ(a.item(3).toString(), QStringLiteral("Viewing the briefing book"));
    EXPECT_NE(&a, &b);
    // Late-bound callers reach stepDescriptionsValue and get an array instead of a collection. Its
    // lower bound is 1, so index 2 is the second step in both forms.
    const Variant late = ui::lateGet(host().wizard, QStringLiteral("stepDescriptions"));
    ASSERT_TRUE(late.isArray());
    EXPECT_EQ(late.array().at(2).toString(), QStringLiteral("Select a cube"));
}

TEST_F(BookWizardTest, HelpAlwaysGetsWizardFiveStepOneAndItsCallbacksChangeNothing) {
    host().show();
    ui::lateCall(host().wizard, QStringLiteral("begin"));
    // Moves to step 2 first, so that the help step of 1 checked below cannot simply be the step on
    // screen.
    click(QStringLiteral("butNext"));
    // The help button is a control array, hence the index.
    Simulator(host()).click(QStringLiteral("butHelp"), 0);
    auto& help = ui::forms(deliverable()).get<help::frmHelp>();
    EXPECT_TRUE(help.visible());
    EXPECT_EQ(help.wizard, 5);
    EXPECT_EQ(help.wstep, 1);
    EXPECT_EQ(help.theControl, host().wizard);
    // Both calls have empty bodies in the wizard, so the step shown must still be 2 afterwards.
    ui::lateLet(host().wizard, QStringLiteral("hotTipSet"), Variant(int16_t(1)));
    ui::lateLet(host().wizard, QStringLiteral("hotTipEnd"), Variant(int16_t(1)));
    EXPECT_EQ(wizard()->shownStep(), 2);
    // This form belongs to the deliverable's form set and not to the fixture's, so the unload in
    // TearDown does not reach it.
    help.unload();
}

// begin is not called: the layout follows the control's size and not the step shown.
TEST_F(BookWizardTest, ResizingStretchesThePanelsAndTheViewerAboveTheCommandStrip) {
    host().show();
    // The host makes its window room for the control's new size, then sizes the control.
    host().resizeClient(10200, 7000);
    wizard()->move(0, 0, 10200, 7000);
    Simulator sim(host());
    auto* strip = qobject_cast<ui::Control*>(sim.find(QStringLiteral("fraCommand")));
    // The strip keeps its height of 615 and sits at the bottom, so its top is 7000 - 615 = 6385,
    // which is also the height left for the panels.
    EXPECT_EQ(strip->top(), 7000 - 615);
    EXPECT_EQ(strip->width(), 10200);
    // The panels behind are resized too, so a later change of step needs no new layout.
    for (int i = 1; i <= 3; ++i) {
        auto* panel = qobject_cast<ui::Control*>(sim.find(QStringLiteral("fraStep"), i));
        EXPECT_EQ(panel->width(), 10200);
        EXPECT_EQ(panel->height(), 7000 - 615);
    }
    EXPECT_EQ(wizard()->viewer()->width(), 10200);
    EXPECT_EQ(wizard()->viewer()->height(), 7000 - 615);
    // The strip widens, but the resize does not move the buttons inside it, so Next keeps its left
    // position.
    EXPECT_EQ(qobject_cast<ui::Control*>(sim.find(QStringLiteral("butNext")))->left(), 3585);
}

}  // namespace
}  // namespace vt::bbookwizard::testing
