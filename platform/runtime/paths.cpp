/*
 * Takes path texts apart and joins them by their characters alone, accepting both separators. The
 * splitting functions build on lastSeparator or toSlashes, while pathInside resolves a relative
 * name component by component and joins the outcome to the folder.
 */
#include "runtime/paths.h"

namespace vt {

bool isPathSeparator(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

QString toSlashes(const QString& path) {
    QString out = path;
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return out;
}

QString joinPath(const QString& folder, const QString& name) {
    if (folder.isEmpty()) return name;
    if (isPathSeparator(folder.back())) return folder + name;
    return folder + QLatin1Char('/') + name;
}

namespace {
int lastSeparator(const QString& path) {
    for (int i = path.size() - 1; i >= 0; --i)
        if (isPathSeparator(path[i])) return i;
    // The -1 lets lastComponent add 1 and return the whole text when there is no separator.
    return -1;
}
}  // namespace

QString parentFolder(const QString& path) {
    const int i = lastSeparator(path);
    if (i < 0) return QString();
    // The only separator found is the root itself, which has to stay.
    if (i == 0) return path.left(1);
    return path.left(i);
}

QString lastComponent(const QString& path) { return path.mid(lastSeparator(path) + 1); }

QString extensionOf(const QString& path) {
    const QString name = lastComponent(path);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QStringList splitPath(const QString& path) {
    return toSlashes(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool looksLikeLocalPath(const QString& text) {
    // A text starting with "//" is not taken as a local path.
    if (text.startsWith(QLatin1Char('/')) && !text.startsWith(QLatin1String("//"))) return true;
    return text.size() >= 3 && text[1] == QLatin1Char(':') && isPathSeparator(text[2]);
}

bool isPlainFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (QChar c : name)
        if (isPathSeparator(c) || c == QLatin1Char(':') || c.unicode() < 32 || c.unicode() == 127) return false;
    return true;
}

std::optional<QString> pathInside(const QString& folder, const QString& relative) {
    const QString rel = toSlashes(relative);
    if (rel.isEmpty() || rel.startsWith(QLatin1Char('/'))) return std::nullopt;
    if (rel.size() >= 2 && rel[1] == QLatin1Char(':')) return std::nullopt;
    QStringList kept;
    for (const QString& part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        for (QChar c : part)
            if (c.unicode() < 32 || c == QLatin1Char(':')) return std::nullopt;
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            // Going up with nothing left to remove would leave the folder: "a/../../b" fails at
            // its second "..".
            if (kept.isEmpty()) return std::nullopt;
            kept.removeLast();
            continue;
        }
        kept << part;
    }
    // A name that works out to the folder itself, such as "a/..", is refused too.
    if (kept.isEmpty()) return std::nullopt;
    return joinPath(folder, kept.join(QLatin1Char('/')));
}

}  // namespace vt
