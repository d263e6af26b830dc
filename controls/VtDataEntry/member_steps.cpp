// The member steps (pages 4, 5 and 6): for each dimension of an area, the members the workbook
// shows. A store cube's choice is the selection of the cube model's dimension (ticked in the
// dimension editor); a server cube's is the member set of the query command's axis dimension
// (chosen in the member tree). Next copies the choice into the area's dimension list.

#include "controls/VtDataEntry/data_entry_private.h"
#include "controls/VtDataEntry/vm_data_entry_ctrl.h"
#include "model/dimension.h"
#include "ui/controls/containers.h"
#include "ui/controls/listview.h"
#include "ui/controls/lists.h"
#include "ui/latebound.h"

namespace vt::dataentry {

using namespace vt::ui;

namespace {

// The step's axis of the query command: rows 2, columns 1, background 0.
int axisOf(int step) { return 6 - step; }

}  // namespace

int VmDataEntryCtrl::getDimensionNumber(const olap::KAxisRef& anAxis, const QString& dimName) {
    return trapResult<int>(site(this), "Private Function getDimensionNumber(anAxis As KAxis, dimName As String)", [&](int& number) {
        const auto& dims = anAxis->dimensions();
        for (int i = 0; i < dims.count(); ++i)
            if (dims.item(i)->dimension()->name() == dimName) {
                number = i;
                return;
            }
    });
}

void VmDataEntryCtrl::setupMemberStep(int step) {
    trap(site(this), "Private Sub setupStep4()", [&] {
        const int i = step - 4;
        ListBox* list = std::array<ListBox*, 3>{lstRowDims, lstColDims, lstSliceDims}[i];
        ListView* layout = layoutList(i + 1);
        Frame* local = std::array<Frame*, 3>{fraRowLocal, fraColLocal, fraSliceLocal}[i];
        Frame* server = std::array<Frame*, 3>{fraRowServer, fraColServer, fraSliceServer}[i];
        list->clear();
        // The two frames lie on top of each other; only the one in front is shown.
        server->setVisible(sharedFlags().serverCube);
        local->setVisible(!sharedFlags().serverCube);
        if (sharedFlags().serverCube) {
            server->zOrder(0);
            for (int n = 1; n <= layout->listItems().count(); ++n) list->addItem(layout->listItems().item(n)->text());
        } else {
            local->zOrder(0);
            for (int n = 1; n <= layout->listItems().count(); ++n) {
                const QString name = layout->listItems().item(n)->text();
                list->addItem(name);
                DimensionRef d = theCube_->dimensionByName(name);
                if (d && d->selectedCount() == 0) d->selectAllMembers();
            }
            if (Control* editor = dimEditors_[i]) {
                lateLet(editor, QStringLiteral("showBottomBorder"), Variant(false));
                lateLet(editor, QStringLiteral("showTopBorder"), Variant(false));
                lateLet(editor, QStringLiteral("readOnly"), Variant(true));
                lateLet(editor, QStringLiteral("selectionMode"), Variant(true));
                // A member unticked takes the members below it off the sheet with it (and one
                // ticked brings its parents), as in the pivot table wizard's trees.
                lateLet(editor, QStringLiteral("parentSelectMode"), Variant(true));
            }
        }
        if (list->listCount() > 0) list->setListIndex(0);
    });
}

void VmDataEntryCtrl::memberList_Click(int step) {
    trap(site(this), "Private Sub lstRowDims_Click()", [&] {
        const int i = step - 4;
        ListBox* list = std::array<ListBox*, 3>{lstRowDims, lstColDims, lstSliceDims}[i];
        if (list->listIndex() < 0) return;
        if (sharedFlags().serverCube) {
            Control* tree = dimTrees_[i];
            if (!tree || !theCommand_) return;
            lateLet(tree, QStringLiteral("multiSelect"), Variant(true));
            const olap::KAxisRef axis = theCommand_->axes().item(axisOf(step));
            lateCall(tree, QStringLiteral("bind"), {Variant(axis), Variant(int32_t(getDimensionNumber(axis, list->text())))});
        } else {
            Control* editor = dimEditors_[i];
            if (!editor || !theCube_) return;
            lateLet(editor, QStringLiteral("Dimension"), Variant(theCube_->dimensionByName(list->text())));
        }
    });
}

void VmDataEntryCtrl::postProcessMemberStep(int step) {
    trap(site(this), "Private Sub postProcessStep4()", [&] {
        std::optional<DimChoices>& dims = step == 4 ? rowDims_ : step == 5 ? colDims_ : sliceDims_;
        if (!dims) return;
        if (sharedFlags().serverCube) {
            const olap::KAxisRef axis = theCommand_->axes().item(axisOf(step));
            for (size_t i = 0; i < dims->size(); ++i) {
                const olap::KMemberSetRef set = axis->dimensions().item(static_cast<int>(i))->memberSet();
                std::vector<ChosenMember> chosen;
                for (int m = 0; m < set->count(); ++m) chosen.push_back(ChosenMember{nullptr, set->item(m)});
                (*dims)[i].members = std::move(chosen);
            }
            return;
        }
        for (DimChoice& choice : *dims) {
            DimensionRef d = theCube_->dimensionByName(choice.name);
            const MemberCollection selected = d->selectedMembers();
            if (selected.count() == 0) {
                MsgBox(QStringLiteral("Please select at least one member from ") + d->name(), kPlain, QStringLiteral("Error"));
                stayOnStep_ = true;
                return;
            }
            std::vector<ChosenMember> chosen;
            for (const MemberRef& m : selected) chosen.push_back(ChosenMember{m, nullptr});
            choice.members = std::move(chosen);
        }
    });
}

}  // namespace vt::dataentry
