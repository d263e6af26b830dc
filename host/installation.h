#pragma once
// What the installation folder holds, put in place as an installation would: the restarter program
// in "System", the help content and the tutorial in "Help". The host program installs it at every
// start, so that a rebuilt restarter or changed help reaches the folder the add-in and the error
// report read from the registry (`Installed`).
//
//   const std::vector<InstallSource> content = {{"System", buildDir + "/tools/VtRestart/VtRestart"},
//                                               {"Help", sourceDir + "/addin/help"}};
//   for (const QString& problem : installContent(installedDir, content)) report(problem);

#include <QString>
#include <QStringList>
#include <vector>

namespace vt::host {

// One item of content: a file, or a folder whose files (with their sub-folders) go into `folder`
// of the installation.
struct InstallSource {
    QString folder;  // relative to the installation folder: "System", "Help"
    QString source;
};

// Copies the content into the installation folder. A file already there with the same size and
// time stays as it is; any other is written beside its target and renamed into place, so an
// interrupted copy leaves the old file whole. Programs keep their permissions. Answers one line
// for each source that is missing and each file that could not be installed.
QStringList installContent(const QString& installedDir, const std::vector<InstallSource>& content);

}  // namespace vt::host
