#include "host/program.h"

#include "host/linked_addins.h"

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

}  // namespace vt::host
