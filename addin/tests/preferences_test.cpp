// The preferences dialog, the menu administration and the administration password.

#include "addin/admin_password.h"
#include "addin/frm_password.h"
#include "addin/frm_preferences.h"
#include "addin/menu_access.h"
#include "addin/registry_keys.h"
#include "addin/testing/commands_fixture.h"
#include "common/registry.h"
#include "sheet/commandbars.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"
#include "ui/windows.h"
#include "ui/testing/desktop_double.h"

#include <QRegularExpression>

using vt::ui::testing::Simulator;

namespace vt::vtmain::testing {
namespace {

// Checks the preferences dialog by comparing the registry before and after the user works in it. A
// test writes values under HKCU, opens the dialog through the Options menu, acts on its controls
// in a handler, and reads the values back. The close button saves and Cancel does not, except for
// the splash screen reset and the password, which are written at once. Password prompts appear
// while the dialog is open, so their answers must be queued before it is shown. The same settings
// also decide which add-in menu items are visible and enabled.
Variant readValue(const QString& key, const QString& name, const QString& type) {
    Variant v;
    common::fReadValue(QStringLiteral("HKCU"), key, name, type, Variant(), v);
    return v;
}
// The type is "D" for whole numbers and "S" for text, and a value must be read back with the type
// it was written with. A failed write is reported but leaves only this helper.
void writeValue(const QString& key, const QString& name, const QString& type, const Variant& value) {
    ASSERT_EQ(common::fWriteValue(QStringLiteral("HKCU"), key, name, type, value), 0);
}

class PreferencesTest : public CommandsTest {
protected:
    // The add-in menu is there, as after the connection, for a user without menu settings: its
    // items 0 to 12 hidden, Options shown.
    void SetUp() override {
        CommandsTest::SetUp();
        // The menu settings are deleted before setMenus() runs, so that the menu is set up from no
        // settings at all.
        ASSERT_EQ(common::fDeleteKey(QStringLiteral("HKCU"), kVantrelKey, QStringLiteral("Menu")), 0);
        setMenus();
    }
    void TearDown() override {
        // The shell's reference to the menus is dropped before the menus are removed, and the base
        // tear-down comes last.
        shell().menusObject = nullptr;
        menus->removeMenus();
        CommandsTest::TearDown();
    }
    frmPreferences& prefs() { return ui::forms(deliverable()).get<frmPreferences>(); }
    // Opens the dialog through Options; the handler works on it and closes it.
    void runOptions(std::function<void(frmPreferences&, Simulator&)> work) {
        // Capturing by reference works here because the dialog opens and closes within the
        // clickMenu call below, while work still exists.
        user().onModal(QStringLiteral("frmPreferences"), [&](ui::Form& f) {
            Simulator sim(f);
            work(static_cast<frmPreferences&>(f), sim);
        });
        clickMenu({"Vantrel", "Options"});
    }
    // One entry for each password prompt, as "caption | label". Neither runOptions nor clearRecord
    // empties it, so a test that compares it after several rounds has to clear it first.
    QStringList promptsShown;
    // The password prompt answers, in order: the text typed and OK, or Cancel when null.
    void answerPrompts(QList<QString> entries) {
        // The handler is called once for each prompt and outlives this method, so the remaining
        // answers live in a shared list from which each prompt takes the first.
        auto queue = std::make_shared<QList<QString>>(std::move(entries));
        user().onModal(QStringLiteral("frmPassword"), [queue, this](ui::Form& f) {
            ASSERT_FALSE(queue->isEmpty()) << "an unexpected password prompt";
            const QString entry = queue->takeFirst();
            auto& prompt = static_cast<frmPassword&>(f);
            promptsShown << prompt.caption() + QStringLiteral(" | ") + prompt.lblPassword->caption();
            // Each prompt must start empty, even after an earlier one was filled in.
            EXPECT_EQ(prompt.txtPassword->text(), QString());
            EXPECT_EQ(prompt.txtPassword->passwordChar(), QStringLiteral("*"));
            Simulator sim(f);
            // A null QString means Cancel. An empty string that is not null means OK with nothing
            // typed, so the two must not be mixed up in a test.
            if (entry.isNull()) {
                sim.click(QStringLiteral("butCancel"));
            } else {
                sim.type(QStringLiteral("txtPassword"), entry);
                sim.click(QStringLiteral("butOk"));
            }
        });
    }
};

TEST_F(PreferencesTest, WithNoSettingsEverythingIsClearAndAccessFollowsDisplay) {
    runOptions([&](frmPreferences& f, Simulator& sim) {
        EXPECT_TRUE(ui::isTopmost(f.hWnd()));
        EXPECT_EQ(f.chkAutoSave->value(), 0);
        EXPECT_EQ(f.chkLoad->value(), 0);
        EXPECT_EQ(f.UpDown1->value(), 1);
        EXPECT_EQ(f.lblFreq->caption(), QStringLiteral("1"));
        for (int i = 0; i < kMenuItemCount; ++i) {
            EXPECT_EQ(f.chkDisplay(i)->value(), 0);
            EXPECT_EQ(f.chkAccess(i)->value(), 0);
            // Access can only be changed for an item that is displayed, so all access boxes start
            // greyed.
            EXPECT_FALSE(f.chkAccess(i)->enabled());
        }
        sim.switchTab(QStringLiteral("SSTab1"), 2);
        sim.tick(QStringLiteral("chkDisplay"), true, 4);
        EXPECT_TRUE(f.chkAccess(4)->enabled());
        sim.tick(QStringLiteral("chkAccess"), true, 4);
        // Clearing the display box also clears the access box and greys it, so the tick set just
        // before is lost.
        sim.tick(QStringLiteral("chkDisplay"), false, 4);
        EXPECT_FALSE(f.chkAccess(4)->enabled());
        EXPECT_EQ(f.chkAccess(4)->value(), 0);
        sim.tick(QStringLiteral("chkDisplay"), true, 4);  // enabled again, left clear
        EXPECT_TRUE(f.chkAccess(4)->enabled());
        EXPECT_EQ(f.chkAccess(4)->value(), 0);
        sim.click(QStringLiteral("butCancel"));
    });
    // A missing value reads as an empty Variant, which is different from a stored 0. Saving would
    // have written a number here.
    EXPECT_TRUE(readValue(kMenuKey, QStringLiteral("display4"), QStringLiteral("D")).isEmpty());  // nothing written
}

TEST_F(PreferencesTest, TheIntervalShowsInWholeMinutesAndSavesInSeconds) {
    struct Case {
        int stored;
        int shown;
    };
    // Seconds are shown as minutes, with halves rounded to the even number: 90 s is 1.5 and shows
    // 2, 150 s is 2.5 and also shows 2. The result is kept between 1 and 60, so 0 shows 1 and
    // three hours, 180 minutes, show 60.
    for (const Case c : {Case{90, 2}, Case{150, 2}, Case{0, 1}, Case{60, 1}, Case{3 * 3600, 60}}) {
        writeValue(kPreferencesKey, QStringLiteral("AutosaveFrequency"), QStringLiteral("D"), Variant(int32_t(c.stored)));
        runOptions([&](frmPreferences& f, Simulator& sim) {
            EXPECT_EQ(f.UpDown1->value(), c.shown) << c.stored;
            sim.click(QStringLiteral("butClose"));
        });
        // Saving writes the shown minutes back as seconds even if the user changed nothing, so a
        // stored 90 becomes 120.
        EXPECT_EQ(readValue(kPreferencesKey, QStringLiteral("AutosaveFrequency"), QStringLiteral("D")).toInt32(), c.shown * 60);
    }
}

TEST_F(PreferencesTest, SaveWritesEverySettingAsShown) {
    // The registry holds -1 for a ticked box and 0 for a clear one, while the check box itself
    // reports 1.
    writeValue(kPreferencesKey, QStringLiteral("AutosaveActive"), QStringLiteral("D"), Variant(int32_t(-1)));
    writeValue(kMenuKey, QStringLiteral("display3"), QStringLiteral("D"), Variant(int32_t(0)));
    // Item 3 is hidden but has access. Loading must keep that tick, although clearing the display
    // box by hand would remove it.
    writeValue(kMenuKey, QStringLiteral("access3"), QStringLiteral("D"), Variant(int32_t(-1)));
    writeValue(kMenuKey, QStringLiteral("display7"), QStringLiteral("D"), Variant(int32_t(-1)));
    runOptions([&](frmPreferences& f, Simulator& sim) {
        EXPECT_EQ(f.chkAutoSave->value(), 1);
        // Hidden but usable: checked and greyed.
        EXPECT_EQ(f.chkAccess(3)->value(), 1);
        EXPECT_FALSE(f.chkAccess(3)->enabled());
        EXPECT_EQ(f.chkDisplay(7)->value(), 1);
        sim.switchTab(QStringLiteral("SSTab1"), 1);
        sim.tick(QStringLiteral("chkLoad"));
        sim.switchTab(QStringLiteral("SSTab1"), 0);
        // No interval is stored, so the control starts at 1. One step up gives 2 minutes, which is
        // saved as 120 seconds.
        sim.upDown(QStringLiteral("UpDown1"), true);
        sim.click(QStringLiteral("butClose"));
    });
    EXPECT_EQ(readValue(kPreferencesKey, QStringLiteral("AutosaveActive"), QStringLiteral("D")).toInt32(), -1);
    EXPECT_EQ(readValue(kPreferencesKey, QStringLiteral("AutosaveFrequency"), QStringLiteral("D")).toInt32(), 120);
    EXPECT_EQ(readValue(kPreferencesKey, QStringLiteral("ReportOnDemand"), QStringLiteral("D")).toInt32(), -1);
    // The greyed access box is saved with its tick, so opening and saving the dialog does not lose
    // the setting of a hidden item.
    EXPECT_EQ(readValue(kMenuKey, QStringLiteral("access3"), QStringLiteral("D")).toInt32(), -1);
    EXPECT_EQ(readValue(kMenuKey, QStringLiteral("display7"), QStringLiteral("D")).toInt32(), -1);
    // Neither this value nor the next existed before. Saving writes every item, so a box that was
    // left clear becomes a stored 0.
    EXPECT_EQ(readValue(kMenuKey, QStringLiteral("access7"), QStringLiteral("D")).toInt32(), 0);
    EXPECT_EQ(readValue(kMenuKey, QStringLiteral("display12"), QStringLiteral("D")).toInt32(), 0);
}

TEST_F(PreferencesTest, ResettingTheSplashScreensWritesAtOnceEvenWhenCancelled) {
    const char* names[] = {"ShowCubeWizardStep1",  "ShowDataEntryWizardStep1", "ShowDataLoadingWizardStep1",
                           "ShowPivotWizardStep1", "ShowBookWizardStep1",      "ShowReportWizardStep1"};
    // These settings are stored as the words "True" and "False", not as -1 and 0. All six start as
    // "False" so that the reset has to change each one.
    for (const char* n : names) writeValue(kDefaultsKey, QString::fromLatin1(n), QStringLiteral("S"), QStringLiteral("False"));
    // The answer is queued first because the message appears while the dialog handler is still
    // running.
    user().answerMsgBox(ui::vbOK);
    runOptions([&](frmPreferences&, Simulator& sim) {
        sim.switchTab(QStringLiteral("SSTab1"), 3);
        sim.click(QStringLiteral("butWiz"));
        // Cancel discards the dialog's other changes but does not undo the reset, which was
        // written when the button was pressed.
        sim.click(QStringLiteral("butCancel"));
    });
    for (const char* n : names)
        EXPECT_EQ(readValue(kDefaultsKey, QString::fromLatin1(n), QStringLiteral("S")).toString(), QStringLiteral("True")) << n;
    const ui::Prompt p = user().prompts(ui::PromptKind::MessageBox).at(0);
    EXPECT_EQ(p.text, QStringLiteral("All Wizard Splash Screens have been restored"));
    EXPECT_EQ(p.title, QStringLiteral("Information"));
    EXPECT_EQ(p.style, 69696);
}

TEST_F(PreferencesTest, AdministrationTabIsOpenWithoutAPasswordAndGuardedWithOne) {
    // No password: no prompt.
    runOptions([&](frmPreferences& f, Simulator& sim) {
        sim.switchTab(QStringLiteral("SSTab1"), 2);
        EXPECT_EQ(f.SSTab1->tab(), 2);
        sim.click(QStringLiteral("butCancel"));
    });
    // The password is set only now, because the first part needs the tab to open without a prompt.
    ASSERT_TRUE(setAdminPassword(QStringLiteral("Pa55 word")));
    // Wrong, then Cancel (which counts as wrong), then right; each entry of the tab asks again.
    answerPrompts({QStringLiteral("pa55 word"), QString(), QStringLiteral("Pa55 word"), QStringLiteral("Pa55 word")});
    // Two answers are needed: the wrong password and the cancelled prompt each bring up the
    // message box.
    user().answerMsgBox(ui::vbOK);
    user().answerMsgBox(ui::vbOK);
    runOptions([&](frmPreferences& f, Simulator& sim) {
        sim.switchTab(QStringLiteral("SSTab1"), 2);
        // A refused entry puts the dialog back on tab 0, so the next switch to tab 2 is a new
        // attempt with its own prompt.
        EXPECT_EQ(f.SSTab1->tab(), 0);
        sim.switchTab(QStringLiteral("SSTab1"), 2);
        EXPECT_EQ(f.SSTab1->tab(), 0);
        sim.switchTab(QStringLiteral("SSTab1"), 2);
        EXPECT_EQ(f.SSTab1->tab(), 2);
        // Leaving for another tab asks nothing, but coming back does. A password accepted once is
        // not remembered, and this uses up the fourth answer.
        sim.switchTab(QStringLiteral("SSTab1"), 1);
        sim.switchTab(QStringLiteral("SSTab1"), 2);
        EXPECT_EQ(f.SSTab1->tab(), 2);
        sim.click(QStringLiteral("butCancel"));
    });
    const QList<ui::Prompt> boxes = user().prompts(ui::PromptKind::MessageBox);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Invalid Password"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Error"));
    EXPECT_EQ(boxes[0].style, 69680);
    // Four equal entries stand for four prompts: two refused, one accepted and one on the return
    // to the tab.
    EXPECT_EQ(promptsShown, QStringList(4, QStringLiteral("Administration Password | Please enter password")));
}

