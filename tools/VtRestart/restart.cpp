/*
 * Reads a window handle and a program path from the registry and sends a close message only when
 * the handle is alive and belongs to that program. The work runs inside trap, whose result Main
 * returns.
 */
#include "tools/VtRestart/restart.h"

#include "common/registry.h"
#include "runtime/clock.h"
#include "runtime/trap.h"
#include "ui/windows.h"

#include <QFileInfo>

namespace vt::restart {

namespace {
const QString kDefaults = QStringLiteral("Software\\Vantrel\\Defaults");

QString canonical(const QString& path) {
    const QString c = QFileInfo(path).canonicalFilePath();
    // The canonical path is empty for a file that does not exist; without the fallback two
    // different missing paths would compare equal.
    return c.isEmpty() ? path : c;
}
}  // namespace

bool isHostWindow(int32_t handle, const QString& hostPath) {
    if (handle == 0 || hostPath.isEmpty() || !ui::HostLink::alive(handle)) return false;
    return canonical(ui::HostLink::pathOf(handle)) == canonical(hostPath);
}

bool Main() {
    return trap({deliverable(), "modMain.bas"}, "Sub Main()", [] {
        Variant handle;
        common::fReadValue(QStringLiteral("HKCU"), kDefaults, QStringLiteral("ExcelHnd"), QStringLiteral("D"),
                           Variant(0), handle);
        Variant hostPath;
        common::fReadValue(QStringLiteral("HKCU"), kDefaults, QStringLiteral("ExcelPath"), QStringLiteral("S"),
                           Variant(QString()), hostPath);
        const int32_t excelHnd = handle.toInt32();
        sleepMs(1000);
        // Checked after the wait, so a host that ended during that second gets no message.
        if (isHostWindow(excelHnd, hostPath.toString())) ui::SendMessageA(excelHnd, ui::WM_CLOSE, 0, 0);
        sleepMs(1000);
    });
}

}  // namespace vt::restart
