#pragma once
// VmAppOrganizerCtrl: the items of one application store by type. The tree `trvTypes` has one node
// per store item type that has items ("K" + type, the type's caption); the list `lstItems` shows the
// items of the selected type ("K" + item name). The user checks items of any types (a node's check
// box checks or clears all its items) and highlights one item; the commands act on the checked
// items, type by type in ascending order and within a type in checking order, or on the
// highlighted one:
//
//   import, exportSelected          a file into the store; checked items into "Exported"
//   backup, restore                 checked items (with cube files and pointed-to workbooks and
//                                   books) into one zip with the manifest "backupset.bus"; back
//   deleteSelected, duplicateSelected
//   documentSelectedCube            the highlighted cube in the documentation window
//   showSelectedAuditTrail          the highlighted audit trail in its window
//   getAutoSaveDescription, restoreAutoSave   the application's "Autosave.vtc"
//
// A command that changes the store ends with setApp, which rebuilds both views from the store and
// clears every check. Every member runs under the library's error trap: a failure reports itself
// and unloads the organizer window.

#include "appstore/application_store.h"
#include "runtime/variant.h"
#include "ui/controls/commondialog.h"
#include "ui/controls/listview.h"
#include "ui/controls/treeview.h"
#include "ui/usercontrol.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace vt::organizer {

class VmAppOrganizerCtrl : public ui::UserControl {
    Q_OBJECT
    Q_CLASSINFO("ProgID", "VmAppOrganizer.VmAppOrganizerCtrl")
    Q_PROPERTY(bool auditSelected READ auditSelected)
    Q_PROPERTY(bool cubeSelected READ cubeSelected)
public:
    using UserControl::UserControl;

    // ----- the host's interface -----
    bool auditSelected() const;
    Q_INVOKABLE void backup();
    bool cubeSelected() const;
    Q_INVOKABLE void deleteSelected();
    Q_INVOKABLE void documentSelectedCube();
    Q_INVOKABLE void duplicateSelected();
    Q_INVOKABLE void exportSelected();
    Q_INVOKABLE QString getAutoSaveDescription();
    Q_INVOKABLE void restoreAutoSave();
    Q_INVOKABLE void import();
    Q_INVOKABLE void pack() {}
    Q_INVOKABLE void restore();
    Q_INVOKABLE void setApp(const QString& theApp, const QString& defaultType);
    Q_INVOKABLE void showSelectedAuditTrail();
    // Write-only: the spreadsheet application, kept for the library (nothing releases it).
    Q_INVOKABLE void theXLApp(const vt::Variant& app);

    // ----- state the tests read -----
    const QString& storePath() const { return storePath_; }
    // The checked items' keys of a type, in checking order.
    QStringList checkedKeys(int type) const;
    ui::TreeView* tree() const { return trvTypes; }
    ui::ListView* list() const { return lstItems; }

protected:
    void build() override;

private:
    // ----- the views (vm_app_organizer_ctrl.cpp)
    void trvTypes_NodeClick(ui::Node* node);
    void lstItems_ItemCheck(ui::ListItem* item);
    void trvTypes_NodeCheck(ui::Node* node);
    bool itemSelected(int theType, const QString& theItem) const;
    int selectedCountFor(int theType) const;
    // The caption of the selected node ("" when none).
    QString selectedCaption() const;
    // The checked item names of every type, types ascending: (type, name).
    std::vector<std::pair<int, QString>> checkedNames() const;

    // ----- commands (backup_restore.cpp, import_export.cpp, delete_duplicate.cpp, document_audit.cpp)
    void copyFile(const QString& source, const QString& target);
    // The rule a new name must pass; `targets` are the files a duplicate under that name would write.
    bool fileOK(const QString& aName, const QStringList& targets = {});
    // The checked cubes that open workbooks use and the person chose to keep.
    QStringList cubesKeptForOpenWorkbooks(const QString& appDir);
    // Restore of one manifest pair, whole or not at all: "" when it was restored or the person kept
    // the item, else the line that says why nothing of it was restored.
    QString restoreItem(int type, const QString& fileName, const QString& appDir, const QString& tempDir, bool& ask);

    ui::Ctl<ui::TreeView> trvTypes{this, "trvTypes"};
    ui::Ctl<ui::ListView> lstItems{this, "lstItems"};
    ui::Ctl<ui::CommonDialog> dlgBackupSelected{this, "dlgBackupSelected"};
    ui::Ctl<ui::CommonDialog> dlgRestore{this, "dlgRestore"};
    ui::Ctl<ui::CommonDialog> dlgOpen{this, "dlgOpen"};

    QString storePath_;
    std::shared_ptr<applicationStore> appStore_;
    std::vector<QStringList> checkedItems_;  // one list per type once setApp ran
    bool settingItemChecks_ = false;
    bool settingNodeCheck_ = false;
};

}  // namespace vt::organizer
