#pragma once
// Reading a quoted text or a name in brackets in which the closing character is doubled to stand
// for itself ('it''s', "say ""hi""", [a]]b]): the one rule of every text the provider reads.

#include <QString>

namespace vt::olap {

// `i` is at the opening character; the text ends at the first single `close`. On return `i` is
// past the closing character (or at the end, or at the line break that stopped it) and `out` holds
// the text with doubled closers made single. Answers whether the closer was found. With
// `stopAtLineBreak` the text may not span lines.
bool scanQuoted(const QString& text, int& i, QChar close, QString& out, bool stopAtLineBreak = false);
// The same without the text: `i` moves past it.
bool skipQuoted(const QString& text, int& i, QChar close);

// A member reference "[a].&[b].[c]" starting at `i`: on return `i` is past it. False when the text
// at `i` is not one (an unclosed bracket, a "." with nothing after it).
bool scanMemberReference(const QString& text, int& i);

}  // namespace vt::olap
