#pragma once
// The host program's wiring: everything vantrel puts together before its window starts. Tests
// start the same wiring in their own process.
//
//   const vt::host::DefaultSetup setup = vt::host::setUpHostProgram();
//   std::unique_ptr<vt::host::HostWindow> window = vt::host::wireHostProgram(setup);
//   window->start(files);

#include "host/defaultsetup.h"
#include "host/hostwindow.h"
#include "sheet/application.h"

#include <memory>
#include <vector>

namespace vt::host {

// What the installation folder holds, from this build: the restarter program and the help.
std::vector<InstallSource> installationContent();

// The default of the first start and the installation's content (defaultsetup.h).
DefaultSetup setUpHostProgram();

// Creates the spreadsheet application (visible, with `options`), puts the components outside the
// deliverables in place in the installation folder, registers every library of the host's list by
// its ProgIDs, and makes the host window with the linked COM add-ins. The caller starts it.
std::unique_ptr<HostWindow> wireHostProgram(const DefaultSetup& setup, sheet::ApplicationOptions options = {});

}  // namespace vt::host
