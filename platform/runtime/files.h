#pragma once
// The file layer: finding files whatever the letter case of their names, and the old runtime's file
// operations with its error numbers. Every failing call sets the last system error (error.h) to the
// errno that describes the failure before it raises.
//
// Paths: "\" and "/" both separate components; a path without a root resolves against the current
// folder (drives.h). An existing file or folder is found whatever the letter case of each component
// ("SALES.CUB" finds "sales.cub"); when several names differ only in case an exact match wins, else
// the first in sorted order. New files and folders take the spelling given.
//
// Errors common to every call that takes a path:
//   52 "Bad file name or number": empty path, or a component holding < > " | ? * or a control character
//   68 "Device unavailable":      the path is on a drive that is not ready (drives.h)
//
//   QString cube = vt::resolvePath(joinPath(appDir, "Sales.CUB"));  // spelled as on disk if it exists
//   if (vt::fileExists(cube)) vt::deleteFile(cube);                   // 75 when another holder has it
//   for (const QString& name : vt::dirList(joinPath(appDir, "*.cub"))) ...

#include <QString>
#include <QStringList>

namespace vt {

// Raises 52 when the path is empty or holds a refused character. With `wildcardsInName`, "*" and
// "?" are accepted in the last component (listing patterns).
void checkPathCharacters(const QString& path, bool wildcardsInName = false);

enum class PathKind { Missing, File, Folder };

struct PathLookup {
    QString path;               // absolute; existing components spelled as on disk
    PathKind kind = PathKind::Missing;
    bool folderExists = false;  // the folder that holds the last component exists
};

// Finds a path as described above. Raises 52 and 68 only.
PathLookup lookupPath(const QString& path);
// lookupPath(path).path.
QString resolvePath(const QString& path);

// The path of an existing file to open for reading: 76 when its folder is missing, 53 when the
// file is missing, 75 when it names a folder.
QString existingFileForReading(const QString& path);
// The path of a file to create or overwrite: 76 when its folder is missing, 75 when it names a
// folder, 70 when the file is read-only or held (heldfiles.h).
QString fileForWriting(const QString& path);

// True for an existing file (never a folder). Raises nothing: a refused name or an unready drive
// gives False.
bool fileExists(const QString& path);
// True for an existing folder. Raises nothing.
bool folderExists(const QString& path);

// Attribute bits of a listing, with the old runtime's values.
enum DirAttribute : int {
    dirNormal = 0,    // files that are not hidden (read-only files included)
    dirHidden = 2,    // hidden files (names beginning with ".") too
    dirFolders = 16,  // folders too
};

// The names (without folder) that a listing of `pattern` returns, sorted without regard to case.
// The last component is a name or a pattern with "*" and "?" matched without regard to case;
// several patterns may be separated by ";" ("*.txt;*.csv"); "*.*" matches every name. A path that
// names a file (or, with dirFolders, a folder) returns that name as on disk. A path ending in a
// separator lists the folder's contents. With dirFolders a listing of a folder other than a root
// includes "." and "..". A missing folder returns nothing. Raises 52 and 68.
QStringList dirList(const QString& pattern, int attributes = dirNormal);

// Makes one folder: 75 when the name exists, 76 when its parent folder is missing.
void makeFolder(const QString& path);
// Deletes a file: 76 when its folder is missing, 53 when the file is missing (or names a folder),
// 75 when it is held or read-only.
void deleteFile(const QString& path);
// Renames or moves a file or folder, also across folders and file systems: 53 when the source is
// missing, 76 when the target's folder is missing, 58 when the target exists (a change of letter
// case only is allowed), 75 when the source is held.
void renameFile(const QString& from, const QString& to);
// Copies a file, replacing the target: 53 when the source is missing, 76 when the target's folder
// is missing, 75 when the target is a folder, 70 when the target is held or read-only. The target
// is replaced only once the copy is complete.
void copyFile(const QString& from, const QString& to);

// The read-only attribute of a file or folder (no write permission): 53 when missing.
bool isReadOnly(const QString& path);
void setReadOnly(const QString& path, bool readOnly);

}  // namespace vt
