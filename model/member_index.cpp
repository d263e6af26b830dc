#include "model/member_index.h"

#include "model/member.h"
#include "model/pointer_hash.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace vt::model {

namespace {

constexpr uint64_t kNotAscii = 0xFF80FF80FF80FF80ULL;

// Four UTF-16 units below 0x80 with the capitals made small.
inline uint64_t foldAscii(uint64_t w) {
    const uint64_t atLeastA = w + 0x003F003F003F003FULL;  // bit 7 set from 'A' up
    const uint64_t aboveZ = w + 0x0025002500250025ULL;    // bit 7 set above 'Z'
    return w | (((atLeastA & ~aboveZ) & 0x0080008000800080ULL) >> 2);
}

inline char32_t foldCode(char32_t c) {
    if (c < 0x80) return c - U'A' < 26u ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

// The polynomial: each folded UTF-16 unit u continues the hash h as h * B + u.
constexpr uint64_t kB = 0x9E3779B97F4A7C15ULL;
constexpr uint64_t kB2 = kB * kB;
constexpr uint64_t kB3 = kB2 * kB;
constexpr uint64_t kB4 = kB3 * kB;

// Code point by code point, folded.
uint64_t continueFolded(uint64_t h, const QChar* p, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i].unicode();
        if (p[i].isHighSurrogate() && i + 1 < n && p[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(p[i], p[i + 1]);
            ++i;
        }
        c = foldCode(c);
        if (QChar::requiresSurrogates(c)) {
            h = h * kB + QChar::highSurrogate(c);
            h = h * kB + QChar::lowSurrogate(c);
        } else {
            h = h * kB + c;
        }
    }
    return h;
}

// The hash continued by the folded units of a text: four ASCII units at a time, the rest one by
// one (the same result either way).
uint64_t continueText(uint64_t h, const QChar* p, qsizetype n) {
    const char16_t* s = reinterpret_cast<const char16_t*>(p);
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t w;
        std::memcpy(&w, s + i, 8);
        if (w & kNotAscii) return continueFolded(h, p + i, n - i);
        w = foldAscii(w);
        h = h * kB4 + (w & 0xFFFF) * kB3 + ((w >> 16) & 0xFFFF) * kB2 + ((w >> 32) & 0xFFFF) * kB + (w >> 48);
    }
    for (; i < n; ++i) {
        const char32_t c = s[i];
        if (c >= 0x80) return continueFolded(h, p + i, n - i);
        h = h * kB + foldCode(c);
    }
    return h;
}

inline uint64_t continueAscii(uint64_t h, char c) { return h * kB + static_cast<unsigned char>(c); }

}  // namespace

uint64_t topPath(const QChar* name, qsizetype n) {
    return continueAscii(continueText(continueAscii(0, '['), name, n), ']');
}

uint64_t childPath(uint64_t parentPath, const QChar* name, qsizetype n) {
    return continueAscii(continueText(continueAscii(continueAscii(parentPath, '.'), '['), name, n), ']');
}

bool hashPathText(const QChar* text, qsizetype n, uint64_t& hash) {
    if (n < 2 || text[0].unicode() != u'[' || text[n - 1].unicode() != u']') return false;
    hash = continueText(0, text, n);
    return true;
}

namespace {

// From unit `i` on, code point by code point.
bool sameFoldedFrom(const QChar* a, const QChar* b, qsizetype n, qsizetype i) {
    for (; i < n; ++i) {
        char32_t ca = a[i].unicode(), cb = b[i].unicode();
        if (ca == cb && !a[i].isSurrogate()) continue;
        if (ca < 0x80 && cb < 0x80) {
            if (foldCode(ca) != foldCode(cb)) return false;
            continue;
        }
        // Whole code points on both sides.
        const bool pairA = a[i].isHighSurrogate() && i + 1 < n && a[i + 1].isLowSurrogate();
        const bool pairB = b[i].isHighSurrogate() && i + 1 < n && b[i + 1].isLowSurrogate();
        if (pairA != pairB) return false;
        if (pairA) {
            ca = QChar::surrogateToUcs4(a[i], a[i + 1]);
            cb = QChar::surrogateToUcs4(b[i], b[i + 1]);
            ++i;
        }
        if (ca != cb && foldCode(ca) != foldCode(cb)) return false;
    }
    return true;
}

}  // namespace

