/*
 * Fills a list view with the names of one type's items and turns its selection into events for the
 * host. The list's ItemClick and DblClick lead to two handlers, and drawFiles calls the first of
 * them itself after refilling the rows. Both handlers go through takeSelectedRow, so selectedFile_
 * already matches the highlighted row when a host receives the event. drawFiles and the handlers
 * run under the library's error trap.
 */
#include "controls/VtStoreLoad/vm_store_load_ctrl.h"

#include "appstore/application_store.h"
#include "controls/VtStoreLoad/file_type.h"
#include "controls/VtStoreLoad/store_load.h"
#include "controls/VtStoreLoad/type_icons.h"
#include "runtime/trap.h"
#include "ui/controls/containers.h"
#include "ui/controls/imagelist.h"
#include "ui/controls/listview.h"
#include "ui/event.h"
#include "ui/windows.h"

namespace vt::storeload {

namespace {
constexpr const char* kModule = "VmStoreLoadCtrl";
}  // namespace

void VmStoreLoadCtrl::build() {
    // A size given by the host is kept; only a control created without one gets these measures.
    if (width() == 0 && height() == 0) move(left(), top(), 4335, 3390);  // the design size
    add(imgIcons);
    imgIcons->setImageSize(16, 16);
    // Pictures are added in type order, which puts type t at position t + 1; drawFiles depends on
    // this.
    for (int type = 0; type < kFileTypeCount; ++type) imgIcons->add(typeIcon(type));

    add(fraApplication, {0, 0, 4335, 3375});
    add(lstStore, {120, 120, 4095, 3135}, fraApplication);
    lstStore->setView(ui::lvwReport);
    lstStore->setLabelEdit(1);  // manual: rows are not renamed in place
    lstStore->setHideSelection(false);
    lstStore->columnHeaders().add(-1, QString(), QStringLiteral("Name"), 3625);
    lstStore->setIcons(imgIcons);
    lstStore->setSmallIcons(imgIcons);

    lstStore->ItemClick = [this](ui::ListItem*) { lstStore_ItemClick(); };
    lstStore->DblClick = [this] { lstStore_DblClick(); };
}

void VmStoreLoadCtrl::drawFiles(int FileType) {
    trap({deliverable(), kModule, this}, "Public Sub drawFiles(FileType As eFileType)", [&] {
        applicationStore store;
        // Clearing comes before the store is read, so a failed read does not leave the previous
        // rows on show.
        lstStore->listItems().clear();
        const int32_t count = store.itemCount(applicationFileName_, FileType);
        for (int32_t index = 1; index <= count; ++index) {
            ui::ListItem* row = lstStore->listItems().add(-1, QString(), store.itemName(applicationFileName_, index, FileType));
            row->setSmallIcon(FileType + 1);
        }
        if (lstStore->listItems().count() > 0) lstStore->setSelectedItem(lstStore->listItems().item(1));
        // Also needed for an empty list: takeSelectedRow then clears selectedFile_ and no event is
        // raised.
        lstStore_ItemClick();
        ui::LockWindowUpdate(0);
    });
}

// A row became the selected one (a click on it, or a key that moved the selection; the list raises
// ItemClick for both), or drawFiles chose its first row.
void VmStoreLoadCtrl::lstStore_ItemClick() {
    trap({deliverable(), kModule, this}, "Private Sub lstStore_Click()", [&] {
        if (!takeSelectedRow()) return;
        ui::DispatchScope scope;
        emit itemClicked(selectedFile_);
    });
}

// Raises itemSelected only; the itemClicked that precedes it comes from the list's own ItemClick.
void VmStoreLoadCtrl::lstStore_DblClick() {
    trap({deliverable(), kModule, this}, "Private Sub lstStore_DblClick()", [&] {
        if (!takeSelectedRow()) return;
        ui::DispatchScope scope;
        emit itemSelected(selectedFile_);
    });
}

bool VmStoreLoadCtrl::takeSelectedRow() {
    ui::ListItem* row = lstStore->selectedItem();
    selectedFile_ = row ? row->text() : QString();
    return row != nullptr;
}

}  // namespace vt::storeload
