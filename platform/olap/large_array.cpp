#include "olap/large_array.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <vector>

namespace vt::olap {

namespace {

constexpr uintptr_t kLargePage = kLargePageBytes;
// From 32 KiB: a hierarchy of 30,000 to 45,000 members has its ranks, depths and ends in arrays of
// 120 to 180 KiB, which on small pages cost a fresh program's read ahead of such a definition some
// 3.5 of its 18 ms (every page first written on the virtual machines measured).
constexpr size_t kLargeArray = size_t(32) << 10;
// Arrays below a large page share runs of large pages (below); larger ones have pages of their
// own, starting on one.
constexpr size_t kShared = kLargePageBytes;
constexpr size_t kRun = size_t(8) << 20;
constexpr size_t kAlign = 4096;

size_t wholePages(size_t bytes) { return (bytes + kLargePage - 1) & ~(kLargePage - 1); }

// Whole large pages, aligned to them and advised so; throws std::bad_alloc when none can be had.
void* mapLarge(size_t length) {
    // One large page more than needed, then what lies outside the aligned pages given back.
    void* mapped = ::mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t from = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (from + kLargePage - 1) & ~(kLargePage - 1);
    if (aligned > from) ::munmap(mapped, aligned - from);
    if (const uintptr_t end = from + length + kLargePage; end > aligned + length) ::munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

// Arrays of a few hundred kilobytes (a hierarchy's ranks, depths and ends at 80,000 members: 320
// KiB each) one after another in runs of large pages: each on a large page of its own, an
// opening of 183,000 members touched 40 MiB of pages for 20 MiB of arrays, every page of it
// cleared by the kernel (and on the virtual machines measured, first given by the host at 1 to 2
// ms a megabyte). A run is given back when the last array in it goes.
class SharedRuns {
public:
    void* take(size_t bytes) {
        const size_t length = (bytes + kAlign - 1) & ~(kAlign - 1);
        const std::lock_guard lock(mutex_);
        if (runs_.empty() || runs_.back().used + length > kRun) runs_.push_back(Run{static_cast<char*>(mapLarge(kRun)), 0, 0});
        Run& run = runs_.back();
        char* p = run.base + run.used;
        run.used += length;
        ++run.live;
        return p;
    }
    bool give(void* p) {
        const std::lock_guard lock(mutex_);
        const auto it = std::find_if(runs_.begin(), runs_.end(), [&](const Run& r) { return p >= r.base && p < r.base + kRun; });
        if (it == runs_.end()) return false;
        if (--it->live == 0) {
            ::munmap(it->base, kRun);
            runs_.erase(it);
        }
        return true;
    }

private:
    struct Run {
        char* base;
        size_t used;
        size_t live;  // arrays in it
    };
    std::mutex mutex_;
    std::vector<Run> runs_;
};

SharedRuns& sharedRuns() {
    static SharedRuns* runs = new SharedRuns;  // arrays may outlive static destruction
    return *runs;
}

}  // namespace

void* allocateLarge(size_t bytes) {
    if (bytes < kLargeArray) return nullptr;
    if (bytes < kShared) return sharedRuns().take(bytes);
    return mapLarge(wholePages(bytes));
}

bool freeLarge(void* p, size_t bytes) {
    if (bytes < kLargeArray) return false;
    if (bytes < kShared) return sharedRuns().give(p);
    ::munmap(p, wholePages(bytes));
    return true;
}

void preferLargePages(const void* p, size_t bytes) {
    const uintptr_t from = (reinterpret_cast<uintptr_t>(p) + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kLargePage - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

void prepareLargeArray(const void* p, size_t bytes) {
    preferLargePages(p, bytes);
#ifdef MADV_POPULATE_WRITE
    const uintptr_t from = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(4095);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(p) + bytes + 4095) & ~uintptr_t(4095);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#endif
}

}  // namespace vt::olap
