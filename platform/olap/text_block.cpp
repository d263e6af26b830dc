#include "olap/text_block.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>

namespace vt::olap {

namespace {

constexpr qsizetype kSmallestBlock = 4096;
constexpr uintptr_t kLargePage = uintptr_t(2) << 20;

}  // namespace

TextBlock::TextBlock(qsizetype characters) : characters_(std::max(characters, kSmallestBlock)) {}

QString TextBlock::copy(const void* characters, qsizetype length) {
    if (left_ < length + 1) {
        block_ = QString(std::max(characters_, length + 1), Qt::Uninitialized);
        next_ = reinterpret_cast<char16_t*>(block_.data());
        left_ = block_.size();
        preferLargePages(next_, size_t(left_) * sizeof(char16_t));
    }
    std::memcpy(next_, characters, size_t(length) * sizeof(char16_t));
    next_[length] = u'\0';
    QString::DataPointer& whole = block_.data_ptr();
    whole.d_ptr()->ref();
    QString text(QString::DataPointer(whole.d_ptr(), next_, length));
    next_ += length + 1;
    left_ -= length + 1;
    return text;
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
