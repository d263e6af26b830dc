/*
 * Walks text that ends at a closing character, where a doubled closer stands for itself.
 * scanMemberReference applies skipQuoted to each dotted part of a name. The caller's index moves
 * on failure too.
 */
#include "olap/quoted_scan.h"

namespace vt::olap {

bool scanQuoted(const QString& text, int& i, QChar close, QString& out, bool stopAtLineBreak) {
    const int n = static_cast<int>(text.size());
    // The opening character is stepped over unchecked.
    for (++i; i < n; ++i) {
        const QChar c = text[i];
        if (c == close) {
            // In [a]]b] the first ] is followed by another, so one is kept and both are passed,
            // giving a]b.
            if (i + 1 < n && text[i + 1] == close) {
                out += close;
                ++i;
                continue;
            }
            ++i;
            return true;
        }
        if (stopAtLineBreak && (c == u'\r' || c == u'\n')) return false;
        out += c;
    }
    return false;
}

bool skipQuoted(const QString& text, int& i, QChar close) {
    const int n = static_cast<int>(text.size());
    for (++i; i < n; ++i) {
        if (text[i] != close) continue;
        if (i + 1 < n && text[i + 1] == close) {
            ++i;
            continue;
        }
        ++i;
        return true;
    }
    return false;
}

bool scanMemberReference(const QString& text, int& i) {
    for (;;) {
        if (i < text.size() && text[i] == QLatin1Char('&')) ++i;
        if (i >= text.size() || text[i] != QLatin1Char('[')) return false;
        if (!skipQuoted(text, i, QLatin1Char(']'))) return false;
        // Without a dot the reference is complete, whatever follows it.
        if (i >= text.size() || text[i] != QLatin1Char('.')) return true;
        ++i;
    }
}

}  // namespace vt::olap
