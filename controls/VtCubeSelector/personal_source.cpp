// The personal source (tab 0): the cube items of the application store, listed by the store item
// list, with the clicked cube's description read from its archive.

#include "appstore/application_store.h"
#include "common/global.h"
#include "controls/VtCubeSelector/selector_private.h"
#include "controls/VtCubeSelector/vm_cube_selector_ctrl.h"
#include "controls/VtStoreLoad/file_type.h"
#include "runtime/files.h"
#include "ui/controls/basic.h"
#include "ui/latebound.h"

namespace vt::cubeselector {

void VmCubeSelectorCtrl::fillPersonal() {
    // With cubes in the store the list chooses its first one, which runs the description step.
    ui::lateLet(VmStoreLoadCtrl1, QStringLiteral("applicationFileName"), Variant(SelectedApp_));
    ui::lateCall(VmStoreLoadCtrl1, QStringLiteral("drawFiles"), {Variant(int32_t(ftype_models))});
}

QString VmCubeSelectorCtrl::selectedStoreItem() {
    return ui::lateGet(VmStoreLoadCtrl1, QStringLiteral("selectedFile")).toString();
}

void VmCubeSelectorCtrl::VmStoreLoadCtrl1_itemClicked(const QString& theItem) {
    trap({deliverable(), kModule, this}, "Private Sub VmStoreLoadCtrl1_itemClicked(theItem As String)", [&] {
        // The temporary copy goes and the description cube is dropped on every way out, a
        // failed extraction or load included.
        struct DropCube {
            CubeRef& cube;
            ~DropCube() { cube.reset(); }
        } dropCube{descriptionCube_};
        descriptionCube_ = std::make_shared<Cube>();
        const common::TempFile temp(common::getATempFileName(deliverable()));
        {
            applicationStore store;
            store.extractItem(SelectedApp_, theItem, temp.path(), ftype_models);
        }
        descriptionCube_->quickLoad(temp.path(), false);
        lblCubeDesc->setCaption(descriptionCube_->description());
        cubeName_ = theItem;
    });
}

}  // namespace vt::cubeselector
