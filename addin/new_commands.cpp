// The New commands of the add-in menu: each shows the host form of its wizard, modeless, and marks
// the application changed. The host form's own load and activation start the wizard.

#include "addin/command_support.h"
#include "addin/frm_briefing_book.h"
#include "addin/frm_data_entry_sheet.h"
#include "addin/frm_data_loading_profile.h"
#include "addin/frm_pivot_report.h"
#include "addin/frm_velmora_model.h"
#include "addin/shell_hooks.h"
#include "runtime/trap.h"
#include "sheet/application.h"
#include "addin/menus.h"

#include <functional>

namespace vt::vtmain {

namespace {

// The New sequence on a host form; prepare runs after the hourglass and before the show.
void newSequence(Menus& menus, WizardHostForm& form, const std::function<void()>& prepare = {}) {
    if (!form.toolAvailable()) return;
    form.theDLL = &menus;
    Hourglass hourglass;
    hourglass.wait();
    if (prepare) {
        const bool closing = form.isUnloadPending();
        prepare();
        // A wizard that ended while it was prepared (the user declined to start it) is not shown.
        if (!closing && !form.isLoaded()) return;
    }
    form.show();
    hourglass.normal();
    menus.changesMade = true;
}

}  // namespace

void Menus::mnuNewCube_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault) {
    trap({deliverable(), "Menus.cls"}, "Private Sub mnuNewCube_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)",
         [&] {
             auto& form = ui::forms(deliverable()).get<frmVelmoraModel>();
             // Touching the control loads the form, whose load starts the wizard first.
             newSequence(*this, form, [&] { form.setToolProperty("openExisting", false); });
         });
}

void Menus::mnuNewDataEntry_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault) {
    trap({deliverable(), "Menus.cls"},
         "Private Sub mnuNewDataEntry_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)",
         [&] { newSequence(*this, ui::forms(deliverable()).get<frmDataEntrySheet>()); });
}

void Menus::mnuNewDataLoading_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault) {
    trap({deliverable(), "Menus.cls"},
         "Private Sub mnuNewDataLoading_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)",
         [&] { newSequence(*this, ui::forms(deliverable()).get<frmDataLoadingProfile>()); });
}

void Menus::mnuNewPivotTable_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault) {
    trap({deliverable(), "Menus.cls"},
         "Private Sub mnuNewPivotTable_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)",
         [&] { newSequence(*this, ui::forms(deliverable()).get<frmPivotReport>()); });
}

void Menus::mnuNewBook_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault) {
    trap({deliverable(), "Menus.cls"}, "Private Sub mnuNewBook_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)",
         [&] { newSequence(*this, ui::forms(deliverable()).get<frmBriefingBook>()); });
}

ui::Form* hostFormWithTheDLL(const QString& formName, Menus& menus) {
    ui::FormSet& set = ui::forms(deliverable());
    WizardHostForm* form = nullptr;
    if (formName == QStringLiteral("frmVelmoraModel"))
        form = &set.get<frmVelmoraModel>();
    else if (formName == QStringLiteral("frmDataEntrySheet"))
        form = &set.get<frmDataEntrySheet>();
    else if (formName == QStringLiteral("frmDataLoadingProfile"))
        form = &set.get<frmDataLoadingProfile>();
    else if (formName == QStringLiteral("frmPivotReport"))
        form = &set.get<frmPivotReport>();
    else if (formName == QStringLiteral("frmBriefingBook"))
        form = &set.get<frmBriefingBook>();
    if (form) form->theDLL = &menus;
    return form;
}

}  // namespace vt::vtmain
