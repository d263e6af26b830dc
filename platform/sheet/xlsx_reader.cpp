// Reading workbook files with libzip and Qt's XML readers (see workbookfile.h).

#include "sheet/workbookfile.h"

#include "runtime/dates.h"
#include "sheet/constants.h"
#include "sheet/display.h"
#include "sheet/pivot_file.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "sheet/xlsx_package.h"
#include "sheet/xlsx_state.h"
#include "sheet/xlsx_styles.h"

#include <QDateTime>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cmath>

namespace vt::sheet {

namespace {

using namespace xlsx;

// Compares only the end of the type, because transitional and strict Office Open XML files use
// different prefixes before the same last segment.
bool endsWithType(const QString& type, const char* tail) { return type.endsWith(QLatin1String(tail)); }

// Runs before the archive is opened, so that an older binary workbook gets its own message instead
// of a general zip error. Eight bytes are enough for the longer of the two signatures; a shorter
// file simply matches neither.
void checkSignature(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) refuse(QStringLiteral("'%1' cannot be read.").arg(QFileInfo(path).fileName()));
    const QByteArray head = f.read(8);
    if (head.startsWith("PK\x03\x04")) return;
    if (head.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
        refuse(QStringLiteral("'%1' is a workbook in the older binary format, which cannot be opened.")
                   .arg(QFileInfo(path).fileName()));
    refuse(QStringLiteral("'%1' is not a workbook that can be read.").arg(QFileInfo(path).fileName()));
}

// Both spellings of an XML boolean count as true. A missing attribute arrives as an empty text and
// is false.
bool flag(const QStringView v) { return v == u"1" || v == u"true"; }

// "AB12" as (row, column); nothing for another text.
std::optional<std::pair<int, int>> cellRef(QStringView ref) {
    // Letters are digits in base 26 without a zero: for "AB12" the column goes 1, then 1 * 26 + 2
    // = 28, and the row goes 1, then 12. The two limits stop long input before the int overflows
    // and lie far above real sheet sizes, so callers still check the range. "A0" passes with row
    // 0.
    int i = 0, column = 0, row = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        column = column * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (column > 1 << 20) return std::nullopt;
        ++i;
    }
    // Letters alone or digits alone are not a cell.
    if (i == 0 || i == ref.size()) return std::nullopt;
    for (; i < ref.size(); ++i) {
        if (!ref[i].isDigit()) return std::nullopt;
        row = row * 10 + ref[i].digitValue();
        if (row > 1 << 22) return std::nullopt;
    }
    return std::make_pair(row, column);
}

// The text of an inline or shared string item: its runs' texts, phonetic runs left out.
QString itemText(QXmlStreamReader& x) {
    QString text;
    // The same loop serves si, is and text elements, so the name of the element it starts on is
    // copied as the end mark; the reader's own view changes with the next token.
    const QString end = x.name().toString();
    int phonetic = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == u"rPh") ++phonetic;
            else if (x.name() == u"t" && !phonetic) text += x.readElementText();
        } else if (x.isEndElement()) {
            if (x.name() == u"rPh") --phonetic;
            else if (x.name() == end) break;
        }
    }
    // Unescaping happens once, after the runs are joined, so callers must not do it again.
    return unescapeCellText(text);
}

// Cells refer to these texts by position, so an si without text still takes a place as an empty
// string.
std::vector<QString> readSharedStrings(const QByteArray& xml) {
    std::vector<QString> out;
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"si") out.push_back(itemText(x));
    }
    if (x.hasError()) refuse(QStringLiteral("The shared texts of the workbook are damaged (%1).").arg(x.errorString()));
    return out;
}

// Formula texts of newer programs mark newer functions; the evaluator knows them by name only.
QString plainFormula(QString text) {
    // The combined prefix goes first. Removing "_xlfn." before it would also work on
    // "_xlfn._xlws.SORT", but only because the third line then takes away the rest.
    text.remove(QStringLiteral("_xlfn._xlws."));
    text.remove(QStringLiteral("_xlfn."));
    text.remove(QStringLiteral("_xlws."));
    return text;
}

