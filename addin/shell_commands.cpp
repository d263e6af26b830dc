// The Organize, Options and Help commands of the add-in menu.

#include "addin/frm_about.h"
#include "addin/frm_organize.h"
#include "addin/frm_preferences.h"
#include "addin/help_mod.h"
#include "addin/shell_context.h"
#include "runtime/trap.h"
#include "sheet/application.h"
#include "addin/menus.h"

namespace vt::vtmain {

// Ends without a message of its own when the form reports its tool as unavailable; otherwise the
// dialog is modal and the command returns once it closes.
void Menus::mnuOrganise_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault) {
    trap({deliverable(), "Menus.cls"}, "Private Sub mnuOrganise_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)",
         [&] {
             auto& form = ui::forms(deliverable()).get<frmOrganize>();
             if (!form.toolAvailable()) return;
             form.show(ui::vbModal);
         });
}

// Shown modally like Organize, but without a toolAvailable check before it.
void Menus::mnuOptions_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault) {
    trap({deliverable(), "Menus.cls"}, "Private Sub mnuOptions_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)",
         [&] { ui::forms(deliverable()).get<frmPreferences>().show(ui::vbModal); });
}

// Opens the same tutorials file as mnuHelpTutorials_Click; the two differ in the last argument, 1
// here and 2 there. The path is set at connection, so the command relies on the add-in being
// connected.
void Menus::mnuQuickStart_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault) {
    trap({deliverable(), "Menus.cls"},
         "Private Sub mnuQuickStart_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)",
         [&] { ShowHelp(shell().tutorialsFilePath, QString(), 1); });
}

// Passes the same last argument as mnuQuickStart_Click, but with the main help file.
void Menus::mnuHelpContents_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault) {
    trap({deliverable(), "Menus.cls"},
         "Private Sub mnuHelpContents_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)",
         [&] { ShowHelp(shell().helpFilePath, QString(), 1); });
}

void Menus::mnuHelpTutorials_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault) {
    trap({deliverable(), "Menus.cls"},
         "Private Sub mnuHelpTutorials_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)",
         [&] { ShowHelp(shell().tutorialsFilePath, QString(), 2); });
}

void Menus::mnuHelpAbout_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault) {
    // Shown without vbModal, unlike the Organize and Options dialogs, so this handler does not ask
    // for a modal wait.
    trap({deliverable(), "Menus.cls"},
         "Private Sub mnuHelpAbout_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)",
         [&] { ui::forms(deliverable()).get<frmAbout>().show(); });
}

}  // namespace vt::vtmain
