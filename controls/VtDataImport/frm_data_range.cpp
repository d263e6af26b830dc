/*
 * A small window that follows the user's selection on a worksheet and hands the picked range to
 * the import control. Each selection change replaces TheRange, and OK checks it by the rules for
 * What, then calls the control's method for that purpose. Afterwards release drops the range,
 * sheet, application and control, so the caller sets them anew for each use. Cancel, CloseDown and
 * unloading in mid-use also pass through release, and have the control restore itself.
 */
#include "frm_data_range.h"

#include "import_private.h"
#include "report_types.h"
#include "vm_data_import_ctrl.h"

#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/worksheet.h"
#include "ui/controls/basic.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"
#include "ui/windows.h"

namespace vt::dataimport {

using namespace vt::ui;

namespace {
TrapSite formSite(Form* f) { return TrapSite{deliverable(), "frmDataRange", f}; }
}  // namespace

void frmDataRange::build() {
    setCaption(QStringLiteral("Select range..."));
    setBorderStyle(vbFixedDialog);
    resizeClient(4200, 1080);
    add(lblRange, {120, 120, 3960, 315});
    add(butOK, {1800, 540, 1095, 375})->setCaption(QStringLiteral("&OK"));
    add(butCancel, {2985, 540, 1095, 375})->setCaption(QStringLiteral("&Cancel"));
    butOK->Click = [this] { butOK_Click(); };
    butCancel->Click = [this] { butCancel_Click(); };
}

void frmDataRange::setXL(const sheet::ApplicationRef& app) { XLApp = app; }

void frmDataRange::Form_Load() {
    trap(formSite(this), "Private Sub Form_Load()", [&] { SetWindowPos(hWnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); });
}

void frmDataRange::showPick() {
    lblRange->setCaption(TheRange ? TheRange->Worksheet()->Name() + QLatin1Char('!') + TheRange->Address() : QString());
}

void frmDataRange::Form_Activate() {
    trap(formSite(this), "Private Sub Form_Activate()", [&] {
        if (!TheRange) {
            lblRange->setCaption(QString());
        } else if (ignoreErrors([&] {
                       const sheet::WorksheetRef sheet = TheRange->Worksheet();
                       sheet->check();
                       // The range is selected only when its sheet is already the active one;
                       // otherwise it is just shown in the label and its sheet activated.
                       if (XLApp && XLApp->ActiveSheet() == sheet) TheRange->Select();
                       showPick();
                       TheSheet = sheet;
                       sheet->Activate();
                   })) {
            // The preset range can no longer be reached: the pick starts empty.
            TheRange.reset();
            lblRange->setCaption(QString());
        }
        if (What == 1 && TheSheet) ignoreErrors([&] { TheSheet->Activate(); });
    });
}

// TheSheet is left alone here, which lets OK notice a range picked on another sheet.
void frmDataRange::SheetSelectionChange(const sheet::SheetRef& Sh, const sheet::RangeRef& Target) {
    trap(formSite(this), "Private Sub XLApp_SheetSelectionChange(ByVal Sh As Object, ByVal Target As Excel.Range)", [&] {
        TheRange = Target;
        showPick();
    });
}

void frmDataRange::release(bool restore) {
    TheRange.reset();
    XLApp = nullptr;
    TheSheet.reset();
    // The control is called before its pointer is cleared. The cleared pointer then tells
    // Form_QueryUnload that there is nothing left to release.
    if (restore && TheControl) TheControl->doRestore();
    TheControl = nullptr;
}

void frmDataRange::butOK_Click() {
    trap(formSite(this), "Private Sub butOK_Click()", [&] {
        // OK with nothing picked acts as Cancel.
        if (!TheRange) {
            butCancel_Click();
            return;
        }
        auto refuse = [](const QString& text) { MsgBox(text, kRefusalStyle, QStringLiteral("Error")); };
        if (What == 0) {
            // A report range is one block of at least two cells: A1 alone is refused, A1:A2
            // passes. A refusal leaves the window open with its pick.
            if (TheRange->areas().size() > 1) return refuse(QStringLiteral("Multiple ranges not allowed."));
            if (report::cellCount(TheRange) == 1) return refuse(QStringLiteral("The report range needs to be greater than 1 cell."));
        } else if (TheRange->Worksheet() != TheSheet) {
            return refuse(QStringLiteral("The range must be from the sheet \"") + (TheSheet ? TheSheet->Name() : QString()) +
                          QStringLiteral("\""));
        }
        hide();
        // A copy of its own, so the call below does not depend on the member, which release
        // clears. It turns null if the control is destroyed.
        const QPointer<VmDataImportCtrl> control = TheControl;
        if (control) {
            switch (What) {
            case 0: control->SetRange(Variant(TheRange)); break;
            case 1: control->SetMemRange(Variant(TheRange)); break;
            // This call and the two after it pass no range; TheRange stays set while they run
            // because release comes last.
            case 2: control->DeSelectRangeClick(); break;
            case 3: control->ReSelectRangeClick(); break;
            default: control->AddMembersRange(); break;
            }
        }
        // After AddMembersRange the control is not asked to restore itself.
        release(What != 4);
    });
}

void frmDataRange::butCancel_Click() {
    trap(formSite(this), "Private Sub butCancel_Click()", [&] {
        release(true);
        hide();
    });
}

void frmDataRange::CloseDown() { butCancel_Click(); }

void frmDataRange::takePlaceOf(Form* wizard) {
    if (!wizard || wizard == this || !wizard->visible() || wizard->isSteppedAside()) return;
    // Manual placement comes first, so that the start-up position does not override the move when
    // the window is shown.
    setStartUpPosition(vbStartUpManual);
    move(wizard->left(), wizard->top());
}

void frmDataRange::Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) {
    trap(formSite(this), "Private Sub Form_QueryUnload(Cancel As Integer, UnloadMode As Integer)", [&] {
        // After OK or Cancel the control is already null, so it is not restored a second time.
        // Cancel is not set, so the unloading goes ahead.
        if (TheControl) release(true);
    });
}

}  // namespace vt::dataimport
