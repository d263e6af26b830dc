#pragma once
// The host program's wiring: everything vantrel puts together before its window starts. Tests
// start the same wiring in their own process.
//
//   const vt::host::DefaultSetup setup = vt::host::setUpHostProgram();
//   std::unique_ptr<vt::host::HostWindow> window = vt::host::wireHostProgram(setup);
//   startHostProgram(*window, setup, files);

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

// Starts the window with the files (HostWindow::start). At the first start (the setup wrote the
// defaults) the person is then told where the application folder is, unless `tellFirstStart` is
// false (a screenshot run, which nobody answers).
void startHostProgram(HostWindow& window, const DefaultSetup& setup, const QStringList& files = {},
                      bool tellFirstStart = true);

// The first start's message, naming the application folder.
QString firstStartMessage(const QString& applicationFolder);

}  // namespace vt::host
