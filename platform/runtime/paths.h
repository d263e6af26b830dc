#pragma once
// Path texts: joining, splitting and taking apart, without touching the disk. Both "\" and "/"
// separate components; the paths made here use "/".
//
//   joinPath("/data/app", "Vantrel.VTS")       -> "/data/app/Vantrel.VTS"
//   joinPath("/data/app/", "Q1.xls")           -> "/data/app/Q1.xls"   (one separator only)
//   lastComponent("C:\\Cubes\\Sales.cub")      -> "Sales.cub"
//   pathInside(appDir, itemName)               -> nullopt when the name would leave appDir

#include <QString>
#include <QStringList>
#include <optional>

namespace vt {

// True for "\" and "/".
bool isPathSeparator(QChar c);
// The text with every "\" turned into "/".
QString toSlashes(const QString& path);

// Folder and name with one separator between them, none added when the folder already ends with
// one (either kind) or is empty.
QString joinPath(const QString& folder, const QString& name);
// The path without its last component ("/a/b/c.txt" -> "/a/b"; "/a" -> "/"; "c.txt" -> "").
QString parentFolder(const QString& path);
// The last component ("/a/b/c.txt" -> "c.txt"; a trailing separator gives "").
QString lastComponent(const QString& path);
// The extension of the last component without its dot ("c.tar.gz" -> "gz"; "c" -> "").
QString extensionOf(const QString& path);
// The components between separators of either kind, empty ones left out.
QStringList splitPath(const QString& path);

// "Looks like a local file path": characters 2 and 3 are ":\" (or ":/"), or an absolute path.
bool looksLikeLocalPath(const QString& text);

// A plain file name: not empty, not "." or "..", no separator, no ":" and no control character.
bool isPlainFileName(const QString& name);

// The path of `relative` under `folder` when it stays inside it: separators of either kind, "."
// and ".." are worked out in the text; an absolute name, a drive prefix or a ".." that climbs out
// of the folder gives nullopt. `folder` itself is taken as given.
std::optional<QString> pathInside(const QString& folder, const QString& relative);

}  // namespace vt
