// The hosted editors' events: a node chosen in the structure tree shows in the member tree,
// structural changes redraw the other editor, and the requests the editors cannot serve
// themselves (zoom, outline imports, collective names, help, the detail tabs) are served here.

#include "controls/VtFreeformEdit/frm_collective_names.h"
#include "controls/VtFreeformEdit/frm_data_range.h"
#include "controls/VtFreeformEdit/frm_zoom.h"
#include "controls/VtFreeformEdit/freeform_private.h"
#include "controls/VtFreeformEdit/vm_freeform_edit_ctrl.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "runtime/clock.h"
#include "sheet/application.h"

namespace vt::freeform {
namespace {

// Turns an event argument or property value into a typed reference. Handlers read arguments with
// value(i), which gives a default Variant past the end of the list, so a missing argument, Nothing
// and a plain value all come out as null and one null test is enough.
template <class T>
std::shared_ptr<T> objectIn(const Variant& v) {
    return v.isObject() ? v.objectAs<T>() : nullptr;
}

// The way back: a null pointer has to go out as Nothing, because the late-bound property expects
// an object reference.
template <class T>
Variant asVariant(const std::shared_ptr<T>& o) {
    return o ? Variant(o) : Variant::nothing();
}

}  // namespace

// The hosted controls must have been created before this runs, as an editor that is null here gets
// no handlers. The handlers fire later and use the other editor, so they test its pointer again
// each time.
void VmFreeformEditCtrl::connectEditors() {
    if (QObject* ce = VmCubeEditCtrl1) {
        ui::lateConnect(ce, QStringLiteral("dimensionClicked"), [this](QList<Variant>& a) {
            trap(ctrlSite(this), "Private Sub VmCubeEditCtrl1_dimensionClicked(ByVal aDimension As Dimension)", [&] {
                const DimensionRef d = objectIn<Dimension>(a.value(0));
                // A null dimension passes through on purpose: it empties the member tree, and the
                // rule below then disables the new-member button.
                if (VmDimEditCtrl1) ui::lateSet(VmDimEditCtrl1, QStringLiteral("Dimension"), asVariant(d));
                applyAddMemberRule(d);
            });
        });
        ui::lateConnect(ce, QStringLiteral("hierarchyClicked"), [this](QList<Variant>& a) {
            trap(ctrlSite(this), "Private Sub VmCubeEditCtrl1_hierarchyClicked(ByVal aHierarchy As Hierarchy)", [&] {
                const HierarchyRef h = objectIn<Hierarchy>(a.value(0));
                if (VmDimEditCtrl1) ui::lateSet(VmDimEditCtrl1, QStringLiteral("hierarchy"), asVariant(h));
                applyAddMemberRule(h ? h->Dimension() : nullptr);
            });
        });
        ui::lateConnect(ce, QStringLiteral("levelClicked"), [this](QList<Variant>& a) {
            trap(ctrlSite(this), "Private Sub VmCubeEditCtrl1_levelClicked(ByVal aLevel As level)", [&] {
                const LevelRef l = objectIn<level>(a.value(0));
                // Unlike the dimension and hierarchy handlers, a null level leaves the member tree
                // and the button as they are.
                if (!l) return;
                if (VmDimEditCtrl1) ui::lateSet(VmDimEditCtrl1, QStringLiteral("level"), Variant(l));
                const HierarchyRef h = l->Hierarchy();
                applyAddMemberRule(h ? h->Dimension() : nullptr);
            });
        });
        ui::lateConnect(ce, QStringLiteral("levelAdded"), [this](QList<Variant>&) {
            // A level has just been added, so the level count need not be looked up; only the
            // presence of the dimension editor decides.
            trap(ctrlSite(this), "Private Sub VmCubeEditCtrl1_levelAdded(ByVal aLev As level)",
                 [&] { butNewMember->setEnabled(VmDimEditCtrl1 != nullptr); });
        });
        ui::lateConnect(ce, QStringLiteral("levelDeleted"), [this](QList<Variant>& a) {
            // The level removed may have been the last one, so the rule is checked again for the
            // dimension, which is the second argument; the first is only the name of what was
            // deleted.
            trap(ctrlSite(this), "Private Sub VmCubeEditCtrl1_levelDeleted(ByVal aLevelName As String, ByVal aDim As Dimension)",
                 [&] { applyAddMemberRule(objectIn<Dimension>(a.value(1))); });
        });
        ui::lateConnect(ce, QStringLiteral("hierarchyDeleted"), [this](QList<Variant>& a) {
            trap(ctrlSite(this),
                 "Private Sub VmCubeEditCtrl1_hierarchyDeleted(ByVal aHierarchyName As String, ByVal aDim As Dimension)",
                 [&] { applyAddMemberRule(objectIn<Dimension>(a.value(1))); });
        });
        ui::lateConnect(ce, QStringLiteral("refreshDim"), [this](QList<Variant>&) {
            trap(ctrlSite(this), "Private Sub VmCubeEditCtrl1_refreshDim()", [&] {
                // Nothing empties the member tree, and with no dimension shown the button has to
                // go off as well.
                if (VmDimEditCtrl1) ui::lateSet(VmDimEditCtrl1, QStringLiteral("Dimension"), Variant::nothing());
                applyAddMemberRule(nullptr);
            });
        });
        // No trap here, because cubeEditorZoom sets its own.
        ui::lateConnect(ce, QStringLiteral("zoomClicked"), [this](QList<Variant>&) { cubeEditorZoom(); });
        ui::lateConnect(ce, QStringLiteral("lookForHelp"), [this](QList<Variant>& a) {
            trap(ctrlSite(this), "Private Sub VmCubeEditCtrl1_lookForHelp(ByVal htTag As Integer)",
                 [&] { Q_EMIT lookForHelp(a.value(0).toInt16()); });
        });
        ui::lateConnect(ce, QStringLiteral("attributesClicked"), [this](QList<Variant>& a) {
            VmCubeEditCtrl1_attributesClicked(objectIn<Dimension>(a.value(0)), objectIn<Hierarchy>(a.value(1)),
                                              objectIn<level>(a.value(2)));
        });
        ui::lateConnect(ce, QStringLiteral("propertiesClicked"), [this](QList<Variant>& a) {
            VmCubeEditCtrl1_propertiesClicked(objectIn<Dimension>(a.value(0)), objectIn<Hierarchy>(a.value(1)),
                                              objectIn<level>(a.value(2)));
        });
        ui::lateConnect(ce, QStringLiteral("calculationRules"), [this](QList<Variant>&) {
            openCalcRules(VmCubeEditCtrl1 ? ui::lateGet(VmCubeEditCtrl1, QStringLiteral("selectedNode")).toString()
                                          : QString());
        });
        ui::lateConnect(ce, QStringLiteral("calendarGeneration"), [this](QList<Variant>&) { openCalendarTab(); });
    }

    if (QObject* de = VmDimEditCtrl1) {
        ui::lateConnect(de, QStringLiteral("levelAddedByDrag"), [this](QList<Variant>&) {
            trap(ctrlSite(this), "Private Sub VmDimEditCtrl1_levelAddedByDrag(ByVal thelevel As level)", [&] {
                if (!VmCubeEditCtrl1) return;
                // The selected node is read before the redraw and handed to drawCube, so that the
                // rebuilt tree can return to it.
                const QString node = ui::lateGet(VmCubeEditCtrl1, QStringLiteral("selectedNode")).toString();
                ui::lateCall(VmCubeEditCtrl1, QStringLiteral("drawCube"), {node});
            });
        });
        ui::lateConnect(de, QStringLiteral("refreshCube"), [this](QList<Variant>&) {
            trap(ctrlSite(this), "Private Sub VmDimEditCtrl1_refreshCube()", [&] { redrawCubeEditor(); });
        });
        ui::lateConnect(de, QStringLiteral("zoomClicked"), [this](QList<Variant>&) { dimEditorZoom(); });
        ui::lateConnect(de, QStringLiteral("levelClicked"), [this](QList<Variant>&) { openCollectiveNames(); });
        ui::lateConnect(de, QStringLiteral("dimImportedFromSheet"), [this](QList<Variant>& a) {
            // The null second argument makes startSheetImport open the picker for a whole
            // dimension; the branch handler below fills the second argument instead.
            trap(ctrlSite(this), "Private Sub VmDimEditCtrl1_dimImportedFromSheet(ByVal aDim As Dimension)",
                 [&] { startSheetImport(objectIn<Dimension>(a.value(0)), nullptr); });
        });
        ui::lateConnect(de, QStringLiteral("branchImportedFromSheet"), [this](QList<Variant>& a) {
            trap(ctrlSite(this), "Private Sub VmDimEditCtrl1_branchImportedFromSheet(ByVal aMem As Member)",
                 [&] { startSheetImport(nullptr, objectIn<Member>(a.value(0))); });
        });
        ui::lateConnect(de, QStringLiteral("memberAttributes"), [this](QList<Variant>& a) {
            VmDimEditCtrl1_memberAttributes(objectIn<Dimension>(a.value(0)), objectIn<Member>(a.value(1)));
        });
        ui::lateConnect(de, QStringLiteral("calculationRules"), [this](QList<Variant>&) {
            MemberRef m = VmDimEditCtrl1 ? objectIn<Member>(ui::lateGet(VmDimEditCtrl1, QStringLiteral("selectedMember")))
                                         : nullptr;
            openCalcRules(m ? m->caption() : QString());
        });
        ui::lateConnect(de, QStringLiteral("generateCalendar"), [this](QList<Variant>&) { openCalendarTab(); });
    }

    if (QObject* cal = VmCalendarCtrl1)
        ui::lateConnect(cal, QStringLiteral("wizardResult"),
                        [this](QList<Variant>& a) { VmCalendarCtrl1_wizardResult(a.value(0).toBool()); });
}

// Null stands both for a missing dimension editor and for one that shows no dimension; the callers
// treat the two alike and do nothing.
DimensionRef VmFreeformEditCtrl::shownDimension() const {
    if (!VmDimEditCtrl1) return nullptr;
    return objectIn<Dimension>(ui::lateGet(VmDimEditCtrl1, QStringLiteral("Dimension")));
}

void VmFreeformEditCtrl::applyAddMemberRule(const DimensionRef& aDim) {
    // Without the dimension editor there is nothing to add members with.
    const HierarchyRef first = aDim ? aDim->hierarchyAt(1) : nullptr;
    // A member needs a level to belong to, so a dimension without hierarchies, or whose first
    // hierarchy has 0 levels, turns the button off, while 1 level is enough. Only the first
    // hierarchy counts, even when the user clicked another one.
    butNewMember->setEnabled(VmDimEditCtrl1 && first && first->levelCount() > 0);
}

void VmFreeformEditCtrl::butNewDim_Click() {
    trap(ctrlSite(this), "Private Sub butNewDim_Click()", [&] {
        if (VmCubeEditCtrl1) ui::lateCall(VmCubeEditCtrl1, QStringLiteral("newDimension"));
    });
}

void VmFreeformEditCtrl::butNewMember_Click() {
    trap(ctrlSite(this), "Private Sub butNewMember_Click()", [&] {
        if (!VmDimEditCtrl1) return;
        // The selection is cleared first, so newMember does not start from a member the user
        // picked earlier.
        ui::lateSet(VmDimEditCtrl1, QStringLiteral("selectedMember"), Variant::nothing());
        ui::lateCall(VmDimEditCtrl1, QStringLiteral("newMember"));
    });
}

void VmFreeformEditCtrl::cubeEditorZoom() {
    trap(ctrlSite(this), "Private Sub VmCubeEditCtrl1_zoomClicked()", [&] {
        if (!cube_) return;
        auto& form = ui::forms(deliverable()).get<frmBigCubeEditor>();
        form.theCube = cube_;
        // The modal show returns only when the zoom form has closed. Its edits went straight into
        // cube_ without any event reaching this editor, so the structure tree is stale until
        // redrawCubeEditor runs; doEvents lets pending window messages through before that.
        form.show(ui::vbModal);
        doEvents();
        redrawCubeEditor();
    });
}

void VmFreeformEditCtrl::dimEditorZoom() {
    trap(ctrlSite(this), "Private Sub VmDimEditCtrl1_zoomClicked()", [&] {
        const DimensionRef d = shownDimension();
        if (!d) return;
        auto& form = ui::forms(deliverable()).get<frmBigDimEditor>();
        form.theDimension = d;
        form.show(ui::vbModal);
        doEvents();
        // Assigning the same dimension once more refreshes the member tree, which has not seen the
        // edits made in the zoom form.
        ui::lateSet(VmDimEditCtrl1, QStringLiteral("Dimension"), Variant(d));
    });
}

void VmFreeformEditCtrl::openCollectiveNames() {
    trap(ctrlSite(this), "Private Sub VmDimEditCtrl1_levelClicked()", [&] {
        const DimensionRef d = shownDimension();
        // The measures dimension is turned away here, as the form's list would stay empty for it.
        if (!d || d->dimensionType() == DIMENSION_TYPE_MEASURES) return;
        // shownDimension returned a dimension, so VmDimEditCtrl1 is known to exist at this point.
        const HierarchyRef h = objectIn<Hierarchy>(ui::lateGet(VmDimEditCtrl1, QStringLiteral("selectedhierarchy")));
        if (!h || h->levelCount() == 0) return;
        auto& form = ui::forms(deliverable()).get<frmCollectiveNames>();
        form.aCube = cube_;
        form.theDim = d;
        form.theHie = h;
        form.ShowForm();
        // The form is only hidden when ShowForm returns, so its references are dropped here;
        // otherwise it would keep the cube and its parts alive until the next use.
        form.aCube.reset();
        form.theDim.reset();
        form.theHie.reset();
        // Levels may have been renamed in the model, and the structure tree has to show the new
        // names.
        redrawCubeEditor();
    });
}

// Opens the picker for an outline import and returns at once; the import itself comes later, when
// the picker calls restoreData or restoreDataUnder. Before that the host is asked to make way for
// the spreadsheet, and the cursor and screen updating are restored, since the user could not see
// or select cells properly with the screen frozen.
void VmFreeformEditCtrl::startSheetImport(const DimensionRef& aDim, const MemberRef& aMem) {
    Q_EMIT minimizeForm();
    mouseNormal();
    if (excelApp()) excelApp()->setScreenUpdating(true);
    // A member decides for the branch picker and takes precedence over aDim, which is then not
    // used.
    if (aMem) {
        auto& picker = ui::forms(deliverable()).get<frmDataRangeUnder>();
        // Control and target are set before the picker is shown, because its buttons skip the
        // calls to the editor while theControl is null.
        picker.theControl = this;
        picker.aMem = aMem;
        picker.show();
    } else {
        auto& picker = ui::forms(deliverable()).get<frmDataRange>();
        picker.theControl = this;
        picker.aDim = aDim;
        picker.show();
    }
}

}  // namespace vt::freeform
