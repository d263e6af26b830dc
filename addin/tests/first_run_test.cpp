// First-run setup of a user's settings and the application directory dialog.

#include "addin/create_registry.h"
#include "addin/frm_get_app_dir.h"
#include "addin/registry_keys.h"
#include "addin/tests/shell_fixture.h"
#include "common/registry.h"
#include "registry/registry.h"
#include "registry/seed.h"
#include "registry/testing/fresh_registry.h"
#include "runtime/files.h"
#include "runtime/testing/qt_printers.h"
#include "ui/form.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"
#include "ui/windows.h"
#include "ui/testing/desktop_double.h"

#include <QDir>
#include <QFile>

namespace vt::vtmain::testing {
namespace {

using ui::testing::Simulator;

// Checks CreateReg, which fills a user's registry settings from the machine's, and the
// frmGetAppDir dialog that asks for the application directory. The tests prepare keys and folders,
// queue the dialog's handler and the message box answers, run CreateReg or ShowForm, and then read
// back values, folders and prompts. CreateReg leaves a marker under the user's name, and a later
// run for that name leaves the settings alone. The dialog takes its proposal from CurrentDirectory
// and hands back the accepted path in the same field.
constexpr int kQuestion = ui::vbYesNo + ui::vbQuestion + ui::vbSystemModal + ui::vbMsgBoxSetForeground;
// Relative to HKCU. The folder the dialog proposes is built from the Personal value stored under
// this key.
const QString kShellFolders = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");

class FirstRunTest : public ShellTest {
protected:
    // The user's documents folder as the shell records it.
    QString documents() {
        const QString docs = folder + "/Docs";
        // The folder has to exist on disk, because the dialog shows the nearest existing folder
        // above its proposal.
        QDir().mkpath(docs);
        common::fWriteValue("HKCU", kShellFolders, "Personal", "S", docs);
        return docs;
    }
    // Replaces the text box's text as a user does: select all, type.
    static void retype(Simulator& sim, frmGetAppDir&, const QString& text) { sim.retype("txtPath", text); }
    // Reading does not clear the record, so the list grows through a test. Checks either index
    // from the start or compare with an earlier count.
    QList<ui::Prompt> messages() { return user().prompts(ui::PromptKind::MessageBox); }
    QString text(const QString& key, const QString& name) const { return userValue(key, name).toString(); }
};

TEST_F(FirstRunTest, AMissingMachineDirectoryIsAskedForOnceAndTheChosenFolderMade) {
    const QString docs = documents();
    seedMachineDefaults(folder + "/Missing");  // neither ApplicationDir nor OutputDir exists
    QString proposedText, shownFolder;
    // Has to be registered before CreateReg, which does not return until the dialog is closed. The
    // values seen inside are copied out for the checks that follow.
    user().onModal("frmGetAppDir", [&](ui::Form& f) {
        auto& dialog = static_cast<frmGetAppDir&>(f);
        proposedText = dialog.txtPath->text();
        shownFolder = dialog.Dir1->path();
        EXPECT_EQ(dialog.txtPath->toolTipText(), proposedText);
        Simulator sim(f);
        // The name is resolved against the folder shown, Docs, and not against the proposed
        // Docs/VtApplications, so the result is Docs/Mine.
        retype(sim, dialog, "Mine");  // a single name: a new folder in the one shown
        user().answerMsgBox(ui::vbYes);
        sim.click("cmdOk");
    });
    CreateReg();

    EXPECT_EQ(proposedText, docs + "/VtApplications");
    EXPECT_EQ(shownFolder, docs);  // the nearest folder that exists
    EXPECT_EQ(user().prompts(ui::PromptKind::ModalForm).size(), 1);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0].title, "Confirm Directory");
    EXPECT_EQ(messages()[0].style, kQuestion);
    // The sentence about creating the directory is there because Mine does not exist yet. For an
    // existing folder the box goes straight from the path to Continue?
    EXPECT_EQ(messages()[0].text, "You have chosen the following directory to store your application data: \r\r" + docs +
                                      "/Mine\r\rThis directory will be created. Continue?");
    EXPECT_EQ(text(kDefaultsKey, "ApplicationDir"), docs + "/Mine");
    // The output directory was missing too, and it is set to Reports under the folder just chosen,
    // not under the one proposed.
    EXPECT_EQ(text(kDefaultsKey, "OutputDir"), docs + "/Mine/Reports");
    EXPECT_TRUE(folderExists(docs + "/Mine/Reports"));
}

