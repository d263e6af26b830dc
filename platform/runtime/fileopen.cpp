#include "runtime/fileopen.h"

#include "runtime/error.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace {

bool refusedName(const QString& path) {
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        if (u < 32 || u == '<' || u == '>' || u == '"' || u == '|' || u == '?' || u == '*') return true;
    }
    return false;
}

// The existing entry whose name equals `name` without regard to case: an exact match wins, else
// the first in sorted order; empty when none.
QString matchInFolder(const QString& folder, const QString& name) {
    if (QFileInfo::exists(folder + QLatin1Char('/') + name)) return name;
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                 QDir::Name);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return e;
    return {};
}

// The path with every existing component spelled as on disk; the first missing component and
// everything after it keep the spelling given.
QString resolveCase(const QString& path) {
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (QFileInfo::exists(clean)) return clean;
    const bool absolute = clean.startsWith(QLatin1Char('/'));
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString done = absolute ? QStringLiteral("/") : QStringLiteral(".");
    QString result = absolute ? QStringLiteral("") : QString();
    for (int i = 0; i < parts.size(); ++i) {
        const QString found = parts[i] == QLatin1String("..") ? parts[i] : matchInFolder(done, parts[i]);
        if (found.isEmpty()) {
            QStringList rest = parts.mid(i);
            const QString tail = rest.join(QLatin1Char('/'));
            return (absolute || !result.isEmpty()) ? result + QLatin1Char('/') + tail : tail;
        }
        result = (absolute || !result.isEmpty()) ? result + QLatin1Char('/') + found : found;
        done = absolute ? result : QStringLiteral("./") + result;
    }
    return result.isEmpty() ? clean : result;
}

int flagsFor(FileOpenMode mode) {
    switch (mode) {
    case FileOpenMode::Read: return O_RDONLY;
    case FileOpenMode::Write: return O_WRONLY | O_CREAT | O_TRUNC;
    case FileOpenMode::Append: return O_WRONLY | O_CREAT | O_APPEND;
    case FileOpenMode::WriteInPlace: return O_RDWR | O_CREAT;
    }
    return O_RDONLY;
}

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
    if (path.isEmpty() || refusedName(path)) {
        setLastSystemError(EINVAL);
        raiseError(err::BadFileName);
    }
    const QString resolved = resolveCase(path);
    const int fd = ::open(QFile::encodeName(resolved).constData(), flagsFor(mode) | O_CLOEXEC, 0666);
    if (fd < 0) raiseOpenError(errno, resolved, mode);
    struct stat st {};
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

void raiseFileIoError(const QFile& file) {
    const int code = errno != 0 ? errno : EIO;
    setLastSystemError(code);
    raiseError(code == ENOSPC || code == EDQUOT ? 61 : 57);
}

}  // namespace vt
