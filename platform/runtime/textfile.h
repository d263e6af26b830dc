#pragma once
// Text files as the file statements use them. Files are read as UTF-8, or as code page 1252 when
// their bytes are not valid UTF-8; a line ends at CR, at CR LF (one end) or at LF, and the last
// line needs no end. Files are written as UTF-8, each line ending with CR LF.
//
// Opening raises 52 for a refused name, 76 for a missing folder, 53 for a missing file to read,
// 75 for a folder, 70 when access is refused. Example:
//
//     vt::TextReader in(path);
//     while (!in.atEnd()) use(in.readLine());
//
//     vt::TextWriter out(path);              // or TextWriter(path, TextWriter::Append)
//     out.writeLine(QStringLiteral("Cube=Sales"));

#include <QFile>
#include <QString>
#include <QStringList>

namespace vt {

class TextReader {
public:
    explicit TextReader(const QString& path);
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // True when no line is left (also after close).
    bool atEnd();
    // The next line without its end; error 62 "Input past end of file" when none is left.
    QString readLine();
    void close();

    // True when the file is taken as UTF-8, false when as code page 1252.
    bool isUtf8() const { return utf8_; }

private:
    bool fill();  // more bytes into buf_; false at the end of the file
    QFile file_;
    QByteArray buf_;
    qsizetype pos_ = 0;
    bool utf8_ = true;
};

class TextWriter {
public:
    enum Mode { Output, Append };
    // Output creates or truncates the file; Append creates it or adds at its end.
    explicit TextWriter(const QString& path, Mode mode = Output);
    ~TextWriter();
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    void write(const QString& text);              // no line end
    void writeLine(const QString& text = QString());  // text and CR LF
    // Writes what is buffered and closes; errors 61 (disk full) or 57 when the data cannot be written.
    void close();

private:
    QFile file_;
};

// Every line of a file (read as TextReader does).
QStringList readTextLines(const QString& path);
// The whole file as one text, line ends as they stand.
QString readTextFile(const QString& path);
// Creates or truncates the file and writes each line with CR LF.
void writeTextLines(const QString& path, const QStringList& lines);
// Opens the file (creating it), adds one line with CR LF, closes it.
void appendTextLine(const QString& path, const QString& line);

}  // namespace vt