TEST_F(FirstRunTest, TheMachineKeyIsCopiedWithItsSubkeysByType) {
    const QString mine = folder + "/MyApps";
    QDir().mkpath(mine);
    common::fWriteValue("HKCU", kDefaultsKey, "ApplicationDir", "S", mine);
    // The user's value deliberately differs from the machine's True, so the result shows which of
    // the two wins.
    common::fWriteValue("HKCU", kDefaultsKey, "ShowPivotWizardStep1", "S", "False");
    common::fWriteValue("HKCU", kDefaultsKey, "OnlyMine", "S", "stays");
    // One value of each text kind. The plain one is copied, the padded one arrives trimmed, and
    // the expandable and multi-string ones are left out.
    reg::seedKey(reg::Root::LocalMachine, kDefaultsKey,
                 {reg::SeedValue::text("ShowPivotWizardStep1", "True"), reg::SeedValue::text("Padded", "  text  "),
                  reg::SeedValue::expandText("Expand", "%HOME%"), reg::SeedValue::multiText("Multi", {"a", "b"})});
    // The number 120 arrives as the text "120", the boolean stays readable as type B, and the
    // four-byte binary value is not copied.
    reg::seedKey(reg::Root::LocalMachine, kPreferencesKey,
                 {reg::SeedValue::dword("AutosaveFrequency", 120), reg::SeedValue::boolean("Flag", true),
                  reg::SeedValue::binary("Long", QByteArray("\x01\x02\x03\x04", 4))});
    reg::seedKey(reg::Root::LocalMachine, "Software\\Vantrel\\Quillfold\\Servers",
                 {reg::SeedValue::text("numServers", "1"), reg::SeedValue::text("server1", "OLAP1")});
    // This key and the created key below are seeded to show the limits of the copy: neither may
    // turn up under the user.
    reg::seedKey(reg::Root::LocalMachine, "Software\\Vantrel\\Vantrel Tessivo", {reg::SeedValue::text("Serial", "123")});
    reg::seedKey(reg::Root::LocalMachine, kCreatedKey, {reg::SeedValue::text("bob", "")});

    CreateReg();
    EXPECT_TRUE(user().record().isEmpty());
    EXPECT_EQ(text(kDefaultsKey, "ApplicationDir"), mine);  // the user's own folder stays
    // The output directory does not follow the user's own folder: it lies under appDir although
    // ApplicationDir stays at MyApps.
    EXPECT_EQ(text(kDefaultsKey, "OutputDir"), appDir + "/Reports");
    EXPECT_EQ(text(kDefaultsKey, "ShowPivotWizardStep1"), "True");  // ordinary values: the machine's
    EXPECT_EQ(text(kDefaultsKey, "Padded"), "text");
    EXPECT_EQ(text(kDefaultsKey, "OnlyMine"), "stays");
    EXPECT_TRUE(userValue(kDefaultsKey, "Expand").isEmpty());
    EXPECT_TRUE(userValue(kDefaultsKey, "Multi").isEmpty());
    EXPECT_EQ(text(kPreferencesKey, "AutosaveFrequency"), "120");
    Variant flag;
    // A return of 0 means the value was found and read. The default is false, so true can only
    // come from the stored value.
    EXPECT_EQ(common::fReadValue("HKCU", kPreferencesKey, "Flag", "B", false, flag), 0);
    EXPECT_TRUE(flag.toBool());
    EXPECT_TRUE(userValue(kPreferencesKey, "Long").isEmpty());
    EXPECT_EQ(text("Software\\Vantrel\\Quillfold\\Servers", "server1"), "OLAP1");
    reg::Key key;
    // NotFound shows that the key itself was not made, which is stricter than finding it without
    // values.
    EXPECT_EQ(reg::openKey(reg::Root::CurrentUser, "Software\\Vantrel\\Vantrel Tessivo", reg::KeyRead, key), reg::NotFound);
    EXPECT_TRUE(userValue(kCreatedKey, "bob").isEmpty());

    // Set up: a later run changes nothing.
    common::fWriteValue("HKCU", kDefaultsKey, "ShowPivotWizardStep1", "S", "False");
    // The setting was just changed to False while the machine still says True, so a second copy
    // would be visible.
    CreateReg();
    EXPECT_EQ(text(kDefaultsKey, "ShowPivotWizardStep1"), "False");

    // Another user of the machine gets the setup on their own first connection.
    reg::setLogonName("bob2");
    // Both the registry's logon name and the user name reported by the window layer are changed,
    // so that they agree on who is running.
    ui::setUserNameForTests("bob2");
    CreateReg();
    EXPECT_EQ(text(kDefaultsKey, "ShowPivotWizardStep1"), "True");
    // The new user gets the machine's directory, not the MyApps folder that the first user had
    // set.
    EXPECT_EQ(text(kDefaultsKey, "ApplicationDir"), appDir);
}

