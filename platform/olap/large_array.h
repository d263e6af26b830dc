#pragma once
// Arrays made by the hundred thousand elements when a cube opens (its members' records, their
// property values, what reading needs of each member), in memory of large pages of their own.
//
// A page of memory first written costs its page fault, and on the virtual machines measured far
// more: 16 MiB written for the first time took 44 ms on pages of 4 KiB, 1 ms on pages of 2 MiB.
// The kernel backs memory with large pages only where a whole, aligned 2 MiB of it was advised so:
// an array of a large page or more is given a mapping of whole large pages, aligned, of its own
// (the allocator's memory would start anywhere and leave its ends on small pages); arrays of 32
// KiB up to a large page are put one after another in runs of large pages, a run given back when
// its last array goes (each on a large page of its own took up to eight times its memory, every
// page of it cleared; smaller arrays are the allocator's).
//
//   LargeArray<MemberData> members;
//   resizeLarge(members, count);   // value-initialised, its pages prepared first

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace vt::olap {

// The size of a large page.
constexpr size_t kLargePageBytes = size_t(2) << 20;
// Below this, memory about to be written is left to its page faults: asking the kernel for it is a
// call of its own.
constexpr size_t kPreparedBytes = size_t(16) << 10;

// Memory on large pages for `bytes` of 32 KiB or more (whole pages of its own, aligned to them,
// from a large page up; a place in a shared run below); null for less (the caller's allocator
// serves it). Throws std::bad_alloc when none can be had.
void* allocateLarge(size_t bytes);
// Gives back what allocateLarge gave for the same `bytes`; false when that was null.
bool freeLarge(void* p, size_t bytes);

// Asks the kernel to back the whole large pages within [p, p + bytes) with large pages when first
// touched. Nothing when the kernel does not offer it.
void preferLargePages(const void* p, size_t bytes);
// The same, and every page of [p, p + bytes) given its memory at once, in one call, for an array
// about to be written whole: a page fault costs more than the kernel's filling the pages in a row.
void prepareLargeArray(const void* p, size_t bytes);

template <typename T>
struct LargePages {
    using value_type = T;
    LargePages() = default;
    template <typename U>
    LargePages(const LargePages<U>&) noexcept {}
    T* allocate(size_t n) {
        if (void* p = allocateLarge(n * sizeof(T))) return static_cast<T*>(p);
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n) noexcept {
        if (!freeLarge(p, n * sizeof(T))) std::allocator<T>().deallocate(p, n);
    }
    friend bool operator==(const LargePages&, const LargePages&) { return true; }
};

template <typename T>
using LargeArray = std::vector<T, LargePages<T>>;

// Room for `n` elements in a vector about to be filled to about that many: what is added beyond
// its elements now is prepared as above when it is more than a few pages (each first written page
// a page fault otherwise; a vector grown element by element touched its pages one at a time, and
// twice over where it moved).
template <typename T, typename A>
void reservePrepared(std::vector<T, A>& v, size_t n) {
    if (n <= v.capacity()) return;
    v.reserve(n);
    if ((n - v.size()) * sizeof(T) >= kPreparedBytes) prepareLargeArray(v.data() + v.size(), (n - v.size()) * sizeof(T));
}

// Sizes an empty vector to `n` elements, value-initialised, its memory prepared as above first.
template <typename T, typename A>
void resizeLarge(std::vector<T, A>& v, size_t n) {
    v.reserve(n);
    prepareLargeArray(v.data(), n * sizeof(T));
    v.resize(n);
}

}  // namespace vt::olap
