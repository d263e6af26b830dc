/*
 * Converts cell formats to a stylesheet part and back. Writing reduces each format to a font key,
 * a fill key and a number format id, shares equal ones through lists, and emits one xf per format
 * in input order, so a format's position in the vector is its index in the file. Reading loads
 * number formats, fonts and fills first, then resolves the ids of each xf against them. Small
 * paired helpers translate patterns, alignments and colours in both directions, and each pair has
 * to stay in step.
 */
#include "sheet/xlsx_styles.h"

#include "sheet/palette.h"
#include "sheet/xlsx_package.h"

#include <QDomDocument>
#include <QHash>
#include <QXmlStreamWriter>
#include <map>

namespace vt::sheet::xlsx {

// Formats that differ only in the prefix flag get different hashes; without the prefix the hash is
// that of the style alone.
size_t qHash(const CellFormat& f, size_t seed) { return vt::sheet::qHash(f.style, seed) ^ (f.prefix ? 0x9e3779b9u : 0u); }

namespace {

const std::map<int, QString>& builtInFormats() {
    static const std::map<int, QString> formats = {
        {0, QStringLiteral("General")},   {1, QStringLiteral("0")},         {2, QStringLiteral("0.00")},
        {3, QStringLiteral("#,##0")},     {4, QStringLiteral("#,##0.00")},  {9, QStringLiteral("0%")},
        {10, QStringLiteral("0.00%")},    {11, QStringLiteral("0.00E+00")}, {12, QStringLiteral("# ?/?")},
        {13, QStringLiteral("# ?\?/?\?")}, {14, QStringLiteral("m/d/yyyy")}, {15, QStringLiteral("d-mmm-yy")},
        {16, QStringLiteral("d-mmm")},    {17, QStringLiteral("mmm-yy")},   {18, QStringLiteral("h:mm AM/PM")},
        {19, QStringLiteral("h:mm:ss AM/PM")}, {20, QStringLiteral("h:mm")}, {21, QStringLiteral("h:mm:ss")},
        {22, QStringLiteral("m/d/yyyy h:mm")}, {37, QStringLiteral("#,##0 ;(#,##0)")},
        {38, QStringLiteral("#,##0 ;[Red](#,##0)")}, {39, QStringLiteral("#,##0.00;(#,##0.00)")},
        {40, QStringLiteral("#,##0.00;[Red](#,##0.00)")}, {45, QStringLiteral("mm:ss")},
        {46, QStringLiteral("[h]:mm:ss")}, {47, QStringLiteral("mmss.0")}, {48, QStringLiteral("##0.0E+0")},
        {49, QStringLiteral("@")},
    };
    return formats;
}

struct PatternEntry {
    int pattern;
    const char* name;
};
// Used in both directions, so numbers and names both have to stay unique: the lookups stop at the
// first match. There is no entry for "none", which patternFromName handles itself.
constexpr PatternEntry kPatterns[] = {
    {xlSolid, "solid"},          {-4126, "darkGray"},       {-4125, "mediumGray"},     {-4124, "lightGray"},
    {17, "gray125"},             {18, "gray0625"},          {-4128, "darkHorizontal"}, {-4166, "darkVertical"},
    {-4121, "darkDown"},         {-4162, "darkUp"},         {9, "darkGrid"},           {10, "darkTrellis"},
    {11, "lightHorizontal"},     {12, "lightVertical"},     {13, "lightDown"},         {14, "lightUp"},
    {15, "lightGrid"},           {16, "lightTrellis"},
};

// Values outside 1 to kPaletteSize, 0 included, are treated as automatic or as no colour by the
// callers.
bool isColor(int index) { return index >= 1 && index <= kPaletteSize; }

// What a style shows, in the terms of the file.
struct FontKey {
    bool bold = false, italic = false;
    int color = 0;  // palette index, 0 automatic
    // indexIn in writeStylesheet relies on this comparison to share equal fonts; a new member
    // takes part in it automatically.
    bool operator==(const FontKey&) const = default;
};
// Which colour is the cell's own depends on the pattern: for "solid" the file keeps it in fg, for
// the other patterns in bg, with fg holding the colour of the pattern's lines or dots.
struct FillKey {
    QString pattern = QStringLiteral("none");
    int fg = 0, bg = 0;  // palette indexes, 0 automatic
    bool operator==(const FillKey&) const = default;
};

FontKey fontOf(const Style& s) { return {s.bold, s.italic, isColor(s.fontColorIndex) ? s.fontColorIndex : 0}; }

// Interior 3 with a solid pattern gives solid, fg 3, bg 0. Interior 3 with pattern -4124 and
// pattern colour 5 gives lightGray, fg 5, bg 3. Without an interior colour the result is "none",
// whatever the pattern is.
FillKey fillOf(const Style& s) {
    FillKey k;
    if (!isColor(s.interiorColorIndex) || s.pattern == xlNone) return k;
    // An automatic pattern, or one without a name in the file, falls back to solid so that the
    // interior colour still shows.
    if (s.pattern == xlSolid || s.pattern == xlAutomatic || patternName(s.pattern).isEmpty()) {
        k.pattern = QStringLiteral("solid");
        k.fg = s.interiorColorIndex;
        return k;
    }
    k.pattern = patternName(s.pattern);
    k.fg = isColor(s.patternColorIndex) ? s.patternColorIndex : 0;
    k.bg = s.interiorColorIndex;
    return k;
}

// Empty for general and for values without a name here; the writer then leaves the alignment
// element out.
QString alignmentName(int a) {
    switch (a) {
    case xlLeft: return QStringLiteral("left");
    case xlRight: return QStringLiteral("right");
    case xlCenter: return QStringLiteral("center");
    case -4130: return QStringLiteral("justify");
    case 5: return QStringLiteral("fill");
    case 7: return QStringLiteral("centerContinuous");
    case -4117: return QStringLiteral("distributed");
    default: return QString();
    }
}

// The inverse of alignmentName. Missing, "general" and unknown names all end as xlGeneral.
int alignmentFromName(const QString& n) {
    if (n == QLatin1String("left")) return xlLeft;
    if (n == QLatin1String("right")) return xlRight;
    if (n == QLatin1String("center")) return xlCenter;
    if (n == QLatin1String("justify")) return -4130;
    if (n == QLatin1String("fill")) return 5;
    if (n == QLatin1String("centerContinuous")) return 7;
    if (n == QLatin1String("distributed")) return -4117;
    return xlGeneral;
}

// Palette index 1 becomes indexed colour 8 and 3 becomes 10, the offset colorIndexOf takes off
// again. Anything that is not a palette colour is written as 64, which colorIndexOf reads back as
// 0.
void writeColor(QXmlStreamWriter& w, const char* element, int index) {
    w.writeEmptyElement(QString::fromLatin1(element));
    w.writeAttribute(QStringLiteral("indexed"), QString::number(isColor(index) ? index + 7 : 64));
}

// Office's standard theme colours, for files that name colours by theme.
constexpr uint32_t kThemeColors[] = {0xFFFFFF, 0x000000, 0xEEECE1, 0x1F497D, 0x4F81BD,
                                 0xC0504D, 0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646};

// A colour element as a palette index; 0 for automatic or none.
int colorIndexOf(const QDomElement& e, bool themeTextIsAutomatic) {
    // The first form present decides, in the order auto, indexed, rgb, theme; a later one is not
    // tried even if the earlier one yields 0.
    if (e.isNull()) return 0;
    if (e.attribute(QStringLiteral("auto")) == QLatin1String("1")) return 0;
    if (e.hasAttribute(QStringLiteral("indexed"))) {
        const int n = e.attribute(QStringLiteral("indexed")).toInt();
        // The file's indexes 0 to 7 repeat the colours at 8 to 15, so 0 and 8 both give palette
        // index 1.
        if (n >= 0 && n <= 7) return n + 1;
        if (n >= 8 && n <= 63) return n - 7;
        return 0;
    }
    if (e.hasAttribute(QStringLiteral("rgb"))) {
        bool ok = false;
        // Taking the last six digits drops a leading alpha byte: "FFFF0000" is matched as FF0000.
        // Text that is not hexadecimal counts as automatic.
        const uint v = e.attribute(QStringLiteral("rgb")).right(6).toUInt(&ok, 16);
        return ok ? nearestColorIndex(v) : 0;
    }
    if (e.hasAttribute(QStringLiteral("theme"))) {
        const int t = e.attribute(QStringLiteral("theme")).toInt();
        // Theme colour 1 is the usual text colour. Fonts pass true and keep it automatic; fills
        // pass false and get the palette colour nearest to black.
        if (t < 0 || t > 9 || (themeTextIsAutomatic && t == 1)) return 0;
        return nearestColorIndex(kThemeColors[t]);
    }
    return 0;
}

}  // namespace

// The empty result for an unlisted pattern is what makes fillOf fall back to solid.
QString patternName(int pattern) {
    for (const PatternEntry& p : kPatterns)
        if (p.pattern == pattern) return QString::fromLatin1(p.name);
    return QString();
}

// An unknown name is taken as solid, so a fill that names a foreground colour keeps it even when
// its pattern is not known here.
int patternFromName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String("none")) return xlNone;
    for (const PatternEntry& p : kPatterns)
        if (name == QLatin1String(p.name)) return p.pattern;
    return xlSolid;
}

