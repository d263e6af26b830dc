#pragma once
// Numbers tuples of a fixed number of ints 0, 1, 2, ... in the order they are first seen: an open
// addressing table over one flat store, so that neither a tuple nor its slot is an allocation.
//
//   TupleNumbers numbers(3);
//   const int n = numbers.add(key);  // key: 3 ints; a number seen before when it was added before
//   const int m = numbers.find(key);  // -1 when it was never added

#include "olap/large_array.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vt::olap {

class TupleNumbers {
public:
    explicit TupleNumbers(size_t width = 0) : width_(width) {}

    size_t width() const { return width_; }
    int size() const { return count_; }
    const int* tuple(int number) const { return store_.data() + static_cast<size_t>(number) * width_; }

    int find(const int* key) const {
        if (slots_.empty()) return -1;
        const size_t mask = slots_.size() - 1;
        for (size_t s = hash(key) & mask;; s = (s + 1) & mask) {
            const int n = slots_[s];
            if (n < 0) return -1;
            if (same(n, key)) return n;
        }
    }

    // Room for `count` tuples in all, so that adding them grows nothing.
    void reserve(size_t count) {
        if (count * width_ > store_.capacity()) reservePrepared(store_, std::max(count * width_, store_.capacity() + store_.capacity() / 2));
        size_t room = slots_.empty() ? 16 : slots_.size();
        while (count * 2 > room) room *= 2;
        if (room > slots_.size()) rehash(room);
    }
    // Roughly the memory the table takes.
    size_t bytes() const { return (store_.capacity() + slots_.capacity()) * sizeof(int); }

    int add(const int* key) {
        if (static_cast<size_t>(count_ + 1) * 2 > slots_.size()) grow();
        const size_t mask = slots_.size() - 1;
        size_t s = hash(key) & mask;
        for (; slots_[s] >= 0; s = (s + 1) & mask)
            if (same(slots_[s], key)) return slots_[s];
        slots_[s] = count_;
        store_.insert(store_.end(), key, key + width_);
        return count_++;
    }

private:
    uint64_t hash(const int* key) const {
        uint64_t h = 0x9e3779b97f4a7c15ull;
        for (size_t i = 0; i < width_; ++i) {
            h ^= static_cast<uint32_t>(key[i]);
            h *= 0xff51afd7ed558ccdull;
            h ^= h >> 32;
        }
        return h;
    }
    // Compared in place: a call of memcmp costs more than the few numbers a key has.
    bool same(int number, const int* key) const {
        const int* t = tuple(number);
        for (size_t i = 0; i < width_; ++i)
            if (t[i] != key[i]) return false;
        return true;
    }
    void grow() { rehash(slots_.empty() ? 16 : slots_.size() * 2); }
    void rehash(size_t room) {
        std::vector<int> table;
        reservePrepared(table, room);
        table.assign(room, -1);
        const size_t mask = table.size() - 1;
        for (int n = 0; n < count_; ++n) {
            size_t s = hash(tuple(n)) & mask;
            while (table[s] >= 0) s = (s + 1) & mask;
            table[s] = n;
        }
        slots_.swap(table);
    }

    size_t width_;
    int count_ = 0;
    std::vector<int> store_;  // the tuples by number
    std::vector<int> slots_;  // numbers; -1: free
};

}  // namespace vt::olap
