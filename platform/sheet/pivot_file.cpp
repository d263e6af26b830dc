/*
 * Stores a workbook's pivot tables, the chart objects on its worksheets and the pivot sources of
 * its charts in one XML part of the package, and rebuilds them from it. On saving, addPivotPart
 * writes the part and links it by a relationship, and typePivotPart declares its content type,
 * which is called for only when addPivotPart returned true. On loading, readPivotPart finds the
 * part through that relationship and needs the workbook's sheets to exist already, since it looks
 * them up by name. Values read are checked or clamped, and an entry that cannot be placed is
 * passed over without an error.
 */
#include "sheet/pivot_file.h"

#include "sheet/chart.h"
#include "sheet/pivot.h"
#include "sheet/pivot_layout.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"

#include <QDomDocument>
#include <QXmlStreamWriter>
#include <algorithm>

namespace vt::sheet {

using namespace xlsx;

namespace {

QString flag(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }
// Everything but "1" counts as false, a missing attribute included, unless the caller gives a
// default of its own.
bool isSet(const QString& s) { return s == QLatin1String("1"); }
// Seventeen significant digits are enough for a double to come back as exactly the same value.
QString number(double v) { return QString::number(v, 'g', 17); }

// The order is top row, left column, bottom row, right column, which readArea relies on.
QString area(const Rect& r) { return QStringLiteral("%1,%2,%3,%4").arg(r.r1).arg(r.c1).arg(r.r2).arg(r.c2); }

std::optional<Rect> readArea(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    // "3,2,10,5" gives rows 3 to 10 and columns 2 to 5. A missing attribute splits into one empty
    // part and so gives nothing.
    if (parts.size() != 4) return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toInt(&ok);
        if (!ok) return std::nullopt;
    }
    const Rect r{v[0], v[1], v[2], v[3]};
    // Both corners belong to the area and count from 1. An area that is turned round or leaves the
    // sheet is rejected whole, not cut to fit.
    if (r.r1 < 1 || r.c1 < 1 || r.r2 < r.r1 || r.c2 < r.c1 || r.r2 > kMaxRows || r.c2 > kMaxColumns) return std::nullopt;
    return r;
}

void writeTable(QXmlStreamWriter& w, const PivotTable& t) {
    const PivotLayout& l = t.layout();
    // The cache is written inside each table, so tables that share one are read back with a cache
    // each.
    const PivotCacheRef cache = t.PivotCache();
    w.writeStartElement(QStringLiteral("pivotTable"));
    w.writeAttribute(QStringLiteral("name"), t.Name());
    w.writeAttribute(QStringLiteral("row"), QString::number(t.row()));
    w.writeAttribute(QStringLiteral("column"), QString::number(t.column()));
    w.writeAttribute(QStringLiteral("rowGrand"), flag(l.rowGrand));
    w.writeAttribute(QStringLiteral("columnGrand"), flag(l.columnGrand));
    w.writeAttribute(QStringLiteral("manualUpdate"), flag(l.manualUpdate));
    w.writeAttribute(QStringLiteral("format"), QString::number(l.format));
    // The writer leaves an empty element open for attributes until the next element starts, so the
    // attributes below belong to the cache and must follow it directly.
    w.writeEmptyElement(QStringLiteral("cache"));
    w.writeAttribute(QStringLiteral("connection"), cache->Connection());
    w.writeAttribute(QStringLiteral("commandType"), QString::number(cache->CommandType()));
    w.writeAttribute(QStringLiteral("commandText"), cache->CommandText());
    const PivotDrawing& d = t.drawing();
    w.writeEmptyElement(QStringLiteral("drawing"));
    w.writeAttribute(QStringLiteral("area"), area(d.area));
    w.writeAttribute(QStringLiteral("cellsDrawn"), flag(d.cellsDrawn));
    w.writeAttribute(QStringLiteral("hasValues"), flag(d.hasValues));
    // The value area is written only when the drawing has one; readTable wants both the flag and a
    // readable area.
    if (d.hasValues) w.writeAttribute(QStringLiteral("values"), area(d.values));
    w.writeAttribute(QStringLiteral("labelColumn"), QString::number(d.labelColumn));
    // Every field is written, hidden ones too, and in order, because the layout's lists refer to
    // fields by their index.
    for (size_t i = 0; i < l.fields.size(); ++i) {
        const PivotFieldState& f = l.fields[i];
        w.writeStartElement(QStringLiteral("field"));
        w.writeAttribute(QStringLiteral("name"), f.name);
        w.writeAttribute(QStringLiteral("caption"), f.caption);
        w.writeAttribute(QStringLiteral("measure"), flag(f.measure));
        if (f.measure) {
            w.writeAttribute(QStringLiteral("measureFormat"), f.measureFormat);
            w.writeAttribute(QStringLiteral("numberFormat"), f.numberFormat);
        }
        // The row, column, page and data lists are not written themselves. Each field carries its
        // list and its place there, from which readTable builds them again.
        w.writeAttribute(QStringLiteral("orientation"), QString::number(l.orientationOf(static_cast<int>(i))));
        w.writeAttribute(QStringLiteral("position"), QString::number(l.positionOf(static_cast<int>(i))));
        if (!f.currentPage.isEmpty()) w.writeAttribute(QStringLiteral("currentPage"), f.currentPage);
        for (const PivotLevelState& level : f.levels) {
            w.writeEmptyElement(QStringLiteral("level"));
            w.writeAttribute(QStringLiteral("uniqueName"), level.uniqueName);
            w.writeAttribute(QStringLiteral("name"), level.name);
            w.writeAttribute(QStringLiteral("all"), flag(level.allLevel));
            QString subtotals;
            // One character for each flag in order, so a level with only the first subtotal on
            // gives "100000000000".
            for (bool b : level.subtotals) subtotals += flag(b);
            w.writeAttribute(QStringLiteral("subtotals"), subtotals);
        }
        // Drilled and hidden members have the same form and differ only in the element name, so
        // one loop writes both; readTable has its counterpart.
        for (const auto& [list, element] : {std::pair{&f.drilled, "drilled"}, std::pair{&f.hidden, "hidden"}})
            for (const PivotMemberName& n : *list) {
                w.writeEmptyElement(QString::fromLatin1(element));
                w.writeAttribute(QStringLiteral("uniqueName"), n.uniqueName);
                w.writeAttribute(QStringLiteral("depth"), QString::number(n.depth));
            }
        w.writeEndElement();
    }
    w.writeEndElement();
}

void writeSource(QXmlStreamWriter& w, const ChartRef& chart) {
    // The attributes go to the element the caller has just started, so this must run before
    // anything is written inside it. A chart without a pivot source gets neither attribute.
    const PivotTableRef t = chart ? chart->PivotSource() : nullptr;
    if (!t) return;
    w.writeAttribute(QStringLiteral("pivotSheet"), t->Parent()->Name());
    w.writeAttribute(QStringLiteral("pivotTable"), t->Name());
}

QByteArray writePart(Workbook& wb) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    // The document is begun before it is known whether there is anything to store; this records
    // whether an entry was written, and without one the result is an empty array.
    bool any = false;
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("pivotState"));
    w.writeDefaultNamespace(QString::fromLatin1(kPivotNs));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    for (const SheetRef& s : wb.sheetList()) {
        if (auto chart = std::dynamic_pointer_cast<ChartSheet>(s)) {
            const ChartRef c = chart->Chart();
            // A chart sheet is noted only for its pivot source, so one without a source is left
            // out. Chart objects on worksheets are written either way, as they are created anew
            // from this part.
            if (!c->PivotSource()) continue;
            any = true;
            w.writeStartElement(QStringLiteral("chartSheet"));
            w.writeAttribute(QStringLiteral("name"), s->Name());
            writeSource(w, c);
            w.writeEndElement();
            continue;
        }
        // The cast is unchecked: a sheet that is not a ChartSheet is taken to be a Worksheet, so a
        // further kind of sheet would need its own branch before this.
        auto ws = std::static_pointer_cast<Worksheet>(s);
        std::vector<ChartObjectRef> objects;
        // Objects that have been cut are not saved, and they do not count when deciding whether
        // the sheet needs an entry.
        for (const ChartObjectRef& o : ws->chartObjectList())
            if (!o->isCut()) objects.push_back(o);
        if (ws->pivotTableList().empty() && objects.empty()) continue;
        any = true;
        w.writeStartElement(QStringLiteral("sheet"));
        w.writeAttribute(QStringLiteral("name"), s->Name());
        for (const PivotTableRef& t : ws->pivotTableList()) writeTable(w, *t);
        for (const ChartObjectRef& o : objects) {
            w.writeStartElement(QStringLiteral("chartObject"));
            w.writeAttribute(QStringLiteral("name"), o->Name());
            w.writeAttribute(QStringLiteral("row"), QString::number(o->row()));
            w.writeAttribute(QStringLiteral("column"), QString::number(o->column()));
            w.writeAttribute(QStringLiteral("width"), number(o->Width()));
            w.writeAttribute(QStringLiteral("height"), number(o->Height()));
            writeSource(w, o->Chart());
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return any ? out : QByteArray();
}

PivotTableRef readTable(Workbook& wb, const WorksheetRef& ws, const QDomElement& e) {
    const QString name = e.attribute(QStringLiteral("name"));
    bool okRow = false, okColumn = false;
    const int row = e.attribute(QStringLiteral("row")).toInt(&okRow);
    const int column = e.attribute(QStringLiteral("column")).toInt(&okColumn);
    // A table without a name or with its corner off the sheet gives null before anything is
    // created, so neither table nor cache is left behind.
    if (name.isEmpty() || !okRow || !okColumn || row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns) return nullptr;
    // Without a cache element this is a null element, whose attributes read as empty texts, so the
    // table is still built.
    const QDomElement c = child(e, QStringLiteral("cache"));
    auto cache = std::make_shared<PivotCache>(wb.weak_from_this());
    cache->setConnection(c.attribute(QStringLiteral("connection")));
    bool okType = false;
    const int type = c.attribute(QStringLiteral("commandType")).toInt(&okType);
    // A type that is missing, no number or out of range leaves the cache with the type it was
    // created with.
    if (okType && type >= xlCmdCube && type <= 5) cache->setCommandType(type);
    cache->setCommandText(c.attribute(QStringLiteral("commandText")));

    auto table = std::make_shared<PivotTable>(ws, cache, name, row, column);
    PivotLayout& l = table->layout();
    // Grand totals are on when the attribute is missing, while manual update is off.
    l.rowGrand = isSet(e.attribute(QStringLiteral("rowGrand"), QStringLiteral("1")));
    l.columnGrand = isSet(e.attribute(QStringLiteral("columnGrand"), QStringLiteral("1")));
    l.manualUpdate = isSet(e.attribute(QStringLiteral("manualUpdate")));
    // A missing format reads as -1 and one that is no number as 0; other numbers are brought into
    // the range from -1 to xlPTNone.
    l.format = std::clamp(e.attribute(QStringLiteral("format"), QStringLiteral("-1")).toInt(), -1, static_cast<int>(xlPTNone));
    struct Placed {
        int orientation, position, field;
    };
    std::vector<Placed> placed;
    for (const QDomElement& fe : children(e, QStringLiteral("field"))) {
        PivotFieldState f;
        f.name = fe.attribute(QStringLiteral("name"));
        f.caption = fe.attribute(QStringLiteral("caption"));
        f.measure = isSet(fe.attribute(QStringLiteral("measure")));
        f.measureFormat = fe.attribute(QStringLiteral("measureFormat"));
        f.numberFormat = fe.attribute(QStringLiteral("numberFormat"));
        f.currentPage = fe.attribute(QStringLiteral("currentPage"));
        for (const QDomElement& le : children(fe, QStringLiteral("level"))) {
            PivotLevelState level;
            level.uniqueName = le.attribute(QStringLiteral("uniqueName"));
            level.name = le.attribute(QStringLiteral("name"));
            level.allLevel = isSet(le.attribute(QStringLiteral("all")));
            const QString s = le.attribute(QStringLiteral("subtotals"));
            // A text shorter than twelve characters leaves the remaining flags at their defaults,
            // and characters beyond the twelfth are not read.
            for (int i = 0; i < 12 && i < s.size(); ++i) level.subtotals[i] = s[i] == QLatin1Char('1');
            f.levels.push_back(level);
        }
        // A negative depth is raised to 0, because nameArray in pivot_fields.cpp uses the depth as
        // an index.
        for (const auto& [list, element] : {std::pair{&f.drilled, "drilled"}, std::pair{&f.hidden, "hidden"}})
            for (const QDomElement& ne : children(fe, QString::fromLatin1(element)))
                list->push_back({ne.attribute(QStringLiteral("uniqueName")), std::max(0, ne.attribute(QStringLiteral("depth")).toInt())});
        const int orientation = fe.attribute(QStringLiteral("orientation")).toInt();
        // The same rule as in CubeField::setOrientation. A field with an orientation that does not
        // suit it is kept but placed in no list, so it is hidden.
        const bool fits = f.measure ? (orientation == xlHidden || orientation == xlDataField)
                                    : (orientation >= xlHidden && orientation <= xlPageField);
        // The size of the list is the index this field is about to get, so this must come before
        // the field is pushed.
        if (fits && orientation != xlHidden)
            placed.push_back({orientation, fe.attribute(QStringLiteral("position")).toInt(), static_cast<int>(l.fields.size())});
        l.fields.push_back(std::move(f));
    }
    // All lists are sorted together, which still orders each of them. Row fields A at 2 and B at 1
    // with column field C at 1 sort to B, C, A, giving rows B, A and columns C. Equal positions
    // keep their order in the file, and gaps between positions close up.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.position < b.position; });
    for (const Placed& p : placed) l.list(p.orientation).push_back(p.field);

    const QDomElement d = child(e, QStringLiteral("drawing"));
    PivotDrawing drawing;
    // Without a readable area the drawing is taken to cover just the table's corner cell.
    drawing.area = readArea(d.attribute(QStringLiteral("area"))).value_or(Rect::cell(row, column));
    drawing.cellsDrawn = isSet(d.attribute(QStringLiteral("cellsDrawn")));
    if (const auto values = readArea(d.attribute(QStringLiteral("values"))); values && isSet(d.attribute(QStringLiteral("hasValues")))) {
        drawing.values = *values;
        drawing.hasValues = true;
    }
    // Unlike a sheet column, the label column may be 0, which is also what a missing attribute
    // gives.
    drawing.labelColumn = std::clamp(d.attribute(QStringLiteral("labelColumn")).toInt(), 0, static_cast<int>(kMaxColumns));
    table->restoreDrawing(drawing);
    // The workbook's collection takes the cache only once the table that uses it is complete.
    wb.PivotCaches()->adopt(cache);
    return table;
}

PivotTableRef sourceOf(Workbook& wb, const QDomElement& e) {
    // A sheet that is not found or is a chart sheet gives null, as does a table name that is not
    // on the sheet; the chart then gets a null source.
    const auto ws = std::dynamic_pointer_cast<Worksheet>(wb.findSheet(e.attribute(QStringLiteral("pivotSheet"))));
    if (!ws) return nullptr;
    for (const PivotTableRef& t : ws->pivotTableList())
        if (t->Name() == e.attribute(QStringLiteral("pivotTable"))) return t;
    return nullptr;
}

}  // namespace

