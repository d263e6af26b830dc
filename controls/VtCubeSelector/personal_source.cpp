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
        descriptionCube_ = std::make_shared<Cube>();
        const QString tempFile = common::getATempFileName(deliverable());
        {
            applicationStore store;
            store.extractItem(SelectedApp_, theItem, tempFile, ftype_models);
        }
        descriptionCube_->quickLoad(tempFile, false);
        lblCubeDesc->setCaption(descriptionCube_->description());
        deleteFile(tempFile);
        descriptionCube_.reset();
        cubeName_ = theItem;
    });
}

}  // namespace vt::cubeselector
