#pragma once
// The outline range pickers: small modeless forms that float over the spreadsheet while the user
// selects the outline cells, show the address of the selection as it changes and, on "New List"
// (replace), "Add to List" (append) or "Cancel", hide and call the editor back with the address of
// the selection. frmDataRange imports a whole dimension (restoreData), frmDataRangeUnder a branch
// below a member (restoreDataUnder). The opener sets theControl and aDim (aMem) and shows the form.
// Closing a picker's window without a button counts as "Cancel".

#include "model/model_types.h"
#include "sheet/application.h"
#include "sheet/events.h"
#include "sheet/worksheet.h"
#include "ui/controls/basic.h"
#include "ui/form.h"

#include <QPointer>

namespace vt::freeform {

class VmFreeformEditCtrl;

class frmPickerBase : public ui::Form, public sheet::WorksheetEvents, public sheet::ApplicationEvents {
public:
    frmPickerBase(ui::FormSet* set, const QString& name, const char* module, const QString& caption)
        : Form(set, name), module_(module), caption_(caption) {}

    QPointer<VmFreeformEditCtrl> theControl;
    sheet::WithEvents<sheet::Worksheet> xlSheet{static_cast<sheet::WorksheetEvents*>(this)};
    sheet::WithEvents<sheet::Application> xlApp{static_cast<sheet::ApplicationEvents*>(this)};

    ui::Ctl<ui::Label> Label1{this, "Label1"};
    ui::Ctl<ui::Label> lblRange{this, "lblRange"};
    ui::Ctl<ui::CheckBox> chkLevelNames{this, "chkLevelNames"};
    ui::Ctl<ui::CommandButton> butOK{this, "butOK"};
    ui::Ctl<ui::CommandButton> butAdd{this, "butAdd"};
    ui::Ctl<ui::CommandButton> butCancel{this, "butCancel"};

    // sheet events
    void SelectionChange(const sheet::RangeRef& Target) override;
    void SheetSelectionChange(const sheet::SheetRef& Sh, const sheet::RangeRef& Target) override;

protected:
    void build() override;
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) override;
    void Form_Unload(int16_t& Cancel) override;
    // Calls the editor's import entry point with the address.
    virtual void callImport(const QString& address) = 0;
    // Releases the dimension or member.
    virtual void releaseTarget() = 0;

private:
    void butOK_Click();
    void butAdd_Click();
    void butCancel_Click();
    void finish();
    void followActiveSheet();
    const char* module_;
    QString caption_;
};

class frmDataRange : public frmPickerBase {
public:
    explicit frmDataRange(ui::FormSet* set)
        : frmPickerBase(set, QStringLiteral("frmDataRange"), "frmGetDataRange", QStringLiteral("Select Report Range...")) {}
    DimensionRef aDim;

protected:
    void callImport(const QString& address) override;
    void releaseTarget() override { aDim.reset(); }
};

class frmDataRangeUnder : public frmPickerBase {
public:
    explicit frmDataRangeUnder(ui::FormSet* set)
        : frmPickerBase(set, QStringLiteral("frmDataRangeUnder"), "frmDataRangeUnder",
                        QStringLiteral("Select report range ...")) {}
    MemberRef aMem;

protected:
    void callImport(const QString& address) override;
    void releaseTarget() override { aMem.reset(); }
};

}  // namespace vt::freeform
