#include "runtime/heldfiles.h"

#include "runtime/error.h"
#include "runtime/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vt {

namespace {

QHash<QString, int>& holds() {
    static QHash<QString, int> table;
    return table;
}

// One key per file whatever the spelling or the links that name it.
QString keyFor(const QString& path) {
    QString resolved;
    try {
        resolved = lookupPath(path).path;
    } catch (const VtError&) {
        resolved = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    }
    const QString canonical = QFileInfo(resolved).canonicalFilePath();
    return canonical.isEmpty() ? resolved : canonical;
}

int openForLock(const QString& key) { return ::open(QFile::encodeName(key).constData(), O_RDONLY | O_CLOEXEC); }

}  // namespace

FileHold::FileHold(const QString& path) : key_(keyFor(path)) {
    ++holds()[key_];
    fd_ = openForLock(key_);
    if (fd_ < 0) return;
    // Another process may be probing with an exclusive lock for a moment: try again briefly.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (::flock(fd_, LOCK_SH | LOCK_NB) == 0) return;
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        ::usleep(1000);
    }
}

FileHold::~FileHold() { release(); }

FileHold::FileHold(FileHold&& other) noexcept : key_(std::move(other.key_)), fd_(other.fd_) {
    other.key_.clear();
    other.fd_ = -1;
}

FileHold& FileHold::operator=(FileHold&& other) noexcept {
    if (this != &other) {
        release();
        key_ = std::move(other.key_);
        fd_ = other.fd_;
        other.key_.clear();
        other.fd_ = -1;
    }
    return *this;
}

void FileHold::release() {
    if (key_.isEmpty()) return;
    auto it = holds().find(key_);
    if (it != holds().end() && --it.value() <= 0) holds().erase(it);
    if (fd_ >= 0) ::close(fd_);  // drops the lock
    fd_ = -1;
    key_.clear();
}

bool isHeld(const QString& path) {
    const QString key = keyFor(path);
    if (holds().contains(key)) return true;
    const int fd = openForLock(key);
    if (fd < 0) return false;
    bool held = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) held = errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace vt
