/*
 * Records which files this process keeps open and finds out whether others use them. A hold counts
 * itself in a table under one key per file and also tries to keep a shared flock that other
 * processes can notice. Owner scopes form a stack, and a new hold takes its name from the
 * innermost one. Queries look in the table first and then probe the file with an exclusive lock;
 * the fuller query goes on to record locks and the open files of other processes. The tables are
 * plain statics without a mutex, so callers must not use them from several threads at once.
 */
#include "runtime/heldfiles.h"

#include "runtime/error.h"
#include "runtime/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <QList>

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vt {

// Shared between the scope and its holds, so the callback can be asked after the scope has ended.
// What it captures must therefore live as long as the holds, not just the scope.
struct HoldOwnerName {
    std::function<QString()> name;
};

namespace {

// Number of live holds for each key. Entries are removed at zero, so the presence of a key means
// that the file is held.
QHash<QString, int>& holds() {
    static QHash<QString, int> table;
    return table;
}

// The named holds of each file: one entry per hold that was taken under an owner.
QHash<QString, QList<std::shared_ptr<const HoldOwnerName>>>& namedHolds() {
    static QHash<QString, QList<std::shared_ptr<const HoldOwnerName>>> table;
    return table;
}

std::vector<std::shared_ptr<const HoldOwnerName>>& ownerScopes() {
    static std::vector<std::shared_ptr<const HoldOwnerName>> scopes;
    return scopes;
}

// One key per file whatever the spelling or the links that name it.
QString keyFor(const QString& path) {
    QString resolved;
    try {
        // A refused name or an unready drive raises here; the fallback path keeps isHeld and
        // fileUse from raising.
        resolved = lookupPath(path).path;
    } catch (const VtError&) {
        resolved = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    }
    // Empty for a file that does not exist, in which case the resolved path is the key.
    const QString canonical = QFileInfo(resolved).canonicalFilePath();
    return canonical.isEmpty() ? resolved : canonical;
}

// Close-on-exec keeps the descriptor out of programs started later, which would otherwise share
// the lock and keep it alive.
int openForLock(const QString& key) { return ::open(QFile::encodeName(key).constData(), O_RDONLY | O_CLOEXEC); }

}  // namespace

FileHold::FileHold(const QString& path) : key_(keyFor(path)) {
    // Counted before the file is opened, so the hold stands in this process even when opening or
    // locking fails.
    ++holds()[key_];
    if (!ownerScopes().empty()) {
        owner_ = ownerScopes().back();
        namedHolds()[key_].append(owner_);
    }
    fd_ = openForLock(key_);
    if (fd_ < 0) return;
    // Another process may be probing with an exclusive lock for a moment: try again briefly.
    for (int attempt = 0; attempt < 200; ++attempt) {
        // Up to 200 tries a millisecond apart, about 0.2 seconds. An error other than a busy lock
        // or an interruption ends the tries at once.
        if (::flock(fd_, LOCK_SH | LOCK_NB) == 0) return;
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        ::usleep(1000);
    }
}

FileHold::~FileHold() { release(); }

FileHold::FileHold(FileHold&& other) noexcept
    : key_(std::move(other.key_)), fd_(other.fd_), owner_(std::move(other.owner_)) {
    // An empty key marks an inactive hold, so the destructor of the moved-from object leaves the
    // count alone.
    other.key_.clear();
    other.fd_ = -1;
}

FileHold& FileHold::operator=(FileHold&& other) noexcept {
    // Without this test, assigning a hold to itself would release it.
    if (this != &other) {
        release();
        key_ = std::move(other.key_);
        fd_ = other.fd_;
        owner_ = std::move(other.owner_);
        other.key_.clear();
        other.fd_ = -1;
    }
    return *this;
}

void FileHold::release() {
    // Makes a second call harmless, including the one from the destructor.
    if (key_.isEmpty()) return;
    auto it = holds().find(key_);
    if (it != holds().end() && --it.value() <= 0) holds().erase(it);
    if (owner_) {
        auto named = namedHolds().find(key_);
        if (named != namedHolds().end()) {
            // Removes a single entry, since one owner may have named several holds on this file.
            named->removeOne(owner_);
            if (named->isEmpty()) namedHolds().erase(named);
        }
        owner_.reset();
    }
    if (fd_ >= 0) ::close(fd_);  // drops the lock
    fd_ = -1;
    key_.clear();
}

bool isHeld(const QString& path) {
    const QString key = keyFor(path);
    // The table also covers holds that have no lock, such as those on files not yet created.
    if (holds().contains(key)) return true;
    const int fd = openForLock(key);
    if (fd < 0) return false;
    bool held = false;
    // An exclusive lock is refused while someone has a shared one. If it is granted, closing the
    // descriptor gives it back.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) held = errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

HoldOwner::HoldOwner(std::function<QString()> name) {
    ownerScopes().push_back(std::make_shared<const HoldOwnerName>(HoldOwnerName{std::move(name)}));
}

// Removes the innermost scope, so owners must be destroyed in the reverse order of their creation.
HoldOwner::~HoldOwner() { ownerScopes().pop_back(); }

namespace {

// The process that keeps a record lock (the kind databases take) on any byte of the open file:
// 0 for none. Locks of this process count too.
pid_t recordLockHolder(int fd) {
#ifdef F_OFD_GETLK
    struct flock probe {};
    // A write lock conflicts with both read and write locks, so asking for one finds either kind.
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;  // the whole file and beyond, where databases keep their lock bytes
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return 0;
    // A lock without a usable process id gives -1, which the caller counts as another process.
    return probe.l_pid > 0 ? probe.l_pid : -1;
#else
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return 0;
    return probe.l_pid > 0 ? probe.l_pid : -1;
#endif
}

// Whether a process other than this one has the file (device and inode) open. Processes whose
// open files may not be looked at are passed over.
bool openInAnotherProcess(dev_t device, ino_t inode) {
    DIR* processes = ::opendir("/proc");
    if (!processes) return false;
    const pid_t self = ::getpid();
    bool found = false;
    while (!found) {
        const dirent* entry = ::readdir(processes);
        if (!entry) break;
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Entries of /proc whose names are not plain numbers are not processes.
        if (pid <= 0 || *end != '\0' || pid == self) continue;
        const QByteArray folder = QByteArray("/proc/") + entry->d_name + "/fd";
        DIR* fds = ::opendir(folder.constData());
        if (!fds) continue;
        while (const dirent* fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.') continue;
            struct stat st {};
            // stat follows the link to the open file, so comparing device and inode finds it under
            // whatever name it was opened.
            if (::stat((folder + '/' + fd->d_name).constData(), &st) == 0 && st.st_dev == device && st.st_ino == inode) {
                found = true;
                break;
            }
        }
        ::closedir(fds);
    }
    ::closedir(processes);
    return found;
}

}  // namespace

FileUse fileUse(const QString& path) {
    FileUse use;
    const QString key = keyFor(path);
    // The table answers first, and this is the one case that fills in the owners' names.
    if (holds().contains(key)) {
        use.by = FileUse::By::ThisProgram;
        for (const auto& owner : namedHolds().value(key)) {
            const QString name = owner->name ? owner->name() : QString();
            if (!name.isEmpty() && !use.owners.contains(name)) use.owners << name;
        }
        return use;
    }
    const int fd = openForLock(key);
    if (fd < 0) return use;
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        use.by = FileUse::By::AnotherProcess;
    } else {
        ::flock(fd, LOCK_UN);
        // Record locks and flock do not see each other on Linux, so a granted flock does not rule
        // out a database.
        if (const pid_t holder = recordLockHolder(fd); holder != 0)
            use.by = holder == ::getpid() ? FileUse::By::ThisProgram : FileUse::By::AnotherProcess;
    }
    ::close(fd);
    // The slow walk through /proc runs last, when no lock has given an answer.
    if (use.by == FileUse::By::Nobody && known && openInAnotherProcess(st.st_dev, st.st_ino))
        use.by = FileUse::By::AnotherProcess;
    return use;
}

}  // namespace vt
