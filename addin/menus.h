#pragma once
// Menus: the add-in class the spreadsheet creates and connects ("VmMain.Menus"). Its connection
// prepares the user's settings, keeps the spreadsheet application, builds the add-in menu, hooks
// the spreadsheet's Save and Save As, makes sure the application store exists, puts the workbook
// template markers in place and tells the restarter which window to close after a fatal error;
// its disconnection undoes this and lets the store component optimize the store file.
//
// ----- Developer guide ---------------------------------------------------------------------------
// The menu buttons are ButtonVariables: each one's Click runs the handler named after it
// (mnuNewCube -> mnuNewCube_Click). The handlers of the New, Open, Report, Organize, Options and
// Help commands, writeToStore and the hooks of shell_hooks.h are defined in the files of those
// commands; the connection, the menu, the save hooks, the template markers and the spreadsheet's
// events are defined here and in menu_*.cpp / app_events.cpp.
//
// Start-up and shutdown in a test, against a real spreadsheet application:
//
//     auto app = sheet::Application::create();
//     auto menus = std::make_shared<Menus>();
//     VariantArray custom;
//     menus->OnConnection(app, sheet::ext_cm_Startup, nullptr, custom);
//     app->CommandBars()->Item(1)->Controls()->Item("Vantrel")  // the add-in menu
//     menus->OnDisconnection(sheet::ext_dm_HostShutdown, custom);
//
// Every procedure runs under VtMain's error trap (shell_context.h); members that the original
// kept private are public here so that the command files and the tests reach them.
// ------------------------------------------------------------------------------------------------

#include "addin/button_variable.h"
#include "runtime/variant.h"
#include "sheet/application.h"
#include "sheet/comaddin.h"
#include "sheet/events.h"
#include "sheet/fwd.h"

#include <QString>
#include <QStringList>

namespace vt::sheet {
class ComAddIns;
}

namespace vt::vtmain {

// The add-in's programmatic identifier and its description in the spreadsheet's COM add-ins list.
inline const QString kMenusProgId = QStringLiteral("VmMain.Menus");

// Makes the add-in known to a host (the host program calls it; see host/CMakeLists.txt).
void registerComAddIn(sheet::ComAddIns& addIns);

class Menus : public sheet::ComAddIn, public sheet::ApplicationEvents {
public:
    Menus();
    ~Menus() override;
    Menus(const Menus&) = delete;
    Menus& operator=(const Menus&) = delete;

    // ---- the connection interface
    void OnConnection(const sheet::ApplicationRef& Application, int ConnectMode, const ObjectRef& AddInInst,
                      VariantArray& custom) override;
    // RemoveMode 1: the user removed the add-in by hand; 0: the spreadsheet is shutting down.
    void OnDisconnection(int RemoveMode, VariantArray& custom) override;
    void OnAddInsUpdate(VariantArray& custom) override {}
    void OnStartupComplete(VariantArray& custom) override {}
    void OnBeginShutdown(VariantArray& custom) override {}

