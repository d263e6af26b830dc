// The tab "Properties": the dimension, hierarchy and levels of one hierarchy in a small tree, the
// description of the chosen node, and the member property editor on the chosen level.

#include "controls/VtFreeformEdit/freeform_private.h"
#include "controls/VtFreeformEdit/vm_freeform_edit_ctrl.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"

namespace vt::freeform {

// Fills a small tree with one dimension, its chosen hierarchy and that hierarchy's levels, and
// shows the details of the selected node. The first letter of a node's key (D, H or L) tells
// trvCubeProperties_Click() what the node stands for, and the node texts up the parent chain serve
// to find the model object by name. Selecting a node in code is followed by a direct call of the
// click handler, both after filling the tree and on a mouse press.
void VmFreeformEditCtrl::VmCubeEditCtrl1_propertiesClicked(const DimensionRef& aDim, const HierarchyRef& aHie,
                                                           const LevelRef& aLev) {
    trap(ctrlSite(this),
         "Private Sub VmCubeEditCtrl1_propertiesClicked(ByVal aDim As Dimension, ByVal aHie As Hierarchy, ByVal aLev As level)",
         [&] {
             if (!aDim || !aHie) return;
             ui::Nodes& nodes = trvCubeProperties->nodes();
             nodes.clear();
             // The names are joined to keep keys apart: dimension Time, hierarchy Period and level
             // Year give "DTime", "HTimePeriod" and "LTimePeriodYear". The leading letter must
             // stay, as the click handler branches on it.
             const QString dKey = QStringLiteral("D") + aDim->name();
             const QString hKey = QStringLiteral("H") + aDim->name() + aHie->name();
             ui::Node* d = nodes.add(dKey, aDim->name());
             ui::Node* h = nodes.add(d, ui::tvwChild, hKey, aHie->name());
             for (int i = 1; i <= aHie->levelCount(); ++i) {
                 const LevelRef l = aHie->levelAt(i);
                 nodes.add(h, ui::tvwChild, QStringLiteral("L") + aDim->name() + aHie->name() + l->name(), l->name());
             }
             d->setExpanded(true);
             h->setExpanded(true);
             // A null level, or one without a node, selects nothing here; the click handler copes
             // with an empty selection.
             if (aLev)
                 if (ui::Node* n = nodes.find(QStringLiteral("L") + aDim->name() + aHie->name() + aLev->name()))
                     trvCubeProperties->setSelectedItem(n);
             trvCubeProperties_Click();
             openTab(TAB_PROPERTIES);
         });
}

void VmFreeformEditCtrl::trvCubeProperties_Click() {
    trap(ctrlSite(this), "Private Sub trvCubeProperties_Click()", [&] {
        mouseWait();
        ui::Node* node = trvCubeProperties->selectedItem();
        // Leaves early with the cursor restored, because the lookups below need both a node and
        // the cube.
        if (!node || !cube_) {
            mouseNormal();
            return;
        }
        const QChar kind = node->key().at(0);
        if (kind == QLatin1Char('D')) {
            const DimensionRef d = cube_->dimensionByName(node->text());
            if (!d) raiseError(91);
            edtCubeDesc->setText(d->description());
            // Member properties belong to a level, so the property editor is disabled for a
            // dimension.
            if (VmPropertyEditCtrl1) ui::lateLet(VmPropertyEditCtrl1, QStringLiteral("enabled"), false);
        } else if (kind == QLatin1Char('L')) {
            const DimensionRef d = cube_->dimensionByName(node->parent()->parent()->text());
            // A failed lookup passes null down the chain, so the one test of l covers a missing
            // dimension, hierarchy or level, for example after a rename since the tree was filled.
            const HierarchyRef h = d ? d->hierarchyByName(node->parent()->text()) : nullptr;
            const LevelRef l = h ? h->levelByName(node->text()) : nullptr;
            if (!l) raiseError(91);
            edtCubeDesc->setText(l->description());
            if (VmPropertyEditCtrl1) {
                ui::lateLet(VmPropertyEditCtrl1, QStringLiteral("enabled"), true);
                ui::lateSet(VmPropertyEditCtrl1, QStringLiteral("theLevel"), Variant(l));
            }
        } else {
            const DimensionRef d = cube_->dimensionByName(node->parent()->text());
            const HierarchyRef h = d ? d->hierarchyByName(node->text()) : nullptr;
            if (!h) raiseError(91);
            edtCubeDesc->setText(h->description());
        }
        mouseNormal();
    });
}

void VmFreeformEditCtrl::trvCubeProperties_MouseDown(int16_t Button, int16_t, float X, float Y) {
    trap(ctrlSite(this), "Private Sub trvCubeProperties_MouseDown(Button As Integer, Shift As Integer, X As Single, Y As Single)",
         [&] {
             // Other buttons leave the selection and the shown description as they are.
             if (Button != ui::vbLeftButton) return;
             ui::Node* n = trvCubeProperties->hitTest(X, Y);
             // A press beside the nodes keeps the current selection.
             if (!n) return;
             trvCubeProperties->setSelectedItem(n);
             trvCubeProperties_Click();
         });
}

}  // namespace vt::freeform