bool addPivotPart(Workbook& workbook, PackageEditor& package, QDomDocument& rels) {
    const QByteArray part = writePart(workbook);
    // With nothing to store, neither the package nor the relationships are touched, and the caller
    // learns from the result that there is no part to declare.
    if (part.isEmpty()) return false;
    package.put(QString::fromLatin1(kPivotPart), part);
    QDomElement rel = rels.createElement(QStringLiteral("Relationship"));
    // The Id is fixed, and Ids must be unique within a relationships document, so this may be
    // added only once to each.
    rel.setAttribute(QStringLiteral("Id"), QStringLiteral("rIdVantrelPivots"));
    rel.setAttribute(QStringLiteral("Type"), QString::fromLatin1(kPivotRelType));
    rel.setAttribute(QStringLiteral("Target"), QString::fromLatin1(kPivotPart));
    rels.documentElement().appendChild(rel);
    return true;
}

void typePivotPart(QDomDocument& types) {
    QDomElement over = types.createElement(QStringLiteral("Override"));
    // Content types name a part by its absolute path, hence the slash in front, which the
    // relationship's target does without.
    over.setAttribute(QStringLiteral("PartName"), QLatin1Char('/') + QString::fromLatin1(kPivotPart));
    over.setAttribute(QStringLiteral("ContentType"), QString::fromLatin1(kPivotContentType));
    types.documentElement().appendChild(over);
}