    // ---- public members, in the order of the class's interface
    sheet::ApplicationRef xlApp;  // the spreadsheet that connected the add-in
    bool changesMade = false;     // set by a host form when its wizard changed the application
    Variant oldApp;               // declared; nothing sets or reads it
    sheet::ControlRef mainMenu;   // the add-in popup on the worksheet menu bar
    sheet::WithEvents<sheet::Application> xlEvents{this};  // the spreadsheet's application events
    ObjectRef xlMenuTest;         // declared; nothing sets or reads it
    // The buttons of the data entry command bar (data entry sheet support).
    ButtonVariable dataEntryCommit, dataEntryViewChanges, dataEntryAutoUpdate, dataEntryAutoFit,
        dataEntryConfiguration, dataEntryAllowParentChanges;
    // The spreadsheet's own File > Save and File > Save As... buttons.
    ButtonVariable xlSave{[this](const sheet::ControlRef& c, bool& cd) { xlSave_Click(c, cd); }};
    ButtonVariable xlSaveAs{[this](const sheet::ControlRef& c, bool& cd) { xlSaveAs_Click(c, cd); }};
    // The add-in menu's buttons.
    ButtonVariable mnuNewCube{[this](const sheet::ControlRef& c, bool& cd) { mnuNewCube_Click(c, cd); }};
    ButtonVariable mnuNewDataEntry{[this](const sheet::ControlRef& c, bool& cd) { mnuNewDataEntry_Click(c, cd); }};
    ButtonVariable mnuNewDataLoading{[this](const sheet::ControlRef& c, bool& cd) { mnuNewDataLoading_Click(c, cd); }};
    ButtonVariable mnuNewPivotTable{[this](const sheet::ControlRef& c, bool& cd) { mnuNewPivotTable_Click(c, cd); }};
    ButtonVariable mnuNewReport{[this](const sheet::ControlRef& c, bool& cd) { mnuNewReport_Click(c, cd); }};
    ButtonVariable mnuNewBook{[this](const sheet::ControlRef& c, bool& cd) { mnuNewBook_Click(c, cd); }};
    ButtonVariable mnuOpenCube{[this](const sheet::ControlRef& c, bool& cd) { mnuOpenCube_Click(c, cd); }};
    ButtonVariable mnuOpenDataEntry{[this](const sheet::ControlRef& c, bool& cd) { mnuOpenDataEntry_Click(c, cd); }};
    ButtonVariable mnuOpenDataLoading{[this](const sheet::ControlRef& c, bool& cd) { mnuOpenDataLoading_Click(c, cd); }};
    ButtonVariable mnuOpenPivotTable{[this](const sheet::ControlRef& c, bool& cd) { mnuOpenPivotTable_Click(c, cd); }};
    ButtonVariable mnuOpenReport{[this](const sheet::ControlRef& c, bool& cd) { mnuOpenReport_Click(c, cd); }};
    ButtonVariable mnuOpenBook{[this](const sheet::ControlRef& c, bool& cd) { mnuOpenBook_Click(c, cd); }};
    ButtonVariable mnuOrganise{[this](const sheet::ControlRef& c, bool& cd) { mnuOrganise_Click(c, cd); }};
    ButtonVariable mnuOptions{[this](const sheet::ControlRef& c, bool& cd) { mnuOptions_Click(c, cd); }};
    ButtonVariable mnuHelpContents{[this](const sheet::ControlRef& c, bool& cd) { mnuHelpContents_Click(c, cd); }};
    ButtonVariable mnuHelpAbout{[this](const sheet::ControlRef& c, bool& cd) { mnuHelpAbout_Click(c, cd); }};
    ButtonVariable mnuHelpTutorials{[this](const sheet::ControlRef& c, bool& cd) { mnuHelpTutorials_Click(c, cd); }};
    ButtonVariable mnuQuickStart{[this](const sheet::ControlRef& c, bool& cd) { mnuQuickStart_Click(c, cd); }};

    // The data entry menu (data entry sheet support, data_entry.h). removeDataEntryMenu answers
    // False when the user chose to go back to a data entry sheet with uncommitted changes, which
    // the workbook close then does not go ahead with.
    void createDataEntryMenu();
    bool removeDataEntryMenu();

    // The thirteen administrable buttons by their menu item index (0 to 12: the six New items, the
    // six Open items, Organize); nullptr for another index.
    ButtonVariable* menuItem(int index);

