#pragma once
// INI files: "[section]" lines followed by "key=value" lines. Sections and keys compare without
// regard to case; blanks around keys and values are dropped, and so is one pair of quotes around a
// value; lines starting with ";" are comments. The first section of a name and the first key of a
// name in it count. Files are read as text files are (UTF-8, else code page 1252) and written
// back as UTF-8 with CR LF.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace vt::ini {

// The value, or `defaultValue` when the file, the section or the key is missing; at most
// `maxChars` characters.
QString readString(const QString& file, const QString& section, const QString& key, const QString& defaultValue,
                   int maxChars = 254);
// The value's leading whole number ("12abc" gives 12); 0 when it has none, `defaultValue` when
// the key is missing.
int32_t readInt(const QString& file, const QString& section, const QString& key, int32_t defaultValue = 0);
// Every "key=value" line of the section, as key "=" value; empty when it is missing.
QStringList readSection(const QString& file, const QString& section);
// Writes the value, adding the key, the section and the file when missing; an empty value writes
// "key=". The file is replaced only once the new one is complete. Raises the file errors of the
// text file statements (76 for a missing folder, 70 when it cannot be written).
void writeString(const QString& file, const QString& section, const QString& key, const QString& value);

}  // namespace vt::ini
