#pragma once
// Names inside an archive: the name a file is stored under, and the checked relative path an
// entry may be extracted to.

#include <QString>
#include <QStringList>
#include <optional>

namespace vt::zip {

// The name under which a file is stored: its path with folders, "/" between them, without a
// root, drive prefix, "." or leading ".." components.
QString storedName(const QString& path);

// The components of an entry's path below the extraction folder. Empty when the entry names no
// file (only separators or "."). Nothing when the name would leave the folder: an absolute path,
// a drive prefix, a ".." component or a control character; `why` then says which.
std::optional<QStringList> entryParts(const QString& name, QString* why = nullptr);

}  // namespace vt::zip
