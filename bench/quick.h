#pragma once
// The benchmarks' quick mode: with "--quick" among its arguments a benchmark runs once at a small
// size, as the tests run it (bench/CMakeLists.txt: vt_bench's QUICK), so that it cannot rot unseen.
// It prints its figures as always and checks that each one came out (a count is what the run made,
// a time or a rate is a positive number), never how good it is; a figure that did not come out
// fails the run.
//
//     const bool quick = vt::bench::takeQuick(argc, argv);
//     vt::bench::Check check;
//     check.count("rows loaded", loaded, rows);
//     check.figure("load seconds", seconds);
//     return check.exitCode();

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vt::bench {

// Whether the arguments hold "--quick"; it is taken out of them, so the others keep their places.
inline bool takeQuick(int& argc, char** argv) {
    bool quick = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return quick;
}

// The figures of a run that must have come out; each one missing is printed.
class Check {
public:
    // A time, a rate or a ratio: a finite number above zero.
    void figure(const char* what, double value) {
        if (std::isfinite(value) && value > 0) return;
        std::printf("FAILED: the figure \"%s\" did not come out (%g)\n", what, value);
        ++failures_;
    }
    // A count of what the run made.
    void count(const char* what, long long got, long long expected) {
        if (got == expected) return;
        std::printf("FAILED: %s: %lld, not %lld\n", what, got, expected);
        ++failures_;
    }
    // Something else the run must have done.
    void that(const char* what, bool holds) {
        if (holds) return;
        std::printf("FAILED: %s\n", what);
        ++failures_;
    }
    int failures() const { return failures_; }
    int exitCode() const { return failures_ == 0 ? 0 : 1; }

private:
    int failures_ = 0;
};

}  // namespace vt::bench