// A file's column width (characters and padding) as characters of the standard font.
double charactersOf(double fileWidth) {
    // Turns the width into whole pixels at 7 pixels a character, then takes off 5 pixels of
    // padding and rounds to hundredths. A file width of 9.140625 gives 64 pixels, and (64 - 5) / 7
    // gives 8.43. Widths no larger than the padding end at 0.
    const double pixels = std::trunc(((256.0 * fileWidth + std::trunc(128.0 / 7.0)) / 256.0) * 7.0);
    return std::max(0.0, std::trunc((pixels - 5.0) / 7.0 * 100.0 + 0.5) / 100.0);
}

// These defaults apply to a comment for which the drawing has no box, and to a size that cannot be
// read.
struct VmlNote {
    double width = kCommentWidth, height = kCommentHeight;
    bool visible = false;
};

// Returns 0 for text it cannot read, which the caller takes as "keep the default size". A number
// without a unit counts as points; "128px" gives 128 * 0.75 = 96.
double points(const QString& value) {
    static const QRegularExpression re(QStringLiteral("^\\s*([0-9.]+)\\s*(pt|px|in|cm|mm)?\\s*$"));
    const auto m = re.match(value);
    if (!m.hasMatch()) return 0;
    const double v = m.captured(1).toDouble();
    const QString unit = m.captured(2);
    if (unit == QLatin1String("px")) return v * 0.75;
    if (unit == QLatin1String("in")) return v * 72.0;
    if (unit == QLatin1String("cm")) return v * 72.0 / 2.54;
    if (unit == QLatin1String("mm")) return v * 72.0 / 25.4;
    return v;
}

// The note boxes of a legacy drawing, by cell. Such drawings are often not well-formed XML, so
// they are scanned rather than parsed.
QHash<QPair<int, int>, VmlNote> readVmlNotes(const QByteArray& vml) {
    QHash<QPair<int, int>, VmlNote> out;
    const QString text = QString::fromUtf8(vml);
    // The word boundary keeps v:shapetype out, and the lazy body ends at the first closing tag, so
    // each match holds one shape.
    static const QRegularExpression shape(QStringLiteral("<v:shape\\b([^>]*)>(.*?)</v:shape>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression style(QStringLiteral("\\bstyle\\s*=\\s*\"([^\"]*)\""));
    static const QRegularExpression row(QStringLiteral("<x:Row>\\s*(\\d+)\\s*</x:Row>"));
    static const QRegularExpression column(QStringLiteral("<x:Column>\\s*(\\d+)\\s*</x:Column>"));
    static const QRegularExpression visible(QStringLiteral("<x:Visible\\s*/?>"));
    auto it = shape.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString body = m.captured(2);
        const auto r = row.match(body), c = column.match(body);
        // Shapes without both a row and a column are not tied to a cell and are skipped.
        if (!r.hasMatch() || !c.hasMatch()) continue;
        VmlNote note;
        note.visible = visible.match(body).hasMatch();
        const auto st = style.match(m.captured(1));
        if (st.hasMatch()) {
            for (const QString& decl : st.captured(1).split(QLatin1Char(';'))) {
                const QString key = decl.section(QLatin1Char(':'), 0, 0).trimmed();
                const QString value = decl.section(QLatin1Char(':'), 1).trimmed();
                if (key == QLatin1String("width") && points(value) > 0) note.width = points(value);
                else if (key == QLatin1String("height") && points(value) > 0) note.height = points(value);
                else if (key == QLatin1String("visibility")) note.visible = value == QLatin1String("visible");
            }
        }
        // The drawing counts rows and columns from 0 and the sheet from 1, so Row 4 and Column 2
        // become the key (5, 3).
        out.insert({r.captured(1).toInt() + 1, c.captured(1).toInt() + 1}, note);
    }
    return out;
}

struct FileComment {
    int row, column;
    QString text;
};