TEST_F(FirstRunTest, AUserWhoCannotWriteTheMachineKeyIsMarkedInTheirOwnKey) {
    // The marker normally goes under HKLM. With that closed to writing, CreateReg has to fall back
    // to the same key under HKCU.
    vt::testkit::setMachineKeysReadOnly(true);
    CreateReg();
    Variant none;
    // Only the return code counts here: nonzero means that the marker is not there, 0 that it is.
    // Its content is not looked at.
    EXPECT_NE(common::fReadValue("HKLM", kCreatedKey, "alice", "S", Variant(), none), 0);
    EXPECT_EQ(common::fReadValue("HKCU", kCreatedKey, "alice", "S", Variant(), none), 0);
    // The user's change survives the next start instead of being reset to the machine default.
    common::fWriteValue("HKCU", kDefaultsKey, "ShowDataLoadingWizardStep1", "S", "False");
    CreateReg();
    EXPECT_EQ(text(kDefaultsKey, "ShowDataLoadingWizardStep1"), "False");
}

TEST_F(FirstRunTest, WithoutMachineDefaultsTheUserIsAskedBeforeBeingMarked) {
    const QString docs = documents();
    reg::Key vantrel;
    // A subkey is deleted through its open parent, so the parent is opened with full access. Only
    // Defaults is removed.
    ASSERT_EQ(reg::openKey(reg::Root::LocalMachine, kVantrelKey, reg::KeyAllAccess, vantrel), reg::Success);
    ASSERT_EQ(reg::deleteKey(vantrel, "Defaults"), reg::Success);
    user().onModal("frmGetAppDir", [&](ui::Form& f) {
        user().answerMsgBox(ui::vbYes);
        Simulator(f).click("cmdOk");  // the proposed folder, made
    });
    CreateReg();
    EXPECT_EQ(user().prompts(ui::PromptKind::ModalForm).size(), 1);
    EXPECT_EQ(text(kDefaultsKey, "ApplicationDir"), docs + "/VtApplications");
    EXPECT_TRUE(folderExists(docs + "/VtApplications"));
    Variant marker;
    // The machine key can be written in this test, so the marker is found under HKLM and not under
    // the user's own key.
    EXPECT_EQ(common::fReadValue("HKLM", kCreatedKey, "alice", "S", Variant(), marker), 0);
}

