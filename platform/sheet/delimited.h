#pragma once
// Delimited text: comma-separated files opened as workbooks, and the tab-separated text the
// clipboard carries between sheets and other programs.
//
// Fields are split as spreadsheet programs split them: a field that starts with a double quote
// runs to the matching quote, a doubled quote inside it stands for one quote, and delimiters and
// line breaks inside it belong to the field. Records end at CR LF, LF or CR. A quote that closes
// a field before other characters ends the quoted part only (the rest is kept); a quote left open
// takes the rest of the text. Line breaks inside a field come back as line feeds.

#include "sheet/fwd.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <vector>

namespace vt::sheet {

class Workbook;

std::vector<QStringList> parseDelimited(const QString& text, QChar delimiter);
// Records as text: fields holding the delimiter, a quote or a line break are quoted; each record
// ends with a line feed.
QString joinDelimited(const std::vector<QStringList>& records, QChar delimiter);

// Names the layer reads as delimited text rather than as workbook packages (".csv", ".txt").
bool isTextFileName(const QString& path);

// Fills a workbook that has no sheets yet with one worksheet named after the file, holding the
// file's fields (UTF-8, or code page 1252 when the bytes are not UTF-8; a byte order mark is
// dropped). ".csv" files are split at commas; ".txt" files at tabs when their first line has
// one, else at commas. Each field is taken as a person's typing takes it (numbers, percentages,
// dates, TRUE and FALSE); any other field, and one that typing would make a formula or cut an
// apostrophe from, is kept as the exact text. Columns widen to show dates. A file larger than a
// sheet is refused (1004) rather than cut.
void readDelimitedFile(Workbook& workbook, const QString& path);

}  // namespace vt::sheet
