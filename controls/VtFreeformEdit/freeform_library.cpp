/*
 * Ties the control library together: it registers the editor control under its ProgID and holds
 * the state its sources share, namely the rejected import items, the spreadsheet application and
 * the wait cursor, all reached through deliverable().
 */
#include "controls/VtFreeformEdit/freeform_edit.h"

#include "common/error_report.h"
#include "common/wait_cursor.h"
#include "controls/VtFreeformEdit/freeform_private.h"
#include "controls/VtFreeformEdit/vm_freeform_edit_ctrl.h"
#include "sheet/application.h"
#include "ui/factory.h"

namespace vt::freeform {
namespace {

// A struct local to this file, so the singleton found by type is this library's own slot. The
// pointer stays null until something assigns through excelApp().
struct ExcelSlot {
    std::shared_ptr<sheet::Application> app;
};

}  // namespace

void registerControls() {
    common::installErrorReport(deliverable());
    ui::registerProgId(kProgId, [](ui::ControlHost& host, const QString& name, ui::Geom g, ui::ControlBase* container,
                                   int index) -> ui::Control* {
        return host.add<VmFreeformEditCtrl>(name, g, container, index);
    });
}

std::vector<rejectedItem>& rejectedItems() { return deliverable().singleton<std::vector<rejectedItem>>(); }

std::shared_ptr<sheet::Application>& excelApp() { return deliverable().singleton<ExcelSlot>().app; }

void mouseWait() { common::mouseWait(deliverable()); }
void mouseNormal() { common::mouseNormal(deliverable()); }

}  // namespace vt::freeform
