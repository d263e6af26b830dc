/*
 * Takes the text of an UPDATE CUBE statement apart into the cube's name, the member references,
 * the new value and an optional allocation, keeping names and expressions as text. One cursor runs
 * through the text from left to right, and each step leaves it just after the piece it took, so
 * the calls must follow the order of the grammar. What does not fit ends in an error that quotes
 * the text at the cursor. The quick check and the full parse each start a reader of their own.
 */
#include "olap/update_cube.h"

#include "olap/olap_error.h"
#include "olap/quoted_scan.h"

namespace vt::olap {

namespace {

class Reader {
public:
    explicit Reader(const QString& text) : t_(text) {}

    UpdateCubeStatement read() {
        UpdateCubeStatement u;
        keyword("UPDATE");
        keyword("CUBE");
        u.cube = cubeName();
        keyword("SET");
        if (tryChar('(')) {
            do u.members << member();
            while (tryChar(','));
            expectChar(')');
        } else {
            u.members << member();
        }
        expectChar('=');
        u.value = number();
        skip();
        // The allocation is optional: without one, u.allocation and u.weight keep the values they
        // were constructed with.
        if (i_ < t_.size()) {
            if (tryKeyword("USE_EQUAL_ALLOCATION")) {
                u.allocation = UpdateCubeStatement::EqualAllocation;
            } else if (tryKeyword("USE_EQUAL_INCREMENT")) {
                u.allocation = UpdateCubeStatement::EqualIncrement;
            } else if (tryKeyword("USE_WEIGHTED_ALLOCATION") || tryKeyword("USE_WEIGHTED_INCREMENT")) {
                // Either keyword may have matched above, so last_ tells which.
                u.allocation = last_ == QLatin1String("USE_WEIGHTED_ALLOCATION") ? UpdateCubeStatement::WeightedAllocation
                                                                                 : UpdateCubeStatement::WeightedIncrement;
                keyword("BY");
                // The weight is an expression that is not parsed here: all the remaining text
                // belongs to it, and the cursor goes to the end so that the check for leftovers
                // passes.
                u.weight = t_.mid(i_).trimmed();
                if (u.weight.isEmpty()) fail();
                i_ = static_cast<int>(t_.size());
            } else {
                fail();
            }
        }
        skip();
        if (i_ < t_.size()) fail();
        return u;
    }

    bool startsWithUpdateCube() { return tryKeyword("UPDATE") && tryKeyword("CUBE"); }

private:
    void skip() {
        while (i_ < t_.size() && t_[i_].isSpace()) ++i_;
    }
    [[noreturn]] void fail() {
        skip();
        raiseOlap(QStringLiteral("The UPDATE CUBE statement has a syntax error near '%1'").arg(t_.mid(i_, 30).trimmed()));
    }
    bool tryChar(char c) {
        skip();
        if (i_ < t_.size() && t_[i_] == QLatin1Char(c)) {
            ++i_;
            return true;
        }
        return false;
    }
    void expectChar(char c) {
        if (!tryChar(c)) fail();
    }
    // An underscore continues a word, so SET does not match the start of SET_X, while CUBE
    // directly before a '[' does match.
    bool wordEnds(int at) const { return at >= t_.size() || !(t_[at].isLetterOrNumber() || t_[at] == QLatin1Char('_')); }
    // On a mismatch only white space has been passed, so another keyword can be tried from the
    // same place.
    bool tryKeyword(const char* word) {
        skip();
        const QLatin1String w(word);
        if (t_.mid(i_, w.size()).compare(w, Qt::CaseInsensitive) != 0 || !wordEnds(i_ + static_cast<int>(w.size()))) return false;
        i_ += static_cast<int>(w.size());
        last_ = w;
        return true;
    }
    void keyword(const char* word) {
        if (!tryKeyword(word)) fail();
    }

    // A bracketed name, or the rest of the line (up to a following SET on the same line).
    QString cubeName() {
        while (i_ < t_.size() && (t_[i_] == QLatin1Char(' ') || t_[i_] == QLatin1Char('\t'))) ++i_;
        if (i_ < t_.size() && t_[i_] == QLatin1Char('[')) {
            QString name;
            if (!scanQuoted(t_, i_, QLatin1Char(']'), name, true)) fail();
            return name;
        }
        const int start = i_;
        while (i_ < t_.size() && t_[i_] != QLatin1Char('\r') && t_[i_] != QLatin1Char('\n')) {
            // An unbracketed name may contain spaces: 'Sales East SET (' gives 'Sales East', while
            // 'Sales Settings' stays whole because a 't' follows the 'Set'.
            if (t_[i_].isSpace() && t_.mid(i_ + 1, 3).compare(QLatin1String("SET"), Qt::CaseInsensitive) == 0 &&
                (i_ + 4 >= t_.size() || t_[i_ + 4].isSpace() || t_[i_ + 4] == QLatin1Char('(')))
                break;
            ++i_;
        }
        const QString name = t_.mid(start, i_ - start).trimmed();
        if (name.isEmpty()) fail();
        return name;
    }

    QString member() {
        skip();
        const int start = i_;
        if (!scanMemberReference(t_, i_)) fail();
        return t_.mid(start, i_ - start);
    }

    double number() {
        skip();
        const int start = i_;
        while (i_ < t_.size()) {
            const QChar c = t_[i_];
            // A sign belongs to the number only at its start or right after an E: '-1.5e-3' is
            // read whole, but '5-3' stops after the 5.
            const bool exponentSign = (c == QLatin1Char('+') || c == QLatin1Char('-')) && i_ > start &&
                                      (t_[i_ - 1] == QLatin1Char('E') || t_[i_ - 1] == QLatin1Char('e'));
            if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('E') || c == QLatin1Char('e') || exponentSign ||
                (i_ == start && (c == QLatin1Char('-') || c == QLatin1Char('+'))))
                ++i_;
            else
                break;
        }
        bool ok = false;
        const double v = t_.mid(start, i_ - start).toDouble(&ok);
        if (!ok) {
            // Back to the start, so that the error quotes the malformed number and not what
            // follows it.
            i_ = start;
            fail();
        }
        return v;
    }

    // Not a copy: the text must outlive the reader.
    const QString& t_;
    int i_ = 0;
    QString last_;
};

}  // namespace

bool isUpdateCube(const QString& text) { return Reader(text).startsWithUpdateCube(); }

UpdateCubeStatement parseUpdateCube(const QString& text) { return Reader(text).read(); }

}  // namespace vt::olap