bool sameText(const QChar* a, qsizetype na, const QChar* b, qsizetype nb) {
    if (na != nb) return false;
    // Four units at a time while they are equal, or ASCII equal but for case.
    qsizetype i = 0;
    for (; i + 4 <= na; i += 4) {
        uint64_t wa, wb;
        std::memcpy(&wa, a + i, 8);
        std::memcpy(&wb, b + i, 8);
        if (wa == wb) continue;
        if (((wa | wb) & kNotAscii) || foldAscii(wa) != foldAscii(wb)) return sameFoldedFrom(a, b, na, i);
    }
    return sameFoldedFrom(a, b, na, i);
}

void chainText(const Member* m, PathText& out) {
    // The members from this one up to the top, then their names from the top down.
    QVarLengthArray<const Member*, 16> chain;
    qsizetype length = 0;
    for (const Member* c = m; c; c = c->pathParent()) {
        chain.append(c);
        length += c->name().size() + 3;
        if (chain.size() > 1000000) break;  // a parent chain that loops
    }
    out.resize(length > 0 ? length - 1 : 0);
    QChar* at = out.data();
    for (qsizetype i = chain.size() - 1; i >= 0; --i) {
        const QString& name = chain[i]->name();
        *at++ = QLatin1Char('[');
        std::memcpy(at, name.constData(), static_cast<size_t>(name.size()) * 2);
        at += name.size();
        *at++ = QLatin1Char(']');
        if (i > 0) *at++ = QLatin1Char('.');
    }
}

bool chainIs(const Member* m, const QChar* text, qsizetype n) {
    // The members from this one up to the top first, their names asked for as they are met, so
    // that the names arrive while the chain is walked; then the text is compared from its end: the
    // member's own name first, then each parent's.
    QVarLengthArray<const Member*, 16> chain;
    for (const Member* c = m; c; c = c->pathParent()) {
        __builtin_prefetch(c->name().constData());
        chain.append(c);
        if (chain.size() > n) return false;  // more elements than the text can hold (or a loop)
    }
    qsizetype end = n;
    for (qsizetype i = 0; i < chain.size(); ++i) {
        const QString& name = chain[i]->name();
        const qsizetype start = end - name.size() - 2;
        if (start < 0 || text[start].unicode() != u'[' || text[end - 1].unicode() != u']') return false;
        if (!sameText(name, text + start + 1, name.size())) return false;
        end = start;
        if (i + 1 < chain.size()) {
            if (end < 1 || text[end - 1].unicode() != u'.') return false;
            --end;
        }
    }
    return end == 0;
}

bool sameChain(const Member* a, const Member* b) {
    PathText ta, tb;
    chainText(a, ta);
    chainText(b, tb);
    return sameText(ta.constData(), ta.size(), tb.constData(), tb.size());
}

// ----- the table -----

MemberIndex::~MemberIndex() { std::free(slots_); }

Member* MemberIndex::findText(uint64_t path, const QChar* text, qsizetype n) const {
    if (count_ == 0) return nullptr;
    const uint64_t hash = spread(path);
    const uint32_t tag = tagOf(hash);
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
        const Slot& s = slots_[i];
        if (!s.member) return nullptr;
        if (s.tag() != tag) continue;
        if (s.parentPath() ? sameAsKept(s, text, n) : chainIs(s.member, text, n)) return s.member;
    }
}

