// Reading and writing the cells of a data entry workbook.

#include "addin/data_entry_format.h"

#include "runtime/numtext.h"
#include "runtime/variant.h"
#include "sheet/range.h"
#include "sheet/worksheet.h"

namespace vt::vtmain::deformat {

// Turns cells of the data entry workbook into texts, numbers, switches and lists, and writes the
// saved query back in the form its reader expects. Nothing is remembered between calls, so each
// call goes to the sheet. The list and query readers stop at the first empty cell, so a gap hides
// what lies below it. The key functions work on plain strings and never touch a sheet.
QString cellText(const sheet::WorksheetRef& sheet, int row, int column) {
    const Variant v = sheet->Cells(row, column)->Value();
    if (v.isEmpty() || v.isNull()) return QString();
    if (v.isError()) return sheet->Cells(row, column)->Text().toString();
    return v.toString();
}

QString detailsText(const sheet::WorksheetRef& details, int row) { return cellText(details, row, 1); }

// A text that parses is rounded like a number cell, while an error value falls through to 0.
int detailsNumber(const sheet::WorksheetRef& details, int row) {
    const Variant v = details->Cells(row, 1)->Value();
    if (v.isNumber() || v.isBool()) return roundToInt32(v.toDouble());
    if (v.isString()) {
        if (auto n = parseNumber(v.toString())) return roundToInt32(*n);
    }
    return 0;
}

bool detailsFlag(const sheet::WorksheetRef& details, int row) {
    const Variant v = details->Cells(row, 1)->Value();
    if (v.isBool()) return v.toBool();
    if (v.isNumber()) return v.toDouble() != 0;
    if (v.isString()) {
        // Trimmed and compared without case, so " true " is on. A text such as "0" parses as a
        // number and is off.
        const QString t = trimSpaces(v.toString());
        if (equalsNoCase(t, QStringLiteral("True"))) return true;
        if (auto n = parseNumber(t)) return *n != 0;
    }
    return false;
}

LayoutExtent layoutExtent(const sheet::WorksheetRef& details) {
    LayoutExtent e;
    // With 2 column dimensions, 1 background dimension and 10 grid rows this gives 2 + 1 + 10 + 1
    // = 14 rows.
    e.rows = detailsNumber(details, kColDims) + detailsNumber(details, kSliceDims) + detailsNumber(details, kGridRows) + 1;
    e.columns = detailsNumber(details, kRowDims) + detailsNumber(details, kGridCols);
    return e;
}

QString dimensionName(const sheet::WorksheetRef& details, int column) { return cellText(details, 1, column); }

QStringList memberTexts(const sheet::WorksheetRef& details, int column) {
    QStringList out;
    for (int row = 2; row <= 65536; ++row) {
        const QString t = cellText(details, row, column);
        if (t.isEmpty()) break;
        out << t;
    }
    return out;
}

QString savedQuery(const sheet::WorksheetRef& details) {
    QString text;
    for (int row = kQueryFirstRow; row <= 65536; ++row) {
        const QString piece = cellText(details, row, 1);
        if (piece.isEmpty()) break;
        text += piece;
    }
    return text;
}

void writeSavedQuery(const sheet::WorksheetRef& details, const QString& text) {
    int row = kQueryFirstRow;
    // A text of 2500 characters fills A20 and A21 with 1000 each and A22 with 500. The apostrophe
    // keeps a piece that begins with "=" from becoming a formula.
    for (int at = 0; at < text.size() && row <= 65536; at += kQueryPieceLength, ++row)
        details->Cells(row, 1)->setValue(Variant(QStringLiteral("'") + text.mid(at, kQueryPieceLength)));
    // This empty cell is where savedQuery stops, so pieces of a longer earlier query further down
    // are not joined on.
    if (row <= 65536) details->Cells(row, 1)->ClearContents();
}

QStringList splitKey(const QString& key) {
    QStringList names = key.split(kMemberEnd);
    // Splitting "a", char 1, "b", char 1 gives "a", "b" and an empty last entry, which is dropped
    // here.
    if (!names.isEmpty() && names.last().isEmpty()) names.removeLast();
    return names;
}

QString joinKey(const QStringList& uniqueNames) {
    QString key;
    for (const QString& n : uniqueNames) key += n + kMemberEnd;
    return key;
}

bool splitCoordinates(const QString& coordText, QStringList& rowElements, QStringList& colElements) {
    const int at = coordText.indexOf(kAxisSeparator);
    // The output lists are left as they were when the separator is absent.
    if (at < 0) return false;
    rowElements = splitKey(coordText.left(at));
    colElements = splitKey(coordText.mid(at + 1));
    return true;
}

QString linkedAddress(const QString& hiddenFormula) {
    const int at = hiddenFormula.indexOf(QLatin1Char('!'));
    return at < 0 ? QString() : hiddenFormula.mid(at + 1);
}

QString formulaText(const sheet::WorksheetRef& sheet, int row, int column) {
    const Variant f = sheet->Cells(row, column)->Formula();
    return f.isEmpty() || f.isNull() ? QString() : f.toString();
}

}  // namespace vt::vtmain::deformat