TEST_F(PreferencesTest, SettingThePasswordKeepsOnlyItsHash) {
    struct Case {
        QString first, second, message;
    };
    // Two different entries give the "Incorrect" message. The other pairs agree but are empty, by
    // Cancel or by OK with nothing typed, and give "Invalid", so a password can't be set to
    // nothing.
    const Case refused[] = {
        {QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("Incorrect password.  Password not changed")},
        {QString(), QString(), QStringLiteral("Invalid password.  Password not changed")},
        {QString(), QStringLiteral(""), QStringLiteral("Invalid password.  Password not changed")},
    };
    for (const Case& c : refused) {
        user().clearRecord();
        answerPrompts({c.first, c.second});
        user().answerMsgBox(ui::vbOK);
        runOptions([&](frmPreferences&, Simulator& sim) {
            // No password is set in these rounds, so opening the tab takes none of the queued
            // answers and both remain for the password button.
            sim.switchTab(QStringLiteral("SSTab1"), 2);
            sim.click(QStringLiteral("butPassword"));
            sim.click(QStringLiteral("butCancel"));
        });
        EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox).at(0).text, c.message);
        EXPECT_FALSE(adminPasswordSet());
    }

    // The refused rounds have added their own entries, which would spoil the comparison further
    // down.
    promptsShown.clear();
    answerPrompts({QStringLiteral("S3cret!"), QStringLiteral("S3cret!")});
    runOptions([&](frmPreferences& f, Simulator& sim) {
        sim.switchTab(QStringLiteral("SSTab1"), 2);
        sim.click(QStringLiteral("butPassword"));
        // The new password is already stored when the dialog is cancelled, as the checks below
        // show.
        sim.click(QStringLiteral("butCancel"));
    });
    const QString stored = readValue(kMenuKey, QStringLiteral("useID"), QStringLiteral("S")).toString();
    // The stored text starts with the name of its hash method. It must neither contain the
    // password nor equal the output of the old scramble.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$pbkdf2-sha256$")));
    EXPECT_FALSE(stored.contains(QStringLiteral("S3cret!")));
    EXPECT_NE(stored, Encrypt(QStringLiteral("S3cret!"), 1));
    EXPECT_EQ(promptsShown, QStringList({QStringLiteral("Password Change | Please enter new password"),
                                         QStringLiteral("Password Change | Please confirm the new password")}));
    EXPECT_TRUE(adminPasswordMatches(QStringLiteral("S3cret!")));
    // A difference in case alone is enough to refuse the password.
    EXPECT_FALSE(adminPasswordMatches(QStringLiteral("s3cret!")));
    // The prompt keeps nothing of what was typed.
    EXPECT_TRUE(ui::forms(deliverable()).get<frmPassword>().enteredPassword.isEmpty());
}