TEST_F(FirstRunTest, TheDialogRefusesWhatItCannotUseAndStaysOpen) {
    const QString existing = folder + "/Existing";
    const QString locked = folder + "/Locked";
    QDir().mkpath(existing);
    QDir().mkpath(locked);
    setReadOnly(locked, true);
    QFile(folder + "/plain.txt").open(QIODevice::WriteOnly);
    const QString invalid = "Invalid Directory";
    const QString chosen = "You have chosen the following directory to store your application data: \r\r";
    // Each row is one attempt. The answers are queued one per expected box, and title and text
    // describe the last box only. New/Deeper needs two: Yes to creating it, then OK to the
    // failure, as its parent New does not exist. The last row is a usable folder turned down with
    // No.
    const struct {
        QString typed;
        QList<int> answers;  // the message boxes it raises, answered in order
        QString title, text;  // the last message
    } tries[] = {
        {"   ", {ui::vbOK}, invalid, "No directory has been selected."},
        {folder + "/a|b", {ui::vbOK}, invalid, "The specified path contains invalid characters. Please try again."},
        {folder + "/a?b", {ui::vbOK}, invalid, "The specified path contains invalid characters. Please try again."},
        {folder + "/plain.txt", {ui::vbOK}, invalid, "The specified path is a file, not a directory. Please choose another one"},
        {locked, {ui::vbOK}, invalid, "The selected path is read only. Please choose another one"},
        {folder + "/New/Deeper", {ui::vbYes, ui::vbOK}, "Create directory",
         "Cannot create the specified directory. Check for invalid characters and try again"},
        {existing, {ui::vbNo}, "Confirm Directory", chosen + existing + "\r\rContinue?"},
    };

    auto& dialog = ui::forms(deliverable()).get<frmGetAppDir>();
    // The form is fetched before it is shown so that the proposal can be set. ShowForm then opens
    // this same instance.
    dialog.CurrentDirectory = folder + "/Proposed";
    user().onModal("frmGetAppDir", [&](ui::Form& f) {
        Simulator sim(f);
        for (const auto& t : tries) {
            retype(sim, dialog, t.typed);
            for (int a : t.answers) user().answerMsgBox(a);
            // Taken before the click so that the check below covers exactly the boxes of this
            // attempt. One box too many or too few fails it.
            const int before = static_cast<int>(messages().size());
            sim.click("cmdOk");
            EXPECT_TRUE(dialog.isLoaded()) << t.typed.toStdString();
            ASSERT_EQ(messages().size(), before + t.answers.size()) << t.typed.toStdString();
            EXPECT_EQ(messages().last().title, t.title);
            EXPECT_EQ(messages().last().text, t.text);
        }
        // The folder refused with No in the last attempt is now confirmed with Yes, which closes
        // the dialog and lets ShowForm return.
        retype(sim, dialog, existing);
        user().answerMsgBox(ui::vbYes);
        sim.click("cmdOk");
    });
    dialog.ShowForm();
    // The folder is made writable again once the dialog is done with it, so no locked folder is
    // left on disk.
    setReadOnly(locked, false);
    EXPECT_FALSE(dialog.isLoaded());
    EXPECT_EQ(dialog.CurrentDirectory, existing);
    // The failed attempt at New/Deeper must not leave the upper folder behind.
    EXPECT_FALSE(folderExists(folder + "/New"));
}

TEST_F(FirstRunTest, ClosingTheDialogKeepsTheDirectoryItWasGiven) {
    auto& dialog = ui::forms(deliverable()).get<frmGetAppDir>();
    const QString proposed = folder + "/Proposed/Apps";
    dialog.CurrentDirectory = proposed;
    user().onModal("frmGetAppDir", [&](ui::Form& f) {
        Simulator sim(f);
        // Typed but never confirmed with OK, so this path must appear neither in the question nor
        // in the result.
        retype(sim, dialog, folder + "/Typed");
        // Cancel refuses the first attempt to close and the dialog stays loaded. OK on the second
        // attempt lets it go, which gives the two boxes counted below.
        user().answerMsgBox(ui::vbCancelButton);
        sim.close();
        EXPECT_TRUE(dialog.isLoaded());
        user().answerMsgBox(ui::vbOK);
        sim.close();
    });
    dialog.ShowForm();
    EXPECT_EQ(dialog.CurrentDirectory, proposed);
    ASSERT_EQ(messages().size(), 2);
    // The question names the directory that the dialog was given, not the text in the box.
    EXPECT_EQ(messages()[0].text, "The following directory will be used to store your application data:\r\r" + proposed +
                                      "\r\rContinue?");
    // Closing asks with OK and Cancel, where the confirmation after the OK button asks with Yes
    // and No.
    EXPECT_EQ(messages()[0].style, ui::vbOKCancel + ui::vbQuestion + ui::vbSystemModal + ui::vbMsgBoxSetForeground);
}

}  // namespace
}  // namespace vt::vtmain::testing
