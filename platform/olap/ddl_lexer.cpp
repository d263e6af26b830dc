/*
 * Splits a statement into tokens once, in the constructor, and then serves them through a cursor.
 * The accept methods move the cursor only on a match, while the expect methods raise an error that
 * quotes the text at the cursor. A closing token at the end of the text lets callers look ahead
 * and read on without checking for the end.
 */
#include "olap/ddl_lexer.h"

#include "olap/olap_error.h"
#include "olap/quoted_scan.h"

#include <QRegularExpression>
#include <algorithm>

namespace vt::olap {

// The kind is tested too, so a name such as [FROM] or a quoted 'FROM' is never taken for the
// keyword.
bool DdlToken::isWord(const char* word) const {
    return kind == Word && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

namespace {

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

}  // namespace

DdlTokens::DdlTokens(const QString& text, const QString& statement) : text_(text), statement_(statement) {
    const int n = static_cast<int>(text.size());
    int i = 0;
    int line = 1;
    // Builds its own token because the cursor still stands at the first token while the text is
    // being split, and the error must point to where the open quote begins.
    auto unclosed = [&](int at, int atLine, const QString& what) {
        DdlToken t;
        t.offset = at;
        t.line = atLine;
        failAt(t, QStringLiteral("the %1 is not closed").arg(what));
    };
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\n') {
            ++line;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        DdlToken t;
        t.offset = i;
        t.line = line;
        if (c == u'[') {
            // Names do not span lines.
            t.kind = DdlToken::Bracket;
            if (!scanQuoted(text, i, u']', t.text, true)) unclosed(t.offset, t.line, QStringLiteral("name in brackets"));
        } else if (c == u'\'' || c == u'"') {
            t.kind = c == u'\'' ? DdlToken::SingleQuoted : DdlToken::DoubleQuoted;
            if (!scanQuoted(text, i, c, t.text)) unclosed(t.offset, t.line, QStringLiteral("quoted text"));
            // Quoted text may span lines. The token keeps the line it starts on, and the lines
            // inside it count for the tokens that follow.
            line += static_cast<int>(t.text.count(u'\n'));
        } else if (isWordChar(c)) {
            // Digits are word characters but the point is not, so 1.5 becomes three tokens: 1, the
            // point and 5.
            t.kind = DdlToken::Word;
            while (i < n && isWordChar(text[i])) t.text += text[i++];
        } else {
            t.kind = DdlToken::Punct;
            t.text = c;
            ++i;
        }
        tokens_.push_back(std::move(t));
    }
    // Stays the last token and carries the final line, for errors about a statement that stops too
    // early.
    DdlToken end;
    end.offset = n;
    end.line = line;
    tokens_.push_back(end);
}

// Looking past the end gives the closing token.
const DdlToken& DdlTokens::peek(int ahead) const {
    const size_t i = std::min(tokens_.size() - 1, static_cast<size_t>(pos_ + ahead));
    return tokens_[i];
}

const DdlToken& DdlTokens::next() {
    const DdlToken& t = tokens_[pos_];
    // The cursor stops on the closing token, so further calls keep returning it.
    if (pos_ + 1 < static_cast<int>(tokens_.size())) ++pos_;
    return t;
}

bool DdlTokens::accept(const char* word) {
    if (!peek().isWord(word)) return false;
    next();
    return true;
}

bool DdlTokens::acceptPunct(char c) {
    if (!peek().isPunct(c)) return false;
    next();
    return true;
}

void DdlTokens::expect(const char* word) {
    if (!accept(word)) fail(QStringLiteral("%1 expected").arg(QLatin1String(word)));
}

void DdlTokens::expectPunct(char c) {
    if (!acceptPunct(c)) fail(QStringLiteral("\"%1\" expected").arg(QLatin1Char(c)));
}

QString DdlTokens::expectBracket(const QString& what) {
    if (peek().kind != DdlToken::Bracket) fail(what + QStringLiteral(" in square brackets expected"));
    return next().text;
}

void DdlTokens::fail(const QString& why) const { failAt(peek(), why); }

void DdlTokens::failAt(const DdlToken& token, const QString& why) const {
    // Quotes at most 40 characters and only up to the line break; when nothing is left, the
    // message says the error is at the end.
    QString near = text_.mid(token.offset, 40);
    const int lineEnd = static_cast<int>(near.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]"))));
    if (lineEnd >= 0) near.truncate(lineEnd);
    near = near.trimmed();
    const QString where = near.isEmpty() ? QStringLiteral("at its end")
                                         : QStringLiteral("near '%1'").arg(near);
    // The quoted text and the reason go in with a single call, so a %4 inside the quoted statement
    // is not replaced as if it were a placeholder.
    raiseOlap(QStringLiteral("The %1 statement has an error in line %2 %3: %4")
                  .arg(statement_)
                  .arg(token.line)
                  .arg(where, why));
}

}  // namespace vt::olap
