#pragma once
// The add-in library VtMain: its deliverable context and the state every module and form of the
// library shares.
//
// ----- Developer guide ---------------------------------------------------------------------------
// deliverable() is VtMain's context (runtime/deliverable.h): its traps, `errorShown`, its form set
// (ui::forms(deliverable()) holds every form of the add-in, one instance per form, found by name
// at shutdown) and its singletons. Every procedure of the library runs under a trap of it:
//
//     trap({deliverable(), "Menus.cls"}, "Private Sub addMenu()", [&] { ... });
//     trap({deliverable(), "frmOpen.frm", this}, "Private Sub butOpen_Click()", [&] { ... });
//
// shell() is the global state of the add-in, set when the spreadsheet connects the add-in
// (Menus::OnConnection, menus.h) and read by the commands, forms and event handlers:
//
//     applicationStore().itemCount(shell().storeFile, FTYPE_CUBES);
//     shell().excelApp->Workbooks()->Open(path);
//
// While the add-in itself works on workbooks and sheets, hold an IgnoreEvents guard: the add-in's
// own event handlers then pass over the events this causes, and the flag is cleared again on every
// way out of the scope, error path included.
// ------------------------------------------------------------------------------------------------

#include "runtime/deliverable.h"
#include "sheet/fwd.h"

#include <QString>

namespace vt::vtmain {

class Menus;

// VtMain's context (defined by the build: vt_deliverable_context in addin/CMakeLists.txt).
vt::DeliverableContext& deliverable();

// The product's name, shown as the add-in's caption and the report add-in's title.
inline const QString kProductCaption = QStringLiteral("Vantrel Tessivo");

// The global state of the add-in library.
struct ShellState {
    // The spreadsheet application that connected the add-in (the same object as Menus::xlApp);
    // cleared at disconnection.
    sheet::ApplicationRef excelApp;
    // The application store file: the application directory followed by "Vantrel.VTS". Set at
    // connection; kept after disconnection. Empty while no application directory is known.
    QString storeFile;
    // The add-in object, set at connection once the menu is built; cleared at disconnection.
    Menus* menusObject = nullptr;
    // "Vantrel Tessivo", set at connection.
    QString productCaption;
    // The help folder's "VtHelp.chm" and "Vt Tutorials.chm", set at connection.
    QString helpFilePath;
    QString tutorialsFilePath;
    // True while the add-in itself works on workbooks and sheets (see IgnoreEvents).
    bool ignoreEvents = false;
};

// The add-in's global state (one per deliverable context; fresh in every test).
ShellState& shell();

// Sets ignoreEvents for the length of a scope and clears it on every way out.
class IgnoreEvents {
public:
    IgnoreEvents() { shell().ignoreEvents = true; }
    ~IgnoreEvents() { shell().ignoreEvents = false; }
    IgnoreEvents(const IgnoreEvents&) = delete;
    IgnoreEvents& operator=(const IgnoreEvents&) = delete;
};

// True when the text names an existing folder (a file or nothing gives False).
bool DirExists(const QString& aDir);

}  // namespace vt::vtmain
