#include "olap/large_array.h"

#include <cstdint>
#include <sys/mman.h>

namespace vt::olap {

namespace {

constexpr uintptr_t kLargePage = kLargePageBytes;
constexpr size_t kLargeArray = size_t(256) << 10;

size_t wholePages(size_t bytes) { return (bytes + kLargePage - 1) & ~(kLargePage - 1); }

}  // namespace

void* allocateLarge(size_t bytes) {
    if (bytes < kLargeArray) return nullptr;
    const size_t length = wholePages(bytes);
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

bool freeLarge(void* p, size_t bytes) {
    if (bytes < kLargeArray) return false;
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