// Returns the comments in file order. An entry whose reference is not a plain cell is dropped,
// while one without text is kept with an empty text.
std::vector<FileComment> readComments(const QByteArray& xml, const QString& part) {
    std::vector<FileComment> out;
    if (xml.isEmpty()) return out;
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement() || x.name() != u"comment") continue;
        const auto at = cellRef(x.attributes().value(QStringLiteral("ref")));
        QString text;
        // Stops after the text element or at the end of the comment, so a comment without text
        // cannot take the text of the next one.
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"text") {
                text = itemText(x);
                break;
            }
            if (x.isEndElement() && x.name() == u"comment") break;
        }
        if (at) out.push_back({at->first, at->second, text});
    }
    if (x.hasError()) refuse(QStringLiteral("The workbook part %1 is damaged (%2).").arg(part, x.errorString()));
    return out;
}

// Fills one worksheet from its part in a single pass, then adds what lies outside it: private
// state, comments and protection. A new reader is made for each sheet, since the position, the
// shared formulas and the protection belong to one sheet.
class SheetReader {
public:
    SheetReader(const PackageReader& package, const std::vector<CellFormat>& formats,
                const std::vector<QString>& strings, const SheetState* state)
        : package_(package), formats_(formats), strings_(strings), state_(state) {}

    // Columns, rows and cells are written as they are met. Protection is only remembered, and
    // restored after the cells and comments are in, so the loading itself works on a sheet that is
    // still unprotected.
    void read(Worksheet& ws, const QString& part) {
        ws_ = &ws;
        const QByteArray xml = package_.read(part);
        QXmlStreamReader x(xml);
        QString drawingId;
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement()) continue;
            const QStringView name = x.name();
            if (name == u"col") readColumn(x.attributes());
            else if (name == u"row") readRow(x.attributes());
            else if (name == u"c") readCell(x);
            else if (name == u"sheetProtection") protection_ = x.attributes();
        }
        if (x.hasError()) refuse(QStringLiteral("The sheet %1 of the workbook is damaged (%2).").arg(ws.nameDirect(), x.errorString()));
        // Private state holds exact widths and says which numbers are dates. readColumn and
        // readCell leave both alone when it is present, so this step has to follow the pass. Dates
        // apply only to existing cells holding a plain number; formula cells keep theirs.
        if (state_) {
            for (const auto& [column, width] : state_->widths) ws.setColumnWidthDirect(column, width);
            for (const auto& [r, c] : state_->dates)
                if (Cell* cell = ws.cells().find(r, c); cell && cell->value.isNumber() && !cell->formula)
                    cell->value = DateValue{cell->value.toDouble()};
        }
        readSheetComments(part);
        if (protection_) {
            const auto& a = *protection_;
            const bool contents = flag(a.value(QStringLiteral("sheet")));
            const bool drawing = flag(a.value(QStringLiteral("objects")));
            const bool scenarios = flag(a.value(QStringLiteral("scenarios")));
            // The password hash is written in hexadecimal; a missing one reads as 0. An element
            // that switches nothing on leaves the sheet unprotected.
            const uint16_t hash = static_cast<uint16_t>(a.value(QStringLiteral("password")).toUInt(nullptr, 16));
            if (contents || drawing || scenarios) ws.restoreProtection(contents, drawing, scenarios, hash);
        }
    }

