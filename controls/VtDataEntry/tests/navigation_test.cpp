// The wizard's frame as the host and the user drive it: the welcome switch, the debug preference,
// the buttons of each step, the step events, the jump over the background step, Cancel, Finish
// stopping at a failed check, and help.

#include "controls/VtDataEntry/tests/data_entry_fixture.h"

#include "common/registry.h"
#include "controls/VtHelp/wizard_help.h"
#include "sheet/application.h"
#include "sheet/workbook.h"
#include "ui/controls/basic.h"
#include "ui/controls/listview.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"

namespace vt::dataentry::testing {
namespace {

using ui::testing::Simulator;

TEST_F(DataEntryTest, TheWelcomeSwitchChoosesTheFirstPageAndIsWrittenAtEachClick) {
    makeApplication();
    start();
    EXPECT_EQ(wizard()->currentStep(), 1);
    EXPECT_EQ(wizard()->shownStep(), 1);
    EXPECT_EQ(Simulator(host()).as<ui::CheckBox>(QStringLiteral("chkSkip"))->value(), 0);
    // The digits stand for Back, Next and Finish, 1 when enabled. On step 1 okToMoveBack is false
    // and setupStep1 has switched Finish off, which leaves Next alone.
    EXPECT_EQ(buttons(), QStringLiteral("010"));
    // The stored value is the opposite of the box: a tick means skip, so the show-welcome value
    // becomes False.
    Simulator(host()).tick(QStringLiteral("chkSkip"), true);
    EXPECT_EQ(welcomeSwitch(), QStringLiteral("False"));
    Simulator(host()).tick(QStringLiteral("chkSkip"), false);
    EXPECT_EQ(welcomeSwitch(), QStringLiteral("True"));
    // Next leaves the welcome page without a check; Back reaches it again.
    click(QStringLiteral("butNext"));
    EXPECT_EQ(wizard()->currentStep(), 2);
    EXPECT_EQ(buttons(), QStringLiteral("111"));
    click(QStringLiteral("butBack"));
    EXPECT_EQ(wizard()->currentStep(), 1);
    // Exactly three events are expected, because the two ticks only write the registry and raise
    // no step event.
    EXPECT_EQ(host().events, QStringList({"step 1 Data Entry Wizard", "step 2 Data Entry Wizard (Step 1 of 6)",
                                          "step 1 Data Entry Wizard"}));
}

TEST_F(DataEntryTest, AnyOtherWelcomeValueOpensOnTheCubeStepWithTheBoxTicked) {
    makeApplication();
    // The control compares with "True" exactly, so lower-case "true" takes the same branch as
    // "False".
    for (const QString& value : {QStringLiteral("False"), QStringLiteral("true")}) {
        setWelcomeSwitch(value);
        start();
        EXPECT_EQ(wizard()->currentStep(), 2) << value.toStdString();
        EXPECT_EQ(Simulator(host()).as<ui::CheckBox>(QStringLiteral("chkSkip"))->value(), 1);
        EXPECT_EQ(buttons(), QStringLiteral("111"));
        // The value is read only in UserControl_Initialize, so the form has to go before the
        // second value can act on a new control.
        forms.unloadAll();
        pumpEvents();
    }
}

TEST_F(DataEntryTest, StepDescriptionsListsTheSevenTitles) {
    makeApplication();
    // The late-bound read goes through the property to stepDescriptionsValue, whose array starts
    // at 1. Slot 0 of the title table is an empty filler and is not handed out.
    const Variant texts = ui::lateGet(host().wizard, QStringLiteral("stepDescriptions"));
    QStringList got;
    for (int i = 1; i <= 7; ++i) got << texts.array().at(i).toString();
    EXPECT_EQ(got, QStringList({"Welcome", "Select A Cube", "Select Data Entry Sheet Layout", "Select Row Members",
                                "Select Column Members", "Select Background Members", "Create Data Entry Sheet"}));
}

TEST_F(DataEntryTest, TheBackgroundStepIsNeverShown) {
    makeApplication();
    toLayoutStep();
    click(QStringLiteral("butNext"));
    EXPECT_EQ(wizard()->currentStep(), 4);
    click(QStringLiteral("butNext"));
    EXPECT_EQ(wizard()->currentStep(), 5);
    // From 5 butNext_Click sets the step to 7 directly, and Back from 7 sets it to 5, so 6 never
    // becomes the current step.
    click(QStringLiteral("butNext"));
    EXPECT_EQ(wizard()->currentStep(), 7);
    EXPECT_EQ(wizard()->shownStep(), 7);
    EXPECT_EQ(buttons(), QStringLiteral("101"));  // no page after the options
    click(QStringLiteral("butBack"));
    EXPECT_EQ(wizard()->currentStep(), 5);
    // The number in the caption runs one behind the step number, because the welcome page is not
    // counted.
    EXPECT_EQ(host().events.last(), QStringLiteral("step 5 Data Entry Wizard (Step 4 of 6)"));
    // The background dimensions keep their names only.
    ASSERT_TRUE(wizard()->sliceDims());
    for (const DimChoice& d : *wizard()->sliceDims()) EXPECT_TRUE(d.members.empty()) << d.name.toStdString();
}

TEST_F(DataEntryTest, CancelEndsTheWizardOnceAndDropsTheConnection) {
    makeApplication();
    toLayoutStep();
    // Asserted before the click, so that the empty connection afterwards is known to be the work
    // of Cancel.
    ASSERT_TRUE(wizard()->connection());
    click(QStringLiteral("butCancel"));
    // The filter keeps each result event, so a second one would fail the comparison just as a True
    // would.
    EXPECT_EQ(host().events.filter(QStringLiteral("result")), QStringList({"result False"}));
    EXPECT_FALSE(wizard()->connection());
    EXPECT_FALSE(wizard()->session());
    EXPECT_FALSE(wizard()->command());
}

TEST_F(DataEntryTest, FinishStopsAtTheFirstFailedCheckAndBuildsNothing) {
    makeApplication();
    toLayoutStep();
    // An empty row list fails the layout check.
    Simulator(host()).as<ui::ListView>(QStringLiteral("lstRows"))->listItems().clear();
    // The answer is prepared before the click because the message box opens while butFinish_Click
    // is still running.
    user().answerMsgBox(ui::vbOK);
    click(QStringLiteral("butFinish"));
    EXPECT_EQ(wizard()->currentStep(), 3);
    EXPECT_EQ(wizard()->shownStep(), 3);
    EXPECT_EQ(messages().last(), QStringLiteral("|You must have at least 1 dimension in the rows"));
    // The refusal ends the loop with finishReached_ still false, so butFinish_Click returns before
    // createDataEntrySheet.
    EXPECT_FALSE(host().events.contains(QStringLiteral("start")));
    EXPECT_EQ(app->Workbooks()->Count(), 0);
}

TEST_F(DataEntryTest, TheDebugPreferenceIsReadAtCreation) {
    makeApplication();
    common::fWriteValue(QStringLiteral("HKCU"), QStringLiteral("Software\\Vantrel\\Preferences"), QStringLiteral("debug"),
                        QStringLiteral("D"), Variant(int32_t(1)));
    // Called for its side effect: asking for the host creates the form and the wizard on it, whose
    // Initialize reads the preference.
    host();
    EXPECT_TRUE(sharedFlags().debugOn);
    forms.unloadAll();
    common::fWriteValue(QStringLiteral("HKCU"), QStringLiteral("Software\\Vantrel\\Preferences"), QStringLiteral("debug"),
                        QStringLiteral("D"), Variant(int32_t(2)));
    // 2 is numeric but not 1, so the flag stays off. It lives in a library singleton that outlasts
    // the form, so this also shows that Initialize clears the value left by the first wizard.
    host();
    EXPECT_FALSE(sharedFlags().debugOn);
}

TEST_F(DataEntryTest, HelpOpensTheWizardsHelpWindow) {
    makeApplication();
    start();
    Simulator(host()).click(QStringLiteral("butHelp"), 0);
    auto& help = ui::forms(deliverable()).get<help::frmHelp>();
    EXPECT_TRUE(help.visible());
    EXPECT_EQ(help.wizard, 5);
    // The wizard still stands on the welcome page, and the help window is given that step together
    // with the control that asked.
    EXPECT_EQ(help.wstep, 1);
    EXPECT_EQ(help.theControl.data(), wizard());
    help.unload();
}

}  // namespace
}  // namespace vt::dataentry::testing
