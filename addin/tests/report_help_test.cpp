// The Formatted Report commands with a report add-in double, the organizer window, the About box
// and the help commands.

#include "addin/frm_about.h"
#include "addin/frm_load_addin.h"
#include "addin/frm_organize.h"
#include "addin/help_mod.h"
#include "addin/registry_keys.h"
#include "addin/testing/commands_fixture.h"
#include "common/registry.h"
#include "controls/VtStoreLoad/store_load.h"
#include "runtime/files.h"
#include "sheet/addins.h"
#include "sheet/testing/sheet_kit.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "sheet/testing/event_record.h"
#include "ui/screen.h"
#include "ui/windows.h"
#include "runtime/testing/test_env.h"
#include "ui/desktop.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"
#include "ui/testing/desktop_double.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>

using vt::ui::testing::Simulator;

namespace vt::vtmain::testing {
namespace {

// Fixture for the Formatted Report commands. The report add-in double is registered and its file
// lies on disk, but it is not installed, so each test chooses its own start: loaded beforehand,
// loaded on demand, or absent.
class ReportCommandsTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        storeload::registerControls();
        // The double records the macros run on it, and macros() reads them back. The test shares
        // ownership with the application so that it can still read the record after a command has
        // returned.
        report = std::make_shared<sheet::RecordingAddIn>(
            kProductCaption, QStringList({QStringLiteral("setSelectedApp"), QStringLiteral("Vtconnect"), QStringLiteral("SheetChange")}));
        app->registerAddInImplementation(QStringLiteral("VtQuillfold.xla"), report);
        // The installation folder with the report add-in's file in "System".
        const QString installed = testkit::freshFolder(QStringLiteral("install"));
        QDir().mkpath(installed + QStringLiteral("/System"));
        addInFile = installed + QStringLiteral("/System/VtQuillfold.xla");
        // Opening for writing is enough to create the file. It stays empty because the behaviour
        // comes from the double registered under the same file name.
        QFile f(addInFile);
        f.open(QIODevice::WriteOnly);
        f.close();
        // addInFile lies in "System" below this folder, so both must be built from the same path.
        common::fWriteValue(QStringLiteral("HKCU"), kDefaultsKey, QStringLiteral("Installed"), QStringLiteral("S"), installed);
        sheet::eventRecord(*app).setEnabled(true);
    }
    void installReportAddIn() { app->AddIns()->Add(addInFile)->setInstalled(true); }
    // Stores the setting as a number, -1 for on and 0 for off, as Visual Basic writes True and
    // False. A test that does not call this leaves the value missing, which is a third case.
    void setReportOnDemand(bool on) {
        common::fWriteValue(QStringLiteral("HKCU"), kPreferencesKey, QStringLiteral("ReportOnDemand"), QStringLiteral("D"),
                            Variant(int32_t(on ? -1 : 0)));
    }
    QStringList macros() const { return report->calls(); }
    // The text the double records for this macro: its name, then the store file in parentheses
    // without quotes. The path is read at the time of the call.
    QString setSelectedApp() const { return QStringLiteral("setSelectedApp(") + shell().storeFile + u')'; }

    std::shared_ptr<sheet::RecordingAddIn> report;
    QString addInFile;
    // Set from inside the load, because the waiting window is already unloaded when the command
    // returns.
    bool waitShown = false;
};

TEST_F(ReportCommandsTest, NewReportWithTheAddInLoadedStartsItsWizard) {
    installReportAddIn();
    ASSERT_EQ(app->Workbooks()->Count(), 0);
    clickMenu({"Vantrel", "New", "Formatted Report"});
    EXPECT_EQ(app->Workbooks()->Count(), 1);  // a workbook for the report
    // The order counts: the report add-in is told which application is selected before it is asked
    // to connect.
    EXPECT_EQ(macros(), QStringList({setSelectedApp(), QStringLiteral("Vtconnect()")}));
    EXPECT_FALSE(ui::forms(deliverable()).has<frmLoadAddin>());
    // With a workbook open, none is added.
    clickMenu({"Vantrel", "New", "Formatted Report"});
    EXPECT_EQ(app->Workbooks()->Count(), 1);
}