private:
    // A missing, unreadable or out-of-range index gives the plain format. That one is static
    // because a reference to it is returned.
    const CellFormat& formatAt(QStringView s) const {
        static const CellFormat plain;
        bool ok = false;
        const int i = s.toInt(&ok);
        return ok && i >= 0 && i < static_cast<int>(formats_.size()) ? formats_[i] : plain;
    }

    // The file's format index and the sheet's style id are separate numberings; only the id may be
    // stored in a cell, row or column.
    uint32_t styleId(const CellFormat& f) { return ws_->styles().intern(f.style); }

    // One element covers the columns min to max. Clamping both ends bounds the loop, and a missing
    // max reads as 0, so nothing is set.
    void readColumn(const QXmlStreamAttributes& a) {
        const int first = std::max(1, a.value(QStringLiteral("min")).toInt());
        const int last = std::min(kMaxColumns, a.value(QStringLiteral("max")).toInt());
        const bool hidden = flag(a.value(QStringLiteral("hidden")));
        const bool hasWidth = a.hasAttribute(QStringLiteral("width"));
        const double width = hidden ? 0 : charactersOf(a.value(QStringLiteral("width")).toDouble());
        // Widths come from charactersOf in steps of 0.01, so a difference up to 0.005 counts as
        // the standard width and is not stored. A hidden column is kept as width 0.
        const bool keepWidth = !state_ && (hidden || (hasWidth && std::abs(width - kStandardColumnWidth) > 0.005));
        const CellFormat& f = formatAt(a.value(QStringLiteral("style")));
        for (int c = first; c <= last; ++c) {
            if (keepWidth) ws_->setColumnWidthDirect(c, width);
            if (!(f.style == Style{})) ws_->setColumnStyleDirect(c, styleId(f));
        }
    }

    void readRow(const QXmlStreamAttributes& a) {
        // A row without a number follows the previous one. A number out of range is still
        // remembered, so that the row's unnumbered cells are rejected too instead of landing in
        // the row before.
        row_ = a.hasAttribute(QStringLiteral("r")) ? a.value(QStringLiteral("r")).toInt() : row_ + 1;
        column_ = 0;
        if (row_ < 1 || row_ > kMaxRows) return;
        // A hidden row is stored as height 0, and its own height is not kept. Otherwise only a
        // height marked as custom counts, since programs also write heights they worked out
        // themselves.
        if (flag(a.value(QStringLiteral("hidden")))) ws_->setRowHeightDirect(row_, 0);
        else if (flag(a.value(QStringLiteral("customHeight")))) {
            const double height = a.value(QStringLiteral("ht")).toDouble();
            if (height != kStandardRowHeight) ws_->setRowHeightDirect(row_, height);
        }
        if (flag(a.value(QStringLiteral("customFormat")))) {
            const CellFormat& f = formatAt(a.value(QStringLiteral("s")));
            if (!(f.style == Style{})) ws_->setRowStyleDirect(row_, styleId(f));
        }
    }

    // Reads the whole cell element first and decides afterwards, because the value, the formula
    // and the type attribute have to be seen together.
    void readCell(QXmlStreamReader& x) {
        const QXmlStreamAttributes a = x.attributes();
        // Without a usable reference the cell stands right after the previous one; column_ then
        // follows the cell, so a later cell without a reference continues from it.
        int row = row_, column = column_ + 1;
        if (a.hasAttribute(QStringLiteral("r"))) {
            if (auto at = cellRef(a.value(QStringLiteral("r")))) row = at->first, column = at->second;
        }
        column_ = column;
        const CellFormat& format = formatAt(a.value(QStringLiteral("s")));
        const QString type = a.value(QStringLiteral("t")).toString();
        QString value, formula, sharedIndex, sharedRef, formulaType;
        bool hasValue = false, hasFormula = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isEndElement() && x.name() == u"c") break;
            if (!x.isStartElement()) continue;
            if (x.name() == u"v") {
                value = x.readElementText();
                hasValue = true;
            } else if (x.name() == u"is") {
                value = itemText(x);
                hasValue = true;
            } else if (x.name() == u"f") {
                const QXmlStreamAttributes fa = x.attributes();
                formulaType = fa.value(QStringLiteral("t")).toString();
                sharedIndex = fa.value(QStringLiteral("si")).toString();
                sharedRef = fa.value(QStringLiteral("ref")).toString();
                formula = x.readElementText();
                hasFormula = true;
            }
        }
        // Leaves before anything is stored, so a cell outside the sheet cannot become the source
        // of a shared formula either.
        if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns) return;

        Variant v;
        if (hasValue) {
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int i = value.toInt(&ok);
                // An index outside the table gives an empty text rather than refusing the
                // workbook.
                v = ok && i >= 0 && i < static_cast<int>(strings_.size()) ? Variant(strings_[i]) : Variant(QString());
            } else if (type == QLatin1String("str") || type == QLatin1String("inlineStr")) {
                // Inline text was already unescaped by itemText; doing it twice would turn a
                // literal "_x0041_" into "A".
                v = type == QLatin1String("str") ? unescapeCellText(value) : value;
            } else if (type == QLatin1String("b")) {
                v = value.trimmed() == QLatin1String("1") || value.trimmed() == QLatin1String("true");
            } else if (type == QLatin1String("e")) {
                // An error text that is not known becomes xlErrNA, so the cell still holds an
                // error.
                v = ErrorValue{errorCodeFromText(value.trimmed()).value_or(xlErrNA)};
            } else if (type == QLatin1String("d")) {
                const QDateTime dt = QDateTime::fromString(value.trimmed(), Qt::ISODateWithMs);
                if (dt.isValid()) v = fromQDateTime(dt);
            } else if (!value.trimmed().isEmpty()) {
                bool ok = false;
                const double d = value.trimmed().toDouble(&ok);
                // A number that cannot be read or is not finite leaves the value empty.
                if (ok && std::isfinite(d)) v = d;
            }
        }

        // Shared formulas: the first cell holds the text, the others refer to it.
        int dr = 0, dc = 0;
        // If C2 holds the text A2*2 and C5 only its index, C5 takes that text with dr = 3 and dc =
        // 0, and putFormula shifts the relative reference to A5. The cell with the text must come
        // earlier in the file; without it the formula stays empty and the cell keeps its stored
        // value.
        if (hasFormula && formulaType == QLatin1String("shared") && !sharedIndex.isEmpty()) {
            if (!formula.trimmed().isEmpty()) {
                shared_.insert(sharedIndex, {formula, row, column});
            } else if (auto it = shared_.find(sharedIndex); it != shared_.end()) {
                formula = it->text;
                dr = row - it->row;
                dc = column - it->column;
            }
        }
        if (hasFormula && !formula.trimmed().isEmpty()) {
            try {
                // The file's result goes along as the cached one. The next line relies on the cell
                // existing after this call and gives it the file's format.
                ws_->putFormula(row, column, plainFormula(formula), &v, dr, dc);
                ws_->cells().find(row, column)->style = styleId(format);
                return;
            } catch (const VtError&) {
                // A formula the evaluator cannot take keeps its last result as a value.
            }
        }
        // Empty cells in the plain format are not stored, which keeps the cell store small.
        if (v.isEmpty() && format.style == Style{}) return;
        // Other programs keep dates as numbers in a date format (this layer's own files say which
        // cells hold dates in their private part).
        if (!state_ && v.isNumber() && isDateFormat(format.style.numberFormat)) v = DateValue{v.toDouble()};
        // A new cell starts with its row's or column's format, so the style is set below even when
        // plain: in the file, a cell's format does not fall back to its row or column.
        Cell& cell = ws_->cellForWrite(row, column);
        cell.value = v;
        cell.formula.reset();
        cell.prefix = format.prefix && v.isString();
        cell.style = styleId(format);
        if (cell.isBlank()) ws_->cells().erase(row, column);
    }

    // Comment texts and their boxes come from two parts joined by cell. Without a drawing part
    // each comment still appears, hidden and in the default size.
    void readSheetComments(const QString& part) {
        QString commentsPart, vmlPart;
        for (const Relationship& r : readRelationships(package_, part)) {
            if (r.external) continue;
            if (endsWithType(r.type, "/comments")) commentsPart = r.target;
            else if (endsWithType(r.type, "/vmlDrawing")) vmlPart = r.target;
        }
        if (commentsPart.isEmpty()) return;
        const std::vector<FileComment> comments = readComments(package_.read(commentsPart), commentsPart);
        const QHash<QPair<int, int>, VmlNote> notes = vmlPart.isEmpty() ? QHash<QPair<int, int>, VmlNote>{}
                                                                         : readVmlNotes(package_.read(vmlPart));
        auto add = [&](const FileComment& fc, double width, double height, bool visible) {
            if (fc.row < 1 || fc.row > kMaxRows || fc.column < 1 || fc.column > kMaxColumns) return;
            // The first comment added to a cell wins. This lets the second pass below run over all
            // comments without repeating those placed from the private state.
            if (ws_->commentAt(fc.row, fc.column)) return;
            CommentRef c = ws_->addComment(fc.row, fc.column, fc.text);
            c->Shape()->setWidth(width);
            c->Shape()->setHeight(height);
            c->setVisible(visible);
        };
        // The pointers lead into comments, which does not change while they are in use.
        QHash<QPair<int, int>, const FileComment*> byCell;
        for (const FileComment& fc : comments) byCell.insert({fc.row, fc.column}, &fc);
        // Comments known to the private state go first, in its order and with its exact sizes; an
        // entry without a comment in the file adds nothing. The rest follow in file order with the
        // drawing's sizes.
        if (state_)
            for (const CommentState& s : state_->comments)
                if (const FileComment* fc = byCell.value({s.row, s.column})) add(*fc, s.width, s.height, s.visible);
        for (const FileComment& fc : comments) {
            const VmlNote note = notes.value({fc.row, fc.column});
            add(fc, note.width, note.height, note.visible);
        }
    }

    // Text of a shared formula and the cell it was written for, the origin from which the other
    // cells measure their shift.
    struct Shared {
        QString text;
        int row, column;
    };
    // References to data of readWorkbookFile, which has to outlive the reader.
    const PackageReader& package_;
    const std::vector<CellFormat>& formats_;
    const std::vector<QString>& strings_;
    // Null when there is no private state or it does not match the sheet part; dates and widths
    // are then worked out from the standard parts.
    const SheetState* state_;
    Worksheet* ws_ = nullptr;
    // Row and column read last, 1-based, with 0 before the first; elements without a reference
    // count on from here.
    int row_ = 0, column_ = 0;
    QHash<QString, Shared> shared_;
    std::optional<QXmlStreamAttributes> protection_;
};

}  // namespace

