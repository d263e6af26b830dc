/*
 * Builds workbooks from lines of text, turns sheets back into text, and stands in for dialogs,
 * add-ins and the file layer during a test. buildWorkbook() fills a workbook in one pass, then
 * applies protection, the active sheet and the saved flag before handing it to the application.
 * dumpSheet() writes the text that dumpWorkbook() gathers and DumpFileFormat saves. The prompt
 * methods log each question first and then take the next answer from a queue, so answers must be
 * queued in the order the questions come.
 */
#include "sheet/testing/sheet_kit.h"

#include "sheet/application.h"
#include "sheet/clipboard.h"
#include "sheet/commandbars.h"
#include "sheet/display.h"
#include "sheet/pivot.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSaveFile>

namespace vt::sheet {

// ---------------------------------------------------------------- ScriptedPrompts

int ScriptedPrompts::messageBox(const QString& prompt, int buttons, const QString& title) {
    asked_.push_back({QStringLiteral("message"), prompt, title, buttons});
    // refuse() has to leave by raising: front() on an empty deque is undefined. The question is
    // already in asked() by then, so refused questions are logged too.
    if (buttons_.empty()) {
        unscripted_ << prompt;
        refuse(QStringLiteral("Unscripted question: %1").arg(prompt));
    }
    const int b = buttons_.front();
    buttons_.pop_front();
    return b;
}

QString ScriptedPrompts::saveAsFileName(const QString& initialName, const QString& title) {
    asked_.push_back({QStringLiteral("save as"), initialName, title, 0});
    // Save and open dialogs draw on the same queue, so file names must be scripted in the order in
    // which both kinds of dialog appear.
    if (files_.empty()) {
        unscripted_ << title;
        refuse(QStringLiteral("Unscripted file dialog: %1").arg(title));
    }
    const QString f = files_.front();
    files_.pop_front();
    return f;
}

std::optional<QString> ScriptedPrompts::inputBox(const QString& prompt, const QString& title, const QString& defaultText) {
    asked_.push_back({QStringLiteral("input"), prompt, title, 0});
    if (inputs_.empty()) {
        unscripted_ << prompt;
        refuse(QStringLiteral("Unscripted input box: %1").arg(prompt));
    }
    const QString text = inputs_.front();
    inputs_.pop_front();
    // An empty answer becomes nullopt, the cancelled box, so a script cannot stand for an empty
    // text that was confirmed.
    if (text.isEmpty()) return std::nullopt;
    return text;
}

QString ScriptedPrompts::openFileName(const QString& title, FileKind) {
    asked_.push_back({QStringLiteral("open"), QString(), title, 0});
    if (files_.empty()) {
        unscripted_ << title;
        refuse(QStringLiteral("Unscripted file dialog: %1").arg(title));
    }
    const QString f = files_.front();
    files_.pop_front();
    return f;
}

// ---------------------------------------------------------------- fixtures

namespace {

// Splits at blanks outside double quotes. The quotes stay in the token and repeated blanks give no
// empty tokens: bold  comment="a b" gives bold and comment="a b". unquote() strips the quotes once
// the value has been cut off its key.
QStringList tokens(const QString& text) {
    QStringList out;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            cur += c;
        } else if (c == QLatin1Char(' ') && !quoted) {
            if (!cur.isEmpty()) out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.isEmpty()) out << cur;
    return out;
}

QString unquote(QString s) {
    // The size check keeps a lone quote mark from counting as both the opening and the closing
    // one.
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"'))) s = s.mid(1, s.size() - 2);
    return s.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

// "Name rest" or "'Name with blanks' rest".
std::pair<QString, QString> splitName(const QString& text) {
    // The search starts at 1 to pass the opening mark. For 'Data Entry' hidden it finds 11, so the
    // name is the 10 characters from 1 and the rest is hidden.
    if (text.startsWith(QLatin1Char('\''))) {
        const qsizetype end = text.indexOf(QLatin1Char('\''), 1);
        return {text.mid(1, end - 1), text.mid(end + 1).trimmed()};
    }
    const qsizetype sp = text.indexOf(QLatin1Char(' '));
    if (sp < 0) return {text, QString()};
    return {text.left(sp), text.mid(sp + 1).trimmed()};
}

}  // namespace

// Cell, width and height lines go to the worksheet started last, so a sheet line must come before
// them. A chart line does not change that worksheet: cells after it still land on the sheet before
// the chart.
WorkbookRef buildWorkbook(Application& app, const QString& text) {
    auto wb = std::make_shared<Workbook>(&app, QStringLiteral("Book%1").arg(app.nextBookNumber()));
    WorksheetRef ws;
    SheetRef active;
    struct Protection {
        WorksheetRef sheet;
        QString password;
    };
    // Protection is collected here and applied after the last line, so that the cell lines below a
    // protected sheet's header are not written to a sheet already protected.
    std::vector<Protection> protections;
    std::optional<QString> bookPassword;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype sp = line.indexOf(QLatin1Char(' '));
        const QString head = sp < 0 ? line : line.left(sp);
        const QString rest = sp < 0 ? QString() : line.mid(sp + 1).trimmed();
        if (head == QLatin1String("sheet") || head == QLatin1String("chart")) {
            auto [name, opts] = splitName(rest);
            if (head == QLatin1String("chart")) {
                auto ch = std::make_shared<ChartSheet>(wb, name);
                wb->insertSheet(ch, static_cast<int>(wb->sheetList().size()));
                continue;
            }
            ws = std::make_shared<Worksheet>(wb, name);
            wb->insertSheet(ws, static_cast<int>(wb->sheetList().size()));
            for (const QString& o : tokens(opts)) {
                if (o == QLatin1String("hidden")) ws->setVisibleDirect(xlSheetHidden);
                else if (o == QLatin1String("veryhidden")) ws->setVisibleDirect(xlSheetVeryHidden);
                else if (o.startsWith(QLatin1String("protect"))) protections.push_back({ws, o.section(QLatin1Char(':'), 1)});
            }
            continue;
        }
        if (head == QLatin1String("name")) {
            wb->setFile(rest);
            continue;
        }
        if (head == QLatin1String("active")) {
            // Looked up at once among the sheets inserted so far, so this line must come after the
            // line of the sheet it names.
            active = wb->findSheet(splitName(rest).first);
            continue;
        }
        if (head == QLatin1String("workbook")) {
            // All that follows the first colon is the password: protect:a:b gives a:b. Plain
            // protect gives an empty one, which still sets the optional and so still leads to
            // Protect() below.
            bookPassword = rest.section(QLatin1Char(':'), 1);
            continue;
        }
        if (!ws) refuse(QStringLiteral("Fixture line before any sheet: %1").arg(line));
        if (head == QLatin1String("width")) {
            const QStringList p = tokens(rest);
            auto col = ws->Range(p[0] + QStringLiteral(":") + p[0]);
            ws->setColumnWidthDirect(col->Column(), p[1].toDouble());
            continue;
        }
        if (head == QLatin1String("height")) {
            const QStringList p = tokens(rest);
            ws->setRowHeightDirect(p[0].toInt(), p[1].toDouble());
            continue;
        }
        // A cell.
        auto area = parseArea(head);
        if (!area) refuse(QStringLiteral("Fixture line not understood: %1").arg(line));
        // Only the top left cell counts: a line headed B2:C3 fills B2 alone.
        const int row = area->rect.r1, col = area->rect.c1;
        QString content = rest, options;
        // The first bar between blanks ends the content. In 12 | bold it is found at 2, so the
        // content is 12 and the options start at 5.
        const qsizetype bar = rest.indexOf(QLatin1String(" | "));
        if (bar >= 0) {
            content = rest.left(bar);
            options = rest.mid(bar + 3);
        } else if (rest.startsWith(QLatin1String("| "))) {
            // A line such as B2 | fill=6 has no content. Trimming took the blank before the bar,
            // so the search above misses it; the cell gets formats only.
            content.clear();
            options = rest.mid(2);
        }
        // Held until the content is stored, since it is passed along with the formula. Without a
        // formula it has no effect.
        std::optional<Variant> cached;
        AreaList at{Rect::cell(row, col)};
        for (const QString& o : tokens(options)) {
            const QString key = o.section(QLatin1Char('='), 0, 0);
            // Cut at the first equals sign only, so a value may contain others.
            const QString value = unquote(o.section(QLatin1Char('='), 1));
            if (key == QLatin1String("cached")) cached = parseTypedEntry(value).value;
            else if (key == QLatin1String("fmt")) ws->changeStyle(at, [&](Style& s) { s.numberFormat = value; });
            else if (key == QLatin1String("fill"))
                ws->changeStyle(at, [&](Style& s) {
                    s.interiorColorIndex = value.toInt();
                    // A real colour on a cell without a pattern gets a solid one. A pattern set
                    // earlier on the line is kept, and one set later replaces the solid one.
                    if (s.pattern == xlNone && value.toInt() != 0 && value.toInt() != xlNone) s.pattern = xlSolid;
                });
            else if (key == QLatin1String("pattern")) ws->changeStyle(at, [&](Style& s) { s.pattern = value.toInt(); });
            else if (key == QLatin1String("font")) ws->changeStyle(at, [&](Style& s) { s.fontColorIndex = value.toInt(); });
            else if (key == QLatin1String("bold")) ws->changeStyle(at, [&](Style& s) { s.bold = true; });
            else if (key == QLatin1String("italic")) ws->changeStyle(at, [&](Style& s) { s.italic = true; });
            else if (key == QLatin1String("unlocked")) ws->changeStyle(at, [&](Style& s) { s.locked = false; });
            else if (key == QLatin1String("align"))
                ws->changeStyle(at, [&](Style& s) {
                    s.horizontalAlignment = value == QLatin1String("right")  ? xlRight
                                            : value == QLatin1String("left") ? xlLeft
                                            : value == QLatin1String("center") ? xlCenter
                                                                              : xlGeneral;
                });
            else if (key == QLatin1String("comment")) ws->addComment(row, col, value);
            else if (key == QLatin1String("note-visible")) {
                // Options run from left to right, so comment= has to stand before note-visible;
                // without a comment nothing happens.
                if (auto c = ws->commentAt(row, col)) c->setVisible(true);
            } else refuse(QStringLiteral("Fixture option not understood: %1").arg(o));
        }
        if (!content.isEmpty()) {
            // With cached= the formula goes in without its equals sign and with the given result.
            // Other content, formulas without cached= included, is handed over whole as the entry
            // text.
            if (cached && content.startsWith(QLatin1Char('='))) ws->putFormula(row, col, content.mid(1), &*cached);
            else ws->putValue(row, col, content);
        }
    }
    if (wb->sheetList().isEmpty()) refuse(QStringLiteral("A fixture needs at least one sheet."));
    for (const Protection& p : protections) p.sheet->Protect(p.password);
    if (bookPassword) wb->Protect(*bookPassword);
    if (!active) active = wb->sheetList().front();
    wb->setActiveSheetDirect(active);
    wb->setSaved(true);
    // Reached only when the whole text was understood, so a refused line ends the build before the
    // application is told of the workbook.
    app.workbookAdded(wb);
    app.activateWorkbookSilently(wb);
    app.recalculate(true);
    return wb;
}