TEST_F(ReportCommandsTest, WithoutTheAddInAndNotOnDemandTheUserIsTold) {
    // The first round runs with the setting missing, the second with it stored as 0, and both must
    // give the same message. The missing case has to come first, since the written value stays for
    // the rest of the test.
    for (bool setting : {false, true}) {
        user().clearRecord();
        if (setting) setReportOnDemand(false);
        // The answer is queued before the click because the message box opens and closes within
        // it.
        user().answerMsgBox(ui::vbOK);
        clickMenu({"Vantrel", "New", "Formatted Report"});
        ASSERT_EQ(user().record().size(), 1);
        EXPECT_EQ(user().record()[0].text, QStringLiteral("The Vantrel Tessivo Quillfold module is not installed"));
        EXPECT_EQ(user().record()[0].title, QStringLiteral("Error"));
        EXPECT_EQ(user().record()[0].style, 69680);
        EXPECT_TRUE(macros().isEmpty());
    }
}

TEST_F(ReportCommandsTest, OnDemandTheAddInIsLoadedFirst) {
    setReportOnDemand(true);
    // An old entry of the report add-in is switched off on the way.
    const QString old = QFileInfo(addInFile).path() + QStringLiteral("/XLQUILLFOLD.XLA");
    QFile f(old);
    f.open(QIODevice::WriteOnly);
    f.close();
    auto oldImpl = std::make_shared<sheet::RecordingAddIn>(QStringLiteral("Old reports"), QStringList());
    // The old double must be registered before its entry is installed, so that the later
    // switch-off is counted in oldImpl->unloads.
    app->registerAddInImplementation(QStringLiteral("XLQUILLFOLD.XLA"), oldImpl);
    app->AddIns()->Add(old)->setInstalled(true);
    // Runs in the middle of the command, while the add-in is being loaded. has() is asked first,
    // so get() is reached just when the set already holds the window.
    report->onLoad = [this](sheet::Application&) {
        auto& set = ui::forms(deliverable());
        waitShown = set.has<frmLoadAddin>() && set.get<frmLoadAddin>().visible();
    };

    clickMenu({"Vantrel", "New", "Formatted Report"});
    EXPECT_TRUE(waitShown);
    EXPECT_FALSE(ui::forms(deliverable()).get<frmLoadAddin>().isLoaded());
    EXPECT_EQ(oldImpl->unloads, 1);
    // The entry is looked up by the caption given to the double in SetUp, not by its file name.
    EXPECT_TRUE(app->AddIns()->Item(kProductCaption)->Installed());
    EXPECT_EQ(macros(), QStringList({setSelectedApp(), QStringLiteral("Vtconnect()")}));
    EXPECT_TRUE(user().record().isEmpty());
}

// The same command is run twice, first cancelled and then confirmed. The workbook is saved and
// closed beforehand, so the single open workbook at the end can have come only from the command.
TEST_F(ReportCommandsTest, OpenReportOpensTheWorkbookAndRefreshesIt) {
    installReportAddIn();
    auto book = app->Workbooks()->Add();
    book->Worksheets()->Item(1)->setName(QStringLiteral("SalesConnection"));
    const QString path = appFile(QStringLiteral("Sales Report.xls"));
    book->SaveAs(path);
    book->Close(false);
    addPointer(QStringLiteral("Sales Report"), 4, path);

    // Cancelled: nothing runs.
    user().onModal(QStringLiteral("frmOpen"), [](ui::Form& f) { Simulator(f).click(QStringLiteral("butCancel")); });
    clickMenu({"Vantrel", "Open", "Formatted Report"});
    EXPECT_TRUE(macros().isEmpty());

    user().onModal(QStringLiteral("frmOpen"), [](ui::Form& f) { Simulator(f).click(QStringLiteral("butOpen")); });
    clickMenu({"Vantrel", "Open", "Formatted Report"});
    ASSERT_EQ(app->Workbooks()->Count(), 1);
    EXPECT_EQ(app->ActiveWorkbook()->FullName(), path);
    // An existing report gets SheetChange where a new one gets Vtconnect; the selected application
    // is passed first in both cases.
    EXPECT_EQ(macros(), QStringList({setSelectedApp(), QStringLiteral("SheetChange()")}));
    EXPECT_TRUE(testkit::leftoverTempFiles().isEmpty());
}

