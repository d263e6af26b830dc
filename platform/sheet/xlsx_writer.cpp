// Writing workbook files: libxlsxwriter writes the package, then a pass with libzip and QtXml
// completes it (see workbookfile.h).

#include "sheet/workbookfile.h"

#include "runtime/locale.h"
#include "runtime/replacing_file.h"
#include "runtime/tempfiles.h"
#include "sheet/constants.h"
#include "sheet/display.h"
#include "sheet/formula.h"
#include "sheet/pivot_file.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "sheet/xlsx_package.h"
#include "sheet/xlsx_state.h"
#include "sheet/xlsx_styles.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sys/stat.h>
#include <xlsxwriter.h>

namespace vt::sheet {

namespace {

using namespace xlsx;

// What the completing pass changes in one sheet's part.
struct CellPatch {
    QString type;  // "e" error, "b" Boolean, "n" number
    QString value;
};
// LibraryPass fills this while it writes a sheet, and completeSheet applies it to the finished
// part. Each key in cells has to name a cell that libxlsxwriter really wrote, because
// completeSheet counts its matches and refuses the whole save when one is missing.
struct SheetPatch {
    QHash<QString, CellPatch> cells;  // by reference ("B7")
    bool protect = false, contents = false, drawing = false, scenarios = false;
    uint16_t hash = 0;
    // When this is false, complete() leaves the part as the library wrote it and only takes its
    // digest.
    bool needed() const { return protect || !cells.isEmpty(); }
};

// What libxlsxwriter wrote and what the completing pass still has to do.
struct Written {
    // A cell in the file refers to its format by position here, so the order must follow the
    // library's own numbering. The default takes position 0, so the first format that format()
    // creates becomes number 1.
    std::vector<CellFormat> formats{CellFormat{}};  // by the index cells use; 0 is the default
    std::vector<SheetPatch> sheets;
    // An empty entry means the library wrote the sheet under its own name and complete() has
    // nothing to rename. Like sheets and visibility, the list is indexed by the sheet's position
    // in the workbook.
    std::vector<QString> realNames;  // the sheet's name where another was written
    std::vector<int> visibility;
    bool protectStructure = false, protectWindows = false;
    uint16_t bookHash = 0;
    WorkbookState state;
};

[[noreturn]] void failed(const QString& what, lxw_error e) {
    refuse(QStringLiteral("The workbook could not be written: %1 (%2).").arg(what, QString::fromUtf8(lxw_strerror(e))));
}

void check(lxw_error e, const QString& what) {
    if (e != LXW_NO_ERROR) failed(what, e);
}

// libxlsxwriter writes numbers with 16 significant digits; the text of a number that does not
// come back exactly from that is put right by the completing pass.
std::optional<QString> exactNumberText(double v) {
    // 0.1 + 0.2 prints as 0.3 with 16 digits, which reads back as a different double, so the
    // shortest exact text 0.30000000000000004 is returned. For 0.5 the two agree and nothing is
    // returned, which spares the cell a patch.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.16G", v);
    if (std::strtod(buf, nullptr) == v) return std::nullopt;
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// Serves for one run: the constructor opens the library's workbook, run() writes and closes it,
// and after that wb_ is null. The Written passed in must outlive the object, as it is filled
// through a reference.
class LibraryPass {
public:
    LibraryPass(Workbook& book, const QString& path, Written& out) : book_(book), out_(out) {
        const QByteArray tmp = QFile::encodeName(vt::tempFolder());
        tmpdir_ = tmp;
        lxw_workbook_options options{};
        // The library keeps all rows in memory. In its constant-memory mode rows have to be
        // written in order, but writeWorksheet sets the heights and formats of all rows first and
        // goes back to the cells afterwards.
        options.constant_memory = 0;
        options.tmpdir = tmpdir_.data();
        options.use_zip64 = 0;
        const QByteArray file = QFile::encodeName(path);
        wb_ = workbook_new_opt(file.constData(), &options);
        if (!wb_) refuse(QStringLiteral("The workbook file %1 could not be created.").arg(path));
    }
    ~LibraryPass() {
        // workbook_close frees the workbook; only an unfinished pass gets here with one.
        if (wb_) {
            // The result of closing is ignored here, since the pass has already failed and a
            // destructor should not raise a second error.
            lxw_workbook* wb = wb_;
            wb_ = nullptr;
            workbook_close(wb);
        }
    }

    // Names are settled before any sheet is added, because the chart source and the sheets
    // themselves use them. The file is only written by workbook_close at the end, so every format,
    // cell and comment has to be handed over before that.
    void run() {
        const auto& sheets = book_.sheetList();
        chooseNames();
        QString chartSource;  // a cell a chart sheet's chart can point at
        for (int i = 0; i < sheets.size(); ++i)
            if (!sheets[i]->isChart()) {
                // The first sheet that is not a chart is taken, under the name the library will
                // write. If the workbook has chart sheets only, the text stays empty and the loop
                // below writes plain worksheets marked as charts in the state.
                chartSource = quoteSheetName(names_[i]) + QStringLiteral("!$A$1");
                break;
            }
        // These lists are sized beforehand so that index i means the same sheet in each, even
        // where the loop leaves early for a chart sheet and its entry keeps the defaults.
        out_.sheets.resize(sheets.size());
        out_.realNames.resize(sheets.size());
        out_.state.sheets.resize(sheets.size());
        for (int i = 0; i < sheets.size(); ++i) {
            const SheetRef& s = sheets[i];
            out_.visibility.push_back(s->Visible());
            const QString& name = names_[i];
            if (name != s->nameDirect()) out_.realNames[i] = s->nameDirect();
            const QByteArray utf8 = name.toUtf8();
            if (s->isChart() && !chartSource.isEmpty()) {
                lxw_chartsheet* cs = workbook_add_chartsheet(wb_, utf8.constData());
                if (!cs) refuse(QStringLiteral("The chart sheet %1 could not be written.").arg(s->nameDirect()));
                lxw_chart* chart = workbook_add_chart(wb_, LXW_CHART_COLUMN);
                const QByteArray source = (QStringLiteral("=") + chartSource).toUtf8();
                chart_add_series(chart, nullptr, source.constData());
                check(chartsheet_set_chart(cs, chart), s->nameDirect());
                // Hidden and very hidden sheets are both written as hidden here; complete() later
                // raises the second kind to veryHidden. Only a visible sheet is made the active
                // one.
                if (s->Visible() != xlSheetVisible) chartsheet_hide(cs);
                else if (book_.ActiveSheet() == s) chartsheet_activate(cs);
                continue;
            }
            lxw_worksheet* ws = workbook_add_worksheet(wb_, utf8.constData());
            if (!ws) refuse(QStringLiteral("The sheet %1 could not be written.").arg(s->nameDirect()));
            if (s->Visible() != xlSheetVisible) worksheet_hide(ws);
            else if (book_.ActiveSheet() == s) worksheet_activate(ws);
            if (s->isChart()) {
                out_.state.sheets[i].chart = true;  // no worksheet for a chart to point at
                continue;
            }
            // The cast relies on chart sheets having left the loop above, so that only worksheets
            // get here.
            writeWorksheet(static_cast<Worksheet&>(*s), ws, out_.sheets[i], out_.state.sheets[i]);
        }
        out_.protectStructure = book_.ProtectStructure();
        out_.protectWindows = book_.ProtectWindows();
        out_.bookHash = book_.structurePasswordHash();
        lxw_workbook* wb = wb_;
        // The member is cleared before closing because workbook_close frees the workbook even when
        // it reports an error. Otherwise the destructor would close it a second time when check()
        // refuses.
        wb_ = nullptr;
        check(workbook_close(wb), QStringLiteral("the package"));
    }

private:
    // The names the library writes: each sheet's own, or a stand-in the completing pass replaces
    // (the library refuses some names the host allows).
    void chooseNames() {
        const auto& sheets = book_.sheetList();
        QSet<QString> taken;
        for (const SheetRef& s : sheets) taken.insert(s->nameDirect().toLower());
        for (int i = 0; i < sheets.size(); ++i) {
            const QString own = sheets[i]->nameDirect();
            if (workbook_validate_sheet_name(wb_, own.toUtf8().constData()) == LXW_NO_ERROR) {
                names_ << own;
                continue;
            }
            QString stand;
            for (int n = i + 1; stand.isEmpty() || taken.contains(stand.toLower()); ++n) stand = QStringLiteral("Sheet~%1").arg(n);
            taken.insert(stand.toLower());
            names_ << stand;
        }
    }

    // The file format of a cell. A date (a number in the file) whose own format shows no date is
    // written with the locale's date format, so that other programs read it as a date; the private
    // part keeps the cell's own format for this layer.
    lxw_format* format(const Style& style, bool prefix, const Variant* dateValue = nullptr) {
        const CellFormat exact{style, prefix};
        CellFormat written = exact;
        if (dateValue && !isDateFormat(style.numberFormat)) written.style.numberFormat = dateFormatOf(dateValue->toDate());
        // No library format is needed for the default; a cell written with a null format refers to
        // index 0, which is the first entry of Written::formats.
        if (written == CellFormat{}) return nullptr;
        // Both formats belong to the key. A date in General and a date whose own format is the
        // locale's short date may be written alike, yet they need separate indexes, because the
        // state keeps one exact format for each index.
        const std::pair<CellFormat, CellFormat> key{written, exact};
        if (auto it = formats_.find(key); it != formats_.end()) return it.value();
        lxw_format* f = workbook_add_format(wb_);
        // The stylesheet is written afresh from the layer's styles by the completing pass; the
        // library's format only needs to stay apart from every other, which a name of its own does.
        const QByteArray marker = QStringLiteral("vt-format-%1").arg(out_.formats.size()).toUtf8();
        format_set_font_name(f, marker.constData());
        // Asking for the index is what makes the library assign it, and it gives equal formats the
        // same number. With the unique font name each new format gets the next number, which must
        // equal the position it is about to take in out_.formats.
        const int32_t index = lxw_format_get_xf_index(f);
        if (index != static_cast<int32_t>(out_.formats.size()))
            refuse(QStringLiteral("The workbook could not be written: cell formats out of step."));
        out_.formats.push_back(written);
        out_.state.formats[index] = exact;
        formats_.insert(key, f);
        return f;
    }

    // As the date shows in General: the locale's short date, with its long time when the date has
    // a time of day; a time alone (no day) in the long time.
    static QString dateFormatOf(DateValue d) {
        const RtLocale& loc = currentLocale();
        // The order of the tests matters: serial 0 is whole and gets the short date, although its
        // day part is zero too. 45000 also gets the short date, 0.75 only the long time, and
        // 45000.5 both.
        if (d.serial == std::floor(d.serial)) return loc.shortDatePattern;
        if (std::trunc(d.serial) == 0) return loc.longTimePattern;
        return loc.shortDatePattern + QLatin1Char(' ') + loc.longTimePattern;
    }

    void writeWorksheet(Worksheet& ws, lxw_worksheet* out, SheetPatch& patch, SheetState& state) {
        worksheet_set_default_row(out, kStandardRowHeight, LXW_FALSE);
        // Columns: widths and formats of whole columns.
        std::map<int, std::pair<double, uint32_t>> columns;
        // The width also goes into the state under the sheet's own 1-based column number, while
        // the library calls below count from 0.
        for (const auto& [c, w] : ws.columnWidthMap()) columns[c].first = w, state.widths[c] = w;
        for (const auto& [c, s] : ws.columnStyleMap()) {
            auto& entry = columns[c];
            // A column that has only a style still needs a width for the library call, so it gets
            // the standard one. In the reverse case, a column with only a width keeps style index
            // 0 from the new map entry.
            if (!ws.columnWidthMap().count(c)) entry.first = kStandardColumnWidth;
            entry.second = s;
        }
        for (const auto& [c, entry] : columns) {
            const double width = ws.columnWidthMap().count(c) ? entry.first : kStandardColumnWidth;
            check(worksheet_set_column(out, c - 1, c - 1, width, format(ws.styles().at(entry.second), false)),
                  ws.nameDirect());
        }
        // Rows: heights and formats of whole rows.
        std::set<int> rows;
        // Rows with a height and rows with a style are merged into one set, so each row is set
        // once, with both its height and its format. Separate calls would let the later one
        // overwrite the earlier.
        for (const auto& [r, h] : ws.rowHeightMap()) rows.insert(r);
        for (const auto& [r, s] : ws.rowStyleMap()) rows.insert(r);
        for (int r : rows) {
            auto s = ws.rowStyleMap().find(r);
            lxw_format* f = s == ws.rowStyleMap().end() ? nullptr : format(ws.styles().at(s->second), false);
            check(worksheet_set_row(out, r - 1, ws.rowHeight(r), f), ws.nameDirect());
        }
        // Cells.
        ws.cells().forEach(Rect{1, 1, kMaxRows, kMaxColumns}, [&](int r, int c, const Cell& cell) {
            writeCell(ws, out, r, c, cell, patch, state);
        });
        // Comments, in the order of their shapes.
        for (const ShapeRef& shape : ws.shapeList())
            for (const auto& [pos, comment] : ws.comments()) {
                // The outer loop goes over the shapes and picks the comment belonging to each, so
                // state.comments ends up in shape order and not in cell order. A shape without a
                // comment matches nothing and adds no entry.
                if (comment->Shape() != shape) continue;
                const QByteArray text = escapeCellText(comment->Text()).toUtf8();
                lxw_comment_options options{};
                options.visible = comment->Visible() ? LXW_COMMENT_DISPLAY_VISIBLE : LXW_COMMENT_DISPLAY_HIDDEN;
                // Points become pixels at 96 to the inch, so 108 points give 144. The clamp keeps
                // the result within 16 bits and at least 1; the unrounded size goes into the state
                // below.
                options.width = static_cast<uint16_t>(std::clamp(std::lround(shape->Width() * 4.0 / 3.0), 1L, 65535L));
                options.height = static_cast<uint16_t>(std::clamp(std::lround(shape->Height() * 4.0 / 3.0), 1L, 65535L));
                check(worksheet_write_comment_opt(out, pos.first - 1, pos.second - 1, text.constData(), &options),
                      QStringLiteral("the comment in %1!%2").arg(ws.nameDirect(), cellText(pos.first, pos.second, false, false)));
                state.comments.push_back({pos.first, pos.second, shape->Width(), shape->Height(), comment->Visible()});
            }
        // Protection: the element is written here, its settings and hash by the completing pass.
        if (ws.ProtectContents() || ws.ProtectDrawingObjects() || ws.ProtectScenarios()) {
            // This call only makes the library put a protection element in the right place.
            // completeSheet replaces it and refuses the save if it does not find one, so the call
            // and patch.protect belong together.
            worksheet_protect(out, nullptr, nullptr);
            patch.protect = true;
            patch.contents = ws.ProtectContents();
            patch.drawing = ws.ProtectDrawingObjects();
            patch.scenarios = ws.ProtectScenarios();
            patch.hash = ws.protectionHash();
        }
    }

    void writeCell(Worksheet& ws, lxw_worksheet* out, int r, int c, const Cell& cell, SheetPatch& patch,
                   SheetState& state) {
        const lxw_row_t row = r - 1;
        const lxw_col_t col = c - 1;
        const QString ref = cellText(r, c, false, false);
        const QString where = QStringLiteral("%1!%2").arg(ws.nameDirect(), ref);
        const Variant& v = cell.value;
        // The value is passed only for dates, so the locale's date format can stand in for the
        // cell's own format there and nowhere else.
        lxw_format* f = format(ws.styles().at(cell.style), cell.prefix, v.isDate() ? &v : nullptr);
        if (cell.formula) {
            const QByteArray text = ws.formulaTextAt(r, c).toUtf8();
            if (v.isString()) {
                const QByteArray result = v.toString().toUtf8();
                check(worksheet_write_formula_str(out, row, col, text.constData(), f, result.constData()), where);
                return;
            }
            // Stays 0 for a Boolean, an error or an empty result. The library writes that 0 as the
            // stored result, and for Booleans and errors the patch below replaces it along with
            // the cell's type; for an empty result it stays.
            double number = 0;
            if (v.isNumber()) number = v.toDouble();
            else if (v.isDate()) number = v.toDate().serial;
            check(worksheet_write_formula_num(out, row, col, text.constData(), f, number), where);
            if (v.isBool()) patch.cells.insert(ref, {QStringLiteral("b"), v.toBool() ? QStringLiteral("1") : QStringLiteral("0")});
            else if (v.isError()) patch.cells.insert(ref, {QStringLiteral("e"), errorText(v.toErrorValue().code)});
            else if (auto exact = exactNumberText(number)) patch.cells.insert(ref, {QStringLiteral("n"), *exact});
            return;
        }
        if (v.isEmpty()) {
            // An empty cell matters in the file only for its format, so one with the default
            // format is left out.
            if (f) check(worksheet_write_blank(out, row, col, f), where);
            return;
        }
        if (v.isBool()) {
            // Unlike the Boolean result of a formula, this needs no patch, as the library has a
            // call for Boolean constants.
            check(worksheet_write_boolean(out, row, col, v.toBool() ? 1 : 0, f), where);
            return;
        }
        if (v.isError()) {
            // Written as a text the completing pass turns into the error value.
            const QString text = errorText(v.toErrorValue().code);
            check(worksheet_write_string(out, row, col, text.toUtf8().constData(), f), where);
            patch.cells.insert(ref, {QStringLiteral("e"), text});
            return;
        }
        if (v.isNumber() || v.isDate()) {
            const double number = v.isDate() ? v.toDate().serial : v.toDouble();
            check(worksheet_write_number(out, row, col, number, f), where);
            // The file stores a date as a plain number, so its place is noted in the state to tell
            // it from a number that merely has a date format.
            if (v.isDate()) state.dates.emplace_back(r, c);
            if (auto exact = exactNumberText(number)) patch.cells.insert(ref, {QStringLiteral("n"), *exact});
            return;
        }
        const QString text = v.toString();
        // The limit is checked on the text before escaping, in UTF-16 units as QString counts
        // them, so that the message can name the cell and the reason.
        if (text.size() > 32767)
            refuse(QStringLiteral("The workbook could not be written: the cell %1 holds more than 32767 characters.").arg(where));
        check(worksheet_write_string(out, row, col, escapeCellText(text).toUtf8().constData(), f), where);
    }

    Workbook& book_;
    Written& out_;
    lxw_workbook* wb_ = nullptr;
    QByteArray tmpdir_;
    // The pointers belong to the library's workbook and are valid only until it is closed, so they
    // may not be used after run().
    QHash<std::pair<CellFormat, CellFormat>, lxw_format*> formats_;  // by the written and the exact format
    QStringList names_;
};

// ---------------------------------------------------------------- the completing pass

// Copies the element the reader stands on, with everything in it, to the writer.
void copyElement(QXmlStreamReader& r, QXmlStreamWriter& w) {
    // Expects the reader on a start element and leaves it on the matching end element. Nested
    // elements are copied by recursion, so the first end element met at this level is always the
    // element's own.
    w.writeStartElement(r.qualifiedName().toString());
    w.writeAttributes(r.attributes());
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) copyElement(r, w);
        else if (r.isEndElement()) break;
        else if (r.isCharacters()) w.writeCharacters(r.text().toString());
    }
    w.writeEndElement();
}

// A sheet's part completed: the cells' types and values put right, the protection's settings and
// hash. Streamed, so that large sheets are completed in one pass; namespace declarations and
// prefixes are copied as they stand.
QByteArray completeSheet(const QByteArray& xml, const QString& part, const SheetPatch& patch) {
    QXmlStreamReader r(xml);
    // With namespace processing off, the xmlns declarations arrive as ordinary attributes and are
    // copied with the others. With it on they would be missing from attributes() and the prefixes
    // would lose their meaning.
    r.setNamespaceProcessing(false);
    QByteArray out;
    out.reserve(xml.size() + xml.size() / 8);
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    int found = 0;
    bool protectionDone = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QStringView name = r.qualifiedName();
            if (name == u"c" && !patch.cells.isEmpty()) {
                // Cells are matched by the reference in their r attribute, the same form of text
                // writeCell used as the key.
                const auto it = patch.cells.find(r.attributes().value(QStringLiteral("r")).toString());
                if (it != patch.cells.end()) {
                    ++found;
                    w.writeStartElement(QStringLiteral("c"));
                    for (const QXmlStreamAttribute& a : r.attributes())
                        if (a.qualifiedName() != u"t") w.writeAttribute(a);
                    // The old type was dropped just above, since it no longer fits: an error was
                    // written as a string, whose value is an index into the shared strings. A
                    // number gets no type at all, because that is the default for a cell.
                    if (it->type != QLatin1String("n")) w.writeAttribute(QStringLiteral("t"), it->type);
                    bool valueWritten = false;
                    while (!r.atEnd()) {
                        r.readNext();
                        if (r.isEndElement()) break;
                        if (!r.isStartElement()) continue;
                        if (r.qualifiedName() == u"v") {
                            // Only the value is replaced; other children, above all the formula,
                            // are copied as they are. A formula giving True was written with the
                            // value 0 and no type, and leaves here with type b and the value 1.
                            r.skipCurrentElement();
                            w.writeTextElement(QStringLiteral("v"), it->value);
                            valueWritten = true;
                        } else {
                            copyElement(r, w);
                        }
                    }
                    if (!valueWritten) w.writeTextElement(QStringLiteral("v"), it->value);
                    w.writeEndElement();
                    // The inner loop has already consumed the cell's end element and it has been
                    // written, so the general branches below must not see this cell again.
                    continue;
                }
            }
            if (name == u"sheetProtection" && patch.protect) {
                // Skipping also consumes the end element. That suits writeEmptyElement, which
                // needs no writeEndElement to go with it.
                r.skipCurrentElement();
                w.writeEmptyElement(QStringLiteral("sheetProtection"));
                // The hash is written as four upper-case hex digits, so 203 becomes 00CB. Zero
                // stands for no password and leaves the attribute out.
                if (patch.hash)
                    w.writeAttribute(QStringLiteral("password"), QStringLiteral("%1").arg(patch.hash, 4, 16, QLatin1Char('0')).toUpper());
                w.writeAttribute(QStringLiteral("sheet"), patch.contents ? QStringLiteral("1") : QStringLiteral("0"));
                w.writeAttribute(QStringLiteral("objects"), patch.drawing ? QStringLiteral("1") : QStringLiteral("0"));
                w.writeAttribute(QStringLiteral("scenarios"), patch.scenarios ? QStringLiteral("1") : QStringLiteral("0"));
                protectionDone = true;
                continue;
            }
            w.writeStartElement(name.toString());
            w.writeAttributes(r.attributes());
        } else if (r.isEndElement()) {
            w.writeEndElement();
        } else if (r.isCharacters()) {
            w.writeCharacters(r.text().toString());
        }
    }
    // The loop also ends on a parse error, so this test must come before the counts are trusted
    // and the output is returned.
    if (r.hasError()) refuse(QStringLiteral("The workbook could not be written: %1 is damaged (%2).").arg(part, r.errorString()));
    // Saving stops here rather than leave a cell with a placeholder, such as an error value that
    // would stay a text.
    if (found != patch.cells.size()) refuse(QStringLiteral("The workbook could not be written: cells missing in %1.").arg(part));
    if (patch.protect && !protectionDone) refuse(QStringLiteral("The workbook could not be written: no protection in %1.").arg(part));
    w.writeEndDocument();
    return out;
}

