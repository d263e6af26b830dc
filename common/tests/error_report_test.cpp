// The error report path end to end: a trapped failure fills and shows the deliverable's report
// form; Close writes the log block, the zip and starts the restarter; the mail button sends the
// report through the mail service. The scripted user answers every message.

#include "common/error_report.h"
#include "common/frm_error_hand.h"
#include "common/registry.h"
#include "runtime/clock.h"
#include "runtime/process.h"
#include "runtime/trap.h"
#include "runtime/testing/qt_printers.h"
#include "runtime/testing/test_env.h"
#include "tools/VtCompress/tests/zip_fixture.h"
#include "ui/desktop.h"
#include "ui/msgbox.h"
#include "ui/screen.h"
#include "ui/testing/simulator.h"
#include "ui/testing/ui_test.h"
#include "ui/usercontrol.h"
#include "ui/testing/desktop_double.h"
#include "runtime/testing/fresh_start.h"
#include "runtime/testing/process_recorder.h"
#include "runtime/testing/manual_clock.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace vt::common {
namespace {

using namespace ziptest;
using ui::testing::Simulator;

// The one deliverable the tests fail in. It is static and outlives each test, so SetUp and
// TearDown must clear what a test leaves in it. Its facts come back in the expected texts:
// "VtTest" as the source, 2, 0, 54 as build "2.0.54", and the compile date.
DeliverableContext& d() {
    static DeliverableContext ctx(
        DeliverableInfo{QStringLiteral("VtTest"), QStringLiteral("Vantrel Tessivo"), QString(), 2, 0, 54,
                        QStringLiteral("01/12/2026 09:30:00")});
    return ctx;
}

// A class method under the trap that fails before it sets its result, with the given last system
// error at the moment of the failure.
int32_t memberCount(int32_t number = err::ObjectNotSet, int32_t systemError = 0) {
    // The body never touches its result argument, so the caller receives the default of int32_t,
    // which is 0. No form is named in the braces, unlike in the traps of the control and the form
    // below.
    return trapResult<int32_t>({d(), "Cube.cls"}, "Public Property Get memberCount() As Long", [&](int32_t&) {
        // Set directly before the failure, so no other call can change the system error before the
        // trap records it as the last DLL error.
        setLastSystemError(systemError);
        raiseError(number);
    });
}

// A user control whose button fails.
class VmFailingCtrl : public ui::UserControl {
    Q_OBJECT
public:
    using UserControl::UserControl;
    ui::Ctl<ui::CommandButton> butGo{this, "butGo"};

protected:
    void build() override {
        add(butGo, {0, 0, 1000, 375});
        butGo->Click = [this] {
            // Passing `this` tells the trap which control failed; the tests expect the form that
            // holds the control to be unloaded for it.
            trap({d(), "VmFailingCtrl.ctl", this}, "Private Sub butGo_Click()", [] { raiseError(err::SubscriptOutOfRange); });
        };
    }
};

// A form of the deliverable: its activation follows the trap's rule, its text box fails.
class frmWork : public ui::Form {
public:
    explicit frmWork(ui::FormSet* set) : Form(set, QStringLiteral("frmWork")) {}
    ui::Ctl<ui::TextBox> txtName{this, "txtName"};
    ui::Ctl<VmFailingCtrl> ctlFailing{this, "ctlFailing"};
    int activations = 0;
    // Starts as true so that a test expecting false fails if Form_Unload never ran.
    bool reportShownAtUnload = true;

protected:
    void build() override {
        add(txtName, {120, 120, 2000, 315});
        add(ctlFailing, {120, 600, 2000, 1000});
        txtName->Change = [this] {
            // A single typed character is enough to set this off, which is how the tests make the
            // form itself fail.
            trap({d(), "frmWork.frm", this}, "Private Sub txtName_Change()", [] { raiseError(err::TypeMismatch); });
        };
    }
    void Form_Activate() override {
        // While an error has just been shown, the activation does no work. The counter therefore
        // shows whether the rule was applied.
        if (d().skipActivation()) return;
        ++activations;
    }
    // Notes whether the report was already on screen while this form was going away; the form must
    // be gone first.
    void Form_Unload(int16_t&) override {
        auto& report = ui::forms(d()).get<frmErrorHand>();
        reportShownAtUnload = report.isLoaded() && report.visible();
    }
};

// A second form with the same behaviour, needed to see how activation passes between two forms.
// The base constructor names it "frmWork", so its own name is set afterwards.
class frmOther : public frmWork {
public:
    explicit frmOther(ui::FormSet* set) : frmWork(set) { setObjectName(QStringLiteral("frmOther")); }
};

const QString kDefaults = QStringLiteral("Software\\Vantrel\\Defaults");
// 65536 (set foreground) + 4096 (system modal) + 0 (OK only). Written as a number, so a changed
// flag in the code under test shows up as a failure.
constexpr int kOkSystemForeground = 69632;
// The sum above plus 64 for the information icon.
constexpr int kInformation = 69696;

// Gives each test its own small installation: an application folder with a store, an installation
// folder with the log and system folders, and the registry settings that lead the report to them.
// Mail, process starts and the clock are replaced by doubles, so a test can look at what would
// have been sent or started and can know the time printed in the log.
class ErrorReportTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        vt::freshStart(d());
        installErrorReport(d());
        appDir = testkit::freshFolder(QStringLiteral("app"));
        installDir = testkit::freshFolder(QStringLiteral("install"));
        QDir().mkpath(installDir + QStringLiteral("/Error Logs"));
        QDir().mkpath(installDir + QStringLiteral("/System"));
        writeFile(appDir + QStringLiteral("/Vantrel.VTS"), "the store");
        // The application folder without its trailing separator, the installation folder with it.
        ASSERT_EQ(fWriteValue(QStringLiteral("HKCU"), kDefaults, QStringLiteral("ApplicationDir"), QStringLiteral("S"),
                              appDir),
                  0);
        ASSERT_EQ(fWriteValue(QStringLiteral("HKCU"), kDefaults, QStringLiteral("Installed"), QStringLiteral("S"),
                              installDir + QLatin1Char('/')),
                  0);
        mail = std::make_shared<ui::FakeMailService>();
        // In place before any test fails on purpose, because the report form already signs on to
        // mail while it loads.
        ui::setMailService(mail);
        starts = &recordProcessStarts();
        // The time that the log blocks and the mail body must show, as "13/12/2026 14:05:09".
        clock = &useManualClock(QDateTime(QDate(2026, 12, 13), QTime(14, 5, 9)));
    }
    void TearDown() override {
        auto& f = report();
        // The form goes first, while the doubles it may still use are in place; the queued events
        // are then run before those are taken out.
        if (f.isLoaded()) f.unload();
        pumpEvents();
        ui::setMailService(nullptr);
        setProcessLauncher(nullptr);
        // d() lives on after the test, so the reporter set by installErrorReport has to be removed
        // from it by hand.
        d().setReporterProvider({});
        vt::freshStart(d());
        UiTest::TearDown();
    }

    frmErrorHand& report() { return errorReportForm(d()); }
    QString logPath() const { return installDir + QStringLiteral("/Error Logs/VtError.log"); }
    QString screenShot() const { return appDir + QStringLiteral("/Error Logs/screenShot.bmp"); }
    QStringList reportZips() const {
        return QDir(installDir + QStringLiteral("/Error Logs")).entryList({QStringLiteral("vtt*.zip")}, QDir::Files);
    }
    // Looks for the "vtt" names that newly made temporary files get; an empty list shows that the
    // report cleaned up after itself.
    QStringList tempLeftovers() const {
        return QDir(QDir::tempPath()).entryList({QStringLiteral("vtt*")}, QDir::Files);
    }
    // Types the user's description and presses a button of the report.
    void press(const QString& button, const QString& description) {
        Simulator sim(report());
        // A null description leaves the text box as it is, so a second press can reuse what was
        // typed before; an empty but non-null text would still be typed.
        if (!description.isNull()) sim.type(QStringLiteral("edtWhatDoing"), description);
        sim.click(button);
    }

    QString appDir;
    QString installDir;
    std::shared_ptr<ui::FakeMailService> mail;
    ProcessRecorder* starts = nullptr;
    ManualClock* clock = nullptr;
};