// The text has to match exactly. -1 tells writeStylesheet to give the format a custom id.
int builtInNumberFormatId(const QString& code) {
    for (const auto& [id, text] : builtInFormats())
        if (text == code) return id;
    return -1;
}

// Unknown ids give an empty string, which readStylesheet replaces with General.
QString builtInNumberFormat(int id) {
    auto it = builtInFormats().find(id);
    return it == builtInFormats().end() ? QString() : it->second;
}

// ---------------------------------------------------------------- writing

QByteArray writeStylesheet(const std::vector<CellFormat>& formats) {
    // The seeds make id 0 mean the default font and no fill, which the apply flags below depend
    // on. The file format reserves the first two fills for none and gray125, so fills of our own
    // have to start at 2.
    std::vector<FontKey> fonts{FontKey{}};
    std::vector<FillKey> fills{FillKey{}, FillKey{QStringLiteral("gray125"), 0, 0}};
    std::vector<QString> customFormats;
    // Returns the position of an equal entry, or appends the key. Entries are never moved or
    // removed, so ids handed out earlier stay valid while the lists grow.
    auto indexIn = [](auto& list, const auto& key) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == key) return static_cast<int>(i);
        list.push_back(key);
        return static_cast<int>(list.size() - 1);
    };
    // The ids of one cellXfs entry. The format pointer refers into the caller's vector, which
    // stays unchanged for the whole call.
    struct Xf {
        int numFmt, font, fill;
        const CellFormat* format;
    };
    std::vector<Xf> xfs;
    for (const CellFormat& f : formats) {
        int numFmt = builtInNumberFormatId(f.style.numberFormat);
        // Custom formats are numbered from 164, after the range kept for built-in ones: the first
        // distinct text gets 164, the second 165, and a repeated text reuses its id. The numFmts
        // loop below has to use the same base.
        if (numFmt < 0) numFmt = 164 + indexIn(customFormats, f.style.numberFormat);
        const FillKey fill = fillOf(f.style);
        // No fill maps straight to entry 0. Other keys from fillOf carry a colour, so they cannot
        // match the colourless gray125 seed.
        const int fillId = fill.pattern == QLatin1String("none") ? 0 : indexIn(fills, fill);
        xfs.push_back({numFmt, indexIn(fonts, fontOf(f.style)), fillId, &f});
    }

    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    w.writeStartElement(QStringLiteral("styleSheet"));
    w.writeDefaultNamespace(QString::fromLatin1(kMainNs));
    if (!customFormats.empty()) {
        w.writeStartElement(QStringLiteral("numFmts"));
        w.writeAttribute(QStringLiteral("count"), QString::number(customFormats.size()));
        for (size_t i = 0; i < customFormats.size(); ++i) {
            w.writeEmptyElement(QStringLiteral("numFmt"));
            w.writeAttribute(QStringLiteral("numFmtId"), QString::number(164 + i));
            w.writeAttribute(QStringLiteral("formatCode"), customFormats[i]);
        }
        w.writeEndElement();
    }
    w.writeStartElement(QStringLiteral("fonts"));
    w.writeAttribute(QStringLiteral("count"), QString::number(fonts.size()));
    for (const FontKey& f : fonts) {
        w.writeStartElement(QStringLiteral("font"));
        // The child elements are written in a fixed order with one size and typeface; bold, italic
        // and colour are what tell the fonts apart. An automatic colour is left out altogether.
        if (f.bold) w.writeEmptyElement(QStringLiteral("b"));
        if (f.italic) w.writeEmptyElement(QStringLiteral("i"));
        w.writeEmptyElement(QStringLiteral("sz"));
        w.writeAttribute(QStringLiteral("val"), QStringLiteral("10"));
        if (f.color) writeColor(w, "color", f.color);
        w.writeEmptyElement(QStringLiteral("name"));
        w.writeAttribute(QStringLiteral("val"), QStringLiteral("Arial"));
        w.writeEmptyElement(QStringLiteral("family"));
        w.writeAttribute(QStringLiteral("val"), QStringLiteral("2"));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("fills"));
    w.writeAttribute(QStringLiteral("count"), QString::number(fills.size()));
    for (const FillKey& f : fills) {
        w.writeStartElement(QStringLiteral("fill"));
        w.writeStartElement(QStringLiteral("patternFill"));
        w.writeAttribute(QStringLiteral("patternType"), f.pattern);
        // The two seeded fills have no colours and are written as a bare pattern type. When one
        // colour is set both are written: solid with palette index 3 gives fgColor 10 and bgColor
        // 64.
        if (f.pattern != QLatin1String("none") && (f.fg || f.bg)) {
            writeColor(w, "fgColor", f.fg);
            writeColor(w, "bgColor", f.bg);
        }
        w.writeEndElement();
        w.writeEndElement();
    }
    w.writeEndElement();
    // Borders are not part of the formats kept here, but the xf entries refer to border 0, so one
    // empty border has to exist.
    w.writeStartElement(QStringLiteral("borders"));
    w.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
    w.writeStartElement(QStringLiteral("border"));
    for (const char* side : {"left", "right", "top", "bottom", "diagonal"}) w.writeEmptyElement(QString::fromLatin1(side));
    w.writeEndElement();
    w.writeEndElement();
    // The base entry that xfId 0 points to, both from the cell formats and from the Normal style
    // below.
    w.writeStartElement(QStringLiteral("cellStyleXfs"));
    w.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
    w.writeEmptyElement(QStringLiteral("xf"));
    for (const char* a : {"numFmtId", "fontId", "fillId", "borderId"}) w.writeAttribute(QString::fromLatin1(a), QStringLiteral("0"));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("cellXfs"));
    w.writeAttribute(QStringLiteral("count"), QString::number(xfs.size()));
    // Attributes have to be complete before the first child element, because the stream writer
    // cannot add them to a start tag once it is closed. That is why the apply flags come before
    // alignment and protection.
    for (const Xf& x : xfs) {
        const Style& s = x.format->style;
        const QString align = alignmentName(s.horizontalAlignment);
        // Cells are locked by default in the file format, so only the unlocked state needs an
        // element.
        const bool unlocked = !s.locked;
        w.writeStartElement(QStringLiteral("xf"));
        w.writeAttribute(QStringLiteral("numFmtId"), QString::number(x.numFmt));
        w.writeAttribute(QStringLiteral("fontId"), QString::number(x.font));
        w.writeAttribute(QStringLiteral("fillId"), QString::number(x.fill));
        w.writeAttribute(QStringLiteral("borderId"), QStringLiteral("0"));
        w.writeAttribute(QStringLiteral("xfId"), QStringLiteral("0"));
        if (x.format->prefix) w.writeAttribute(QStringLiteral("quotePrefix"), QStringLiteral("1"));
        if (x.numFmt != 0) w.writeAttribute(QStringLiteral("applyNumberFormat"), QStringLiteral("1"));
        if (x.font != 0) w.writeAttribute(QStringLiteral("applyFont"), QStringLiteral("1"));
        if (x.fill != 0) w.writeAttribute(QStringLiteral("applyFill"), QStringLiteral("1"));
        if (!align.isEmpty()) w.writeAttribute(QStringLiteral("applyAlignment"), QStringLiteral("1"));
        if (unlocked) w.writeAttribute(QStringLiteral("applyProtection"), QStringLiteral("1"));
        // The schema expects alignment ahead of protection.
        if (!align.isEmpty()) {
            w.writeEmptyElement(QStringLiteral("alignment"));
            w.writeAttribute(QStringLiteral("horizontal"), align);
        }
        if (unlocked) {
            w.writeEmptyElement(QStringLiteral("protection"));
            w.writeAttribute(QStringLiteral("locked"), QStringLiteral("0"));
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("cellStyles"));
    w.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
    w.writeEmptyElement(QStringLiteral("cellStyle"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("Normal"));
    w.writeAttribute(QStringLiteral("xfId"), QStringLiteral("0"));
    w.writeAttribute(QStringLiteral("builtinId"), QStringLiteral("0"));
    w.writeEndElement();
    w.writeEmptyElement(QStringLiteral("dxfs"));
    w.writeAttribute(QStringLiteral("count"), QStringLiteral("0"));
    w.writeEmptyElement(QStringLiteral("tableStyles"));
    w.writeAttribute(QStringLiteral("count"), QStringLiteral("0"));
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// ---------------------------------------------------------------- reading

std::vector<CellFormat> readStylesheet(const QByteArray& xml) {
    // One entry is added per xf, in file order, so a cell's style index can be used directly as an
    // index into the result. Empty input gives an empty list.
    std::vector<CellFormat> out;
    if (xml.isEmpty()) return out;
    const QDomDocument doc = parseXml(xml, QStringLiteral("styles"));
    const QDomElement root = doc.documentElement();
    QHash<int, QString> numFmts;
    for (const QDomElement& n : children(child(root, QStringLiteral("numFmts")), QStringLiteral("numFmt")))
        numFmts.insert(n.attribute(QStringLiteral("numFmtId")).toInt(), n.attribute(QStringLiteral("formatCode")));
    std::vector<FontKey> fonts;
    for (const QDomElement& f : children(child(root, QStringLiteral("fonts")), QStringLiteral("font"))) {
        // An element without a val attribute switches the property on, so a bare "b" means bold;
        // an absent element, "0" or "false" means off.
        auto flag = [&](const char* name) {
            const QDomElement e = child(f, QString::fromLatin1(name));
            if (e.isNull()) return false;
            const QString v = e.attribute(QStringLiteral("val"), QStringLiteral("1"));
            return v != QLatin1String("0") && v != QLatin1String("false");
        };
        fonts.push_back({flag("b"), flag("i"), colorIndexOf(child(f, QStringLiteral("color")), true)});
    }
    std::vector<FillKey> fills;
    for (const QDomElement& f : children(child(root, QStringLiteral("fills")), QStringLiteral("fill"))) {
        const QDomElement p = child(f, QStringLiteral("patternFill"));
        // A fill without a patternFill child, such as a gradient, still takes its place in the
        // list as "none"; skipping it would shift the ids of the fills after it.
        FillKey k;
        if (!p.isNull()) {
            k.pattern = p.attribute(QStringLiteral("patternType"), QStringLiteral("none"));
            k.fg = colorIndexOf(child(p, QStringLiteral("fgColor")), false);
            k.bg = colorIndexOf(child(p, QStringLiteral("bgColor")), false);
        }
        fills.push_back(k);
    }
    for (const QDomElement& x : children(child(root, QStringLiteral("cellXfs")), QStringLiteral("xf"))) {
        CellFormat cf;
        Style& s = cf.style;
        const int numFmt = x.attribute(QStringLiteral("numFmtId"), QStringLiteral("0")).toInt();
        // Formats defined in the file win over the built-in table, so a file may redefine a
        // built-in id.
        s.numberFormat = numFmts.contains(numFmt) ? numFmts.value(numFmt) : builtInNumberFormat(numFmt);
        if (s.numberFormat.isEmpty()) s.numberFormat = QStringLiteral("General");
        const int fontId = x.attribute(QStringLiteral("fontId"), QStringLiteral("0")).toInt();
        // An id outside the list leaves the style's defaults in place instead of failing. The
        // colour is set only when the font names one, which keeps the default for automatic.
        if (fontId >= 0 && fontId < static_cast<int>(fonts.size())) {
            s.bold = fonts[fontId].bold;
            s.italic = fonts[fontId].italic;
            if (fonts[fontId].color) s.fontColorIndex = fonts[fontId].color;
        }
        const int fillId = x.attribute(QStringLiteral("fillId"), QStringLiteral("0")).toInt();
        if (fillId >= 0 && fillId < static_cast<int>(fills.size())) {
            const FillKey& f = fills[fillId];
            const int pattern = patternFromName(f.pattern);
            // The reverse of fillOf: a solid fill takes its interior from fg and is ignored
            // without one. For lightGray with fgColor 12 and bgColor 10, the palette indexes are 5
            // and 3, so the pattern colour becomes 5 and the interior 3. A pattern without either
            // colour leaves the style as it was.
            if (pattern == xlSolid && f.fg) {
                s.pattern = xlSolid;
                s.interiorColorIndex = f.fg;
            } else if (pattern != xlNone && pattern != xlSolid && (f.bg || f.fg)) {
                s.pattern = pattern;
                // A pattern that names only its foreground still needs an interior colour, because
                // fillOf would otherwise write it as no fill; palette index 2 is used then.
                s.interiorColorIndex = f.bg ? f.bg : 2;
                if (f.fg) s.patternColorIndex = f.fg;
            }
        }
        const QDomElement align = child(x, QStringLiteral("alignment"));
        if (!align.isNull()) s.horizontalAlignment = alignmentFromName(align.attribute(QStringLiteral("horizontal")));
        const QDomElement prot = child(x, QStringLiteral("protection"));
        if (!prot.isNull()) {
            // A protection element without the attribute means locked.
            const QString locked = prot.attribute(QStringLiteral("locked"), QStringLiteral("1"));
            s.locked = locked != QLatin1String("0") && locked != QLatin1String("false");
        }
        // Both spellings of an XML boolean are accepted; a missing attribute means no prefix.
        const QString quote = x.attribute(QStringLiteral("quotePrefix"));
        cf.prefix = quote == QLatin1String("1") || quote == QLatin1String("true");
        out.push_back(cf);
    }
    return out;
}

}  // namespace vt::sheet::xlsx