TEST_F(PreferencesTest, TheOldScrambleStillReadsAndItsBaseIsASetting) {
    // Scramble and unscramble: twice the length, hexadecimal only, the same letter differently.
    const QString scrambled = Encrypt(QStringLiteral("aaZ9"), 1);
    // Each character becomes two hexadecimal digits, so the four of "aaZ9" give eight.
    EXPECT_EQ(scrambled.size(), 8);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]+$")).match(scrambled).hasMatch());
    // The first two pairs both stand for the letter a but must differ, so the result depends on
    // the position as well as on the character.
    EXPECT_NE(scrambled.left(2), scrambled.mid(2, 2));
    // Mode 1 scrambles and mode 2 turns the result back into the text.
    EXPECT_EQ(Encrypt(scrambled, 2), QStringLiteral("aaZ9"));
    EXPECT_EQ(Encrypt(QString(), 1), QString());

    // A value written by an earlier release is accepted until the next Set Password.
    writeValue(kMenuKey, QStringLiteral("useID"), QStringLiteral("S"), scrambled);
    // The hash and the scrambled form are kept under the same value name, so the kind is told from
    // the content alone.
    EXPECT_EQ(storedPasswordKind(), StoredPassword::Scrambled);
    EXPECT_TRUE(adminPasswordMatches(QStringLiteral("aaZ9")));
    // The comparison takes the whole password, so a matching beginning is not enough.
    EXPECT_FALSE(adminPasswordMatches(QStringLiteral("aaZ")));
    // The base comes from the setting: another base reads the old value differently.
    writeValue(kDefaultsKey, QStringLiteral("ScrambleBase"), QStringLiteral("D"), Variant(int32_t(kDefaultScrambleBase - 1)));
    EXPECT_EQ(scrambleBase(), kDefaultScrambleBase - 1);
    // The stored text has not changed, only the base. Changing that setting therefore makes an
    // existing scrambled password stop matching.
    EXPECT_FALSE(adminPasswordMatches(QStringLiteral("aaZ9")));

    // A value readable neither way is a password nothing matches.
    writeValue(kMenuKey, QStringLiteral("useID"), QStringLiteral("S"), QStringLiteral("not a password"));
    EXPECT_EQ(storedPasswordKind(), StoredPassword::Unreadable);
    // An unreadable value still counts as a password being set, so it is not treated like a
    // missing one. Even typing the stored text itself does not match.
    EXPECT_TRUE(adminPasswordSet());
    EXPECT_FALSE(adminPasswordMatches(QStringLiteral("not a password")));
    EXPECT_FALSE(adminPasswordMatches(QString()));
}