void complete(const QString& path, const Written& w, Workbook& book) {
    PackageEditor package(path);
    // A copy, because the digests are added to it below. They are taken from the final bytes of
    // the sheets and the stylesheet, so the state can only be written once those parts are
    // finished.
    WorkbookState state = w.state;
    const QString workbookPart = QStringLiteral("xl/workbook.xml");
    QDomDocument doc = parseXml(package.read(workbookPart), workbookPart, false);
    QDomElement root = doc.documentElement();
    const QList<QDomElement> sheets = children(child(root, QStringLiteral("sheets")), QStringLiteral("sheet"));
    // From here on sheets are matched by position alone, which holds because the library lists
    // them in the order they were added.
    if (sheets.size() != static_cast<qsizetype>(w.sheets.size()))
        refuse(QStringLiteral("The workbook could not be written: sheets out of step."));
    QHash<QString, QString> targets;
    for (const Relationship& r : parseRelationships(package.read(relsPartOf(workbookPart)), workbookPart))
        targets.insert(r.id, r.target);
    for (int i = 0; i < sheets.size(); ++i) {
        QDomElement s = sheets[i];
        if (!w.realNames[i].isEmpty()) s.setAttribute(QStringLiteral("name"), w.realNames[i]);
        if (w.visibility[i] == xlSheetVeryHidden) s.setAttribute(QStringLiteral("state"), QStringLiteral("veryHidden"));
        // The workbook part names a sheet's part only indirectly, by a relationship id, which is
        // looked up in the targets gathered above.
        const QString part = targets.value(relId(s));
        if (part.isEmpty()) refuse(QStringLiteral("The workbook could not be written: a sheet part is missing."));
        QByteArray bytes = package.read(part);
        if (w.sheets[i].needed()) {
            bytes = completeSheet(bytes, part, w.sheets[i]);
            package.put(part, bytes);
        }
        // Taken from the bytes that end up in the package, whether they were completed or left
        // alone.
        state.sheets[i].digest = partDigest(bytes);
    }
    if (w.protectStructure || w.protectWindows) {
        QDomElement p = doc.createElement(QStringLiteral("workbookProtection"));
        if (w.bookHash) p.setAttribute(QStringLiteral("workbookPassword"), QStringLiteral("%1").arg(w.bookHash, 4, 16, QLatin1Char('0')).toUpper());
        p.setAttribute(QStringLiteral("lockStructure"), w.protectStructure ? QStringLiteral("1") : QStringLiteral("0"));
        p.setAttribute(QStringLiteral("lockWindows"), w.protectWindows ? QStringLiteral("1") : QStringLiteral("0"));
        const QDomElement views = child(root, QStringLiteral("bookViews"));
        // The file format fixes the order of the workbook's children: the protection comes before
        // the views, and the views before the sheets. Without views it therefore goes directly
        // before the sheets.
        if (views.isNull()) root.insertBefore(p, child(root, QStringLiteral("sheets")));
        else root.insertBefore(p, views);
    }
    package.put(workbookPart, toBytes(doc));
    // Replaces the library's stylesheet with its marker fonts. The cells keep their format
    // numbers, which is why w.formats has to be in the library's order.
    const QByteArray styles = writeStylesheet(w.formats);
    package.put(QStringLiteral("xl/styles.xml"), styles);
    state.stylesDigest = partDigest(styles);

    // The private part, related from the package and given its content type.
    package.put(QString::fromLatin1(kStatePart), writeState(state));
    const QString rootRels = relsPartOf(QString());
    QDomDocument rels = parseXml(package.read(rootRels), rootRels, false);
    QDomElement rel = rels.createElement(QStringLiteral("Relationship"));
    rel.setAttribute(QStringLiteral("Id"), QStringLiteral("rIdVantrelState"));
    rel.setAttribute(QStringLiteral("Type"), QString::fromLatin1(kStateRelType));
    rel.setAttribute(QStringLiteral("Target"), QString::fromLatin1(kStatePart));
    rels.documentElement().appendChild(rel);
    // Receives the relationships document while it is still open for changes, so the call has to
    // come before the document is put into the package. The result decides below whether content
    // types are added for the pivot parts.
    const bool pivots = addPivotPart(book, package, rels);  // pivot tables and charts (pivot_file.h)
    package.put(rootRels, toBytes(rels));
    const QString typesPart = QStringLiteral("[Content_Types].xml");
    QDomDocument types = parseXml(package.read(typesPart), typesPart, false);
    QDomElement over = types.createElement(QStringLiteral("Override"));
    // Part names in the content types start at the package root with a slash, which the
    // relationship's target above does without.
    over.setAttribute(QStringLiteral("PartName"), QLatin1Char('/') + QString::fromLatin1(kStatePart));
    over.setAttribute(QStringLiteral("ContentType"), QString::fromLatin1(kStateContentType));
    types.documentElement().appendChild(over);
    if (pivots) typePivotPart(types);
    package.put(typesPart, toBytes(types));
    package.commit();
}

}  // namespace

