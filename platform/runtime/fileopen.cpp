/*
 * Opens and closes files for statements, turning system failures into numbered runtime errors. The
 * path is resolved by the file layer first, then opened with the system call so that the exact
 * errno is known, and the descriptor is handed to the QFile. Failures after that go through
 * raiseFileIoError(), which depends on errno still being that of the failed call.
 */
#include "runtime/fileopen.h"

#include "runtime/error.h"
#include "runtime/files.h"

#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace {

int flagsFor(FileOpenMode mode) {
    switch (mode) {
    case FileOpenMode::Read: return O_RDONLY;
    case FileOpenMode::Write: return O_WRONLY | O_CREAT | O_TRUNC;
    case FileOpenMode::Append: return O_WRONLY | O_CREAT | O_APPEND;
    case FileOpenMode::WriteInPlace: return O_RDWR | O_CREAT;
    }
    return O_RDONLY;
}

// Creating and truncating were already done by the flags of flagsFor(); this mode has to agree
// with them on reading and writing.
QIODevice::OpenMode qtModeFor(FileOpenMode mode) {
    switch (mode) {
    case FileOpenMode::Read: return QIODevice::ReadOnly;
    case FileOpenMode::Write: return QIODevice::WriteOnly;
    case FileOpenMode::Append: return QIODevice::WriteOnly | QIODevice::Append;
    case FileOpenMode::WriteInPlace: return QIODevice::ReadWrite;
    }
    return QIODevice::ReadOnly;
}

[[noreturn]] void raiseOpenError(int code, const QString& path, FileOpenMode mode) {
    setLastSystemError(code);
    switch (code) {
    case ENOENT:
        // A missing file in an existing folder is 53 when reading; with the folder gone too, or in
        // a writing mode, it is 76.
        if (mode == FileOpenMode::Read && QFileInfo(QFileInfo(path).absolutePath()).isDir())
            raiseError(err::FileNotFound);
        raiseError(err::PathNotFound);
    case ENOTDIR: raiseError(err::PathNotFound);
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: raiseError(err::PermissionDenied);
    case ENAMETOOLONG: raiseError(err::BadFileName);
    default: raiseError(err::PathFileAccessError);
    }
}

}  // namespace

void openFileForStatement(QFile& file, const QString& path, FileOpenMode mode) {
    // The file layer finds the file whatever the case of its name and raises 52, 53, 68, 70, 75
    // and 76; what it cannot foresee comes from the open call below.
    const QString resolved = mode == FileOpenMode::Read ? existingFileForReading(path) : fileForWriting(path);
    const int fd = ::open(QFile::encodeName(resolved).constData(), flagsFor(mode) | O_CLOEXEC, 0666);
    if (fd < 0) raiseOpenError(errno, resolved, mode);
    struct stat st {};
    // The system lets a folder be opened for reading, so the type is checked on the descriptor
    // itself.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        raiseOpenError(EISDIR, resolved, mode);
    }
    file.setFileName(resolved);
    if (!file.open(fd, qtModeFor(mode), QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        raiseOpenError(EIO, resolved, mode);
    }
}

void closeFileForStatement(QFile& file) {
    if (!file.isOpen()) return;
    // Cleared so that a code left by an earlier call is not taken for the cause of a failed flush.
    errno = 0;
    if (!file.flush()) {
        // Closing may change errno, so the flush's code is kept and put back for
        // raiseFileIoError().
        const int code = errno;
        file.close();
        errno = code;
        raiseFileIoError(file);
    }
    file.close();
}

void raiseFileIoError(const QFile& file) {
    const int code = errno != 0 ? errno : EIO;
    setLastSystemError(code);
    // A used-up disk quota counts as a full disk, like ENOSPC.
    raiseError(code == ENOSPC || code == EDQUOT ? 61 : 57);
}

}  // namespace vt
