/*
 * Makes the cube editor available to hosts by its ProgID and holds the name rule and the
 * right-click position shared across the library. Registration installs the error report, then
 * hands the factory a function that builds the control inside the host's container. The name check
 * and its message use the same character string, so what is refused and what the user reads cannot
 * differ.
 */
#include "controls/VtCubeEdit/cube_edit.h"

#include "common/error_report.h"
#include "controls/VtCubeEdit/vm_cube_edit_ctrl.h"
#include "runtime/trap.h"
#include "ui/factory.h"
#include "ui/msgbox.h"

namespace vt::cubeedit {

void registerControls() {
    common::installErrorReport(deliverable());
    ui::registerProgId(kProgId, [](ui::ControlHost& host, const QString& name, ui::Geom g, ui::ControlBase* container,
                                   int index) -> ui::Control* {
        return host.add<VmCubeEditCtrl>(name, g, container, index);
    });
}

QString forbiddenNameCharacters() {
    return QStringLiteral(".,;`':/\\*") + QChar(0x00A6) + QStringLiteral("?&%$!-+=()[]{}\"");
}

bool validateItemName(const QString& aName) {
    return trapResult<bool>({deliverable(), "global"}, "Public Function validateItemName(aName As String) As Boolean",
                            [&](bool& result) {
                                const QString forbidden = forbiddenNameCharacters();
                                // The first hit ends the check with the result still False, so
                                // "A.B/C" brings one message, not two.
                                for (const QChar c : aName)
                                    if (forbidden.contains(c)) {
                                        ui::MsgBox(QStringLiteral("The name must not contain any of the following characters\r\n") +
                                                       forbidden,
                                                   ui::vbExclamation + ui::vbSystemModal + ui::vbMsgBoxSetForeground,
                                                   QStringLiteral("Error"));
                                        return;
                                    }
                                result = true;
                            });
}

RightClick& rightClick() { return deliverable().singleton<RightClick>(); }

}  // namespace vt::cubeedit
