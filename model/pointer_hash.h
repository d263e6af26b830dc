#pragma once
// The slot of a pointer in the model's open-addressed tables (member paths by parent): the bits of
// the address mixed so that members allocated side by side spread over the table.

#include <cstdint>

namespace vt::model {

inline uint64_t pointerHash(const void* p) {
    uint64_t h = reinterpret_cast<uintptr_t>(p);
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 32;
    return h;
}

}  // namespace vt::model
