// The Formatted Report commands: they hand over to the outside report add-in, loading it first when
// the user chose to load it on demand, and the loading of the report add-in that the workbook-open
// handler shares.

#include "addin/command_support.h"
#include "addin/frm_load_addin.h"
#include "addin/frm_open.h"
#include "addin/registry_keys.h"
#include "addin/shell_hooks.h"
#include "addin/store_pointer.h"
#include "appstore/application_store.h"
#include "common/global.h"
#include "common/registry.h"
#include "runtime/clock.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "sheet/addins.h"
#include "sheet/application.h"
#include "sheet/workbook.h"
#include "addin/menus.h"
#include "ui/msgbox.h"

namespace vt::vtmain {

namespace {

// An empty or non-numeric value counts as off, as does 0; any other number turns loading on demand
// on.
bool reportOnDemand() {
    Variant v;
    common::fReadValue(QStringLiteral("HKCU"), kPreferencesKey, QStringLiteral("ReportOnDemand"), QStringLiteral("D"), false, v);
    return !v.isEmpty() && v.isNumeric() && v.toDouble() != 0;
}

// Asks for the form with has first, so that get is not reached when the wait window is not in the
// form set.
void unloadWaitWindow() {
    ui::FormSet& set = ui::forms(deliverable());
    if (set.has<frmLoadAddin>()) set.get<frmLoadAddin>().unload();
}

// The not-installed message; the wait window goes.
void reportAddInMissing() {
    common::mouseNormal(deliverable());
    ui::MsgBox(QStringLiteral("The Vantrel Tessivo Quillfold module is not installed"),
               ui::vbExclamation + ui::vbSystemModal + ui::vbMsgBoxSetForeground, QStringLiteral("Error"));
    unloadWaitWindow();
}

// The recovery after a failed macro call of a report command: True when the report add-in is now
// loaded (the wait window still shown); False once the user was told it is not installed.
bool recoverReportAddIn(Menus& menus) {
    // Without the on-demand preference no loading is tried: the user gets the message and the
    // command ends.
    if (!reportOnDemand()) {
        reportAddInMissing();
        return false;
    }
    return loadReportAddIn(menus);
}

}  // namespace

bool loadReportAddIn(Menus& menus) {
    auto& wait = ui::forms(deliverable()).get<frmLoadAddin>();
    wait.show();
    // The label and the window are painted and pending events handled now, because the loading
    // below keeps this thread busy.
    wait.lblInfo->refresh();
    wait.refresh();
    doEvents();
    auto addIns = menus.xlApp->AddIns();
    const int count = addIns->Count();
    for (int i = 1; i <= count; ++i) {
        sheet::AddInRef entry = addIns->Item(i);
        // Upper-casing makes the comparison ignore case, but the whole name has to match, so the
        // current VtQuillfold.xla is left alone.
        const QString name = entry->Name().toUpper();
        if (name == QStringLiteral("XLQUILLFOLD.XLA") || name == QStringLiteral("XLQUILLFOLD3.XLA")) entry->setInstalled(false);
    }
    // The Boolean from addAddin is not looked at. What decides is whether an error is raised up to
    // the point where the entry titled with the product caption is installed.
    if (ignoreErrors([&] {
            menus.addAddin();
            menus.xlApp->AddIns()->Item(shell().productCaption)->setInstalled(true);
        })) {
        reportAddInMissing();
        return false;
    }
    return true;
}

// Tries the report macros first and loads the report add-in only when they fail, so an add-in that
// is already loaded costs no wait window.
void Menus::mnuNewReport_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault) {
    trap({deliverable(), "Menus.cls"},
         "Private Sub mnuNewReport_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)", [&] {
             Hourglass hourglass;
             hourglass.wait();
             if (!xlApp->ActiveWorkbook()) xlApp->Workbooks()->Add();
             // Both macros share one guard: if Vtconnect fails after setSelectedApp worked, the
             // recovery still runs and both are called again.
             const bool ran = !ignoreErrors([&] {
                 xlApp->Run(QStringLiteral("setSelectedApp"), {shell().storeFile});
                 hourglass.normal();
                 xlApp->Run(QStringLiteral("Vtconnect"));
             });
             if (ran) return;
             if (!recoverReportAddIn(*this)) return;
             // A successful recovery leaves the wait window showing, so the caller has to unload
             // it.
             unloadWaitWindow();
             hourglass.normal();
             // This second attempt is not guarded; an error here goes to the trap.
             xlApp->Run(QStringLiteral("setSelectedApp"), {shell().storeFile});
             xlApp->Run(QStringLiteral("Vtconnect"));
         });
}

void Menus::mnuOpenReport_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault) {
    trap({deliverable(), "Menus.cls"},
         "Private Sub mnuOpenReport_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)", [&] {
             auto& dialog = ui::forms(deliverable()).get<frmOpen>();
             if (!dialog.toolAvailable()) return;
             dialog.unload();
             dialog.fType = FTYPE_REPORTS;
             dialog.show(ui::vbModal);
             // The picked file and the item name are copied out before the dialog is unloaded; the
             // rest of the command works from these copies.
             const QString selected = dialog.selectedFile;
             const QString item = dialog.selectedStoreFile;
             dialog.unload();
             Hourglass hourglass;
             hourglass.wait();
             if (selected.isEmpty()) return;
             hourglass.wait();
             // This call also tests whether the report add-in answers, before the pointer is read
             // or a workbook opened.
             if (ignoreErrors([&] { xlApp->Run(QStringLiteral("setSelectedApp"), {shell().storeFile}); })) {
                 if (!recoverReportAddIn(*this)) {
                     // The command ends before readStorePointer gets the picked file, so the file
                     // is deleted here. A failed delete is ignored, as the user has already had a
                     // message.
                     ignoreErrors([&] { deleteFile(selected); });
                     return;
                 }
                 xlApp->setStatusBar(QString());
                 hourglass.normal();
                 unloadWaitWindow();
                 xlApp->Run(QStringLiteral("setSelectedApp"), {shell().storeFile});
             }
             hourglass.normal();
             // The picked file is just a pointer; the report workbook is at the path read from it.
             const QString path = readStorePointer(selected);
             if (!common::fileExists(path)) {
                 // The report workbook was moved or deleted: ask whether to drop its item.
                 if (askDeleteMissingItem(path)) applicationStore().deleteItem(shell().storeFile, item, FTYPE_REPORTS);
                 return;
             }
             if (ignoreErrors([&] { xlApp->Workbooks()->Open(path); })) {
                 ui::MsgBox(QStringLiteral("The file '") + path + QStringLiteral("' could not be opened."),
                            ui::vbExclamation + ui::vbSystemModal + ui::vbMsgBoxSetForeground, QStringLiteral("Error"));
                 return;
             }
             // Runs last because the report workbook must be open by then; each failure above
             // returns before this point.
             xlApp->Run(QStringLiteral("SheetChange"));
         });
}

}  // namespace vt::vtmain
