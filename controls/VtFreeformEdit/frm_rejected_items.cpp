/*
 * Copies the shared list of rejected import items into a list view with four columns and shows it
 * modally. ShowForm fills the rows before the form appears, so they show the shared list as it
 * stands at that moment. The caller must set rejectsCount first, because it limits how many rows
 * are made. Layout on resize is left to an optional sizer control.
 */
#include "controls/VtFreeformEdit/frm_rejected_items.h"

#include "common/list_columns.h"
#include "controls/VtFreeformEdit/freeform_private.h"
#include "controls/VtFreeformEdit/frm_zoom.h"
#include "ui/latebound.h"

namespace vt::freeform {
namespace {

const char* const kModule = "frmRejectedItems";

}  // namespace

void frmRejectedItems::build() {
    setCaption(QStringLiteral("Import Rejected Items"));
    setBorderStyle(ui::vbSizable);
    resizeClient(8400, 4800);
    ui::Label* info = add(lblInfo, {120, 120, 8160, 600});
    info->setCaption(QStringLiteral("The listed items were rejected by the import process due to name duplication. The "
                                    "comment column indicates if the item name was automatically replaced by the process "
                                    "or ignored."));
    info->setWordWrap(true);
    info->setTag(QStringLiteral("LT"));
    ui::ListView* list = add(lstItems, {120, 840, 8160, 3360});
    list->setView(3);
    for (const char* c : {"Item Name", "Item Type", "Comment", "Location"})
        list->columnHeaders().add(-1, QString(), QLatin1String(c));
    list->setTag(QStringLiteral("LTRB"));
    add(butClose, {7065, 4320, 1215, 375})->setCaption(QStringLiteral("Close"));
    butClose->setTag(QStringLiteral("RB"));
    // Hiding ends the modal show, and ShowForm returns to the import.
    butClose->Click = [this] { hide(); };
    // Null when the sizer's library is not installed; both handlers below test for that and leave
    // the layout fixed.
    VmSizerCtrl1 = createOptional(*this, QStringLiteral("VmSizer.VmSizerCtrl"), QStringLiteral("VmSizerCtrl1"),
                                  {120, 4320, 450, 450});
}

void frmRejectedItems::ShowForm() {
    trap({deliverable(), kModule, this}, "Public Sub ShowForm()", [&] {
        setupList();
        show(ui::vbModal);
    });
}

void frmRejectedItems::setupList() {
    // The form is only hidden on Close, so rows of an earlier showing may still be there.
    lstItems->listItems().clear();
    const auto& items = rejectedItems();
    // The smaller count wins, so the loop cannot run past the shared list: a rejectsCount of 5
    // with 3 items gives 3 rows, and a rejectsCount of 0 gives none.
    const int count = std::min<int>(rejectsCount, static_cast<int>(items.size()));
    for (int i = 0; i < count; ++i) {
        ui::ListItem* row = lstItems->listItems().add(-1, QString(), items[i].itemName);
        // The item name is the row's own text, column 0; the sub-items 1 to 3 must keep the order
        // of the headers added in build.
        row->setSubItem(1, items[i].itemType);
        row->setSubItem(2, items[i].comment);
        row->setSubItem(3, items[i].location);
    }
    common::autosizeColumns(deliverable(), lstItems);
    mouseNormal();
}

void frmRejectedItems::Form_Activate() {
    trap({deliverable(), kModule, this}, "Private Sub Form_Activate()", [&] {
        if (deliverable().skipActivation()) return;
        if (VmSizerCtrl1) ui::lateSet(VmSizerCtrl1, QStringLiteral("theControls"), ui::fromQObject(this));
    });
}

void frmRejectedItems::Form_Resize() {
    trap({deliverable(), kModule, this}, "Private Sub Form_Resize()", [&] {
        if (!VmSizerCtrl1) return;
        ui::lateCall(VmSizerCtrl1, QStringLiteral("doResize"));
        ui::lateSet(VmSizerCtrl1, QStringLiteral("theControls"), ui::fromQObject(this));
    });
}

}  // namespace vt::freeform
