// The pages on two measures (ratio 4, difference 5, percent of difference 6, percent of markup 7)
// and the variance page (10), which subtracts one member of the wizard member's dimension from
// another.

#include "vm_calculations_ctrl.h"

#include "calc_formulas.h"
#include "calculations_private.h"

#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "ui/controls/basic.h"
#include "ui/controls/lists.h"

namespace vt::calculations {

using namespace vt::ui;

// ----- two measures -----

void VmCalculationsCtrl::setupTwoMeasures(int page) {
    // Page number minus 4 picks the entry, so this setup is for pages 4 to 7 and the order of the
    // array must follow theirs: page 6 takes index 2, "setupStep6".
    static const char* const procedures[] = {"Private Sub setupStep4()", "Private Sub setupStep5()", "Private Sub setupStep6()",
                                             "Private Sub setupStep7()"};
    trap(site(this), procedures[page - 4], [&] {
        proposeName(twoMeasureNameBox(page));
        CtlArray<ComboBox>& lists = twoMeasureLists(page);
        lists(0)->clear();
        lists(1)->clear();
        const DimensionRef measures = measureDimension();
        fillMeasureList(lists(0), measures);
        fillMeasureList(lists(1), measures);
        // Both lists are filled from the same dimension, so they start on the same measure and the
        // user changes at least one. A list without entries is left unselected, because row 0 does
        // not exist in it.
        for (int i = 0; i <= 1; ++i)
            if (lists(i)->listCount() > 0) lists(i)->setListIndex(0);
    });
}

// Keeps the page's wording in step with the first measure; a change in the second list (Index 1)
// leaves the label alone.
void VmCalculationsCtrl::cmbSCPDiff_Click(int Index) {
    trap(site(this), "Private Sub cmbSCPDiff_Click(Index As Integer)", [&] {
        if (Index == 0) lblSCPDiff4->setCaption(cmbSCPDiff(0)->text());
    });
}

// Here it is the second measure that the label repeats, the reverse of the difference page, so the
// two index tests are not interchangeable.
void VmCalculationsCtrl::cmbSCPMarkup_Click(int Index) {
    trap(site(this), "Private Sub cmbSCPMarkup_Click(Index As Integer)", [&] {
        if (Index == 1) lblSCPMarkup4->setCaption(cmbSCPMarkup(1)->text());
    });
}

// Reads both choices, refuses if either is missing, then builds the formula and creates the cell.
// The result is whatever createCell reports, and a refusal happens before any cell is made.
bool VmCalculationsCtrl::postProcessTwoMeasures(int page) {
    static const char* const procedures[] = {"Private Function postProcessStep4() As Boolean", "Private Function postProcessStep5() As Boolean",
                                             "Private Function postProcessStep6() As Boolean", "Private Function postProcessStep7() As Boolean"};
    return trapResult<bool>(site(this), procedures[page - 4], [&](bool& ok) {
        CtlArray<ComboBox>& lists = twoMeasureLists(page);
        const QString x = measureChoice(lists(0));
        const QString y = measureChoice(lists(1));
        if (x.isEmpty() || y.isEmpty()) return refuse(msg::noMeasure());
        // This array, the one below it and the procedure names share the index page - 4. Page 5,
        // for example, takes index 1 in each: Difference and CALCTYPE_DIFFERENCE. A new kind has
        // to go into them at the same position.
        static const TwoMeasureKind kinds[] = {TwoMeasureKind::Ratio, TwoMeasureKind::Difference, TwoMeasureKind::PercentDifference,
                                               TwoMeasureKind::PercentMarkup};
        static const int32_t types[] = {CALCTYPE_RATIO, CALCTYPE_DIFFERENCE, CALCTYPE_PERCENT_DIFFERENCE, CALCTYPE_PERCENT_MARKUP};
        const QString formula = twoMeasureFormula(kinds[page - 4], measureDimension()->name(), x, y);
        // The two empty strings are the condition and the definition, which the growth page fills
        // when it works in percent.
        ok = createCell(types[page - 4], formula, QString(), QString());
    });
}

// ----- variance -----

void VmCalculationsCtrl::setupStep10() {
    trap(site(this), "Private Sub setupStep10()", [&] {
        proposeName(txtIndVariance);
        cmbACVarDim->clear();
        cmbACVarValue1->clear();
        cmbACVarValue2->clear();
        // Without a selected member the three lists stay empty, and postProcessStep10 then refuses
        // to finish.
        const DimensionRef d = pSelMember ? pSelMember->Dimension() : nullptr;
        if (!d) return;
        // The dimension of the selected member is the one entry offered. The value lists are
        // filled by cmbACVarDim_Click, which finds the dimension again by this text.
        cmbACVarDim->addItem(d->name());
        cmbACVarDim->setListIndex(0);
    });
}

void VmCalculationsCtrl::cmbACVarDim_Click() {
    trap(site(this), "Private Sub cmbACVarDim_Click()", [&] {
        const DimensionRef d = cube_->dimensionByName(cmbACVarDim->text());
        cmbACVarValue1->clear();
        cmbACVarValue2->clear();
        if (!d || d->hierarchyCount() < 1) return;
        const HierarchyRef h = d->hierarchyAt(1);
        // Members are listed level by level, not branch by branch: with years above quarters, the
        // years come first and then the quarters of all of them.
        for (int L = 1; L <= h->levelCount(); ++L) {
            const LevelRef l = h->levelAt(L);
            for (int j = 1; j <= l->memberCount(); ++j) {
                cmbACVarValue1->addItem(l->memberAt(j)->caption());
                cmbACVarValue2->addItem(l->memberAt(j)->caption());
            }
        }
        // Both lists received the same entries in the same pass, so one count answers for both.
        if (cmbACVarValue1->listCount() > 0) {
            cmbACVarValue1->setListIndex(0);
            cmbACVarValue2->setListIndex(0);
        }
    });
}

bool VmCalculationsCtrl::postProcessStep10() {
    return trapResult<bool>(site(this), "Private Function postProcessStep10() As Boolean", [&](bool& ok) {
        const DimensionRef d = cube_->dimensionByName(cmbACVarDim->text());
        // A list index below 0 means that nothing is selected; the text is then ignored and the
        // value counts as missing.
        const QString v1 = cmbACVarValue1->listIndex() >= 0 ? cmbACVarValue1->text() : QString();
        const QString v2 = cmbACVarValue2->listIndex() >= 0 ? cmbACVarValue2->text() : QString();
        if (!d || v1.isEmpty() || v2.isEmpty()) return refuse(msg::noMembers());
        // The order of the two values decides the sign of the variance, so they must not be
        // swapped.
        ok = createCell(CALCTYPE_VARIANCE, varianceFormula(d->name(), v1, v2), QString(), QString());
    });
}

}  // namespace vt::calculations
