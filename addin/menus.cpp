// Menus: the add-in connection, start-up and shutdown.

#include "addin/menus.h"

#include "addin/create_registry.h"
#include "addin/frm_squash.h"
#include "addin/menu_access.h"
#include "addin/registry_keys.h"
#include "addin/shell_context.h"
#include "appstore/application_store.h"
#include "common/error_report.h"
#include "common/excel_app.h"
#include "common/global.h"
#include "common/registry.h"
#include "runtime/clock.h"
#include "runtime/files.h"
#include "runtime/paths.h"
#include "runtime/trap.h"
#include "sheet/application.h"
#include "sheet/comaddin.h"
#include "sheet/latebound.h"
#include "ui/form.h"
#include "ui/windows.h"

namespace vt::vtmain {

namespace {

constexpr const char* kModule = "Menus.cls";

// The forms the disconnection unloads, in this order.
const char* const kFormsUnloadedAtShutdown[] = {
    "frmAbout",        "frmBriefingBook",       "frmVelmoraModel", "frmDataEntryChanges",
    "frmDataEntrySheet", "frmDataLoadingProfile", "frmDimTree",      "frmOpen",
    "frmOrganize",     "frmParentChanged",      "frmPivotReport",  "frmPreferences",
};

// The fallback handed to the read is an empty string, and both callers take a blank result to mean
// that no directory is configured.
QString applicationDirSetting() {
    Variant dir;
    common::fReadValue(QStringLiteral("HKCU"), kDefaultsKey, QStringLiteral("ApplicationDir"), QStringLiteral("S"),
                       QString(), dir);
    return dir.toString();
}

}  // namespace

void registerComAddIn(sheet::ComAddIns& addIns) {
    common::installErrorReport(deliverable());
    // Only a factory is registered here; a Menus object comes into being when the factory is run.
    addIns.add(kMenusProgId, kProductCaption, [] { return std::make_shared<Menus>(); });
}

Menus::Menus() { common::installErrorReport(deliverable()); }

Menus::~Menus() {
    // Clears the shared pointer only if it still names this object, so destroying an older
    // instance does not cut off one that connected after it.
    if (shell().menusObject == this) shell().menusObject = nullptr;
}

// Works in two stages. The first, under the reporting trap, takes hold of the application, builds
// the menu and opens the store; if it fails, the second is skipped. The second creates the
// template markers, works out the help paths and records the spreadsheet's window and path in the
// registry.
void Menus::OnConnection(const sheet::ApplicationRef& Application, int ConnectMode, const ObjectRef& AddInInst,
                         VariantArray& custom) {
    ShellState& s = shell();
    const bool prepared = trap(
        {deliverable(), kModule},
        "Private Sub IDTExtensibility2_OnConnection(ByVal Application As Object, ByVal ConnectMode As "
        "AddInDesignerObjects.ext_ConnectMode, ByVal AddInInst As Object, custom() As Variant)",
        [&] {
            CreateReg();
            s.productCaption = kProductCaption;
            if (!Application) raiseError(err::ObjectNotSet);
            xlApp = Application;
            s.excelApp = Application;
            common::setExcelApp(deliverable(), Application);
            xlEvents = Application;
            templatesPath = sheet::getMember(Application, QStringLiteral("TemplatesPath")).toString();
            templateNames = ReadFile();
            addMenu();
            // setMenus finds the buttons through this pointer and raises an error on an empty
            // pointer or button, so the menu is built first, then the pointer is set, then the
            // flags are applied.
            s.menusObject = this;
            setMenus();
            adjustSaveMenuItems();
            cleanupDodgyMSCubs();
            OpenStore();
        });
    if (!prepared) return;

    // From here on a failure of the handler's own statements ends the connection without a report.
    silentTrap([&] {
        // Needs at least two names: six give 5 and pass, while one gives 0 and an empty list gives
        // -1, and both skip the markers.
        if (templateNames.size() - 1 > 0) CreateTemplateFiles();

        Variant installed;
        common::fReadValue(QStringLiteral("HKCU"), kDefaultsKey, QStringLiteral("Installed"), QStringLiteral("S"),
                           QString(), installed);
        const QString helpFolder = joinPath(installed.toString(), QStringLiteral("Help"));
        s.tutorialsFilePath = joinPath(helpFolder, QStringLiteral("Vt Tutorials.chm"));
        s.helpFilePath = joinPath(helpFolder, QStringLiteral("VtHelp.chm"));

        if (Application->Visible()) {
            // The window is looked up by class and title, so the caption is set to a known text
            // first, then read back so that the search uses what the application really reports.
            // It is cleared again once the handle has been stored.
            Application->setCaption(s.productCaption);
            const QString caption = Application->Caption();
            const int32_t window = ui::FindWindowA(QStringLiteral("XLMAIN"), caption);
            common::fWriteValue(QStringLiteral("HKCU"), kDefaultsKey, QStringLiteral("ExcelHnd"), QStringLiteral("D"),
                                window);
            common::fWriteValue(QStringLiteral("HKCU"), kDefaultsKey, QStringLiteral("ExcelPath"), QStringLiteral("S"),
                                Application->Path());
            Application->setCaption(QString());
            Application->setScreenUpdating(true);
        } else {
            // A spreadsheet started without its window: the restarter must not close the window
            // an earlier connection named, which may belong to another instance by now.
            common::fWriteValue(QStringLiteral("HKCU"), kDefaultsKey, QStringLiteral("ExcelHnd"), QStringLiteral("D"), 0);
            common::fWriteValue(QStringLiteral("HKCU"), kDefaultsKey, QStringLiteral("ExcelPath"), QStringLiteral("S"),
                                QString());
        }
    });
}

void Menus::OnDisconnection(int RemoveMode, VariantArray& custom) {
    ShellState& s = shell();
    trap({deliverable(), kModule},
         "Private Sub IDTExtensibility2_OnDisconnection(ByVal RemoveMode As "
         "AddInDesignerObjects.ext_DisconnectMode, custom() As Variant)",
         [&] {
             // Markers, menus and the add-in entry are removed first, while the template names,
             // the buttons and the application reference are still held; the lines below drop
             // them.
             RemoveTemplateFiles();
             removeMenus();
             uninstallAddin();

             dataEntryAutoUpdate = nullptr;
             dataEntryCommit = nullptr;
             dataEntryViewChanges = nullptr;
             templateNames.clear();
             mainMenu = nullptr;
             // The list holds addresses, so the assignment in the loop empties the members
             // themselves and not copies of them.
             for (ButtonVariable* b : {&mnuNewCube, &mnuNewDataEntry, &mnuNewDataLoading, &mnuNewPivotTable,
                                       &mnuNewReport, &mnuNewBook, &mnuOpenCube, &mnuOpenDataEntry,
                                       &mnuOpenDataLoading, &mnuOpenPivotTable, &mnuOpenReport, &mnuOpenBook,
                                       &mnuOrganise, &mnuOptions, &mnuHelpContents, &mnuHelpAbout,
                                       &mnuHelpTutorials, &mnuQuickStart})
                 *b = nullptr;

             ui::FormSet& formSet = ui::forms(deliverable());
             for (const char* name : kFormsUnloadedAtShutdown) {
                 // Each form has its own error guard, so one that fails to unload does not keep
                 // the later ones loaded. A name the form set does not return is passed over.
                 ignoreErrors([&] {
                     if (ui::Form* f = formSet.byName(QString::fromLatin1(name))) f->unload();
                 });
             }

             // The store is optimized only when the spreadsheet is visible and the user did not
             // remove the add-in by hand. With RemoveMode 1, or with a hidden application, this
             // block is skipped.
             if (xlApp->Visible() && RemoveMode != sheet::ext_dm_UserClosed) {
                 auto& squash = formSet.get<frmSquash>();
                 squash.show();
                 // The refreshes and the event pass let the notice paint before the optimization
                 // starts; without them the form could stay blank until that call returns.
                 squash.Label1->refresh();
                 squash.refresh();
                 doEvents();
                 applicationStore store;
                 store.optimizeStore(s.storeFile);
                 squash.unload();
             }

             // The application references go last because the visibility test above still reads
             // xlApp.
             xlSave = nullptr;
             xlSaveAs = nullptr;
             xlEvents = nullptr;
             xlApp = nullptr;
             s.excelApp = nullptr;
             s.menusObject = nullptr;
             common::releaseExcelApp(deliverable());
         });
}

void Menus::cleanupDodgyMSCubs() {
    trap({deliverable(), kModule}, "Private Sub cleanupDodgyMSCubs()", [&] {
        const QString appDir = applicationDirSetting();
        // Without an application directory there is nothing to clean (never the drive's root).
        if (appDir.trimmed().isEmpty()) return;
        for (const QString& name : dirList(joinPath(appDir, QStringLiteral("*.cub")))) {
            // Only names that begin with a brace are deleted: "{1A2B}.cub" goes, "Sales.cub"
            // stays.
            if (!name.startsWith(QLatin1Char('{'))) continue;
            // A file that cannot be deleted, perhaps because it is in use, is left behind and the
            // loop goes on with the next.
            ignoreErrors([&] { deleteFile(joinPath(appDir, name)); });
        }
    });
}

void Menus::OpenStore() {
    trap({deliverable(), kModule}, "Private Sub OpenStore()", [&] {
        const QString appDir = applicationDirSetting();
        // No application directory: no store at the root of the drive either.
        if (appDir.trimmed().isEmpty()) {
            // Clearing the path keeps one from an earlier connection from being used after the
            // setting has gone.
            shell().storeFile.clear();
            return;
        }
        shell().storeFile = joinPath(appDir, QStringLiteral("Vantrel.VTS"));
        applicationStore store;
        // A failure to make the folder is ignored here; if the folder is really unusable, creating
        // the store is the step that meets the problem.
        ignoreErrors([&] { makeFolder(appDir); });
        // An existing store is left as it is; createStore runs only when no file is found at the
        // path.
        if (!common::fileExists(shell().storeFile)) store.createStore(shell().storeFile);
    });
}

ButtonVariable* Menus::menuItem(int index) {
    // The position in this array is the number in the registry value names, so entry 6,
    // mnuOpenCube, takes display6 and access6. Reordering the entries would give buttons each
    // other's settings. A new entry also needs the bound below and the loop in setMenus raised.
    ButtonVariable* items[] = {&mnuNewCube,        &mnuNewDataEntry,    &mnuNewDataLoading, &mnuNewPivotTable,
                               &mnuNewReport,      &mnuNewBook,         &mnuOpenCube,       &mnuOpenDataEntry,
                               &mnuOpenDataLoading, &mnuOpenPivotTable, &mnuOpenReport,     &mnuOpenBook,
                               &mnuOrganise};
    if (index < 0 || index > 12) return nullptr;
    return items[index];
}

}  // namespace vt::vtmain
