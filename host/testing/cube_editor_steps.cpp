/*
 * Plays a person's answers to the cube editor's two modal dialogs: each function registers a
 * handler with the user, and the handler drives the form through a Simulator once it opens.
 */
#include "host/testing/cube_editor_steps.h"

#include "ui/controls/basic.h"
#include "ui/form.h"
#include "ui/testing/simulator.h"
#include "ui/testing/user.h"
#include "ui/units.h"

namespace vt::host::testing {

void addDimensionWithTheEditorsButton(ui::User& user, ui::testing::Simulator& cube, const QString& name) {
    // Registered before the click on butNewDim below, because that click opens the dialog.
    user.onModal(QStringLiteral("frmAddItem"), [name](ui::Form& f) {
        ui::testing::Simulator dialog(f);
        auto* box = dialog.as<ui::TextBox>(QStringLiteral("edtItemName"));
        if (box->enabled() && box->text() != name) {
            // Ctrl+A selects the old text so that typing replaces it.
            dialog.key(QStringLiteral("edtItemName"), 'A', ui::vbCtrlMask);
            dialog.type(QStringLiteral("edtItemName"), name);
        }
        dialog.click(QStringLiteral("butOK"));
        dialog.click(QStringLiteral("butClose"));
    });
    cube.click(QStringLiteral("butNewDim"));
}

void answerMemberDialog(ui::User& user, const QStringList& names) {
    // The names are copied, as the handler runs after this function has returned.
    user.onModal(QStringLiteral("frmMember"), [names](ui::Form& f) {
        ui::testing::Simulator dialog(f);
        for (const QString& name : names) {
            dialog.key(QStringLiteral("edtMemberName"), 'A', ui::vbCtrlMask);
            dialog.type(QStringLiteral("edtMemberName"), name);
            dialog.click(QStringLiteral("butOK"));
        }
        // An OK may already have closed the dialog.
        if (f.isLoaded() && f.visible()) dialog.click(QStringLiteral("butCancel"));
    });
}

}  // namespace vt::host::testing
