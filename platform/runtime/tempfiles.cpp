#include "runtime/tempfiles.h"

#include "runtime/error.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vt {

QString tempFolder() {
    QString dir = qEnvironmentVariable("TMPDIR");
    if (dir.isEmpty()) dir = QDir::tempPath();
    dir = QDir::cleanPath(dir);
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
    return dir;
}

QString newTempFile() {
    const QString dir = tempFolder();
    if (!QFileInfo(dir).isDir()) {
        setLastSystemError(ENOENT);
        raiseError(err::PathNotFound);
    }
    // A random start, then the following numbers: the first name nobody holds is created with
    // O_EXCL, which no other process can win at the same time.
    uint32_t n = QRandomGenerator::global()->generate();
    for (int attempt = 0; attempt < 1000; ++attempt, ++n) {
        const QString path =
            dir + QStringLiteral("/vtt") + QString::number(n, 16).toUpper() + QStringLiteral(".tmp");
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) {
            setLastSystemError(errno);
            raiseError(errno == ENOENT || errno == ENOTDIR ? err::PathNotFound : err::PermissionDenied);
        }
    }
    setLastSystemError(EEXIST);
    raiseError(err::PermissionDenied);
}

}  // namespace vt
