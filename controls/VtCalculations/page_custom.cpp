// The custom formula page (8): the formula typed, or assembled from member references (a click in
// the member tree) and keypad characters; it makes a custom formula cell, or changes the formula
// of the cell being edited, whatever kind it was.

#include "vm_calculations_ctrl.h"

#include "calc_formulas.h"
#include "calculations_private.h"

#include "model/calculated_cell.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "olap/mdx.h"
#include "ui/controls/basic.h"
#include "ui/controls/lists.h"
#include "ui/controls/treeview.h"
#include "ui/msgbox.h"
#include "ui/screen.h"
#include "ui/windows.h"

#include <algorithm>

namespace vt::calculations {

using namespace vt::ui;

namespace {

// The tree shows the wait cursor and does not repaint while it is drawn.
struct TreeDrawing {
    explicit TreeDrawing(TreeView* tree) {
        Screen::setMousePointer(vbHourglass);
        LockWindowUpdate(tree->hWnd());
    }
    ~TreeDrawing() {
        LockWindowUpdate(0);
        Screen::setMousePointer(vbDefault);
    }
};

// The icon of a member's node: the depth of its level (the deepest icon below the twelfth level).
int depthImage(const MemberRef& m) {
    const LevelRef l = m->level();
    return std::clamp(l ? l->depth() : 1, 1, 12);
}

}  // namespace

void VmCalculationsCtrl::setupStep8() {
    trap(site(this), "Private Sub setupStep8()", [&] {
        if (editMode && pEditCell) {
            txtIndCustom->setText(pEditCell->name());
            txtIndCustom->setEnabled(false);
            txtSCCustom2->setText(pEditCell->subCubeFormula());
        } else if (!inEditRule_) {
            const QString name = memberName() + QString::number(nextCCIndex(memberName()));
            txtIndCustom->setText(name);
            calcName = name;
            inEditRule_ = true;
        }
        cmbSCCustom->clear();
        for (int i = 1; i <= cube_->dimensionCount(); ++i) cmbSCCustom->addItem(cube_->dimensionAt(i)->name());
        MemberRef owner = pSelMember;
        if (!owner && pEditCell) owner = pEditCell->belongsToMember();
        const DimensionRef home = owner ? owner->Dimension() : nullptr;
        int entry = -1;
        for (int i = 0; home && i < cmbSCCustom->listCount(); ++i)
            if (cmbSCCustom->list(i) == home->name()) {
                entry = i;
                break;
            }
        // Without the member's dimension among the entries the first dimension is shown.
        if (entry < 0 && cmbSCCustom->listCount() > 0) entry = 0;
        if (entry >= 0) cmbSCCustom->setListIndex(entry);
    });
}

void VmCalculationsCtrl::cmbSCCustom_Click() {
    trap(site(this), "Private Sub cmbSCCustom_Click()", [&] {
        shownDimension = cmbSCCustom->listIndex() >= 0 ? cube_->dimensionByName(cmbSCCustom->list(cmbSCCustom->listIndex())) : nullptr;
        if (!shownDimension) {
            cmbSCHierarchies->setVisible(false);
            tvwSCCustom->nodes().clear();
            return;
        }
        if (shownDimension->hierarchyCount() <= 1 || shownDimension->dimensionType() == DIMENSION_TYPE_MEASURES) {
            cmbSCHierarchies->setVisible(false);
            drawTreeCustom();
            return;
        }
        cmbSCHierarchies->setVisible(true);
        cmbSCHierarchies->clear();
        for (int i = 1; i <= shownDimension->hierarchyCount(); ++i) cmbSCHierarchies->addItem(shownDimension->hierarchyAt(i)->name());
        cmbSCHierarchies->setListIndex(0);  // draws the tree of the first hierarchy
        nodeToggled = false;
    });
}

void VmCalculationsCtrl::cmbSCHierarchies_Change() {
    trap(site(this), "Private Sub cmbSCHierarchies_Change()", [&] {
        drawTreeCustom();
        nodeToggled = false;
    });
}

void VmCalculationsCtrl::drawTreeCustom() {
    trap(site(this), "Private Sub drawTreeCustom()", [&] {
        TreeView* tree = tvwSCCustom;
        TreeDrawing drawing(tree);
        shownHierName = cmbSCHierarchies->visible() ? cmbSCHierarchies->text() : QString();
        tree->nodes().clear();
        if (!shownDimension) return;
        HierarchyRef h;
        if (!shownHierName.isEmpty())
            h = shownDimension->hierarchyByName(shownHierName);
        else if (shownDimension->hierarchyCount() >= 1)
            h = shownDimension->hierarchyAt(1);
        if (!h || h->levelCount() < 1) return;
        const LevelRef top = h->levelAt(1);
        for (int i = 1; i <= top->memberCount(); ++i) {
            const MemberRef m = top->memberAt(i);
            const int image = depthImage(m);
            Node* node = tree->nodes().add(QStringLiteral("K") + m->fullPathI(), m->caption(), image, image);
            recursiveChildSearch(m, node);
        }
        if (tree->nodes().count() > 0) {
            Node* first = tree->nodes().item(1);
            tree->setSelectedItem(first);
            first->ensureVisible();
        }
    });
}

void VmCalculationsCtrl::recursiveChildSearch(const MemberRef& aMember, Node* aNode) {
    for (int i = 1; i <= aMember->childCount(); ++i) {
        const MemberRef child = aMember->childAt(i);
        const int image = depthImage(child);
        Node* node = tvwSCCustom->nodes().add(aNode, tvwChild, QStringLiteral("K") + child->fullPathI(), child->caption(), image, image);
        recursiveChildSearch(child, node);
    }
}

void VmCalculationsCtrl::tvwSCCustom_Click() {
    trap(site(this), "Private Sub tvwSCCustom_Click()", [&] {
        // The click that ends an expand or collapse adds nothing.
        if (nodeToggled) {
            nodeToggled = false;
            return;
        }
        Node* node = tvwSCCustom->selectedItem();
        if (!node) return;
        const QString dimension = cmbSCCustom->listIndex() >= 0 ? cmbSCCustom->list(cmbSCCustom->listIndex()) : cmbSCCustom->text();
        const QString hierarchy = cmbSCHierarchies->visible() ? cmbSCHierarchies->text() : QString();
        txtSCCustom2->setText(txtSCCustom2->text() + QLatin1Char(' ') + memberReference(dimension, hierarchy, node->text()));
        nodeToggled = false;
    });
}

void VmCalculationsCtrl::tvwSCCustom_Expand() {
    trap(site(this), "Private Sub tvwSCCustom_Expand(ByVal Node As MSComctlLib.Node)", [&] { nodeToggled = true; });
}

void VmCalculationsCtrl::butPad_Click(int Index) {
    trap(site(this), "Private Sub butPad_Click(Index As Integer)",
         [&] { txtSCCustom2->setText(txtSCCustom2->text() + butPad(Index)->caption()); });
}

bool VmCalculationsCtrl::postProcessStep8() {
    return trapResult<bool>(site(this), "Private Function postProcessStep8() As Boolean", [&](bool& ok) {
        const QString formula = txtSCCustom2->text();
        if (!(editMode && pEditCell) && !nameAvailable(calcName, runCell)) return;
        // A formula the provider cannot read stops every build of the cube: the user is told where,
        // and keeps it or goes back to it.
        const olap::MdxProblem problem = olap::findMdxProblem(formula, QStringLiteral("It"));
        if (problem.position > 0 &&
            MsgBox(msg::unreadableFormula(problem.position, problem.message),
                   vbYesNo + vbExclamation + vbDefaultButton2 + vbSystemModal + vbMsgBoxSetForeground, QStringLiteral("Warning")) != vbYes)
            return;
        if (editMode && pEditCell) {
            CalculatedCellRef cell = cube_->calculatedCellByName(pEditCell->name());
            if (!cell) cell = pEditCell;
            cell->setCalculationType(CALCTYPE_CUSTOM_FORMULA);
            cell->setSubCubeFormula(formula);
            calcDone = true;
            doneCell = cell;
            ok = true;
            return;
        }
        if (runCell) {
            // Back from the subcube page and on again: the cell of the first pass takes the new
            // name and formula and keeps its subcube.
            if (runCell->name() != calcName) {
                cube_->deleteCalculatedCell(runCell);
                runCell->setName(calcName);
                cube_->addCalculatedCell(runCell);
            }
            runCell->setSubCubeFormula(formula);
            pEditCell = runCell;
            calcDone = true;
            doneCell = runCell;
            ok = true;
            return;
        }
        if (!createCell(CALCTYPE_CUSTOM_FORMULA, formula, QString(), QString())) return;
        runCell = doneCell;
        pEditCell = doneCell;
        ok = true;
    });
}

}  // namespace vt::calculations