// The log block for a failure of memberCount, whose module "Cube.cls" is fixed in the text.
// "Description" appears twice: first the error's own text, then what the user typed. The lines end
// in CR LF, and the rule and empty line at the end separate one block from the next.
QString expectedBlock(const QString& when, const QString& procedure, int number, const QString& description,
                      const QString& whatDoing, int lastDllError = 0) {
    return QStringLiteral("Date & Time    : ") + when + QStringLiteral("\r\n") +
           QStringLiteral("Date Compiled  : 01/12/2026 09:30:00\r\n"
                          "Build          : 2.0.54\r\n"
                          "Module         : Cube.cls\r\n"
                          "Procedure      : ") +
           procedure + QStringLiteral("\r\nNumber         : ") + QString::number(number) +
           QStringLiteral("\r\nDescription    : ") + description +
           QStringLiteral("\r\nLast DLL Error : ") + QString::number(lastDllError) +
           QStringLiteral("\r\nSource         : VtTest\r\n"
                          "Description    : ") +
           whatDoing + QStringLiteral("\r\n------------------------------------------------\r\n\r\n");
}

TEST_F(ErrorReportTest, AClassFailureShowsTheReportModelessClosesNothingAndReturnsEmpty) {
    auto& host = ui::forms(d()).get<frmWork>();
    host.show();
    // The failure stays inside the trap: the call returns normally, with the empty result.
    EXPECT_EQ(memberCount(), 0);

    frmErrorHand& f = report();
    EXPECT_TRUE(f.isLoaded());
    EXPECT_TRUE(f.visible());
    // With no modal form open, the report must leave the other windows usable, and the host form
    // stays visible because a class failed and not a form.
    EXPECT_FALSE(f.isModal());
    EXPECT_TRUE(host.visible());
    EXPECT_EQ(f.caption(), QStringLiteral("Unexpected Error"));
    EXPECT_EQ(f.errModName, QStringLiteral("Cube.cls"));
    EXPECT_EQ(f.errProcName, QStringLiteral("Public Property Get memberCount() As Long"));
    EXPECT_EQ(f.VtErrDescription, QStringLiteral("Object variable or With block variable not set"));
    EXPECT_EQ(f.VtErrNumber, 91);
    EXPECT_EQ(f.VtErrSource, QStringLiteral("VtTest"));
    EXPECT_EQ(f.VtErrLastDllError, 0);
    EXPECT_TRUE(d().errorShown());

    // Load: the screen capture saved as a BMP, the mail session tried and closed again.
    EXPECT_EQ(f.applicationDirectory(), appDir + QLatin1Char('/'));
    EXPECT_TRUE(readFile(screenShot()).startsWith("BM"));
    EXPECT_FALSE(f.Image1->picture().isNull());
    EXPECT_EQ(mail->lastUserName, QStringLiteral("Vantrel Tessivo Error"));
    // One sign-on and one sign-off: loading only tries whether mail works and keeps no session
    // open.
    EXPECT_EQ(mail->signOns, 1);
    EXPECT_EQ(mail->signOffs, 1);
    EXPECT_TRUE(f.butEMail->enabled());
    EXPECT_TRUE(f.butEMail->isDefault());
    EXPECT_EQ(f.chkEmailStore->value(), 1);
    EXPECT_EQ(f.chkAttachScreen->value(), 1);
    // The pointer must be back to normal once the report has loaded.
    EXPECT_EQ(ui::Screen::mousePointer(), ui::vbDefault);
}

