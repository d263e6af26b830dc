/*
 * Turns keys, texts, formulas and settings into the form the data entry sheets store, and back
 * again. Keys are plain string work: memberKey and cellCoordinates build what splitCellCoordinates
 * and keyMembers take apart. The saved query is cut into pieces on writing and joined on reading.
 * readDetails takes the settings first, because the dimension counts decide which columns it then
 * scans. Member lists and the saved query carry no length; an empty cell ends them.
 */
#include "controls/VtDataEntry/data_entry_workbook.h"

#include "sheet/range.h"
#include "sheet/worksheet.h"

namespace vt::dataentry::workbook {

QString memberKey(const QStringList& uniqueNames) {
    QString key;
    for (const QString& name : uniqueNames) key += name + kMemberEnd;
    return key;
}

QString cellCoordinates(const QString& rowKey, const QString& columnKey) { return rowKey + kAxisSeparator + columnKey; }

QStringList keyMembers(const QString& key) {
    QStringList names = key.split(kMemberEnd);
    // Each name ends with char 1, so splitting leaves an empty last piece: two names give three
    // pieces. An empty key gives one empty piece and so an empty list.
    if (!names.isEmpty() && names.last().isEmpty()) names.removeLast();
    return names;
}

bool splitCellCoordinates(const QString& text, QStringList& rowMembers, QStringList& columnMembers) {
    const QStringList parts = text.split(kAxisSeparator);
    // On false both output lists are left untouched.
    if (parts.size() != 2) return false;
    rowMembers = keyMembers(parts[0]);
    columnMembers = keyMembers(parts[1]);
    return true;
}

void writeText(const sheet::RangeRef& cell, const QString& text) { cell->setValue(Variant(QStringLiteral("'") + text)); }

QString readText(const sheet::RangeRef& cell) {
    const Variant v = cell->Value();
    if (v.isEmpty() || v.isNull()) return QString();
    return v.toString();
}

QString hiddenFormula(const QString& gridSheetName, const QString& address) {
    return QStringLiteral("='") + gridSheetName + QStringLiteral("'!") + address;
}

QString addressOfHiddenFormula(const QString& formula) {
    // The last exclamation mark is used because a sheet name may contain one itself; ='Data
    // Entry'!$E$7 gives $E$7.
    const qsizetype bang = formula.lastIndexOf(u'!');
    if (!formula.startsWith(QStringLiteral("='")) || bang < 0) return QString();
    return formula.mid(bang + 1);
}

QString ifFormula(const QString& gridSheetName, const QString& copySheetName, const QString& address) {
    // The formula yields an empty text while the grid and copy cells have equal sums, and the grid
    // value once they differ. SUM counts text in a referenced cell as 0, so a nulls text does not
    // cause an error.
    return QStringLiteral("=IF(sum('") + gridSheetName + QStringLiteral("'!") + address + QStringLiteral(")=sum('") +
           copySheetName + QStringLiteral("'!") + address + QStringLiteral("),\"\",'") + gridSheetName +
           QStringLiteral("'!") + address + QStringLiteral(")");
}

void writeSavedQuery(const sheet::WorksheetRef& details, const QString& text, bool clearBelow) {
    QString rest = text;
    int row = kSavedQueryRow;
    // A text of 2500 characters fills rows 20 to 22 with 1000, 1000 and 500; an empty text writes
    // no piece.
    while (!rest.left(kSavedQueryPiece).isEmpty()) {
        writeText(details->Cells(row, 1), rest.left(kSavedQueryPiece));
        rest = rest.mid(kSavedQueryPiece);
        ++row;
    }
    // Emptying one cell is enough, because readSavedQuery stops there and does not reach older
    // pieces further down.
    if (clearBelow) details->Cells(row, 1)->ClearContents();
}

QString readSavedQuery(const sheet::WorksheetRef& details) {
    QString text;
    for (int row = kSavedQueryRow;; ++row) {
        const QString piece = readText(details->Cells(row, 1));
        if (piece.isEmpty()) break;
        text += piece;
    }
    return text;
}

namespace {

int readCount(const sheet::WorksheetRef& sheet, int row) {
    const Variant v = sheet->Cells(row, 1)->Value();
    // An empty cell counts as 0, so a blank dimension count yields no dimensions.
    return v.isEmpty() ? 0 : v.toInt32();
}

bool readFlag(const sheet::WorksheetRef& sheet, int row) {
    const Variant v = sheet->Cells(row, 1)->Value();
    return !v.isEmpty() && v.toBool();
}

std::vector<DetailsDimension> readDimensions(const sheet::WorksheetRef& sheet, int firstColumn, int count) {
    std::vector<DetailsDimension> dims;
    for (int i = 0; i < count; ++i) {
        DetailsDimension d;
        d.name = readText(sheet->Cells(1, firstColumn + i));
        for (int row = 2;; ++row) {
            const QString member = readText(sheet->Cells(row, firstColumn + i));
            if (member.isEmpty()) break;
            d.members << member;
        }
        dims.push_back(std::move(d));
    }
    return dims;
}

}  // namespace

Details readDetails(const sheet::WorksheetRef& sheet) {
    Details d;
    d.rowDimensions = readCount(sheet, kRowDimensionCount);
    d.columnDimensions = readCount(sheet, kColumnDimensionCount);
    d.backgroundDimensions = readCount(sheet, kBackgroundDimensionCount);
    d.storePath = readText(sheet->Cells(kStorePath, 1));
    d.cubeIdentity = readText(sheet->Cells(kCubeIdentity, 1));
    d.startRow = readText(sheet->Cells(kStartRow, 1));
    d.startColumn = readText(sheet->Cells(kStartColumn, 1));
    d.merged = readFlag(sheet, kMergeRowHeaders);
    d.nullsText = readText(sheet->Cells(kNullsText, 1));
    d.gridRows = readCount(sheet, kGridRowCount);
    d.gridColumns = readCount(sheet, kGridColumnCount);
    d.serverCube = readFlag(sheet, kServerCube);
    d.serverName = readText(sheet->Cells(kServerName, 1));
    d.catalogName = readText(sheet->Cells(kCatalogName, 1));
    d.serverCubeName = readText(sheet->Cells(kServerCubeName, 1));
    d.providerName = readText(sheet->Cells(kProviderName, 1));
    d.highlightCalculated = readFlag(sheet, kHighlightCalculated);
    d.highlightParents = readFlag(sheet, kHighlightParents);
    // The groups lie side by side from column 2. With 2 row, 1 column and 1 background dimensions
    // they start at columns 2, 4 and 5, so a wrong count would shift the groups after it.
    d.rows = readDimensions(sheet, 2, d.rowDimensions);
    d.columns = readDimensions(sheet, 2 + d.rowDimensions, d.columnDimensions);
    d.background = readDimensions(sheet, 2 + d.rowDimensions + d.columnDimensions, d.backgroundDimensions);
    return d;
}

}  // namespace vt::dataentry::workbook
