// VmCubeEditCtrl's commands on the cube node and on dimension nodes: their popup menus, Add
// Dimension, renaming the cube, the cube's calculation rules and Delete Dimension.

#include "appstore/application_store.h"
#include "controls/VtCubeEdit/cube_edit_private.h"
#include "controls/VtCubeEdit/frm_add_item.h"
#include "controls/VtCubeEdit/frm_cube_name.h"
#include "controls/VtCubeEdit/vm_cube_edit_ctrl.h"
#include "model/cube.h"
#include "model/dimension.h"

namespace vt::cubeedit {
namespace {

// The store's item type of cube models.
constexpr int32_t kCubeItemType = 1;

}  // namespace

// Brings the cube menu up to date with the cube: the captions take the cube's own words for its
// objects, and Calculation Rules is enabled only once the cube has a dimension. Without a cube the
// items stay as they were.
void VmCubeEditCtrl::mnuCube_Click() {
    trap(ctrlSite(this), "Private Sub mnuCube_Click()", [&] {
        if (!cube_) return;
        mnuCubeRenameCube->setCaption(QStringLiteral("Rename ") + cube_->keyword(QStringLiteral("Cube")));
        mnuCubeAddDimension->setCaption(QStringLiteral("Add ") + cube_->keyword(QStringLiteral("Dimension")));
        mnuCCalculationRules->setEnabled(cube_->dimensionCount() >= 1);
    });
}

// Fits the dimension menu to the selected dimension. One of measures can be neither renamed nor
// deleted, Generate Calendar is enabled for a time dimension only, and Calculation Rules needs at
// least one member in the cube.
void VmCubeEditCtrl::mnuDimension_Click() {
    trap(ctrlSite(this), "Private Sub mnuDimension_Click()", [&] {
        if (!cube_) return;
        const QString w = cube_->keyword(QStringLiteral("Dimension"));
        mnuDimensionRenameDimension->setCaption(QStringLiteral("Rename ") + w);
        mnuDimensionDeleteDimension->setCaption(QStringLiteral("Delete ") + w);
        mnuDimensionAddHierarchy->setCaption(QStringLiteral("Add ") + cube_->keyword(QStringLiteral("Hierarchy")));
        const Found f = selectedObjects();
        // When the selection yields no dimension the type is taken as 0, so the tests below never
        // read through an empty reference.
        const int32_t type = f.dim ? f.dim->dimensionType() : 0;
        if (type == DIMENSION_TYPE_MEASURES) {
            mnuDimensionRenameDimension->setEnabled(false);
            mnuDimensionDeleteDimension->setEnabled(false);
            mnuDimensionAddHierarchy->setEnabled(false);
        } else {
            Toolbar->button(2)->setEnabled(false);
            mnuDimensionDeleteDimension->setEnabled(true);
            mnuDimensionRenameDimension->setEnabled(true);
            mnuDimensionAddHierarchy->setEnabled(false);
        }
        mnuDimensionCalendar->setEnabled(type == DIMENSION_TYPE_TIME);
        mnuDCalculationRules->setEnabled(cube_->memberCount() >= 1);
    });
}

void VmCubeEditCtrl::newDimension() {
    trap(ctrlSite(this), "Public Sub newDimension()", [&] { openAddDialog(ADD_DIMENSION); });
}

void VmCubeEditCtrl::mnuCubeAddDimension_Click() {
    trap(ctrlSite(this), "Private Sub mnuCubeAddDimension_Click()", [&] { openAddDialog(ADD_DIMENSION); });
}

// The host's newDimension and the menu command both end here. The dialog's fields must be filled
// before show, because a modal show does not return until the user has finished with the dialog.
void VmCubeEditCtrl::openAddDialog(int16_t addWhat) {
    if (!cube_) return;
    auto& dialog = ui::forms(deliverable()).get<frmAddItem>();
    dialog.addWhat = addWhat;
    dialog.theControl = this;
    dialog.theCube = cube_;
    dialog.theTree = trvCube;
    dialog.show(ui::vbModal, form());
}

void VmCubeEditCtrl::mnuCCalculationRules_Click() {
    trap(ctrlSite(this), "Private Sub mnuCCalculationRules_Click()", [&] { emit calculationRules(); });
}

// Remembers the name under which the cube is stored, for renameTheCube. The name is taken when the
// flag goes from False to True or when another cube has come in. Setting True again for the same
// cube keeps the first name: a cube opened as "Sales" and renamed "Costs" still has "Sales" on
// record, so it may go back to it. Setting False leaves the record alone, and the next True takes
// the name afresh.
void VmCubeEditCtrl::setCubeOpened(bool opened) {
    trap(ctrlSite(this), "Public Property Let cubeOpened(ByVal aValue As Boolean)", [&] {
        if (opened && (!pCubeOpened_ || storedCube_.lock() != cube_)) {
            storedName_ = cube_ ? cube_->name() : QString();
            storedCube_ = cube_;
        }
        pCubeOpened_ = opened;
    });
}

void VmCubeEditCtrl::renameCube() {
    trap(ctrlSite(this), "Public Sub renameCube()", [&] { renameTheCube(RenameForm::First); });
}

void VmCubeEditCtrl::mnuCubeRenameCube_Click() {
    trap(ctrlSite(this), "Private Sub mnuCubeRenameCube_Click()", [&] { renameTheCube(RenameForm::Second); });
}

// The argument only selects the procedure name that a trapped failure is reported under; the steps
// are the same for both callers.
void VmCubeEditCtrl::renameTheCube(RenameForm which) {
    const char* procedure =
        which == RenameForm::First ? "Private Sub mnuCubeRenameCubeOnly()" : "Private Sub renameTheCube()";
    trap(ctrlSite(this), procedure, [&] {
        if (!cube_) return;
        auto& dialog = ui::forms(deliverable()).get<frmCubeName>();
        dialog.load();  // afresh, also when its last unload has not finished yet
        dialog.edtCubeName->setText(cube_->name());
        dialog.edtCubeName->setSelStart(0);
        dialog.edtCubeName->setSelLength(static_cast<int>(cube_->name().size()));
        dialog.show(ui::vbModal, form());
        // The dialog has closed by now, but its text and its cancelled mark must be read before
        // unload.
        const QString proposed = dialog.edtCubeName->text();
        renameCancelled_ = dialog.cancelled;
        dialog.unload();

        // This comparison heeds case, so "Sales" to "SALES" is a rename, while the stored-name
        // test below ignores case and lets an opened cube make that change without a question to
        // the store. An empty or unchanged name changes nothing; a refused one returns with the
        // cube untouched.
        if (!proposed.isEmpty() && proposed != cube_->name()) {
            if (!validateItemName(proposed)) return;
            // An opened cube may take back its stored name without asking; any other name is
            // checked, whichever way the rename came.
            const bool ownName = pCubeOpened_ && proposed.compare(storedName_, Qt::CaseInsensitive) == 0;
            const bool askStore = !ownName;
            if (askStore && validateCubeExistance(proposed)) return;
            cube_->setName(proposed);
            fraCubeDisplay->setCaption(cube_->name());
            drawCube(QString());
        }
        lblCubeName->setToolTipText(cube_->name());
    });
}

// True means the name is taken and the user has been told, so the caller must give up the rename.
// An empty name is answered with False before the store is opened.
bool VmCubeEditCtrl::validateCubeExistance(const QString& aName) {
    return trapResult<bool>(ctrlSite(this), "Private Function validateCubeExistance(aName As String) As Boolean",
                            [&](bool& result) {
                                if (aName.isEmpty()) return;
                                applicationStore store;
                                if (store.findItem(selectedApp_, aName, kCubeItemType).isEmpty()) return;
                                ui::MsgBox(QStringLiteral("Cube ") + aName +
                                               QStringLiteral(" already exists. Please, enter a different name."),
                                           kPlainStyle, kErrorTitle);
                                result = true;
                            });
}

// Serves both the menu and the toolbar's DELETE button, and therefore looks up the selected node
// itself. The last time dimension is refused before the user is asked to confirm.
void VmCubeEditCtrl::mnuDimensionDeleteDimension_Click() {
    trap(ctrlSite(this), "Private Sub mnuDimensionDeleteDimension_Click()", [&] {
        const Found f = selectedObjects();
        if (!cube_ || f.kind != NODE_DIMENSION || !f.dim) return;
        const DimensionRef d = f.dim;
        if (d->dimensionType() == DIMENSION_TYPE_TIME) {
            // Looks for a second time dimension, stopping at the first one found. The dimension to
            // delete is recognised by its name and passed over: with "Time" and "Fiscal" both of
            // time type, deleting "Time" finds "Fiscal" and goes on, while "Time" alone is
            // refused.
            bool another = false;
            for (int i = 1; i <= cube_->dimensionCount() && !another; ++i) {
                const DimensionRef other = cube_->dimensionAt(i);
                if (other->name() == d->name()) continue;
                another = other->dimensionType() == DIMENSION_TYPE_TIME;
            }
            if (!another) {
                ui::MsgBox(QStringLiteral("Dimension: ") + d->name() +
                               QStringLiteral(" is the only time dimension defined in this model. Either modify the contents "
                                              "of this time dimension or create a new time dimension before deleting this one."),
                           kPlainStyle, kErrorTitle);
                return;
            }
        }
        if (ui::MsgBox(QStringLiteral("Really Delete Dimension ") + d->name(), kConfirmStyle, QStringLiteral("Warning")) !=
            ui::vbYes)
            return;
        // The tree is redrawn from the reduced model before the host is told to refresh.
        cube_->deleteDimension(d);
        drawCube(QString());
        emit refreshDim();
    });
}

}  // namespace vt::cubeedit