    // ---- the commands (defined in the command files)
    void mnuNewCube_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault);
    void mnuNewDataEntry_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault);
    void mnuNewDataLoading_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault);
    void mnuNewPivotTable_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault);
    // Also run by the workbook-open handler for the formatted report marker (no button, False).
    void mnuNewReport_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault);
    void mnuNewBook_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault);
    void mnuOpenCube_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault);
    void mnuOpenDataEntry_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault);
    void mnuOpenDataLoading_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault);
    void mnuOpenPivotTable_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault);
    void mnuOpenReport_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault);
    void mnuOpenBook_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault);
    void mnuOrganise_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault);
    void mnuOptions_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault);
    void mnuHelpContents_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault);
    void mnuHelpAbout_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault);
    void mnuHelpTutorials_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault);
    void mnuQuickStart_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault);
    // Files a saved workbook of the system into the application store as a pointer (called by
    // the Save and Save As hooks after the spreadsheet saved it).
    void writeToStore(const sheet::WorkbookRef& aWorkbook);

    // ---- start-up and shutdown
    void cleanupDodgyMSCubs();
    void OpenStore();
    // ---- template markers
    QString templatesPath;     // the spreadsheet's templates folder, ending with a separator
    QStringList templateNames;  // the six marker names, index 0 to 5
    QStringList ReadFile();
    void CreateTemplateFiles();
    void RemoveTemplateFiles();
    // The folder of the markers: templatesPath followed by "Vantrel".
    QString templateFolder() const;
    // ---- the add-in menu
    void addMenu();
    void removeMenus();
    void changeQuerymenu(bool visible);
    // ---- the save hooks and the report add-in's entries
    void adjustSaveMenuItems();
    void xlSave_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault);
    void xlSaveAs_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault);
    void uninstallAddin();
    bool addAddin();
    // ---- the spreadsheet's events
    void xlEvents_SheetActivate(const sheet::SheetRef& Sh);
    void xlEvents_SheetDeactivate(const sheet::SheetRef& Sh);
    void xlEvents_SheetChange(const sheet::SheetRef& Sh, const sheet::RangeRef& Target);
    void xlEvents_SheetBeforeDoubleClick(const sheet::SheetRef& Sh, const sheet::RangeRef& Target, bool& Cancel);
    void xlEvents_WorkbookActivate(const sheet::WorkbookRef& Wb);
    void xlEvents_WorkbookDeactivate(const sheet::WorkbookRef& Wb);
    void xlEvents_WorkbookBeforeClose(const sheet::WorkbookRef& Wb, bool& Cancel);
    void xlEvents_WorkbookBeforeSave(const sheet::WorkbookRef& Wb, bool SaveAsUI, bool& Cancel);
    void xlEvents_WorkbookOpen(const sheet::WorkbookRef& Wb);
    bool IsOurTemplate(const QString& aName);
    bool dataEntrySheetInThisBook(const sheet::WorkbookRef& aBook);

    // ApplicationEvents: the spreadsheet's events, passed to the handlers above.
    void SheetActivate(const sheet::SheetRef& Sh) override { xlEvents_SheetActivate(Sh); }
    void SheetDeactivate(const sheet::SheetRef& Sh) override { xlEvents_SheetDeactivate(Sh); }
    void SheetChange(const sheet::SheetRef& Sh, const sheet::RangeRef& Target) override {
        xlEvents_SheetChange(Sh, Target);
    }
    void SheetBeforeDoubleClick(const sheet::SheetRef& Sh, const sheet::RangeRef& Target, bool& Cancel) override {
        xlEvents_SheetBeforeDoubleClick(Sh, Target, Cancel);
    }
    void WorkbookActivate(const sheet::WorkbookRef& Wb) override { xlEvents_WorkbookActivate(Wb); }
    void WorkbookDeactivate(const sheet::WorkbookRef& Wb) override { xlEvents_WorkbookDeactivate(Wb); }
    void WorkbookOpen(const sheet::WorkbookRef& Wb) override { xlEvents_WorkbookOpen(Wb); }
    void WorkbookBeforeClose(const sheet::WorkbookRef& Wb, bool& Cancel) override {
        xlEvents_WorkbookBeforeClose(Wb, Cancel);
    }
    void WorkbookBeforeSave(const sheet::WorkbookRef& Wb, bool SaveAsUI, bool& Cancel) override {
        xlEvents_WorkbookBeforeSave(Wb, SaveAsUI, Cancel);
    }

    // ---- the data entry menu (data_entry_menu.cpp)
    void makeDEMenu();
    void closeDataEntry();
    void dataEntryCommit_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault);
    void dataEntryViewChanges_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault);
    void dataEntryAutoUpdate_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault);
    void dataEntryAutoFit_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault);
    void dataEntryAllowParentChanges_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault);

private:
    void dataEntryDecision(const sheet::SheetRef& sheet);
    bool connectAndDraw();
    void restoreDataEntrySettings();
    void workbookOpenRecovery(bool& endHandler);
};

}  // namespace vt::vtmain
