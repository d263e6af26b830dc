/*
 * Converts between QString and one-byte text, and chooses the encoding of file bytes. Both
 * directions rest on kHigh: cp1252Char indexes it, and cp1252Code searches the reverse table built
 * from it. decodeFileText tests the whole input with isValidUtf8 first, so a single malformed
 * sequence sends all of it through fromCp1252.
 */
#include "runtime/cp1252.h"

#include <QHash>

namespace vt {

namespace {

// Characters of codes 0x80 to 0x9F; the others are the Latin-1 characters of the same number.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// Reverse of kHigh, built on first use; its 32 characters are distinct, so no entry replaces
// another.
const QHash<char16_t, unsigned char>& highCodes() {
    static const QHash<char16_t, unsigned char> table = [] {
        QHash<char16_t, unsigned char> t;
        for (int i = 0; i < 32; ++i) t.insert(kHigh[i], static_cast<unsigned char>(0x80 + i));
        return t;
    }();
    return table;
}

}  // namespace

int cp1252Code(QChar c) {
    const char16_t u = c.unicode();
    // U+0080 to U+009F are left to the table: U+0081 is in it and gives 0x81, while U+0080 is not
    // and gives 63.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    auto it = highCodes().constFind(u);
    return it != highCodes().constEnd() ? *it : '?';
}

QChar cp1252Char(int code) {
    // The mask keeps the table index in range: 0x180 becomes 0x80 and gives U+20AC, and -1 becomes
    // 0xFF.
    code &= 0xFF;
    if (code >= 0x80 && code < 0xA0) return QChar(kHigh[code - 0x80]);
    return QChar(static_cast<char16_t>(code));
}

QByteArray toCp1252(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A character outside the basic plane is one "?", not two.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
        out.append(static_cast<char>(cp1252Code(c)));
    }
    return out;
}

QString fromCp1252(const QByteArray& bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) d[i] = cp1252Char(static_cast<unsigned char>(bytes.at(i)));
    return out;
}

bool isValidUtf8(const char* data, qsizetype size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    qsizetype i = 0;
    while (i < size) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int need;
        uint32_t cp;
        // Lead bytes 0xC0 and 0xC1 could only start overlong forms, so two-byte sequences need no
        // minimum check later.
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
        } else {
            return false;
        }
        if (i + need >= size) return false;  // cut short
        for (int k = 1; k <= need; ++k) {
            const unsigned char c = p[i + k];
            if ((c & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (c & 0x3F);
        }
        // Needs the complete value: E0 80 80 gives 0 (overlong), ED A0 80 gives 0xD800 (a
        // surrogate), F4 90 80 80 gives 0x110000 (too high).
        if ((need == 2 && cp < 0x800) || (need == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += need + 1;
    }
    return true;
}

QString decodeFileText(const QByteArray& bytes) {
    if (!isValidUtf8(bytes)) return fromCp1252(bytes);
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) view = view.sliced(3);
    return QString::fromUtf8(view);
}

}  // namespace vt
