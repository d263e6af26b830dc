#pragma once
// What the compact binary forms kept on the person's disk share (compact_definition.h,
// compact_entries.h): a header of a mark, the form's version, the body's length and a digest of
// the body, checked whole before anything of the body is read; numbers and UTF-16 texts appended
// as they lie in memory, and read back through a cursor that checks every read against the end.
//
//   QByteArray body;
//   putValue<int32_t>(body, 7);
//   putText(body, name);
//   const QByteArray bytes = sealCompact(kMark, kVersion, body);
//   const std::optional<QByteArrayView> opened = openCompact(bytes, kMark, kVersion);   // nothing: not whole
//   CompactCursor c(opened->data(), opened->size());
//   const int32_t n = c.take<int32_t>();  ...  if (!c.ok()) ...

#include "olap/text_block.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace vt::olap {

// A digest that tells a damaged copy from a whole one (not a defence against a forger: the files
// are the account's own): four lanes of multiply and rotate over 64-bit words.
inline uint64_t compactDigest(const char* p, size_t n) {
    constexpr uint64_t k1 = 0x9E3779B185EBCA87ull, k2 = 0xC2B2AE3D27D4EB4Full;
    uint64_t lane[4] = {k1, k2, k1 ^ k2, k1 + k2};
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
        for (int l = 0; l < 4; ++l) {
            uint64_t w;
            std::memcpy(&w, p + i + 8 * l, 8);
            lane[l] = (lane[l] ^ (w * k2));
            lane[l] = ((lane[l] << 31) | (lane[l] >> 33)) * k1;
        }
    uint64_t h = n * k1;
    for (int l = 0; l < 4; ++l) h = ((h ^ lane[l]) * k2) + (h >> 29);
    for (; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * k1;
    return h ^ (h >> 32);
}

template <typename T>
void putValue(QByteArray& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// A length (-1 for a null text), then the characters in UTF-16.
inline void putText(QByteArray& out, const QString& s) {
    putValue<int32_t>(out, s.isNull() ? -1 : static_cast<int32_t>(s.size()));
    out.append(reinterpret_cast<const char*>(s.constData()), s.size() * qsizetype(sizeof(QChar)));
}

// The mark (8 bytes), the version, a reserved word, the body's length and its digest.
constexpr qsizetype kCompactHeader = 8 + 4 + 4 + 8 + 8;

inline QByteArray sealCompact(const char (&mark)[8], uint32_t version, const QByteArray& body) {
    QByteArray out;
    out.reserve(kCompactHeader + body.size());
    out.append(mark, sizeof mark);
    putValue<uint32_t>(out, version);
    putValue<uint32_t>(out, 0);
    putValue<uint64_t>(out, static_cast<uint64_t>(body.size()));
    putValue<uint64_t>(out, compactDigest(body.constData(), size_t(body.size())));
    out.append(body);
    return out;
}

// The body of a whole copy of that mark and version; nothing for anything else.
inline std::optional<QByteArrayView> openCompact(const QByteArray& bytes, const char (&mark)[8], uint32_t version) {
    if (bytes.size() < kCompactHeader || std::memcmp(bytes.constData(), mark, sizeof mark) != 0) return std::nullopt;
    uint32_t v = 0, reserved = 0;
    uint64_t length = 0, digest = 0;
    std::memcpy(&v, bytes.constData() + 8, 4);
    std::memcpy(&reserved, bytes.constData() + 12, 4);
    std::memcpy(&length, bytes.constData() + 16, 8);
    std::memcpy(&digest, bytes.constData() + 24, 8);
    if (v != version || reserved != 0 || length != uint64_t(bytes.size() - kCompactHeader)) return std::nullopt;
    const char* body = bytes.constData() + kCompactHeader;
    if (compactDigest(body, size_t(length)) != digest) return std::nullopt;
    return QByteArrayView(body, qsizetype(length));
}

// Reads what the put functions wrote; a read past the end reads nothing and leaves ok() false.
class CompactCursor {
public:
    CompactCursor(const char* p, qsizetype n) : p_(p), end_(p + n) {}
    bool ok() const { return ok_; }
    template <typename T>
    T take() {
        T v{};
        if (end_ - p_ < qsizetype(sizeof v)) {
            ok_ = false;
            return v;
        }
        std::memcpy(&v, p_, sizeof v);
        p_ += sizeof v;
        return v;
    }
    // `n` numbers of four bytes read where they stand, rather than copied into memory of their own.
    struct Int32s {
        const char* at = nullptr;
        int32_t operator[](size_t i) const {
            int32_t v;
            std::memcpy(&v, at + 4 * i, 4);
            return v;
        }
    };
    bool array(Int32s& out, qsizetype n) {
        if (n < 0 || (end_ - p_) / 4 < n) return ok_ = false;
        out.at = p_;
        p_ += n * 4;
        return true;
    }
    QString text() {
        const int32_t n = take<int32_t>();
        if (!ok_ || n < -1 || (end_ - p_) / 2 < n) {
            ok_ = false;
            return QString();
        }
        if (n < 0) return QString();
        if (texts_ && n > 0) {
            QString s = texts_->copy(p_, n);
            p_ += qsizetype(n) * 2;
            return s;
        }
        QString s(n, Qt::Uninitialized);
        std::memcpy(s.data(), p_, size_t(n) * 2);
        p_ += qsizetype(n) * 2;
        return s;
    }
    // A text that is most often the same as `same` (a member's name its key): then `same` itself,
    // shared rather than made again.
    QString textLike(const QString& same) {
        int32_t n = -2;
        if (end_ - p_ >= qsizetype(sizeof n)) std::memcpy(&n, p_, sizeof n);
        if (n >= 0 && n == same.size() && !same.isNull() && (end_ - p_ - qsizetype(sizeof n)) / 2 >= n &&
            std::memcmp(p_ + sizeof n, same.constData(), size_t(n) * 2) == 0) {
            p_ += qsizetype(sizeof n) + qsizetype(n) * 2;
            return same;
        }
        return text();
    }
    // Texts read from here on are copied into `texts`, which their strings then share.
    void keepTextsIn(TextBlock* texts) { texts_ = texts; }
    const char* at() const { return p_; }
    void skip(qsizetype n) {
        if (n < 0 || end_ - p_ < n) ok_ = false;
        else p_ += n;
    }
    bool atEnd() const { return p_ == end_; }

private:
    const char* p_;
    const char* end_;
    bool ok_ = true;
    TextBlock* texts_ = nullptr;
};

}  // namespace vt::olap