QString dumpSheet(Worksheet& ws) {
    QStringList out;
    out << QStringLiteral("sheet %1 visible=%2%3%4")
               .arg(ws.Name())
               .arg(ws.Visible())
               .arg(ws.ProtectContents() ? QStringLiteral(" protect-contents") : QString())
               .arg(ws.ProtectDrawingObjects() ? QStringLiteral(" protect-drawing") : QString());
    // A default style to compare with: only formats that differ from it are written, which keeps
    // golden texts short.
    const Style plain;
    ws.cells().forEach(Rect{1, 1, kMaxRows, kMaxColumns}, [&](int r, int c, const Cell& cell) {
        QStringList parts;
        parts << cellText(r, c, false, false) + QLatin1Char(':');
        if (cell.hasContent()) {
            // A formula cell shows its result in General format whatever the cell's own format is;
            // the formatted text follows in text=. Other cells show their entry text here.
            parts << QStringLiteral("value=%1 (%2)").arg(ws.formulaTextAt(r, c).startsWith(QLatin1Char('='))
                                                             ? displayTextUnlimited(cell.value, QStringLiteral("General"))
                                                             : ws.formulaTextAt(r, c),
                                                         cell.value.typeName());
            parts << QStringLiteral("text=\"%1\"").arg(ws.textAt(r, c));
            if (cell.formula) parts << QStringLiteral("formula=\"%1\"").arg(ws.formulaTextAt(r, c));
            if (cell.prefix) parts << QStringLiteral("prefix");
        }
        const Style& s = ws.styles().at(cell.style);
        if (s.numberFormat != plain.numberFormat) parts << QStringLiteral("fmt=\"%1\"").arg(s.numberFormat);
        if (s.interiorColorIndex != plain.interiorColorIndex) parts << QStringLiteral("fill=%1").arg(s.interiorColorIndex);
        if (s.pattern != plain.pattern) parts << QStringLiteral("pattern=%1").arg(s.pattern);
        if (s.patternColorIndex != plain.patternColorIndex)
            parts << QStringLiteral("patterncolor=%1").arg(s.patternColorIndex);
        if (s.fontColorIndex != plain.fontColorIndex) parts << QStringLiteral("font=%1").arg(s.fontColorIndex);
        if (s.bold) parts << QStringLiteral("bold");
        if (s.italic) parts << QStringLiteral("italic");
        if (s.horizontalAlignment != plain.horizontalAlignment) parts << QStringLiteral("align=%1").arg(s.horizontalAlignment);
        if (!s.locked) parts << QStringLiteral("unlocked");
        out << parts.join(QLatin1Char(' '));
    });
    // Line breaks are written as a backslash and n, so that each comment keeps to one line of the
    // dump.
    for (const auto& [pos, c] : ws.comments())
        out << QStringLiteral("comment %1: \"%2\"%3 %4x%5")
                   .arg(cellText(pos.first, pos.second, false, false), QString(c->Text()).replace("\n", "\\n"),
                        c->Visible() ? QStringLiteral(" visible") : QString())
                   .arg(c->Shape()->Width())
                   .arg(c->Shape()->Height());
    int i = 0;
    for (const ShapeRef& s : ws.shapeList())
        out << QStringLiteral("shape %1: %2 %3x%4").arg(++i).arg(s->Name()).arg(s->Width()).arg(s->Height());
    for (int c = 1; c <= kMaxColumns; ++c)
        if (ws.columnWidth(c) != kStandardColumnWidth)
            out << QStringLiteral("width %1: %2").arg(columnLetters(c)).arg(ws.columnWidth(c));
    return out.join(QLatin1Char('\n'));
}

