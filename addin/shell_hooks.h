#pragma once
// What the add-in's start-up, menu and event handling call in the other parts of the add-in: the
// wizard host forms and the report add-in's loading (the menu access settings are menu_access.h). Each is defined in
// the file of the part it belongs to; the Menus members of the commands (mnu..._Click,
// writeToStore) are declared in menus.h and defined there too.
//
// pending_hooks.cpp holds a do-nothing definition of each hook whose part is not built yet; the
// part's file that defines one removes it from there.

#include <QString>

namespace vt::ui {
class Form;
}

namespace vt::vtmain {

class Menus;

// The wizard host form of that name ("frmVelmoraModel", "frmDataEntrySheet",
// "frmDataLoadingProfile", "frmPivotReport", "frmBriefingBook"), its default instance created when
// needed and not loaded, with its `theDLL` set to menus; nullptr for a name that has no such form.
ui::Form* hostFormWithTheDLL(const QString& formName, Menus& menus);

// The part of the report add-in recovery that the report commands and the workbook-open handler
// share: frmLoadAddin shown and painted, the old report add-in entries ("XLQUILLFOLD.XLA",
// "XLQUILLFOLD3.XLA") switched off, Menus::addAddin and `Installed` set on the entry titled with
// the product caption. True when the report add-in is loaded (frmLoadAddin still shown). False
// after a failure of adding or installing it, once the not-installed message was shown and
// frmLoadAddin unloaded. A failure before that (switching the old entries off) is raised to the
// caller.
bool loadReportAddIn(Menus& menus);

}  // namespace vt::vtmain
