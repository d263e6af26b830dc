/*
 * Shows a store's items in two linked views and remembers which are checked. setApp rebuilds the
 * tree and selects a node, and a node click fills the list from the store. The list holds one type
 * at a time, so checkedItems_, not the list, is the lasting record of checks; the commands read it
 * through checkedNames. Item checks update the node's box and node checks update the items, and
 * two flags, settingItemChecks_ and settingNodeCheck_, stop each direction from setting off the
 * other.
 */
#include "controls/VtAppOrganizer/vm_app_organizer_ctrl.h"

#include "controls/VtAppOrganizer/organizer_private.h"

#include "common/excel_app.h"
#include "sheet/application.h"
#include "ui/controls/basic.h"
#include "ui/controls/commondialog.h"
#include "ui/controls/listview.h"
#include "ui/controls/treeview.h"
#include "ui/windows.h"

namespace vt::organizer {

using namespace vt::ui;

namespace {

// The type a tree node stands for: its key without the "K".
int typeOf(const Node* node) { return node->key().mid(1).toInt(); }

}  // namespace

void VmAppOrganizerCtrl::build() {
    // A control without a size yet falls back to 7380 by 3375. The tree then gets 7380 / 3 = 2460
    // and the list the remaining 4920; subtracting rather than taking two thirds gives the list
    // any rounding remainder.
    const int w = width() > 0 ? width() : 7380, h = height() > 0 ? height() : 3375;
    TreeView* tree = add(trvTypes, {0, 0, w / 3, h});
    tree->setCheckboxes(true);
    tree->setHideSelection(false);
    ListView* items = add(lstItems, {w / 3, 0, w - w / 3, h});
    items->setView(lvwReport);
    items->setCheckboxes(true);
    items->setHideSelection(false);
    items->columnHeaders().add(-1, QString(), QStringLiteral("Name"), w - w / 3 - 120);

    CommonDialog* backupDialog = add(dlgBackupSelected);
    backupDialog->setDialogTitle(QStringLiteral("Select backup file to save to"));
    backupDialog->setFileName(QStringLiteral("backup.vtb"));
    backupDialog->setFilter(QStringLiteral("Backup Files (*.vtb)|*.vtb"));
    CommonDialog* restoreDialog = add(dlgRestore);
    restoreDialog->setDialogTitle(QStringLiteral("Select backup file to restore from"));
    restoreDialog->setFileName(QStringLiteral("*.vtb"));
    restoreDialog->setFilter(QStringLiteral("Backup Files (*.vtb)|*.vtb"));
    CommonDialog* openDialog = add(dlgOpen);
    openDialog->setDialogTitle(QStringLiteral("Select File To Import"));
    openDialog->setFileName(QStringLiteral("*.*"));

    // The test face: hidden buttons, one per member.
    const struct {
        const char* caption;
        std::function<void()> call;
    } face[] = {
        {"delete selected", [this] { deleteSelected(); }},
        {"duplicate selected", [this] { duplicateSelected(); }},
        {"import", [this] { this->import(); }},
        {"export selected", [this] { exportSelected(); }},
        {"backup selected", [this] { backup(); }},
        {"restore", [this] { restore(); }},
        {"pack", [this] { pack(); }},
        {"show auditTrail", [this] { showSelectedAuditTrail(); }},
        {"Document Cube", [this] { documentSelectedCube(); }},
        {"Restore Autosave", [this] { restoreAutoSave(); }},
        {"GetAutosaveDesc", [this] { getAutoSaveDescription(); }},
    };
    // Button names follow the order of the table, so "pack", the seventh entry, is Command7.
    // Inserting or moving an entry renames the buttons after it, and tests look them up by name.
    int n = 0;
    for (const auto& f : face) {
        ++n;
        CommandButton* b = add<CommandButton>(QStringLiteral("Command%1").arg(n), {0, 0, 1215, 375});
        b->setCaption(QString::fromLatin1(f.caption));
        b->setVisible(false);
        // The function object is copied into the button, so it stays valid after the local table
        // is gone. It captures this, which owns the handlers' state.
        b->Click = f.call;
    }

    tree->NodeClick = [this](Node* node) { trvTypes_NodeClick(node); };
    tree->NodeCheck = [this](Node* node) { trvTypes_NodeCheck(node); };
    tree->Collapse = [](Node*) {};
    items->ItemCheck = [this](ListItem* item) { lstItems_ItemCheck(item); };
}

// ----- accessors -----

bool VmAppOrganizerCtrl::auditSelected() const {
    // Compares the selected node's caption, not its key, so it depends on typeCaptions being the
    // source of the node texts in setApp. With nothing selected the result is false.
    return trapResult<bool>(site(const_cast<VmAppOrganizerCtrl*>(this)), "Public Property Get auditSelected() As Boolean",
                            [&](bool& r) { r = trvTypes->selectedItem() && trvTypes->selectedItem()->text() == typeCaptions[kAuditTrails]; });
}

bool VmAppOrganizerCtrl::cubeSelected() const {
    return trapResult<bool>(site(const_cast<VmAppOrganizerCtrl*>(this)), "Public Property Get cubeSelected() As Boolean",
                            [&](bool& r) { r = trvTypes->selectedItem() && trvTypes->selectedItem()->text() == typeCaptions[kCubes]; });
}

void VmAppOrganizerCtrl::theXLApp(const Variant& app) {
    trap(site(this), "Public Property Set theXLApp(ByVal anApp As Excel.Application)", [&] {
        // A value that yields no spreadsheet application, such as a non-object, takes the release
        // branch instead of being stored.
        auto sheetApp = app.isObject() ? app.objectAs<sheet::Application>() : nullptr;
        if (sheetApp)
            common::setExcelApp(deliverable(), sheetApp);
        else
            common::releaseExcelApp(deliverable());
    });
}

QStringList VmAppOrganizerCtrl::checkedKeys(int type) const {
    // The range check also covers the time before setApp, when checkedItems_ is still empty: every
    // type then gives an empty list.
    return type >= 0 && type < static_cast<int>(checkedItems_.size()) ? checkedItems_[type] : QStringList();
}

QString VmAppOrganizerCtrl::selectedCaption() const {
    return trvTypes->selectedItem() ? trvTypes->selectedItem()->text() : QString();
}

std::vector<std::pair<int, QString>> VmAppOrganizerCtrl::checkedNames() const {
    std::vector<std::pair<int, QString>> out;
    // Keys lose their leading "K" here, so "KBudget" under type 1 becomes (1, "Budget").
    for (int t = 0; t < static_cast<int>(checkedItems_.size()); ++t)
        for (const QString& key : checkedItems_[t]) out.emplace_back(t, key.mid(1));
    return out;
}

// ----- loading -----

void VmAppOrganizerCtrl::setApp(const QString& theApp, const QString& defaultType) {
    trap(site(this), "Public Sub setApp(ByVal theApp As String, ByVal defaultType As String)", [&] {
        trvTypes->nodes().clear();
        lstItems->listItems().clear();
        storePath_ = theApp;
        appStore_ = std::make_shared<applicationStore>();
        // Must happen before the node click below, which looks up each item's check by type index.
        // Replacing the lists is also what forgets all earlier checks.
        checkedItems_.assign(kTypeCount, QStringList());
        Node* defaultNode = nullptr;
        for (int t = 0; t < kTypeCount; ++t) {
            if (appStore_->itemCount(storePath_, t) <= 0) continue;
            // The key carries the type number, which typeOf reads back: type 10 becomes "K10" and
            // then 10 again. The caption alone would not give the handlers an index.
            Node* n = trvTypes->nodes().add(QStringLiteral("K%1").arg(t), typeCaptions[t]);
            if (defaultType == typeCaptions[t]) defaultNode = n;
        }
        // An unknown caption, an empty one or a type without items falls back to the first node.
        // With items only in types 0, 4 and 10, asking for type 1 selects type 0. An empty store
        // has no node, so nothing is selected and the list stays empty.
        if (!defaultNode && trvTypes->nodes().count() > 0) defaultNode = trvTypes->nodes().item(1);
        if (defaultNode) {
            trvTypes->setSelectedItem(defaultNode);
            trvTypes_NodeClick(defaultNode);
        }
    });
}

void VmAppOrganizerCtrl::trvTypes_NodeClick(Node* node) {
    trap(site(this), "Private Sub trvTypes_NodeClick(ByVal Node As MSComctlLib.Node)", [&] {
        settingNodeCheck_ = false;
        const int t = typeOf(node);
        const int n = appStore_->itemCount(storePath_, t);
        lstItems->listItems().clear();
        for (int p = 1; p <= n; ++p) {
            const QString name = appStore_->itemName(storePath_, p, t);
            settingItemChecks_ = true;
            ListItem* item = lstItems->listItems().add(-1, QStringLiteral("K") + name, name);
            settingItemChecks_ = false;
            // The row is new, so its box is restored from checkedItems_; this is how checks
            // survive a switch to another type and back.
            item->setChecked(itemSelected(t, item->key()));
        }
    });
}

// Records the change under the type of the selected node, then makes that node's box show whether
// the type has any checked item.
void VmAppOrganizerCtrl::lstItems_ItemCheck(ListItem* item) {
    trap(site(this), "Private Sub lstItems_ItemCheck(ByVal Item As MSComctlLib.ListItem)", [&] {
        Node* node = trvTypes->selectedItem();
        if (!node) return;
        const int t = typeOf(node);
        QStringList& keys = checkedItems_[t];
        // The contains tests keep each key once, even if the handler runs twice for the same
        // state. Order is checking order: from Q1, Q2, clearing and rechecking Q1 gives Q2, Q1.
        if (item->checked() && !keys.contains(item->key()))
            keys.append(item->key());
        else if (!item->checked() && keys.contains(item->key()))
            keys.removeAll(item->key());
        // During a change of the whole type only the record is updated; the node's box is the
        // cause of that change and must not be recalculated halfway through.
        if (settingItemChecks_) return;
        // With this flag set, trvTypes_NodeCheck returns before it touches the items. Without it,
        // checking one of two cubes would check the node, which would then check the other cube
        // too.
        settingNodeCheck_ = true;
        node->setChecked(selectedCountFor(t) >= 1);
        trvTypes_NodeCheck(node);
        settingNodeCheck_ = false;
    });
}

void VmAppOrganizerCtrl::trvTypes_NodeCheck(Node* node) {
    trap(site(this), "Private Sub trvTypes_NodeCheck(ByVal Node As MSComctlLib.Node)", [&] {
        LockWindowUpdate(hWnd());
        // The destructor lifts the redraw lock on every way out, including the early return below
        // and an exception.
        struct Unlock {
            ~Unlock() { LockWindowUpdate(0); }
        } unlock;
        if (settingNodeCheck_) return;
        // The checked node stays selected, with its items listed under its type.
        trvTypes_NodeClick(node);
        // lstItems_ItemCheck takes the type from the selected node, so the selection must move
        // before the loop. Otherwise, ticking the box of an unselected type would record its items
        // under the old one.
        trvTypes->setSelectedItem(node);
        for (int i = 1; i <= lstItems->listItems().count(); ++i) {
            ListItem* item = lstItems->listItems().item(i);
            item->setChecked(node->checked());
            settingItemChecks_ = true;
            lstItems_ItemCheck(item);
            settingItemChecks_ = false;
        }
    });
}

bool VmAppOrganizerCtrl::itemSelected(int theType, const QString& theItem) const {
    // The full key with its "K" is expected, and case matters: "KSales" and "Ksales" are different
    // items. The type index is not checked, so setApp must have run.
    return checkedItems_[theType].contains(theItem, Qt::CaseSensitive);
}

int VmAppOrganizerCtrl::selectedCountFor(int theType) const { return static_cast<int>(checkedItems_[theType].size()); }

}  // namespace vt::organizer