TEST_F(ErrorReportTest, AFailingFormOrUserControlUnloadsItsFormBeforeTheReportShows) {
    auto& host = ui::forms(d()).get<frmWork>();
    host.show();
    // Typing fires Change, which fails under a trap that names this form.
    Simulator(host).type(QStringLiteral("txtName"), QStringLiteral("x"));
    EXPECT_FALSE(host.isLoaded());
    EXPECT_FALSE(host.reportShownAtUnload);
    EXPECT_TRUE(report().visible());
    EXPECT_EQ(report().errModName, QStringLiteral("frmWork.frm"));
    EXPECT_EQ(report().VtErrNumber, err::TypeMismatch);
    pumpEvents();

    // Hidden before the second failure, or the form's next unload would find the earlier report
    // still visible.
    report().hide();
    host.show();
    // The button sits in the user control, so the form that must unload is the control's host and
    // not the object named in the trap.
    Simulator(host).click(QStringLiteral("butGo"));
    EXPECT_FALSE(host.isLoaded());
    EXPECT_FALSE(host.reportShownAtUnload);
    EXPECT_TRUE(report().visible());
    EXPECT_EQ(report().errModName, QStringLiteral("VmFailingCtrl.ctl"));
    EXPECT_EQ(report().VtErrNumber, err::SubscriptOutOfRange);
}

