#pragma once
// The embedded default a first start sets up, as an installation would: an application folder
// and an installation folder under VANTREL_HOME, and the machine defaults (HKLM
// "Software\Vantrel\Defaults": ApplicationDir, OutputDir, Installed; "Software\Vantrel\Menu":
// every menu item shown and usable) that the add-in copies for each user at its first connection,
// so that it finds a usable application folder without asking. Values already there are left as
// they are.
//
// At every start it also puts the installation's content in place (installation.h) in the
// installation folder the machine default names, and in the user's own when that names another;
// and, when the desktop has no opener for PDF documents registered (HKCR ".pdf"), it registers the
// desktop's opener, so that the help panel can open the tutorial.

#include "host/installation.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vt::host {

struct DefaultSetup {
    QString applicationDir;  // VANTREL_HOME/VtApplications
    QString installedDir;    // the machine default `Installed` (first VANTREL_HOME/Installation),
                             // with System, Help and Error Logs
    bool created = false;    // this call wrote the machine defaults
    QStringList problems;    // what could not be installed
};

DefaultSetup ensureDefaultSetup(const std::vector<InstallSource>& content = {});

// The application folder the user works in: the user's own `ApplicationDir` (HKCU, which the
// add-in copies from the machine default at its first connection), else the setup's.
QString applicationFolderInUse(const DefaultSetup& setup);

}  // namespace vt::host
