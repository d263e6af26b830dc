// The member popups "Member" and "MemberFree": their builders, which set captions and enabled
// states from the selection just before a popup shows, and the entries whose action lives here
// (calculation rules through frmCalculations, events for the host).

#include "controls/VtDimEdit/dim_edit_private.h"
#include "controls/VtDimEdit/frm_calculations.h"
#include "controls/VtDimEdit/vm_dim_edit_ctrl.h"

#include "model/calculated_cell.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"

namespace vt::dimedit {
namespace {

// Prepares the two member popups from the current selection and carries out some of their entries.
// The two builders read the selected node and the shown hierarchy, then use setEntry to keep an
// entry's caption and enabled state in step. The action handlers look up the selected member again
// for themselves: one emits it to the host, another searches the cube for its calculation rule and
// opens frmCalculations on it. Each handler's body runs inside trap.
void setEntry(ui::Menu* entry, bool enabled, const QString& caption) {
    entry->setEnabled(enabled);
    entry->setCaption(caption);
}

}  // namespace

void VmDimEditCtrl::mnuMembers_Click() {
    trap(ctrlSite(this), "Private Sub mnuMembers_Click()", [&] {
        ui::Node* node = trvMembers->selectedItem();
        // Without a chosen hierarchy the entries keep the state they had.
        if (selectedHier.isEmpty()) return;
        const HierarchyRef h = shownHierarchy();
        // A hierarchy without levels has no place for a member, so all three entries are turned
        // off.
        if (!h || h->levelCount() < 1) {
            setEntry(mnuAddMember, false, QStringLiteral("Add..."));
            setEntry(mnuDeleteMember, false, QStringLiteral("Delete..."));
            setEntry(mnuRenameMember, false, QStringLiteral("Rename..."));
            return;
        }
        // With levels but no selection only adding makes sense, and the caption names no parent.
        if (!node) {
            setEntry(mnuAddMember, true, QStringLiteral("Add new member"));
            setEntry(mnuDeleteMember, false, QStringLiteral("Delete..."));
            setEntry(mnuRenameMember, false, QStringLiteral("Rename..."));
            return;
        }
        const MemberRef m = memberOf(node);
        setEntry(mnuDeleteMember, true, QStringLiteral("Delete ") + node->text());
        setEntry(mnuRenameMember, true, QStringLiteral("Rename ") + node->text());
        // A child needs a level below its parent. With levelCount 3, a member at depth 2 can get a
        // child, while one at depth 3 fails 3 < 3 and the entry is disabled. A node without a
        // member or level ends in the disabled case as well.
        if (m && m->level() && m->level()->depth() < h->levelCount())
            setEntry(mnuAddMember, true, QStringLiteral("Add new child for ") + m->caption());
        else
            setEntry(mnuAddMember, false, QStringLiteral("Add..."));
    });
}

void VmDimEditCtrl::mnuMembersFree_Click() {
    trap(ctrlSite(this), "Private Sub mnuMembersFree_Click()", [&] {
        ui::Node* node = trvMembers->selectedItem();
        const HierarchyRef h = shownHierarchy();
        // The conditions are tested from left to right, so theDimension is checked before
        // hierarchyCount is called on it, and h before levelCount. Past the early return below,
        // both can be used without another check.
        const bool noLevels = selectedHier.isEmpty() || !theDimension || theDimension->hierarchyCount() == 0 || !h ||
                              h->levelCount() == 0;
        if (noLevels) {
            setEntry(mnuAddMemberF, false, QStringLiteral("Add..."));
            setEntry(mnuDeleteMemberF, false, QStringLiteral("Delete..."));
            setEntry(mnuRenameMemberF, false, QStringLiteral("Rename..."));
            for (ui::Menu* e : {mnuGenerateCalendar.get(), mnuMemberDefineAttr.get(), mnuMCalculationRules.get(), mnuClearAll.get(),
                                mnuImportSpreadsheet.get(), mnuImportSpreadsheetUnder.get(), mnuImport.get()})
                e->setEnabled(false);
            setEntry(mnuImportUnder, false, QStringLiteral("Import CSV under..."));
            return;
        }
        const bool timeDimension = theDimension->dimensionType() == DIMENSION_TYPE_TIME;
        const bool measures = theDimension->dimensionType() == DIMENSION_TYPE_MEASURES;
        // Depends on the dimension type alone, so it is set before the selection is looked at and
        // holds with or without a node.
        mnuGenerateCalendar->setEnabled(timeDimension);
        mnuClearAll->setEnabled(true);
        mnuImportSpreadsheet->setEnabled(true);
        mnuImport->setEnabled(true);
        // The entries that work on a particular member are disabled here, while adding, clearing
        // and the plain imports stay available.
        if (!node) {
            setEntry(mnuAddMemberF, true, QStringLiteral("Add new member"));
            setEntry(mnuDeleteMemberF, false, QStringLiteral("Delete..."));
            setEntry(mnuRenameMemberF, false, QStringLiteral("Rename..."));
            mnuMemberDefineAttr->setEnabled(false);
            mnuMCalculationRules->setEnabled(false);
            mnuImportSpreadsheetUnder->setEnabled(false);
            mnuImportUnder->setEnabled(false);
            return;
        }
        const MemberRef m = memberOf(node);
        // Also true when the node has no member or the member has no level, so the measures test
        // below treats such a node like one at the deepest level.
        const bool lastLevel = !m || !m->level() || m->level()->depth() >= h->levelCount();
        // Unlike mnuMembers_Click, depth alone does not block adding here. At depth 3 of 3 the
        // entry is disabled in a measures dimension but stays enabled in other dimension types.
        if (lastLevel && measures)
            setEntry(mnuAddMemberF, false, QStringLiteral("Add..."));
        else
            setEntry(mnuAddMemberF, true, QStringLiteral("Add new child for ") + (m ? m->caption() : node->text()));
        setEntry(mnuDeleteMemberF, true, QStringLiteral("Delete ") + node->text());
        setEntry(mnuRenameMemberF, true, QStringLiteral("Rename ") + node->text());
        mnuMemberDefineAttr->setEnabled(true);
        mnuMCalculationRules->setEnabled(true);
        // Importing below a member is refused for measures whatever the depth, and the captions
        // then drop the member's name.
        if (measures) {
            setEntry(mnuImportSpreadsheetUnder, false, QStringLiteral("Import from spreadsheet under"));
            setEntry(mnuImportUnder, false, QStringLiteral("Import CSV under"));
        } else {
            setEntry(mnuImportSpreadsheetUnder, true, QStringLiteral("Import from spreadsheet under ") + node->text());
            setEntry(mnuImportUnder, true, QStringLiteral("Import CSV under ") + node->text());
        }
    });
}

void VmDimEditCtrl::mnuMemberDefineAttr_Click() {
    trap(ctrlSite(this), "Private Sub mnuMemberDefineAttr_Click()", [&] {
        const MemberRef m = memberOf(trvMembers->selectedItem());
        // Without a selected member there is nothing to define attributes for.
        if (!m) return;
        emit memberAttributes(Variant(theDimension), Variant(m));
    });
}

// ----- calculation rules -----

void VmDimEditCtrl::calculationRule(int16_t startPage) {
    trap(ctrlSite(this), "Private Sub mnuCalculationRule_Click()", [&] {
        auto& f = ui::forms(deliverable()).get<frmCalculations>();
        f.calctype = startPage;
        // This entry passes no existing cell. The reset keeps one that mnuEditExistingRule_Click
        // put on the form from being taken over.
        f.editRuleCell.reset();
        f.show(ui::vbModal, form());
    });
}

void VmDimEditCtrl::mnuEditExistingRule_Click() {
    trap(ctrlSite(this), "Private Sub mnuEditExistingRule_Click()", [&] {
        ui::Node* node = trvMembers->selectedItem();
        if (!node || !theDimension) return;
        // Found by name through the dimension, using the key without its leading character, and
        // not through memberOf.
        const MemberRef m = theDimension->memberByName(node->key().mid(1));
        if (!m) return;
        const CubeRef cube = theDimension->Cube();
        if (!cube) return;
        // Cells are matched by the full path of their member, so the cell need not refer to the
        // same member object as m.
        const QString path = m->fullPathI();
        CalculatedCellRef found;
        // Cells are counted from 1. The test on found ends the loop at the first match, so when
        // several cells belong to the member, the one with the lowest index is opened.
        for (int i = 1; i <= cube->calculatedCellCount() && !found; ++i) {
            const CalculatedCellRef c = cube->calculatedCellAt(i);
            // A cell that belongs to no member is passed over.
            if (c->belongsToMember() && c->belongsToMember()->fullPathI() == path) found = c;
        }
        // A member without a rule of its own leaves the form closed and shows no message.
        if (!found) return;
        auto& f = ui::forms(deliverable()).get<frmCalculations>();
        // The form's fields are filled before show, since a modal show does not return until the
        // form is closed.
        f.editRuleCell = found;
        f.editRuleCube = cube;
        f.calctype = 8;
        f.selectedApp = selectedApp_;
        f.show(ui::vbModal, form());
    });
}

}  // namespace vt::dimedit
