// The Open commands of the add-in menu: each lets the user pick an item of the application store in
// the open dialog, then opens the cube in the cube wizard, the profile in the data load wizard, the
// briefing book in the briefing book wizard, or the workbook a pointer item names.

#include "addin/command_support.h"
#include "addin/frm_briefing_book.h"
#include "addin/frm_data_loading_profile.h"
#include "addin/frm_open.h"
#include "addin/frm_velmora_model.h"
#include "addin/store_pointer.h"
#include "appstore/application_store.h"
#include "common/global.h"
#include "model/cube.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "sheet/application.h"
#include "sheet/workbook.h"
#include "addin/menus.h"
#include "ui/msgbox.h"

#include <optional>

namespace vt::vtmain {

namespace {

// Runs the open dialog modally on one item type; nullptr (after telling the user) when the store
// item list is not installed. The dialog stays loaded; the caller unloads it.
frmOpen* runOpenDialog(int32_t type) {
    auto& dialog = ui::forms(deliverable()).get<frmOpen>();
    if (!dialog.toolAvailable()) return nullptr;
    dialog.unload();
    dialog.fType = type;
    dialog.show(ui::vbModal);
    return &dialog;
}

// The pointer item the user picked in the open dialog: the path it names and the item's name.
struct PickedPointer {
    QString path;
    QString item;
};

// Runs the open dialog on a pointer type, then (with the hourglass on) reads the chosen pointer;
// nothing when the user chose nothing or the store item list is not installed.
std::optional<PickedPointer> pickPointer(int32_t type, Hourglass& hourglass) {
    frmOpen* dialog = runOpenDialog(type);
    if (!dialog) return std::nullopt;
    const QString selected = dialog->selectedFile;
    const QString item = dialog->selectedStoreFile;
    dialog->unload();
    hourglass.wait();
    if (selected.isEmpty()) return std::nullopt;
    return PickedPointer{readStorePointer(selected), item};
}

// A briefing book file counts as present when a listing finds it as a normal file.
bool normalFileExists(const QString& path) { return common::fileExists(path) && !dirList(path, dirNormal).isEmpty(); }

void reportUnopenable(const QString& path) {
    ui::MsgBox(QStringLiteral("The file '") + path + QStringLiteral("' could not be opened."),
               ui::vbExclamation + ui::vbSystemModal + ui::vbMsgBoxSetForeground, QStringLiteral("Error"));
}

}  // namespace

void Menus::mnuOpenCube_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault) {
    trap({deliverable(), "Menus.cls"}, "Private Sub mnuOpenCube_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)",
         [&] {
             auto& cubeForm = ui::forms(deliverable()).get<frmVelmoraModel>();
             if (!cubeForm.toolAvailable()) return;
             frmOpen* dialog = runOpenDialog(FTYPE_MODELS);
             if (!dialog) return;
             const QString selected = dialog->selectedFile;
             dialog->unload();
             Hourglass hourglass;
             hourglass.wait();
             if (selected.isEmpty()) return;
             const common::TempFile temp(selected);
             auto cube = std::make_shared<Cube>();
             // A load that fails is reported by the trap; screen updating comes back first, and
             // the temporary file goes either way.
             try {
                 cube->load(selected, true);
             } catch (...) {
                 xlApp->setScreenUpdating(true);
                 throw;
             }
             xlApp->setScreenUpdating(true);
             if (cube->name().isEmpty()) return;  // a stored cube without a name is not opened
             cube->setApplicationPath(shell().storeFile);
             if (!cubeNameUsable(cube->name())) return;
             if (checkIfCubeIsOpen(shell().storeFile, cube->name())) return;
             cubeForm.theDLL = this;
             // Touching the control loads the form, whose load starts the wizard first.
             cubeForm.setToolProperty("openExisting", true);
             if (cube->usedInEditor()) {
                 cubeForm.setToolProperty("cubeModel", Variant(cube));
                 cubeForm.setToolProperty("storePath", shell().storeFile);
                 cubeForm.setToolProperty("excelApplication", Variant(xlApp));
                 cubeForm.setToolProperty("editorMode", true);
                 cubeForm.setToolProperty("startStep", Variant(int16_t(9)));
             } else {
                 cubeForm.setToolProperty("excelApplication", Variant(xlApp));
                 cubeForm.setToolProperty("cubeModel", Variant(cube));
                 cubeForm.setToolProperty("storePath", shell().storeFile);
                 cubeForm.setToolProperty("editorMode", true);
                 cubeForm.setToolProperty("startStep", Variant(int16_t(2)));
             }
             cubeForm.show();
         });
}

