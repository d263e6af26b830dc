/*
 * Lets the user mark the cells of an outline in the spreadsheet and hands their address to the
 * editor. While a picker is open, sheet events keep its label on the current selection. Each
 * button ends in finish, which hides the form, passes on the level-names choice, calls the derived
 * class's callImport and drops the references. Add and Cancel announce their mode to the editor
 * before finish, so it is in place when the import call arrives.
 */
#include "controls/VtFreeformEdit/frm_data_range.h"

#include "controls/VtFreeformEdit/freeform_private.h"
#include "controls/VtFreeformEdit/vm_freeform_edit_ctrl.h"
#include "model/dimension.h"
#include "model/member.h"
#include "sheet/range.h"
#include "ui/windows.h"

namespace vt::freeform {
namespace {

// The address of the spreadsheet's selection ($B$2:$D$9); error 91 when it is no range.
QString selectionAddress() {
    const auto& app = excelApp();
    if (!app) raiseError(91);
    const Variant sel = app->Selection();
    // The selection may be a shape or a chart instead of cells; the range is then null and raises
    // the same error as a missing application.
    const auto range = sel.isObject() ? sel.objectAs<sheet::Range>() : nullptr;
    if (!range) raiseError(91);
    return range->Address();
}

}  // namespace

void frmPickerBase::build() {
    setCaption(caption_);
    setBorderStyle(ui::vbFixedDialog);
    setMinButton(false);
    setMaxButton(false);
    resizeClient(4920, 1680);
    add(Label1, {120, 120, 4680, 255})->setCaption(QStringLiteral("Please make sure you include all members and level names."));
    add(lblRange, {120, 420, 4680, 255});
    add(chkLevelNames, {120, 780, 3000, 255})->setCaption(QStringLiteral("Level Names in first row"));
    add(butOK, {120, 1200, 1455, 375})->setCaption(QStringLiteral("New List"));
    add(butAdd, {1725, 1200, 1455, 375})->setCaption(QStringLiteral("Add to List"));
    add(butCancel, {3330, 1200, 1455, 375})->setCaption(QStringLiteral("Cancel"));
    butOK->Click = [this] { butOK_Click(); };
    butAdd->Click = [this] { butAdd_Click(); };
    butCancel->Click = [this] { butCancel_Click(); };
}

void frmPickerBase::followActiveSheet() {
    const auto& app = excelApp();
    // The active sheet may be a chart sheet, which is no worksheet; the cast then gives null and
    // no sheet is followed.
    xlSheet = app ? std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveSheet()) : nullptr;
}

void frmPickerBase::Form_Load() {
    trap({deliverable(), module_, this}, "Private Sub Form_Load()", [&] {
        // Topmost keeps the picker in view while the user clicks in the spreadsheet's own window.
        ui::SetWindowPos(hWnd(), ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
        QString address;
        try {
            address = selectionAddress();
        } catch (const VtError&) {
            // no range selected yet: the label stays empty until the selection changes
        }
        lblRange->setCaption(address);
        chkLevelNames->setValue(1);
        followActiveSheet();
    });
}

void frmPickerBase::Form_Activate() {
    trap({deliverable(), module_, this}, "Private Sub Form_Activate()", [&] {
        if (deliverable().skipActivation()) return;
        chkLevelNames->setValue(1);
        followActiveSheet();
        // The application's event reports selections on whichever sheet is active, so the label
        // keeps up when the user leaves the sheet held in xlSheet.
        xlApp = excelApp();
    });
}

void frmPickerBase::SelectionChange(const sheet::RangeRef& Target) {
    trap({deliverable(), module_, this}, "Private Sub xlSheet_SelectionChange(ByVal Target As Range)", [&] {
        if (Target) lblRange->setCaption(QStringLiteral("Selected Range : ") + Target->Address());
    });
}

void frmPickerBase::SheetSelectionChange(const sheet::SheetRef&, const sheet::RangeRef& Target) {
    // A selection on the followed sheet can arrive through both event sources; the second merely
    // sets the same text again.
    SelectionChange(Target);
}

void frmPickerBase::finish() {
    hide();
    if (theControl) theControl->levelNamesOnFirstRow(chkLevelNames->value() == 1);
    // Read afresh from the application and not from the label, whose text carries a prefix after a
    // selection change.
    const QString address = selectionAddress();
    if (theControl) callImport(address);
    // Released only after callImport, which still needs the control and the target. With
    // theControl null, a later unload finds no editor to call.
    xlSheet = nullptr;
    theControl = nullptr;
    releaseTarget();
}

void frmPickerBase::butOK_Click() {
    trap({deliverable(), module_, this}, "Private Sub butOK_Click()", [&] { finish(); });
}

void frmPickerBase::butAdd_Click() {
    trap({deliverable(), module_, this}, "Private Sub butAdd_Click()", [&] {
        if (theControl) theControl->appendImportFromSpreadsheet(true);
        finish();
    });
}

void frmPickerBase::butCancel_Click() {
    trap({deliverable(), module_, this}, "Private Sub butCancel_Click()", [&] {
        // The cancel is announced first, because finish makes the import call in this case too;
        // that call is how the editor learns that the picker is done.
        if (theControl) theControl->cancelImportFromSpreadsheet(true);
        finish();
    });
}

void frmPickerBase::Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) {
    // Closing the window without a button is "Cancel": nothing is imported, and the editor's host
    // window still comes back.
    trap({deliverable(), module_, this}, "Private Sub Form_QueryUnload(Cancel As Integer, UnloadMode As Integer)", [&] {
        // Null once finish has run, so a picker already answered by a button does not call the
        // editor twice.
        if (!theControl) return;
        theControl->cancelImportFromSpreadsheet(true);
        QString address;
        try {
            address = selectionAddress();
        } catch (const VtError&) {
            // Without a selected range some address is still needed for the call back; as the
            // cancel was announced above, this cell only fills the argument.
            address = QStringLiteral("$A$1");
        }
        callImport(address);
        theControl = nullptr;
    });
}

void frmPickerBase::Form_Unload(int16_t& Cancel) {
    xlSheet = nullptr;
    theControl = nullptr;
    releaseTarget();
}

void frmDataRange::callImport(const QString& address) {
    if (theControl) theControl->restoreData(address, aDim ? Variant(aDim) : Variant::nothing());
}

void frmDataRangeUnder::callImport(const QString& address) {
    if (theControl) theControl->restoreDataUnder(address, aMem ? Variant(aMem) : Variant::nothing());
}

}  // namespace vt::freeform
