/*
 * Gives each test its own add-in session: a private folder tree, a registry home inside it, a
 * spreadsheet application and a Menus object that is not yet connected. Tests pass through the
 * add-in's start-up and shutdown with connect() and disconnect(), and other helpers read the state
 * these leave behind. The home variable, the logon name and the shell state belong to the whole
 * process, so TearDown resets them for the next test.
 */
#include "addin/tests/shell_fixture.h"

#include "addin/data_entry.h"
#include "addin/registry_keys.h"
#include "common/registry.h"
#include "registry/registry.h"
#include "registry/seed.h"
#include "sheet/commandbars.h"
#include "sheet/ui/user_prompts.h"
#include "runtime/testing/test_env.h"
#include "ui/form.h"
#include "ui/windows.h"
#include "ui/testing/desktop_double.h"
#include "runtime/testing/last_trap.h"

#include <QDir>

namespace vt::vtmain::testing {

void ShellTest::SetUp() {
    UiTest::SetUp();
    // A copy of the program started by a test again works in that test's folder.
    folder = qEnvironmentVariable(kTestFolder);
    if (folder.isEmpty()) folder = testkit::freshFolder(QStringLiteral("shell"));
    savedHome_ = qgetenv("VANTREL_HOME");
    qputenv("VANTREL_HOME", (folder + "/home").toLocal8Bit());
    // Hives opened under the previous home are closed once VANTREL_HOME has moved, so that the
    // seeding below goes to this test's folder.
    reg::closeAllHives();
    reg::setLogonName(QStringLiteral("alice"));
    ui::setUserNameForTests(QStringLiteral("alice"));

    appDir = folder + "/Applications/Main";
    installDir = folder + "/Installation";
    templatesDir = folder + "/Templates";
    for (const QString& d : {appDir, appDir + "/Reports", installDir + "/System", installDir + "/Help", installDir + "/Error Logs", templatesDir})
        QDir().mkpath(d);
    // Must follow the assignment of installDir as well, because the seeding writes that path too.
    seedMachineDefaults(appDir);

    sheet::ApplicationOptions options;
    options.settingsFile = folder + "/sheethost.json";
    options.templatesPath = templatesDir;
    options.path = folder + "/Program";
    app = sheet::Application::create(options);
    app->setPrompts(&sheet::userPrompts());
    report = outside::testing::registerRecordedReportAddIn(*app);
    outside::installReportAddInFile(installDir + "/System");
    menus = std::make_shared<Menus>();
}

void ShellTest::TearDown() {
    // A test that has disconnected already has cleared the flag, so the shutdown does not run
    // twice. It needs menus and app, hence its place before their reset.
    if (connected) disconnect();
    window.close();
    ui::forms(deliverable()).unloadAll();
    // Pending events run before the traps are counted, so a trap raised in one of them is still
    // noticed.
    pumpEvents();
    EXPECT_EQ(deliverable().trapCount(), expectedTraps) << testkit::lastTrapText(deliverable());
    if (window_) ui::WindowTable::unregisterWindow(window_);
    menus.reset();
    shell() = ShellState();
    dataEntry() = DataEntryState();
    app->setPrompts(nullptr);
    app.reset();
    report.reset();
    ui::setUserNameForTests(QString());
    reg::setLogonName(QString());
    reg::closeAllHives();
    qputenv("VANTREL_HOME", savedHome_);
    UiTest::TearDown();
}

void ShellTest::seedMachineDefaults(const QString& applicationDir) {
    reg::seedKey(reg::Root::LocalMachine, kDefaultsKey,
                 {reg::SeedValue::text("ApplicationDir", applicationDir),
                  reg::SeedValue::text("OutputDir", applicationDir + "/Reports"),
                  reg::SeedValue::text("Installed", installDir),
                  reg::SeedValue::text("ShowDataLoadingWizardStep1", "True")});
}

void ShellTest::connect() {
    VariantArray custom;
    menus->OnConnection(app, sheet::ext_cm_Startup, nullptr, custom);
    connected = true;
}

void ShellTest::disconnect(int removeMode) {
    VariantArray custom;
    // Cleared before the call, so that TearDown does not repeat the shutdown if this one throws.
    connected = false;
    menus->OnDisconnection(removeMode, custom);
}

int32_t ShellTest::showSpreadsheet() {
    app->setVisible(true);
    ui::WindowEntry entry;
    entry.windowClass = QStringLiteral("XLMAIN");
    // The table entry holds a weak reference so that it does not keep the application alive; after
    // its release the title reads as empty.
    std::weak_ptr<sheet::Application> weak = app;
    entry.text = [weak] { auto a = weak.lock(); return a ? a->Caption() : QString(); };
    window_ = ui::WindowTable::registerWindow(entry);
    return window_;
}

QStringList ShellTest::captions(const sheet::ControlRef& popup) const {
    // Without a popup, the captions come from the first command bar. Positions count from 1.
    auto controls = popup ? popup->Controls() : app->CommandBars()->Item(1)->Controls();
    QStringList out;
    for (int i = 1; i <= controls->Count(); ++i) out << controls->Item(i)->Caption();
    return out;
}

Variant ShellTest::userValue(const QString& key, const QString& name) const {
    Variant v;
    common::fReadValue(QStringLiteral("HKCU"), key, name, QStringLiteral("S"), Variant(), v);
    // A value is read as text first and as a number second; one found as neither comes back empty.
    if (v.isEmpty()) common::fReadValue(QStringLiteral("HKCU"), key, name, QStringLiteral("D"), Variant(), v);
    return v;
}

QStringList ShellTest::filesIn(const QString& dir) const {
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

sheet::AddInRef ShellTest::loadReportAddIn() {
    auto entry = app->AddIns()->Add(installDir + "/System/VtQuillfold.xla");
    entry->setInstalled(true);
    return entry;
}

}  // namespace vt::vtmain::testing