TEST_F(ErrorReportTest, AFailureUnderAModalFormShowsTheReportModal) {
    bool reportWasModal = false;
    // Both scripts must be registered before show(), which returns only when the modal form has
    // closed. The second one runs nested inside the first, when the typed text fails and the
    // report opens.
    user().onModal(QStringLiteral("frmWork"),
                   [](ui::Form& f) { Simulator(f).type(QStringLiteral("txtName"), QStringLiteral("x")); });
    user().onModal(QStringLiteral("frmErrorHand"), [&](ui::Form& f) {
        reportWasModal = f.isModal();
        Simulator(f).type(QStringLiteral("edtWhatDoing"), QStringLiteral("Naming"));
        Simulator(f).click(QStringLiteral("butClose"));
    });
    user().answerMsgBox(ui::vbOK);  // where the zip is
    ui::forms(d()).get<frmWork>().show(ui::vbModal);

    EXPECT_TRUE(reportWasModal);
    EXPECT_TRUE(readFile(logPath()).contains("Module         : frmWork.frm\r\n"));
    EXPECT_EQ(starts->starts().size(), 1u);
}

TEST_F(ErrorReportTest, TheFirstActivationAfterAReportSkipsItsWork) {
    auto& work = ui::forms(d()).get<frmWork>();
    auto& other = ui::forms(d()).get<frmOther>();
    work.show();
    other.show();
    // Taken after both forms were shown, so activations caused by showing them do not count.
    const int workBefore = work.activations;
    const int otherBefore = other.activations;

    memberCount();
    ASSERT_TRUE(d().errorShown());
    // The first form to be activated uses up the flag: its work is skipped and errorShown() falls
    // back to false. It need not be the form that was active during the failure.
    Simulator(other).activate();
    EXPECT_EQ(other.activations, otherBefore);
    EXPECT_FALSE(d().errorShown());
    Simulator(work).activate();
    Simulator(other).activate();
    EXPECT_EQ(work.activations, workBefore + 1);
    // One more and not two, because the other form's earlier activation was skipped.
    EXPECT_EQ(other.activations, otherBefore + 1);
}

TEST_F(ErrorReportTest, ASecondFailureShowsItsFactsWithoutLoadingTheFormAgain) {
    memberCount(err::ObjectNotSet);
    memberCount(err::TypeMismatch);
    EXPECT_EQ(report().VtErrNumber, err::TypeMismatch);
    EXPECT_EQ(report().VtErrDescription, QStringLiteral("Type mismatch"));
    // Loading signs on once, so a count of 1 after two failures shows that the form was filled
    // again but not loaded again.
    EXPECT_EQ(mail->signOns, 1);
}

