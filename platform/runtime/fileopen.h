#pragma once
// Opening files for the file statements (text and binary modes), with the old runtime's errors:
// 52 for a name the file layer refuses, 68 for a drive that is not ready, 76 for a missing folder,
// 53 for a missing file to read, 75 for a folder opened as a file, 70 when a file to write is
// read-only or held (heldfiles.h) or access is refused. An existing file is found whatever
// the letter case of its name; a new file takes the spelling given.

#include <QFile>
#include <QString>

namespace vt {

enum class FileOpenMode {
    Read,          // existing file, read only
    Write,         // create or truncate
    Append,        // create or append
    WriteInPlace,  // create when missing; an existing file keeps its bytes and is written from the start
};

// Opens `file` on `path` in `mode`; raises the errors above.
void openFileForStatement(QFile& file, const QString& path, FileOpenMode mode);

// Writes what is buffered and closes the file (nothing when it is not open); raises as
// raiseFileIoError() when the data cannot be written.
void closeFileForStatement(QFile& file);

// Raises the error that matches a failed read or write on an open file, from errno right after the
// failing call: 61 "Disk full", else 57 "Device I/O error".
[[noreturn]] void raiseFileIoError(const QFile& file);

}  // namespace vt
