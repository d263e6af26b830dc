/*
 * Reads and rewrites INI files as lists of text lines, loading the whole file anew on each call
 * and keeping nothing in between. A lookup first narrows the lines to the range of one section,
 * then splits each line there into key and value until the key matches. Writing changes a single
 * line of that list, or adds to it, so comments, blank lines and other sections stay, and then
 * swaps the complete file in by a rename.
 */
#include "registry/ini.h"

#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/numtext.h"
#include "runtime/textfile.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace vt::ini {

namespace {

// The trimmed section name of a "[name]" line, or nothing.
bool sectionOf(const QString& line, QString& name) {
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) return false;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    // Without a closing bracket the rest of the line is the name, and text after the bracket is
    // ignored: "[abc] x" has it at 4, so mid(1, 3) gives "abc".
    name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
    return true;
}

// Key and value of a "key=value" line.
bool entryOf(const QString& line, QString& key, QString& value) {
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';'))) return false;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0) return false;
    key = t.left(eq).trimmed();
    value = t.mid(eq + 1).trimmed();
    // The size check keeps a lone quote character from counting as both ends of a pair.
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return true;
}

// A missing file reads as no lines, so readers find nothing and writeString starts from an empty
// list.
QStringList linesOf(const QString& file) {
    if (!fileExists(file)) return {};
    return readTextLines(file);
}

// The lines of the first section of that name, as index range [begin, end) of `lines`; false when missing.
bool findSection(const QStringList& lines, const QString& section, qsizetype& begin, qsizetype& end) {
    QString name;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!sectionOf(lines[i], name) || !equalsNoCase(name, section.trimmed())) continue;
        begin = i + 1;
        // A section runs to the next header or the end of the file; a header directly followed by
        // another gives begin == end.
        end = begin;
        while (end < lines.size() && !sectionOf(lines[end], name)) ++end;
        return true;
    }
    return false;
}

bool findValue(const QString& file, const QString& section, const QString& key, QString& value) {
    const QStringList lines = linesOf(file);
    qsizetype begin, end;
    if (!findSection(lines, section, begin, end)) return false;
    QString k;
    // entryOf fills `value` for lines that don't match too, so after false it may hold another
    // key's text and callers must not use it.
    for (qsizetype i = begin; i < end; ++i)
        if (entryOf(lines[i], k, value) && equalsNoCase(k, key.trimmed())) return true;
    return false;
}

}  // namespace

QString readString(const QString& file, const QString& section, const QString& key, const QString& defaultValue,
                   int maxChars) {
    QString value;
    if (!findValue(file, section, key, value)) value = defaultValue;
    // The limit cuts the default as well, and a negative one counts as 0.
    return value.left(qMax(0, maxChars));
}

int32_t readInt(const QString& file, const QString& section, const QString& key, int32_t defaultValue) {
    QString value;
    if (!findValue(file, section, key, value)) return defaultValue;
    qsizetype i = 0;
    const bool negative = value.startsWith(QLatin1Char('-'));
    if (negative || value.startsWith(QLatin1Char('+'))) ++i;
    int64_t n = 0;
    for (; i < value.size() && value[i].isDigit() && value[i].unicode() < 128; ++i) {
        n = n * 10 + (value[i].unicode() - '0');
        // Stopping just past the limit keeps long digit strings from overflowing 64 bits;
        // "3000000000" ends up clamped to 2147483647.
        if (n > INT32_MAX) break;
    }
    n = negative ? -n : n;
    return static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

QStringList readSection(const QString& file, const QString& section) {
    const QStringList lines = linesOf(file);
    qsizetype begin, end;
    if (!findSection(lines, section, begin, end)) return {};
    QStringList out;
    QString k, v;
    for (qsizetype i = begin; i < end; ++i)
        if (entryOf(lines[i], k, v)) out << k + QLatin1Char('=') + v;
    return out;
}

void writeString(const QString& file, const QString& section, const QString& key, const QString& value) {
    QStringList lines = linesOf(file);
    const QString entry = key.trimmed() + QLatin1Char('=') + value;
    qsizetype begin, end;
    if (!findSection(lines, section, begin, end)) {
        // A blank line sets the new section apart, unless the file is empty or already ends in
        // one.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QString();
        lines << QLatin1Char('[') + section.trimmed() + QLatin1Char(']') << entry;
    } else {
        QString k, v;
        // `lastEntry` starts at the header, so a new key in an empty section goes right below it.
        // With a key at 1, a blank at 2 and the next header at 3, the new key is inserted at 2,
        // before the blank.
        qsizetype at = -1, lastEntry = begin - 1;
        for (qsizetype i = begin; i < end && at < 0; ++i) {
            if (!lines[i].trimmed().isEmpty()) lastEntry = i;
            if (entryOf(lines[i], k, v) && equalsNoCase(k, key.trimmed())) at = i;
        }
        if (at >= 0)
            lines[at] = k + QLatin1Char('=') + value;  // keeps the file's spelling of the key
        else
            lines.insert(lastEntry + 1, entry);
    }
    // Write the new file beside the old one, then put it in its place.
    const QString target = fileForWriting(file);
    // Same folder as the target, so the rename stays within one file system and replaces the old
    // file in one step.
    const QString fresh = target + QStringLiteral(".vtnew");
    writeTextLines(fresh, lines);
    if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(target).constData()) != 0) {
        // Saved at once, since removing the file may change errno.
        const int code = errno;
        QFile::remove(fresh);
        setLastSystemError(code);
        raiseError(err::PermissionDenied);
    }
}

}  // namespace vt::ini