bool MemberIndex::sameAsKept(const Slot& s, const QChar* text, qsizetype n) const {
    // The parent's kept path is asked for before the member is read, so that both arrive together.
    const ParentPath& kept = parents_[s.parentPath() - 1];
    const QChar* keptText = reinterpret_cast<const QChar*>(texts_.data() + kept.at);
    __builtin_prefetch(keptText);
    const Member* m = s.member;
    if (!kept.parent || m->pathParent() != kept.parent) return chainIs(m, text, n);
    // The text is the parent's path, ".[", the member's name and "]".
    const QString& name = m->name();
    const qsizetype head = kept.length;
    if (n != head + 3 + name.size() || text[head].unicode() != u'.' || text[head + 1].unicode() != u'[' || text[n - 1].unicode() != u']')
        return false;
    return sameText(name, text + head + 2, name.size()) && sameText(keptText, head, text, head);
}


uint32_t MemberIndex::keptPathOf(const Member* parent) const {
    if (byParent_.empty()) return 0;
    const size_t mask = byParent_.size() - 1;
    for (size_t i = pointerHash(parent) & mask;; i = (i + 1) & mask) {
        const uint32_t k = byParent_[i];
        if (k == 0) return 0;
        if (parents_[k - 1].parent == parent) return k;
    }
}

uint32_t MemberIndex::parentPathOf(const Member* m) {
    const Member* p = m->pathParent();
    if (!p) return 0;
    if (const uint32_t k = keptPathOf(p)) return k;
    // Only the path of a parent filed here is kept: leaving the index drops it, so that it never
    // outlives a change of the parent's path.
    bool filed = false;
    if (count_ > 0)
        for (size_t i = spread(p->pathHashForIndex()) & mask_; slots_[i].member && !filed; i = (i + 1) & mask_) filed = slots_[i].member == p;
    if (!filed) return 0;
    if (parents_.size() >= kParentBits) {
        compactKeptPaths();
        if (parents_.size() >= kParentBits) return 0;
    }
    PathText text;
    chainText(p, text);
    if (texts_.size() + static_cast<size_t>(text.size()) > UINT32_MAX) return 0;
    parents_.push_back({p, static_cast<uint32_t>(texts_.size()), static_cast<uint32_t>(text.size())});
    const auto* units = reinterpret_cast<const char16_t*>(text.constData());
    texts_.insert(texts_.end(), units, units + text.size());
    const auto k = static_cast<uint32_t>(parents_.size());
    if ((keptCount_ + 1) * 2 > byParent_.size()) {
        // Twice the room, the kept paths numbered anew into it.
        std::vector<uint32_t> bigger(std::max<size_t>(64, byParent_.size() * 2), 0);
        const size_t mask = bigger.size() - 1;
        for (uint32_t old : byParent_) {
            if (old == 0) continue;
            size_t i = pointerHash(parents_[old - 1].parent) & mask;
            while (bigger[i]) i = (i + 1) & mask;
            bigger[i] = old;
        }
        byParent_ = std::move(bigger);
    }
    const size_t mask = byParent_.size() - 1;
    size_t i = pointerHash(p) & mask;
    while (byParent_[i]) i = (i + 1) & mask;
    byParent_[i] = k;
    ++keptCount_;
    return k;
}

void MemberIndex::dropKeptPath(const Member* parent) {
    if (keptCount_ == 0) return;
    const size_t mask = byParent_.size() - 1;
    size_t i = pointerHash(parent) & mask;
    for (;; i = (i + 1) & mask) {
        if (byParent_[i] == 0) return;
        if (parents_[byParent_[i] - 1].parent == parent) break;
    }
    ParentPath& kept = parents_[byParent_[i] - 1];
    kept.parent = nullptr;
    droppedUnits_ += kept.length;
    --keptCount_;
    // Shift back the entries of the run that follows, so that no probe stops short.
    for (size_t j = (i + 1) & mask; byParent_[j]; j = (j + 1) & mask) {
        const size_t home = pointerHash(parents_[byParent_[j] - 1].parent) & mask;
        const bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (between) continue;
        byParent_[i] = byParent_[j];
        i = j;
    }
    byParent_[i] = 0;
    if (droppedUnits_ > 65536 && droppedUnits_ * 2 > texts_.size()) compactKeptPaths();
}

