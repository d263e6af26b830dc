#pragma once
// Files that cannot grow past a limit while `body` runs: writes beyond the limit fail (EFBIG) as
// they would on a full disk, while the machine's disks are untouched. The limit is the process's
// soft limit on file size, set for the run and put back after it (the hard limit stays, so the
// old soft limit can always be restored). The body runs in this process: a forked child of a
// program with a window would wait for ever on threads the fork did not copy.

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace vt::testkit {

// Runs `body` with files limited to `limit` bytes and answers what it returns; -1 when the limit
// could not be set.
inline int runWithFileSizeLimit(rlim_t limit, const std::function<int()>& body) {
    rlimit saved{};
    if (::getrlimit(RLIMIT_FSIZE, &saved) != 0) return -1;
    const rlimit limited{limit < saved.rlim_max ? limit : saved.rlim_max, saved.rlim_max};
    auto* const oldHandler = ::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of the process being killed
    if (::setrlimit(RLIMIT_FSIZE, &limited) != 0) {
        ::signal(SIGXFSZ, oldHandler);
        return -1;
    }
    struct Restore {
        rlimit saved;
        void (*handler)(int);
        ~Restore() {
            ::setrlimit(RLIMIT_FSIZE, &saved);
            ::signal(SIGXFSZ, handler);
        }
    } restore{saved, oldHandler};
    return body();
}

}  // namespace vt::testkit
