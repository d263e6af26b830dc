/*
 * Turns a WorkbookState into a small XML document and back, and computes the digests that tie it
 * to other parts. The writer copies the digests it finds in the state, so they have to be filled
 * in with partDigest before writeState runs. The reader hands the stored digests back without
 * comparing them; that is left to its caller. Both directions share the element and attribute
 * names as plain literals, so a change on one side needs the same change on the other.
 */
#include "sheet/xlsx_state.h"

#include "sheet/geometry.h"
#include "sheet/xlsx_package.h"

#include <QCryptographicHash>
#include <QDomDocument>
#include <QXmlStreamWriter>

namespace vt::sheet::xlsx {

namespace {
// Seventeen significant digits are enough for a double to survive the trip through text unchanged:
// 0.1 is written as 0.10000000000000001 and parses back to the same value.
QString number(double v) { return QString::number(v, 'g', 17); }
}  // namespace

QString partDigest(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Formats and widths come out in ascending key order because they sit in maps, while comments and
// dates keep their vector order, which readState restores by appending in document order.
QByteArray writeState(const WorkbookState& state) {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("workbookState"));
    // The namespace has to be declared on the root element, since readState rejects a root outside
    // kStateNs.
    w.writeDefaultNamespace(QString::fromLatin1(kStateNs));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    w.writeStartElement(QStringLiteral("formats"));
    w.writeAttribute(QStringLiteral("digest"), state.stylesDigest);
    for (const auto& [index, f] : state.formats) {
        const Style& s = f.style;
        w.writeEmptyElement(QStringLiteral("format"));
        w.writeAttribute(QStringLiteral("index"), QString::number(index));
        w.writeAttribute(QStringLiteral("numberFormat"), s.numberFormat);
        w.writeAttribute(QStringLiteral("interior"), QString::number(s.interiorColorIndex));
        w.writeAttribute(QStringLiteral("pattern"), QString::number(s.pattern));
        w.writeAttribute(QStringLiteral("patternColor"), QString::number(s.patternColorIndex));
        w.writeAttribute(QStringLiteral("font"), QString::number(s.fontColorIndex));
        w.writeAttribute(QStringLiteral("bold"), s.bold ? QStringLiteral("1") : QStringLiteral("0"));
        w.writeAttribute(QStringLiteral("italic"), s.italic ? QStringLiteral("1") : QStringLiteral("0"));
        w.writeAttribute(QStringLiteral("align"), QString::number(s.horizontalAlignment));
        w.writeAttribute(QStringLiteral("locked"), s.locked ? QStringLiteral("1") : QStringLiteral("0"));
        w.writeAttribute(QStringLiteral("prefix"), f.prefix ? QStringLiteral("1") : QStringLiteral("0"));
    }
    w.writeEndElement();
    for (size_t i = 0; i < state.sheets.size(); ++i) {
        const SheetState& s = state.sheets[i];
        w.writeStartElement(QStringLiteral("sheet"));
        w.writeAttribute(QStringLiteral("position"), QString::number(i + 1));
        w.writeAttribute(QStringLiteral("digest"), s.digest);
        // Written only for chart sheets; readState takes a missing attribute as false.
        if (s.chart) w.writeAttribute(QStringLiteral("chart"), QStringLiteral("1"));
        for (const auto& [column, width] : s.widths) {
            w.writeEmptyElement(QStringLiteral("width"));
            w.writeAttribute(QStringLiteral("column"), QString::number(column));
            w.writeAttribute(QStringLiteral("characters"), number(width));
        }
        for (const CommentState& c : s.comments) {
            w.writeEmptyElement(QStringLiteral("comment"));
            w.writeAttribute(QStringLiteral("ref"), cellText(c.row, c.column, false, false));
            w.writeAttribute(QStringLiteral("width"), number(c.width));
            w.writeAttribute(QStringLiteral("height"), number(c.height));
            w.writeAttribute(QStringLiteral("visible"), c.visible ? QStringLiteral("1") : QStringLiteral("0"));
        }
        for (const auto& [row, column] : s.dates) {
            w.writeEmptyElement(QStringLiteral("date"));
            w.writeAttribute(QStringLiteral("ref"), cellText(row, column, false, false));
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Gives nothing for empty or malformed XML, a foreign namespace, a version other than 1, or a
// sheet position out of range. Smaller damage does not reject the document: a missing number reads
// as 0, and a comment or date with a bad reference is skipped.
std::optional<WorkbookState> readState(const QByteArray& xml) {
    QDomDocument doc;
    // The second argument turns on namespace processing; without it namespaceURI() would be empty
    // and the root check below would fail.
    if (xml.isEmpty() || !doc.setContent(xml, true)) return std::nullopt;
    const QDomElement root = doc.documentElement();
    if (root.namespaceURI() != QLatin1String(kStateNs) || root.attribute(QStringLiteral("version")) != QLatin1String("1"))
        return std::nullopt;
    // A reference has to name a single cell; a range or unparsable text gives nothing, and the
    // loops below then drop that entry.
    auto cell = [](const QDomElement& e) -> std::optional<std::pair<int, int>> {
        const auto a = parseArea(e.attribute(QStringLiteral("ref")));
        if (!a || a->isRange) return std::nullopt;
        return std::make_pair(a->rect.r1, a->rect.c1);
    };
    WorkbookState state;
    state.stylesDigest = child(root, QStringLiteral("formats")).attribute(QStringLiteral("digest"));
    for (const QDomElement& f : children(child(root, QStringLiteral("formats")), QStringLiteral("format"))) {
        CellFormat cf;
        Style& s = cf.style;
        // Missing or non-numeric text becomes 0, so an absent flag reads as false whatever default
        // Style has.
        auto i = [&](const char* name) { return f.attribute(QString::fromLatin1(name)).toInt(); };
        s.numberFormat = f.attribute(QStringLiteral("numberFormat"), QStringLiteral("General"));
        s.interiorColorIndex = i("interior");
        s.pattern = i("pattern");
        s.patternColorIndex = i("patternColor");
        s.fontColorIndex = i("font");
        s.bold = i("bold") != 0;
        s.italic = i("italic") != 0;
        s.horizontalAlignment = i("align");
        s.locked = i("locked") != 0;
        cf.prefix = i("prefix") != 0;
        state.formats[i("index")] = cf;
    }
    for (const QDomElement& e : children(root, QStringLiteral("sheet"))) {
        const int position = e.attribute(QStringLiteral("position")).toInt();
        // The bound also limits the resize below, so a damaged position cannot ask for a huge
        // vector. Non-numeric text reads as 0 and is rejected too.
        if (position < 1 || position > 4096) return std::nullopt;
        // Sheets may come in any order: position 3 followed by 1 grows the vector to three entries
        // and then fills the first. A skipped position keeps a default SheetState with an empty
        // digest. The reference is taken after the resize, which may move the elements.
        if (static_cast<int>(state.sheets.size()) < position) state.sheets.resize(position);
        SheetState& s = state.sheets[position - 1];
        s.digest = e.attribute(QStringLiteral("digest"));
        s.chart = e.attribute(QStringLiteral("chart")) == QLatin1String("1");
        for (const QDomElement& w : children(e, QStringLiteral("width")))
            s.widths[w.attribute(QStringLiteral("column")).toInt()] = w.attribute(QStringLiteral("characters")).toDouble();
        for (const QDomElement& c : children(e, QStringLiteral("comment"))) {
            const auto at = cell(c);
            if (!at) continue;
            s.comments.push_back({at->first, at->second, c.attribute(QStringLiteral("width")).toDouble(),
                                  c.attribute(QStringLiteral("height")).toDouble(),
                                  c.attribute(QStringLiteral("visible")) == QLatin1String("1")});
        }
        for (const QDomElement& d : children(e, QStringLiteral("date")))
            if (const auto at = cell(d)) s.dates.push_back(*at);
    }
    return state;
}

}  // namespace vt::sheet::xlsx
