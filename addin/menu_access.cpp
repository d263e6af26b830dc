/*
 * Carries the per-user menu flags from the registry to the add-in's buttons, and supplies the
 * logon name cut at its first NUL. The buttons are reached through the shell's Menus pointer, so
 * that must be set before the flags are applied.
 */
#include "addin/menu_access.h"

#include "sheet/application.h"
#include "addin/menus.h"
#include "addin/registry_keys.h"
#include "addin/shell_context.h"
#include "common/registry.h"
#include "runtime/trap.h"
#include "sheet/commandbars.h"
#include "ui/windows.h"

namespace vt::vtmain {

namespace {

bool readMenuFlag(const QString& name) {
    Variant v;
    common::fReadValue(QStringLiteral("HKCU"), kMenuKey, name, QStringLiteral("D"), false, v);
    // An empty or non-numeric value reads as False; 1, -1 or 2 reads as True.
    return !v.isEmpty() && v.isNumeric() && v.toDouble() != 0;
}

}  // namespace

void setMenus() {
    trap({deliverable(), "Global.bas"}, "Public Sub setMenus()", [&] {
        Menus* menus = shell().menusObject;
        if (!menus) raiseError(err::ObjectNotSet);
        for (int i = 0; i <= 12; ++i) {
            ButtonVariable* item = menus->menuItem(i);
            // A missing button ends the loop: if item 7 is missing, 0 to 6 are already set and 8
            // to 12 stay untouched.
            if (!item || !*item) raiseError(err::ObjectNotSet);
            (*item)->setVisible(readMenuFlag(QStringLiteral("display%1").arg(i)));
            (*item)->setEnabled(readMenuFlag(QStringLiteral("access%1").arg(i)));
        }
    });
}

QString TrimNullChars(const QString& sValue) {
    const qsizetype at = sValue.indexOf(QChar(u'\0'));
    return at < 0 ? sValue : sValue.left(at);
}

QString GetThisUserName() {
    return trapResult<QString>({deliverable(), "Global.bas"}, "Public Function GetThisUserName() As String",
                               [&](QString& result) { result = TrimNullChars(ui::GetUserNameA()); });
}

}  // namespace vt::vtmain
