/*
 * Turns the viewer's pages into one XML document and back. Writing asks each page's command to
 * describe itself under its Page element; reading gives back plain strings only, so a book can be
 * parsed before a session on its cube exists. commandOf is the later step that matches those
 * strings against an open session and builds a command from them.
 */
#include "vendor/book_file.h"

#include "olap/k_session.h"
#include "olap/olap_error.h"
#include "runtime/error.h"
#include "runtime/files.h"

#include <QDomDocument>
#include <QFile>
#include <QSaveFile>

namespace vt::vendor {

using namespace vt::olap;

namespace {
const QString kRoot = QStringLiteral("BriefingBook");

// Looks at direct children only. A null parent gives an empty list, so a page without a Query
// element reads as a page with no axes.
QList<QDomElement> elements(const QDomElement& parent, const QString& name) {
    QList<QDomElement> out;
    for (QDomElement e = parent.firstChildElement(name); !e.isNull(); e = e.nextSiblingElement(name)) out << e;
    return out;
}
}  // namespace

void writeBookFile(const QString& path, const QString& cubeFile, const QString& catalog, const QString& cube,
                   const std::vector<BookPage>& pages) {
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = doc.createElement(kRoot);
    root.setAttribute(QStringLiteral("version"), QStringLiteral("1"));
    root.setAttribute(QStringLiteral("cubeFile"), cubeFile);
    root.setAttribute(QStringLiteral("catalog"), catalog);
    root.setAttribute(QStringLiteral("cube"), cube);
    doc.appendChild(root);
    for (const BookPage& p : pages) {
        QDomElement page = doc.createElement(QStringLiteral("Page"));
        page.setAttribute(QStringLiteral("name"), p.name);
        p.command->writeDetails(page, nullptr);
        root.appendChild(page);
    }
    QSaveFile file(path);
    // The tests run in order, so commit is reached only after a successful open and write; without
    // it QSaveFile discards its temporary file and the earlier book stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(doc.toByteArray(1)) < 0 || !file.commit())
        raiseError(75, QStringLiteral("The briefing book %1 cannot be written.").arg(path));
}

BookFile readBookFile(const QString& path) {
    if (!fileExists(path)) raiseError(53, QStringLiteral("The briefing book %1 does not exist.").arg(path));
    QFile file(resolvePath(path));
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file)) raiseOlap(QStringLiteral("The file %1 is not a briefing book.").arg(path));
    const QDomElement root = doc.documentElement();
    if (root.tagName() != kRoot || root.attribute(QStringLiteral("version")) != QLatin1String("1"))
        raiseOlap(QStringLiteral("The file %1 is not a briefing book.").arg(path));
    BookFile book;
    book.cubeFile = root.attribute(QStringLiteral("cubeFile"));
    book.catalog = root.attribute(QStringLiteral("catalog"));
    book.cube = root.attribute(QStringLiteral("cube"));
    for (const QDomElement& pe : elements(root, QStringLiteral("Page"))) {
        BookFile::Page page;
        page.name = pe.attribute(QStringLiteral("name"));
        for (const QDomElement& ae : elements(pe.firstChildElement(QStringLiteral("Query")), QStringLiteral("Axis"))) {
            BookFile::Axis axis;
            // toInt gives 0 for missing or unreadable text, which puts such an axis on number 0; a
            // number such as 3 fails the range test below and the axis is dropped with its
            // dimensions.
            axis.number = ae.attribute(QStringLiteral("number")).toInt();
            if (axis.number < 0 || axis.number > 2) continue;
            for (const QDomElement& de : elements(ae, QStringLiteral("Dimension"))) {
                QStringList members;
                for (const QDomElement& me : elements(de, QStringLiteral("Member"))) members << me.attribute(QStringLiteral("uniqueName"));
                axis.dimensions.emplace_back(de.attribute(QStringLiteral("uniqueName")), members);
            }
            page.axes.push_back(std::move(axis));
        }
        book.pages.push_back(std::move(page));
    }
    return book;
}

KCommandRef commandOf(const KSessionRef& session, const BookFile::Page& page) {
    auto command = std::make_shared<KCommand>();
    command->setSession(session);
    const KDimensions dims = session->dimensions();
    for (const BookFile::Axis& axis : page.axes) {
        // Counts only the dimensions the session knows, so the axis has no gaps: with [A], [Gone],
        // [B] in the file, [A] moves to 0 and [B] to 1.
        int position = 0;
        for (const auto& [name, members] : axis.dimensions) {
            bool known = false;
            for (const KDimensionRef& d : dims) known = known || d->uniqueName().compare(name, Qt::CaseInsensitive) == 0;
            if (!known) continue;
            auto set = session->newMemberSet();
            for (const QString& u : members)
                if (const KMemberRef m = session->memberByUniqueName(u)) set->add(m);
            command->moveDimension(name, axis.number, position++, set);
        }
    }
    // Prepared once, after the last move, so that it works on the complete layout.
    command->prepare();
    return command;
}

}  // namespace vt::vendor
