/*
 * Puts a factory for VmStoreLoadCtrl under its ProgID, so that a host can create the item list by
 * that string without including the control's header.
 */
#include "controls/VtStoreLoad/store_load.h"

#include "common/error_report.h"
#include "controls/VtStoreLoad/vm_store_load_ctrl.h"
#include "ui/factory.h"

namespace vt::storeload {

void registerControls() {
    common::installErrorReport(deliverable());
    ui::registerProgId(kProgId, [](ui::ControlHost& host, const QString& name, ui::Geom g, ui::ControlBase* container,
                                   int index) -> ui::Control* {
        return host.add<VmStoreLoadCtrl>(name, g, container, index);
    });
}

}  // namespace vt::storeload