TEST_F(ReportCommandsTest, OpenReportLoadsTheAddInOnDemandAndAsksAboutAMissingWorkbook) {
    setReportOnDemand(true);
    // No file is made at this path, so the pointer item leads nowhere.
    const QString gone = appFile(QStringLiteral("Gone.xls"));
    addPointer(QStringLiteral("Gone"), 4, gone);
    // A text of the test's own, so that the later comparison with the host's text shows that the
    // command gave the status bar back.
    app->setStatusBar(QStringLiteral("Working"));
    user().onModal(QStringLiteral("frmOpen"), [](ui::Form& f) { Simulator(f).click(QStringLiteral("butOpen")); });
    user().answerMsgBox(ui::vbYes);
    clickMenu({"Vantrel", "Open", "Formatted Report"});
    // The add-in was loaded and told the application, but with no workbook to refresh there is no
    // SheetChange after it.
    EXPECT_EQ(macros(), QStringList({setSelectedApp()}));
    EXPECT_EQ(app->statusText(), app->hostStatusText());
    EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox).at(0).text,
              QStringLiteral("The file '") + gone + QStringLiteral("' no longer exists.\r\rDo you want to delete the profile?"));
    // The Yes answer removed the pointer item, which was the one stored under type 4.
    EXPECT_TRUE(storeItems(4).isEmpty());
    EXPECT_EQ(ui::Screen::mousePointer(), 0);
    EXPECT_TRUE(testkit::leftoverTempFiles().isEmpty());
}

class OrganizerTest : public CommandsTest {
protected:
    // Runs Organize; the handler works on the window and closes it.
    void organize(std::function<void(frmOrganize&, Simulator&, ProtocolDouble*)> work, const QString& autosave = QString()) {
        // The answer must be in place before the menu click, since the form asks for the
        // description while it loads. It is written on each call, so a run without the argument
        // goes back to an empty description.
        ProtocolDouble::defaultAnswers(kOrganizerProtocol.progId)[QStringLiteral("getAutoSaveDescription")] = autosave;
        // Capturing by reference is sound here because the window is modal: the handler runs
        // inside the clickMenu call below, while work is still alive.
        user().onModal(QStringLiteral("frmOrganize"), [&](ui::Form& f) {
            Simulator sim(f);
            work(static_cast<frmOrganize&>(f), sim, ProtocolDouble::last(kOrganizerProtocol.progId));
        });
        clickMenu({"Vantrel", "Organize"});
    }
};

TEST_F(OrganizerTest, LoadsTheControlOnTheStoreAndDispatchesTheToolbar) {
    ProtocolDouble::install(kOrganizerProtocol);
    organize([&](frmOrganize& f, Simulator& sim, ProtocolDouble* d) {
        // The start-up order: the control gets the application object, then the store file, and is
        // asked for the autosave description last.
        EXPECT_EQ(d->log(), QStringList({QStringLiteral("let theXLApp=<object>"),
                                         QStringLiteral("call setApp(") + shell().storeFile + QStringLiteral(", )"),
                                         QStringLiteral("call getAutoSaveDescription()")}));
        EXPECT_FALSE(f.Toolbar1->button(QStringLiteral("IMPORT"))->visible());
        EXPECT_FALSE(f.Toolbar1->button(QStringLiteral("EXPORT"))->visible());
        d->clearLog();
        for (const char* key : {"BACKUP", "RESTORE", "DELETE", "DUPLICATE"}) sim.clickToolButton(QStringLiteral("Toolbar1"), QString::fromLatin1(key));
        // Document only acts on a cube; Audit Trail always asks the control, which tells the person
        // what to highlight when it is not an audit trail.
        sim.clickToolButton(QStringLiteral("Toolbar1"), QStringLiteral("AUDIT"));
        sim.clickToolButton(QStringLiteral("Toolbar1"), QStringLiteral("DOCUMENT"));
        // From here the control reports a selected cube. Of the eight clicks, four are plain
        // commands, both Audit Trail clicks reach the control, and just the second Document click
        // does, which makes the seven calls expected below.
        d->answers[QStringLiteral("auditSelected")] = true;
        d->answers[QStringLiteral("cubeSelected")] = true;
        sim.clickToolButton(QStringLiteral("Toolbar1"), QStringLiteral("AUDIT"));
        sim.clickToolButton(QStringLiteral("Toolbar1"), QStringLiteral("DOCUMENT"));
        EXPECT_EQ(d->log(), QStringList({QStringLiteral("call backup()"), QStringLiteral("call restore()"),
                                         QStringLiteral("call deleteSelected()"), QStringLiteral("call duplicateSelected()"),
                                         QStringLiteral("call showSelectedAuditTrail()"), QStringLiteral("call showSelectedAuditTrail()"),
                                         QStringLiteral("call documentSelectedCube()")}));
        // Emptied before closing, so that the log left behind holds nothing but what the control
        // is told during the close.
        d->clearLog();
        sim.click(QStringLiteral("butClose"));
    });
    // The control went with the form; what it was told last:
    ASSERT_EQ(ProtocolDouble::created(kOrganizerProtocol.progId), 1);
    // The pointer d is no longer usable once the form is gone, so the log is read through the kept
    // copy. Letting go of the application object is the last thing the control hears.
    EXPECT_EQ(ProtocolDouble::lastLog(kOrganizerProtocol.progId), QStringList({QStringLiteral("let theXLApp=<nothing>")}));
}

