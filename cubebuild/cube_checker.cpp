/*
 * Writes the metadata that a command or a session's cube uses to an XML details file, and later
 * binds such a file to a live session to find what has gone missing. Saving goes through
 * saveDetails, which builds the document, lets its caller fill one child element and register
 * objects, and writes the file last. Checking loads the stored metadata into a KMDStore, connects
 * a storeEvents object to it and binds the store to the session; the mismatches gathered there
 * decide the answer and supply the text of showErrors.
 */
#include "cubebuild/cube_checker.h"

#include "common/wait_cursor.h"
#include "olap/k_metadata.h"
#include "runtime/trap.h"
#include "ui/msgbox.h"

#include <QDomDocument>
#include <QFile>
#include <QSaveFile>

namespace vt {

namespace {

const TrapSite site() { return {cubechecker::deliverable(), "cubeChecker.cls"}; }

// The hourglass for the length of one operation, whatever way it ends.
class WaitCursor {
public:
    WaitCursor() { common::mouseWait(cubechecker::deliverable()); }
    ~WaitCursor() { common::mouseNormal(cubechecker::deliverable()); }
};

QDomElement newStore(QDomDocument& doc) {
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = doc.createElement(QStringLiteral("TheStore"));
    doc.appendChild(root);
    return root;
}

void saveDocument(const QDomDocument& doc, const QString& filename) {
    // QSaveFile writes to a temporary file and replaces the target only at commit, so a failure in
    // one of the three steps leaves an earlier details file as it was.
    QSaveFile file(filename);
    if (!file.open(QIODevice::WriteOnly) || file.write(doc.toByteArray(2)) < 0 || !file.commit())
        raiseError(err::PathFileAccessError, QStringLiteral("The cube details file %1 cannot be written").arg(filename),
                   QStringLiteral("VtCubeChecker"));
}

// A details file: "TheStore" with the child element named `child` (filled by `fill`, which also
// registers objects with the store's context), then the store's content.
template <class Fill>
void saveDetails(const QString& filename, const char* child, Fill&& fill) {
    WaitCursor wait;
    QDomDocument doc;
    olap::KMDStore store;
    QDomElement root = newStore(doc);
    QDomElement element = doc.createElement(QLatin1String(child));
    root.appendChild(element);
    // The fill step has to come before saveToXml: it registers objects with the store's context,
    // and the store then writes its content behind the child element, under the same root.
    fill(element, store.contextObject());
    store.saveToXml(root);
    saveDocument(doc, filename);
}

void appendLine(QString& text, const char* heading, const TextList& list) {
    if (list.count() == 0) return;
    QStringList entries;
    // TextList counts from 1. The entries "Time" and "Region" under "Dimensions:" give a new line
    // reading "Dimensions:Time,Region"; an empty list adds no heading either.
    for (int i = 1; i <= list.count(); ++i) entries << list.item(i);
    text += QStringLiteral("\r\n") + QLatin1String(heading) + entries.join(QLatin1Char(','));
}

}  // namespace

bool cubeChecker::checkSessionDetails(const olap::KSessionRef& aSession, const QString& filename, StoreEventsRef& errors) {
    return trapResult<bool>(site(), "Public Function checkSessionDetails(aSession As KSession, filename As String, errors As storeEvents) As Boolean",
                            [&](bool& result) {
                                WaitCursor wait;
                                auto store = std::make_shared<olap::KMDStore>();
                                QDomDocument doc;
                                QFile file(filename);
                                // A file that cannot be opened and one that is not well-formed XML
                                // end alike: errors is left untouched, so a caller cannot count on
                                // a storeEvents object after a False answer.
                                if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file)) {
                                    ui::MsgBox(QStringLiteral("The cube details file %1 cannot be read").arg(filename),
                                               ui::vbOKOnly + ui::vbExclamation);
                                    return;
                                }
                                store->loadFromXml(doc.documentElement());
                                errors = std::make_shared<storeEvents>();
                                // The events object has to be connected before bind, or it would
                                // miss what the store reports while it is being bound to the
                                // session.
                                errors->setSe(store);
                                store->bind(aSession, true);
                                result = !errors->mismatches()->anyErrors();
                            });
}

bool cubeChecker::checkDetails(const olap::KSessionRef& aSession, const QString& filename, StoreEventsRef& errors) {
    return checkSessionDetails(aSession, filename, errors);
}

void cubeChecker::saveCommandDetails(const olap::KCommandRef& aCommand, const QString& filename) {
    trap(site(), "Public Sub saveCommandDetails(aCommand As KCommand, filename As String)", [&] {
        if (!aCommand) raiseError(err::ObjectNotSet);
        saveDetails(filename, "Command", [&](QDomElement& command, olap::KMDContext* ctx) { aCommand->writeDetails(command, ctx); });
    });
}

void cubeChecker::saveSessionDetails(const olap::KSessionRef& aSession, const QString& filename) {
    trap(site(), "Public Sub saveSessionDetails(aSession As KSession, filename As String)", [&] {
        // Raised inside the trap and before saveDetails, so a null session leaves the file on disk
        // alone.
        if (!aSession) raiseError(err::ObjectNotSet);
        saveDetails(filename, "Cube", [&](QDomElement&, olap::KMDContext* ctx) {
            // Objects are registered from the top down, each dimension before its hierarchies,
            // levels and members. The "Cube" element itself stays empty; the content comes from
            // the store.
            for (const olap::KDimensionRef& d : aSession->dimensions()) {
                ctx->registerObject(d);
                for (const olap::KHierarchyRef& h : d->hierarchies()) {
                    ctx->registerObject(h);
                    for (const olap::KLevelRef& l : h->levels()) {
                        ctx->registerObject(l);
                        const olap::KMemberSetRef members = l->members();
                        // Member sets count from 0, unlike the text lists in appendLine, which
                        // count from 1.
                        for (int i = 0; i < members->count(); ++i) ctx->registerObject(members->item(i));
                    }
                }
            }
        });
    });
}

QString cubeChecker::mismatchText(const cubeMismatches& m) {
    QString text = QStringLiteral("Cube mismatches ");
    appendLine(text, "Dimensions:", m.dimensions());
    appendLine(text, "Hierarchies:", m.hierarchies());
    appendLine(text, "Levels:", m.levels());
    appendLine(text, "Members:", m.members());
    appendLine(text, "Others:", m.others());
    return text;
}

void cubeChecker::showErrors(const StoreEventsRef& errors) {
    trap(site(), "Public Sub showErrors(errors As storeEvents)", [&] {
        if (!errors) raiseError(err::ObjectNotSet);
        ui::MsgBox(mismatchText(*errors->mismatches()), ui::vbOKOnly);
    });
}

}  // namespace vt
