#pragma once
// A child process whose files cannot grow past a limit: its writes beyond the limit fail (EFBIG)
// as they would on a full disk, while the test process and the machine's disks are untouched.

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vt::testkit {

// Runs `body` in a forked child with RLIMIT_FSIZE at `limit` bytes and answers the exit code it
// returns; -1 when the child could not start or did not exit normally (a crash, an exception).
// The child shares nothing back but files and its code, so `body` reports through those.
inline int runWithFileSizeLimit(rlim_t limit, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == -1) return -1;
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of the process being killed
        const rlimit r{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(125);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace vt::testkit