TEST_F(OrganizerTest, TheAutosaveButtonTellsWhatItCanRestore) {
    ProtocolDouble::install(kOrganizerProtocol);
    // With this value set, Import and Export are shown; the previous test, which does not set it,
    // finds them hidden.
    common::fWriteValue(QStringLiteral("HKCU"), kPreferencesKey, QStringLiteral("debug"), QStringLiteral("D"), Variant(int32_t(1)));
    user().answerMsgBox(ui::vbOK);
    organize([&](frmOrganize& f, Simulator& sim, ProtocolDouble* d) {
        EXPECT_TRUE(f.Toolbar1->button(QStringLiteral("IMPORT"))->visible());
        // All nine buttons in sight: Import and Export as well as the rest.
        d->clearLog();
        sim.clickToolButton(QStringLiteral("Toolbar1"), QStringLiteral("IMPORT"));
        sim.clickToolButton(QStringLiteral("Toolbar1"), QStringLiteral("EXPORT"));
        EXPECT_EQ(d->log(), QStringList({QStringLiteral("call import()"), QStringLiteral("call exportSelected()")}));
        // This button is fetched by position, while the clicks use keys. With an empty description
        // its tip says that nothing can be restored, and the click then gives a message without
        // calling the control.
        EXPECT_EQ(f.Toolbar1->button(9)->toolTipText(), QStringLiteral("No Autosaved Cube Available"));
        sim.clickToolButton(QStringLiteral("Toolbar1"), QStringLiteral("LASTCUBE"));
        EXPECT_FALSE(d->log().contains(QStringLiteral("call restoreAutoSave()")));
        sim.close();
    });
    // The message is the second entry of the record here. The next round filters by message boxes
    // first and so finds its message at index 0.
    EXPECT_EQ(user().record().at(1).text, QStringLiteral("There is no last autosaved cube available"));

    user().clearRecord();
    user().answerMsgBox(ui::vbOK);
    organize([&](frmOrganize& f, Simulator& sim, ProtocolDouble* d) {
        EXPECT_EQ(f.Toolbar1->button(9)->toolTipText(), QStringLiteral("Restore Sales 12/03/2003 10:15:00"));
        sim.clickToolButton(QStringLiteral("Toolbar1"), QStringLiteral("LASTCUBE"));
        // Tested with contains() because the log was not cleared in this round and still holds the
        // start-up calls.
        EXPECT_TRUE(d->log().contains(QStringLiteral("call restoreAutoSave()")));
        sim.click(QStringLiteral("butClose"));
    }, QStringLiteral("Sales 12/03/2003 10:15:00"));
    const ui::Prompt p = user().prompts(ui::PromptKind::MessageBox).at(0);
    EXPECT_EQ(p.text, QStringLiteral("The last autosaved cube has been restored.  It can be accessed by opening the cube called 'Last Autosave'"));
    EXPECT_EQ(p.title, QStringLiteral("Autosave Restored"));
    EXPECT_EQ(p.style, 69696);
}

class HelpCommandsTest : public CommandsTest {};

