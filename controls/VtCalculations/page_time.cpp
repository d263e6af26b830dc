// The growth page (2) and the time series page (3): a measure, a time dimension with one of its
// hierarchies and levels, and the way the change or the series is worked out.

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
#include "ui/controls/ranges.h"

namespace vt::calculations {

using namespace vt::ui;

namespace {

// Every member of a dimension's first hierarchy, by caption, in the order they were added.
void fillWithFirstHierarchy(ComboBox* list, const DimensionRef& d) {
    list->clear();
    // The list was cleared first, so a missing dimension leaves it empty instead of showing the
    // members of an earlier one.
    if (!d || d->hierarchyCount() < 1) return;
    const HierarchyRef h = d->hierarchyAt(1);
    for (int i = 1; i <= h->memberCount(); ++i) list->addItem(h->memberAt(i)->caption());
    if (list->listCount() > 0) list->setListIndex(0);
}

// The time dimensions of the cube into a chooser: the list for several, the label for one (then
// `chosen` runs) or "Undefined" for none.
template <class Chosen>
void fillTimeChooser(const CubeRef& cube, ComboBox* list, Label* label, Chosen chosen) {
    // One of the two controls ends up visible in each case: the label for none or one, the list
    // for several. The handlers read the choice through choiceOf, which is given both controls.
    const int k = cube->timeDimensionCount();
    if (k == 0) {
        list->clear();
        list->setVisible(false);
        label->setCaption(QStringLiteral("Undefined"));
        label->setVisible(true);
        return;
    }
    if (k == 1) {
        list->clear();
        list->setVisible(false);
        label->setCaption(cube->timeDimensionAt(1)->name());
        label->setVisible(true);
        // With a single dimension there is no list entry to select, so the next chooser has to be
        // filled by this call.
        chosen();
        return;
    }
    list->clear();
    label->setVisible(false);
    list->setVisible(true);
    for (int i = 1; i <= k; ++i) list->addItem(cube->timeDimensionAt(i)->name());
    // `chosen` is not run on this path. Selecting the first entry leaves the next chooser to the
    // list's own click handler.
    list->setListIndex(0);
}

// The hierarchies of a dimension into a chooser: the label for one (or none), the list for several.
template <class Chosen>
void fillHierarchyChooser(const DimensionRef& d, ComboBox* list, Label* label, Chosen chosen) {
    // Unlike the time chooser, `chosen` also runs when there is no hierarchy, so the level chooser
    // that depends on this one is brought up to date too.
    if (d->hierarchyCount() < 2) {
        list->clear();
        list->setVisible(false);
        label->setCaption(d->hierarchyCount() == 1 ? d->hierarchyAt(1)->name() : QString());
        label->setVisible(true);
        chosen();
        return;
    }
    label->setVisible(false);
    list->clear();
    list->setVisible(true);
    for (int i = 1; i <= d->hierarchyCount(); ++i) list->addItem(d->hierarchyAt(i)->name());
    list->setListIndex(0);
}

}  // namespace

// ----- growth -----

void VmCalculationsCtrl::setupStep2() {
    trap(site(this), "Private Sub setupStep2()", [&] {
        proposeName(txtIndGrowth);
        cmbSCGrowthBased->clear();
        cmbSCGrowthTime(0)->clear();
        fillWithFirstHierarchy(cmbSCGrowthBased, measureDimension());
        // Starts a chain: the time dimension fills the hierarchies, and the hierarchy fills the
        // levels. For a cube with one time dimension of one hierarchy, both names appear as labels
        // and the user picks just the level.
        fillTimeChooser(cube_, cmbSCGrowthTime(0), lblSCGrowthTime, [&] { cmbSCGrowthTime_Click(0); });
    });
}

void VmCalculationsCtrl::cmbSCGrowthTime_Click(int Index) {
    trap(site(this), "Private Sub cmbSCGrowthTime_Click(Index As Integer)", [&] {
        const DimensionRef d = cube_->dimensionByName(choiceOf(cmbSCGrowthTime(0), lblSCGrowthTime));
        if (!d) return;
        fillHierarchyChooser(d, cmbSCGrowthHier(0), lblSCGrowthHier, [&] { cmbSCGrowthHier_Click(0); });
    });
}

void VmCalculationsCtrl::cmbSCGrowthHier_Click(int Index) {
    trap(site(this), "Private Sub cmbSCGrowthHier_Click(Index As Integer)", [&] {
        const DimensionRef d = cube_->dimensionByName(choiceOf(cmbSCGrowthTime(0), lblSCGrowthTime));
        // The hierarchy is found again from the texts on the page, so the time dimension and the
        // hierarchy chooser must be filled before this runs.
        const HierarchyRef h = d ? d->hierarchyByName(choiceOf(cmbSCGrowthHier(0), lblSCGrowthHier)) : nullptr;
        ComboBox* levels = cmbSCGrowthLevel(0);
        if (!h) {
            levels->clear();
            return;
        }
        lblSCGrowthLevel->setVisible(false);
        levels->setVisible(true);
        levels->clear();
        // "Period" is not a level but the choice of no fixed level, and it must stay at index 0.
        // With Year, Quarter and Month the list reads Period, Year, Quarter, Month, and Quarter
        // has index 2.
        levels->addItem(QStringLiteral("Period"));
        for (int i = 1; i <= h->levelCount(); ++i) levels->addItem(h->levelAt(i)->name());
        levels->setListIndex(0);
    });
}

// Checks the choices in the order they depend on each other, then builds the formula and creates
// the cell. Each failed check returns before createCell, so a refused page adds nothing.
bool VmCalculationsCtrl::postProcessStep2() {
    return trapResult<bool>(site(this), "Private Function postProcessStep2() As Boolean", [&](bool& ok) {
        const DimensionRef time = chosenTimeDimension(choiceOf(cmbSCGrowthTime(0), lblSCGrowthTime), true);
        if (!time) return;
        const HierarchyRef h = chosenHierarchy(time, choiceOf(cmbSCGrowthHier(0), lblSCGrowthHier), true);
        if (!h) return;
        const QString levelText = choiceOf(cmbSCGrowthLevel(0), lblSCGrowthLevel);
        // The index is tested, not the text, so a real level that happens to be called "Period"
        // would still count as a level.
        const bool levelChosen = cmbSCGrowthLevel(0)->listIndex() >= 1;
        const LevelRef chosenLevel = levelChosen ? h->levelByName(levelText) : nullptr;
        if (levelChosen && !chosenLevel) return refuse(msg::noLevel(h->name()));
        const QString measure = cmbSCGrowthBased->listIndex() >= 0 ? cmbSCGrowthBased->text() : QString();
        if (measure.isEmpty()) return refuse(msg::noMeasure());

        const bool percentage = badSCGrowthView(0)->value();
        QString condition, definition;
        // Only growth in percent has a condition and a definition. The definition takes the first
        // member of each level, from the lowest up: with Year, Quarter and Month it is ":NOT:" and
        // the first month, ":NOT:" and the first quarter, ":NOT:" and the first year.
        if (percentage) {
            for (int i = h->levelCount(); i >= 1; --i) {
                const LevelRef l = h->levelAt(i);
                // The next line reads member 1 of the level, so a level without members has to be
                // refused before it.
                if (l->memberCount() < 1) return refuse(msg::emptyLevel(l->name()));
                definition += QStringLiteral(":NOT:") + l->memberAt(1)->name();
            }
            condition = growthCondition(time->name());
        }
        // With "Period" chosen an empty level name is passed, not the word itself.
        const QString formula = growthFormula(time->name(), measureDimension()->name(), measure, levelChosen ? levelText : QString(), percentage);
        // The function passed here receives the cell and narrows its subcube: the time dimension's
        // entry is set to the members at the chosen level. With "Period" it returns at once and
        // the subcube stays as it was.
        ok = createCell(CALCTYPE_GROWTH, formula, condition, definition, [&](const CalculatedCellRef& cell) {
            if (!chosenLevel) return;
            if (const SubCubeItemRef* item = cell->subCubeDefinition()->find(time->name())) {
                (*item)->setSubCubeMemberSet(A_SINGLE_LEVEL);
                (*item)->setSubCubeLevel(chosenLevel);
            }
        });
    });
}

// ----- time series -----

void VmCalculationsCtrl::setupStep3() {
    trap(site(this), "Private Sub setupStep3()", [&] {
        proposeName(txtIndTime);
        cmbSCTimeBased(0)->clear();
        cmbSCTime(0)->clear();
        // The members come from the selected member's own dimension, which need not be the
        // measures. postProcessStep3 therefore names that same dimension in the formula and
        // refuses when no member is selected.
        fillWithFirstHierarchy(cmbSCTimeBased(0), pSelMember ? pSelMember->Dimension() : nullptr);
        fillTimeChooser(cube_, cmbSCTime(0), lblSCTimeDim, [&] { cmbSCTime_Click(0); });
    });
}

void VmCalculationsCtrl::cmbSCTime_Click(int Index) {
    trap(site(this), "Private Sub cmbSCTime_Click(Index As Integer)", [&] {
        const DimensionRef d = cube_->dimensionByName(choiceOf(cmbSCTime(0), lblSCTimeDim));
        if (!d) return;
        fillHierarchyChooser(d, cmbSCTimeHier(0), lblSCTimeHier, [&] { cmbSCTimeHier_Click(0); });
    });
}

// Splits the levels in two: the lowest goes into a label and the ones above it are offered as the
// period. For Year, Quarter and Month the list holds Year and Quarter, and the label shows Month.
void VmCalculationsCtrl::cmbSCTimeHier_Click(int Index) {
    trap(site(this), "Private Sub cmbSCTimeHier_Click(Index As Integer)", [&] {
        const DimensionRef d = cube_->dimensionByName(choiceOf(cmbSCTime(0), lblSCTimeDim));
        const HierarchyRef h = d ? d->hierarchyByName(choiceOf(cmbSCTimeHier(0), lblSCTimeHier)) : nullptr;
        ComboBox* levels = cmbSCTimeLevel(0);
        if (!h) {
            levels->clear();
            lblSCTimeLowestLevel->setCaption(QString());
            return;
        }
        const int n = h->levelCount();
        // With one level there is nothing to choose between, so its name is shown both as the
        // period and as the lowest level. With no level both are empty.
        if (n < 2) {
            const QString only = n == 1 ? h->levelAt(1)->name() : QString();
            showAsLabel(levels, lblSCTimeLevel, only);
            lblSCTimeLowestLevel->setCaption(only);
            return;
        }
        lblSCTimeLevel->setVisible(false);
        levels->clear();
        levels->setVisible(true);
        for (int i = 1; i <= n; ++i) {
            if (i == n)
                lblSCTimeLowestLevel->setCaption(h->levelAt(i)->name());
            else
                levels->addItem(h->levelAt(i)->name());
        }
        // At least two levels exist here, so the list has an entry to select.
        levels->setListIndex(0);
    });
}

bool VmCalculationsCtrl::postProcessStep3() {
    return trapResult<bool>(site(this), "Private Function postProcessStep3() As Boolean", [&](bool& ok) {
        const DimensionRef time = chosenTimeDimension(choiceOf(cmbSCTime(0), lblSCTimeDim), true);
        if (!time) return;
        const HierarchyRef h = chosenHierarchy(time, choiceOf(cmbSCTimeHier(0), lblSCTimeHier), true);
        if (!h) return;
        const bool rolling = radSCTimePeriod(1)->value();
        const LevelRef periodLevel = h->levelByName(choiceOf(cmbSCTimeLevel(0), lblSCTimeLevel));
        // A rolling series counts periods and can do without a period level; the other kind
        // cannot. When a rolling series has no level, LEVEL_TYPE_NONE is passed on in the formula
        // call below.
        if (!rolling && !periodLevel) return refuse(msg::noLevel(h->name()));
        const QString measure = measureChoice(cmbSCTimeBased(0));
        if (measure.isEmpty() || !pSelMember) return refuse(msg::noMeasure());
        bool numeric = false;
        // The number shown on the page is used if it reads as a whole number once trimmed, so " 3
        // " gives 3. Otherwise the value of the up-down control is taken.
        int periods = lblSCTimeNum->caption().trimmed().toInt(&numeric);
        if (!numeric) periods = UpDown1->value();
        // The formula gets the type of the period level, not its name, so the level types in the
        // model have to be set for this page.
        const QString formula = timeSeriesFormula(radSCTimeBy(1)->value(), rolling, periods,
                                                  periodLevel ? periodLevel->levelType() : LEVEL_TYPE_NONE,
                                                  pSelMember->Dimension()->name(), measure);
        ok = createCell(CALCTYPE_TIME_SERIES, formula, QString(), QString());
    });
}

}  // namespace vt::calculations
