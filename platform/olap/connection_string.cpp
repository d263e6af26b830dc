/*
 * Cuts a text into properties with one index that moves forward, and keeps them in the order read,
 * repeated keys included. Lookups walk that list from its end, so a later property overrides an
 * earlier one without replacing it. connectionValue works the other way and quotes a value that
 * the parser would otherwise cut short or trim.
 */
#include "olap/connection_string.h"

#include "olap/olap_error.h"
#include "olap/quoted_scan.h"

namespace vt::olap {

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

QString trimmedBlanks(const QString& s) {
    int from = 0, to = static_cast<int>(s.size());
    while (from < to && isBlank(s[from])) ++from;
    while (to > from && isBlank(s[to - 1])) --to;
    return s.mid(from, to - from);
}

[[noreturn]] void raiseBad(const QString& why) {
    raiseOlap(QStringLiteral("The connection string is not valid: ") + why);
}

}  // namespace

ConnectionString ConnectionString::parse(const QString& text) {
    ConnectionString cs;
    const int n = static_cast<int>(text.size());
    int i = 0;
    auto skipBlanks = [&] {
        while (i < n && isBlank(text[i])) ++i;
    };
    skipBlanks();
    // Skipped once, at the start; further on, OLEDB before a ';' is a property without '=' and
    // raises the error.
    if (text.mid(i, 6).compare(QStringLiteral("OLEDB;"), Qt::CaseInsensitive) == 0) i += 6;
    while (i < n) {
        skipBlanks();
        if (i >= n) break;
        if (text[i] == u';') {
            ++i;
            continue;
        }
        const int eq = static_cast<int>(text.indexOf(u'=', i));
        const int semi = static_cast<int>(text.indexOf(u';', i));
        // With "a;b=1" the ';' at 1 comes before the '=' at 3, so a has no value.
        if (eq < 0 || (semi >= 0 && semi < eq))
            raiseBad(QStringLiteral("the property '%1' has no value").arg(trimmedBlanks(text.mid(i, (semi < 0 ? n : semi) - i))));
        const QString key = trimmedBlanks(text.mid(i, eq - i));
        if (key.isEmpty()) raiseBad(QStringLiteral("a property has no name"));
        i = eq + 1;
        skipBlanks();
        QString value;
        if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
            if (!scanQuoted(text, i, text[i], value)) raiseBad(QStringLiteral("the value of %1 has no closing quote").arg(key));
            skipBlanks();
            if (i < n && text[i] != u';')
                raiseBad(QStringLiteral("the quoted value of %1 is followed by other text").arg(key));
        } else {
            // This ';' was looked for before the value was read, but it lies after the '=', so it
            // still ends an unquoted value; a quoted one may hold it, which is why that branch
            // goes by i.
            const int end = semi < 0 ? n : semi;
            value = trimmedBlanks(text.mid(i, end - i));
            i = end;
        }
        cs.properties_.emplace_back(key, value);
    }
    return cs;
}

bool ConnectionString::contains(const QString& key) const { return !value(key).isNull(); }

QString ConnectionString::value(const QString& key) const {
    // An empty value comes back as empty rather than null, because contains takes null to mean
    // absent.
    for (auto it = properties_.rbegin(); it != properties_.rend(); ++it)
        if (it->first.compare(key, Qt::CaseInsensitive) == 0) return it->second.isNull() ? QStringLiteral("") : it->second;
    return QString();
}

QStringList ConnectionString::keys() const {
    QStringList out;
    for (const auto& p : properties_) out << p.first;
    return out;
}

QString connectionValue(const QString& value) {
    const bool needsQuotes = value.contains(u';') || value.contains(u'"') || value.startsWith(u'\'') ||
                             (!value.isEmpty() && (isBlank(value.front()) || isBlank(value.back())));
    if (!needsQuotes) return value;
    QString out = QStringLiteral("\"");
    for (QChar c : value) {
        if (c == u'"') out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

}  // namespace vt::olap
