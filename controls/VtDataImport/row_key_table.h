#pragma once
// RowKeyTable: 64-bit row keys to the oldest rowid holding each, in one flat array (open
// addressing, linear probing): two words a row, one allocation, no node per row.
//
//   RowKeyTable t;
//   if (!t.insert(key, rowid)) ... the key was there: rowid is a later row of it ...
//   if (const int64_t* r = t.find(key)) ... *r ...

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vt::dataimport {

class RowKeyTable {
public:
    // Adds key -> rowid; false (and nothing changed) when the key is there already.
    bool insert(int64_t key, int64_t rowid) {
        if ((count_ + 1) * 2 > slots_.size()) grow();
        Slot& s = slotFor(key);
        if (s.used) return false;
        s = {key, rowid, true};
        ++count_;
        return true;
    }
    int64_t* find(int64_t key) {
        if (slots_.empty()) return nullptr;
        Slot& s = slotFor(key);
        return s.used ? &s.rowid : nullptr;
    }
    void clear() {
        slots_.clear();
        count_ = 0;
    }

private:
    struct Slot {
        int64_t key = 0;
        int64_t rowid = 0;
        bool used = false;
    };
    Slot& slotFor(int64_t key) {
        const size_t mask = slots_.size() - 1;
        size_t i = static_cast<size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> 20) & mask;
        while (slots_[i].used && slots_[i].key != key) i = (i + 1) & mask;
        return slots_[i];
    }
    void grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
        for (const Slot& s : old)
            if (s.used) slotFor(s.key) = s;
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
};

}  // namespace vt::dataimport
