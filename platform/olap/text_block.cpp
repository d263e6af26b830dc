#include "olap/text_block.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vt::olap {

namespace {

constexpr qsizetype kSmallestBlock = 4096;

}  // namespace

TextBlock::TextBlock(qsizetype characters) : characters_(std::max(characters, kSmallestBlock)) {}

QString TextBlock::copy(const void* characters, qsizetype length) {
    if (left_ < length + 1) {
        const qsizetype wanted = std::max(characters_, length + 1);
        // A block of megabytes is used from its first large page on: the small pages before it
        // would each cost a page fault. A large page more is taken for them.
        const qsizetype skipped = wanted * qsizetype(sizeof(char16_t)) >= qsizetype(kLargePageBytes) ? qsizetype(kLargePageBytes / sizeof(char16_t)) : 0;
        block_ = QString(wanted + skipped, Qt::Uninitialized);
        uintptr_t start = reinterpret_cast<uintptr_t>(block_.data());
        if (skipped) start = (start + kLargePageBytes - 1) & ~uintptr_t(kLargePageBytes - 1);
        next_ = reinterpret_cast<char16_t*>(start);
        left_ = block_.size() - (next_ - reinterpret_cast<char16_t*>(block_.data()));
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

}  // namespace vt::olap