void Menus::mnuOpenDataEntry_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault) {
    trap({deliverable(), "Menus.cls"},
         "Private Sub mnuOpenDataEntry_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)", [&] {
             Hourglass hourglass;
             const std::optional<PickedPointer> picked = pickPointer(FTYPE_DATA_ENTRY, hourglass);
             if (!picked) return;
             const QString& path = picked->path;
             if (!common::fileExists(path)) {
                 // The workbook was moved or deleted: the same question as for a pivot table.
                 hourglass.normal();
                 if (askDeleteMissingItem(path)) applicationStore().deleteItem(shell().storeFile, picked->item, FTYPE_DATA_ENTRY);
                 return;
             }
             if (ignoreErrors([&] { xlApp->Workbooks()->Open(path); })) {
                 hourglass.normal();
                 reportUnopenable(path);
             }
         });
}

void Menus::mnuOpenDataLoading_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault) {
    trap({deliverable(), "Menus.cls"},
         "Private Sub mnuOpenDataLoading_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)", [&] {
             auto& form = ui::forms(deliverable()).get<frmDataLoadingProfile>();
             if (!form.toolAvailable()) return;
             frmOpen* dialog = runOpenDialog(FTYPE_DATA_LOADING);
             if (!dialog) return;
             const QString selected = dialog->selectedFile;
             if (!selected.isEmpty()) {
                 // The wizard reads the profile from the store itself.
                 deleteFile(selected);
                 Hourglass hourglass;
                 hourglass.wait();
                 form.show();
                 form.theDLL = this;
                 if (ui::Control* wizard = form.VmDataImportCtrl1()) {
                     ui::lateLet(wizard, QStringLiteral("SelectedApp"), shell().storeFile);
                     ui::lateLet(wizard, QStringLiteral("XLApp"), Variant(shell().excelApp));
                     ui::lateCall(wizard, QStringLiteral("LoadProfile"), {dialog->listSelection()});
                 }
                 hourglass.normal();
             }
             dialog->unload();
         });
}

void Menus::mnuOpenPivotTable_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault) {
    trap({deliverable(), "Menus.cls"},
         "Private Sub mnuOpenPivotTable_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)", [&] {
             Hourglass hourglass;
             const std::optional<PickedPointer> picked = pickPointer(FTYPE_PIVOT_TABLES, hourglass);
             if (!picked) return;
             if (common::fileExists(picked->path)) {
                 xlApp->Workbooks()->Open(picked->path);
             } else if (askDeleteMissingItem(picked->path)) {
                 applicationStore().deleteItem(shell().storeFile, picked->item, FTYPE_PIVOT_TABLES);
             }
         });
}

void Menus::mnuOpenBook_Click(const sheet::ControlRef& Ctrl, bool& CancelDefault) {
    trap({deliverable(), "Menus.cls"}, "Private Sub mnuOpenBook_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)",
         [&] {
             auto& form = ui::forms(deliverable()).get<frmBriefingBook>();
             if (!form.toolAvailable()) return;
             Hourglass hourglass;
             const std::optional<PickedPointer> picked = pickPointer(FTYPE_BRIEFING_BOOKS, hourglass);
             if (!picked) return;
             if (normalFileExists(picked->path)) {
                 // Touching the control loads the form, whose load hands the wizard the store path.
                 form.loadBB(picked->path);
                 form.show();
             } else if (askDeleteMissingItem(picked->path)) {
                 applicationStore().deleteItem(shell().storeFile, picked->item, FTYPE_BRIEFING_BOOKS);
             }
         });
}

}  // namespace vt::vtmain
