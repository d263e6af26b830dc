// The pivot table's fields: the background, column and row dimensions in list order, each column
// and row dimension with the members its tree drills and hides, and the ticked measures as data
// fields. Member names Excel refuses are rewritten and tried again, then rebuilt from captions,
// and in the end passed over.

#include "controls/VtPivotWizard/vm_pivot_wizard_ctrl.h"

#include "controls/VtPivotWizard/pivot_private.h"

#include "model/cube.h"
#include "model/dimension.h"
#include "model/member.h"
#include "olap/k_metadata.h"
#include "olap/k_session.h"
#include "sheet/pivot.h"
#include "ui/controls/lists.h"
#include "ui/latebound.h"

#include <functional>

namespace vt::pivotwizard {

using namespace vt::ui;

// The entry text is the lookup key, and one that finds no dimension raises error 91. Once a field
// has its orientation and position, a non-zero treeKind passes it on to memberStep; with 0 no
// member tree is consulted.
void VmPivotWizardCtrl::placeDimensions(const sheet::PivotTableRef& table, int listIndex, int orientation, int treeKind) {
    ListBox* list = lstCubeDetails(listIndex);
    const bool model = cubeSource_.sourceType == SELECTION_TYPE_VT_CUBE;
    int p = 1;
    for (int i = 1; i <= list->listCount(); ++i) {
        const QString entry = list->list(i - 1);
        if (model) {
            DimensionRef d = modelCube_->dimensionByName(entry);
            if (!d) raiseError(91, QStringLiteral("Object variable or With block variable not set"));
            const QString field = olap::bracketName(d->name());
            silentFailure_ = true;
            sheet::CubeFieldRef f = table->CubeFields()->Item(field);
            f->setOrientation(orientation);
            f->setPosition(i);
            silentFailure_ = false;
            if (treeKind) memberStep(table, entry, field, d, nullptr, treeKind);
        } else {
            olap::KDimensionRef k = getKDimension(entry);
            if (!k) raiseError(91, QStringLiteral("Object variable or With block variable not set"));
            // Only a store dimension with exactly one hierarchy is placed, so p counts placed
            // fields rather than list entries: if the second of three entries has two hierarchies,
            // the first gets position 1 and the third position 2. The model branch skips no entry
            // and can use i.
            if (k->hierarchies().count() == 1) {
                const QString field = olap::bracketName(k->caption());
                silentFailure_ = true;
                sheet::CubeFieldRef f = table->CubeFields()->Item(field);
                f->setOrientation(orientation);
                f->setPosition(p);
                silentFailure_ = false;
                ++p;
                if (treeKind) memberStep(table, entry, field, nullptr, k, treeKind);
            }
        }
        progressStep();
    }
}

// placeDimensions sets exactly one of aDim and kDim, and a null aDim selects the store path
// throughout. The drill and hidden steps share arrays and captionsTried, so a switch to captions
// while drilling also changes what the hidden step sends, and it happens at most once per call.
void VmPivotWizardCtrl::memberStep(const sheet::PivotTableRef& table, const QString& dimName, const QString& cubeFieldName,
                                   const DimensionRef& aDim, const olap::KDimensionRef& kDim, int treeKind) {
    const bool store = !aDim;
    bool captionsTried = false;
    int pos = 0;
    if (!dimControlExists(dimName, treeKind, pos)) return;
    Control* tree = memberTree(treeKind, pos);
    auto build = [&](bool useCaptions) {
        return store ? GetKTreeDrilledAndHiddenArrays(tree, kDim, useCaptions) : GetTreeDrilledAndHiddenArrays(tree, aDim, useCaptions);
    };
    MemberArrays arrays = build(false);

    // One assignment step (the drill step or the hidden step) over the array it works on.
    struct Step {
        int attempts = 0;
        bool gaveUp = false;
    };
    // After a refusal: repairs the array; false when the refused assignment is to be passed over.
    auto repair = [&](Step& st, bool drilled) -> bool {
        if (st.gaveUp) return false;
        VariantArray& a = drilled ? arrays.drilled : arrays.hidden;
        // Read before this repair touches the flag: for a store cube, a flag still set from an
        // earlier repair sends this refusal straight to the caption rebuild below.
        const bool wasMarked = keyMarkersFound_;
        if (st.attempts == 0) {
            if (store) keyMarkersFound_ = true;
            fixArray(a, store);
        } else if (!store || !keyMarkersFound_) {
            fixArray2(a, store);
        }
        ++st.attempts;
        // For a model dimension whose array keeps an upper bound of 2, the first three refusals
        // each repair and retry; the fourth brings attempts to 4, which exceeds 3, and the arrays
        // are rebuilt from captions.
        if (st.attempts > a.ubound(1) + 1 || (store && wasMarked)) {
            if (!captionsTried) {
                arrays = build(true);
                st.attempts = 0;
                captionsTried = true;
                // The caption build may have nothing to assign for this step, and then there is no
                // retry.
                if (!(drilled ? arrays.addDrills : arrays.addHidden)) return false;
            } else {
                st.gaveUp = true;  // one more try, then every refusal is passed over
            }
        }
        return true;
    };
    // Tries an assignment until it holds or is passed over.
    auto attempt = [&](Step& st, bool drilled, const std::function<void()>& assign) {
        // ignoreErrors gives a false value when the assignment held. The assign functions capture
        // arrays by reference, so each new round sends the repaired or rebuilt content.
        for (;;) {
            if (!ignoreErrors(assign)) return;
            if (st.gaveUp || !repair(st, drilled)) return;
        }
    };

    // Drill step.
    Step drill;
    if (store) keyMarkersFound_ = false;
    if (arrays.addDrills)
        attempt(drill, true, [&] { table->CubeFields()->Item(cubeFieldName)->TreeviewControl()->setDrilled(Variant(arrays.drilled)); });

    // Hidden step.
    Step hide;
    // Cleared again so that a flag left over from drilling does not cut short the repairs of the
    // hidden step.
    if (store) keyMarkersFound_ = false;
    if (!arrays.addHidden) return;
    // Version 9 takes the whole hidden array in one assignment through the cube field's treeview;
    // other versions take it level by level through the pivot field of each level.
    if (xlVersion_ == 9) {
        const QString field = store ? kDim->uniqueName() : cubeFieldName;
        attempt(hide, false, [&] { table->CubeFields()->Item(field)->TreeviewControl()->setHidden(Variant(arrays.hidden)); });
        return;
    }
    // addHidden and the bound are read afresh on every pass because a repair may replace arrays in
    // mid-loop. The hide state carries over between levels: once it has given up, each later level
    // gets a single try.
    for (int j = 0; arrays.addHidden && j <= arrays.hidden.ubound(1); ++j) {
        const QString levelField = store ? kDim->hierarchies().item(0)->levels().item(j)->uniqueName() : getLevelName(aDim, j);
        if (!pvFieldExists(levelField, table)) continue;
        attempt(hide, false, [&] {
            table->PivotFields()->Item(levelField)->setHiddenItemsList(Variant(getArray(arrays.hidden, j)));
        });
    }
}

void VmPivotWizardCtrl::placeDataFields(const sheet::PivotTableRef& table) {
    const bool model = cubeSource_.sourceType == SELECTION_TYPE_VT_CUBE;
    QStringList names;
    if (model) {
        const QString prefix = olap::bracketName(modelCube_->measureDimension()->name()) + QLatin1Char('.');
        DimensionRef shown;
        const Variant v = lateGet(VmDimEditMembers, QStringLiteral("Dimension"));
        if (v.isObject() && !v.isNothing()) shown = v.objectAs<Dimension>();
        if (shown) {
            MemberCollection ticked = shown->selectedMembers();
            for (int i = 1; i <= ticked.count(); ++i) names << prefix + ticked.item(i)->fullCaption();
        }
    } else {
        for (const ObjectRef& o : objectList(lateGet(VmDimEditMembers, QStringLiteral("kSelectedMembers"))))
            if (auto m = std::dynamic_pointer_cast<olap::KMember>(o)) names << m->uniqueName();
    }
    // m advances only for names found among the cube fields, so ticking A, B and C with B absent
    // gives A position 1 and C position 2.
    int m = 1;
    for (const QString& name : names) {
        if (cubeFieldExists(name, table)) {
            silentFailure_ = true;
            sheet::CubeFieldRef f = table->CubeFields()->Item(name);
            f->setOrientation(sheet::xlDataField);
            f->setPosition(m);
            silentFailure_ = false;
            ++m;
        }
        progressStep();
    }
}

}  // namespace vt::pivotwizard
