#pragma once
// The fixture of the start-up, shutdown, save hook and event tests: a real spreadsheet application
// (headless, its questions through the scripted user) with a templates folder, an installation
// folder with the report add-in's file, a fresh registry for the logon name "alice" with the
// machine defaults an installation writes (an existing application folder), and a Menus object
// that connect() connects as the spreadsheet does. At the end the add-in is disconnected if it is
// still connected, every form unloaded, and no trap may have fired unless the test said so.

#include "addin/menus.h"
#include "addin/shell_context.h"
#include "host/testing/window_user.h"
#include "outside/testing/recorded_report.h"
#include "sheet/application.h"
#include "ui/testing/ui_test.h"

#include <QString>
#include <memory>

namespace vt::vtmain::testing {

class ShellTest : public ui::testing::UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // OnConnection / OnDisconnection as the spreadsheet calls them.
    void connect();
    void disconnect(int removeMode = 0);
    // Makes the spreadsheet visible and registers its main window (class "XLMAIN", titled with its
    // caption) as the host window does; its handle.
    int32_t showSpreadsheet();
    // The captions of a command bar's controls (bar 1 unless a popup is given).
    QStringList captions(const sheet::ControlRef& popup = nullptr) const;
    // A value of HKCU (nothing when missing) and the names of a key's values.
    Variant userValue(const QString& key, const QString& name) const;
    // Writes the machine defaults an installation writes under HKLM "Software\Vantrel\Defaults".
    void seedMachineDefaults(const QString& applicationDir);
    // The application folder's and the marker folder's files.
    QStringList filesIn(const QString& folder) const;
    // Installs the report add-in (loads it) the way the spreadsheet does at start.
    sheet::AddInRef loadReportAddIn();
    // The person at the host window over the application (shown at the first use).
    host::testing::WindowUser& atWindow() { return window.at(app); }

    QString folder;       // the test's own folder
    // The variable that names the folder to work in instead of a fresh one, for a copy of the
    // test program that a test starts again (testkit::runThisTestAgain).
    static constexpr const char* kTestFolder = "VT_SHELL_TEST_FOLDER";
    QString appDir;       // the machine default's application folder (exists)
    QString installDir;   // the installation folder, with System, Help and Error Logs
    QString templatesDir;  // the spreadsheet's templates folder (without the trailing separator)
    std::shared_ptr<sheet::Application> app;
    std::shared_ptr<Menus> menus;
    std::shared_ptr<outside::testing::RecordedReportAddIn> report;
    int expectedTraps = 0;
    bool connected = false;
    host::testing::TestWindow window;

private:
    QByteArray savedHome_;
    int32_t window_ = 0;
};

}  // namespace vt::vtmain::testing
