/*
 * Checks conversion between Windows-1252 bytes and Unicode text in both directions, for single
 * characters and whole strings, and the decoding of file content, which is taken as UTF-8 when its
 * bytes are valid and by the code page otherwise.
 */
#include "runtime/cp1252.h"

#include <gtest/gtest.h>

using namespace vt;

TEST(Cp1252, EveryCodeRoundTrips) {
    QByteArray all;
    for (int c = 0; c < 256; ++c) all.append(static_cast<char>(c));
    const QString text = fromCp1252(all);
    // The size check catches a code that is dropped or that grows into two characters, the zero
    // byte included.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toCp1252(text), all);
}

TEST(Cp1252, HighCodesAndUnusedCodes) {
    struct Case {
        int code;
        char16_t ch;
    } cases[] = {{0x80, 0x20AC}, {0x8A, 0x0160}, {0x96, 0x2013}, {0x9F, 0x0178},
                 {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D},
                 {0xA6, 0x00A6}, {0xE9, 0x00E9}, {0x41, u'A'}};
    // The five unused codes map to the control character of the same number, without which the
    // round trip above would lose them.
    for (const Case& c : cases) {
        EXPECT_EQ(cp1252Char(c.code).unicode(), c.ch) << c.code;
        EXPECT_EQ(cp1252Code(QChar(c.ch)), c.code) << c.code;
    }
}

TEST(Cp1252, CharacterWithoutCodeBecomesQuestionMark) {
    EXPECT_EQ(toCp1252(QString::fromUtf8("a\xD0\x96" "b")), QByteArray("a?b"));     // Cyrillic Zhe
    EXPECT_EQ(toCp1252(QString::fromUtf8("\xF0\x9F\x98\x80")), QByteArray("?"));    // outside the basic plane: one "?"
    EXPECT_EQ(cp1252Code(QChar(0x0100)), '?');
}

TEST(Cp1252, FileTextIsUtf8ElseCodePage) {
    EXPECT_EQ(decodeFileText(QByteArray("Caf\xC3\xA9")), QString::fromUtf8("Caf\xC3\xA9"));
    EXPECT_EQ(decodeFileText(QByteArray("\xEF\xBB\xBFx")), QStringLiteral("x"));  // byte order mark dropped
    // The byte E9 followed by a blank is no complete UTF-8 sequence, so the whole text goes
    // through the code page, where 80 is the euro sign.
    EXPECT_EQ(decodeFileText(QByteArray("Caf\xE9 \x80")), QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC"));
    // Malformed UTF-8 of several kinds falls back to the code page.
    for (const char* bad : {"\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "ab\xC3"})
        EXPECT_FALSE(isValidUtf8(QByteArray(bad))) << bad;
    EXPECT_TRUE(isValidUtf8(QByteArray("\xF0\x9F\x98\x80\xE2\x82\xAC")));
}
