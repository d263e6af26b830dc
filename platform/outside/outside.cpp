/*
 * Makes the outside components available: the cube wizard control by its ProgID, and the report
 * add-in both registered with the spreadsheet application and present as a file in the
 * installation's System folder. registerControls also works alone, without an application.
 */
#include "outside/outside.h"

#include "outside/excel_cube_ctrl.h"
#include "outside/report_addin.h"
#include "runtime/paths.h"
#include "sheet/application.h"
#include "ui/factory.h"


namespace vt::outside {

void registerControls() {
    ui::registerProgId(kExcelCubeProgId, [](ui::ControlHost& host, const QString& name, ui::Geom g,
                                            ui::ControlBase* container, int index) -> ui::Control* {
        return host.add<VmExcelCubeCtrl>(name, g, container, index);
    });
}

void installOutsideComponents(sheet::Application& app, const QString& installationFolder) {
    registerControls();
    registerReportAddIn(app);
    installReportAddInFile(joinPath(installationFolder, QStringLiteral("System")));
}

}  // namespace vt::outside
