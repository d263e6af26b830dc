#pragma once
// Workbook packages (Office Open XML): the zip archive and its parts, the relationships between
// parts, and the XML helpers the reader and the writer share. Layer internals.

#include <QByteArray>
#include <QDomElement>
#include <QList>
#include <QString>
#include <list>
#include <memory>

struct zip;

namespace vt::sheet::xlsx {

// Namespaces and relationship types the files use.
inline constexpr char kMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr char kRelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr char kPackageRelNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr char kContentTypesNs[] = "http://schemas.openxmlformats.org/package/2006/content-types";
// Our private part: what the standard parts cannot say exactly (see xlsx_state.h).
inline constexpr char kStatePart[] = "vantrel/workbook-state.xml";
inline constexpr char kStateRelType[] = "urn:vantrel:relationships:workbook-state";
inline constexpr char kStateContentType[] = "application/vnd.vantrel.workbook-state+xml";
inline constexpr char kStateNs[] = "urn:vantrel:workbook-state";

// A zip archive opened for reading. Part names are found whatever their letter case.
class PackageReader {
public:
    // Raises 1004 when the file is not a zip archive that can be read.
    explicit PackageReader(const QString& path);
    ~PackageReader();
    PackageReader(const PackageReader&) = delete;
    PackageReader& operator=(const PackageReader&) = delete;
    bool has(const QString& part) const;
    // The part's bytes; an empty array when it is missing.
    QByteArray read(const QString& part) const;

private:
    zip* archive_ = nullptr;
    QString path_;
};

// Replaces and adds parts of a zip archive; nothing is written before commit().
class PackageEditor {
public:
    // Raises 1004 when the archive cannot be opened.
    explicit PackageEditor(const QString& path);
    ~PackageEditor();
    PackageEditor(const PackageEditor&) = delete;
    PackageEditor& operator=(const PackageEditor&) = delete;
    QByteArray read(const QString& part) const;
    void put(const QString& part, QByteArray data);
    // Writes the archive (libzip writes a temporary file and renames it); raises 1004 on failure.
    void commit();

private:
    zip* archive_ = nullptr;
    QString path_;
    std::list<QByteArray> buffers_;  // kept until the archive is written
};

struct Relationship {
    QString id, type, target;  // target resolved to a part name ("xl/worksheets/sheet1.xml")
    bool external = false;
};
// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"; "" (the package) -> "_rels/.rels".
QString relsPartOf(const QString& part);
// A relationship target resolved against the folder of its source part.
QString resolveTarget(const QString& sourcePart, const QString& target);
QList<Relationship> parseRelationships(const QByteArray& xml, const QString& sourcePart);
QList<Relationship> readRelationships(const PackageReader& package, const QString& sourcePart);

// Parses XML, with namespaces when reading; raises 1004 naming the part when it is not
// well-formed. A document parsed without namespaces is written back with its declarations as
// they were, so parts that are only completed keep their form.
QDomDocument parseXml(const QByteArray& data, const QString& part, bool namespaces = true);
// The first child element with this local name (any namespace, or any prefix in a document
// parsed without namespaces); a null element when none.
QDomElement child(const QDomElement& parent, const QString& localName);
QList<QDomElement> children(const QDomElement& parent, const QString& localName);
// The relationship id of an element (r:id, whatever the prefix).
QString relId(const QDomElement& e);
// Serialises a document without reformatting its text.
QByteArray toBytes(const QDomDocument& doc);

// Cell texts use _xHHHH_ for characters XML cannot hold.
QString escapeCellText(const QString& text);    // before writing: protects literal "_xHHHH_"
QString unescapeCellText(const QString& text);  // after reading

}  // namespace vt::sheet::xlsx
