#pragma once
// frmDataRange: the range picker. A small modeless window, topmost over the spreadsheet, that
// follows the spreadsheet's selection while the user points at cells, and on OK hands the pick to
// the wizard for its purpose (What): 0 the report range (SetRange), 1 cells to mark as member cells
// (SetMemRange), 2 and 3 data cells to exclude or take back (DeSelectRangeClick,
// ReSelectRangeClick), 4 cells holding new members (AddMembersRange). The opener sets XL,
// TheControl, TheRange, TheSheet (purposes 1 to 4) and What, raises FormMinimize and shows it.

#include "sheet/application.h"
#include "sheet/events.h"
#include "sheet/fwd.h"
#include "ui/form.h"

#include <QPointer>

namespace vt::ui {
class CommandButton;
class Label;
}  // namespace vt::ui

namespace vt::dataimport {

class VmDataImportCtrl;

class frmDataRange : public ui::Form, public sheet::ApplicationEvents {
public:
    explicit frmDataRange(ui::FormSet* set) : Form(set, QStringLiteral("frmDataRange")) {}

    void setXL(const sheet::ApplicationRef& app);
    sheet::RangeRef TheRange;
    QPointer<VmDataImportCtrl> TheControl;
    sheet::WorksheetRef TheSheet;
    int What = 0;
    // Closes the picker as Cancel does.
    void CloseDown();
    // Puts the picker where the wizard's window (about to step aside) stands, as a dialog
    // collapses to its range box: where the person was looking.
    void takePlaceOf(ui::Form* wizard);

    ui::Ctl<ui::Label> lblRange{this, "lblRange"};
    ui::Ctl<ui::CommandButton> butOK{this, "butOK"};
    ui::Ctl<ui::CommandButton> butCancel{this, "butCancel"};

    void SheetSelectionChange(const sheet::SheetRef& Sh, const sheet::RangeRef& Target) override;

protected:
    void build() override;
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) override;

private:
    void butOK_Click();
    void butCancel_Click();
    void release(bool restore);
    void showPick();
    sheet::WithEvents<sheet::Application> XLApp{this};
};

}  // namespace vt::dataimport
