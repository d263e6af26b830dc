#pragma once
// Drives and the current folder. A drive is a root folder: "/" always, plus the roots named in the
// environment variable VANTREL_DRIVES (absolute folders separated by ":"), for instance the mount
// points of removable media; a change of the variable takes effect at the next call. A path belongs
// to the drive with the longest root that contains it. A drive whose root folder is not there (the
// medium is out) is "not ready": every file call on a path of it raises 68 "Device unavailable".
//
// Each drive keeps its own current folder (its root at first); the process's working folder is the
// current folder of the current drive, so relative paths everywhere resolve against it.
//
//   vt::setCurrentDrive(vt::driveOf(path));   // 68 when the drive is not ready
//   vt::setCurrentFolder(path);               // 76 when missing

#include <QString>
#include <QStringList>

namespace vt {

// The roots of every drive, "/" first, then the others in sorted order.
QStringList driveRoots();
// The root of the drive that holds an absolute path.
QString driveOf(const QString& absolutePath);
bool isDriveReady(const QString& root);
// Raises 68 when the drive holding an absolute path is not ready.
void checkDriveReady(const QString& absolutePath);

QString currentDrive();
// Makes a drive current (its current folder becomes the working folder): 68 when it is not ready
// or is no drive.
void setCurrentDrive(const QString& root);

// The current folder of the current drive (the process's working folder).
QString currentFolder();
// The current folder of a drive: 68 when it is not ready or is no drive.
QString currentFolderOf(const QString& root);
// Makes a folder the current folder of its drive, and the working folder when that drive is
// current: 52 for a refused name, 68 for a drive that is not ready, 76 when the folder is missing.
void setCurrentFolder(const QString& path);

}  // namespace vt