// Finds the workbook part through the package relationships, loads formats and texts, creates the
// sheets, fills them, then restores the active sheet, protection and pivot data. A refusal part
// way leaves wb with what was added so far, so the caller should not use it after an error.
void readWorkbookFile(Workbook& wb, const QString& path) {
    checkSignature(path);
    const PackageReader package(path);
    QString workbookPart;
    std::optional<WorkbookState> state;
    for (const Relationship& r : readRelationships(package, QString())) {
        if (r.external) continue;
        if (endsWithType(r.type, "/officeDocument")) workbookPart = r.target;
        else if (r.type == QLatin1String(kStateRelType)) state = readState(package.read(r.target));
    }
    // Falls back to the usual name when no relationship leads to the workbook part.
    if (workbookPart.isEmpty() && package.has(QStringLiteral("xl/workbook.xml"))) workbookPart = QStringLiteral("xl/workbook.xml");
    if (workbookPart.isEmpty() || !package.has(workbookPart))
        refuse(QStringLiteral("'%1' is not a workbook that can be read.").arg(QFileInfo(path).fileName()));
    const QDomDocument doc = parseXml(package.read(workbookPart), workbookPart);
    const QDomElement root = doc.documentElement();
    if (root.localName() != QLatin1String("workbook"))
        refuse(QStringLiteral("'%1' is not a workbook that can be read.").arg(QFileInfo(path).fileName()));

    QHash<QString, Relationship> rels;
    QString stylesPart, stringsPart;
    for (const Relationship& r : readRelationships(package, workbookPart)) {
        rels.insert(r.id, r);
        if (r.external) continue;
        if (endsWithType(r.type, "/styles")) stylesPart = r.target;
        else if (endsWithType(r.type, "/sharedStrings")) stringsPart = r.target;
    }
    const QByteArray stylesXml = stylesPart.isEmpty() ? QByteArray() : package.read(stylesPart);
    std::vector<CellFormat> formats = readStylesheet(stylesXml);
    // The private formats are addressed by index into the style sheet, so they count only while
    // the digest shows it is unchanged; against a rewritten one the same index could mean another
    // format.
    if (state && state->stylesDigest == partDigest(stylesXml))
        for (const auto& [index, f] : state->formats)
            if (index >= 0 && index < 1 << 16) {
                // Indexes may lie beyond the table, which then grows with plain formats in the
                // gap. The limit above keeps one large index from demanding huge memory.
                if (index >= static_cast<int>(formats.size())) formats.resize(index + 1);
                formats[index] = f;
            }
    const std::vector<QString> strings = stringsPart.isEmpty() ? std::vector<QString>{} : readSharedStrings(package.read(stringsPart));

    // The sheets first (formulas may point at any of them), then their contents.
    auto self = wb.shared_from_this();
    // Filled in step with states: entry i of both describes the same worksheet. Chart sheets and
    // worksheets without a readable part are in neither.
    std::vector<std::pair<WorksheetRef, QString>> worksheets;
    std::vector<const SheetState*> states;
    const QList<QDomElement> sheetElements = children(child(root, QStringLiteral("sheets")), QStringLiteral("sheet"));
    for (int i = 0; i < sheetElements.size(); ++i) {
        const QDomElement& e = sheetElements[i];
        const Relationship rel = rels.value(relId(e));
        // Private state is matched by position, then confirmed by the digest of the sheet's part,
        // so sheets moved by another program do not take each other's state.
        const SheetState* sheetState = state && i < static_cast<int>(state->sheets.size()) ? &state->sheets[i] : nullptr;
        if (sheetState && (rel.target.isEmpty() || sheetState->digest != partDigest(package.read(rel.target))))
            sheetState = nullptr;  // the part was rewritten since: its private state no longer fits
        // The name is cut before the search for duplicates, since two long names can become equal
        // once shortened to 31 characters.
        QString name = e.attribute(QStringLiteral("name")).left(31);
        if (name.isEmpty()) name = wb.newSheetName();
        if (wb.findSheet(name)) name = wb.copyName(name);
        SheetRef sheet;
        if (endsWithType(rel.type, "/chartsheet") || (sheetState && sheetState->chart)) {
            sheet = std::make_shared<ChartSheet>(self, name);
        } else {
            auto ws = std::make_shared<Worksheet>(self, name);
            // A worksheet whose part is missing or external stays in the workbook as an empty
            // sheet, so the positions of the others hold.
            if (!rel.target.isEmpty() && !rel.external && package.has(rel.target)) {
                worksheets.emplace_back(ws, rel.target);
                states.push_back(sheetState);
            }
            sheet = ws;
        }
        const QString visibility = e.attribute(QStringLiteral("state"));
        if (visibility == QLatin1String("hidden")) sheet->setVisibleDirect(xlSheetHidden);
        else if (visibility == QLatin1String("veryHidden")) sheet->setVisibleDirect(xlSheetVeryHidden);
        // Appending keeps the file's tab order, on which activeTab below depends.
        wb.insertSheet(sheet, static_cast<int>(wb.sheetList().size()));
    }
    for (size_t i = 0; i < worksheets.size(); ++i)
        SheetReader(package, formats, strings, states[i]).read(*worksheets[i].first, worksheets[i].second);

    const QDomElement view = child(child(root, QStringLiteral("bookViews")), QStringLiteral("workbookView"));
    // Counts from 0 over the workbook's whole list, so it fits only when wb had no sheets before
    // loading. A missing view or attribute means the first sheet; a hidden or absent one leaves
    // the active sheet as it was.
    const int activeTab = view.attribute(QStringLiteral("activeTab"), QStringLiteral("0")).toInt();
    if (activeTab >= 0 && activeTab < wb.sheetList().size() && wb.sheetList()[activeTab]->Visible() == xlSheetVisible)
        wb.setActiveSheetDirect(wb.sheetList()[activeTab]);
    const QDomElement protection = child(root, QStringLiteral("workbookProtection"));
    if (!protection.isNull()) {
        const bool structure = flag(protection.attribute(QStringLiteral("lockStructure")));
        const bool windows = flag(protection.attribute(QStringLiteral("lockWindows")));
        const uint16_t hash = static_cast<uint16_t>(protection.attribute(QStringLiteral("workbookPassword")).toUInt(nullptr, 16));
        if (structure || windows) wb.restoreProtection(structure, windows, hash);
    }
    // Runs last, when every sheet exists and its cells are filled in.
    readPivotPart(wb, package);  // pivot tables and charts (pivot_file.h)
}

}  // namespace vt::sheet