void MemberIndex::compactKeptPaths() {
    std::vector<uint32_t> renumbered(parents_.size() + 1, 0);
    std::vector<ParentPath> parents;
    std::vector<char16_t> texts;
    parents.reserve(keptCount_);
    for (size_t k = 0; k < parents_.size(); ++k) {
        const ParentPath& kept = parents_[k];
        if (!kept.parent) continue;
        parents.push_back({kept.parent, static_cast<uint32_t>(texts.size()), kept.length});
        texts.insert(texts.end(), texts_.begin() + kept.at, texts_.begin() + kept.at + kept.length);
        renumbered[k + 1] = static_cast<uint32_t>(parents.size());
    }
    parents_ = std::move(parents);
    texts_ = std::move(texts);
    droppedUnits_ = 0;
    for (uint32_t& k : byParent_)
        if (k) k = renumbered[k];
    for (size_t i = 0; slots_ && i <= mask_; ++i) {
        Slot& s = slots_[i];
        if (s.member) s.word = s.tag() << kTagShift | renumbered[s.parentPath()];
    }
}

size_t MemberIndex::locate(uint64_t path, const Member* m) const {
    if (count_ == 0) return npos;
    for (size_t i = spread(path) & mask_;; i = (i + 1) & mask_) {
        if (!slots_[i].member) break;
        if (slots_[i].member == m) return i;
    }
    // Filed under another hash than the member now has: look everywhere.
    for (size_t i = 0; i <= mask_; ++i)
        if (slots_[i].member == m) return i;
    return npos;
}

void MemberIndex::rehash(size_t slotCount) {
    // Zeroed memory from calloc: free slots need no writing, so untouched pages cost nothing.
    auto* fresh = static_cast<Slot*>(std::calloc(slotCount, sizeof(Slot)));
    if (!fresh) throw std::bad_alloc();
    const size_t mask = slotCount - 1;
    for (size_t i = 0; slots_ && i <= mask_; ++i) {
        const Slot& s = slots_[i];
        if (!s.member) continue;
        const uint64_t hash = spread(s.member->pathHashForIndex());
        size_t j = hash & mask;
        while (fresh[j].member) j = (j + 1) & mask;
        fresh[j] = Slot{tagOf(hash) << kTagShift | s.parentPath(), s.member};
    }
    std::free(slots_);
    slots_ = fresh;
    mask_ = mask;
}

void MemberIndex::reserve(size_t count) {
    size_t slotCount = slots_ ? mask_ + 1 : 16;
    while (count * 5 > slotCount * 4) slotCount *= 2;  // at most four in five slots in use
    if (!slots_ || slotCount > mask_ + 1) rehash(slotCount);
}

void MemberIndex::insert(uint64_t path, Member* m) {
    const uint32_t parent = parentPathOf(m);
    reserve(count_ + 1);
    const uint64_t hash = spread(path);
    size_t i = hash & mask_;
    while (slots_[i].member) i = (i + 1) & mask_;
    slots_[i] = Slot{tagOf(hash) << kTagShift | parent, m};
    ++count_;
}

bool MemberIndex::remove(uint64_t path, const Member* m) {
    size_t i = locate(path, m);
    if (i == npos) return false;
    // Shift back the entries of the run that follows, so that no probe stops short.
    for (size_t j = (i + 1) & mask_; slots_[j].member; j = (j + 1) & mask_) {
        const size_t home = spread(slots_[j].member->pathHashForIndex()) & mask_;
        const bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (between) continue;
        slots_[i] = slots_[j];
        i = j;
    }
    slots_[i] = Slot{0, nullptr};
    --count_;
    dropKeptPath(m);
    return true;
}

void MemberIndex::clear() {
    std::free(slots_);
    slots_ = nullptr;
    mask_ = 0;
    count_ = 0;
    parents_ = std::vector<ParentPath>();
    texts_ = std::vector<char16_t>();
    byParent_ = std::vector<uint32_t>();
    keptCount_ = droppedUnits_ = 0;
}

}  // namespace vt::model
