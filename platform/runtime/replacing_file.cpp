#include "runtime/replacing_file.h"

#include "runtime/error.h"
#include "runtime/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace {

// The host part of a temporary name: letters, digits and "-" of the host name.
QString hostTag() {
    static const QString tag = [] {
        QString t;
        for (const QChar c : QSysInfo::machineHostName())
            if (c.isLetterOrNumber() && c.unicode() < 0x80) t += c;
            else if (c == QLatin1Char('-')) t += c;
        return t.left(24);
    }();
    return tag;
}

const QRegularExpression& namePattern() {
    static const QRegularExpression re(QStringLiteral(R"(^\.~.*~(\d+)@([A-Za-z0-9-]*)\.[A-Za-z0-9]{6}(\..*)?$)"),
                                       QRegularExpression::DotMatchesEverythingOption);
    return re;
}

[[noreturn]] void fail(int32_t number, int e) {
    setLastSystemError(e);
    raiseError(number);
}

}  // namespace

bool isReplacingFileName(const QString& fileName) { return namePattern().match(fileName).hasMatch(); }

void removeLeftoverSaves(const QString& folder) {
    const QDir dir(folder);
    // The names are sifted here rather than by a name filter, which would build a pattern at each
    // save.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    const QString host = hostTag();
    for (const QString& name : names) {
        if (!name.startsWith(QLatin1String(".~"))) continue;
        const QRegularExpressionMatch m = namePattern().match(name);
        if (!m.hasMatch() || m.captured(2) != host) continue;
        bool ok = false;
        const qint64 pid = m.captured(1).toLongLong(&ok);
        if (!ok || pid <= 0 || pid > 0x7FFFFFFF || pid == ::getpid()) continue;
        // Still running (or not ours to ask): its save may be going on.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        QFile::remove(dir.filePath(name));
    }
}

ReplacingFile::ReplacingFile(const QString& target) : target_(fileForWriting(target)) {
    const QFileInfo info(target_);
    const QString folder = info.absolutePath();
    removeLeftoverSaves(folder);
    QTemporaryFile temp(QDir(folder).filePath(
        QStringLiteral(".~%1~%2@%3.XXXXXX").arg(info.fileName()).arg(::getpid()).arg(hostTag())));
    temp.setAutoRemove(false);
    errno = 0;
    if (!temp.open()) fail(err::PermissionDenied, errno ? errno : EACCES);
    temp_ = temp.fileName();
}

ReplacingFile::~ReplacingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temp_.isEmpty()) QFile::remove(temp_);
}

int ReplacingFile::handle() {
    if (fd_ < 0) {
        fd_ = ::open(QFile::encodeName(temp_).constData(), O_RDWR | O_CLOEXEC);
        if (fd_ < 0) fail(err::PermissionDenied, errno);
    }
    return fd_;
}

void ReplacingFile::commit() {
    const QByteArray tempName = QFile::encodeName(temp_);
    const QByteArray targetName = QFile::encodeName(target_);
    const int fd = fd_ >= 0 ? fd_ : ::open(tempName.constData(), O_RDWR | O_CLOEXEC);
    fd_ = -1;
    if (fd < 0) fail(err::PathFileAccessError, errno);
    // The data, and what the file system needs to find it again (its size and where it lies);
    // the times of the file need not reach the disk before the rename.
    const bool synced = ::fdatasync(fd) == 0;
    const int syncError = errno;
    // The new file keeps the permissions of the one it replaces (a new one gets the usual ones).
    struct stat st {};
    mode_t mode;
    if (::stat(targetName.constData(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    ::close(fd);
    if (!synced) fail(syncError == ENOSPC ? 61 : err::PathFileAccessError, syncError);
    if (std::rename(tempName.constData(), targetName.constData()) != 0) fail(err::PathFileAccessError, errno);
    // The folder is not flushed: should the rename itself be lost, the old file is still whole.
    committed_ = true;
}

}  // namespace vt
