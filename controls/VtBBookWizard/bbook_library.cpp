/*
 * Makes the wizard available to hosts by ProgID and gives its library an error report and a
 * message box.
 */
#include "controls/VtBBookWizard/bbook_wizard.h"

#include "controls/VtBBookWizard/vm_brief_book_wizard_ctrl.h"

#include "common/error_report.h"
#include "runtime/trap.h"
#include "ui/factory.h"
#include "ui/msgbox.h"

namespace vt::bbookwizard {

void registerControls() {
    common::installErrorReport(deliverable());
    ui::registerProgId(kProgId, [](ui::ControlHost& host, const QString& name, ui::Geom g, ui::ControlBase* container,
                                   int index) -> ui::Control* {
        return host.add<VmBriefBookWizardCtrl>(name, g, container, index);
    });
}

void Msg(const QString& title, const QString& prompt) {
    // The owner is null because a free function has no form behind it. Title and prompt also
    // change places on the way: MsgBox takes the prompt first.
    trap({deliverable(), "global", nullptr}, "Public Sub Msg(ByVal title As String, ByVal prompt As String)", [&] {
        ui::MsgBox(prompt, ui::vbOKOnly + ui::vbExclamation + ui::vbSystemModal + ui::vbMsgBoxSetForeground, title);
    });
}

}  // namespace vt::bbookwizard