QString dumpWorkbook(Workbook& wb) {
    QStringList out;
    out << QStringLiteral("workbook %1%2").arg(wb.Name(), wb.ProtectStructure() ? QStringLiteral(" protect-structure") : QString());
    for (const SheetRef& s : wb.sheetList()) {
        // Whatever is not a Worksheet is written as a chart, with its name and visibility only.
        if (auto ws = std::dynamic_pointer_cast<Worksheet>(s)) out << dumpSheet(*ws);
        else out << QStringLiteral("chart %1 visible=%2").arg(s->Name()).arg(s->Visible());
    }
    return out.join(QLatin1Char('\n'));
}

// ---------------------------------------------------------------- RecordingAddIn, DumpFileFormat

bool RecordingAddIn::hasMacro(const QString& name) const {
    for (const QString& m : macros_)
        if (m.compare(name, Qt::CaseInsensitive) == 0 && !missing_.contains(m, Qt::CaseInsensitive)) return true;
    return false;
}

Variant RecordingAddIn::runMacro(const QString& name, const std::vector<Variant>& args) {
    QStringList a;
    for (const Variant& v : args) a << (v.isObject() ? QStringLiteral("<object>") : v.toString());
    // Recorded before the failure check, so a failing call shows in calls() too. Names are not
    // checked here: a macro set missing stays out only if the caller asks hasMacro() first.
    calls_ << name + QLatin1Char('(') + a.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (failing_.contains(name, Qt::CaseInsensitive)) refuse(QStringLiteral("The macro '%1' failed.").arg(name));
    return Variant();
}

