#pragma once
// Texts that live as long as one another (the keys and names of a cube's members), copied into
// blocks of memory they share: one allocation for many thousands of texts rather than one each,
// their pages touched once, in order. Each text holds its block as any QString holds its
// characters (the block goes when its last text goes) and is copied out when changed, as a shared
// QString is.
//
//   TextBlock texts(expectedCharacters);
//   member.key = texts.copy(utf16, length);

#include <QString>
#include <vector>

namespace vt::olap {

class TextBlock {
public:
    // A block holds at least `characters` (each text's and a '\0' after it); more are given new blocks.
    explicit TextBlock(qsizetype characters);
    // A text of `length` UTF-16 characters (at least one) copied from `characters`, which need not be
    // aligned.
    QString copy(const void* characters, qsizetype length);

private:
    qsizetype characters_;
    QString block_;
    char16_t* next_ = nullptr;
    qsizetype left_ = 0;
};

// Asks the kernel to back the whole large pages within [p, p + bytes) with large pages when first
// touched: a large array of records is then made with a page fault every 2 MiB rather than every
// 4 KiB. Nothing when the kernel does not offer it.
void preferLargePages(const void* p, size_t bytes);
// The same, and every page of [p, p + bytes) given its memory at once, in one call, for an array
// about to be written whole: a page fault costs more than the kernel's filling the pages in a row.
void prepareLargeArray(const void* p, size_t bytes);
// Sizes an empty vector to `n` elements, value-initialised, its memory prepared as above first.
template <typename T>
void resizeLarge(std::vector<T>& v, size_t n) {
    v.reserve(n);
    prepareLargeArray(v.data(), n * sizeof(T));
    v.resize(n);
}

}  // namespace vt::olap