void readPivotPart(Workbook& workbook, const PackageReader& package) {
    QString partName;
    // Should several relationships have this type, the last one inside the package is used.
    for (const Relationship& r : readRelationships(package, QString()))
        if (!r.external && r.type == QLatin1String(kPivotRelType)) partName = r.target;
    if (partName.isEmpty() || !package.has(partName)) return;
    QDomDocument doc;
    // The true turns on namespace processing; without it the root's namespace would be empty and
    // the test below would reject every part.
    if (!doc.setContent(package.read(partName), true)) return;
    const QDomElement root = doc.documentElement();
    // A part of another namespace or version is ignored whole rather than read in pieces.
    if (root.namespaceURI() != QLatin1String(kPivotNs) || root.attribute(QStringLiteral("version")) != QLatin1String("1")) return;
    // Tables first: the charts name them.
    std::vector<std::pair<WorksheetRef, QDomElement>> sheets;
    for (const QDomElement& se : children(root, QStringLiteral("sheet"))) {
        const auto ws = std::dynamic_pointer_cast<Worksheet>(workbook.findSheet(se.attribute(QStringLiteral("name"))));
        // An entry whose worksheet is not in the workbook is dropped with all its tables and chart
        // objects.
        if (!ws) continue;
        sheets.emplace_back(ws, se);
        for (const QDomElement& te : children(se, QStringLiteral("pivotTable")))
            if (PivotTableRef t = readTable(workbook, ws, te)) ws->pivotTableList().push_back(t);
    }
    // This second pass runs when the tables of all sheets are in place, so a chart can have its
    // source on a sheet that comes later.
    for (const auto& [ws, se] : sheets)
        for (const QDomElement& ce : children(se, QStringLiteral("chartObject"))) {
            const int row = ce.attribute(QStringLiteral("row")).toInt(), column = ce.attribute(QStringLiteral("column")).toInt();
            // A missing or unreadable row or column reads as 0 and fails this test, so the chart
            // object is not created.
            if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns) continue;
            auto chart = std::make_shared<Chart>();
            chart->setSource(sourceOf(workbook, ce));
            const ChartObjectRef o = addChartObject(ws, chart, row, column);
            const double width = ce.attribute(QStringLiteral("width")).toDouble(), height = ce.attribute(QStringLiteral("height")).toDouble();
            // The stored size is applied only when both sides are positive; otherwise the object
            // keeps the size addChartObject gave it.
            if (width > 0 && height > 0) o->setSize(width, height);
            o->rename(ce.attribute(QStringLiteral("name")));
        }
    // Chart sheets are not created here, unlike chart objects: they must be in the workbook
    // already, and only the pivot source is attached to their chart.
    for (const QDomElement& ce : children(root, QStringLiteral("chartSheet")))
        if (const auto sheet = std::dynamic_pointer_cast<ChartSheet>(workbook.findSheet(ce.attribute(QStringLiteral("name")))))
            sheet->Chart()->setSource(sourceOf(workbook, ce));
}

}  // namespace vt::sheet
