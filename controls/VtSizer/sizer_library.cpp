/*
 * Registers a factory under the resizer's ProgID, so that a host creating a control by that name
 * gets a VmSizerCtrl.
 */
#include "controls/VtSizer/sizer_library.h"

#include "controls/VtSizer/vm_sizer_ctrl.h"
#include "ui/factory.h"

namespace vt::sizer {

void registerControls() {
    ui::registerProgId(kSizerProgId, [](ui::ControlHost& host, const QString& name, ui::Geom g, ui::ControlBase* container,
                                        int index) -> ui::Control* { return host.add<VmSizerCtrl>(name, g, container, index); });
}

}  // namespace vt::sizer
