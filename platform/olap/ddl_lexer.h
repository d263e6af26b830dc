#pragma once
// The tokens of the provider's statements (CREATE CUBE, INSERT INTO): names in square brackets
// ("]]" stands for "]"), words, texts in single or double quotes (the quote doubled inside), and
// punctuation. Every token knows its line, so that errors can say where they are.

#include <QString>
#include <vector>

namespace vt::olap {

struct DdlToken {
    enum Kind { End, Bracket, Word, SingleQuoted, DoubleQuoted, Punct };
    Kind kind = End;
    QString text;  // the name, word, unquoted text or punctuation character
    int offset = 0;
    int line = 1;

    bool isWord(const char* word) const;
    bool isPunct(char c) const { return kind == Punct && text.size() == 1 && text[0] == QLatin1Char(c); }
};

class DdlTokens {
public:
    // Splits `text`; raises (as `statement` error) on an unclosed bracket or quote.
    DdlTokens(const QString& text, const QString& statement);

    const DdlToken& peek(int ahead = 0) const;
    const DdlToken& next();
    int position() const { return pos_; }
    const QString& source() const { return text_; }

    // Takes the next token when it is the word (any case) or punctuation; otherwise false.
    bool accept(const char* word);
    bool acceptPunct(char c);
    // As accept, but raises "expected …" when the token is not there.
    void expect(const char* word);
    void expectPunct(char c);
    QString expectBracket(const QString& what);

    // Raises the layer's error: "The <statement> statement has an error in line L near '…': why".
    [[noreturn]] void fail(const QString& why) const;
    [[noreturn]] void failAt(const DdlToken& token, const QString& why) const;

private:
    QString text_;
    QString statement_;
    std::vector<DdlToken> tokens_;
    int pos_ = 0;
};

}  // namespace vt::olap
