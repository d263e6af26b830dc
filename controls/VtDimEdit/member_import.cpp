// Member import: members from a comma-separated text file (at the top or under the selected
// member) with the list of refused lines, and the worksheet imports handed to the host.

#include "controls/VtDimEdit/dim_edit_private.h"
#include "controls/VtDimEdit/frm_load_errors.h"
#include "controls/VtDimEdit/vm_dim_edit_ctrl.h"

#include "model/dimension.h"
#include "model/member.h"
#include "runtime/error.h"

namespace vt::dimedit {

// Brings members into the dimension from a text file, or hands the selected member to the host for
// a worksheet import. The file import notes which branches are open, asks for a file, lets
// theDimension read it, shows refused lines in a modal list, then redraws the tree and reopens the
// noted branches. The worksheet entry changes nothing itself: it resolves the selected node to a
// member and emits an event.
void VmDimEditCtrl::importCSV(bool under) {
    trap(ctrlSite(this), under ? "Private Sub mnuImportUnder_Click()" : "Private Sub mnuImport_Click()", [&] {
        if (!theDimension) return;
        MemberRef U;
        if (under) {
            ui::Node* node = trvMembers->selectedItem();
            if (!node) return;
            U = memberOf(node);
        }
        QStringList names;
        std::vector<bool> expanded;
        // Must come before the import is drawn, because drawTree clears both the nodes and
        // expandedMembers, from which this list is built.
        const bool remembered = saveExpanded(names, expanded);
        dlgOpen->setDialogTitle(QStringLiteral("Select File To Import"));
        if (dlgOpen->fileName().isEmpty()) dlgOpen->setFileName(QStringLiteral("*.txt"));
        dlgOpen->setFilter(QStringLiteral("Text Files (*.txt)|*.txt|Comma Seperated Files (*.csv)|*.csv|All Files (*.*)|*.*"));
        // Makes Cancel arrive as an error, so the catch below can leave before anything is
        // imported; other errors go on to trap.
        dlgOpen->setCancelError(true);
        try {
            dlgOpen->showOpen();
        } catch (const VtError& e) {
            if (e.number() == 32755) return;  // Cancel
            throw;
        }
        const QString file = dlgOpen->fileName();
        QStringList errors;
        if (!theDimension->importCSV(file, errors, U)) showErrors(file, errors);
        // Runs after a refused import too, once the modal error list is closed.
        drawTree(QString());
        if (remembered) expandNodes(names, expanded);
    });
}

void VmDimEditCtrl::showErrors(const QString& filename, const QStringList& errors) {
    trap(ctrlSite(this), "Private Sub showErrors(filename As String, errors() As String)", [&] {
        auto& f = ui::forms(deliverable()).get<frmLoadErrors>();
        f.lstErrors->clear();
        // The messages, without the empty entry that ends the list.
        for (const QString& e : errors)
            if (!e.isEmpty()) f.lstErrors->addItem(e);
        f.lblFile->setCaption(filename);
        f.show(ui::vbModal, form());
    });
}

void VmDimEditCtrl::mnuImportSpreadsheetUnder_Click() {
    trap(ctrlSite(this), "Private Sub mnuImportSpreadsheetUnder_Click()", [&] {
        ui::Node* node = trvMembers->selectedItem();
        if (!node) {
            ui::MsgBox(QStringLiteral("Please, select a member and try again."), kPlainStyle, kErrorTitle);
            return;
        }
        // The node key carries one leading character before the name, which mid(1) cuts off. With
        // no dimension loaded, m is empty and the same message appears.
        const MemberRef m = theDimension ? theDimension->memberByName(node->key().mid(1)) : nullptr;
        if (!m) {
            ui::MsgBox(QStringLiteral("Member does not exist in dimension."), kPlainStyle, kErrorTitle);
            return;
        }
        emit branchImportedFromSheet(Variant(m));
    });
}

}  // namespace vt::dimedit
