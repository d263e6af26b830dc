/*
 * Turns file paths into archive entry names and entry names back into relative path components,
 * splitting at either kind of slash. storedName mends a path by dropping what an entry name must
 * not carry, while entryParts turns down the whole name and reports the reason.
 */
#include "tools/VtCompress/entry_names.h"

#include <QRegularExpression>

namespace vt::zip {

namespace {

QStringList splitParts(const QString& name) {
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    return name.split(separators, Qt::SkipEmptyParts);
}

bool hasDrivePrefix(const QString& name) {
    return name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter();
}

}  // namespace

QString storedName(const QString& path) {
    QString rest = path;
    if (hasDrivePrefix(rest)) rest = rest.mid(2);
    QStringList kept;
    for (const QString& part : splitParts(rest)) {
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            // A ".." takes back the folder before it, or is dropped when none is left:
            // "C:\a\..\b.txt" and "../b.txt" both give "b.txt".
            if (!kept.isEmpty()) kept.removeLast();
            continue;
        }
        kept << part;
    }
    return kept.join(QLatin1Char('/'));
}

std::optional<QStringList> entryParts(const QString& name, QString* why) {
    auto refuse = [why](const char* reason) -> std::optional<QStringList> {
        if (why) *why = QString::fromLatin1(reason);
        return std::nullopt;
    };
    // Tested on the whole name, because splitting skips empty parts and would make "/tmp/x" look
    // like the relative "tmp/x".
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return refuse("absolute path");
    if (hasDrivePrefix(name)) return refuse("drive prefix");
    for (QChar c : name)
        if (c.unicode() < 32 || c.unicode() == 127) return refuse("control character in name");
    QStringList parts;
    for (const QString& part : splitParts(name)) {
        if (part == QLatin1String("..")) return refuse("\"..\" path component");
        if (part == QLatin1String(".")) continue;
        parts << part;
    }
    return parts;
}

}  // namespace vt::zip
