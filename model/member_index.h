#pragma once
// The member index of a hierarchy: one open-addressing table that finds a member by its full
// path, which is also how a member is found by name under its parent.
//
// A member's key is its path below the hierarchy, "[top].[...].[parent].[name]", compared without
// regard to case; the hierarchy's own "[name]." in front is compared by the hierarchy before it
// asks the table, so renaming a hierarchy re-files nothing. The path hash of a member is its
// parent's path hash continued by ".[name]": a member is filed from its parent's hash and its
// name, and a renamed member and the members below it get their new hashes from the top down.
// Each table slot holds a part of the hash and the member; a look-up compares the text only with a
// member whose hash part is the same.
//
// The index also keeps the path of every filed member that has children filed under it, as text
// of its own, and each slot names its member's parent's path there: a look-up by path then
// compares the text with that path and the member's own name, without walking up through the
// members above it. A parent's path is dropped when the parent leaves the index (renaming or
// moving a member files it again, and the members below it), and made anew when a child is next
// filed; a member whose parent's path is not kept is compared by walking up its parents.
//
//   uint64_t h = model::childPath(parent->pathHash, name);
//   Member* m = index.find(h, [&](const Member* c) { return model::chainIs(c, text, n); });
//   Member* found = index.findText(h, text, n);  // the same, through the parents' paths

#include <QChar>
#include <QString>
#include <QVarLengthArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vt {
class Member;
}

namespace vt::model {

// The hash of a member's path below its hierarchy, "[top].[...].[name]": a polynomial over the
// case-folded characters of the text, so that a member's hash is its parent's continued by
// ".[name]" and the hash of a path as written is made in one pass over it, without taking it apart.
uint64_t topPath(const QChar* name, qsizetype n);
inline uint64_t topPath(const QString& name) { return topPath(name.constData(), name.size()); }
uint64_t childPath(uint64_t parentPath, const QChar* name, qsizetype n);
inline uint64_t childPath(uint64_t parentPath, const QString& name) {
    return childPath(parentPath, name.constData(), name.size());
}
// The hash of a path below a hierarchy written out, "[a].[b].[c]"; false when the text does not
// begin with "[" and end with "]", which no member's path does.
bool hashPathText(const QChar* text, qsizetype n, uint64_t& hash);

// Equal without regard to case, code point by code point, as the members' keys compare.
bool sameText(const QChar* a, qsizetype na, const QChar* b, qsizetype nb);
inline bool sameText(const QString& a, const QChar* b, qsizetype nb) { return sameText(a.constData(), a.size(), b, nb); }

// A member's path below its hierarchy, written into `out`.
using PathText = QVarLengthArray<QChar, 256>;
void chainText(const Member* m, PathText& out);
// Whether a member's path below its hierarchy is the text (without regard to case).
bool chainIs(const Member* m, const QChar* text, qsizetype n);
// Whether two members' paths below their hierarchies are the same (without regard to case).
bool sameChain(const Member* a, const Member* b);

class MemberIndex {
public:
    MemberIndex() = default;
    ~MemberIndex();
    MemberIndex(const MemberIndex&) = delete;
    MemberIndex& operator=(const MemberIndex&) = delete;

    size_t size() const { return count_; }

    // The first member filed under the path hash `path` that `match` accepts, or null.
    template <class Match>
    Member* find(uint64_t path, Match&& match) const {
        if (count_ == 0) return nullptr;
        const uint64_t hash = spread(path);
        const uint32_t tag = tagOf(hash);
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (!s.member) return nullptr;
            if (s.tag() == tag && match(s.member)) return s.member;
        }
    }
    // The member filed under `path` whose path below the hierarchy is the text (without regard to
    // case), or null: find with chainIs, comparing through the parents' paths the index keeps.
    Member* findText(uint64_t path, const QChar* text, qsizetype n) const;
    // Whether the member is filed, under the path hash `path` or, should that have gone stale,
    // under any.
    bool contains(uint64_t path, const Member* m) const { return locate(path, m) != npos; }

    void insert(uint64_t path, Member* m);
    // Files `m` under `path` unless a member filed there already is one `match` accepts; answers
    // that member, or null when `m` was filed. One walk over the slots does both.
    template <class Match>
    Member* insertUnless(uint64_t path, Member* m, Match&& match) {
        const uint32_t parent = parentPathOf(m);
        reserve(count_ + 1);
        const uint64_t hash = spread(path);
        const uint32_t tag = tagOf(hash);
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (!s.member) {
                s = Slot{tag << kTagShift | parent, m};
                ++count_;
                return nullptr;
            }
            if (s.tag() == tag && match(s.member)) return s.member;
        }
    }
    // Takes the member out; false when it was not filed.
    bool remove(uint64_t path, const Member* m);
    void clear();
    // Room for `count` members without growing.
    void reserve(size_t count);

private:
    // A path hash with its bits spread, as the slots hold it.
    static uint64_t spread(uint64_t h) {
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 33;
        return h;
    }
    // A slot holds the member, the top eight bits of its spread hash (the low bits are where the
    // slot is) and the number of its parent's kept path (0: none): twelve bytes, packed.
    static constexpr int kTagShift = 24;
    static constexpr uint32_t kParentBits = (1u << kTagShift) - 1;
    static uint32_t tagOf(uint64_t hash) { return static_cast<uint32_t>(hash >> 56); }
#pragma pack(push, 4)
    struct Slot {
        uint32_t word;   // the tag, then the parent's path
        Member* member;  // null: the slot is free
        uint32_t tag() const { return word >> kTagShift; }
        uint32_t parentPath() const { return word & kParentBits; }
    };
#pragma pack(pop)
    static_assert(sizeof(Slot) == 12);
    static constexpr size_t npos = static_cast<size_t>(-1);
    size_t locate(uint64_t path, const Member* m) const;
    void rehash(size_t slotCount);

    // A kept path of a parent: the member, and where its text "[top].[...].[name]" lies in texts_
    // (a dropped one has no member).
    struct ParentPath {
        const Member* parent;
        uint32_t at, length;
    };
    // The number (1-based) of the kept path of m's parent, made when the parent is filed here and
    // has none yet; 0 when it is not filed here or no more paths can be numbered.
    uint32_t parentPathOf(const Member* m);
    // The number of the kept path of a member, or 0.
    uint32_t keptPathOf(const Member* parent) const;
    void dropKeptPath(const Member* parent);
    // Rewrites the kept paths without the dropped ones, and the slots that name them.
    void compactKeptPaths();
    bool sameAsKept(const Slot& s, const QChar* text, qsizetype n) const;

    Slot* slots_ = nullptr;
    size_t mask_ = 0;  // slots - 1; the number of slots is a power of two
    size_t count_ = 0;
    std::vector<ParentPath> parents_;
    std::vector<char16_t> texts_;
    // The kept paths by their member: open addressing over numbers into parents_ (0: free).
    std::vector<uint32_t> byParent_;
    size_t keptCount_ = 0, droppedUnits_ = 0;
};

}  // namespace vt::model
