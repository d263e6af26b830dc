/*
 * Opens a workbook's zip archive, hands out its parts as bytes, turns relationship parts into
 * lists and offers small helpers over parsed XML. Reading goes from a source part to its
 * relationships, whose resolved internal targets are part names that can be read next. Changes
 * gathered by PackageEditor::put stay in memory until commit, after which the editor holds no
 * archive and must not be used again. Failures go to refuse, and the code after such calls counts
 * on it not returning.
 */
#include "sheet/xlsx_package.h"

#include "sheet/constants.h"

#include <QDomDocument>
#include <QFileInfo>
#include <QRegularExpression>
#include <zip.h>

namespace vt::sheet::xlsx {

namespace {

// The message belongs to the error object, so it is copied into a QString before zip_error_fini
// releases it.
QString zipErrorText(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

// A missing part gives an empty array, which a caller cannot tell from a part of zero bytes; the
// other failures are refused.
QByteArray readEntry(zip_t* archive, const QString& part) {
    const QByteArray name = part.toUtf8();
    const zip_int64_t index = zip_name_locate(archive, name.constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
    if (index < 0) return {};
    zip_stat_t st;
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        refuse(QStringLiteral("The part %1 of the workbook cannot be read.").arg(part));
    // The size comes from the archive and sets how much memory is allocated below, so it is
    // limited first. Exactly 512 MiB still passes.
    if (st.size > 512ull * 1024 * 1024) refuse(QStringLiteral("The part %1 of the workbook is too large.").arg(part));
    zip_file_t* f = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    if (!f) refuse(QStringLiteral("The part %1 of the workbook cannot be read.").arg(part));
    QByteArray data(static_cast<qsizetype>(st.size), Qt::Uninitialized);
    const zip_int64_t got = zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    // The buffer was left uninitialised, so a short or failed read must not be returned: its tail
    // would hold arbitrary bytes.
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size)
        refuse(QStringLiteral("The part %1 of the workbook is damaged.").arg(part));
    return data;
}

}  // namespace

// ---------------------------------------------------------------- PackageReader

PackageReader::PackageReader(const QString& path) : path_(path) {
    int error = 0;
    // ZIP_CHECKCONS adds libzip's consistency checks on the archive's structure at opening. If
    // refuse throws here the destructor does not run, and with archive_ null there is nothing to
    // close.
    archive_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive_)
        refuse(QStringLiteral("'%1' is not a workbook that can be read (%2).")
                   .arg(QFileInfo(path).fileName(), zipErrorText(error)));
}

PackageReader::~PackageReader() {
    if (archive_) zip_discard(archive_);
}

bool PackageReader::has(const QString& part) const {
    return zip_name_locate(archive_, part.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS) >= 0;
}

QByteArray PackageReader::read(const QString& part) const { return readEntry(archive_, part); }

// ---------------------------------------------------------------- PackageEditor

PackageEditor::PackageEditor(const QString& path) : path_(path) {
    int error = 0;
    archive_ = zip_open(QFile::encodeName(path).constData(), 0, &error);
    if (!archive_) refuse(QStringLiteral("The workbook file %1 cannot be completed (%2).").arg(path, zipErrorText(error)));
}

PackageEditor::~PackageEditor() {
    // Without a successful commit the queued changes are dropped. This runs before buffers_ is
    // destroyed, so the archive is gone before the bytes its sources point to.
    if (archive_) zip_discard(archive_);
}

QByteArray PackageEditor::read(const QString& part) const { return readEntry(archive_, part); }

void PackageEditor::put(const QString& part, QByteArray data) {
    // The source made below does not copy the bytes (its last argument is 0) and libzip reads them
    // at zip_close, so they must live until then. A list keeps earlier entries in place as more
    // are added.
    buffers_.push_back(std::move(data));
    const QByteArray& kept = buffers_.back();
    zip_source_t* source = zip_source_buffer(archive_, kept.constData(), static_cast<zip_uint64_t>(kept.size()), 0);
    if (!source) refuse(QStringLiteral("The workbook part %1 cannot be written.").arg(part));
    const QByteArray name = part.toUtf8();
    // An existing part is replaced at its index whatever its letter case; adding it under a
    // different case would leave two entries that the lookups here treat as the same name.
    const zip_int64_t index = zip_name_locate(archive_, name.constData(), ZIP_FL_NOCASE);
    const bool ok = index >= 0 ? zip_file_replace(archive_, static_cast<zip_uint64_t>(index), source, 0) == 0
                               : zip_file_add(archive_, name.constData(), source, ZIP_FL_ENC_UTF_8) >= 0;
    if (!ok) {
        // The archive takes over the source only when the call succeeds, so on failure it is freed
        // here.
        zip_source_free(source);
        refuse(QStringLiteral("The workbook part %1 cannot be written.").arg(part));
    }
}

void PackageEditor::commit() {
    // A failed zip_close leaves the archive open. Its error text has to be fetched before
    // zip_discard frees it, and the null pointer keeps the destructor from discarding it twice.
    if (zip_close(archive_) != 0) {
        const QString why = QString::fromUtf8(zip_strerror(archive_));
        zip_discard(archive_);
        archive_ = nullptr;
        refuse(QStringLiteral("The workbook file %1 could not be written (%2).").arg(path_, why));
    }
    archive_ = nullptr;
}

// ---------------------------------------------------------------- relationships

QString relsPartOf(const QString& part) {
    if (part.isEmpty()) return QStringLiteral("_rels/.rels");
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : part.left(slash + 1);
    return folder + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// From "xl/worksheets/sheet1.xml", "../comments1.xml" starts with the folders xl and worksheets,
// drops the last and gives "xl/comments1.xml". A target with a leading slash starts at the package
// root, as does any target of the package itself.
QString resolveTarget(const QString& sourcePart, const QString& target) {
    QStringList parts;
    if (!target.startsWith(QLatin1Char('/'))) {
        const qsizetype slash = sourcePart.lastIndexOf(QLatin1Char('/'));
        if (slash > 0) parts = sourcePart.left(slash).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    }
    for (const QString& p : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String(".")) continue;
        if (p == QLatin1String("..")) {
            // A ".." above the root is ignored, so the result stays a name inside the package.
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

QList<Relationship> readRelationships(const PackageReader& package, const QString& sourcePart) {
    return parseRelationships(package.read(relsPartOf(sourcePart)), sourcePart);
}

QList<Relationship> parseRelationships(const QByteArray& data, const QString& sourcePart) {
    QList<Relationship> out;
    // A part without relationships normally has no .rels part, and read returns empty bytes for
    // that; it is not an error.
    if (data.isEmpty()) return out;
    const QDomDocument doc = parseXml(data, relsPartOf(sourcePart));
    for (const QDomElement& r : children(doc.documentElement(), QStringLiteral("Relationship"))) {
        Relationship rel;
        rel.id = r.attribute(QStringLiteral("Id"));
        rel.type = r.attribute(QStringLiteral("Type"));
        rel.external = r.attribute(QStringLiteral("TargetMode")).compare(QLatin1String("External"), Qt::CaseInsensitive) == 0;
        const QString target = r.attribute(QStringLiteral("Target"));
        // External targets may be addresses rather than part names, so they stay as written;
        // callers check external before reading a target.
        rel.target = rel.external ? target : resolveTarget(sourcePart, target);
        out << rel;
    }
    return out;
}

// ---------------------------------------------------------------- XML

QDomDocument parseXml(const QByteArray& data, const QString& part, bool namespaces) {
    QDomDocument doc;
    QString message;
    int line = 0;
    if (!doc.setContent(data, namespaces, &message, &line))
        refuse(QStringLiteral("The workbook part %1 is damaged (line %2: %3).").arg(part).arg(line).arg(message));
    return doc;
}

namespace {
// The local name of a node, also in a document parsed without namespaces.
QString localNameOf(const QDomNode& n) {
    // Qt leaves localName() empty for nodes parsed without namespaces, so "x:sheet" is then cut
    // after its colon to "sheet".
    const QString local = n.localName();
    if (!local.isEmpty()) return local;
    const QString name = n.nodeName();
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    return colon < 0 ? name : name.mid(colon + 1);
}
}  // namespace

QDomElement child(const QDomElement& parent, const QString& localName) {
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (localNameOf(e) == localName) return e;
    return {};
}

QList<QDomElement> children(const QDomElement& parent, const QString& localName) {
    QList<QDomElement> out;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (localNameOf(e) == localName) out << e;
    return out;
}

QString relId(const QDomElement& e) {
    const QDomNamedNodeMap attrs = e.attributes();
    for (int i = 0; i < attrs.count(); ++i) {
        const QDomAttr a = attrs.item(i).toAttr();
        const QString name = a.nodeName();
        // A plain id attribute is a different thing from a relationship id, so a namespace or a
        // prefix is required.
        if (localNameOf(a) == QLatin1String("id") && (!a.namespaceURI().isEmpty() || name.contains(QLatin1Char(':'))))
            return a.value();
    }
    return {};
}

QByteArray toBytes(const QDomDocument& doc) {
    // An indent of -1 adds no whitespace, which could otherwise become part of a cell's or
    // comment's text.
    QByteArray out = doc.toByteArray(-1);
    if (!out.startsWith("<?xml")) out.prepend("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
    return out;
}

QString escapeCellText(const QString& text) {
    static const QRegularExpression literal(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    if (!text.contains(QLatin1String("_x"))) return text;
    QString out = text;
    return out.replace(literal, QStringLiteral("_x005F_\\1"));
}

// Decoded characters are not scanned again: "_x005F_x0041_" gives an underscore for the first
// code, then "x0041_" is copied as it stands, so the result is "_x0041_".
QString unescapeCellText(const QString& text) {
    if (!text.contains(QLatin1String("_x"))) return text;
    static const QRegularExpression code(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    auto it = code.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        out += QChar(static_cast<char16_t>(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

}  // namespace vt::sheet::xlsx
