#include "outside/outside.h"

#include "outside/excel_cube_ctrl.h"
#include "outside/report_addin.h"
#include "runtime/paths.h"
#include "runtime/trap.h"
#include "sheet/addins.h"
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
    const QString file = installReportAddInFile(joinPath(installationFolder, QStringLiteral("System")));
    // The installation lists the report add-in once, loaded at start; what the user or the shell
    // changes afterwards (unloading it, loading it on demand) is kept.
    auto addIns = app.AddIns();
    for (int i = 1; i <= addIns->Count(); ++i)
        if (addIns->Item(i)->Name().compare(kReportAddInFile, Qt::CaseInsensitive) == 0) return;
    // A spreadsheet that refuses the file leaves the add-in unlisted; the shell then tells the
    // user it is not installed when a report command needs it.
    ignoreErrors([&] { addIns->Add(file)->setInstalled(true); });
}

}  // namespace vt::outside
