#pragma once
// Code page 1252 (Western European ANSI): the 8-bit text of the cube archive and of character
// codes. All 256 codes map to a character; the five codes Windows leaves unused (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the control characters of the same number. A character the code page cannot
// hold is written as "?".
//
// Text files are read as UTF-8, or as code page 1252 when their bytes are not valid UTF-8.

#include <QByteArray>
#include <QChar>
#include <QString>

namespace vt {

QByteArray toCp1252(const QString& text);
QString fromCp1252(const QByteArray& bytes);

// The code of one character (63, "?", when the code page has none for it), and back.
int cp1252Code(QChar c);
QChar cp1252Char(int code);  // code taken modulo 256

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(const char* data, qsizetype size);
inline bool isValidUtf8(const QByteArray& bytes) { return isValidUtf8(bytes.constData(), bytes.size()); }

// Bytes of a text file as text: UTF-8 (a leading byte order mark is dropped) when valid, else code page 1252.
QString decodeFileText(const QByteArray& bytes);

}  // namespace vt