TEST_F(ErrorReportTest, CloseLogsTheFailureZipsTheReportAndStartsTheRestarter) {
    memberCount();
    const QString whatDoing = QStringLiteral("Saving the cube\r\nthen closing it");
    // The answer is queued before the button is pressed, because the message opens while the click
    // is still being handled.
    user().answerMsgBox(ui::vbOK);
    press(QStringLiteral("butClose"), whatDoing);

    const QString firstBlock = expectedBlock(QStringLiteral("13/12/2026 14:05:09"),
                                             QStringLiteral("Public Property Get memberCount() As Long"), 91,
                                             QStringLiteral("Object variable or With block variable not set"), whatDoing);
    EXPECT_EQ(QString::fromUtf8(readFile(logPath())), firstBlock);

    const QStringList zips = reportZips();
    ASSERT_EQ(zips.size(), 1);
    const QString zipPath = installDir + QStringLiteral("/Error Logs/") + zips.first();
    const auto contents = archiveContents(zipPath);
    // The store, the screen capture and the log: both boxes are ticked by default and the log goes
    // in as well.
    EXPECT_EQ(contents.size(), 3);
    EXPECT_EQ(contents.value(storedOf(appDir + QStringLiteral("/Vantrel.VTS"))), QByteArray("the store"));
    EXPECT_TRUE(contents.value(storedOf(screenShot())).startsWith("BM"));
    // The zipped log already holds this failure's block, so the block must be written before the
    // zip is built.
    EXPECT_EQ(contents.value(storedOf(logPath())), firstBlock.toUtf8());
    // The capture is deleted only after it was zipped; its bytes were found in the archive above.
    EXPECT_FALSE(QFileInfo::exists(screenShot()));
    EXPECT_TRUE(tempLeftovers().isEmpty());

    ASSERT_EQ(user().record().size(), 1);
    EXPECT_EQ(user().record()[0].title, QStringLiteral("Information"));
    EXPECT_EQ(user().record()[0].style, kInformation);
    EXPECT_EQ(user().record()[0].text,
              QStringLiteral("Please email the file '") + zipPath +
                  QStringLiteral("' to support@vantrel.example.\r\nIt will help us to more easily correct the problem "
                                 "that caused this error"));

    ASSERT_EQ(starts->starts().size(), 1u);
    // The restarter is found through the "Installed" setting and runs in its own folder, without
    // arguments.
    EXPECT_EQ(starts->starts()[0].program, installDir + QStringLiteral("/System/VtRestart.exe"));
    EXPECT_TRUE(starts->starts()[0].arguments.isEmpty());
    EXPECT_EQ(starts->starts()[0].workingFolder, installDir + QStringLiteral("/System"));
    // The form is expected to be gone only after the queued events have run.
    pumpEvents();
    EXPECT_FALSE(report().isLoaded());

    // A second failure, closed later, adds its block to the same log.
    clock->advance(65000);
    // The clock moved on by 65000 milliseconds, from 14:05:09 to 14:06:14. The system error 2
    // given here must come out as "Last DLL Error : 2" in the new block.
    memberCount(err::TypeMismatch, 2);
    user().answerMsgBox(ui::vbOK);
    press(QStringLiteral("butClose"), QStringLiteral("Again"));
    EXPECT_EQ(QString::fromUtf8(readFile(logPath())),
              firstBlock + expectedBlock(QStringLiteral("13/12/2026 14:06:14"),
                                         QStringLiteral("Public Property Get memberCount() As Long"), 13,
                                         QStringLiteral("Type mismatch"), QStringLiteral("Again"), 2));
    // Each close makes a zip with a new name, so the first one is not overwritten.
    EXPECT_EQ(reportZips().size(), 2);
}

TEST_F(ErrorReportTest, CloseWithoutADescriptionOnlyReminds) {
    memberCount();
    user().answerMsgBox(ui::vbOK);
    // Three blanks count as no description. Nothing may be logged, zipped or started, and the form
    // stays open for another try.
    press(QStringLiteral("butClose"), QStringLiteral("   "));
    ASSERT_EQ(user().record().size(), 1);
    EXPECT_EQ(user().record()[0].text,
              QStringLiteral("Please enter a brief description of what you were doing prior to this fatal error"));
    EXPECT_EQ(user().record()[0].style, kOkSystemForeground);
    // The reminder carries the deliverable's name as its title, not a fixed word like the other
    // messages.
    EXPECT_EQ(user().record()[0].title, QStringLiteral("VtTest"));
    EXPECT_FALSE(QFileInfo::exists(logPath()));
    EXPECT_TRUE(reportZips().isEmpty());
    EXPECT_TRUE(starts->starts().empty());
    EXPECT_TRUE(report().isLoaded());
    EXPECT_TRUE(report().visible());
}

TEST_F(ErrorReportTest, WithBothBoxesClearedTheZipHoldsOnlyTheLog) {
    memberCount();
    Simulator sim(report());
    // Unticking happens after the report has opened, so the zip must follow the boxes as they
    // stand when Close is pressed.
    sim.tick(QStringLiteral("chkEmailStore"), false);
    sim.tick(QStringLiteral("chkAttachScreen"), false);
    user().answerMsgBox(ui::vbOK);
    press(QStringLiteral("butClose"), QStringLiteral("Loading data"));
    ASSERT_EQ(reportZips().size(), 1);
    const auto contents = archiveContents(installDir + QStringLiteral("/Error Logs/") + reportZips().first());
    EXPECT_EQ(contents.keys(), QStringList{storedOf(logPath())});
}

