#pragma once
// Writes a list of files and folders into a zip archive with libzip, reporting what it does the
// way the command-line zip tool does.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace vt::zip {

struct ArchiveOptions {
    bool recurseFolders = false;   // a listed folder brings everything below it
    bool updateOnlyNewer = false;  // an entry already in the archive is replaced only by a newer file
    QString rootDirectory;         // relative names are taken from here
};

using PrintFunction = std::function<void(const QString&)>;

// Adds or replaces the entries for `names` in the archive `zipPath` (created when missing).
// Returns 0 on success or one of the status codes of ZkZipFiles::Status.
int32_t writeArchive(const QString& zipPath, const QStringList& names, const ArchiveOptions& options,
                     const PrintFunction& print);

}  // namespace vt::zip
