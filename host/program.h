#pragma once
// The host program's wiring: everything vantrel puts together before its window starts. Tests
// start the same wiring in their own process.
//
//   const vt::host::DefaultSetup setup = vt::host::setUpHostProgram();
//   std::unique_ptr<vt::host::HostWindow> window = vt::host::wireHostProgram(setup);
//   startHostProgram(*window, setup, files);

#include "host/defaultsetup.h"
#include "host/hostwindow.h"
#include "runtime/deliverable.h"
#include "sheet/application.h"

#include <memory>
#include <vector>

namespace vt::host {

// The program's own context: its error report form is where an error no trap caught ends.
DeliverableContext& deliverable();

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

// From now on an error that escapes an event handler of the running program is reported as a trap
// reports it: the program's error report form shows it, the failing form (if the event went to one)
// closes, and the program goes on. An error that is not the system's own is error 51 with its text;
// the module is the window's ("<form>.frm", or the window's name) and the procedure
// "<event> event of <object>". Needs the application object (ui/guarded_app.h).
void reportEscapedErrors();

// The first start's message, naming the application folder.
QString firstStartMessage(const QString& applicationFolder);

}  // namespace vt::host