TEST_F(PreferencesTest, SavingAppliesTheMenuSettingsAtOnce) {
    writeValue(kMenuKey, QStringLiteral("display0"), QStringLiteral("D"), Variant(int32_t(-1)));
    writeValue(kMenuKey, QStringLiteral("access0"), QStringLiteral("D"), Variant(int32_t(-1)));
    // The set-up called this before the two values existed, so it must run again for the menu to
    // show them.
    setMenus();
    EXPECT_TRUE(menus->mnuNewCube->Visible());
    EXPECT_TRUE(menus->mnuNewCube->Enabled());
    // Shown but greyed.
    runOptions([&](frmPreferences&, Simulator& sim) {
        sim.switchTab(QStringLiteral("SSTab1"), 2);
        // Item 12 is displayed but its access box stays clear, and item 0 loses its access on the
        // next line. Both must end up visible and greyed.
        sim.tick(QStringLiteral("chkDisplay"), true, 12);
        sim.tick(QStringLiteral("chkAccess"), false, 0);
        sim.click(QStringLiteral("butClose"));
    });
    // The test does not call setMenus() after the dialog, so the changed state must come from
    // saving.
    EXPECT_TRUE(menus->mnuNewCube->Visible());
    EXPECT_FALSE(menus->mnuNewCube->Enabled());
    EXPECT_TRUE(menus->mnuOrganise->Visible());
    EXPECT_FALSE(menus->mnuOrganise->Enabled());
    // Items 0 and 12 are checked above, and the eleven between them were not ticked and stay
    // hidden.
    for (int i = 1; i < 12; ++i) EXPECT_FALSE((*menus->menuItem(i))->Visible()) << i;
    // Options and the help items are not administered.
    EXPECT_TRUE(menus->mnuOptions->Visible());
    EXPECT_TRUE(menus->mnuHelpAbout->Enabled());
}

TEST_F(PreferencesTest, TheLogonNameStopsAtTheFirstNul) {
    // Everything from the first null character on is dropped, so "anna", a null and "junk" give
    // "anna". Text without a null is returned unchanged.
    EXPECT_EQ(TrimNullChars(QStringLiteral("anna") + QChar(u'\0') + QStringLiteral("junk")), QStringLiteral("anna"));
    EXPECT_EQ(TrimNullChars(QStringLiteral("anna")), QStringLiteral("anna"));
    ui::setUserNameForTests(QStringLiteral("bertram"));
    EXPECT_EQ(GetThisUserName(), QStringLiteral("bertram"));
    // The test name is held outside the fixture, so it is cleared here to keep "bertram" out of
    // later tests.
    ui::setUserNameForTests(QString());
}

}  // namespace
}  // namespace vt::vtmain::testing
