#pragma once
// The embedded default a first start sets up, as an installation would: an application folder
// and an installation folder under VANTREL_HOME, and the machine defaults (HKLM
// "Software\Vantrel\Defaults": ApplicationDir, OutputDir, Installed; "Software\Vantrel\Menu":
// every menu item shown and usable) that the add-in copies for each user at its first connection,
// so that it finds a usable application folder without asking. Values already there are left as
// they are.

#include <QString>

namespace vt::host {

struct DefaultSetup {
    QString applicationDir;  // VANTREL_HOME/VtApplications
    QString installedDir;    // VANTREL_HOME/Installation, with System, Help and Error Logs
    bool created = false;    // this call wrote the machine defaults
};

DefaultSetup ensureDefaultSetup();

}  // namespace vt::host
