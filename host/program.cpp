#include "host/program.h"

#include "host/linked_addins.h"
#include "ui/msgbox.h"

#include <QDir>

#ifdef VT_HOST_OUTSIDE_COMPONENTS
#include "outside/outside.h"
#endif

namespace vt::host {

DefaultSetup setUpHostProgram() { return ensureDefaultSetup(installationContent()); }

std::unique_ptr<HostWindow> wireHostProgram(const DefaultSetup& setup, sheet::ApplicationOptions options) {
    options.visible = true;
    auto app = sheet::Application::create(options);
#ifdef VT_HOST_OUTSIDE_COMPONENTS
    // The report add-in and the cube model wizard control, as an installation puts them in place.
    outside::installOutsideComponents(*app, setup.installedDir);
#endif
    // Every library of the host's list, so the add-in creates each tool by its ProgID.
    registerLinkedLibraries();
    auto window = std::make_unique<HostWindow>(app);
    registerLinkedComAddIns(window->comAddIns());
    return window;
}

void startHostProgram(HostWindow& window, const DefaultSetup& setup, const QStringList& files, bool tellFirstStart) {
    window.start(files);
    if (!setup.created || !tellFirstStart) return;
    ui::MsgBox(firstStartMessage(applicationFolderInUse(setup)), ui::vbOKOnly + ui::vbInformation,
               QStringLiteral("Vantrel Tessivo"));
}

QString firstStartMessage(const QString& applicationFolder) {
    return QStringLiteral("Welcome to Vantrel Tessivo. Your application folder has been created:\r\r") +
           QDir::toNativeSeparators(applicationFolder) +
           QStringLiteral("\r\rThe cubes, data loading profiles, pivot tables, data entry worksheets and briefing books "
                          "you make are kept there.");
}

}  // namespace vt::host
