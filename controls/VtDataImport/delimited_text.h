#pragma once
// Reading delimited input files: the records of a file and the fields of a record.
//
// A file is read as records. A record is one line, or several when a text qualifier opened on one
// line is closed on a later one (a line break inside a qualified field belongs to the field). Lines
// end with CR LF, LF or a lone CR; each line is decoded on its own as UTF-8 (a byte order mark at
// the start of the file is dropped) or, when it is not valid UTF-8, as Windows-1252. Record
// numbers count records from 1; "lines" everywhere in the wizard are these records.
//
//   DelimitedReader r(path, "\"");
//   if (!r.open()) ... r.error() ...
//   QString record;
//   while (r.next(record)) {
//       QStringList fields;
//       splitLineMulti(record, ",", fields, "\"", false);
//   }
//   if (r.unbalanced()) ... record r.recordNumber() opened a qualifier that never closed ...
//
// splitLineMulti cuts a record into fields at any of several one-character separators, outside
// qualified stretches. The qualifier toggles the quoted state wherever it stands and is never part
// of a field, except that a doubled qualifier inside a quoted stretch stands for one qualifier
// character ("a""b" gives a"b). With consecutive separators as one, empty fields are not stored. A
// field still open at the end (a qualifier never closed) is not stored. An empty separator string
// gives the whole record as its one field.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace vt::dataimport {

// One line of bytes decoded: UTF-8 when it is valid UTF-8, else Windows-1252.
QString decodeLine(const QByteArray& bytes);
// A whole text decoded line by line the same way (a leading byte order mark dropped).
QString decodeText(const QByteArray& bytes);

class DelimitedReader {
public:
    // `qualifier`: the qualifier character, or empty for none.
    DelimitedReader(QString path, QString qualifier);
    ~DelimitedReader();
    DelimitedReader(const DelimitedReader&) = delete;
    DelimitedReader& operator=(const DelimitedReader&) = delete;

    // Opens the file; false (with error()) when it is missing or cannot be read.
    bool open();
    const QString& error() const { return error_; }
    // The next record, without its line end; false at the end of the file or after a read error.
    bool next(QString& record);
    // The number of the record last read (1 for the first).
    int64_t recordNumber() const { return records_; }
    // The record last read reached the end of the file inside an open qualifier.
    bool unbalanced() const { return unbalanced_; }
    // The line of the file on which that record began (1 for the first).
    int64_t recordStartLine() const { return recordStartLine_; }

private:
    bool readLine(QString& line, QString& ending);
    // Reads the next piece of the file into the buffer; false at its end or on a read error.
    bool fill();
    static constexpr qint64 kChunk = 65536;
    QString path_;
    QString qualifier_;
    std::unique_ptr<QFile> file_;
    QByteArray buffer_;  // read from the file, handed out from pos_ on
    qsizetype pos_ = 0;
    QString error_;
    int64_t records_ = 0;
    int64_t lines_ = 0;
    int64_t recordStartLine_ = 0;
    bool unbalanced_ = false;
    bool first_ = true;
};

// Cuts `line` into `elements` (fields in order, from index 0) and answers the field count.
int splitLineMulti(const QString& line, const QString& separators, QStringList& elements, const QString& quote,
                   bool treatConsecutiveAsOne);

// What a scan of a whole file found.
struct FileScan {
    bool opened = false;
    QString error;             // why the file could not be read
    int64_t records = 0;       // records read
    int64_t unbalancedAt = 0;  // the line where a never-closed qualifier opened, or 0
    bool hasData = false;      // a record that holds anything but blanks
};
// Counts the records of a file, noting an unbalanced qualifier and whether any record holds data.
FileScan scanFile(const QString& path, const QString& qualifier);

// The first `count` records of a file (fewer at its end); false when it cannot be read.
bool readRecords(const QString& path, const QString& qualifier, int count, QStringList& records,
                 QString* error = nullptr);

// Whether a line holds anything but blanks (a tab counts as data).
bool holdsData(const QString& line);

// Whether a field reads as a number (blanks around it, a sign, thousands separators and a decimal
// point allowed, in the user's locale or the C locale). Empty is not a number.
bool looksNumeric(const QString& field);

}  // namespace vt::dataimport
