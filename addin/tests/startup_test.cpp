// Start-up and shutdown against a real spreadsheet application: the settings, the menu, the save
// hooks, the stray cube clean-up, the store, the template markers, the help paths, the window
// record for the restarter, and what the disconnection undoes.

#include "addin/frm_squash.h"
#include "addin/registry_keys.h"
#include "addin/tests/shell_fixture.h"
#include "appstore/application_store.h"
#include "common/registry.h"
#include "registry/seed.h"
#include "sheet/commandbars.h"
#include "runtime/testing/qt_printers.h"
#include "ui/desktop.h"
#include "ui/form.h"
#include "ui/msgbox.h"
#include "ui/testing/desktop_double.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vt::vtmain::testing {
namespace {

using sheet::ControlRef;

class StartupTest : public ShellTest {
protected:
    ControlRef addinMenu() {
        auto controls = app->CommandBars()->Item(1)->Controls();
        return controls->Item(controls->Count());
    }
    QString markerFolder() const { return templatesDir + "/Vantrel"; }
    void writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(StartupTest, TheConnectionPreparesSettingsMenuHooksStoreMarkersAndHelp) {
    connect();

    // First run: the machine defaults copied, the user marked as set up, no window shown.
    EXPECT_TRUE(user().record().isEmpty());
    EXPECT_EQ(userValue(kDefaultsKey, "ApplicationDir").toString(), appDir);
    EXPECT_EQ(userValue(kDefaultsKey, "OutputDir").toString(), appDir + "/Reports");
    EXPECT_EQ(userValue(kDefaultsKey, "Installed").toString(), installDir);
    Variant marker;
    EXPECT_EQ(common::fReadValue("HKLM", kCreatedKey, "alice", "S", Variant(), marker), 0);

    // The global state.
    EXPECT_EQ(shell().excelApp, app);
    EXPECT_EQ(menus->xlApp, app);
    EXPECT_EQ(shell().menusObject, menus.get());
    EXPECT_EQ(shell().productCaption, "Vantrel Tessivo");
    EXPECT_EQ(shell().storeFile, appDir + "/Vantrel.VTS");
    EXPECT_EQ(shell().helpFilePath, installDir + "/Help/VtHelp.chm");
    EXPECT_EQ(shell().tutorialsFilePath, installDir + "/Help/Vt Tutorials.chm");

    // The menu, at the end of the worksheet menu bar.
    ControlRef menu = addinMenu();
    EXPECT_EQ(menus->mainMenu, menu);
    EXPECT_EQ(menu->Caption(), "Va&ntrel");
    EXPECT_EQ(captions(menu), QStringList({"&New", "&Open", "Organi&ze", "Op&tions", "&Quick Start Guide", "&Help"}));
    const QStringList six{"&Cube", "Data &Entry Worksheet", "Data &Loading Profile", "&PivotTable", "&Formatted Report",
                          "&Briefing Book"};
    EXPECT_EQ(captions(menu->Controls()->Item(1)), six);
    EXPECT_EQ(captions(menu->Controls()->Item(2)), six);
    EXPECT_EQ(captions(menu->Controls()->Item(6)), QStringList({"&Contents", "&Tutorials", "&About"}));
    EXPECT_TRUE(menu->Controls()->Item(3)->BeginGroup());
    EXPECT_FALSE(menu->Controls()->Item(4)->BeginGroup());
    EXPECT_TRUE(menu->Controls()->Item(5)->BeginGroup());
    EXPECT_EQ(menus->mnuNewCube.get(), menu->Controls()->Item(1)->Controls()->Item(1));
    EXPECT_EQ(menus->mnuOpenBook.get(), menu->Controls()->Item(2)->Controls()->Item(6));
    EXPECT_EQ(menus->mnuHelpAbout.get(), menu->Controls()->Item(6)->Controls()->Item(3));
    // Without menu settings the thirteen administrable items are hidden and disabled; the others not.
    for (int i = 0; i <= 12; ++i) {
        EXPECT_FALSE((*menus->menuItem(i))->Visible()) << i;
        EXPECT_FALSE((*menus->menuItem(i))->Enabled()) << i;
    }
    EXPECT_TRUE(menus->mnuOptions->Visible() && menus->mnuOptions->Enabled());
    EXPECT_TRUE(menus->mnuHelpContents->Visible() && menus->mnuHelpContents->Enabled());

    // The spreadsheet's own Save and Save As are hooked.
    auto file = app->CommandBars()->Item(1)->Controls()->Item("&File")->Controls();
    EXPECT_EQ(menus->xlSave.get(), file->Item("&Save"));
    EXPECT_EQ(menus->xlSaveAs.get(), file->Item("Save &As..."));

    // The store and the six empty markers.
    EXPECT_TRUE(QFile::exists(appDir + "/Vantrel.VTS"));
    EXPECT_EQ(applicationStore().itemCount(shell().storeFile, 1), 0);
    EXPECT_EQ(filesIn(markerFolder()), QStringList({"1.Cube.xlt", "2.Data Entry Worksheet.xlt", "3.Data Loading Profile.xlt",
                                                    "4.Pivot Table.xlt", "5.Formatted Report.xlt", "6.Briefing Book.xlt"}));
    for (const QString& f : filesIn(markerFolder())) EXPECT_EQ(QFileInfo(markerFolder() + "/" + f).size(), 0) << f.toStdString();

    // A spreadsheet without its window names no window for the restarter.
    EXPECT_EQ(userValue(kDefaultsKey, "ExcelHnd").toString(), "0");
    EXPECT_EQ(userValue(kDefaultsKey, "ExcelPath").toString(), "");

    // The menu's buttons reach their commands (the help is not installed here: the user is told).
    ui::clearDesktopCallLog();
    ASSERT_TRUE(menus->mnuHelpContents);
    user().clearRecord();
    user().answerMsgBox(ui::vbOK);
    menus->mnuHelpContents->Execute();
    ASSERT_EQ(ui::desktopCallLog().size(), 1);
    EXPECT_EQ(ui::desktopCallLog()[0].path, shell().helpFilePath);
    ASSERT_EQ(user().prompts(ui::PromptKind::MessageBox).size(), 1);
    // It names the page looked for in the help folder beside the help file's name.
    const QFileInfo chm(shell().helpFilePath);
    EXPECT_TRUE(user().prompts(ui::PromptKind::MessageBox)[0].text.contains(
        QDir::toNativeSeparators(chm.absolutePath() + QLatin1Char('/') + chm.completeBaseName() + QStringLiteral("/index.html"))))
        << user().prompts(ui::PromptKind::MessageBox)[0].text.toStdString();

    disconnect();
    // Markers and menu gone, the marker folder kept, the hooks and the spreadsheet released.
    EXPECT_TRUE(QDir(markerFolder()).exists());
    EXPECT_TRUE(filesIn(markerFolder()).isEmpty());
    EXPECT_FALSE(captions().contains("Va&ntrel"));
    EXPECT_FALSE(menus->mainMenu);
    EXPECT_FALSE(menus->mnuNewCube);
    EXPECT_FALSE(menus->xlSave);
    EXPECT_FALSE(menus->xlEvents);
    EXPECT_FALSE(menus->xlApp);
    EXPECT_FALSE(shell().excelApp);
    EXPECT_EQ(shell().menusObject, nullptr);
    EXPECT_EQ(shell().storeFile, appDir + "/Vantrel.VTS");  // kept
    // Not visible: no optimization window.
    EXPECT_FALSE(ui::forms(deliverable()).has<frmSquash>());
    // A later connection is quiet: the user is set up.
    user().clearRecord();
    connect();
    EXPECT_TRUE(user().record().isEmpty());
}

TEST_F(StartupTest, AVisibleSpreadsheetIsNamedForTheRestarterAndItsStoreOptimizedAtShutdown) {
    const int32_t window = showSpreadsheet();
    app->setScreenUpdating(false);
    connect();
    EXPECT_EQ(userValue(kDefaultsKey, "ExcelHnd").toInt32(), window);
    EXPECT_EQ(userValue(kDefaultsKey, "ExcelPath").toString(), app->Path());
    EXPECT_EQ(app->Caption(), "Vantrel Sheets");  // the standard caption again
    EXPECT_TRUE(app->ScreenUpdating());

    disconnect(sheet::ext_dm_HostShutdown);
    ASSERT_TRUE(ui::forms(deliverable()).has<frmSquash>());
    auto& squash = ui::forms(deliverable()).get<frmSquash>();
    EXPECT_FALSE(squash.isLoaded());
    EXPECT_EQ(squash.activateCount(), 1);  // shown once, while the store was optimized
    EXPECT_TRUE(QFile::exists(appDir + "/Vantrel.VTS"));
}

TEST_F(StartupTest, RemovingTheAddInByHandRemovesMenusAndMarkersWithoutOptimizing) {
    showSpreadsheet();
    connect();
    disconnect(sheet::ext_dm_UserClosed);
    EXPECT_FALSE(captions().contains("Va&ntrel"));
    EXPECT_TRUE(filesIn(markerFolder()).isEmpty());
    EXPECT_FALSE(ui::forms(deliverable()).has<frmSquash>());
}

TEST_F(StartupTest, StrayCubeFilesGoAndTheStoreIsCreatedOnlyWhenMissing) {
    writeFile(appDir + "/{5A1F-77}.cub", "stray");
    writeFile(appDir + "/{OTHER}.CUB", "stray");
    writeFile(appDir + "/Sales.cub", "cube");
    writeFile(appDir + "/{kept}.vtf", "facts");
    applicationStore().createStore(appDir + "/Vantrel.VTS");
    writeFile(folder + "/item.txt", "content");
    applicationStore().addItem(appDir + "/Vantrel.VTS", "Kept", folder + "/item.txt", 1);

    connect();
    EXPECT_EQ(filesIn(appDir), QStringList({"Sales.cub", "Vantrel.VTS", "{kept}.vtf"}));  // folders not listed
    EXPECT_EQ(applicationStore().findItem(shell().storeFile, "Kept", 1), "Kept");
}

TEST_F(StartupTest, AMissingApplicationFolderIsCreatedWithAnEmptyStore) {
    // A user set up earlier whose application folder is gone.
    const QString gone = folder + "/Applications/Gone";
    common::fWriteValue("HKCU", kDefaultsKey, "ApplicationDir", "S", gone);
    common::fWriteValue("HKLM", kCreatedKey, "alice", "S", QString());
    connect();
    EXPECT_TRUE(QFileInfo(gone).isDir());
    EXPECT_EQ(shell().storeFile, gone + "/Vantrel.VTS");
    EXPECT_TRUE(QFile::exists(gone + "/Vantrel.VTS"));
}

TEST_F(StartupTest, LeftoverMenusFromACrashAreReplacedAndOnlyExactCaptionsRemoved) {
    auto bar = app->CommandBars()->Item(1)->Controls();
    for (const char* caption : {"Va&ntrel", "Vantrel", "Va&ntrel", "&Vantrel", "va&ntrel"})
        bar->Add(sheet::msoControlPopup)->setCaption(caption);
    connect();
    QStringList after = captions();
    EXPECT_EQ(after.count("Va&ntrel"), 1);
    EXPECT_EQ(after.last(), "Va&ntrel");
    EXPECT_TRUE(after.contains("Vantrel") && after.contains("&Vantrel") && after.contains("va&ntrel"));

    disconnect();
    after = captions();
    EXPECT_FALSE(after.contains("Va&ntrel") || after.contains("Vantrel") || after.contains("&Vantrel"));
    EXPECT_TRUE(after.contains("va&ntrel"));
}

TEST_F(StartupTest, DisconnectingWhenTheMenuIsAlreadyGoneReportsNothing) {
    connect();
    menus->mainMenu->Delete();
    disconnect();
    EXPECT_FALSE(captions().contains("Va&ntrel"));
}

TEST_F(StartupTest, MarkersKeepTheirContentAndAMissingTemplatesFolderIsReported) {
    QDir().mkpath(markerFolder());
    writeFile(markerFolder() + "/1.Cube.xlt", "filled by the user");
    connect();
    EXPECT_EQ(QFileInfo(markerFolder() + "/1.Cube.xlt").size(), 18);
    EXPECT_EQ(filesIn(markerFolder()).size(), 6);
    disconnect();

    // A templates folder that does not exist: the report, no markers, and the rest of the start.
    app->setTemplatesPath(folder + "/NoSuchFolder/Templates");
    menus = std::make_shared<Menus>();
    expectedTraps = 1;
    connect();
    ASSERT_TRUE(deliverable().lastTrap());
    EXPECT_EQ(deliverable().lastTrap()->procedure, "Private Sub CreateTemplateFiles()");
    EXPECT_FALSE(QDir(folder + "/NoSuchFolder").exists());
    EXPECT_EQ(captions().count("Va&ntrel"), 1);
    EXPECT_FALSE(shell().helpFilePath.isEmpty());
}

TEST_F(StartupTest, TheReportAddInsMenuFollowsTheQueryMenuSwitch) {
    connect();
    // Not loaded: nothing to show or hide, nothing reported.
    menus->changeQuerymenu(false);

    loadReportAddIn();
    auto bar = app->CommandBars()->Item(1)->Controls();
    // A second "&Report" control: only the one nearer the start of the bar is switched.
    bar->Add(sheet::msoControlButton)->setCaption("&Report");
    menus->changeQuerymenu(false);
    QList<bool> shown;
    for (int i = 1; i <= bar->Count(); ++i)
        if (bar->Item(i)->Caption() == "&Report") shown << bar->Item(i)->Visible();
    EXPECT_EQ(shown, QList<bool>({false, true}));
    EXPECT_FALSE(app->CommandBars()->Item("Select Background Dimension Member")->Visible());
    menus->changeQuerymenu(true);
    EXPECT_TRUE(app->CommandBars()->Item("Select Background Dimension Member")->Visible());
}

}  // namespace
}  // namespace vt::vtmain::testing
