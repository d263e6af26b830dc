#pragma once
// Texts that live as long as one another (the keys and names of a cube's members), copied into
// blocks of memory they share: one allocation for many thousands of texts rather than one each,
// their pages touched once, in order. Each text holds its block as any QString holds its
// characters (the block goes when its last text goes) and is copied out when changed, as a shared
// QString is.
//
//   TextBlock texts(expectedCharacters);
//   member.key = texts.copy(utf16, length);

#include "olap/large_array.h"

#include <QString>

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

}  // namespace vt::olap
