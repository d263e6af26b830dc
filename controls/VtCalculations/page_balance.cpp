// The balance page (9), an opening or closing balance taken from another period, and the movement
// page (11), a measure's change against the previous period on a chosen time level. Both choose
// a time dimension and its hierarchy through choosers: a list for several candidates, a label in
// its place for one ("Undefined" for no time dimension).

#include "vm_calculations_ctrl.h"

#include "calc_formulas.h"
#include "calculations_private.h"

#include "model/calculated_cell.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "ui/controls/basic.h"
#include "ui/controls/lists.h"

namespace vt::calculations {

using namespace vt::ui;

// ----- balance -----

void VmCalculationsCtrl::setupStep9() {
    // Fills the page from the cube on entry. The two measure lists come first, then the time
    // chooser, whose click handler goes on to fill the hierarchy chooser.
    trap(site(this), "Private Sub setupStep9()", [&] {
        proposeName(txtIndBalance);
        const DimensionRef measures = measureDimension();
        fillMeasureList(cmbACBalMeasures(0), measures);
        fillMeasureList(cmbACBalMeasures(1), measures);
        // Both lists are filled from the same dimension, so one count answers for both; an empty
        // list has no entry 0 to select.
        if (cmbACBalMeasures(0)->listCount() > 0) {
            cmbACBalMeasures(0)->setListIndex(0);
            cmbACBalMeasures(1)->setListIndex(0);
        }
        const int n = cube_->timeDimensionCount();
        if (n == 0) {
            showAsLabel(cmbACBalTime(0), lblACBalTime(0), QStringLiteral("Undefined"));
        } else if (n == 1) {
            showAsLabel(cmbACBalTime(0), lblACBalTime(0), cube_->timeDimensionAt(1)->name());
            // A label raises no click, so the handler is called by hand. Any index other than 0
            // makes it read the label's caption instead of the list, and the caption must already
            // be set by then.
            cmbACBalTime_Click(3);
        } else {
            ComboBox* list = cmbACBalTime(0);
            list->clear();
            list->setVisible(true);
            list->zOrder(0);
            // The cube counts its dimensions from 1 and the list its entries from 0, so entry 0
            // holds timeDimensionAt(1).
            for (int i = 1; i <= n; ++i) list->addItem(cube_->timeDimensionAt(i)->name());
            list->setListIndex(0);
        }
    });
}

// Refills the hierarchy chooser for the chosen time dimension. Index 0 is the list's own click;
// setupStep9 passes 3 when the single dimension stands in the label. A name the cube does not know
// leaves the hierarchy chooser untouched.
void VmCalculationsCtrl::cmbACBalTime_Click(int Index) {
    trap(site(this), "Private Sub cmbACBalTime_Click(Index As Integer)", [&] {
        ComboBox* list = cmbACBalTime(0);
        const QString name = Index == 0 && list->listCount() > 0 ? list->text() : lblACBalTime(0)->caption();
        const DimensionRef d = cube_->dimensionByName(name);
        if (!d) return;
        ComboBox* hiers = cmbACBalHier(0);
        // With fewer than two hierarchies there is nothing to choose: the label takes the only
        // name, or stays blank when there is none.
        if (d->hierarchyCount() < 2) {
            showAsLabel(hiers, lblACBalHier(0), d->hierarchyCount() == 1 ? d->hierarchyAt(1)->name() : QString());
            cmbACBalHier_Click(Index == 0 ? 0 : 3);
            return;
        }
        lblACBalHier(0)->setVisible(false);
        hiers->clear();
        hiers->setVisible(true);
        for (int i = 1; i <= d->hierarchyCount(); ++i) hiers->addItem(d->hierarchyAt(i)->name());
        hiers->setListIndex(0);
    });
}

void VmCalculationsCtrl::cmbACBalHier_Click(int Index) {
    // The chosen hierarchy is read again by Finish; choosing it changes nothing on the page.
    trap(site(this), "Private Sub cmbACBalHier_Click(Index As Integer)", [&] {});
}

// Reads the choosers afresh and builds the cell from them. Each early return comes before
// createCell, so a refused Finish makes no cell and leaves the user's choices on the page.
bool VmCalculationsCtrl::postProcessStep9() {
    return trapResult<bool>(site(this), "Private Function postProcessStep9() As Boolean", [&](bool& ok) {
        const DimensionRef time = chosenTimeDimension(choiceOf(cmbACBalTime(0), lblACBalTime(0)), true);
        if (!time) return;
        const HierarchyRef h = chosenHierarchy(time, choiceOf(cmbACBalHier(0), lblACBalHier(0)), true);
        if (!h) return;
        // Levels are numbered from 1 at the top, so the count is also the number of the deepest
        // level: with Year, Quarter and Month, k is 3 and lowest is Month.
        const int k = h->levelCount();
        if (k < 1) return refuse(msg::noLevel(h->name()));
        const LevelRef lowest = h->levelAt(k);
        const QString a = measureChoice(cmbACBalMeasures(0));
        const QString b = measureChoice(cmbACBalMeasures(1));
        if (a.isEmpty() || b.isEmpty()) return refuse(msg::noMeasure());
        const bool open = radACBalance1(0)->value();

        QString condition, definition;
        if (open) {
            // The opening balance is built around the level's first member, so memberAt(1) must
            // exist before it is read.
            if (lowest->memberCount() < 1) return refuse(msg::emptyLevel(lowest->name()));
            const MemberRef first = lowest->memberAt(1);
            // The condition takes the member's caption while the definition takes its name; the
            // two may differ, so keep them apart.
            condition = balanceOpenCondition(time->name(), first->caption());
            definition = QStringLiteral(":NOT:") + first->name();
        } else {
            condition = balanceCloseCondition(time->name(), lowest->name());
            // Each member adds its own prefix with no other separator: members Jan and Feb give
            // ":NOT:Jan:NOT:Feb". The opening case above names the first member only.
            for (int i = 1; i <= lowest->memberCount(); ++i) definition += QStringLiteral(":NOT:") + lowest->memberAt(i)->name();
        }
        const QString formula = balanceFormula(open, time->name(), lowest->name(), measureDimension()->name(), a, b);
        ok = createCell(CALCTYPE_BALANCE, formula, condition, definition);
    });
}

// ----- movement -----

void VmCalculationsCtrl::setupStep11() {
    // Starts a chain in which each chooser fills the next: time dimension, then hierarchy, then
    // level. A list passes the choice on through its click, a label through a direct call to the
    // handler.
    trap(site(this), "Private Sub setupStep11()", [&] {
        proposeName(txtIndMovement);
        fillMeasureList(cmbACMovMeasures, measureDimension());
        if (cmbACMovMeasures->listCount() > 0) cmbACMovMeasures->setListIndex(0);
        const int n = cube_->timeDimensionCount();
        if (n == 0) {
            showAsLabel(cmbACMovTime, lblACMovTme, QStringLiteral("Undefined"));
        } else if (n == 1) {
            // The label must be set before the handler runs, because the handler reads its
            // dimension name back from this list and label pair.
            showAsLabel(cmbACMovTime, lblACMovTme, cube_->timeDimensionAt(1)->name());
            cmbACMovTime_Click();
        } else {
            lblACMovTme->setVisible(false);
            cmbACMovTime->clear();
            cmbACMovTime->setVisible(true);
            for (int i = 1; i <= n; ++i) cmbACMovTime->addItem(cube_->timeDimensionAt(i)->name());
            cmbACMovTime->setListIndex(0);
        }
    });
}

// Offers the hierarchies of the chosen time dimension. Unlike its balance counterpart it needs no
// index, since choiceOf is given both the list and the label.
void VmCalculationsCtrl::cmbACMovTime_Click() {
    trap(site(this), "Private Sub cmbACMovTime_Click()", [&] {
        const DimensionRef d = cube_->dimensionByName(choiceOf(cmbACMovTime, lblACMovTme));
        if (!d) return;
        if (d->hierarchyCount() < 2) {
            showAsLabel(cmbACMovHier, lblACMovHier, d->hierarchyCount() == 1 ? d->hierarchyAt(1)->name() : QString());
            cmbACMovHier_Click();
            return;
        }
        lblACMovHier->setVisible(false);
        cmbACMovHier->clear();
        cmbACMovHier->setVisible(true);
        for (int i = 1; i <= d->hierarchyCount(); ++i) cmbACMovHier->addItem(d->hierarchyAt(i)->name());
        cmbACMovHier->setListIndex(0);
    });
}

// Looks up the dimension and hierarchy again by name, as no chosen object is kept between clicks,
// and then offers the hierarchy's levels. When either lookup fails, the level list is emptied so
// that it keeps no levels of an earlier choice.
void VmCalculationsCtrl::cmbACMovHier_Click() {
    trap(site(this), "Private Sub cmbACMovHier_Click()", [&] {
        const DimensionRef d = cube_->dimensionByName(choiceOf(cmbACMovTime, lblACMovTme));
        const HierarchyRef h = d ? d->hierarchyByName(choiceOf(cmbACMovHier, lblACMovHier)) : nullptr;
        if (!h) {
            cmbACMovLevel->clear();
            return;
        }
        if (h->levelCount() < 2) {
            showAsLabel(cmbACMovLevel, lblACMovLevel, h->levelCount() == 1 ? h->levelAt(1)->name() : QString());
            return;
        }
        lblACMovLevel->setVisible(false);
        cmbACMovLevel->clear();
        cmbACMovLevel->setVisible(true);
        for (int i = 1; i <= h->levelCount(); ++i) cmbACMovLevel->addItem(h->levelAt(i)->name());
        // Entry 0 is the hierarchy's top level, so the user has to pick a deeper one to get, say,
        // a month-on-month change.
        cmbACMovLevel->setListIndex(0);
    });
}

bool VmCalculationsCtrl::postProcessStep11() {
    return trapResult<bool>(site(this), "Private Function postProcessStep11() As Boolean", [&](bool& ok) {
        const DimensionRef time = chosenTimeDimension(choiceOf(cmbACMovTime, lblACMovTme), true);
        if (!time) return;
        const HierarchyRef h = chosenHierarchy(time, choiceOf(cmbACMovHier, lblACMovHier), true);
        if (!h) return;
        // The level is looked up within the chosen hierarchy, not across the whole dimension, so
        // it always belongs to the hierarchy on show.
        const LevelRef level = h->levelByName(choiceOf(cmbACMovLevel, lblACMovLevel));
        if (!level) return refuse(msg::noLevel(h->name()));
        const QString measure = measureChoice(cmbACMovMeasures);
        if (measure.isEmpty()) return refuse(msg::noMeasure());
        // The change against the previous member, computed on the chosen level only.
        const QString formula = movementFormula(time->name(), measureDimension()->name(), measure);
        // Condition and definition stay empty here, unlike for a balance: the restriction to one
        // level is made on the cell's subcube, in the callback that receives the new cell.
        ok = createCell(CALCTYPE_MOVEMENT, formula, QString(), QString(), [&](const CalculatedCellRef& cell) {
            // find gives a null pointer when the subcube has no entry for the time dimension; the
            // cell then keeps its subcube as it is.
            if (const SubCubeItemRef* item = cell->subCubeDefinition()->find(time->name())) {
                (*item)->setSubCubeMemberSet(A_SINGLE_LEVEL);
                (*item)->setSubCubeLevel(level);
            }
        });
    });
}

}  // namespace vt::calculations
