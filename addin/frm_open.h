#pragma once
// frmOpen: the modal open dialog through which every Open command picks one item of one type of
// the application store. It lists the items in the store item list (VmStoreLoadCtrl1); "Open" or a
// double click extracts the chosen item into a new temporary file, whose path the caller reads
// from selectedFile (the caller deletes the file); "Cancel" leaves selectedFile empty.
//
//     auto& dialog = forms(deliverable()).get<frmOpen>();
//     if (!dialog.toolAvailable()) return;
//     dialog.fType = FTYPE_PIVOT_TABLES;
//     dialog.show(ui::vbModal);
//     const QString file = dialog.selectedFile;
//     dialog.unload();

#include "addin/wizard_host.h"
#include "ui/controls/basic.h"

namespace vt::vtmain {

inline constexpr HostedTool kStoreItemList{"VmStoreLoad.VmStoreLoadCtrl", "VtStoreLoad", "store item list"};

// The store's item types the add-in opens.
enum eOpenType : int32_t {
    FTYPE_MODELS = 1,
    FTYPE_DATA_LOADING = 2,
    FTYPE_DATA_ENTRY = 3,
    FTYPE_REPORTS = 4,
    FTYPE_PIVOT_TABLES = 5,
    FTYPE_BRIEFING_BOOKS = 6,
};

class frmOpen : public WizardHostForm {
public:
    explicit frmOpen(ui::FormSet* set) : WizardHostForm(set, QStringLiteral("frmOpen"), kStoreItemList, "VmStoreLoadCtrl1") {}

    // The item type to list; set before the dialog is loaded.
    int32_t fType = 0;
    // After the dialog: the temporary file holding a copy of the chosen item ("" when nothing was
    // chosen), and the chosen item's name in the store. Both survive unloading until the next load.
    QString selectedFile;
    QString selectedStoreFile;

    ui::Control* VmStoreLoadCtrl1() { return hostedControl(); }
    ui::Ctl<ui::CommandButton> butOpen{this, "butOpen"};
    ui::Ctl<ui::CommandButton> butCancel{this, "butCancel"};

    // The name selected in the list now.
    QString listSelection();

protected:
    void build() override;
    void Form_Load() override;

private:
    void butOpen_Click();
    void butCancel_Click();
    void VmStoreLoadCtrl1_itemSelected();
    // Extracts the list's selected item into a new temporary file; the file's path, or "" when
    // nothing could be extracted (the file is then deleted again).
    QString extractSelection(const QString& name);
};

}  // namespace vt::vtmain
