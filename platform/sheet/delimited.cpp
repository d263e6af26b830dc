/*
 * Splits delimited text into records of fields, joins records back into text, and loads a .csv or
 * .txt file into a workbook as its first sheet. Loading decodes the bytes, picks the delimiter,
 * splits the text and checks its size before a sheet is created. Each non-empty field then passes
 * through parseTypedEntry and is written straight to its cell. Column widths are settled last,
 * once the dates have been measured.
 */
#include "sheet/delimited.h"

#include "runtime/cp1252.h"
#include "sheet/constants.h"
#include "sheet/display.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <map>

namespace vt::sheet {

// One pass with one character of lookahead. Empty text gives no records, while a blank line gives
// a record holding one empty field.
std::vector<QStringList> parseDelimited(const QString& text, QChar delimiter) {
    std::vector<QStringList> records;
    QStringList record;
    QString field;
    const QChar quote = QLatin1Char('"'), cr = QLatin1Char('\r'), lf = QLatin1Char('\n');
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool fieldStarted = false;  // the record has a field in progress (a delimiter or text seen)
    auto endField = [&] {
        record << field;
        field.clear();
    };
    auto endRecord = [&] {
        endField();
        records.push_back(record);
        record.clear();
        fieldStarted = false;
    };
    while (i < n) {
        const QChar c = text[i];
        // A quote opens a quoted part only while the field is empty, so ab"c keeps its quote as an
        // ordinary character.
        if (c == quote && field.isEmpty()) {
            // A quoted part: up to the quote that is not doubled.
            ++i;
            while (i < n) {
                if (text[i] == quote) {
                    // Two quotes add one and the part goes on: "a""b" reads as a"b.
                    if (i + 1 < n && text[i + 1] == quote) {
                        field += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                // CR LF and a lone CR both become one line feed; a lone LF is copied by the line
                // below.
                if (text[i] == cr) {
                    field += lf;
                    i += (i + 1 < n && text[i + 1] == lf) ? 2 : 1;
                    continue;
                }
                field += text[i++];
            }
            fieldStarted = true;
            continue;
        }
        if (c == delimiter) {
            endField();
            fieldStarted = true;
            ++i;
            continue;
        }
        // CR LF must be skipped as a pair, or its LF would end a second, blank record.
        if (c == cr || c == lf) {
            endRecord();
            i += (c == cr && i + 1 < n && text[i + 1] == lf) ? 2 : 1;
            continue;
        }
        field += c;
        fieldStarted = true;
        ++i;
    }
    // Closes a last record that has no line break. For "x," the record already holds x, so an
    // empty second field is added; after a final line break nothing is pending and no record is
    // added.
    if (fieldStarted || !field.isEmpty() || !record.isEmpty()) endRecord();
    return records;
}

QString joinDelimited(const std::vector<QStringList>& records, QChar delimiter) {
    QString out;
    for (const QStringList& record : records) {
        for (qsizetype j = 0; j < record.size(); ++j) {
            if (j) out += delimiter;
            QString f = record[j];
            if (f.contains(delimiter) || f.contains(QLatin1Char('"')) || f.contains(QLatin1Char('\n')) ||
                f.contains(QLatin1Char('\r'))) {
                // Inner quotes are doubled before the outer pair goes on, otherwise the outer pair
                // would be doubled too.
                f.replace(QStringLiteral("\""), QStringLiteral("\"\""));
                f = QLatin1Char('"') + f + QLatin1Char('"');
            }
            out += f;
        }
        out += QLatin1Char('\n');
    }
    return out;
}

bool isTextFileName(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0;
}

namespace {

// The file's base name as a sheet name: the characters a sheet name cannot hold become "_".
QString sheetNameFor(const QString& path) {
    // Only the last suffix is dropped: "a.b.csv" gives "a.b". A file called ".csv" leaves nothing
    // and falls back to Sheet1.
    QString name = QFileInfo(path).completeBaseName();
    for (QChar c : QStringLiteral(":\\/?*[]")) name.replace(c, QLatin1Char('_'));
    name = name.left(31);
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

QChar delimiterFor(const QString& path, const QString& text) {
    if (QFileInfo(path).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) != 0) return QLatin1Char(',');
    // Text broken by CR alone has no line feed, so all of it is searched for a tab.
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return text.left(end < 0 ? text.size() : end).contains(QLatin1Char('\t')) ? QLatin1Char('\t') : QLatin1Char(',');
}

}  // namespace

void readDelimitedFile(Workbook& workbook, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) refuse(QStringLiteral("'%1' could not be read.").arg(QFileInfo(path).fileName()));
    const QString text = decodeFileText(file.readAll());
    const std::vector<QStringList> records = parseDelimited(text, delimiterFor(path, text));
    qsizetype columns = 0;
    for (const QStringList& r : records) columns = std::max(columns, r.size());
    if (static_cast<long long>(records.size()) > kMaxRows || columns > kMaxColumns)
        refuse(QStringLiteral("'%1' holds more rows or columns than a sheet can (%2 rows, %3 columns).")
                   .arg(QFileInfo(path).fileName())
                   .arg(kMaxRows)
                   .arg(kMaxColumns));

    // shared_from_this needs the workbook to be owned by a shared_ptr already.
    auto ws = std::make_shared<Worksheet>(workbook.shared_from_this(), sheetNameFor(path));
    workbook.insertSheet(ws, 0);
    std::map<int, qsizetype> widest;  // columns holding dates: the longest date text
    for (size_t r = 0; r < records.size(); ++r) {
        const QStringList& record = records[r];
        for (qsizetype c = 0; c < record.size(); ++c) {
            const QString& field = record[c];
            if (field.isEmpty()) continue;
            const int row = static_cast<int>(r) + 1, column = static_cast<int>(c) + 1;
            const TypedEntry e = parseTypedEntry(field, false, true);
            Cell& cell = ws->cellForWrite(row, column);
            // Formulas and apostrophe entries take the other branch, which stores the whole field,
            // its "=" or apostrophe included.
            if (e.kind == TypedEntry::Constant && !e.prefix) {
                cell.value = e.value;
                // The value is already divided by 100, so "12%" is stored as 0.12 and needs this
                // format to read 12% again. The style is changed on a copy and interned, leaving
                // other cells with the same style index as they were.
                if (e.percent) {
                    Style s = ws->styles().at(cell.style);
                    s.numberFormat = QStringLiteral("0%");
                    cell.style = ws->styles().intern(s);
                }
                if (e.value.isDate())
                    widest[column] = std::max(widest[column], displayTextUnlimited(e.value, QStringLiteral("General")).size());
            } else {
                // Kept as written: marked as text so that it is shown and edited as such.
                cell.value = field;
                cell.prefix = true;
            }
        }
    }
    // Columns are only widened. The width is floored with the same nudge as in displayText, where
    // a date longer than that shows as "#".
    for (const auto& [column, chars] : widest)
        if (chars > std::floor(ws->columnWidth(column) + 1e-9)) ws->setColumnWidthDirect(column, static_cast<double>(chars));
    workbook.setActiveSheetDirect(ws);
    workbook.setTextFile(true);
}

}  // namespace vt::sheet
