/*
 * Reads and writes text files through one `QFile` per object. A reader first scans the whole file
 * to settle its encoding, then goes back to the start and hands out lines from a buffer that
 * `fill` tops up in chunks. `buf_` and `pos_` are shared by all reading methods, and `fill` moves
 * the unread bytes to the front. The free functions at the end wrap an open, a transfer and a
 * close.
 */
#include "runtime/textfile.h"

#include "runtime/cp1252.h"
#include "runtime/error.h"
#include "runtime/fileopen.h"

#include <cerrno>

namespace vt {

namespace {

constexpr qint64 kChunk = 64 * 1024;

// Length of `bytes` without a multi-byte sequence that is cut off at its end.
qsizetype completeLength(const QByteArray& bytes) {
    const qsizetype n = bytes.size();
    for (qsizetype back = 1; back <= 4 && back <= n; ++back) {
        const auto b = static_cast<unsigned char>(bytes.at(n - back));
        if ((b & 0xC0) == 0x80) continue;  // continuation byte: look further back
        // The lead byte gives the length of its sequence. A chunk ending in C3 needs 2 bytes but
        // has 1, so the cut falls before it and the byte is carried into the next chunk.
        int len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return len > back ? n - back : n;
    }
    return n;
}

// Whether the whole file is valid UTF-8, read in chunks so that a large file is not held in memory.
bool fileIsUtf8(QFile& file) {
    QByteArray carry;
    while (true) {
        QByteArray chunk = file.read(kChunk);
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError) raiseFileIoError(file);
            break;
        }
        chunk.prepend(carry);
        const qsizetype cut = completeLength(chunk);
        if (!isValidUtf8(chunk.constData(), cut)) return false;
        carry = chunk.mid(cut);
        if (carry.size() > 3) return false;
    }
    // Bytes still carried here mean the file ends inside a character, so it is not UTF-8. An empty
    // file counts as UTF-8.
    return carry.isEmpty();
}

}  // namespace

TextReader::TextReader(const QString& path) {
    openFileForStatement(file_, path, FileOpenMode::Read);
    utf8_ = fileIsUtf8(file_);
    file_.seek(0);
    if (utf8_) {
        fill();
        if (buf_.startsWith("\xEF\xBB\xBF")) pos_ = 3;
    }
}

bool TextReader::fill() {
    if (!file_.isOpen()) return false;
    errno = 0;
    const QByteArray more = file_.read(kChunk);
    if (more.isEmpty()) {
        if (file_.error() != QFileDevice::NoError) raiseFileIoError(file_);
        return false;
    }
    // Drops the consumed bytes and keeps the unread ones. Offsets into `buf_` taken before this
    // call no longer hold.
    buf_ = buf_.mid(pos_) + more;
    pos_ = 0;
    return true;
}

bool TextReader::atEnd() {
    return pos_ >= buf_.size() && !fill();
}

QString TextReader::readLine() {
    if (atEnd()) raiseError(err::InputPastEndOfFile);
    qsizetype scanFrom = pos_;
    qsizetype end;
    while (true) {
        end = scanFrom;
        while (end < buf_.size() && buf_.at(end) != '\r' && buf_.at(end) != '\n') ++end;
        if (end < buf_.size()) break;
        const qsizetype done = end - pos_;
        if (!fill()) break;  // the last line, without an end
        // `fill` has set `pos_` to 0, so the count of bytes already scanned is now the offset to
        // go on from.
        scanFrom = done;
    }
    end = qMin(end, buf_.size());
    // Copied before the line end is skipped, because the `fill` below may replace the buffer.
    const QByteArray bytes = buf_.mid(pos_, end - pos_);
    pos_ = end;
    if (pos_ < buf_.size()) {
        const char first = buf_.at(pos_++);
        if (first == '\r') {
            // The CR was the last byte in the buffer, so its LF may be the first byte of the next
            // chunk. Left there, it would count as an extra empty line.
            if (pos_ >= buf_.size()) fill();
            if (pos_ < buf_.size() && buf_.at(pos_) == '\n') ++pos_;
        }
    }
    return utf8_ ? QString::fromUtf8(bytes) : fromCp1252(bytes);
}

void TextReader::close() {
    file_.close();
    buf_.clear();
    pos_ = 0;
}

TextWriter::TextWriter(const QString& path, Mode mode) {
    openFileForStatement(file_, path, mode == Append ? FileOpenMode::Append : FileOpenMode::Write);
}

TextWriter::~TextWriter() {
    // Closes without raising an error. Callers that need to know of a failed write have to call
    // `close` first.
    if (file_.isOpen()) file_.close();
}

void TextWriter::write(const QString& text) {
    if (!file_.isOpen()) raiseError(52);
    errno = 0;
    const QByteArray bytes = text.toUtf8();
    if (file_.write(bytes) != bytes.size()) raiseFileIoError(file_);
}

void TextWriter::writeLine(const QString& text) {
    write(text + QStringLiteral("\r\n"));
}

void TextWriter::close() { closeFileForStatement(file_); }

QStringList readTextLines(const QString& path) {
    TextReader in(path);
    QStringList lines;
    while (!in.atEnd()) lines.append(in.readLine());
    return lines;
}

QString readTextFile(const QString& path) {
    QFile file;
    openFileForStatement(file, path, FileOpenMode::Read);
    errno = 0;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) raiseFileIoError(file);
    return decodeFileText(bytes);
}

void writeTextLines(const QString& path, const QStringList& lines) {
    TextWriter out(path);
    for (const QString& line : lines) out.writeLine(line);
    out.close();
}

void appendTextLine(const QString& path, const QString& line) {
    TextWriter out(path, TextWriter::Append);
    out.writeLine(line);
    out.close();
}

}  // namespace vt