TEST_F(ErrorReportTest, AMissingLogFolderIsMadeSoTheFailureIsStillLogged) {
    // Only the installation's log folder is removed; the screen capture goes to the folder of the
    // same name under the application folder. The new zip lands in the removed folder too, so both
    // log and zip depend on its being made again.
    QDir(installDir + QStringLiteral("/Error Logs")).removeRecursively();
    memberCount();
    user().answerMsgBox(ui::vbOK);
    press(QStringLiteral("butClose"), QStringLiteral("Opening a cube"));
    EXPECT_TRUE(readFile(logPath()).contains("Description    : Opening a cube\r\n"));
    EXPECT_EQ(reportZips().size(), 1);
}

TEST_F(ErrorReportTest, TheMailCarriesTheReportAndAMailedReportIsNotZippedAgain) {
    memberCount();
    user().answerMsgBox(ui::vbOK);
    press(QStringLiteral("butEMail"), QStringLiteral("Building"));

    ASSERT_EQ(mail->sent.size(), 1);
    const ui::MailMessage& m = mail->sent[0];
    EXPECT_EQ(m.to, kDefaultSupportMailbox);
    EXPECT_EQ(m.subject, QStringLiteral("Vantrel Tessivo Error"));
    EXPECT_EQ(m.body, QStringLiteral(" \r\nDescription:\r\nBuilding\r\n\r\n"
                                     "Date & Time    : 13/12/2026 14:05:09\r\n"
                                     "Date Compiled  : 01/12/2026 09:30:00\r\n"
                                     "Build          : 2.0.54\r\n"
                                     "Module         : Cube.cls\r\n"
                                     "Procedure      : Public Property Get memberCount() As Long\r\n"
                                     "Number         : 91\r\n"
                                     "Description    : Object variable or With block variable not set\r\n"
                                     "Last DLL Error : 0\r\n"
                                     "Source         : VtTest\r\n"));
    // The temporary zip is deleted once the mail is sent, so the archive is rebuilt from the bytes
    // that the mail double kept.
    const QString attached = testkit::freshFolder(QStringLiteral("mail")) + QStringLiteral("/a.zip");
    writeFile(attached, m.attachmentBytes);
    auto contents = archiveContents(attached);
    // Two entries and not three: mailing writes no log, and the error's facts travel in the body
    // instead.
    EXPECT_EQ(contents.size(), 2);
    EXPECT_EQ(contents.value(storedOf(appDir + QStringLiteral("/Vantrel.VTS"))), QByteArray("the store"));
    EXPECT_TRUE(contents.value(storedOf(screenShot())).startsWith("BM"));
    EXPECT_FALSE(QFileInfo::exists(m.attachmentPath));
    EXPECT_FALSE(QFileInfo::exists(screenShot()));
    // This flag is what later keeps Close from building a zip.
    EXPECT_TRUE(report().reportMailed());
    ASSERT_EQ(user().record().size(), 1);
    EXPECT_EQ(user().record()[0].text, QStringLiteral("The error log has been successfully sent"));
    EXPECT_EQ(user().record()[0].title, QStringLiteral("Thank you"));
    EXPECT_EQ(user().record()[0].style, kInformation);

    // A second mail goes too; the capture is gone by now.
    user().answerMsgBox(ui::vbOK);
    // The null text leaves "Building" in the box, so the description check still passes.
    press(QStringLiteral("butEMail"), QString());
    ASSERT_EQ(mail->sent.size(), 2);
    writeFile(attached, mail->sent[1].attachmentBytes);
    // The capture box is still ticked, but the first mail deleted the file; a missing picture must
    // not stop the store from going out.
    EXPECT_EQ(archiveContents(attached).keys(), QStringList{storedOf(appDir + QStringLiteral("/Vantrel.VTS"))});

    // Close logs and restarts, but builds no zip and says nothing about one.
    press(QStringLiteral("butClose"), QString());
    EXPECT_TRUE(QFileInfo::exists(logPath()));
    EXPECT_TRUE(reportZips().isEmpty());
    // Still the two mail confirmations: Close added no message, and none was queued for it.
    EXPECT_EQ(user().record().size(), 2);
    EXPECT_EQ(starts->starts().size(), 1u);
    EXPECT_TRUE(tempLeftovers().isEmpty());
}