// Both passes work on the temporary file, and the target is replaced only by the final commit. If
// either pass refuses, the commit is never reached.
void writeWorkbookFile(Workbook& workbook, const QString& path) {
    const QFileInfo target(path);
    if (target.exists() && (!target.isFile() || !target.isWritable()))
        refuse(QStringLiteral("'%1' is read-only or not a file and cannot be replaced.").arg(target.fileName()));
    // Held in an optional so that it can be built inside the try block, where a failure is turned
    // into a message naming file and folder, and still live until the commit.
    std::optional<ReplacingFile> out;
    try {
        out.emplace(target.absoluteFilePath());
    } catch (const VtError&) {
        refuse(QStringLiteral("'%1' cannot be written in %2.")
                   .arg(target.fileName(), QDir::toNativeSeparators(target.absolutePath())));
    }
    const QString tempPath = out->tempPath();
    Written written;
    {
        // The library's pass ends with this block. Its file must be closed and complete before
        // complete() opens the same path as a package.
        LibraryPass pass(workbook, tempPath, written);
        pass.run();
    }
    complete(tempPath, written, workbook);
    try {
        out->commit();
    } catch (const VtError&) {
        refuse(QStringLiteral("'%1' could not be replaced.").arg(target.fileName()));
    }
}

void OoxmlFileFormat::write(Workbook& workbook, const QString& path) { writeWorkbookFile(workbook, path); }
void OoxmlFileFormat::read(Workbook& workbook, const QString& path) { readWorkbookFile(workbook, path); }

}  // namespace vt::sheet
