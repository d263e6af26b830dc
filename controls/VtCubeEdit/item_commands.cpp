// VmCubeEditCtrl's commands behind the dimension, hierarchy and level popups: renaming, the
// requests for member properties, calculation rules and a calendar, Add Level and Delete Level,
// and the preparation of the hierarchy and level popups.

#include "controls/VtCubeEdit/cube_edit_private.h"
#include "controls/VtCubeEdit/frm_add_item.h"
#include "controls/VtCubeEdit/vm_cube_edit_ctrl.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "ui/msgbox.h"

namespace vt::cubeedit {

// ----- rename -----

void VmCubeEditCtrl::renameItem(eNodeKind kind) {
    // The popup's kind must match the selected node, otherwise nothing happens. Past the first
    // switch, the object belonging to that kind is known to exist.
    const Found f = selectedObjects();
    if (!cube_ || f.kind != kind) return;
    QString current, prompt, title;
    switch (kind) {
    case NODE_DIMENSION:
        if (!f.dim) return;
        current = f.dim->name();
        prompt = QStringLiteral("Enter Dimension Name");
        title = QStringLiteral("Rename Dimension");
        break;
    case NODE_HIERARCHY:
        if (!f.hier) return;
        current = f.hier->name();
        prompt = QStringLiteral("Enter Hierarchy Name");
        title = QStringLiteral("Rename Hierarchy");
        break;
    case NODE_LEVEL:
        if (!f.lev) return;
        current = f.lev->name();
        prompt = QStringLiteral("Enter Level Name");
        title = QStringLiteral("Rename Level");
        break;
    default: return;
    }
    const QString newName = ui::InputBox(prompt, title, current);
    // Cancelling the input box and clearing its text are treated alike: the old name stays.
    if (newName.isEmpty()) return;
    if (!validateItemName(newName)) return;
    // The name must be free in the whole cube, not just among the item's siblings; a non-empty
    // answer says where it is used.
    const QString where = cube_->verifyItemName(newName);
    if (!where.isEmpty()) {
        ui::MsgBox(QStringLiteral("Name ") + newName + QStringLiteral(" already used in ") + where, kWarningStyle, kErrorTitle);
        return;
    }
    // Only dimensions are held to the reserved word, in any mix of case. The measures dimension
    // itself is exempt.
    if (kind == NODE_DIMENSION && f.dim->dimensionType() != DIMENSION_TYPE_MEASURES &&
        newName.toUpper() == QLatin1String("MEASURES")) {
        ui::MsgBox(QStringLiteral("'Measures' is a reserved name, please use another name."), kWarningStyle, kErrorTitle);
        return;
    }
    // The name is read back from the object after setName, so that drawCube looks for what the
    // model really holds.
    QString stored;
    switch (kind) {
    case NODE_DIMENSION:
        f.dim->setName(newName);
        stored = f.dim->name();
        break;
    case NODE_HIERARCHY:
        f.hier->setName(newName);
        stored = f.hier->name();
        break;
    // Only NODE_LEVEL can get here, since the first switch returned for every other kind.
    default:
        f.lev->setName(newName);
        stored = f.lev->name();
        break;
    }
    // The whole tree is drawn again so that every key follows the new name. The new name is
    // unique among dimensions, hierarchies and levels, and a cube node of the same text comes
    // first, so the renamed item's node is the one that ends up selected.
    drawCube(stored);
}

void VmCubeEditCtrl::mnuDimensionRenameDimension_Click() {
    trap(ctrlSite(this), "Private Sub mnuDimensionRenameDimension_Click()", [&] { renameItem(NODE_DIMENSION); });
}

void VmCubeEditCtrl::mnuHierarchyRenameHierarchy_Click() {
    trap(ctrlSite(this), "Private Sub mnuHierarchyRenameHierarchy_Click()", [&] { renameItem(NODE_HIERARCHY); });
}

void VmCubeEditCtrl::mnuLevelRenameLevel_Click() {
    trap(ctrlSite(this), "Private Sub mnuLevelRenameLevel_Click()", [&] { renameItem(NODE_LEVEL); });
}

// ----- requests to the host -----

void VmCubeEditCtrl::mnuDimensionCalendar_Click() {
    trap(ctrlSite(this), "Private Sub mnuDimensionCalendar_Click()", [&] { emit calendarGeneration(); });
}

void VmCubeEditCtrl::mnuDCalculationRules_Click() {
    trap(ctrlSite(this), "Private Sub mnuDCalculationRules_Click()", [&] {
        // The signal carries no item, and the hierarchy and level popups emit the same one. Only
        // this handler checks the kind of the selected node first.
        if (kindOf(trvCube->selectedItem()) == NODE_DIMENSION) emit calculationRules();
    });
}

void VmCubeEditCtrl::mnuHCalculationRules_Click() {
    trap(ctrlSite(this), "Private Sub mnuHCalculationRules_Click()", [&] { emit calculationRules(); });
}

void VmCubeEditCtrl::mnuLCalculationRules_Click() {
    trap(ctrlSite(this), "Private Sub mnuLCalculationRules_Click()", [&] { emit calculationRules(); });
}

void VmCubeEditCtrl::mnuLevelDefinedProperties_Click() {
    trap(ctrlSite(this), "Private Sub mnuLevelDefinedProperties_Click()", [&] {
        if (!trvCube->selectedItem()) return;
        const Found f = selectedObjects();
        if (f.kind != NODE_LEVEL || !f.lev) return;
        // Levels of the measures dimension have no properties to request, so for them no signal
        // goes out. The other levels are sent together with their dimension and hierarchy.
        if (f.dim->dimensionType() != DIMENSION_TYPE_MEASURES)
            emit propertiesClicked(Variant(f.dim), Variant(f.hier), Variant(f.lev));
    });
}

// ----- popups -----

void VmCubeEditCtrl::mnuHierarchy_Click() {
    // Prepares the popup from the current selection. The captions are rebuilt each time from the
    // cube's own keywords for the item kinds, and every entry whose condition needs a dimension is
    // disabled when none is found.
    trap(ctrlSite(this), "Private Sub mnuHierarchy_Click()", [&] {
        if (!cube_) return;
        mnuHierarchyRenameHierarchy->setCaption(QStringLiteral("Rename ") + cube_->keyword(QStringLiteral("Hierarchy")));
        mnuHierarchyDeleteHierarchy->setCaption(QStringLiteral("Delete ") + cube_->keyword(QStringLiteral("Hierarchy")));
        mnuHierarchyAddLevel->setCaption(QStringLiteral("Add ") + cube_->keyword(QStringLiteral("Level")));
        const Found f = selectedObjects();
        const bool measures = f.dim && f.dim->dimensionType() == DIMENSION_TYPE_MEASURES;
        mnuHierarchyAddLevel->setEnabled(f.dim && !measures);
        // Deleting a hierarchy is disabled whatever is selected, though its caption is kept up to
        // date.
        mnuHierarchyDeleteHierarchy->setEnabled(false);
        mnuHierarchyDefineAttr->setEnabled(f.dim && f.dim->dimensionType() == DIMENSION_TYPE_CATEGORY);
        // Calculation rules need a dimension with at least one member.
        mnuHCalculationRules->setEnabled(f.dim && f.dim->memberCount() >= 1);
    });
}

void VmCubeEditCtrl::mnuLevel_Click() {
    trap(ctrlSite(this), "Private Sub mnuLevel_Click()", [&] {
        if (!cube_) return;
        mnuLevelRenameLevel->setCaption(QStringLiteral("Rename ") + cube_->keyword(QStringLiteral("Level")));
        mnuLevelDeleteLevel->setCaption(QStringLiteral("Delete ") + cube_->keyword(QStringLiteral("Level")));
        const Found f = selectedObjects();
        const bool measures = f.dim && f.dim->dimensionType() == DIMENSION_TYPE_MEASURES;
        if (f.dim && !measures) {
            // Only the lowest level can be deleted. Depth counts from 1 at the top, so with three
            // levels the entry is enabled for depth 3 and disabled for depths 1 and 2.
            mnuLevelDeleteLevel->setEnabled(f.lev && f.lev->Hierarchy() && f.lev->depth() == f.lev->Hierarchy()->levelCount());
            mnuLevelDefineAttr->setEnabled(f.dim->dimensionType() == DIMENSION_TYPE_CATEGORY);
        } else {
            // The measures dimension keeps its levels as they are, and without a dimension there
            // is nothing to act on.
            mnuLevelDeleteLevel->setEnabled(false);
            mnuLevelDefineAttr->setEnabled(false);
        }
        mnuLCalculationRules->setEnabled(f.dim && f.dim->memberCount() >= 1);
    });
}

// ----- Add Level, Delete Level -----

void VmCubeEditCtrl::mnuHierarchyAddLevel_Click() {
    // The dialog takes the hierarchy from the tree's selected node, so the selection has to stay
    // on it.
    trap(ctrlSite(this), "Private Sub mnuHierarchyAddLevel_Click()", [&] { openAddDialog(ADD_LEVEL); });
}

// Deletes the selected level once the user agrees. That it is the lowest one is ensured by
// mnuLevel_Click, which enables the entry; this handler checks only that a level is selected.
void VmCubeEditCtrl::mnuLevelDeleteLevel_Click() {
    trap(ctrlSite(this), "Private Sub mnuLevelDeleteLevel_Click()", [&] {
        ui::Node* node = trvCube->selectedItem();
        const Found f = objectsOf(node);
        if (f.kind != NODE_LEVEL || !f.lev) return;
        // The text is copied now because drawCube rebuilds the tree and the node pointer must not
        // be used after that.
        const QString text = node->text();
        if (ui::MsgBox(QStringLiteral("Deleting a level will delete all its members and any data associated to them. Really "
                                      "delete Level? ") +
                           f.lev->name(),
                       kConfirmStyle, QStringLiteral("Warning")) != ui::vbYes)
            return;
        f.hier->deleteLevel(f.lev);
        // The signal goes out after the model has changed but before the tree is redrawn, so a
        // receiver sees the cube without the level while the tree still shows it.
        emit levelDeleted(text, Variant(f.dim));
        // The deleted level cannot be selected again, so no name is passed for the redraw to
        // select.
        drawCube(QString());
    });
}

}  // namespace vt::cubeedit
