/*
 * Turns the bytes of a file into decoded lines, the lines into records and a record into fields.
 * DelimitedReader reads in chunks: fill() adds bytes to the buffer, readLine() cuts the next line
 * from it and next() joins lines while a qualifier stays open. open() has to succeed before next()
 * gives anything. Splitting is a separate step, so a record keeps its qualifiers and the caller
 * passes the same qualifier to splitLineMulti. scanFile and readRecords each run a reader of their
 * own from the start of the file.
 */
#include "delimited_text.h"

#include <QLocale>
#include "runtime/cp1252.h"

namespace vt::dataimport {

namespace {

bool hasBom(const QByteArray& bytes) { return bytes.startsWith("\xEF\xBB\xBF"); }

}  // namespace

QString decodeLine(const QByteArray& bytes) {
    return isValidUtf8(bytes) ? QString::fromUtf8(bytes) : fromCp1252(bytes);
}

QString decodeText(const QByteArray& bytes) {
    const QByteArray body = hasBom(bytes) ? bytes.mid(3) : bytes;
    QString out;
    qsizetype start = 0;
    // Cutting at LF bytes before decoding is sound, since no multi-byte UTF-8 character holds the
    // byte 0x0A. Each line picks its own encoding, so one Windows-1252 line leaves the others read
    // as UTF-8.
    while (start <= body.size()) {
        qsizetype end = body.indexOf('\n', start);
        if (end < 0) {
            out += decodeLine(body.mid(start));
            break;
        }
        out += decodeLine(body.mid(start, end - start + 1));
        start = end + 1;
    }
    return out;
}

// ----- DelimitedReader -----

DelimitedReader::DelimitedReader(QString path, QString qualifier) : path_(std::move(path)), qualifier_(std::move(qualifier)) {}

DelimitedReader::~DelimitedReader() = default;

bool DelimitedReader::open() {
    file_ = std::make_unique<QFile>(path_);
    if (!file_->open(QIODevice::ReadOnly)) {
        error_ = file_->errorString();
        file_.reset();
        return false;
    }
    return true;
}

bool DelimitedReader::fill() {
    // What was handed out is dropped once it is the larger part of the buffer.
    if (pos_ > 0 && pos_ >= buffer_.size() / 2) {
        // Moves the unread bytes to the front and so changes pos_. A caller may keep offsets from
        // pos_ across this call, but no absolute positions in the buffer.
        buffer_.remove(0, pos_);
        pos_ = 0;
    }
    const QByteArray more = file_->read(kChunk);
    if (more.isEmpty()) {
        if (file_->error() != QFile::NoError) error_ = file_->errorString();
        return false;
    }
    buffer_ += more;
    return true;
}

bool DelimitedReader::readLine(QString& line, QString& ending) {
    if (!file_) return false;
    // A line ends at LF, CR LF or a lone CR (as files from older systems end their lines).
    qsizetype end = -1;
    qsizetype scanned = 0;  // bytes after pos_ already looked at
    for (;;) {
        for (qsizetype i = pos_ + scanned; i < buffer_.size(); ++i)
            if (buffer_[i] == '\n' || buffer_[i] == '\r') {
                end = i;
                break;
            }
        // A CR at the end of what was read may be the first half of CR LF: read on to see.
        if (end >= 0 && !(buffer_[end] == '\r' && end == buffer_.size() - 1)) break;
        // Kept relative to pos_, as fill() may shift the buffer. With "ab\r" at the end of the
        // buffer scanned becomes 2, so the next pass looks at the CR again with the byte after it
        // in view.
        scanned = (end >= 0 ? end : buffer_.size()) - pos_;
        end = -1;
        if (!fill()) {
            if (pos_ + scanned < buffer_.size()) end = pos_ + scanned;  // the CR that ends the file
            break;
        }
    }
    if (!error_.isEmpty()) return false;
    // A last line without a line end is still handed out, with an empty ending; only an exhausted
    // buffer ends the reading.
    if (end < 0 && pos_ >= buffer_.size()) return false;
    QByteArray bytes = buffer_.mid(pos_, (end < 0 ? buffer_.size() : end) - pos_);
    ending.clear();
    if (end < 0) {
        pos_ = buffer_.size();
    } else if (buffer_[end] == '\n') {
        ending = QStringLiteral("\n");
        pos_ = end + 1;
    } else if (end + 1 < buffer_.size() && buffer_[end + 1] == '\n') {
        ending = QStringLiteral("\r\n");
        pos_ = end + 2;
    } else {
        ending = QStringLiteral("\r");
        pos_ = end + 1;
    }
    if (first_) {
        first_ = false;
        if (hasBom(bytes)) bytes.remove(0, 3);
    }
    line = decodeLine(bytes);
    ++lines_;
    return true;
}

bool DelimitedReader::next(QString& record) {
    unbalanced_ = false;
    QString line, ending;
    if (!readLine(line, ending)) return false;
    record = line;
    recordStartLine_ = lines_;
    ++records_;
    if (qualifier_.isEmpty()) return true;
    const QChar q = qualifier_.at(0);
    // An odd count of qualifiers leaves one open at the end of the line; a doubled one adds two
    // and changes nothing. The line x,"a counts 1 and reads on, then b",y counts 1 and closes,
    // which gives one record with the line break inside.
    bool quoted = (line.count(q) % 2) != 0;
    QString pendingEnding = ending;
    while (quoted) {
        if (!readLine(line, ending)) {
            unbalanced_ = true;
            break;
        }
        record += pendingEnding;
        record += line;
        pendingEnding = ending;
        if (line.count(q) % 2) quoted = false;
    }
    return true;
}

// ----- splitting -----

int splitLineMulti(const QString& line, const QString& separators, QStringList& elements, const QString& quote,
                   bool treatConsecutiveAsOne) {
    elements.clear();
    if (separators.isEmpty()) {
        elements << line;
        return 1;
    }
    const bool hasQuote = !quote.isEmpty();
    const QChar q = hasQuote ? quote.at(0) : QChar();
    if (!hasQuote || !line.contains(q)) {
        // No qualifier on the line: the fields are the stretches between separators.
        qsizetype start = 0;
        const qsizetype n = line.size();
        // The line ends as if the first separator followed it.
        for (qsizetype i = 0; i <= n; ++i) {
            const QChar c = i < n ? line.at(i) : separators.at(0);
            bool matched = false;
            for (QChar sep : separators) {
                if (c != sep) continue;
                // A separator given twice closes the field, then an empty one.
                const qsizetype length = matched ? 0 : i - start;
                matched = true;
                // In "a,,b" the middle stretch has length 0: it is stored as an empty field, or
                // dropped when consecutive separators count as one, as are empty fields at either
                // end of the line.
                if (!(treatConsecutiveAsOne && length == 0)) elements << line.mid(start, length);
            }
            if (matched) start = i + 1;
        }
        return static_cast<int>(elements.size());
    }
    const QString text = line + separators.at(0);
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (hasQuote && c == q) {
            // The bound leaves out the separator added above, which must not pass for the second
            // half of a doubled qualifier when both are the same character.
            if (quoted && i + 1 < text.size() - 1 && text.at(i + 1) == q) {
                // A doubled qualifier inside a quoted stretch is one qualifier character.
                field += q;
                ++i;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        bool matched = false;
        if (!quoted) {
            for (QChar s : separators) {
                if (c != s) continue;
                matched = true;
                // matched is already set, so the dropped separator does not end up in the field. A
                // field written as "" is empty here too and is dropped likewise.
                if (field.isEmpty() && treatConsecutiveAsOne) continue;
                elements << field;
                field.clear();
            }
        }
        if (!matched) field += c;
    }
    return static_cast<int>(elements.size());
}

// ----- whole-file helpers -----

FileScan scanFile(const QString& path, const QString& qualifier) {
    FileScan scan;
    DelimitedReader reader(path, qualifier);
    if (!reader.open()) {
        scan.error = reader.error();
        return scan;
    }
    scan.opened = true;
    QString record;
    while (reader.next(record)) {
        if (!scan.hasData && holdsData(record)) scan.hasData = true;
        // Only the record that runs into the end of the file can be unbalanced, so this is set
        // once at most.
        if (reader.unbalanced()) scan.unbalancedAt = reader.recordStartLine();
    }
    scan.records = reader.recordNumber();
    if (!reader.error().isEmpty()) {
        // A read error midway makes the file count as not opened, though records keeps the number
        // read before it.
        scan.opened = false;
        scan.error = reader.error();
    }
    return scan;
}

bool readRecords(const QString& path, const QString& qualifier, int count, QStringList& records, QString* error) {
    records.clear();
    DelimitedReader reader(path, qualifier);
    if (!reader.open()) {
        if (error) *error = reader.error();
        return false;
    }
    QString record;
    while (records.size() < count && reader.next(record)) records << record;
    return true;
}

bool holdsData(const QString& line) {
    for (QChar c : line)
        if (c != QLatin1Char(' ')) return true;
    return false;
}

bool looksNumeric(const QString& field) {
    const QString t = field.trimmed();
    if (t.isEmpty()) return false;
    bool ok = false;
    QLocale().toDouble(t, &ok);
    if (ok) return true;
    QLocale c = QLocale::c();
    c.toDouble(t, &ok);
    if (ok) return true;
    // Thousands separators of the C locale ("1,234.5").
    QString plain = t;
    // Where the commas stand is not checked: "1,2,3" becomes "123" and reads as a number.
    plain.remove(QLatin1Char(','));
    if (plain != t && !plain.isEmpty()) c.toDouble(plain, &ok);
    return ok;
}

}  // namespace vt::dataimport