TEST_F(HelpCommandsTest, HelpCommandsOpenTheirTopics) {
    // The two help files as the installation ships them: a folder of pages beside each name.
    const QString help = testkit::freshFolder(QStringLiteral("Help"));
    // Creates the parent folders first, as opening a file does not. A failed ASSERT_TRUE leaves
    // just this lambda, not the test, and requires that the lambda return nothing.
    auto write = [](const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write(help + "/VtHelp/context.map", "1=contents.html\n");
    write(help + "/VtHelp/contents.html", "Contents");
    write(help + "/VtHelp/index.html", "Help");
    // Each line maps a context number to a page: Quick Start Guide asks for 1 and Tutorials for 2,
    // both in this one help file.
    write(help + "/Vt Tutorials/context.map", "1=quickstart.html\n2=tutorials.html\n");
    write(help + "/Vt Tutorials/quickstart.html", "Quick start");
    write(help + "/Vt Tutorials/tutorials.html", "Tutorials");
    // No .chm file is written. The name stands for the folder beside it, so ".../VtHelp.chm" is
    // served from ".../VtHelp/".
    shell().helpFilePath = help + QStringLiteral("/VtHelp.chm");
    shell().tutorialsFilePath = help + QStringLiteral("/Vt Tutorials.chm");
    ui::clearDesktopCallLog();
    clickMenu({"Vantrel", "Help", "Contents"});
    clickMenu({"Vantrel", "Quick Start Guide"});
    clickMenu({"Vantrel", "Help", "Tutorials"});
    // With a window pane the file name is trimmed (the pane follows it after ">"); without, it is not.
    ShowHelp(QStringLiteral(" ") + shell().helpFilePath + QStringLiteral(" "), QStringLiteral(" main "));
    ShowHelp(shell().helpFilePath);
    EXPECT_TRUE(user().record().isEmpty());
    const auto& log = ui::desktopCallLog();
    // Three menu commands and two direct ShowHelp calls, logged in the order in which they were
    // made.
    ASSERT_EQ(log.size(), 5);
    EXPECT_EQ(log[0].path, shell().helpFilePath);
    EXPECT_EQ(log[0].command, ui::HH_HELP_CONTEXT);
    EXPECT_EQ(log[0].data, 1);
    EXPECT_EQ(log[1].path, shell().tutorialsFilePath);
    EXPECT_EQ(log[1].data, 1);
    EXPECT_EQ(log[2].path, shell().tutorialsFilePath);
    EXPECT_EQ(log[2].data, 2);
    EXPECT_EQ(log[3].path, shell().helpFilePath);  // the pane is cut off
    EXPECT_EQ(log[3].command, ui::HH_DISPLAY_TOPIC);
    EXPECT_EQ(log[4].command, ui::HH_DISPLAY_TOPIC);

    // Help that is not installed: each command tells the user which file it could not open.
    QFile::remove(help + "/Vt Tutorials/tutorials.html");
    // Nothing exists below this folder, not even a context.map, so the page named in the message
    // is index.html and not the contents.html that 1 stood for before.
    shell().helpFilePath = help + QStringLiteral("/Elsewhere/VtHelp.chm");
    struct Case {
        QStringList menu;
        QString file;
    };
    // The message names the page that was looked for.
    const Case cases[] = {{{"Vantrel", "Help", "Contents"}, help + QStringLiteral("/Elsewhere/VtHelp/index.html")},
                          {{"Vantrel", "Help", "Tutorials"}, help + QStringLiteral("/Vt Tutorials/tutorials.html")}};
    for (const Case& c : cases) {
        user().clearRecord();
        user().answerMsgBox(ui::vbOK);
        clickMenu(c.menu);
        ASSERT_EQ(user().record().size(), 1);
        // The message shows the path with the platform's separators, so the expected path is
        // converted in the same way.
        EXPECT_EQ(user().record()[0].text, QStringLiteral("The help page '") + QDir::toNativeSeparators(c.file) +
                                               QStringLiteral("' could not be opened: the help is not installed."));
        EXPECT_EQ(user().record()[0].title, QStringLiteral("Help"));
        EXPECT_EQ(user().record()[0].style, ui::vbOKOnly + ui::vbExclamation + ui::vbSystemModal + ui::vbMsgBoxSetForeground);
    }
}

TEST_F(HelpCommandsTest, AboutShowsTheVersionAndOpensItsLinks) {
    clickMenu({"Vantrel", "Help", "About"});
    auto& about = ui::forms(deliverable()).get<frmAbout>();
    ASSERT_TRUE(about.visible());  // modeless: the command has returned
    const DeliverableInfo& info = deliverable().info();
    EXPECT_EQ(about.lblProdName->caption(), QStringLiteral("Vantrel Tessivo"));
    // The expected text is built from the deliverable's own numbers, so a new version needs no
    // change here; 4, 1 and 7 would give "Version 4.1.7".
    EXPECT_EQ(about.lblBuild->caption(),
              QStringLiteral("Version %1.%2.%3").arg(info.major).arg(info.minor).arg(info.revision));
    EXPECT_TRUE(ui::isTopmost(about.hWnd()));
    ui::clearDesktopCallLog();
    Simulator(about).click(QStringLiteral("lblWWW"), 1);
    ASSERT_EQ(ui::desktopCallLog().size(), 1);
    EXPECT_EQ(ui::desktopCallLog()[0].path, QStringLiteral("http://") + about.lblWWW(1)->caption());
    EXPECT_TRUE(about.visible());
    Simulator(about).click(QStringLiteral("butClose"));
    // Closing unloads the form but leaves the object in the set, so the reference can still be
    // asked.
    EXPECT_FALSE(about.isLoaded());
}

}  // namespace
}  // namespace vt::vtmain::testing