void RecordingAddIn::load(Application& app) {
    ++loads;
    if (onLoad) onLoad(app);
}

void RecordingAddIn::unload(Application& app) {
    ++unloads;
    if (onUnload) onUnload(app);
}

void RecordingAddIn::setMissing(const QString& macro, bool missing) {
    // Lookups ignore case but removal does not, so a macro must be restored in the spelling it was
    // set with. Removal drops repeated entries as well.
    if (missing) missing_ << macro;
    else missing_.removeAll(macro);
}

void RecordingAddIn::setFailing(const QString& macro, bool failing) {
    if (failing) failing_ << macro;
    else failing_.removeAll(macro);
}

void DumpFileFormat::read(Workbook&, const QString& path) {
    refuse(QStringLiteral("'%1' is not a workbook that can be read.").arg(path));
}

void DumpFileFormat::write(Workbook& workbook, const QString& path) {
    QSaveFile f(path);
    // The three steps run in order and stop at the first failure. QSaveFile replaces the target
    // only in commit(), so a failed write leaves an existing file as it was and adds nothing to
    // written.
    if (!f.open(QIODevice::WriteOnly) || f.write(dumpWorkbook(workbook).toUtf8()) < 0 || !f.commit())
        refuse(QStringLiteral("'%1' could not be written.").arg(path));
    written << path;
}

// ----- another spreadsheet program

QString officeProgram() {
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString p = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!p.isEmpty()) return p;
    }
    return {};
}

QString convertWithOffice(const QString& program, const QString& file, const QString& filter, const QString& outDir) {
    QProcess p;
    p.start(program, {QStringLiteral("-env:UserInstallation=file://") + outDir + QStringLiteral("/profile"),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"),
                      outDir, file});
    // Also false when the program could not be started, which therefore gives the same empty
    // result as running out of time.
    if (!p.waitForFinished(180000)) {
        p.kill();
        return {};
    }
    // The filter's part before the colon is the extension: report.v1.ods with xlsx:Calc MS Excel
    // 2007 XML is expected as report.v1.xlsx. The exit code is not read; the file's existence
    // decides.
    const QString ext = filter.section(QLatin1Char(':'), 0, 0);
    const QString out = outDir + QLatin1Char('/') + QFileInfo(file).completeBaseName() + QLatin1Char('.') + ext;
    return QFile::exists(out) ? out : QString();
}

}  // namespace vt::sheet