// The support mailbox is a setting; without one (or with an empty one) the report goes to the
// default mailbox.
TEST_F(ErrorReportTest, TheSupportMailboxIsASetting) {
    EXPECT_EQ(supportMailbox(), QStringLiteral("support@vantrel.example"));
    for (const QString& set : {QStringLiteral(""), QStringLiteral("  ")}) {
        ASSERT_EQ(fWriteValue(QStringLiteral("HKCU"), kDefaults, QStringLiteral("SupportMailbox"), QStringLiteral("S"), set), 0);
        EXPECT_EQ(supportMailbox(), kDefaultSupportMailbox);
    }
    // Set before the failure and read back through the mail itself, which shows that the button
    // takes its address from the setting.
    ASSERT_EQ(fWriteValue(QStringLiteral("HKCU"), kDefaults, QStringLiteral("SupportMailbox"), QStringLiteral("S"),
                          QStringLiteral("help@example.org")),
              0);
    memberCount();
    user().answerMsgBox(ui::vbOK);
    press(QStringLiteral("butEMail"), QStringLiteral("Building"));
    ASSERT_EQ(mail->sent.size(), 1);
    EXPECT_EQ(mail->sent[0].to, QStringLiteral("help@example.org"));
}

TEST_F(ErrorReportTest, AFailedMailKeepsTheReportForTheZip) {
    // Signing on still works and only the send fails, so the mail button stays enabled and can be
    // pressed.
    mail->sendFails = true;
    memberCount();
    user().answerMsgBox(ui::vbOK);
    press(QStringLiteral("butEMail"), QStringLiteral("Building"));
    ASSERT_EQ(user().record().size(), 1);
    EXPECT_EQ(user().record()[0].text, QStringLiteral("The error log failed to be sent due to a mail error"));
    EXPECT_EQ(user().record()[0].title, QStringLiteral("Error"));
    EXPECT_EQ(user().record()[0].style, kInformation);
    EXPECT_FALSE(report().reportMailed());
    // The temporary zip must go after a failed send as well.
    EXPECT_TRUE(tempLeftovers().isEmpty());

    user().answerMsgBox(ui::vbOK);
    // The description typed for the mail is still in the box. As the report does not count as
    // mailed, Close builds its zip as usual.
    press(QStringLiteral("butClose"), QString());
    EXPECT_EQ(reportZips().size(), 1);
}

TEST_F(ErrorReportTest, WithoutAMailSessionTheMailGroupIsDisabledAndCloseWorks) {
    // Must be set before the failure, because loading the report is what tries the session.
    mail->signOnFails = true;
    memberCount();
    frmErrorHand& f = report();
    // The casts bring the different control types to one pointer type, which the braced list
    // needs.
    for (ui::Control* c : {static_cast<ui::Control*>(f.chkEmailStore.get()), static_cast<ui::Control*>(f.lblInfo.get()),
                           static_cast<ui::Control*>(f.chkAttachScreen.get()), static_cast<ui::Control*>(f.Image3.get()),
                           static_cast<ui::Control*>(f.butEMail.get())})
        EXPECT_FALSE(c->enabled()) << c->name().toStdString();
    // Disabled but still ticked: the zip goes by the boxes' values, so the store and the capture
    // are not lost when there is no mail.
    EXPECT_EQ(f.chkEmailStore->value(), 1);
    EXPECT_EQ(f.chkAttachScreen->value(), 1);

    user().answerMsgBox(ui::vbOK);
    press(QStringLiteral("butClose"), QStringLiteral("Pivoting"));
    ASSERT_EQ(reportZips().size(), 1);
    // The full set of store, capture and log, the same as when mail works.
    EXPECT_EQ(archiveContents(installDir + QStringLiteral("/Error Logs/") + reportZips().first()).size(), 3);
}

}  // namespace
}  // namespace vt::common

#include "error_report_test.moc"
